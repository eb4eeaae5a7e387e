#pragma once
// The game interface cache: the game context's players, map and player-record table with
// the map's size, held for the length of a game so the world view, audio, the UI and the
// bridge read them without asking the library each time. Filled and emptied on the main
// thread while the Game Core thread is idle (GameCoreController::BeginGame and Shutdown);
// read from any thread during a game.
//
// Objects returned by the forwarders carry one reference for the caller, who releases them
// (GetMap returns the cache's own map, without a reference).
#include <cstdint>

#include "GameCore/Records.h"

struct lua_State;

namespace GameCore
{
class GameContext;
class IMap;
class IObject;
class IPlayer;
class IPlayers;
class IUnit;
class ICity;
class IDistrict;

void SetGameInterfaces(GameContext* game);
void ClearGameInterfaces();
bool AreGameInterfacesSet();
// The players interface is held and the game view is the current view state.
bool HasGameView();
// The cache's players interface (no reference added), or null.
IPlayers* GetPlayersInterface();

// -1 without a game.
int32_t GetLocalPlayerID();
int32_t GetLocalObserverID();
// The player-record table's entries of those ids, or null.
const void* GetLocalPlayerRecord();
const void* GetLocalObserverRecord();

IPlayer* GetPlayer(int32_t playerId);
// The unit, district or city named by a component reference; null when the player id or
// object id is -1 or the player does not exist.
IObject* GetPlayerComponentA(ComponentRef component);
IObject* GetPlayerComponentB(ComponentRef component);
IObject* GetPlayerCity(ComponentRef component);

IMap* GetMap();
int32_t GetMapWidth();
int32_t GetMapHeight();
void GetMapSize(int32_t& width, int32_t& height);
uint32_t GetPlotCount();
bool IsMapWrapX();
bool IsMapWrapY();
IObject* GetPlot(int32_t x, int32_t y);
IObject* GetPlotByIndex(int32_t index);
IObject* GetAdjacentPlot(int32_t x, int32_t y, int32_t direction);

// From the cached width only: index = y * width + x.
int32_t PlotXYToIndex(int32_t x, int32_t y);
// x = index mod width, y = index / width (truncating); (0, 0) while no map is cached.
void PlotIndexToXY(int32_t index, int32_t& x, int32_t& y);

// The five kinds of game object the library names from a Lua value.
enum LuaObjectKind : int32_t
{
    kLuaObject0,
    kLuaObject1,
    kLuaObject2,
    kLuaObject3,
    kLuaObject4,
};
// The object named by the Lua value at that stack index (one reference), or null.
IObject* GetGameObjectFromLua(LuaObjectKind kind, lua_State* state, int32_t index);
// Pushes the object onto the Lua stack through the object itself; null pushes nil.
void PushGameObject(lua_State* state, IUnit* unit);
void PushGameObject(lua_State* state, ICity* city);
void PushGameObject(lua_State* state, IDistrict* district);
} // namespace GameCore
