#pragma once
// The shared side of the `Events` tables. The main state keeps the global `EventFactories`:
// installation key -> factory metatable { __index = "lEventFactoryIndexer" over the key's
// factory table, __metatable = false }. A factory table maps a Lua name to the C function
// that makes that name's event object. Every key gets its own metatable and factory table,
// made the first time the key is installed, holding the same functions.
#include "LuaSystem/Events/EventBinding.h"

namespace LuaSystem
{
// Leaves `EventFactories` and, above it, the key's metatable on the stack, building either
// on first use (running the registrars in order on the new factory table). Raises a Lua
// error when `EventFactories` holds something other than a table.
void PushEventFactoryMetatable(lua_State* state, uint32_t key, const EventRegistrar* registrars, size_t count);

// The metatable's "__index": (events table, key). A key with a factory function makes the
// object, stores it raw in the table and returns it; any other key returns nothing.
int lEventFactoryIndexer(lua_State* state);
} // namespace LuaSystem
