#pragma once
// Precompiled once per build tree and reused by every test binary: GoogleTest and the standard
// headers most test files include. Keep it to headers that are stable and widely used; a
// header of ours here would rebuild every test on each change to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
