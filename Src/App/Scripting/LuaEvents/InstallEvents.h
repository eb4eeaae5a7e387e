#pragma once
// Gives a script context its own `Events` table: a new empty table whose metatable is the
// installation key's factory metatable in the main state (made on the key's first use).
// Contexts of one key share the factories; each keeps its own event objects.
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
// The key every application context is installed with.
constexpr uint32_t kAppEventsKey = 0xFFFFFF;

// Runs InstallEventsTable in a protected call on the main state, under the Lua lock. False
// when it raised (reported once); the context is then left as it was.
bool InstallEvents(lua_State* thread, uint32_t key);

// Argument 1: the address of an installation request {thread, key} (light or full userdata).
// Raises "Events: no script context for this thread" for a thread missing from `Threads`.
int InstallEventsTable(lua_State* state);
} // namespace LuaSystem
