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

// What the shared test main (cmake/TestMain.cpp) does besides running the cases.
namespace AurevantTest
{
// Suites whose cases each need a fresh process: they leave process-wide state that no reset can
// undo. Their shard runs each such case in a child process of the test binary.
std::vector<const char*>& OwnProcessSuites();
// Functions run after every case, to put process-wide state back for the next case in the
// same process.
std::vector<void (*)()>& CaseResets();

// A path of this clone that a test binary's definition names (see aurevant_test_paths in
// cmake/AurevantLibrary.cmake), or "" for an unknown name.
const char* ClonePath(const char* name);

struct Registration
{
    Registration(std::vector<const char*>& list, const char* name) { list.push_back(name); }
    Registration(std::vector<void (*)()>& list, void (*reset)()) { list.push_back(reset); }
};
} // namespace AurevantTest

// At namespace scope of a test file: AUREVANT_OWN_PROCESS_SUITE(AppletTest);
#define AUREVANT_OWN_PROCESS_SUITE(suite)                                                                              \
    static const ::AurevantTest::Registration aurevantOwnProcess_##suite(::AurevantTest::OwnProcessSuites(), #suite)
// At namespace scope of test support: AUREVANT_TEST_CASE_RESET(ResetRegistries);
#define AUREVANT_TEST_CASE_RESET(function)                                                                             \
    static const ::AurevantTest::Registration aurevantCaseReset_##function(::AurevantTest::CaseResets(), &function)
