#pragma once
// Describers let `tostring` name native functions. The describer table lives in the registry
// (index 1 of the `Scriptpal` record: function -> describer, weak keys); scripts only see a
// read-only proxy under the global name. Creating it gives every function the VM-wide
// metatable whose __tostring is "&FunctionToString" and whose __metatable is false.
#include "LuaVM/LuaVM.h"

namespace TypeExposures
{
// Pushes the describer table (weak keys), creating it and the function metatable when
// missing, and sets the state's global `Scriptpal` to a read-only view when it has none.
void PushFunctionDescribers(lua_State* state);
// With the function to describe on top, stores a C closure of `describe` ("pfnToString") as
// its describer; the function stays on top.
void RegisterFunctionDescriber(lua_State* state, lua_CFunction describe);
} // namespace TypeExposures
