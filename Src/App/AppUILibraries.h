#pragma once
// The application's UI libraries for scripts, `UI` and `UILens`. Stand-ins, replaced by the
// application's UI layer: each create function returns a new empty table.
struct lua_State;

namespace App
{
int CreateUILibrary(lua_State* state);
int CreateUILensLibrary(lua_State* state);
} // namespace App
