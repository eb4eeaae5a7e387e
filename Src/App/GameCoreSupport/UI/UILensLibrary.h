#pragma once
// The UILens script table: the map lenses of the game-core UI manager. Before the first
// content bootstrap (no manager) its functions do nothing and its queries answer false.
struct lua_State;

namespace App::UILensLibrary
{
// The library's create function: a new table holding the 17 functions.
int Create(lua_State* state);
} // namespace App::UILensLibrary
