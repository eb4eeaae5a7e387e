#pragma once
// Instance tables of the application's own exposed types. The type table is a global named
// after the type with `__instances` (weak values) and `TypeName`, holding the type's
// methods; an instance is {__instance = pointer} reading through to the type table, one
// table per object while scripts reference it.
#include "LuaVM/LuaVM.h"

namespace LuaSystem::AppInstances
{
// Pushes the type's global table, creating it when missing.
void PushTypeTable(lua_State* state, const char* typeName);
// Pushes the instance table of the object (nil for null).
void PushInstance(lua_State* state, const char* typeName, void* object);
// The object of the instance at the index: only a table of this type whose pointer is a live
// object of this type (LiveObjects); otherwise null, and with `raise` the Lua error
// "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'." for
// index 1 and "Instance does not exist." for any other index.
void* GetInstance(lua_State* state, int index, const char* typeName, bool raise);
} // namespace LuaSystem::AppInstances
