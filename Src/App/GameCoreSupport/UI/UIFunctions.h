#pragma once
// The C functions behind the UI table, one declaration per row of UI.functions.def. Their
// bodies live in one file per group.
struct lua_State;

namespace App::UIFunctions
{
#define UI_FUNCTION(name, function, group) int function(lua_State* state);
#include "App/GameCoreSupport/UI/UI.functions.def"
#undef UI_FUNCTION
} // namespace App::UIFunctions
