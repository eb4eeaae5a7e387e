// The map-content handlers: rivers, cliffs, routes, improvements, districts and building
// chains, cities, parks, fallout, owners, visibility and the local player.
#include "Graphics/WorldView/StrategicView/Events/StrategicViewRouteWord.h"
#include "Graphics/WorldView/StrategicView/Events/Tests/StrategicViewEventFixture.h"
#include "Platform/Log.h"

using namespace SvEventTest;

namespace
{
// The values are single bits, 1 << edge, so directions 0 to 5 stand for edges 4, 0, 2, 5, 1 and 3.
// Opposite directions, three apart, land on a pair of edges that differ only in the lowest bit:
// direction 1 is edge 0 (value 1) and direction 4 is edge 1 (value 2). The route words below
// number their edges the same way.
constexpr uint32_t kEdgeBit[6] = {16, 1, 4, 32, 2, 8}; // gameplay direction -> grid edge bit
} // namespace

// The helpers fill a game record at fixed byte offsets and send it, so the subscribed handlers run
// as they would for the game. An offset belongs to one event: the plot sits at 4 in some records
// and at 8, 16 or 32 in others, and a wrong offset still compiles. Results are read back from the
// grid, the sprite lists and the fixture's m_Map and m_Game.
class StrategicViewMapEventTest : public StrategicViewEventTest
{
protected:
    // River and cliff records name one edge twice, once from each plot, and adding and removing
    // share the layout, so E alone selects the event. The caller keeps the two views consistent: B
    // is A's neighbour in directionA, and directionB is the opposite direction, as 1 and 4 are.
    template <typename E>
    void SendEdge(int32_t ax, int32_t ay, int32_t directionA, int32_t bx, int32_t by, int32_t directionB)
    {
        auto r = Record<E>();
        PutPlot(r, 4, ax, ay);
        Put<int32_t>(r, 12, directionA);
        PutPlot(r, 16, bx, by);
        Put<int32_t>(r, 24, directionB);
        Send<E>(r);
    }
    // A word of 0 names no connection and still yields a piece. The route word test below shows
    // how the other bits are laid out.
    void AddRoute(int32_t x, int32_t y, uint64_t word, uint8_t bridge = 0, int32_t type = kRoad)
    {
        auto r = Record<GameCoreEvent::RouteAddedToMap>();
        PutPlot(r, 8, x, y);
        Put<int32_t>(r, 16, type);
        Put<uint64_t>(r, 24, word);
        Put<uint8_t>(r, 43, bridge);
        Send<GameCoreEvent::RouteAddedToMap>(r);
    }
    void AddImprovement(int32_t x, int32_t y, int32_t type, uint8_t pillaged = 0)
    {
        auto r = Record<GameCoreEvent::ImprovementAddedToMap>();
        PutPlot(r, 8, x, y);
        Put<int32_t>(r, 24, type);
        // The flag is a single byte in the record; putting a wider type here would also overwrite
        // the bytes behind it.
        Put<uint8_t>(r, 48, pillaged);
        Send<GameCoreEvent::ImprovementAddedToMap>(r);
    }
    // The type is fixed to kCampus, the base on which the tests stack kLibrary and then
    // kUniversity.
    void AddDistrict(uint64_t id, int32_t x, int32_t y, int32_t percent = 100)
    {
        auto r = Record<GameCoreEvent::DistrictAddedToMap>();
        Put<uint64_t>(r, 8, id);
        PutPlot(r, 16, x, y);
        Put<int32_t>(r, 24, kCampus);
        Put<int32_t>(r, 48, percent);
        Send<GameCoreEvent::DistrictAddedToMap>(r);
    }
    // The building records share the plot, the district (with its class) and the type.
    template <typename E> static typename E::Data BuildingRecord(uint64_t district, int32_t x, int32_t y, int32_t type)
    {
        auto r = Record<E>();
        PutPlot(r, 8, x, y);
        // The class, 3, is ORed in from bit 16 up, so those bits must be zero in the id passed in.
        // AddDistrict sends the id without a class, and the handlers have to match the two all the
        // same.
        Put<uint64_t>(r, 24, district | uint64_t(3) << 16);
        Put<int32_t>(r, 36, type);
        return r;
    }
    void AddBuilding(uint64_t district, int32_t x, int32_t y, int32_t type)
    {
        auto r = BuildingRecord<GameCoreEvent::BuildingAddedToMap>(district, x, y, type);
        // Offset 40 is a percentage in this record, while BuildingPillaged keeps its one-byte flag
        // at the same offset. That is why BuildingRecord stops short of it.
        Put<int32_t>(r, 40, 100);
        Send<GameCoreEvent::BuildingAddedToMap>(r);
    }
    void PillageBuilding(uint64_t district, int32_t x, int32_t y, int32_t type, uint8_t pillaged)
    {
        auto r = BuildingRecord<GameCoreEvent::BuildingPillaged>(district, x, y, type);
        Put<uint8_t>(r, 40, pillaged);
        Send<GameCoreEvent::BuildingPillaged>(r);
    }
    // The key is made from plot and type only, so the district plays no part in the lookup. The
    // result is null once the building is gone, and the tests look it up afresh after each event
    // instead of keeping the pointer.
    const SpriteRecord* Building(int32_t x, int32_t y, int32_t type)
    {
        return List(kListBuilding)
            .FindByKey(StrategicView_BuildingSpriteKey(StrategicView_SpritePlotCode(x, y), uint32_t(type)));
    }
    // Serves events whose tested content is one plot and one int32. Both offsets are parameters
    // because even their order varies: NationalParkVisibilityChanged has the state at 8 and the
    // plot at 32. PlotOwnershipChanged uses it too, with the owner as the state.
    template <typename E> void SendPlotState(size_t plotAt, size_t stateAt, int32_t x, int32_t y, int32_t state)
    {
        auto r = Record<E>();
        PutPlot(r, plotAt, x, y);
        Put<int32_t>(r, stateAt, state);
        Send<E>(r);
    }
    void AddPark(std::initializer_list<std::pair<int32_t, int32_t>> plots)
    {
        auto r = Record<GameCoreEvent::NationalParkAdded>();
        Put<int32_t>(r, 40, int32_t(plots.size()));
        // The count stands at 40 and the plots follow from 44 at eight bytes each, so a second
        // plot lies at 52. The list must be short enough to fit into the record.
        size_t at = 44;
        for (const auto& [x, y] : plots)
        {
            PutPlot(r, at, x, y);
            at += 8;
        }
        Send<GameCoreEvent::NationalParkAdded>(r);
    }
    void AddCity(uint64_t id, int32_t x, int32_t y)
    {
        auto r = Record<GameCoreEvent::CityAddedToMap>();
        Put<uint64_t>(r, 8, id);
        PutPlot(r, 16, x, y);
        Put<int32_t>(r, 24, kEra);
        Send<GameCoreEvent::CityAddedToMap>(r);
    }
    // One event covers both ways: a nonzero value puts fallout on the plot and 0 takes it off.
    void SetFallout(int32_t x, int32_t y, int32_t on)
    {
        auto r = Record<GameCoreEvent::WMDFalloutChanged>();
        PutPlot(r, 4, x, y);
        Put<int32_t>(r, 12, on);
        Send<GameCoreEvent::WMDFalloutChanged>(r);
    }
};

TEST_F(StrategicViewMapEventTest, ARiverAddedTwiceTogglesOnceAndAnAbsentRemovalChangesNothing)
{
    // (2, 2) and its east neighbour (3, 2) share the edge: direction 1 seen from A, 4 from B.
    SendEdge<GameCoreEvent::RiverAddedToMap>(2, 2, 1, 3, 2, 4);
    SendEdge<GameCoreEvent::RiverAddedToMap>(2, 2, 1, 3, 2, 4);
    // A handler that toggled again on the second add would leave 0 on both plots here.
    EXPECT_EQ(Grid().GetPlotRivers(MakePlotKey(2, 2)), kEdgeBit[1]);
    EXPECT_EQ(Grid().GetPlotRivers(MakePlotKey(3, 2)), kEdgeBit[4]);

    // The whole grid is compared, so a stray change on some other plot would show as well.
    const std::vector<uint8_t> before = GridBytes();
    // From (2, 2), on an even row, direction 0 leads to (2, 3) and direction 3 leads back. The
    // report is well formed and only the river is missing; toggling without looking first would
    // set the edge on both plots.
    SendEdge<GameCoreEvent::RiverRemovedFromMap>(2, 2, 0, 2, 3, 3);
    EXPECT_EQ(GridBytes(), before) << "no river there: nothing toggled";

    SendEdge<GameCoreEvent::RiverRemovedFromMap>(2, 2, 1, 3, 2, 4);
    EXPECT_EQ(Grid().GetPlotRivers(MakePlotKey(2, 2)), 0u);
    EXPECT_EQ(Grid().GetPlotRivers(MakePlotKey(3, 2)), 0u);
}

TEST_F(StrategicViewMapEventTest, ACliffReportedFromTheWaterSideIsStoredOnTheLand)
{
    // The water flag has to be set before the event is sent, since the handler chooses the side
    // that stores the cliff while it runs.
    m_Map.At(2, 2).water = true;
    SendEdge<GameCoreEvent::CliffAddedToMap>(2, 2, 1, 3, 2, 4);
    EXPECT_EQ(Grid().GetPlotCliffs(MakePlotKey(2, 2)) & kEdgeBit[1], 0u);
    // B is the land side, so the bit is the one for its own direction 4, which is edge 1 with the
    // value 2.
    EXPECT_EQ(Grid().GetPlotCliffs(MakePlotKey(3, 2)), kEdgeBit[4]);
    // From the land side the same edge is already there.
    SendEdge<GameCoreEvent::CliffAddedToMap>(3, 2, 4, 2, 2, 1);
    // The second report swaps A and B but means the same edge. The bit must be tested before it is
    // set, as a second toggle would clear it.
    EXPECT_EQ(Grid().GetPlotCliffs(MakePlotKey(3, 2)), kEdgeBit[4]);
    // Removal comes from the water side again and must find the bit on (3, 2), by the same choice
    // of side as adding.
    SendEdge<GameCoreEvent::CliffRemovedFromMap>(2, 2, 1, 3, 2, 4);
    EXPECT_EQ(Grid().GetPlotCliffs(MakePlotKey(3, 2)), 0u);
}

TEST(StrategicViewRouteWord, GameConnectionWordsBecomeGridWords)
{
    // A grid word has five bits for each edge, with edge e starting at bit 5 * e. They stand for
    // the other five edges in rising order, leaving out e itself. 0x1F is therefore edge 0 joined
    // to all the others; bit 30 goes with the words that name no pair, and bit 31 is the bridge.
    const uint32_t everyEdge0 = 0x1Fu | 1u << 30;
    struct Case
    {
        // The game's word has ten bits for each direction, two for each of the other five
        // directions. From bit 60 up it holds the direction of a route's end plus one, so 1 means
        // direction 0 and 2 means direction 1.
        uint64_t word;
        bool bridge;
        uint32_t expected;
    } const cases[] = {
        {0, false, everyEdge0},
        {0, true, everyEdge0 | 1u << 31},
        {uint64_t(1) << 60, false, 0x1Fu << 20 | 1u << 30}, // ends toward direction 0: edge 4
        {uint64_t(2) << 60, false, everyEdge0},             // direction 1: edge 0
        // Direction 0 paired with its first other direction (1): edges 4 and 0 both ways.
        {1, false, 1u << 20 | 1u << 3},
        // Direction 5 (edge 3) with its fifth other direction (4, edge 1), and the bridge.
        {uint64_t(1) << (50 + 8), true, 1u << 16 | 1u << 7 | 1u << 31},
    };
    // The last case traced: direction 5 starts at bit 50 and its fifth partner lies 8 bits
    // further. Edge 3's field starts at bit 15, where edge 1 is place 1, giving 1 << 16. Edge 1's
    // field starts at bit 5, where edge 3 is place 2 because edge 1 is left out, giving 1 << 7.
    for (const Case& c : cases)
        EXPECT_EQ(StrategicView_BuildRouteWord(c.word, c.bridge), c.expected) << std::hex << c.word;
    // 7 less one is 6, past the last direction, while 6 less one is direction 5 and still valid.
    EXPECT_TRUE(StrategicView_RouteWordHasNoEdge(uint64_t(7) << 60));
    EXPECT_FALSE(StrategicView_RouteWordHasNoEdge(uint64_t(6) << 60));
}

TEST_F(StrategicViewMapEventTest, RoutesFollowTheirEventsButNotTheirVisibility)
{
    AddRoute(2, 2, 0);
    EXPECT_NE(Grid().GetPlotRoutes(MakePlotKey(2, 2)), 0u);
    // Taken after the route is in place, so the event that follows has something it could wrongly
    // hide or remove.
    const std::vector<uint8_t> before = GridBytes();
    const size_t sprites = SpriteCount();
    auto visibility = Record<GameCoreEvent::RouteVisibilityChanged>();
    PutPlot(visibility, 8, 2, 2);
    Put<int32_t>(visibility, 16, 0);
    Send<GameCoreEvent::RouteVisibilityChanged>(visibility);
    EXPECT_EQ(GridBytes(), before);
    EXPECT_EQ(SpriteCount(), sprites);

    auto removed = Record<GameCoreEvent::RouteRemovedFromMap>();
    // The removal record has its plot at 4, not at 8 as in the two records before it.
    PutPlot(removed, 4, 2, 2);
    Send<GameCoreEvent::RouteRemovedFromMap>(removed);
    EXPECT_EQ(Grid().GetPlotRoutes(MakePlotKey(2, 2)), 0u);

    // A word naming edge 7 adds no piece; an unknown type is reported and adds none either.
    AddRoute(3, 3, uint64_t(7) << 60);
    AddRoute(4, 4, 0, 0, kUnknownType);
    EXPECT_EQ(Grid().GetPlotRoutes(MakePlotKey(3, 3)), 0u);
    EXPECT_EQ(Grid().GetPlotRoutes(MakePlotKey(4, 4)), 0u);
    // Exactly one report for the two failed adds: the word without an edge is dropped without
    // reporting a type.
    ASSERT_EQ(m_Game.reported.size(), 1u);
    EXPECT_EQ(m_Game.reported[0], std::make_pair(int32_t(kTypeRoute), kUnknownType));
}

TEST_F(StrategicViewMapEventTest, ImprovementsOfOnePiecePerPlotJoinTheirEqualNeighbours)
{
    AddImprovement(2, 2, kFence);
    // Adding the second fence also has to update the first, which had no equal neighbour when it
    // was placed.
    AddImprovement(3, 2, kFence); // east of (2, 2)
    AddImprovement(3, 3, kFarm);  // north-east of (3, 2) on an odd row: a farm joins nothing
    ASSERT_EQ(List(kListImprovement).Size(), 3u);
    // These references point into the list, so they are used up before the next add; later checks
    // index the list again.
    const SpriteRecord& west = List(kListImprovement)[0];
    const SpriteRecord& east = List(kListImprovement)[1];
    // The whole piece mask is compared, so a bit for the farm or for a wrong edge would fail too.
    EXPECT_EQ(west.flags & kSpritePieceMask, 1u << 0) << "edge 0, east";
    EXPECT_EQ(east.flags & kSpritePieceMask, 1u << 1) << "edge 1, west";
    EXPECT_EQ(List(kListImprovement)[2].flags & kSpritePieceMask, 0u);

    // A pillaged farm draws the ruin; removal leaves the neighbours' bits.
    AddImprovement(5, 5, kFarm, 1);
    EXPECT_EQ(List(kListImprovement)[3].artName, Hash("FarmRuin"));
    auto removed = Record<GameCoreEvent::ImprovementRemovedFromMap>();
    PutPlot(removed, 4, 3, 2);
    Send<GameCoreEvent::ImprovementRemovedFromMap>(removed);
    // Four improvements less the one at (3, 2). The fence at (2, 2) was added first and is still
    // entry 0.
    EXPECT_EQ(List(kListImprovement).Size(), 3u);
    EXPECT_EQ(List(kListImprovement)[0].flags & kSpritePieceMask, 1u << 0);
}

TEST_F(StrategicViewMapEventTest, BuildingChainsShowOnlyTheHighestItemAndRemovalShowsTheNextBelow)
{
    const uint64_t district = Component(1, 40);
    AddDistrict(district, 4, 3);
    ASSERT_EQ(List(kListDistrict).Size(), 1u);
    // With no building on it, the district itself is the highest item of its chain and is the one
    // shown.
    EXPECT_EQ(List(kListDistrict)[0].shown, 1);

    AddBuilding(district, 4, 3, kLibrary);
    EXPECT_EQ(List(kListDistrict)[0].shown, 0) << "the library hides the district";
    AddBuilding(district, 4, 3, kUniversity);
    // The hidden library stays in the list with shown at 0. It has to remain there so that it can
    // come back when the university goes.
    ASSERT_NE(Building(4, 3, kLibrary), nullptr);
    EXPECT_EQ(Building(4, 3, kLibrary)->shown, 0);
    EXPECT_EQ(Building(4, 3, kUniversity)->shown, 1);
    EXPECT_EQ(List(kListDistrict)[0].shown, 0);

    auto removed = BuildingRecord<GameCoreEvent::BuildingRemovedFromMap>(district, 4, 3, kUniversity);
    Send<GameCoreEvent::BuildingRemovedFromMap>(removed);
    EXPECT_EQ(Building(4, 3, kUniversity), nullptr);
    EXPECT_EQ(Building(4, 3, kLibrary)->shown, 1) << "exactly the next one below";
    // Only one step of the chain is uncovered: the library is visible again, so the district
    // beneath it must not be.
    EXPECT_EQ(List(kListDistrict)[0].shown, 0);
}

TEST_F(StrategicViewMapEventTest, ARepairedBuildingShowsOnlyWhenNoHigherItemCameBack)
{
    const uint64_t district = Component(1, 40);
    AddDistrict(district, 4, 3);
    AddBuilding(district, 4, 3, kLibrary);
    AddBuilding(district, 4, 3, kUniversity);

    // The university in ruins still stands over the library.
    PillageBuilding(district, 4, 3, kUniversity, 1);
    EXPECT_EQ(Building(4, 3, kUniversity)->artName, Hash("UniversityRuin"));
    EXPECT_EQ(Building(4, 3, kUniversity)->shown, 1);
    // The library repaired: the university above it shows again, so the library stays hidden.
    PillageBuilding(district, 4, 3, kLibrary, 0);
    EXPECT_EQ(Building(4, 3, kLibrary)->shown, 0);
    EXPECT_EQ(Building(4, 3, kUniversity)->shown, 1);
    EXPECT_EQ(Building(4, 3, kLibrary)->artName, Hash("Library"));

    // Without anything above, a repaired building shows.
    const uint64_t other = Component(2, 41);
    AddDistrict(other, 1, 1);
    AddBuilding(other, 1, 1, kLibrary);
    PillageBuilding(other, 1, 1, kLibrary, 1);
    PillageBuilding(other, 1, 1, kLibrary, 0);
    EXPECT_EQ(Building(1, 1, kLibrary)->shown, 1);
}

TEST_F(StrategicViewMapEventTest, DistrictBuildingRestorePlacesEachBuildingWithItsState)
{
    const uint64_t district = Component(1, 40);
    AddDistrict(district, 4, 3);
    auto r = Record<GameCoreEvent::DistrictBuildingRestore>();
    Put<uint64_t>(r, 8, district);
    PutPlot(r, 16, 4, 3);
    Put<int32_t>(r, 40, 3);
    // Each row is type, visibility state and percentage. The -1 in the middle is an empty slot,
    // which has to be skipped without ending the loop: the university comes after it.
    const int32_t entries[3][3] = {{kLibrary, 2, 100}, {-1, 2, 100}, {kUniversity, 1, 50}};
    for (size_t i = 0; i < 3; ++i)
    {
        // Entries are 24 bytes long and start at 44, with the state 4 bytes in and the percentage
        // 16 bytes in. The third entry therefore has its type at 92, its state at 96 and its
        // percentage at 108.
        Put<int32_t>(r, 44 + 24 * i, entries[i][0]);
        Put<int32_t>(r, 44 + 24 * i + 4, entries[i][1]);
        Put<int32_t>(r, 44 + 24 * i + 16, entries[i][2]);
    }
    Send<GameCoreEvent::DistrictBuildingRestore>(r);
    // Three entries are counted in the record, but the empty one gives no sprite.
    ASSERT_EQ(List(kListBuilding).Size(), 2u);
    EXPECT_EQ(Building(4, 3, kLibrary)->state, 2);
    // The restored chain obeys the same rule as single adds: the library is seen by the player
    // (state 2), yet hidden beneath the university.
    EXPECT_EQ(Building(4, 3, kLibrary)->shown, 0);
    EXPECT_EQ(Building(4, 3, kUniversity)->state, 1);
    // At 50 percent the building takes its unfinished art.
    EXPECT_EQ(Building(4, 3, kUniversity)->artName, Hash("UniversityWip"));
}

// The game's new city names its owner, not an era: the city is drawn in its owner's era, and
// in the first era when the game knows no such owner or its era is none of the game's.
TEST_F(StrategicViewMapEventTest, ANewCityIsDrawnInItsOwnersEra)
{
    const struct
    {
        const char* name;
        int32_t owner;
        int32_t ownersEra;
        bool drawn;
        // The era expected in the report, or -1 for no report. The last two cases expect 0 because
        // the handler falls back to the first era, which has no city art in the fixture; the
        // report shows which era was looked up.
        int32_t reportedEra;
    } cases[] = {
        {"the owner's era has city art", 1, kEra, true, -1},
        {"the owner's era has none", 1, 5, false, 5},
        {"an owner the game does not know", 9, kEra, false, 0},
        {"an era past the game's eras", 1, 40, false, 0},
    };
    int32_t id = 1;
    for (const auto& c : cases)
    {
        // Reports pile up across the cases, so they are cleared to let each case compare the full
        // list.
        m_Game.reported.clear();
        m_Game.eras[1] = c.ownersEra;
        auto r = Record<GameCoreEvent::CityAddedToMap>();
        // For the unknown owner the city id still carries player 1, which shows that the era comes
        // from the owner field at 24 and not from the id.
        Put<uint64_t>(r, 8, Component(int16_t(c.owner == 9 ? 1 : c.owner), id));
        // The growing id also moves the city along row 2, from x = 2 to x = 5, so no two cases
        // share a plot.
        PutPlot(r, 16, 1 + id, 2);
        Put<int32_t>(r, 24, c.owner);
        Send<GameCoreEvent::CityAddedToMap>(r);
        const SpriteRecord* city = List(kListCity).FindByKey(Component(int16_t(c.owner == 9 ? 1 : c.owner), id));
        EXPECT_EQ(city != nullptr, c.drawn) << c.name;
        if (city)
        {
            EXPECT_EQ(city->artName, Hash("Town")) << c.name;
        }
        const std::vector<std::pair<int32_t, int32_t>> reported =
            c.reportedEra < 0 ? std::vector<std::pair<int32_t, int32_t>>{}
                              : std::vector<std::pair<int32_t, int32_t>>{{kTypeEra, c.reportedEra}};
        EXPECT_EQ(m_Game.reported, reported) << c.name;
        ++id;
    }
}

TEST_F(StrategicViewMapEventTest, AfterALocalPlayerChangeOnlyParksAndFalloutStaySeen)
{
    AddCity(Component(1, 7), 2, 2);
    AddImprovement(3, 3, kFarm);
    AddPark({{5, 5}});
    SetFallout(6, 1, 1);
    auto feature = Record<GameCoreEvent::FeatureAddedToMap>();
    PutPlot(feature, 4, 1, 4);
    Put<int32_t>(feature, 12, kWoods);
    Send<GameCoreEvent::FeatureAddedToMap>(feature);
    // One sprite in each list lets the checks below use index 0, and proves there is something to
    // reset.
    for (uint32_t list : {kListCity, kListImprovement, kListPark, kListFallout, kListFeature})
        ASSERT_EQ(List(list).Size(), 1u) << list;
    // A city's visibility is reported by its id, without a plot, so SendPlotState does not fit
    // here.
    auto city = Record<GameCoreEvent::CityVisibilityChanged>();
    Put<uint64_t>(city, 8, Component(1, 7));
    Put<int32_t>(city, 16, 2);
    Send<GameCoreEvent::CityVisibilityChanged>(city);
    SendPlotState<GameCoreEvent::ImprovementVisibilityChanged>(8, 56, 3, 3, 2);
    SendPlotState<GameCoreEvent::FeatureVisibilityChanged>(8, 16, 1, 4, 1);
    SendPlotState<GameCoreEvent::WMDFalloutVisibilityChanged>(4, 12, 6, 1, 2);
    SendPlotState<GameCoreEvent::NationalParkVisibilityChanged>(32, 8, 5, 5, 2);
    // The plot's own visibility lives in the grid, apart from the sprites, and has to be reset
    // separately.
    SendPlotState<GameCoreEvent::PlotVisibilityChanged>(8, 16, 2, 2, 2);
    EXPECT_EQ(List(kListCity)[0].state, 2);
    EXPECT_EQ(List(kListFeature)[0].state, 1);

    auto changed = Record<GameCoreEvent::LocalPlayerChanged>();
    Send<GameCoreEvent::LocalPlayerChanged>(changed);
    for (uint32_t list : {kListCity, kListImprovement, kListFeature})
    {
        EXPECT_EQ(List(list)[0].state, 0) << list;
        // The state alone is not enough: the dirty flag tells the sprite builder to rebuild the
        // entry.
        EXPECT_NE(List(list)[0].flags & kSpriteDirty, 0) << list;
    }
    EXPECT_EQ(List(kListPark)[0].state, 2);
    EXPECT_EQ(List(kListFallout)[0].state, 2);
    EXPECT_EQ(Grid().GetPlotVisibility(MakePlotKey(2, 2)), 0);
}

TEST_F(StrategicViewMapEventTest, ParksAddedByTheGameStartUnseenAndASecondAddAddsNothing)
{
    AddPark({{1, 1}, {2, 1}});
    // The second park repeats a plot of the first, so the list stays at two sprites and not three.
    AddPark({{1, 1}});
    ASSERT_EQ(List(kListPark).Size(), 2u);
    EXPECT_EQ(List(kListPark)[0].state, 0);
    // Read after the second add, so these also show that it did not give (1, 1) another area.
    EXPECT_EQ(PlotCell(1, 1).m_nArea[2][2], 0);
    EXPECT_EQ(PlotCell(2, 1).m_nArea[2][2], 0);

    SetFallout(3, 3, 1);
    SetFallout(3, 3, 1);
    EXPECT_EQ(List(kListFallout).Size(), 1u);
    SetFallout(3, 3, 0);
    EXPECT_EQ(List(kListFallout).Size(), 0u);
}

TEST_F(StrategicViewMapEventTest, OwnersComeWithTheirColoursUnlessTheGameExcludesThem)
{
    // In order: an owner without a player object clears the plot; an excluded one (3) leaves it.
    const std::pair<int32_t, int32_t> steps[] = {{2, 2}, {1, 1}, {-1, -1}, {2, 2}, {7, -1}, {2, 2}, {3, 2}};
    for (const auto& [owner, stored] : steps)
    {
        SendPlotState<GameCoreEvent::PlotOwnershipChanged>(4, 12, 2, 2, owner);
        EXPECT_EQ(PlotCell(2, 2).m_nOwner[2], stored) << owner;
    }
}

TEST_F(StrategicViewMapEventTest, ANewTerrainReplacesThePlotsTerrainSpriteAndGridArt)
{
    // The same terrain is sent twice; without removing the old sprite the list would hold two.
    for (int i = 0; i < 2; ++i)
    {
        auto r = Record<GameCoreEvent::TerrainTypeChanged>();
        PutPlot(r, 4, 2, 2);
        Put<uint32_t>(r, 12, kMeadow);
        Send<GameCoreEvent::TerrainTypeChanged>(r);
    }
    ASSERT_EQ(List(kListTerrain).Size(), 1u) << "the plot's old sprite goes first";
    EXPECT_EQ(List(kListTerrain)[0].artName, kTreeSprite);
    EXPECT_EQ(List(kListTerrain)[0].state, 2) << "the local player sees the plot";
    EXPECT_NE(PlotCell(2, 2).m_pVisibleSprite[2], nullptr);

    // A type without translation is reported and changes nothing.
    const std::vector<uint8_t> before = GridBytes();
    auto unknown = Record<GameCoreEvent::TerrainTypeChanged>();
    PutPlot(unknown, 4, 3, 3);
    Put<uint32_t>(unknown, 12, 77);
    Send<GameCoreEvent::TerrainTypeChanged>(unknown);
    EXPECT_EQ(GridBytes(), before);
    // The two valid changes have reported nothing, so the only entry is the unknown 77.
    ASSERT_EQ(m_Game.reported.size(), 1u);
    EXPECT_EQ(m_Game.reported[0], std::make_pair(int32_t(kTypeTerrain), 77));
}

namespace
{
// The log callback is a plain function with no context argument, so the captured lines have to
// live outside the test. The test clears them before it starts.
std::vector<std::string> g_MapEventLog;
void CaptureMapEventLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) == u"StrategicView.log")
        g_MapEventLog.emplace_back(static_cast<const char*>(text), length);
}
} // namespace

// A feature drawn without a sprite piece gives its plot the cliff art its first asset names;
// one whose first asset names no cliff art is refused with one line and changes nothing.
TEST_F(StrategicViewMapEventTest, AFeatureWithoutPiecesGivesItsPlotTheCliffArtItsFirstAssetNames)
{
    g_MapEventLog.clear();
    // The former callback is kept because only one is set at a time and it has to be put back.
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CaptureMapEventLog);
    auto added = Record<GameCoreEvent::FeatureAddedToMap>();
    PutPlot(added, 4, 2, 3);
    Put<int32_t>(added, 12, kCliffs);
    Send<GameCoreEvent::FeatureAddedToMap>(added);
    EXPECT_EQ(PlotCell(2, 3).m_pCliffArt[2], &m_TerrainArt.CliffArt());
    EXPECT_EQ(List(kListFeature).Size(), 0u) << "no piece to draw";
    EXPECT_TRUE(g_MapEventLog.empty());

    // The record is reused: only the plot and the type are replaced, and the rest stays as it was
    // sent before.
    PutPlot(added, 4, 4, 1);
    Put<int32_t>(added, 12, kBadCliffs);
    Send<GameCoreEvent::FeatureAddedToMap>(added);
    // Restored ahead of the remaining checks, because a failing ASSERT returns from the test and
    // would leave the capture installed for later tests.
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(PlotCell(4, 1).m_pCliffArt[2], nullptr);
    EXPECT_EQ(List(kListFeature).Size(), 0u);
    ASSERT_EQ(g_MapEventLog.size(), 1u);
    EXPECT_NE(g_MapEventLog[0].find("at (4, 1)"), std::string::npos) << g_MapEventLog[0];
    EXPECT_NE(g_MapEventLog[0].find("is no cliff art"), std::string::npos) << g_MapEventLog[0];
}

TEST_F(StrategicViewMapEventTest, FeaturesAddTheirPieceFollowTheirVisibilityAndGo)
{
    auto added = Record<GameCoreEvent::FeatureAddedToMap>();
    PutPlot(added, 4, 1, 4);
    Put<int32_t>(added, 12, kWoods);
    Send<GameCoreEvent::FeatureAddedToMap>(added);
    ASSERT_EQ(List(kListFeature).Size(), 1u);
    // The flags are compared whole: the dirty bit and piece number 0, with nothing else set.
    EXPECT_EQ(List(kListFeature)[0].flags, kSpriteDirty | 0) << "piece 0, to be built";
    EXPECT_EQ(List(kListFeature)[0].state, 0);

    // No feature (-1) and an unknown feature add nothing; the unknown one is reported.
    Put<int32_t>(added, 12, -1);
    Send<GameCoreEvent::FeatureAddedToMap>(added);
    Put<int32_t>(added, 12, 12);
    Send<GameCoreEvent::FeatureAddedToMap>(added);
    EXPECT_EQ(List(kListFeature).Size(), 1u);
    // Features are reported through m_Map, not m_Game. Comparing the whole list also shows that -1
    // was not reported.
    EXPECT_EQ(m_Map.reportedFeatures, std::vector<int32_t>{12});

    // The visibility record has its plot at 8 and its state at 16, while the add and remove
    // records have the plot at 4.
    SendPlotState<GameCoreEvent::FeatureVisibilityChanged>(8, 16, 1, 4, 2);
    EXPECT_EQ(List(kListFeature)[0].state, 2);
    auto removed = Record<GameCoreEvent::FeatureRemovedFromMap>();
    PutPlot(removed, 4, 1, 4);
    Send<GameCoreEvent::FeatureRemovedFromMap>(removed);
    EXPECT_EQ(List(kListFeature).Size(), 0u);
}
