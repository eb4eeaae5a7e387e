// The minimap's handlers over records posted through the game's queues: blips, the dirty
// picture, the selection, and hostile records.
#include "MinimapTestSupport.h"

#include <functional>

namespace MinimapTest
{
namespace
{
using MinimapInternal::MinimapBlip;

std::vector<uint64_t> BlipKeys()
{
    std::vector<uint64_t> keys;
    for (const MinimapBlip& blip : MinimapInternal::State().blips)
        keys.push_back(blip.key);
    return keys;
}

class MinimapEventTest : public MinimapFixture
{
protected:
    void SetUp() override
    {
        MinimapFixture::SetUp();
        State().mapDirty = false;
    }
};

TEST_F(MinimapEventTest, CityRecordsKeepOneBlipPerCity)
{
    const struct
    {
        const char* name;
        std::function<void()> post;
        std::vector<uint64_t> blips;
        bool dirty;
    } cases[] = {
        {"a city gets an invisible blip", [] { AddCity(1, 7, 3, 2, false); }, {CityKey(1, 7)}, true},
        {"a second add of the key adds nothing",
         [] {
             AddCity(1, 7, 3, 2, false);
             AddCity(1, 7, 5, 5, false);
         },
         {CityKey(1, 7)},
         true},
        {"below -9998 on either axis: no blip",
         [] {
             AddCity(1, 8, -9999, 2, false);
             AddCity(1, 9, 2, -10000, false);
         },
         {},
         true},
        {"-9998 passes the game's own check but lies off the map: no blip",
         [] { AddCity(1, 10, -9998, 0, false); },
         {},
         true},
        {"player -1: no blip", [] { AddCity(-1, 11, 1, 1, false); }, {}, true},
        {"removing a city without a blip only dirties the picture",
         [] {
             GameCoreEvent::CityRemovedFromMap::Data removed{};
             PutCity(removed, 2, 99);
             PostGameCore<GameCoreEvent::CityRemovedFromMap>(removed);
         },
         {},
         true},
        {"removal keeps the order of the others",
         [] {
             AddCity(1, 1, 0, 0, false);
             AddCity(2, 2, 1, 0, false);
             AddCity(3, 3, 2, 0, false);
             GameCoreEvent::CityRemovedFromMap::Data removed{};
             PutCity(removed, 2, 2);
             PostGameCore<GameCoreEvent::CityRemovedFromMap>(removed);
         },
         {CityKey(1, 1), CityKey(3, 3)},
         true},
        {"a selection does not dirty the picture",
         [] {
             SerialEvent::SelectionData city{};
             city.m_bSelected = 1;
             city.m_iX = 2;
             city.m_iY = 3;
             PostSerial<SerialEvent::CitySelectionChanged>(city);
         },
         {},
         false},
    };
    for (const auto& c : cases)
    {
        State().blips.clear();
        State().mapDirty = false;
        c.post();
        Publish();
        EXPECT_EQ(BlipKeys(), c.blips) << c.name;
        EXPECT_EQ(State().mapDirty, c.dirty) << c.name;
    }
}

TEST_F(MinimapEventTest, LocalPlayerChangeHidesBlipsUntilTheirVisibilityReturns)
{
    AddCity(1, 1, 2, 2);
    AddCity(2, 2, 4, 4);
    Publish();
    ASSERT_EQ(Minimap_GetStats().visibleBlips, 2u);
    SerialEvent::SelectionData city{};
    city.m_bSelected = 1;
    PostSerial<SerialEvent::CitySelectionChanged>(city);
    Publish();
    ASSERT_EQ(State().selectionMode, MinimapInternal::kSelectionCity);
    GameCoreEvent::LocalPlayerChanged::Data changed{};
    PostGameCore<GameCoreEvent::LocalPlayerChanged>(changed);
    Publish();
    EXPECT_EQ(Minimap_GetStats().blips, 2u);
    EXPECT_EQ(Minimap_GetStats().visibleBlips, 0u);
    EXPECT_EQ(State().selectionMode, MinimapInternal::kSelectionNone);
    EXPECT_TRUE(State().mapDirty);
    SetCityVisible(2, 2, 1);
    Publish();
    EXPECT_EQ(Minimap_GetStats().visibleBlips, 1u);
    EXPECT_TRUE(State().blips[1].visible);
    SetCityVisible(2, 2, 0);
    Publish();
    EXPECT_EQ(Minimap_GetStats().visibleBlips, 0u);
}

// The selected unit's moves follow it; another unit's move or a city selection does not.
TEST_F(MinimapEventTest, TheSelectionFollowsTheRememberedUnit)
{
    SerialEvent::UnitSelectionData unit{};
    unit.m_Unit = {3, 1, 42};
    unit.m_bSelected = 1;
    unit.m_iX = 1;
    unit.m_iY = 1;
    PostSerial<SerialEvent::UnitSelectionChanged>(unit);
    Publish();
    EXPECT_EQ(State().selectionMode, MinimapInternal::kSelectionUnit);
    auto moved = [](int16_t player, int32_t id, int32_t x, int32_t y) {
        GameCoreEvent::UnitMoveComplete::Data move{};
        Put<int16_t>(move, 8, player);
        Put<uint16_t>(move, 10, 1);
        Put<int32_t>(move, 12, id);
        Put<int32_t>(move, 16, x);
        Put<int32_t>(move, 20, y);
        PostGameCore<GameCoreEvent::UnitMoveComplete>(move);
        Publish();
    };
    moved(3, 41, 9, 9);
    EXPECT_EQ(State().selectedPlot[0], 1);
    moved(3, 42, 5, 6);
    EXPECT_EQ(State().selectedPlot[0], 5);
    EXPECT_EQ(State().selectedPlot[1], 6);
    unit.m_bSelected = 0;
    PostSerial<SerialEvent::UnitSelectionChanged>(unit);
    Publish();
    EXPECT_EQ(State().selectionMode, MinimapInternal::kSelectionNone);
    moved(3, 42, 7, 7);
    EXPECT_EQ(State().selectedPlot[0], 1) << "no selection to follow";
}

// Every map change dirties the picture; the district progress, listened to twice, still
// reaches the handler.
TEST_F(MinimapEventTest, MapChangesDirtyThePicture)
{
    const struct
    {
        const char* name;
        std::function<void()> post;
    } cases[] = {
        {"feature", [] { PostGameCore<GameCoreEvent::FeatureAddedToMap>({}); }},
        {"route visibility", [] { PostGameCore<GameCoreEvent::RouteVisibilityChanged>({}); }},
        {"improvement", [] { PostGameCore<GameCoreEvent::ImprovementRemovedFromMap>({}); }},
        {"district progress", [] { PostGameCore<GameCoreEvent::DistrictBuildProgressChanged>({}); }},
        {"building pillaged", [] { PostGameCore<GameCoreEvent::BuildingPillaged>({}); }},
        {"fallout", [] { PostGameCore<GameCoreEvent::WMDFalloutVisibilityChanged>({}); }},
        {"plot visibility", [] { PostGameCore<GameCoreEvent::PlotVisibilityChanged>({}); }},
        {"plot owner", [] { PostGameCore<GameCoreEvent::PlotOwnershipChanged>({}); }},
        {"terrain", [] { PostGameCore<GameCoreEvent::TerrainTypeChanged>({}); }},
        {"hex highlight", [] { PostSerial<SerialEvent::HexHighlightChanged>({}); }},
    };
    for (const auto& c : cases)
    {
        State().mapDirty = false;
        c.post();
        Publish();
        EXPECT_TRUE(State().mapDirty) << c.name;
    }
    // Unit events other than the selected unit's move are not the minimap's.
    State().mapDirty = false;
    PostGameCore<GameCoreEvent::UnitMoved>({});
    Publish();
    EXPECT_FALSE(State().mapDirty);
}

// After the release no handler is left: the records change nothing.
TEST_F(MinimapEventTest, ShutdownRemovesEveryHandler)
{
    Minimap_Shutdown();
    AddCity(1, 1, 2, 2);
    PostGameCore<GameCoreEvent::TerrainTypeChanged>({});
    Publish();
    EXPECT_EQ(Minimap_GetStats().blips, 0u);
    EXPECT_FALSE(State().mapDirty);
    EXPECT_FALSE(Minimap_GetStats().setUp);
}

// Hostile city records from the game or a script: plots off the map and owners without a
// colour never reach a list or a colour lookup, and the frame still draws the good ones.
TEST_F(MinimapEventTest, HostileCityRecordsAreIgnored)
{
    RendererLogCapture log;
    AddCity(1, 1, kColumns, 0);                                  // one past the last column
    AddCity(1, 2, 0, kRows);                                     // one past the last row
    AddCity(1, 3, INT32_MAX, INT32_MAX);                         // far off
    AddCity(1, 4, -1, 3);                                        // left of the map
    AddCity(int16_t(MinimapInternal::kMaxBlipColours), 5, 2, 2); // an owner past the colour table
    AddCity(int16_t(-2), 6, 2, 3);                               // a negative owner other than "none"
    AddCity(2, 7, 3, 3);                                         // a good one
    Publish();
    EXPECT_EQ(log.Count("Minimap: a city at"), 1u) << "one line a run";
    // The owners without colours keep their blips (their key is theirs) but draw nothing.
    EXPECT_EQ(BlipKeys(), (std::vector<uint64_t>{CityKey(int16_t(MinimapInternal::kMaxBlipColours), 5), CityKey(-2, 6),
                                                 CityKey(2, 7)}));
    const GraphicsTest::RecordedFrame frame = Frame(MainView(0.0f, 400.0f));
    uint32_t cityDraws = 0;
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        for (const GraphicsTest::RecordedRange& range : set.ranges)
            for (const GraphicsTest::RecordedDraw& draw : range.draws)
                cityDraws += draw.record.method == 1 ? 1u : 0u;
    EXPECT_EQ(cityDraws, 1u) << "only the good city's blip";

    // A selection off the map is remembered but not drawn.
    for (const int32_t at : {kColumns, -1, INT32_MIN})
    {
        SerialEvent::SelectionData city{};
        city.m_bSelected = 1;
        city.m_iX = at;
        city.m_iY = 1;
        PostSerial<SerialEvent::CitySelectionChanged>(city);
        Publish();
        EXPECT_EQ(State().selectionMode, MinimapInternal::kSelectionCity);
        uint32_t blips = 0;
        for (const GraphicsTest::RecordedSet& set : Frame(MainView(0.0f, 400.0f)).sets)
            for (const GraphicsTest::RecordedRange& range : set.ranges)
                for (const GraphicsTest::RecordedDraw& draw : range.draws)
                    blips += draw.record.method == 1 ? 1u : 0u;
        EXPECT_EQ(blips, 1u) << "the city's blip and no selection at x " << at;
    }
}

// A game's end forgets its map: the next game's cities are not held to the old map's size
// before its textures are made.
TEST_F(MinimapEventTest, TheNextGameIsNotHeldToTheLastMap)
{
    Minimap_ReleaseMapTexture();
    AddCity(1, 1, kColumns + 5, 2);
    Publish();
    EXPECT_EQ(Minimap_GetStats().blips, 1u);
}
} // namespace
} // namespace MinimapTest
