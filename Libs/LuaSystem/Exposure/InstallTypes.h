#pragma once
#include "LuaVM/LuaVM.h"

namespace TypeExposures
{
// Runs every registration callback in list order with (state, argument) while the real
// `ExposedTypes` and `ExposedMembers` are on the stack, then pops them. The VM start and
// DIra pass -1.
void InstallTypes(lua_State* state, int argument);
} // namespace TypeExposures
