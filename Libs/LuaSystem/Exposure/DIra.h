#pragma once
// `DIra`: one main-state table holding every registered global function and exposed type,
// built once, whose fields every new script thread receives by plain copies (a thread's
// changes to its copy stay its own).
struct lua_State;

namespace LuaSystem
{
// Builds `DIra` on first use, then copies its fields into the thread's environment. A
// protected call in the main state; false when it failed (reported).
bool InstallDIra(lua_State* thread);
// How many times DIra has been built in this process (tests).
int DIraBuildCount();
} // namespace LuaSystem
