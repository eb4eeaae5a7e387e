#pragma once
// The scripts' "Steam" library: the store overlay's pages, the local user and the friends
// list, rich presence and invitations into the current store lobby. Store ids travel as
// decimal strings. Without the store every function does nothing or answers its neutral value.
#include "LuaVM/LuaVM.h"

namespace LuaSteamLibrary
{
// Gives the script thread a read-only view of "Steam" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
} // namespace LuaSteamLibrary
