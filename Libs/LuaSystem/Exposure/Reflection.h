#pragma once
// The VM's tables of exposed types: `ExposedTypes` (type name -> metatable) and
// `ExposedMembers` (metatable -> member functions). The real tables live in the registry and
// every native reader uses those; a state's globals of those names are read-only views, so no
// script can change the methods another context sees.
#include "LuaVM/LuaVM.h"

namespace Lua::Reflection
{
// Pushes the real `ExposedTypes`, creating it (with index 1: a table whose __tostring,
// "TypeToString", lists the types) when missing; gives the state's globals a read-only view
// when they have none.
void PushExposedTypes(lua_State* state);
// The same for `ExposedMembers` (created empty).
void PushExposedMembers(lua_State* state);
// Only the real tables, for the binding's hot paths: no look at the state's globals once
// the tables exist.
void PushExposedTypesTable(lua_State* state);
void PushExposedMembersTable(lua_State* state);
} // namespace Lua::Reflection
