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
    GAMECORE_RESERVED(26)
    // 27: the game's turn number.
    virtual int32_t GetTurn() = 0;
    // 28: the turn's end has begun (a save then counts the next turn).
    virtual bool IsTurnEnding() = 0;

protected:
    ~IGameObject() = default;
};

// A collection of a player's game objects (player 28, 30, 32).
class ICollection : public IObject
{
public:
    // 2: the object with that id (one reference), or null.
    virtual IObject* Find(int32_t objectId) = 0;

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
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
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
    GAMECORE_RESERVED(2)
    // 3: the index of the player's current era.
    virtual uint32_t GetEraIndex() = 0;
    GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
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

// The map (context 20). Positions 10, 13, 14 and 15 are plot-coordinate conversions that
// the world view names when it needs them.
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
    GAMECORE_RESERVED(10) GAMECORE_RESERVED(11) GAMECORE_RESERVED(12) GAMECORE_RESERVED(13)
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
    // 24: the type name of a type index into out (UTF-8, terminated); false when unknown.
    virtual bool GetTypeName(uint32_t index, char* out, uint32_t capacity) = 0;
    // 25: the localization key of the same index.
    virtual bool GetTypeTextKey(uint32_t index, char* out, uint32_t capacity) = 0;

protected:
    ~ITypeNames() = default;
};

// Where the library writes its own state when a game is saved (context 41).
class IStateOutput
{
public:
    // False when the bytes could not be taken.
    virtual bool Write(const void* data, uint64_t size) = 0;

protected:
    ~IStateOutput() = default;
};

// Where the library reads its state back when a game is loaded (context 42).
class IStateInput
{
public:
    // The bytes delivered; fewer than asked at the end of the state or when it is damaged.
    virtual uint64_t Read(void* data, uint64_t size) = 0;

protected:
    ~IStateInput() = default;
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
    GAMECORE_RESERVED(31)
    // 32: the game configuration's root map after a saved configuration was read.
    virtual void SetConfiguration(const Data::TypedVariantMap* root) = 0;
    GAMECORE_RESERVED(33) GAMECORE_RESERVED(34) GAMECORE_RESERVED(35) GAMECORE_RESERVED(36)
    GAMECORE_RESERVED(37) GAMECORE_RESERVED(38)
    // 39: a load step is about to run (the host passes 0).
    virtual void PrepareLoadStep(int32_t value) = 0;
    GAMECORE_RESERVED(40)
    // 41: writes the library's state through output; the library's result code.
    virtual int32_t WriteState(IStateOutput* output) = 0;
    // 42: reads the state back; 0 on success, else the library's result code.
    virtual int32_t ReadState(IStateInput* input) = 0;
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
