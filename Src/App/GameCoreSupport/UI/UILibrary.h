#pragma once
// The UI script table: world view and camera, selection, turns and interface modes, over the
// game-core UI manager. One table made in the master state; each context reads it through a
// read-only view. Every function reads its arguments leniently and raises no error of its own.
struct lua_State;

namespace App::UILibrary
{
// The library's create function: a new table holding the functions of UI.functions.def.
int Create(lua_State* state);

// The names of the table's functions in table order (for tests and tools).
const char* const* FunctionNames(int& count);
} // namespace App::UILibrary
