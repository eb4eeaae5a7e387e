#pragma once
// The scripts' "Matchmaking" library over the network manager's lobby: set up the LAN or
// internet lobby, refresh the list of games and read it. Refresh results arrive later as
// local-machine events posted by the network manager.
#include "LuaVM/LuaVM.h"

#include <cstdint>

class FNetLobbyIFace;

namespace LuaMatchmakingLibrary
{
// Gives the script thread a read-only view of "Matchmaking" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
// Pushes the table of one server of the lobby (its name, counts and published settings).
void PushGameListEntry(lua_State* state, const FNetLobbyIFace& lobby, int32_t serverId);
} // namespace LuaMatchmakingLibrary
