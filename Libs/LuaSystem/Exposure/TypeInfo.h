#pragma once
// The diagnostic globals `TypeInfo` and `IsNull`, registered through the global list.
#include "LuaVM/LuaVM.h"

#include <string>

namespace LuaSystem
{
int LuaTypeInfo(lua_State* state);
int LuaIsNull(lua_State* state);
int DescribeTypeInfo(lua_State* state); // "CFunction: TypeInfo"
int DescribeIsNull(lua_State* state);   // "CFunction: IsNull"
// Appends the description of the metatable at the index; false when it describes no native
// type (no string or number `CTypeName`).
bool DescribeNativeType(lua_State* state, int metatableIndex, std::string& text);
} // namespace LuaSystem
