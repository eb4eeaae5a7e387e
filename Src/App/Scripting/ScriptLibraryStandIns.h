#pragma once
// Script libraries of services that are not built yet. Stand-ins: each create function
// returns a new empty table, each filler adds nothing. Replaced by the game-data libraries
// (DB, GameInfo, GlobalParameters, GameEvents), the application service libraries (Locale,
// Options, Input, Modding, Network, Matchmaking, the network enumerations, Achievements,
// Path) and the store and UI periphery libraries (Search, SimUnitSystem, AssetPreview, Steam).
struct lua_State;

namespace App
{
// A new empty table: the create function of every library stand-in.
int CreateEmptyLibrary(lua_State* state);
// Fills nothing: the filler of every table stand-in.
void FillNothing(lua_State* state);
} // namespace App
