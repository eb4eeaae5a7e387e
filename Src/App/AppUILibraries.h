#pragma once
// The application's UI library for scripts, `UI`. Stand-in, replaced by the application's UI
// layer: the create function returns a new empty table.
struct lua_State;

namespace App
{
int CreateUILibrary(lua_State* state);
} // namespace App
