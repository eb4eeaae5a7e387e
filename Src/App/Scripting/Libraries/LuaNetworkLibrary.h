#pragma once
// The scripts' "Network" library over the network manager: host, join, launch, leave, load
// and save a multiplayer game, query the session and its players, broadcast player and game
// configuration, kick, chat, ping times, player-id changes and snapshots.
#include "LuaVM/LuaVM.h"

#include <cstddef>
#include <string>

namespace LuaNetworkLibrary
{
// Gives the script thread a read-only view of "Network" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
// A script's save path, accepted only when the existing file it names (links resolved) is a
// ".Vlq6Save" or ".Vlq6Map" inside the documents' Saves folder or the installation's
// benchmark, automation or demo save folders, in at most 259 units; out is that resolved
// path. Anything else is refused with one line in the connection log.
bool ResolveLoadPath(const char* text, size_t length, std::u16string& out);
} // namespace LuaNetworkLibrary
