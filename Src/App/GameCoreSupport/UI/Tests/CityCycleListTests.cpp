/*
 * Tests the city cycle list against a small in-process game, checking its order, its walks in both
 * directions and how it settles on a reference city. The stub classes nest as the list needs them:
 * a game gives players and a map, player 3 gives the city collection, and the map gives distances.
 * The fixture installs that game and a fresh UI manager before each test and removes both
 * afterwards. Tests change the city vector directly to make cities vanish or leave the map.
 */
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/Tests/MapOnlyGame.h"
#include "App/GameCoreSupport/UI/CityCycleList.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "GameCore/GameContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
using namespace GameCore;
using App::CityCycleList;

// An in-process world: one player (id 3) whose cities stand at given plots; distances are
// the difference in x. References are not counted: everything lives as long as the test.
class CycleCity final : public GameCoreStubs::Uncounted<ICity>
{
public:
    CycleCity(int32_t id, int32_t owner, int32_t x) : m_Id(id), m_Owner(owner), m_X(x) {}
    int32_t GetId() override { return m_Id; }
    int32_t GetOwner() override { return m_Owner; }
    // A city built with kNoPlotCoordinate as x gets it as y as well, which is how the tests place
    // a city off the map; the others stand at y 0.
    PlotCoordinates GetPlotCoordinates() override { return {m_X, m_X == kNoPlotCoordinate ? m_X : 0}; }
    void PushToLua(lua_State*) override {}

private:
    int32_t m_Id, m_Owner, m_X;
};

class CycleCities final : public GameCoreStubs::Uncounted<ICollection>
{
public:
    // Gives null for an id that is not in the vector, so erasing a city makes it count as gone.
    IObject* Find(int32_t id) override
    {
        for (CycleCity& city : cities)
            if (city.GetId() == id)
                return &city;
        return nullptr;
    }
    int32_t GetCount() override { return static_cast<int32_t>(cities.size()); }
    const void* Begin() override { return cities.data(); }
    // A cursor is a plain pointer into the vector, and End is one past the last city. Adding or
    // erasing cities during a walk would invalidate it.
    const void* Next(const void* cursor) override { return static_cast<const CycleCity*>(cursor) + 1; }
    const void* End() override { return cities.data() + cities.size(); }
    IObject* GetAt(const void* cursor) override
    {
        return const_cast<CycleCity*>(static_cast<const CycleCity*>(cursor));
    }

    std::vector<CycleCity> cities;
};

class CyclePlayer final : public GameCoreStubs::Uncounted<IPlayer>
{
public:
    ICollection* GetUnits() override { return nullptr; }
    ICollection* GetCities() override { return &cities; }
    ICollection* GetDistricts() override { return nullptr; }
    CycleCities cities;
};

class CyclePlayers final : public GameCoreStubs::Uncounted<IPlayers>
{
public:
    void Prepare(bool) override {}
    void RefreshCaches(bool, bool) override {}
    // Only player 3 exists, so a list made for another owner finds no player.
    IPlayer* GetPlayer(int32_t id) override { return id == 3 ? &player : nullptr; }
    uint32_t GetCacheVersion() override { return 0; }
    bool HasPlayer(int32_t id) override { return id == 3; }
    CyclePlayer player;
};

class CycleMap final : public GameCoreStubs::Uncounted<IMap>
{
public:
    IObject* GetPlotByIndex(int32_t) override { return nullptr; }
    IObject* GetPlot(int32_t, int32_t) override { return nullptr; }
    IObject* GetAdjacentPlot(int32_t, int32_t, int32_t) override { return nullptr; }
    // Ignores y and takes the absolute difference, so cities at x -1 and x 1 are equally far from
    // x 0.
    int32_t GetPlotDistance(PlotCoordinates from, PlotCoordinates to) override { return std::abs(to.x - from.x); }
    IOpaque* GetPathInterface() override { return nullptr; }
    IOpaque* GetAuxiliaryInterface() override { return nullptr; }
    void GetMapRecord(MapRecord* record) override { *record = MapRecord{}; }
};

class CycleGame final : public GameCoreStubs::MapOnlyGame
{
public:
    // The base is constructed before players and map, so its constructor can do no more than bind
    // to them.
    CycleGame() : MapOnlyGame(players, map, 3) {}

    CyclePlayers players;
    CycleMap map;
};

ComponentRef City(int32_t id)
{
    return ComponentRef{3, kComponentCity, id};
}

// Checks the player and type of each entry on the way, so the tests can compare the order by id
// alone.
std::vector<int32_t> Ids(const CityCycleList& list)
{
    std::vector<int32_t> ids;
    for (const ComponentRef& entry : list.GetEntries())
    {
        EXPECT_EQ(entry.playerId, 3);
        EXPECT_EQ(entry.type, kComponentCity);
        ids.push_back(entry.id);
    }
    return ids;
}

// The UI's city selection, as the cycle reads it: just that city, or none.
void SelectCityForCycle(const ComponentRef& city)
{
    std::vector<ComponentRef>& selected = App::GameCoreUIManager::GetInstance()->GetSelectedCities();
    selected.clear();
    // A reference with -1 as player or id leaves the selection empty, which is how a test clears
    // it.
    if (city.playerId != -1 && city.id != -1)
        selected.push_back(city);
}

// Compares field by field, and the label tells which case failed when many run through one loop.
void ExpectRef(const ComponentRef& actual, const ComponentRef& expected, const char* what)
{
    EXPECT_EQ(actual.playerId, expected.playerId) << what;
    EXPECT_EQ(actual.type, expected.type) << what;
    EXPECT_EQ(actual.id, expected.id) << what;
}

// Each test gets its own fixture object, so cities erased or moved in one test are back in the
// next.
class CityCycleListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reference city 10 at x 0; others at distances 3, 1, 1, 2 in collection order;
        // one off the map.
        m_Game.players.player.cities.cities = {CycleCity(10, 3, 0),
                                               CycleCity(11, 3, 3),
                                               CycleCity(12, 3, -1),
                                               CycleCity(13, 3, 1),
                                               CycleCity(14, 3, kNoPlotCoordinate),
                                               CycleCity(15, 3, 2)};
        SetGameInterfaces(&m_Game);
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
    }
    void TearDown() override
    {
        // The game is a member of the fixture and is still alive here, so the interfaces are
        // cleared before it is destroyed.
        ClearGameInterfaces();
        App::GameCoreUIManager::SetInstance(nullptr);
    }

    CycleGame m_Game;
};

TEST_F(CityCycleListTest, RebuildOrdersByDistanceAndWalksBothWays)
{
    // A list for owner 3 starts the walk tests; the later walks all use the order built by this
    // one Rebuild.
    CityCycleList list(3);
    ComponentRef ref = City(10);
    list.Rebuild(ref);
    ExpectRef(ref, City(10), "reference");
    // Reference, the two at 1 in collection order, 2, 3; the city off the map is never listed.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{10, 12, 13, 15, 11}));

    // One call on the order 10, 12, 13, 15, 11: next picks GetNext or GetPrevious, and wrap says
    // whether the walk may run past an end.
    struct WalkCase
    {
        const char* what;
        ComponentRef from;
        bool next, wrap;
        ComponentRef expected;
    };
    // A starting city that is not in the list enters it at the near end: 10, the first, going
    // forward and 11, the last, going back.
    const WalkCase walks[] = {
        {"next", City(12), true, false, City(13)},
        {"next from the last, wrapping", City(11), true, true, City(10)},
        {"next from the last", City(11), true, false, CityCycleList::kNoCity},
        {"next from an unknown city", City(99), true, false, City(10)},
        {"next from nothing", CityCycleList::kNoCity, true, false, City(10)},
        {"previous", City(13), false, false, City(12)},
        {"previous from the first, wrapping", City(10), false, true, City(11)},
        {"previous from the first", City(10), false, false, CityCycleList::kNoCity},
        {"previous from an unknown city", City(99), false, false, City(11)},
    };
    for (const WalkCase& w : walks)
        ExpectRef(w.next ? list.GetNext(w.from, w.wrap) : list.GetPrevious(w.from, w.wrap), w.expected, w.what);

    // A predicate: skipping city 13 lands on 15; one that rejects all ends after one pass.
    int calls = 0;
    const auto not13 = [](ICity& city) { return city.GetId() != 13; };
    // Counts how often it is asked, which shows that a walk that finds nothing still ends.
    const auto none = [&calls](ICity&) {
        ++calls;
        return false;
    };
    // From 12 the next entry is 13, which is rejected, so the walk goes on to 15; the call below
    // makes the same jump backwards.
    ExpectRef(list.FindNext(City(12), not13, true), City(15), "predicate");
    ExpectRef(list.FindPrevious(City(15), not13, true), City(12), "predicate backwards");
    ExpectRef(list.FindNext(City(12), none, true), CityCycleList::kNoCity, "none accepted");
    // The list has five entries, so one wrapping pass also asks about the starting city 12.
    EXPECT_EQ(calls, 5);
    ExpectRef(list.FindPrevious(City(12), none, true), CityCycleList::kNoCity, "none accepted backwards");
    // The counter is not reset, so this is five calls forward plus five backward.
    EXPECT_EQ(calls, 10);

    // A city that has gone is skipped.
    m_Game.players.player.cities.cities.erase(m_Game.players.player.cities.cities.begin() + 3); // city 13
    // The list is not rebuilt after the erase and was ordered with 13 after 12, so the walk itself
    // must notice that the city no longer exists.
    ExpectRef(list.GetNext(City(12), false), City(15), "gone city skipped");
}

TEST_F(CityCycleListTest, ResolveFallsBackToSelectionThenFirstCity)
{
    // Resolve is tested without a Rebuild first, so its answers cannot depend on the list's
    // entries.
    CityCycleList list(3);
    ExpectRef(list.Resolve(City(13)), City(13), "the owner's existing city");
    // City 77 does not exist and nothing is selected yet, so the answer is the first city in the
    // collection.
    ExpectRef(list.Resolve(City(77)), City(10), "first city on the map");
    SelectCityForCycle(City(15));
    ExpectRef(list.Resolve(City(77)), City(15), "the UI's selection");
    ExpectRef(list.Resolve(ComponentRef{-1, 0, -1}), City(15), "no reference: the selection");
    SelectCityForCycle(City(14)); // off the map
    // City 14 exists and is selected, but it has no plot, so the search moves on to city 10.
    ExpectRef(list.Resolve(City(77)), City(10), "selection off the map");

    // Starting from nothing, the list is built round the first city on the map.
    ComponentRef ref{-1, 0, -1};
    // City 14 is still selected here and still off the map, so it is passed over again.
    list.Rebuild(ref);
    ExpectRef(ref, City(10), "rebuilt reference");
    // Six cities stand in the collection and one is off the map, which leaves five.
    EXPECT_EQ(list.GetEntries().size(), 5u);

    // No city on the map: ref comes back with the owner as player.
    for (CycleCity& city : m_Game.players.player.cities.cities)
        city = CycleCity(city.GetId(), 3, kNoPlotCoordinate);
    SelectCityForCycle(CityCycleList::kNoCity);
    // Only the player changes, from -1 to the owner 3; the type 2 and the id 77 come back
    // untouched.
    ExpectRef(list.Resolve(ComponentRef{-1, 2, 77}), ComponentRef{3, 2, 77}, "nothing on the map");
    ref = City(10);
    // The list held five entries before this call, so an empty result also shows that a rebuild
    // drops the old ones.
    list.Rebuild(ref);
    EXPECT_TRUE(list.GetEntries().empty()) << "the reference city is off the map";

    // Without the owner's player, ref is returned as it came and the walk is empty.
    CityCycleList stranger(8);
    // City 10 belongs to player 3, and the reference keeps that player instead of taking the owner
    // 8.
    ExpectRef(stranger.Resolve(City(10)), City(10), "no player");
    ref = City(10);
    stranger.Rebuild(ref);
    EXPECT_TRUE(stranger.GetEntries().empty());
    // Wrapping is allowed here, yet with no entries the walk still ends and gives kNoCity.
    ExpectRef(stranger.GetNext(City(10), true), CityCycleList::kNoCity, "empty list");
}
} // namespace
