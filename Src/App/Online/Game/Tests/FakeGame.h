/*
 * Answers the game interfaces from plain structs that a test edits. A FakeContext is built over
 * one GameTable and creates a FakePlayer per entry, which in turn creates its cities and units.
 * The fakes keep references to those structs, not copies, so the tables must outlive them. Plain
 * values are read at each call, while the sets of players, cities and units are fixed at
 * construction. Getters that return a fake raise g_LiveReferences, Release lowers it again, and
 * g_Context selects the context that CurrentContext hands out.
 */
#pragma once
// A game context whose every answer is a table a test fills: players with their cities, units,
// technologies and civics, game statistics, plots and type names. References are counted, so
// a test can check that every one handed out came back.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameCore/GameContext.h"

namespace OnlineGameTest
{
using namespace GameCore;

// One counter for all fakes in all translation units. Zero means hand-outs and releases balance;
// it can't tell which object was kept, and a surplus release on one object cancels a missing one
// on another.
inline int g_LiveReferences = 0;

// Counts references without owning anything: Release never deletes, because the objects live
// inside FakeContext. A pointer therefore stays valid after its release, until the context itself
// goes away, and only the counter shows a mismatch. Query returns null and so counts nothing.
template <typename Interface> class Counted : public Interface
{
public:
    void* Query(const InterfaceId&) override { return nullptr; }
    void Release() override { --g_LiveReferences; }
    Interface* HandOut()
    {
        ++g_LiveReferences;
        return this;
    }
};

// Base for cities and units, whose interfaces can also give back several references in one call.
template <typename Interface> class CountedObject : public Counted<Interface>
{
public:
    void ReleaseReferences(int32_t count) override { g_LiveReferences -= count; }
};

// Filled by aggregate initialisation in the tests, so the member order matters: {6, 2, 0x100,
// 0x080, 2, false} is city 6 with population 2, food 1.0, production 0.5 and two specialty
// districts, and the four queue indexes keep their -1.
struct CityTable
{
    int32_t id = 0;
    int32_t population = 1;
    // 24.8 fixed point holds the value times 256: 0x180 is 384, which is 1.5.
    int32_t food = 0, production = 0; // 24.8
    int32_t specialtyDistricts = 0;
    bool hasQueue = false;
    // Type indexes of what is being produced; -1 stands for nothing of that kind. They are
    // reachable only while hasQueue is true, since otherwise the city returns no queue.
    int32_t building = -1, unit = -1, district = -1, project = -1;
};

struct UnitTable
{
    int32_t id = 0;
    int32_t type = -1;
    bool military = false;
};

struct PlayerTable
{
    bool human = false, major = true;
    int32_t era = -1, score = 0;
    // Keyed by yield number; a missing key reads as 0. Food and production per city come from
    // CityTable instead.
    std::map<int32_t, int32_t> yields; // 24.8
    int32_t gold = 0, faith = 0;       // 24.8
    std::vector<CityTable> cities;
    std::vector<UnitTable> units;
    // One byte per technology or civic, at its own index, non-zero when known. The vector's length
    // is also the count reported, so {1, 0, 1, 1} means four exist and three are known.
    std::vector<uint8_t> techsKnown, civicsKnown;
    std::vector<int32_t> research;
    int32_t civicInProgress = -1;
    int32_t envoys = 0;
    // Keyed by the other player's id; a missing key reads as 0.
    std::map<int32_t, int32_t> envoysTowards;
    bool noReligion = false;
};

struct GameTable
{
    int32_t turn = 1;
    int32_t localPlayer = 0;
    bool worldBuilder = false;
    // Each flag makes its getter return null. They are read at each call, so they also take effect
    // on a context that already exists.
    bool noGame = false, noTypeNames = false, noStatistics = false;
    std::map<int32_t, PlayerTable> players;
    std::map<int32_t, std::string> typeNames;
    // Every index names no type (null text) when set.
    bool typeNamesAnswerNull = false;
    std::map<int32_t, int32_t> statistics; // statistic -> value at every player and turn (24.8)
    // Parallel to plotImproved: the plot count comes from this vector alone, so plotImproved needs
    // at least as many entries or HasImprovement throws.
    std::vector<int32_t> plotOwners;
    std::vector<bool> plotImproved;
};

class FakeCity;
class FakeUnit;

class FakeQueue final : public Counted<ICityProductionQueue>
{
public:
    explicit FakeQueue(const CityTable& t) : table(t) {}
    int32_t GetCurrentBuilding() override { return table.building; }
    int32_t GetCurrentUnit() override { return table.unit; }
    int32_t GetCurrentDistrict() override { return table.district; }
    int32_t GetCurrentProject() override { return table.project; }
    const CityTable& table;
};

class FakeCity final : public CountedObject<ICity>
{
public:
    explicit FakeCity(const CityTable& t) : table(t), queue(t) {}
    int32_t GetId() override { return table.id; }
    int32_t GetPopulation() override { return table.population; }
    // Yield 0 is food and yield 1 is production; other yields read 0 for a city.
    int32_t GetYieldPerTurn(int32_t yield) override
    {
        return yield == 0 ? table.food : yield == 1 ? table.production : 0;
    }
    int32_t GetSpecialtyDistrictCount(bool, bool, bool) override { return table.specialtyDistricts; }
    // A city without a queue returns null and counts no reference.
    ICityProductionQueue* GetProductionQueue() override { return table.hasQueue ? queue.HandOut() : nullptr; }
    void PushToLua(lua_State*) override {}
    const CityTable& table;
    FakeQueue queue;
};

class FakeUnit final : public CountedObject<IUnit>
{
public:
    explicit FakeUnit(const UnitTable& t) : table(t) {}
    int32_t GetTypeIndex() override { return table.type; }
    bool IsMilitary() override { return table.military; }
    void PushToLua(lua_State*) override {}
    const UnitTable& table;
};

// Owns its objects and walks them with opaque cursors: a cursor is the address of an object, and
// the collection's own address marks the end. Begin and Next hand out no reference; Find and GetAt
// do. The Object type needs a table member with an id, which Find compares.
template <typename Object> class FakeCollection final : public Counted<ICollection>
{
public:
    IObject* Find(int32_t id) override
    {
        for (auto& object : objects)
            if (object->table.id == id)
                return object->HandOut();
        return nullptr;
    }
    int32_t GetCount() override { return static_cast<int32_t>(objects.size()); }
    // An empty collection starts at its end, so a loop from Begin to End runs zero times.
    const void* Begin() override { return objects.empty() ? End() : objects.front().get(); }
    const void* Next(const void* cursor) override
    {
        // The bound i + 1 < size avoids underflow when the collection is empty, and leaves the
        // last object to the fall-through below. An unknown cursor also yields End, so a walk
        // can't run on.
        for (size_t i = 0; i + 1 < objects.size(); ++i)
            if (objects[i].get() == cursor)
                return objects[i + 1].get();
        return End();
    }
    const void* End() override { return this; }
    // The end cursor matches no object and gives null.
    IObject* GetAt(const void* cursor) override
    {
        for (auto& object : objects)
            if (object.get() == cursor)
                return object->HandOut();
        return nullptr;
    }
    std::vector<std::unique_ptr<Object>> objects;
};

class FakeTechnologies final : public Counted<IPlayerTechnologies>
{
public:
    explicit FakeTechnologies(const PlayerTable& t) : table(t) {}
    int32_t GetCount() override { return static_cast<int32_t>(table.techsKnown.size()); }
    // Writes up to the shorter of the caller's count and the table; bytes past the table keep what
    // the caller put there.
    void FillKnown(uint8_t* known, int32_t count) override
    {
        for (int32_t i = 0; i < count && i < GetCount(); ++i)
            known[i] = table.techsKnown[static_cast<size_t>(i)];
    }
    int32_t GetResearchCount() override { return static_cast<int32_t>(table.research.size()); }
    // Throws std::out_of_range for an index at or past GetResearchCount, so a loop that runs too
    // far fails the test instead of reading stray memory.
    int32_t GetResearch(int32_t i) override { return table.research.at(static_cast<size_t>(i)); }
    const PlayerTable& table;
};

class FakeCivics final : public Counted<IPlayerCivics>
{
public:
    explicit FakeCivics(const PlayerTable& t) : table(t) {}
    int32_t GetCount() override { return static_cast<int32_t>(table.civicsKnown.size()); }
    void FillKnown(uint8_t* known, int32_t count) override
    {
        for (int32_t i = 0; i < count && i < GetCount(); ++i)
            known[i] = table.civicsKnown[static_cast<size_t>(i)];
    }
    int32_t GetProgressingCivic() override { return table.civicInProgress; }
    const PlayerTable& table;
};

class FakeDiplomacy final : public Counted<IPlayerDiplomacy>
{
public:
    explicit FakeDiplomacy(const PlayerTable& t) : table(t) {}
    int32_t GetEnvoyCount() override { return table.envoys; }
    int32_t GetEnvoysTowards(int32_t player) override
    {
        auto found = table.envoysTowards.find(player);
        return found == table.envoysTowards.end() ? 0 : found->second;
    }
    const PlayerTable& table;
};

// Has no answers of its own: what a test can vary is whether a player has this interface at all,
// through noReligion.
class FakeReligion final : public Counted<IPlayerReligion>
{
};

class FakePlayer final : public Counted<IPlayer>
{
public:
    // Each city and unit fake refers to an element of the table's vectors. Adding or removing
    // elements later neither updates these lists nor keeps the references valid, so such a change
    // needs a new context.
    FakePlayer(int32_t playerId, const PlayerTable& t)
        : id(playerId), table(t), technologies(t), civics(t), diplomacy(t)
    {
        for (const CityTable& city : t.cities)
            cities.objects.push_back(std::make_unique<FakeCity>(city));
        for (const UnitTable& unit : t.units)
            units.objects.push_back(std::make_unique<FakeUnit>(unit));
    }
    int32_t GetId() override { return id; }
    // For a player the type index is the era, to be looked up through the type names.
    int32_t GetTypeIndex() override { return table.era; }
    bool IsHuman() override { return table.human; }
    bool IsMajor() override { return table.major; }
    int32_t GetScore() override { return table.score; }
    int32_t GetYieldPerTurn(int32_t yield) override
    {
        auto found = table.yields.find(yield);
        return found == table.yields.end() ? 0 : found->second;
    }
    int32_t GetGoldBalance() override { return table.gold; }
    int32_t GetFaithBalance() override { return table.faith; }
    IPlayerTechnologies* GetTechnologies() override { return technologies.HandOut(); }
    IPlayerCivics* GetCivics() override { return civics.HandOut(); }
    IPlayerReligion* GetReligion() override { return table.noReligion ? nullptr : religion.HandOut(); }
    IPlayerDiplomacy* GetDiplomacy() override { return diplomacy.HandOut(); }
    ICollection* GetUnits() override { return units.HandOut(); }
    ICollection* GetCities() override { return cities.HandOut(); }
    ICollection* GetDistricts() override { return nullptr; }

    int32_t id;
    const PlayerTable& table;
    FakeTechnologies technologies;
    FakeCivics civics;
    FakeDiplomacy diplomacy;
    FakeReligion religion;
    FakeCollection<FakeCity> cities;
    FakeCollection<FakeUnit> units;
};

class FakeStatistics final : public Counted<IGameStatistics>
{
public:
    explicit FakeStatistics(const GameTable& t) : table(t) {}
    // Ids are offset by 500 so that a caller passing the raw statistic number to GetValue is
    // caught: statistic 3 becomes id 503, and GetValue(3) looks for -497 and throws. A statistic
    // absent from the table has the id -1.
    int32_t GetStatisticId(int32_t statistic) override
    {
        return table.statistics.count(statistic) ? 500 + statistic : -1;
    }
    int32_t GetValue(int32_t id, int32_t, int32_t) override { return table.statistics.at(id - 500); }
    const GameTable& table;
};

class FakePlots final : public Counted<IMapPlots>
{
public:
    explicit FakePlots(const GameTable& t) : table(t) {}
    int32_t GetPlotCount() override { return static_cast<int32_t>(table.plotOwners.size()); }
    int32_t GetPlotOwner(int32_t i) override { return table.plotOwners.at(static_cast<size_t>(i)); }
    bool HasImprovement(int32_t i) override { return table.plotImproved.at(static_cast<size_t>(i)); }
    const GameTable& table;
};

class FakeGameObject final : public Counted<IGameObject>
{
public:
    explicit FakeGameObject(const GameTable& t) : table(t), statistics(t), plots(t) {}
    void UpdateStep() override {}
    int32_t GetTurn() override { return table.turn; }
    int32_t GetLocalPlayer() override { return table.localPlayer; }
    IGameStatistics* GetGameStatistics() override { return table.noStatistics ? nullptr : statistics.HandOut(); }
    IMapPlots* GetMapPlots() override { return plots.HandOut(); }
    const GameTable& table;
    FakeStatistics statistics;
    FakePlots plots;
};

class FakeTypeNames final : public Counted<ITypeNames>
{
public:
    explicit FakeTypeNames(const GameTable& t) : table(t) {}
    uint32_t ConvertTurnTimerType(uint32_t v) override { return v; }
    uint32_t ConvertDifficultyType(uint32_t v) override { return v; }
    uint32_t ConvertGameSpeedType(uint32_t v) override { return v; }
    uint32_t ConvertEraType(uint32_t v) override { return v; }
    // Has three outcomes: true with empty text when typeNamesAnswerNull is set, false with the
    // buffer untouched for an unknown index, and true with the name otherwise. A name of capacity
    // bytes or more leaves no terminator, so the caller must bound its own reading.
    bool GetTypeName(uint32_t index, char* out, uint32_t capacity) override
    {
        if (table.typeNamesAnswerNull)
        {
            out[0] = '\0';
            return true;
        }
        auto found = table.typeNames.find(static_cast<int32_t>(index));
        if (found == table.typeNames.end())
            return false;
        // A careless library: fills the whole buffer and leaves no terminator when long.
        const size_t n = std::min<size_t>(found->second.size(), capacity);
        std::memcpy(out, found->second.data(), n);
        if (n < capacity)
            out[n] = '\0';
        return true;
    }
    const GameTable& table;
};

class FakeContext final : public GameContext
{
public:
    // Builds one fake per map entry, keyed by the entry's id, so ids may have gaps. Players added
    // to the table afterwards are not seen.
    explicit FakeContext(const GameTable& t) : table(t), game(t), names(t)
    {
        for (const auto& [id, player] : t.players)
            players.emplace(id, std::make_unique<FakePlayer>(id, player));
    }
    void* Query(const InterfaceId&) override { return nullptr; }
    void Release() override { --g_LiveReferences; }
    bool HasScriptInterface() override { return true; }
    void EndGame() override {}
    void SetHostServices(IHostServices*) override {}
    IScriptBridge* GetScriptBridge() override { return nullptr; }
    int32_t GetPlayerCount() override { return static_cast<int32_t>(players.size()); }
    int32_t GetLocalPlayerId() override { return table.localPlayer; }
    int32_t GetLocalObserverId() override { return -1; }
    IGameObject* GetGameObject() override { return table.noGame ? nullptr : game.HandOut(); }
    ITurnState* GetTurnState() override { return nullptr; }
    IPlayers* GetPlayers() override { return nullptr; }
    IMap* GetMap() override { return nullptr; }
    // An id outside the table, negative or huge, is simply not found and gives null.
    IPlayer* GetPlayer(int32_t id) override
    {
        auto found = players.find(id);
        return found == players.end() ? nullptr : found->second->HandOut();
    }
    IVisibility* GetVisibility() override { return nullptr; }
    IPlayerRecordTable* GetPlayerRecords() override { return nullptr; }
    ITypeNames* GetTypeNames() override { return table.noTypeNames ? nullptr : names.HandOut(); }
    void RestoreVisualState() override {}
    void UpdateVisibilityCache(ComponentRef, int32_t) override {}
    bool Connect(bool) override { return true; }
    bool IsWorldBuilder() override { return table.worldBuilder; }
    bool IsTunerReady() override { return false; }
    void SendMessage(uint32_t, int32_t, Data::TypedVariantMap*) override {}
    void SendMessageNoData(uint32_t, int32_t) override {}
    void RunUpdateStep() override {}
    bool IsGameRunning() override { return true; }
    void SetGameplayDatabase(Database::IDatabaseConnection1*) override {}
    bool CheckGameplayDatabase(Database::IDatabaseConnection1*) override { return true; }

    const GameTable& table;
    FakeGameObject game;
    FakeTypeNames names;
    std::map<int32_t, std::unique_ptr<FakePlayer>> players;
};

inline FakeContext* g_Context = nullptr;
// Counts a reference for the caller, who owes one Release on the context; with no context set it
// returns null and counts nothing.
inline GameContext* CurrentContext()
{
    if (g_Context)
        ++g_LiveReferences;
    return g_Context;
}
} // namespace OnlineGameTest
