/*
 * Checks the unit cycle list against a small fake game whose units stand on one line, so that
 * expected orders can be worked out by hand. The fixture installs the fake game and its own option
 * store, a test places units and picks an ordering, and a rebuild is read back as a plain list of
 * ids. The last test compares both orderings with a Python script on random layouts. Handed-out
 * units share one global reference count, which set-up zeroes and tear-down expects back at zero.
 */
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/Tests/MapOnlyGame.h"
#include "App/GameCoreSupport/Context/Tests/PythonOracle.h"
#include "App/GameCoreSupport/UI/UnitCycleList.h"
#include "AppHost/Config.h"
#include "GameCore/GameContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace GameCore;
using App::UnitCycleList;

// One player (id 3) whose units stand on a line at y 0; the distance is the difference in x.
// Every handed-out reference is counted so a rebuild can be checked to give them all back.
int g_UnitCycleRefs = 0;

// The fields are public because tests change them in place between rebuilds. Release only lowers
// the global count and frees nothing, since the units are owned by the vector in UnitCycleUnits.
class UnitCycleUnit final : public IUnit
{
public:
    // The defaults describe a unit that the list accepts: not excluded, y 0 and a map answer of 0.
    // A test rejects a unit by changing one of these.
    UnitCycleUnit(int32_t id, int32_t x, bool excluded = false, int32_t mapAnswer = 0)
        : m_Id(id), m_X(x), m_bExcluded(excluded), m_MapAnswer(mapAnswer)
    {
    }
    void* Query(const InterfaceId&) override { return nullptr; }
    void Release() override { --g_UnitCycleRefs; }
    ComponentRef GetComponentRef() override { return {3, kComponentUnit, m_Id}; }
    PlotCoordinates GetPlotCoordinates() override { return {m_X, m_Y}; }
    bool IsExcludedFromCycle() override { return m_bExcluded; }
    void PushToLua(lua_State*) override {}

    int32_t m_Id, m_X, m_Y = 0;
    bool m_bExcluded;
    // What the fake map's QueryComponentAt returns for this unit. With -1 the list refuses the
    // unit, while 0 and 5 are both accepted.
    int32_t m_MapAnswer;
};

// Cursors are plain element addresses, so the vector must not grow or be cleared while somebody
// iterates. Find and GetAt both return through Hand, so a unit that leaves by either way is
// counted.
class UnitCycleUnits final : public GameCoreStubs::Uncounted<ICollection>
{
public:
    IObject* Find(int32_t id) override
    {
        for (UnitCycleUnit& unit : units)
            if (unit.m_Id == id)
                return Hand(&unit);
        return nullptr;
    }
    // Excluded units are counted too, because choosing candidates is the list's work and not the
    // collection's.
    int32_t GetCount() override { return static_cast<int32_t>(units.size()); }
    const void* Begin() override { return units.data(); }
    // The cast gives the step its size: the cursor moves by one whole unit, and past the last unit
    // it equals End.
    const void* Next(const void* cursor) override { return static_cast<const UnitCycleUnit*>(cursor) + 1; }
    const void* End() override { return units.data() + units.size(); }
    IObject* GetAt(const void* cursor) override
    {
        return Hand(const_cast<UnitCycleUnit*>(static_cast<const UnitCycleUnit*>(cursor)));
    }
    // The one place where the count goes up. Each call needs one matching Release, or the check in
    // TearDown fails.
    static IObject* Hand(UnitCycleUnit* unit)
    {
        ++g_UnitCycleRefs;
        return unit;
    }

    std::vector<UnitCycleUnit> units;
};

class UnitCyclePlayer final : public GameCoreStubs::Uncounted<IPlayer>
{
public:
    ICollection* GetUnits() override { return &units; }
    ICollection* GetCities() override { return nullptr; }
    ICollection* GetDistricts() override { return nullptr; }
    UnitCycleUnits units;
};

class UnitCyclePlayers final : public GameCoreStubs::Uncounted<IPlayers>
{
public:
    void Prepare(bool) override {}
    void RefreshCaches(bool, bool) override {}
    // An id other than 3 gives null, which is how the test with owner 7 gets a player that is not
    // there.
    IPlayer* GetPlayer(int32_t id) override { return id == 3 ? &player : nullptr; }
    uint32_t GetCacheVersion() override { return 0; }
    bool HasPlayer(int32_t id) override { return id == 3; }
    UnitCyclePlayer player;
};

class UnitCycleMap final : public GameCoreStubs::Uncounted<IMap>
{
public:
    IObject* GetPlotByIndex(int32_t) override { return nullptr; }
    IObject* GetPlot(int32_t, int32_t) override { return nullptr; }
    IObject* GetAdjacentPlot(int32_t, int32_t, int32_t) override { return nullptr; }
    // Only x matters: from 2 to -3 the distance is 5, whatever the two y values are.
    int32_t GetPlotDistance(PlotCoordinates from, PlotCoordinates to) override
    {
        ++distanceQueries;
        return std::abs(to.x - from.x);
    }
    // Looks the unit up by id alone and ignores the coordinates. An id that is not in the
    // collection gets -1, the same answer as a refusal.
    int32_t QueryComponentAt(ComponentRef component, int32_t, int32_t) override
    {
        for (const UnitCycleUnit& unit : players->player.units.units)
            if (unit.m_Id == component.id)
                return unit.m_MapAnswer;
        return -1;
    }
    IOpaque* GetPathInterface() override { return nullptr; }
    IOpaque* GetAuxiliaryInterface() override { return nullptr; }
    void GetMapRecord(MapRecord* record) override { *record = MapRecord{}; }

    UnitCyclePlayers* players = nullptr;
    int distanceQueries = 0;
};

class UnitCycleGame final : public GameCoreStubs::MapOnlyGame
{
public:
    // The map needs the players to find a unit's answer, and the link is made in the body, when
    // both members have been constructed.
    UnitCycleGame() : MapOnlyGame(players, map, 3) { map.players = &players; }

    UnitCyclePlayers players;
    UnitCycleMap map;
};

ComponentRef UnitOf(int32_t id)
{
    return ComponentRef{3, kComponentUnit, id};
}

// Reduces the list to ids for easy comparison. Owner and type are checked on the way, so a wrong
// one still fails the test although the result does not show it.
std::vector<int32_t> ListedIds(const UnitCycleList& list)
{
    std::vector<int32_t> ids;
    for (const ComponentRef& entry : list.GetEntries())
    {
        EXPECT_EQ(entry.playerId, 3);
        EXPECT_EQ(entry.type, kComponentUnit);
        ids.push_back(entry.id);
    }
    return ids;
}

// Builds the path from the folder of this source file, so the fixture is found without regard to
// the working directory.
std::string UnitCycleFixturePath(const char* name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/Fixtures/" + name;
}

// The store is reached through a static pointer because the configuration is given a plain
// function, which cannot carry the fixture instance with it.
class UnitCycleListTest : public ::testing::Test
{
protected:
    static AppHost::Config* Store() { return s_pStore; }
    void SetUp() override
    {
        g_UnitCycleRefs = 0;
        ::UserConfiguration::DeclareUserOptions(m_Store);
        // Set before the source is installed, so that a read through Store finds a store and not
        // null.
        s_pStore = &m_Store;
        ::UserConfiguration::SetStoreSourceForTests(&UnitCycleListTest::Store);
        SetGameInterfaces(&m_Game);
        m_List.SetOwner(3);
    }
    void TearDown() override
    {
        // The list is emptied while the fake game is still installed, and the pointers to fixture
        // members are withdrawn before those members are destroyed. The count is checked last so
        // that releases made by clearing are included.
        m_List.Clear();
        ClearGameInterfaces();
        ::UserConfiguration::SetStoreSourceForTests(nullptr);
        s_pStore = nullptr;
        EXPECT_EQ(g_UnitCycleRefs, 0) << "references handed out and not released";
    }
    // Takes effect at the next rebuild, so tests call it before RebuildFrom.
    void SetOrdering(int32_t value)
    {
        m_Store.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("UnitCycleProximityType"), value);
    }
    // Units with ids 10, 11, ... at those x, the first being the start.
    void Place(const std::vector<int32_t>& xs)
    {
        // Clearing destroys the old units, so a pointer or reference to a single unit must not be
        // kept across a call. A reference to the vector itself stays good.
        auto& units = m_Game.players.player.units.units;
        units.clear();
        for (size_t i = 0; i < xs.size(); ++i)
            units.emplace_back(10 + static_cast<int32_t>(i), xs[i]);
    }
    // Rebuild writes the start it settled on back into its argument. That value is kept in
    // m_Start, so a test can check both the order and the chosen start.
    std::vector<int32_t> RebuildFrom(ComponentRef start)
    {
        m_List.Rebuild(start);
        m_Start = start;
        return ListedIds(m_List);
    }

    AppHost::Config m_Store;
    static inline AppHost::Config* s_pStore = nullptr;
    UnitCycleGame m_Game;
    UnitCycleList m_List;
    ComponentRef m_Start{};
};

// The plain ordering goes to the nearest unit left. For 0, 2, -3, 5 it steps from 0 to 2, then to
// 5 (distance 3) rather than -3 (distance 5), which gives 10, 11, 13, 12. With 0, 4, -4, 1, -1 the
// first step is a tie between 1 and -1, and 13 wins because it comes first in the collection.
TEST_F(UnitCycleListTest, BothOrderingsOnTheLine)
{
    struct OrderingCase
    {
        const char* what;
        int32_t option;
        std::vector<int32_t> xs;
        std::vector<int32_t> expected;
    };
    const OrderingCase cases[] = {
        // Start at 0, then 2, -3, 5 in collection order.
        {"plain", 0, {0, 2, -3, 5}, {10, 11, 13, 12}},
        {"look-ahead", 1, {0, 2, -3, 5}, {10, 11, 12, 13}},
        {"another value is plain", 7, {0, 2, -3, 5}, {10, 11, 13, 12}},
        {"equal distances keep collection order", 0, {0, 4, -4, 1, -1}, {10, 13, 14, 12, 11}},
        {"look-ahead, equal distances", 1, {0, 4, -4, 1, -1}, {10, 13, 14, 12, 11}},
        {"start alone", 1, {6}, {10}},
    };
    for (const OrderingCase& c : cases)
    {
        // One list serves all the cases, so a rebuild must also pick up the changed option and
        // drop the entries of the case before.
        SetOrdering(c.option);
        Place(c.xs);
        EXPECT_EQ(RebuildFrom(UnitOf(10)), c.expected) << c.what;
        EXPECT_EQ(m_Start.id, 10) << c.what;
    }
}

TEST_F(UnitCycleListTest, CandidatesAndStarts)
{
    SetOrdering(0);
    // Ids and positions used below: 10 at 0, 11 at 8, 12 at 3 and 13 at 1.
    Place({0, 8, 3, 1});
    auto& units = m_Game.players.player.units.units;

    // The candidate test: excluded, off the map on either axis, refused by the map.
    units[1].m_bExcluded = true;      // 11
    units[3].m_Y = kNoPlotCoordinate; // 13
    EXPECT_TRUE(UnitCycleList::IsCandidate(&units[0]));
    EXPECT_FALSE(UnitCycleList::IsCandidate(&units[1]));
    EXPECT_FALSE(UnitCycleList::IsCandidate(&units[3]));
    EXPECT_FALSE(UnitCycleList::IsCandidate(nullptr));
    units[2].m_MapAnswer = -1;
    EXPECT_FALSE(UnitCycleList::IsCandidate(&units[2]));
    units[2].m_MapAnswer = 5;
    EXPECT_TRUE(UnitCycleList::IsCandidate(&units[2]));
    units[1].m_bExcluded = false;
    units[3].m_Y = 0;

    // A start that is not a candidate is not listed, but the chain starts at its plot (0).
    units[0].m_bExcluded = true;
    // Measured from plot 0 the nearest is 13 at 1, then 12 at 3, then 11 at 8. The start written
    // back is still 10, although 10 is not listed.
    EXPECT_EQ(RebuildFrom(UnitOf(10)), (std::vector<int32_t>{13, 12, 11}));
    EXPECT_EQ(m_Start.id, 10);
    units[0].m_bExcluded = false;

    // No unit: the first candidate in collection order, or the head selection when it is one.
    EXPECT_EQ(RebuildFrom(UnitCycleList::kNoUnit), (std::vector<int32_t>{10, 13, 12, 11}));
    EXPECT_EQ(m_Start.playerId, 3);
    ComponentRef head = UnitOf(12);
    // The lambda captures head by reference, so later assignments to head change the answer
    // without setting the query again.
    m_List.SetHeadSelectedQuery([&] { return head; });
    // From 12 at 3 the nearest is 13 (distance 2), from there 10 (distance 1), and 11 is left for
    // the end.
    EXPECT_EQ(RebuildFrom(UnitCycleList::kNoUnit), (std::vector<int32_t>{12, 13, 10, 11}));
    units[2].m_bExcluded = true; // the head is no longer a candidate
    EXPECT_EQ(RebuildFrom(UnitCycleList::kNoUnit), (std::vector<int32_t>{10, 13, 11}));
    units[2].m_bExcluded = false;
    // A unit of another player or an unknown one is replaced the same way.
    EXPECT_EQ(RebuildFrom(ComponentRef{4, kComponentUnit, 11}), (std::vector<int32_t>{12, 13, 10, 11}));
    head = UnitCycleList::kNoUnit;
    // With no head selection either, the unknown id 99 falls back to the first candidate, 10.
    EXPECT_EQ(RebuildFrom(UnitOf(99)), (std::vector<int32_t>{10, 13, 12, 11}));

    // Nothing to list: no candidate at all, an owner without units, an owner that is not there.
    for (UnitCycleUnit& unit : units)
        unit.m_bExcluded = true;
    EXPECT_TRUE(RebuildFrom(UnitCycleList::kNoUnit).empty());
    // With nothing to start from, the start is written back as id -1.
    EXPECT_EQ(m_Start.id, -1);
    units.clear();
    EXPECT_TRUE(RebuildFrom(UnitOf(10)).empty());
    // Player 7 does not exist, so even a start that names this owner has to come back as none.
    m_List.SetOwner(7);
    EXPECT_TRUE(RebuildFrom(ComponentRef{7, kComponentUnit, 2}).empty());
    EXPECT_EQ(m_Start.playerId, -1);
    EXPECT_EQ(m_Start.id, -1);
}

TEST_F(UnitCycleListTest, ListIsCircularAndClearsAsAWhole)
{
    // Starting at x 1, units 10 and 12 are both at distance 1. Collection order puts 10 first, so
    // 12 is the last node and therefore the one before the head.
    Place({0, 1, 2});
    RebuildFrom(UnitOf(11));
    ASSERT_EQ(m_List.GetCount(), 3);
    const UnitCycleList::Node* head = m_List.GetHead();
    EXPECT_EQ(head->previous->ref.id, 12);
    EXPECT_EQ(head->next->next->next, head);
    EXPECT_EQ(m_List.Find(UnitOf(12))->next, head);
    EXPECT_EQ(m_List.Find(UnitOf(99)), nullptr);

    // A rebuild replaces the content; SetOwner empties it (node memory checked by LSan).
    RebuildFrom(UnitOf(10));
    EXPECT_EQ(ListedIds(m_List), (std::vector<int32_t>{10, 11, 12}));
    // Setting the same owner again is enough to empty the list; the owner itself is kept.
    m_List.SetOwner(3);
    EXPECT_TRUE(m_List.IsEmpty());
    EXPECT_EQ(m_List.GetCount(), 0);
    EXPECT_EQ(m_List.GetOwner(), 3);
}

// The layouts go to the script in one file, a line per layout, and the script answers with two
// lines per layout, plain first and then look-ahead. The reading loop depends on that order.
TEST_F(UnitCycleListTest, OrderingsAgreeWithTheReferenceOnRandomLayouts)
{
    // The fixed seed repeats the same layouts on a given standard library, so a failure can be
    // reproduced from its layout number.
    std::mt19937 random(640115);
    // With 81 possible positions and up to 12 units, some layouts can hold units on the same x,
    // which brings ties into play.
    std::uniform_int_distribution<int32_t> position(-40, 40);
    std::uniform_int_distribution<int32_t> size(1, 12);
    std::vector<std::vector<int32_t>> layouts(200);
    std::ostringstream input;
    for (std::vector<int32_t>& layout : layouts)
    {
        layout.resize(static_cast<size_t>(size(random)));
        for (int32_t& x : layout)
            x = position(random);
        for (int32_t x : layout)
            input << x << ' ';
        input << '\n';
    }
    const std::string folder = ::testing::TempDir();
    const std::string inPath = folder + "unit_cycle_layouts.txt";
    const std::string outPath = folder + "unit_cycle_orders.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(inPath) << input.str();
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(UnitCycleFixturePath("unit_cycle_orderings.py")) + " " +
                                      GameCoreTest::Quote(inPath) + " " + GameCoreTest::Quote(outPath)),
              0);
    std::ifstream oracle(outPath);
    for (size_t l = 0; l < layouts.size(); ++l)
    {
        Place(layouts[l]);
        for (int32_t option : {0, 1})
        {
            std::string line;
            // A layout with only the start still needs its line, which then holds no numbers and
            // leaves the expected list as just 10.
            ASSERT_TRUE(std::getline(oracle, line)) << l;
            std::istringstream positions(line);
            // The script leaves out the start and counts the other units from 0, so position 0 is
            // id 11 and position 2 is id 13.
            std::vector<int32_t> expected{10};
            for (int32_t p; positions >> p;)
                expected.push_back(11 + p);
            SetOrdering(option);
            EXPECT_EQ(RebuildFrom(UnitOf(10)), expected) << "layout " << l << " ordering " << option;
        }
    }
}
} // namespace
