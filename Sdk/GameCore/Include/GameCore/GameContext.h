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
class ICityProductionQueue;
class IGameStatistics;
class IMapPlots;

// Any object the library hands out that the host only releases or forwards.
class IOpaque : public IObject
{
protected:
    ~IOpaque() = default;
};

// Values of the route on a plot (game object 9).
class IRouteValues : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10) GAMECORE_RESERVED(11)
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13)
    // 14: one byte of the route at x, y; 15: a 64-bit value of it.
    virtual uint8_t GetRouteByte(int32_t x, int32_t y) = 0;
    virtual uint64_t GetRouteValue(int32_t x, int32_t y) = 0;

protected:
    ~IRouteValues() = default;
};

// National parks (game object 11). Each lookup fills the query record and answers whether a
// park was found: 4 by a plot's (x, y), 5 by the park's reference, 7 by its place in the list.
class INationalParks : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3)
    virtual bool FindParkAt(const int32_t* xy, NationalParkQuery* query) = 0;
    virtual bool FindParkPlots(const ComponentRef* park, NationalParkQuery* query) = 0;
    // 6: the number of parks in the game; 7: park i (0 .. count - 1), its owner in the
    // reference's player.
    virtual int32_t GetParkCount() { return 0; }
    virtual bool GetPark(int32_t index, NationalParkQuery* query) { (void)index; (void)query; return false; }

protected:
    ~INationalParks() = default;
};

// The statistics the game keeps per player and turn (game object 12).
enum GameStatistic : int32_t
{
    kStatCitiesBuilt = 0,
    kStatDistrictsBuilt,
    kStatWondersBuilt,
    kStatBuildingsBuilt,
    kStatCitiesCaptured,
    kStatCitiesLost,
    kStatCitiesDestroyed,
    kStatWarsDeclared,
    kStatWarsDeclaredAgainst,
    kStatCombats,
    kStatPlayerUnitsDestroyed,
    kStatReligionsFounded,
    kStatPantheonsFounded,
    kStatGreatPeopleEarned,
    kGameStatisticCount
};

class IGameStatistics : public IObject
{
public:
    // 2: the library's id of that statistic, -1 when it keeps none.
    virtual int32_t GetStatisticId(int32_t statistic) = 0;
    // 3: the statistic's value for the player at that turn, 24.8 fixed point.
    virtual int32_t GetValue(int32_t statisticId, int32_t playerId, int32_t turn) = 0;

protected:
    ~IGameStatistics() = default;
};

// The map's plots by index (game object 13).
class IMapPlots : public IObject
{
public:
    // 2
    virtual int32_t GetPlotCount() = 0;
    // 3: the owner's player id, -1 for none or outside 0 .. count - 1.
    virtual int32_t GetPlotOwner(int32_t index) = 0;
    // 4: the plot carries an improvement.
    virtual bool HasImprovement(int32_t index) = 0;

protected:
    ~IMapPlots() = default;
};

// The game object (context 16).
class IGameObject : public IObject
{
public:
    GAMECORE_RESERVED(2)
    GAMECORE_RESERVED(3)
    // 4: one update step, run on the main thread under the GC lock.
    virtual void UpdateStep() = 0;
    // 5: the player can act now (its turn, nothing pending that blocks its units).
    virtual bool CanPlayerActNow(int32_t playerId) { (void)playerId; return false; }
    // 6: the game is processing (its players' turns, its AI) apart from the host's update
    // step; the host holds incoming network messages meanwhile.
    virtual bool IsBusy() { return false; }
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8)
    // 9: the route values (one reference), or null.
    virtual IRouteValues* GetRouteValues() { return nullptr; }
    GAMECORE_RESERVED(10)
    // 11: the national parks (one reference), or null.
    virtual INationalParks* GetNationalParks() { return nullptr; }
    // 12: the game statistics (one reference), or null.
    virtual IGameStatistics* GetGameStatistics() { return nullptr; }
    // 13: the map's plots by index (one reference), or null.
    virtual IMapPlots* GetMapPlots() { return nullptr; }
    GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    GAMECORE_RESERVED(16) GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20) GAMECORE_RESERVED(21) GAMECORE_RESERVED(22)
    // 23: the player whose turn the game presents, -1 for none.
    virtual int32_t GetPresentedPlayerId() { return -1; }
    GAMECORE_RESERVED(24) GAMECORE_RESERVED(25) GAMECORE_RESERVED(26)
    // 27: the game's turn number.
    virtual int32_t GetTurn() { return 0; }
    // 28: the turn's end has begun (a save then counts the next turn).
    virtual bool IsTurnEnding() { return false; }
    GAMECORE_RESERVED(29) GAMECORE_RESERVED(30)
    // 31: the local player's id (kNoPlayer when there is none).
    virtual int32_t GetLocalPlayer() { return kNoPlayer; }

protected:
    ~IGameObject() = default;
};

// One entry of the update object (update object 3): a player the library may be waiting for.
class IUpdateEntry : public IObject
{
public:
    // 2
    virtual int32_t GetPlayerId() = 0;
    // 3, 4, 5: the entry decides the host's readiness when all three answer yes.
    virtual bool IsSelected() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsDeciding() = 0;
    // 6: the player takes part in a hot-seat turn (combined by the host with WANTS_PAUSE).
    virtual bool IsHotseatTurn() = 0;

protected:
    ~IUpdateEntry() = default;
};

// What the library still has to do this turn (context 34).
// The turn state (context 17): what the turn timer reads.
class ITurnState : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4) GAMECORE_RESERVED(5)
    GAMECORE_RESERVED(6) GAMECORE_RESERVED(7) GAMECORE_RESERVED(8)
    // 9: the current turn number.
    virtual int32_t GetCurrentTurn() = 0;
    // 10: seconds elapsed in the player's current phase.
    virtual double GetElapsedPhaseTime(int32_t playerId) = 0;
    // 11: the player's dynamic turn time, in seconds.
    virtual uint32_t GetDynamicTurnTime(int32_t playerId) = 0;
    // 12: the player whose turn the timer tracks.
    virtual int32_t GetTurnPlayer() = 0;

protected:
    ~ITurnState() = default;
};

class IUpdateObject : public IObject
{
public:
    // 2: the library has work of its own pending.
    virtual bool HasWork() = 0;
    // 3: entry i (one reference), or null.
    virtual IUpdateEntry* GetEntry(int32_t index) = 0;

protected:
    ~IUpdateObject() = default;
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

// A game object taken from a collection: released through position 2 with a count rather
// than through position 1.
class ICollected : public IObject
{
public:
    // 2
    virtual void ReleaseReferences(int32_t count)
    {
        while (count-- > 0)
            Release();
    }

protected:
    ~ICollected() = default;
};

// What a city is building (city 10): each a type index, -1 for none.
class ICityProductionQueue : public IObject
{
public:
    // 2 to 5
    virtual int32_t GetCurrentBuilding() = 0;
    virtual int32_t GetCurrentUnit() = 0;
    virtual int32_t GetCurrentDistrict() = 0;
    virtual int32_t GetCurrentProject() = 0;

protected:
    ~ICityProductionQueue() = default;
};

// A player's technologies (player 14).
class IPlayerTechnologies : public IObject
{
public:
    // 2: the number of technologies of the game.
    virtual int32_t GetCount() = 0;
    // 3: one byte per technology (1 known), for the first `count`.
    virtual void FillKnown(uint8_t* known, int32_t count) = 0;
    // 4, 5: the technologies being researched, the current one first.
    virtual int32_t GetResearchCount() = 0;
    virtual int32_t GetResearch(int32_t index) = 0;

protected:
    ~IPlayerTechnologies() = default;
};

// A player's civics (player 15).
class IPlayerCivics : public IObject
{
public:
    // 2, 3: as the technologies.
    virtual int32_t GetCount() = 0;
    virtual void FillKnown(uint8_t* known, int32_t count) = 0;
    // 4: the civic being progressed, -1 for none.
    virtual int32_t GetProgressingCivic() = 0;

protected:
    ~IPlayerCivics() = default;
};

// A player's religion (player 16); nothing of it is read yet beyond its presence.
class IPlayerReligion : public IObject
{
protected:
    ~IPlayerReligion() = default;
};

// The three kinds of game object that push themselves onto a Lua stack.
class IUnit : public ICollected
{
public:
    GAMECORE_RESERVED(3)
    // 4: the unit as a component (script-bridge kind 6 objects answer here).
    virtual ComponentRef GetComponentRef() { return {int16_t(kNoPlayer), kComponentUnit, -1}; }
    // 5: the unit's type index.
    virtual int32_t GetTypeIndex() { return -1; }
    // 6: -9999 on both axes when the unit is not on the map.
    virtual PlotCoordinates GetPlotCoordinates() { return {kNoPlotCoordinate, kNoPlotCoordinate}; }
    // 7: the unit is left out of the UI's unit cycle.
    virtual bool IsExcludedFromCycle() { return false; }
    // 8: a military unit.
    virtual bool IsMilitary() { return false; }
    GAMECORE_RESERVED(9)
    // 10: a second type index, -1 for none; 11: the unit's value.
    virtual int32_t GetSecondTypeIndex() { return -1; }
    virtual int32_t GetUnitValue() { return 0; }
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14)
    // 15: the unit has orders of its own for this turn (sleeping, fortified, on a route).
    virtual bool HasStandingOrders() { return false; }
    // 16: the unit can still act this turn.
    virtual bool IsReadyToAct() { return false; }
    // 17: the unit carries the marker.
    virtual bool IsMarked() { return false; }
    GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    // 20: the value of the unit's operation; 21: fills the operation's parameters.
    virtual int32_t GetOperationValue() { return 0; }
    virtual void GetOperationParameters(Data::TypedVariantMap* parameters) { (void)parameters; }
    // 22: fills the movement record (the host passes 0).
    virtual void GetMovementRecord(UnitMovementRecord* record, int32_t unused) { (void)record; (void)unused; }
    GAMECORE_RESERVED(23) GAMECORE_RESERVED(24) GAMECORE_RESERVED(25)
    // 26
    virtual void PushToLua(lua_State* state) = 0;

protected:
    ~IUnit() = default;
};

class ICity : public ICollected
{
public:
    // 3: the city's id. Position 2 of every collected object is the counted release the
    // message handlers rely on, so the id sits in the next slot.
    virtual int32_t GetId() { return -1; }
    // 4: the owning player's id.
    virtual int32_t GetOwner() { return kNoPlayer; }
    GAMECORE_RESERVED(5)
    // 6: -9999 on both axes when the city is not on the map.
    virtual PlotCoordinates GetPlotCoordinates() { return {kNoPlotCoordinate, kNoPlotCoordinate}; }
    // 7: the population.
    virtual int32_t GetPopulation() { return 0; }
    // 8: the yield per turn (0 food, 1 production), 24.8 fixed point.
    virtual int32_t GetYieldPerTurn(int32_t yield) { (void)yield; return 0; }
    // 9: the number of specialty districts, counted by the three flags.
    virtual int32_t GetSpecialtyDistrictCount(bool a, bool b, bool c) { (void)a; (void)b; (void)c; return 0; }
    // 10: what the city is building (one reference), or null when it has no queue.
    virtual ICityProductionQueue* GetProductionQueue() { return nullptr; }
    GAMECORE_RESERVED(11) GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    // 16
    virtual void PushToLua(lua_State* state) = 0;

protected:
    ~ICity() = default;
};

class IDistrict : public ICollected
{
public:
    GAMECORE_RESERVED(3)
    // 4: the district's type.
    virtual int32_t GetDistrictType() { return -1; }
    GAMECORE_RESERVED(5)
    // 6: the district's city; 7: its plot (x, y). Either points at scratch or at the
    // library's own copy, or is null.
    virtual const ComponentRef* GetCity(ComponentRef* scratch) { (void)scratch; return nullptr; }
    virtual const int32_t* GetPlotXY(int32_t* scratch) { (void)scratch; return nullptr; }
    GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10)
    // 11: the damage value for a kind.
    virtual int32_t GetDamage(int32_t kind) { (void)kind; return 0; }
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13)
    // 14: fills the district data record (the host passes 0).
    virtual void GetDataRecord(DistrictDataRecord* record, int32_t unused) { (void)record; (void)unused; }
    // 15: writes the building's type index 12 bytes after the start of the reference.
    virtual void GetBuildingTypeIndex(BuildingTypeQuery* query) { (void)query; }
    GAMECORE_RESERVED(16) GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20) GAMECORE_RESERVED(21) GAMECORE_RESERVED(22) GAMECORE_RESERVED(23)
    // 24
    virtual void PushToLua(lua_State* state) = 0;

protected:
    ~IDistrict() = default;
};

// A player's faith or treasury (player 22 and 26).
class IPlayerValues : public IObject
{
public:
    // 2, 3: the two values of the event; scratch may receive them.
    virtual const int32_t* GetFirstValue(int32_t* scratch) = 0;
    virtual const int32_t* GetSecondValue(int32_t* scratch) = 0;

protected:
    ~IPlayerValues() = default;
};

// The named colours the game's presentation needs (context 37).
class IColorList : public IObject
{
public:
    // 2: the number of entries.
    virtual int32_t GetCount() = 0;
    // 3: the name of entry i (without the "COLOR_" prefix), or null.
    virtual const char* GetName(int32_t index) = 0;
};

// A player's relations with the other players (player 23).
class IPlayerDiplomacy : public IObject
{
public:
    // 2: the player is at war with that player.
    virtual bool IsAtWarWith(int32_t otherPlayerId) { (void)otherPlayerId; return false; }
    // 3: the player's own envoys; 4: this player's envoys sent to that player.
    virtual int32_t GetEnvoyCount() { return 0; }
    virtual int32_t GetEnvoysTowards(int32_t playerId) { (void)playerId; return 0; }

protected:
    ~IPlayerDiplomacy() = default;
};

// One player (context 21, players 16).
class IPlayer : public IObject
{
public:
    GAMECORE_RESERVED(2)
    // 3: the player's era index, which is also the index the type interface turns into the
    // player's type hash and type name (positions 23 and 89).
    virtual int32_t GetTypeIndex() { return -1; }
    uint32_t GetEraIndex() { return static_cast<uint32_t>(GetTypeIndex()); }
    // 4: the player takes part in the game (a slot in use, not a placeholder).
    virtual bool IsPresent() { return false; }
    // 5 and 6: the turn timer ends the player's turn only when 5 answers yes and 6 no.
    virtual bool IsTurnActive() { return false; }
    virtual bool HasEndedTurn() { return false; }
    // 7: the player is still in the game (alive); the UI cycles its units only then.
    virtual bool IsActive() { return false; }
    // 8: played by a person; 9: a major player (not a city-state).
    virtual bool IsHuman() { return false; }
    virtual bool IsMajor() { return false; }
    // 10: the score.
    virtual int32_t GetScore() { return 0; }
    // 11: the yield per turn (2 gold, 3 science, 4 culture, 5 faith), 24.8 fixed point.
    virtual int32_t GetYieldPerTurn(int32_t yield) { (void)yield; return 0; }
    // 12, 13: the gold and faith balances, 24.8 fixed point.
    virtual int32_t GetGoldBalance() { return 0; }
    virtual int32_t GetFaithBalance() { return 0; }
    // 14 to 16: the technologies, civics and religion (one reference each), or null.
    virtual IPlayerTechnologies* GetTechnologies() { return nullptr; }
    virtual IPlayerCivics* GetCivics() { return nullptr; }
    virtual IPlayerReligion* GetReligion() { return nullptr; }
    // 17: the player's id.
    virtual int32_t GetId() { return -1; }
    GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20) GAMECORE_RESERVED(21)
    // 22: the player's faith (one reference), or null.
    virtual IPlayerValues* GetFaith() { return nullptr; }
    // 23: the player's diplomacy (one reference), or null; a library without it has no wars.
    virtual IPlayerDiplomacy* GetDiplomacy() { return nullptr; }
    GAMECORE_RESERVED(24) GAMECORE_RESERVED(25)
    // 26: the player's treasury (one reference), or null.
    virtual IPlayerValues* GetTreasury() { return nullptr; }
    GAMECORE_RESERVED(27)
    // 28: the player's units.
    virtual ICollection* GetUnits() = 0;
    GAMECORE_RESERVED(29)
    // 30: the player's cities.
    virtual ICollection* GetCities() = 0;
    GAMECORE_RESERVED(31)
    // 32: the player's districts.
    virtual ICollection* GetDistricts() = 0;
    // 33: meeting the player adds its aurevant's music theme (the library decides who counts).
    virtual bool CountsForMusicThemes() { return true; }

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
    // 11: the map's answer for that component at x, y; -1 keeps a unit out of the UI's cycle.
    virtual int32_t QueryComponentAt(ComponentRef component, int32_t x, int32_t y)
    {
        (void)component; (void)x; (void)y;
        return 0;
    }
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13)
    GAMECORE_RESERVED(14) GAMECORE_RESERVED(15)
    // 16: the key of the plot at x, y.
    virtual int32_t GetPlotKey(int32_t x, int32_t y) { (void)x; (void)y; return -1; }
    GAMECORE_RESERVED(17) GAMECORE_RESERVED(18) GAMECORE_RESERVED(19) GAMECORE_RESERVED(20)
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

// One plot, from the plots interface (context 19).
class IPlot : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3)
    // 4: the owner's player id, -1 for none.
    virtual int32_t GetOwner() { return -1; }
    GAMECORE_RESERVED(5)
    // 6: the plot's appeal.
    virtual int32_t GetAppeal() { return 0; }
    // 7: a city stands on the plot.
    virtual bool HasCity() { return false; }
    // 8, 9: the plot's first and second type index (names through the type names' 26 and
    // 69), -1 for none.
    virtual int32_t GetFirstTypeIndex() { return -1; }
    virtual int32_t GetSecondTypeIndex() { return -1; }
    // 10, 11: the improvement type and its owner.
    virtual int32_t GetImprovementType() { return -1; }
    virtual int32_t GetImprovementOwner() { return -1; }
    // 12: the plot is a lake.
    virtual bool IsLake() { return false; }
    // 13-15: the three edges the plot owns (0 A, 1 B, 2 C): a cliff, a river, the river's flow
    // direction (0 to 5).
    virtual bool IsCliff(int32_t edge) { (void)edge; return false; }
    virtual bool IsRiver(int32_t edge) { (void)edge; return false; }
    virtual int32_t GetRiverFlow(int32_t edge) { (void)edge; return 0; }
    // 16: a river crosses toward the library's direction 0 to 5.
    virtual bool IsRiverCrossing(int32_t direction) { (void)direction; return false; }
    // 17: the plot indices (y x width + x) of the plot's feature, the plot's own among them:
    // writes at most `capacity` of them and answers how many the feature has (0 for none).
    virtual int32_t GetFeaturePlots(uint16_t* plots, int32_t capacity) { (void)plots; (void)capacity; return 0; }
    GAMECORE_RESERVED(18) GAMECORE_RESERVED(19)
    GAMECORE_RESERVED(20)
    // 21: tested > 0; 22: one byte of the improvement.
    virtual int32_t GetImprovementValue() { return 0; }
    virtual uint8_t GetImprovementByte() { return 0; }
    GAMECORE_RESERVED(23) GAMECORE_RESERVED(24) GAMECORE_RESERVED(25) GAMECORE_RESERVED(26)
    GAMECORE_RESERVED(27) GAMECORE_RESERVED(28) GAMECORE_RESERVED(29) GAMECORE_RESERVED(30)
    GAMECORE_RESERVED(31) GAMECORE_RESERVED(32) GAMECORE_RESERVED(33) GAMECORE_RESERVED(34)
    GAMECORE_RESERVED(35) GAMECORE_RESERVED(36) GAMECORE_RESERVED(37) GAMECORE_RESERVED(38)
    GAMECORE_RESERVED(39) GAMECORE_RESERVED(40)
    // 41, 42: fill the ownership and terrain records (the host passes 0).
    virtual void GetOwnershipRecord(PlotOwnershipRecord* record, int32_t unused) { (void)record; (void)unused; }
    virtual void GetTerrainRecord(PlotTerrainRecord* record, int32_t unused) { (void)record; (void)unused; }

protected:
    ~IPlot() = default;
};

// Plot lookups (context 19).
class IPlots : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3)
    // 4: the content is in place (database handed over, host services set): initialise.
    virtual void Initialize() {}
    GAMECORE_RESERVED(5)
    // 6: the plot at x, y (one reference), or null.
    virtual IPlot* GetPlot(int32_t x, int32_t y) = 0;
    GAMECORE_RESERVED(7) GAMECORE_RESERVED(8) GAMECORE_RESERVED(9) GAMECORE_RESERVED(10)
    // 11: the (x, y) of a plot index, owned by the library, or null.
    virtual const int32_t* GetPlotXY(int32_t index) = 0;
    GAMECORE_RESERVED(12) GAMECORE_RESERVED(13) GAMECORE_RESERVED(14)
    // 15: the (x, y) of the neighbour in direction 0 to 5, owned by the library, or null.
    virtual const int32_t* GetNeighbourXY(const int32_t* xy, int32_t direction) = 0;

protected:
    ~IPlots() = default;
};

// Unit commands (context 26).
class IUnitCommands : public IObject
{
public:
    // 2: whether the unit (its reference may be rewritten) can carry out the command; fills
    // result.
    virtual bool CanStartCommand(ComponentRef* unit, uint32_t command, Data::TypedVariantMap* parameters,
                                 uint8_t testOnly, Data::TypedVariantMap* result) = 0;

protected:
    ~IUnitCommands() = default;
};

// What each player has seen (context 23).
class IVisibility : public IObject
{
public:
    // 2 and 3: whether the player has seen the plot (plot index x + y * map width) once, and
    // whether it sees it now. Libraries without them answer false: every plot starts unseen.
    virtual bool IsRevealed(int32_t playerId, int32_t plotIndex)
    {
        (void)playerId;
        (void)plotIndex;
        return false;
    }
    virtual bool IsVisible(int32_t playerId, int32_t plotIndex)
    {
        (void)playerId;
        (void)plotIndex;
        return false;
    }
    GAMECORE_RESERVED(4) GAMECORE_RESERVED(5) GAMECORE_RESERVED(6)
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

// The kinds of gameplay type the catalogue lists.
enum GameplayTypeKind : int32_t
{
    kGameplayRoutes = 0,
    kGameplayEras = 1,
    kGameplayTerrains = 2,
    kGameplayDistricts = 3,
    kGameplayResources = 4,
    kGameplayFeatures = 5,
    kGameplayImprovements = 6,
    kGameplayPeople = 7,
    kGameplayBuildings = 8,
    // The other tables whose row indices audio converts (the people are the aurevants).
    kGameplayGoodyHuts = 9,
    kGameplayLeaders = 10,
    kGameplayUnits = 11,
    // The weapons of mass destruction; a library without them lists none.
    kGameplayWeapons = 12,
};

// The gameplay types by kind and index (context 66): read-only, owned by the library.
class GameplayTypeCatalog : public IObject
{
public:
    // 2: the number of types of the kind (0 for an unknown kind).
    virtual int32_t GetTypeCount(int32_t kind) = 0;
    // 3: MakeHash of the type's name; 0 outside 0 .. count - 1.
    virtual uint32_t GetTypeHash(int32_t kind, int32_t index) = 0;
    // 4: the type's name, or null (outside the range, or a kind without names).
    virtual const char* GetTypeName(int32_t kind, int32_t index) = 0;

protected:
    ~GameplayTypeCatalog() = default;
};

// The eras in the game's order (context 67).
class IEras : public IObject
{
public:
    // 2: writes the catalogue indices of the first `count` eras, in the era order.
    virtual void FillEraOrder(int32_t* indices, int32_t count) = 0;

protected:
    ~IEras() = default;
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
    GAMECORE_RESERVED(24)
    // 25: the hash of a building type index.
    virtual uint32_t GetBuildingTypeHash(int32_t index) { (void)index; return 0; }
    // 26: the type name of a type index into out (UTF-8, terminated); false when unknown.
    virtual bool GetTypeName(uint32_t index, char* out, uint32_t capacity)
    {
        (void)index; (void)out; (void)capacity;
        return false;
    }
    // 27: the localization key of the same index.
    virtual bool GetTypeTextKey(uint32_t index, char* out, uint32_t capacity)
    {
        (void)index; (void)out; (void)capacity;
        return false;
    }
    GAMECORE_RESERVED(28) GAMECORE_RESERVED(29)
    GAMECORE_RESERVED(30) GAMECORE_RESERVED(31) GAMECORE_RESERVED(32) GAMECORE_RESERVED(33)
    GAMECORE_RESERVED(34) GAMECORE_RESERVED(35) GAMECORE_RESERVED(36) GAMECORE_RESERVED(37)
    GAMECORE_RESERVED(38) GAMECORE_RESERVED(39) GAMECORE_RESERVED(40) GAMECORE_RESERVED(41)
    GAMECORE_RESERVED(42) GAMECORE_RESERVED(43) GAMECORE_RESERVED(44) GAMECORE_RESERVED(45)
    GAMECORE_RESERVED(46) GAMECORE_RESERVED(47) GAMECORE_RESERVED(48) GAMECORE_RESERVED(49)
    GAMECORE_RESERVED(50) GAMECORE_RESERVED(51) GAMECORE_RESERVED(52) GAMECORE_RESERVED(53)
    GAMECORE_RESERVED(54) GAMECORE_RESERVED(55) GAMECORE_RESERVED(56) GAMECORE_RESERVED(57)
    GAMECORE_RESERVED(58) GAMECORE_RESERVED(59) GAMECORE_RESERVED(60) GAMECORE_RESERVED(61)
    GAMECORE_RESERVED(62) GAMECORE_RESERVED(63) GAMECORE_RESERVED(64) GAMECORE_RESERVED(65)
    GAMECORE_RESERVED(66) GAMECORE_RESERVED(67) GAMECORE_RESERVED(68)
    // 69, 89, 100: type names (zero-terminated, owned by the library) of a unit's second type,
    // a player type and a unit type; null for an unknown index.
    virtual const char* GetSecondTypeName(int32_t index) { (void)index; return nullptr; }
    GAMECORE_RESERVED(70) GAMECORE_RESERVED(71) GAMECORE_RESERVED(72) GAMECORE_RESERVED(73)
    GAMECORE_RESERVED(74) GAMECORE_RESERVED(75) GAMECORE_RESERVED(76) GAMECORE_RESERVED(77)
    GAMECORE_RESERVED(78) GAMECORE_RESERVED(79) GAMECORE_RESERVED(80) GAMECORE_RESERVED(81)
    GAMECORE_RESERVED(82) GAMECORE_RESERVED(83) GAMECORE_RESERVED(84) GAMECORE_RESERVED(85)
    GAMECORE_RESERVED(86) GAMECORE_RESERVED(87) GAMECORE_RESERVED(88)
    virtual const char* GetPlayerTypeName(int32_t index) { (void)index; return nullptr; }
    GAMECORE_RESERVED(90) GAMECORE_RESERVED(91) GAMECORE_RESERVED(92) GAMECORE_RESERVED(93)
    GAMECORE_RESERVED(94) GAMECORE_RESERVED(95) GAMECORE_RESERVED(96) GAMECORE_RESERVED(97)
    GAMECORE_RESERVED(98) GAMECORE_RESERVED(99)
    virtual const char* GetUnitTypeName(int32_t index) { (void)index; return nullptr; }

    // Position 23 gives the hash of any type index of the game's tables (players, terrain).
    uint32_t GetTypeHash(int32_t index) { return ConvertEraType(static_cast<uint32_t>(index)); }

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

// The map database of a map-editing game (context 49). Paths are wide; the library writes
// and reads the database itself, with the host's database layer.
class IMapDatabase : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3) GAMECORE_RESERVED(4)
    // 5: writes the map database at path; a connection on it that the host releases, or null.
    virtual Database::IDatabaseConnection1* WriteMapDatabase(const char16_t* path) = 0;
    // 6: loads the map from the database at path; false when the library does not know it.
    virtual bool LoadMapDatabase(const char16_t* path) = 0;
    // 7: the map was loaded.
    virtual void OnMapLoaded() = 0;
    // 8: the host added its metadata rows.
    virtual void OnMetaDataWritten() = 0;
    // 9: the host is done with the map database (after a save and at the end of a load).
    virtual void OnMapDatabaseDone() = 0;

protected:
    ~IMapDatabase() = default;
};

// The library's root object.
class GameContext : public IObject
{
public:
    GAMECORE_RESERVED(2) GAMECORE_RESERVED(3)
    // 4: the content is in place (database handed over, host services set): initialise.
    virtual void Initialize() {}
    GAMECORE_RESERVED(5)
    // 6: the game's script interface is available.
    virtual bool HasScriptInterface() = 0;
    // 7: ends the current game (the Game Core thread has stopped).
    virtual void EndGame() = 0;
    // 8: a player operation for the player, with its parameters (the library may queue it).
    virtual void RequestPlayerOperation(int32_t playerId, int32_t operation, Data::TypedVariantMap* parameters)
    {
        (void)playerId; (void)operation; (void)parameters;
    }
    // 9: whether the player operation can start; testOnly asks without side effects.
    virtual bool CanStartPlayerOperation(int32_t playerId, int32_t operation, Data::TypedVariantMap* parameters,
                                         bool testOnly)
    {
        (void)playerId; (void)operation; (void)parameters; (void)testOnly;
        return false;
    }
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
    // 17: the turn state (one reference), or null.
    virtual ITurnState* GetTurnState() = 0;
    // 18
    virtual IPlayers* GetPlayers() = 0;
    // 19: the plots interface (one reference), or null.
    virtual IPlots* GetPlots() { return nullptr; }
    // 20
    virtual IMap* GetMap() = 0;
    // 21: that player (one reference), or null.
    virtual IPlayer* GetPlayer(int32_t playerId) = 0;
    GAMECORE_RESERVED(22)
    // 23
    virtual IVisibility* GetVisibility() = 0;
    // 24
    virtual IPlayerRecordTable* GetPlayerRecords() = 0;
    GAMECORE_RESERVED(25)
    // 26: the unit-command interface (one reference), or null.
    virtual IUnitCommands* GetUnitCommands() { return nullptr; }
    GAMECORE_RESERVED(27) GAMECORE_RESERVED(28) GAMECORE_RESERVED(29)
    // 30: the type-name interface (one reference), or null.
    virtual ITypeNames* GetTypeNames() = 0;
    GAMECORE_RESERVED(31)
    // 32: the game configuration's root map after a saved configuration was read.
    virtual void SetConfiguration(const Data::TypedVariantMap* root) { (void)root; }
    // 33 to 36 and 56 to 61 have default bodies, so libraries without them still load.
    // 33: the host's per-frame step (the host passes 0 and whether it hosts the game).
    virtual void HostStep(int32_t value, bool isHost) { (void)value; (void)isHost; }
    // 34: the update object (one reference), or null.
    virtual IUpdateObject* GetUpdateObject() { return nullptr; }
    // 35: starts a new game once the configuration has been handed over.
    virtual void StartGame() {}
    // 36: the game wants the reduced presentation (no 3D world view, the strategic view only).
    virtual bool WantsReducedPresentation() { return false; }
    // 37: the configuration the library holds after a map was loaded (not owned), or null.
    // Handed to the live configuration as a loaded one.
    virtual const Data::TypedVariantMap* GetLoadedConfiguration() { return nullptr; }
    // 38: the game's colour list (one reference), or null.
    virtual IColorList* GetColorList() { return nullptr; }
    // 39: a load step is about to run (the host passes 0).
    virtual void PrepareLoadStep(int32_t value) { (void)value; }
    GAMECORE_RESERVED(40)
    // 41: writes the library's state through output; the library's result code (1, a failure,
    // from a library without saved games).
    virtual int32_t WriteState(IStateOutput* output) { (void)output; return 1; }
    // 42: reads the state back; 0 on success, else the library's result code.
    virtual int32_t ReadState(IStateInput* input) { (void)input; return 1; }
    // 43: restores the game's look after a saved game was loaded.
    virtual void RestoreVisualState() = 0;
    // 44: a message another player's library sent this one (its bytes, read from offset 0).
    virtual void ReceiveNetMessage(int32_t senderId, const uint8_t* data, uint32_t size)
    {
        (void)senderId; (void)data; (void)size;
    }
    // 45: refreshes the visibility cache of the component (the host passes value 0).
    virtual void UpdateVisibilityCache(ComponentRef component, int32_t value) = 0;
    // 46: the host's cache-update event (its four payload words).
    virtual void ApplyCacheUpdate(const int32_t* values) { (void)values; }
    // 47: connects (1) or disconnects (0) the host's event wiring.
    virtual bool Connect(bool connected) = 0;
    // 48: the game is a map-editing game.
    virtual bool IsWorldBuilder() = 0;
    // 49: the map-database interface (one reference), or null.
    virtual IMapDatabase* GetMapDatabase() { return nullptr; }
    // 50: the remote tuner has been set up.
    virtual bool IsTunerReady() = 0;
    // 51: runs a script the tuner sent (a full path).
    virtual void RunTunerScript(const char16_t* path) { (void)path; }
    // 52: forgets what an earlier run of that tuner script left, before it runs again.
    virtual void ResetTunerScript(const char16_t* path) { (void)path; }
    GAMECORE_RESERVED(53)
    // 54: a message to the library.
    virtual void SendMessage(uint32_t messageType, int32_t playerId, Data::TypedVariantMap* data) = 0;
    // 55: a message without data.
    virtual void SendMessageNoData(uint32_t messageType, int32_t playerId) = 0;
    // 56: the synchronised random seed of the game about to start.
    virtual void SetSyncRandomSeed(uint32_t seed) { (void)seed; }
    // 57-60: the game configuration's value store, handed over in this order when a new game
    // starts (60 after the load screen was told its content is ready).
    virtual void ConfigureGame(Data::TypedVariantMap* configuration) { (void)configuration; }
    virtual void ConfigureMap(Data::TypedVariantMap* configuration) { (void)configuration; }
    virtual void ConfigurePlayers(Data::TypedVariantMap* configuration) { (void)configuration; }
    virtual void ConfigureFinal(Data::TypedVariantMap* configuration) { (void)configuration; }
    // 61: the game has been set up, loaded from a saved game or new.
    virtual void OnGameStarted(bool loaded) { (void)loaded; }
    // 62: one update step on the Game Core thread.
    virtual void RunUpdateStep() = 0;
    // 63: the game is running, so the frame may update it.
    virtual bool IsGameRunning() = 0;
    // 64: the gameplay database connection; kept, not owned, until the next hand-over. The
    // host hands over null before it closes the connection it handed.
    virtual void SetGameplayDatabase(Database::IDatabaseConnection1* connection) = 0;
    // 65: the library's own check of the gameplay database on that connection.
    virtual bool CheckGameplayDatabase(Database::IDatabaseConnection1* connection) = 0;
    // 66 and 67 have default bodies, so older libraries still load.
    // 66: the gameplay type catalogue (one reference), or null.
    virtual GameplayTypeCatalog* GetGameplayTypes() { return nullptr; }
    // 67: the era interface (one reference), or null.
    virtual IEras* GetEras() { return nullptr; }

protected:
    ~GameContext() = default;
};

// The two entry points every gameplay library exports.
using CreateGameContextFn = GameContext* (*)();
using DestroyGameContextFn = void (*)(GameContext* context);
inline constexpr const char* kCreateGameContextName = "DllCreateGameContext";
inline constexpr const char* kDestroyGameContextName = "DllDestroyGameContext";

// Script-bridge objects of kinds 7 and 8 (positions 7 and 8): the component they name.
class IScriptComponent : public IObject
{
public:
    GAMECORE_RESERVED(2)
    // 3
    virtual ComponentRef GetComponentRef() = 0;

protected:
    ~IScriptComponent() = default;
};
} // namespace GameCore
// clang-format on
