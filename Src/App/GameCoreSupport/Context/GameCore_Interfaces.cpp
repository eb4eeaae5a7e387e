/*
 * Holds one counted reference to each game interface between SetGameInterfaces and
 * ClearGameInterfaces, and answers queries from them. Map dimensions are copied into a plain
 * record, so size, wrap and index queries never call the map, while players and plots are looked
 * up on each request. With nothing cached, the queries give null, zero, false or kNoPlayer.
 * Objects named by Lua values take another path: they go through the game context's script bridge,
 * not this cache.
 */
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "GameCore/GameContext.h"
#include "LuaVM/LuaVM.h"

namespace GameCore
{
namespace
{
struct InterfaceCache
{
    GameContext* game = nullptr;
    IPlayers* players = nullptr;
    IMap* map = nullptr;
    IPlayerRecordTable* playerRecords = nullptr;
    MapRecord mapRecord{};
    IOpaque* mapPath = nullptr;
    IOpaque* mapAuxiliary = nullptr;
    bool set = false;
};

// Plain fields without a lock, so the cache may be filled or emptied only while no other thread
// reads it.
InterfaceCache g_Cache;

// Stores the new reference and releases the one held before.
template <typename T> void Replace(T*& held, T* next)
{
    // The new pointer is stored before the old one is released, so the cache never points to an
    // object it has given up. If both are the same object, this drops the surplus reference and
    // the object stays held.
    T* old = held;
    held = next;
    if (old)
        old->Release();
}

template <typename T> void Drop(T*& held)
{
    Replace<T>(held, nullptr);
}

// The object of a player's collection; every intermediate reference is released.
IObject* FindComponent(ComponentRef component, ICollection* (IPlayer::*collection)())
{
    // The collection argument picks units, districts or cities, so one body serves the three
    // public lookups.
    if (component.playerId == kNoPlayer || component.id == -1)
        return nullptr;
    IPlayer* player = GetPlayer(component.playerId);
    if (!player)
        return nullptr;
    ICollection* objects = (player->*collection)();
    // The collection carries its own reference, so the player can be released before the search.
    player->Release();
    if (!objects)
        return nullptr;
    IObject* object = objects->Find(component.id);
    objects->Release();
    return object;
}

const void* PlayerRecord(int32_t playerId)
{
    return g_Cache.playerRecords ? g_Cache.playerRecords->GetRecord(playerId) : nullptr;
}
} // namespace

void SetGameInterfaces(GameContext* game)
{
    // No reference is added: the cache takes over the caller's and releases it when the game is
    // replaced or cleared.
    Replace(g_Cache.game, game);
    if (game)
    {
        Replace(g_Cache.players, game->GetPlayers());
        Replace(g_Cache.map, game->GetMap());
        Replace(g_Cache.playerRecords, game->GetPlayerRecords());
    }
    if (g_Cache.players)
        g_Cache.players->Prepare(true);
    // Zeroed first, so that without a map the size reads 0 by 0 instead of the previous map's.
    g_Cache.mapRecord = MapRecord{};
    if (g_Cache.map)
    {
        g_Cache.map->GetMapRecord(&g_Cache.mapRecord);
        Replace(g_Cache.mapPath, g_Cache.map->GetPathInterface());
        Replace(g_Cache.mapAuxiliary, g_Cache.map->GetAuxiliaryInterface());
    }
    g_Cache.set = true;
}

void ClearGameInterfaces()
{
    // The flag falls first, then the references go in reverse of their origin: path and auxiliary
    // before the map they came from, and the game last.
    g_Cache.set = false;
    Drop(g_Cache.mapPath);
    Drop(g_Cache.mapAuxiliary);
    Drop(g_Cache.players);
    Drop(g_Cache.map);
    Drop(g_Cache.playerRecords);
    Drop(g_Cache.game);
    g_Cache.mapRecord = MapRecord{};
}

bool AreGameInterfacesSet()
{
    return g_Cache.set;
}

bool HasGameView()
{
    // Both conditions count: cached players without an application, as in tools, still give false.
    if (!g_Cache.players)
        return false;
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsGameViewCurrent();
}

IPlayers* GetPlayersInterface()
{
    return g_Cache.players;
}

int32_t GetLocalPlayerID()
{
    // Asked of the game on every call rather than cached, so a change of local player shows at
    // once.
    return g_Cache.game ? g_Cache.game->GetLocalPlayerId() : kNoPlayer;
}

int32_t GetLocalObserverID()
{
    return g_Cache.game ? g_Cache.game->GetLocalObserverId() : kNoPlayer;
}

const void* GetLocalPlayerRecord()
{
    return PlayerRecord(GetLocalPlayerID());
}

const void* GetLocalObserverRecord()
{
    return PlayerRecord(GetLocalObserverID());
}

IPlayer* GetPlayer(int32_t playerId)
{
    if (playerId == kNoPlayer || !g_Cache.players)
        return nullptr;
    return g_Cache.players->GetPlayer(playerId);
}

IObject* GetPlayerComponentA(ComponentRef component)
{
    return FindComponent(component, &IPlayer::GetUnits);
}

IObject* GetPlayerComponentB(ComponentRef component)
{
    return FindComponent(component, &IPlayer::GetDistricts);
}

IObject* GetPlayerCity(ComponentRef component)
{
    return FindComponent(component, &IPlayer::GetCities);
}

IMap* GetMap()
{
    return g_Cache.map;
}

int32_t GetMapWidth()
{
    return g_Cache.mapRecord.width;
}

int32_t GetMapHeight()
{
    return g_Cache.mapRecord.height;
}

void GetMapSize(int32_t& width, int32_t& height)
{
    width = g_Cache.mapRecord.width;
    height = g_Cache.mapRecord.height;
}

uint32_t GetPlotCount()
{
    return g_Cache.mapRecord.plotCount;
}

bool IsMapWrapX()
{
    return g_Cache.mapRecord.wrapX != 0;
}

bool IsMapWrapY()
{
    return g_Cache.mapRecord.wrapY != 0;
}

IObject* GetPlot(int32_t x, int32_t y)
{
    // Coordinates are passed on as they are; no range or wrap check happens here.
    return g_Cache.map ? g_Cache.map->GetPlot(x, y) : nullptr;
}

IObject* GetPlotByIndex(int32_t index)
{
    return g_Cache.map ? g_Cache.map->GetPlotByIndex(index) : nullptr;
}

IObject* GetAdjacentPlot(int32_t x, int32_t y, int32_t direction)
{
    return g_Cache.map ? g_Cache.map->GetAdjacentPlot(x, y, direction) : nullptr;
}

// Rows follow one another: with width 80, (5, 2) gives 2 * 80 + 5 = 165. Nothing checks the range,
// so (-1, 1) gives 79, the last plot of row 0; callers must check or wrap coordinates first.
int32_t PlotXYToIndex(int32_t x, int32_t y)
{
    // In 64 bits so that coordinates off the map cannot overflow; the result is cut as a
    // 32-bit product would be.
    return static_cast<int32_t>(static_cast<int64_t>(y) * g_Cache.mapRecord.width + x);
}

void PlotIndexToXY(int32_t index, int32_t& x, int32_t& y)
{
    const int32_t width = g_Cache.mapRecord.width;
    // The zeroed record has width 0, which would otherwise divide by zero below.
    if (width <= 0)
    {
        x = 0;
        y = 0;
        return;
    }
    // With width 80, index 165 gives x = 5 and y = 2. A negative index isn't rejected: -1 gives
    // (-1, 0).
    x = index % width;
    y = index / width;
}

IObject* GetGameObjectFromLua(LuaObjectKind kind, lua_State* state, int32_t index)
{
    // Taken from the context slot, so this works before the cache is filled and may create the
    // context.
    GameContext* context = GetGameContext();
    if (!context)
        return nullptr;
    IScriptBridge* bridge = context->GetScriptBridge();
    context->Release();
    if (!bridge)
        return nullptr;
    // Stays null for a kind outside the enum, and the bridge is still released below.
    IObject* object = nullptr;
    switch (kind)
    {
    case kLuaObject0:
        object = bridge->GetLuaObject0(state, index);
        break;
    case kLuaObject1:
        object = bridge->GetLuaObject1(state, index);
        break;
    case kLuaObject2:
        object = bridge->GetLuaObject2(state, index);
        break;
    case kLuaObject3:
        object = bridge->GetLuaObject3(state, index);
        break;
    case kLuaObject4:
        object = bridge->GetLuaObject4(state, index);
        break;
    }
    bridge->Release();
    return object;
}

// With a state, the null case still pushes a value, so the script's stack positions hold. The
// object's reference isn't released here and remains the caller's to release.
template <typename T> void PushOrNil(lua_State* state, T* object)
{
    if (!state)
        return;
    if (object)
        object->PushToLua(state);
    else
        lua_pushnil(state);
}

void PushGameObject(lua_State* state, IUnit* unit)
{
    PushOrNil(state, unit);
}

void PushGameObject(lua_State* state, ICity* city)
{
    PushOrNil(state, city);
}

void PushGameObject(lua_State* state, IDistrict* district)
{
    PushOrNil(state, district);
}
} // namespace GameCore
