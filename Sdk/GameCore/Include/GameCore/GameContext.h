#pragma once
// The gameplay library's side: the game context that "DllCreateGameContext" returns and the
// sub-interfaces it hands out. The program calls every function by position (the number in
// the comment); the library implements them. Positions no caller uses yet keep a placeholder
// until a caller names them; a position is never renumbered.
//
// References: the context itself is not counted for the host (its Release never destroys
// it; only "DllDestroyGameContext" does). Every sub-interface the context hands out carries
// one reference for the caller, who releases it.
#include <cstdint>

#include "GameCore/InterfaceId.h"
#include "GameCore/Records.h"

struct lua_State;

namespace Data
{
class TypedVariantMap;
}

namespace Database
{
class IDatabaseConnection1;
}

// The placeholder rows are laid out by hand.
// clang-format off

// A placeholder for a position that no caller uses yet.
#define GAMECORE_RESERVED(n) virtual void Reserved##n() {}

namespace GameCore
{
class IHostServices;

// Any object the library hands out that the host only releases or forwards.
class IOpaque : public IObject
{
protected:
    ~IOpaque() = default;
};

// The game object (context 16).
class IGameObject : public IObject
{
public:
    GAMECORE_RESERVED(2)
    GAMECORE_RESERVED(3)
    // 4: one update step, run on the main thread under the GC lock.
    virtual void UpdateStep() = 0;
    GAMECORE_RESERVED(5) GAMECORE_RESERVED(6) GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9)
    GAMECORE_RESERVED(10) GAMECORE_RESERVED(11) GAMECORE_RESERVED(12) GAMECORE_RESERVED(13)
    GAMECORE_RESERVED(14) GAMECORE_RESERVED(15) GAMECORE_RESERVED(16) GAMECORE_RESERVED(17)
    GAMECORE_RESERVED(18) GAMECORE_RESERVED(19) GAMECORE_RESERVED(20) GAMECORE_RESERVED(21)
    GAMECORE_RESERVED(22) GAMECORE_RESERVED(23) GAMECORE_RESERVED(24) GAMECORE_RESERVED(25)
    GAMECORE_RESERVED(26) GAMECORE_RESERVED(27) GAMECORE_RESERVED(28) GAMECORE_RESERVED(29)
    GAMECORE_RESERVED(30)
    // 31: the local player's id (kNoPlayer when there is none).
    virtual int32_t GetLocalPlayer() { return kNoPlayer; }

protected:
    ~IGameObject() = default;
};

// A collection of a player's game objects (player 28, 30, 32).
class ICollection : public IObject
{
public:
    // 2: the object with that id (one reference), or null.
    virtual IObject* Find(int32_t objectId) = 0;
    // 3 to 7: the objects in the collection's order. A cursor is the library's own; Next
    // from the last object gives End. The bodies here answer for an empty collection.
    // 3
    virtual int32_t GetCount() { return 0; }
    // 4: the cursor of the first object (End when there is none).
    virtual const void* Begin() { return nullptr; }
    // 5
    virtual const void* Next(const void* cursor) { (void)cursor; return End(); }
    // 6
    virtual const void* End() { return nullptr; }
    // 7: the object at the cursor (one reference), or null.
    virtual IObject* GetAt(const void* cursor) { (void)cursor; return nullptr; }

protected:
    ~ICollection() = default;
};

// The three kinds of game object that push themselves onto a Lua stack.
class IUnit : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    GAMECORE_RESERVED(16) GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20) GAMECORE_RESERVED(21) GAMECORE_RESERVED(22) GAMECORE_RESERVED(23)
    GAMECORE_RESERVED(24) GAMECORE_RESERVED(25)
    // 26
    virtual void PushToLua(lua_State* state) = 0;

protected:
    ~IUnit() = default;
};

class ICity : public IObject
{
public:
    // 2
    virtual int32_t GetId() { return -1; }
    GAMECORE_RESERVED(3)
    // 4: the owning player's id.
    virtual int32_t GetOwner() { return kNoPlayer; }
    GAMECORE_RESERVED(5)
    // 6: -9999 on both axes when the city is not on the map.
    virtual PlotCoordinates GetPlotCoordinates() { return {kNoPlotCoordinate, kNoPlotCoordinate}; }
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    // 16
    virtual void PushToLua(lua_State* state) = 0;

protected:
    ~ICity() = default;
};

class IDistrict : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    GAMECORE_RESERVED(16) GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20) GAMECORE_RESERVED(21) GAMECORE_RESERVED(22) GAMECORE_RESERVED(23)
    // 24
    virtual void PushToLua(lua_State* state) = 0;

protected:
    ~IDistrict() = default;
};

// One player (context 21, players 16).
class IPlayer : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    GAMECORE_RESERVED(16) GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20) GAMECORE_RESERVED(21) GAMECORE_RESERVED(22) GAMECORE_RESERVED(23)
    GAMECORE_RESERVED(24) GAMECORE_RESERVED(25) GAMECORE_RESERVED(26) GAMECORE_RESERVED(27)
    // 28: the player's units.
    virtual ICollection* GetUnits() = 0;
    GAMECORE_RESERVED(29)
    // 30: the player's cities.
    virtual ICollection* GetCities() = 0;
    GAMECORE_RESERVED(31)
    // 32: the player's districts.
    virtual ICollection* GetDistricts() = 0;

protected:
    ~IPlayer() = default;
};

// All players (context 18).
class IPlayers : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4)
    // 5: the host has taken the interface for a game (the host passes 1).
    virtual void Prepare(bool prepared) = 0;
    GAMECORE_RESERVED(6)
    // 7: refreshes the players' caches; the host passes refresh = 1.
    virtual void RefreshCaches(bool refresh, bool forced) = 0;
    GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    // 16: that player (one reference), or null.
    virtual IPlayer* GetPlayer(int32_t playerId) = 0;
    GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19) GAMECORE_RESERVED(20)
    GAMECORE_RESERVED(21) GAMECORE_RESERVED(22) GAMECORE_RESERVED(23) GAMECORE_RESERVED(24)
    GAMECORE_RESERVED(25) GAMECORE_RESERVED(26)
    // 27: changes whenever the caches need a refresh.
    virtual uint32_t GetCacheVersion() = 0;
    GAMECORE_RESERVED(28) GAMECORE_RESERVED(29) GAMECORE_RESERVED(30) GAMECORE_RESERVED(31)
    // 32: forwarded yes/no per player.
    virtual bool HasPlayer(int32_t playerId) = 0;

protected:
    ~IPlayers() = default;
};

// The map (context 20). Positions 13, 14 and 15 are plot-coordinate conversions that the
// world view names when it needs them.
class IMap : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4)
    // 5: the plot at that index (one reference), or null.
    virtual IObject* GetPlotByIndex(int32_t index) = 0;
    // 6
    virtual IObject* GetPlot(int32_t x, int32_t y) = 0;
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8)
    // 9: the neighbour in direction 0 to 5, or null.
    virtual IObject* GetAdjacentPlot(int32_t x, int32_t y, int32_t direction) = 0;
    // 10: the distance in plots between two plots.
    virtual int32_t GetPlotDistance(PlotCoordinates from, PlotCoordinates to) { (void)from; (void)to; return 0; }
    GAMECORE_RESERVED(11) GAMECORE_RESERVED(12) GAMECORE_RESERVED(13)
    GAMECORE_RESERVED(14) GAMECORE_RESERVED(15) GAMECORE_RESERVED(16) GAMECORE_RESERVED(17)
    GAMECORE_RESERVED(18) GAMECORE_RESERVED(19) GAMECORE_RESERVED(20)
    // 21: the map's path interface (one reference).
    virtual IOpaque* GetPathInterface() = 0;
    GAMECORE_RESERVED(22)
    // 23: the map's auxiliary interface (one reference).
    virtual IOpaque* GetAuxiliaryInterface() = 0;
    GAMECORE_RESERVED(24) GAMECORE_RESERVED(25) GAMECORE_RESERVED(26) GAMECORE_RESERVED(27)
    // 28: fills the record.
    virtual void GetMapRecord(MapRecord* record) = 0;

protected:
    ~IMap() = default;
};

// What each player has seen (context 23).
class IVisibility : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    // 12: changes the player's visibility of a plot by delta (1 reveals, -1 hides again).
    virtual void ChangeVisibility(int32_t playerId, int32_t plotIndex, int32_t delta) = 0;

protected:
    ~IVisibility() = default;
};

// The per-player records (context 24).
class IPlayerRecordTable : public IObject
{
public:
    // 2: the record of that player, or null; owned by the table.
    virtual const void* GetRecord(int32_t playerId) = 0;

protected:
    ~IPlayerRecordTable() = default;
};

// The library's Lua side (context 11).
class IScriptBridge : public IObject
{
public:
    GAMECORE_RESERVED(2)
    // 3: installs the library's Lua functions into a new Lua context's table.
    virtual void InstallLuaFunctions(lua_State* state, int32_t tableIndex) = 0;
    // 4 to 8: the game object of one of the library's five kinds named by the Lua value at
    // that stack index (one reference), or null.
    virtual IObject* GetLuaObject0(lua_State* state, int32_t index) = 0;
    virtual IObject* GetLuaObject1(lua_State* state, int32_t index) = 0;
    virtual IObject* GetLuaObject2(lua_State* state, int32_t index) = 0;
    virtual IObject* GetLuaObject3(lua_State* state, int32_t index) = 0;
    virtual IObject* GetLuaObject4(lua_State* state, int32_t index) = 0;

protected:
    ~IScriptBridge() = default;
};

// Converts type values of the gameplay database by kind (context 30); the host stores the
// 32-bit value it returns.
class ITypeNames : public IObject
{
public:
    // 2: a turn-timer type.
    virtual uint32_t ConvertTurnTimerType(uint32_t value) = 0;
    GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10)
    GAMECORE_RESERVED(11) GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14)
    GAMECORE_RESERVED(15)
    // 16: a difficulty.
    virtual uint32_t ConvertDifficultyType(uint32_t value) = 0;
    GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19) GAMECORE_RESERVED(20)
    // 21: a game speed.
    virtual uint32_t ConvertGameSpeedType(uint32_t value) = 0;
    GAMECORE_RESERVED(22)
    // 23: an era.
    virtual uint32_t ConvertEraType(uint32_t value) = 0;

protected:
    ~ITypeNames() = default;
};

// The library's root object.
class GameContext : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5)
    // 6: the game's script interface is available.
    virtual bool HasScriptInterface() = 0;
    // 7: ends the current game (the Game Core thread has stopped).
    virtual void EndGame() = 0;
    GAMECORE_RESERVED(8) GAMECORE_RESERVED(9)
    // 10: stores the host services; called once, right after creation.
    virtual void SetHostServices(IHostServices* services) = 0;
    // 11: the script bridge (one reference).
    virtual IScriptBridge* GetScriptBridge() = 0;
    // 12
    virtual int32_t GetPlayerCount() = 0;
    // 13: -1 when there is none; 1000 is the observer.
    virtual int32_t GetLocalPlayerId() = 0;
    // 14
    virtual int32_t GetLocalObserverId() = 0;
    GAMECORE_RESERVED(15)
    // 16: the game object (one reference), or null before a game exists.
    virtual IGameObject* GetGameObject() = 0;
    // 17: the turn state (one reference).
    virtual IOpaque* GetTurnState() = 0;
    // 18
    virtual IPlayers* GetPlayers() = 0;
    GAMECORE_RESERVED(19)
    // 20
    virtual IMap* GetMap() = 0;
    // 21: that player (one reference), or null.
    virtual IPlayer* GetPlayer(int32_t playerId) = 0;
    GAMECORE_RESERVED(22)
    // 23
    virtual IVisibility* GetVisibility() = 0;
    // 24
    virtual IPlayerRecordTable* GetPlayerRecords() = 0;
    GAMECORE_RESERVED(25) GAMECORE_RESERVED(26) GAMECORE_RESERVED(27) GAMECORE_RESERVED(28)
    GAMECORE_RESERVED(29)
    // 30: the type-name interface (one reference), or null.
    virtual ITypeNames* GetTypeNames() = 0;
    GAMECORE_RESERVED(31) GAMECORE_RESERVED(32)
    GAMECORE_RESERVED(33) GAMECORE_RESERVED(34) GAMECORE_RESERVED(35) GAMECORE_RESERVED(36)
    GAMECORE_RESERVED(37) GAMECORE_RESERVED(38) GAMECORE_RESERVED(39) GAMECORE_RESERVED(40)
    GAMECORE_RESERVED(41) GAMECORE_RESERVED(42)
    // 43: restores the game's look after a saved game was loaded.
    virtual void RestoreVisualState() = 0;
    GAMECORE_RESERVED(44)
    // 45: refreshes the visibility cache of the component (the host passes value 0).
    virtual void UpdateVisibilityCache(ComponentRef component, int32_t value) = 0;
    // 46: the host's cache-update event (its four payload words).
    virtual void ApplyCacheUpdate(const int32_t* values) { (void)values; }
    // 47: connects (1) or disconnects (0) the host's event wiring.
    virtual bool Connect(bool connected) = 0;
    // 48: the game is a map-editing game.
    virtual bool IsWorldBuilder() = 0;
    GAMECORE_RESERVED(49)
    // 50: the remote tuner has been set up.
    virtual bool IsTunerReady() = 0;
    GAMECORE_RESERVED(51) GAMECORE_RESERVED(52) GAMECORE_RESERVED(53)
    // 54: a message to the library.
    virtual void SendMessage(uint32_t messageType, int32_t playerId, Data::TypedVariantMap* data) = 0;
    // 55: a message without data.
    virtual void SendMessageNoData(uint32_t messageType, int32_t playerId) = 0;
    GAMECORE_RESERVED(56) GAMECORE_RESERVED(57) GAMECORE_RESERVED(58) GAMECORE_RESERVED(59)
    GAMECORE_RESERVED(60) GAMECORE_RESERVED(61)
    // 62: one update step on the Game Core thread.
    virtual void RunUpdateStep() = 0;
    // 63: the game is running, so the frame may update it.
    virtual bool IsGameRunning() = 0;
    // 64: the gameplay database connection; kept, not owned, until the next hand-over. The
    // host hands over null before it closes the connection it handed.
    virtual void SetGameplayDatabase(Database::IDatabaseConnection1* connection) = 0;
    // 65: the library's own check of the gameplay database on that connection.
    virtual bool CheckGameplayDatabase(Database::IDatabaseConnection1* connection) = 0;

protected:
    ~GameContext() = default;
};

// The two entry points every gameplay library exports.
using CreateGameContextFn = GameContext* (*)();
using DestroyGameContextFn = void (*)(GameContext* context);
inline constexpr const char* kCreateGameContextName = "DllCreateGameContext";
inline constexpr const char* kDestroyGameContextName = "DllDestroyGameContext";
} // namespace GameCore
// clang-format on
