#pragma once
// The Lua 5.1 C API. Debian's C++ build keeps C names, so the headers are wrapped as usual.
#include <lua5.1/lua.hpp>
