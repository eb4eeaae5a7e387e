#pragma once
// The scripts' "Achievements" library over the application's achievements object: unlock
// state, statistics, and names <-> hashes <-> display texts. Every function returns no value
// while the application has no achievements object.
#include "LuaVM/LuaVM.h"

namespace LuaAchievementsLibrary
{
// Gives the script thread a read-only view of "Achievements" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
} // namespace LuaAchievementsLibrary
