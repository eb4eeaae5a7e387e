#pragma once
// Installation of the native event systems' `Events` tables into a script thread. Stand-in,
// replaced by the Lua event bindings: it installs nothing.
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
// True (nothing to fail yet).
bool InstallEvents(lua_State* thread, uint32_t mask);
} // namespace LuaSystem
