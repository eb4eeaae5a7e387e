#pragma once
// Functions of the script table DB whose work has no place in this program any more: each
// raises a script error saying so.
struct lua_State;

namespace Database::Scripting::Lua
{
int lGetMemoryUsage(lua_State* state);
int lCollectMemoryUsage(lua_State* state);
} // namespace Database::Scripting::Lua
