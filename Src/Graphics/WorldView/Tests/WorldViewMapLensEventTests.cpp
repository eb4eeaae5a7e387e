// The map-content and lens handlers, and records with hostile counts, keys and numbers.
#include "Graphics/WorldView/Units/Tests/UnitContextTestArt.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/WorldView/Tests/WorldViewEventTestSupport.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Landmarks/WorldViewGreatWall.h"
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Overlays/RangeArrows.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/FalloutContext.h"
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Platform/TextHash.h"
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using MapLines = std::vector<std::string>;
using namespace WorldViewEvents;

// Narrows a captured trace to the lines TraceLinesWith matches by prefix, so a test can assert
// that the named systems logged nothing without depending on what others wrote.
MapLines Only(const MapLines& lines, std::initializer_list<const char*> prefixes)
{
    return TraceLinesWith(lines, prefixes);
}

} // namespace

// Drives the game-core map handlers with raw records: each helper writes fields at the byte
// offsets the handler reads, then sends the record. The offsets depend on the event: a plot sits
// at 4 in the feature and resource records but at 8 in the visibility and improvement records, so
// a helper cannot be reused for another event without checking its layout.
class WorldViewMapEventTest : public WorldViewEventTest
{
protected:
    // The plot takes the eight bytes from 4 to 11, which puts the type at 12. Type 0 is a real
    // feature here; a plot without one reads -1.
    static void AddFeature(int32_t x, int32_t y, int32_t type)
    {
        auto r = Record<GameCoreEvent::FeatureAddedToMap>();
        PutPlot(r, 4, x, y);
        Put<int32_t>(r, 12, type);
        Send<GameCoreEvent::FeatureAddedToMap>(r);
    }
    // One template serves adding, changing and removing, because the tests send all three with the
    // same layout. A removal therefore carries a type too, yet the plot must still end at -1.
    template <typename E> static void SendResource(int32_t x, int32_t y, int32_t type)
    {
        auto r = Record<E>();
        PutPlot(r, 4, x, y);
        Put<int32_t>(r, 12, type);
        Send<E>(r);
    }
    // A visibility record {plot, code, revealer, radius} at the usual offsets.
    template <typename E> static void SendVisibility(int32_t x, int32_t y, int32_t visibility)
    {
        // The visibility value goes in at 16 as it is given, so tests can pass numbers outside the
        // known states, such as 3 or 5, and check how each handler maps them.
        auto r = Record<E>();
        PutPlot(r, 8, x, y);
        Put<int32_t>(r, 16, visibility);
        // This revealer lies far off the map. Tests that use the helper and check the timing
        // expect a fade of 0.5 with no delay, unlike the route test, which names a revealer three
        // plots away.
        PutPlot(r, 20, -9999, -9999);
        Put<int32_t>(r, 28, 2);
        Send<E>(r);
    }
    // Writes an improvement whose two flag bytes pick the plot's condition: pillaged gives 4, the
    // second flag alone gives 1, and neither gives 2. Sending it again for the same plot stands
    // for a change of the same improvement.
    static void AddImprovement(int32_t x, int32_t y, int32_t type, uint8_t pillaged, uint8_t second)
    {
        auto r = Record<GameCoreEvent::ImprovementAddedToMap>();
        PutPlot(r, 8, x, y);
        Put<int32_t>(r, 24, type);
        // This is the owner: the farm test reads 3 back as the farm's pending owner.
        Put<int32_t>(r, 28, 3);
        Put<int32_t>(r, 32, 1);
        Put<int32_t>(r, 36, 0);
        Put<int32_t>(r, 40, 0);
        Put<int32_t>(r, 44, 0);
        Put<uint8_t>(r, 48, pillaged);
        Put<uint8_t>(r, 49, second);
        Send<GameCoreEvent::ImprovementAddedToMap>(r);
    }
    // Looks the record up anew on every call and dereferences the result unchecked, so pass plots
    // that lie on the grid. On a wrapping map ask for the folded plot, such as (7, 2) after an
    // event for (-1, 2).
    static const PlotLandmarkState& Plot(int32_t x, int32_t y) { return *LandmarkRecordOf(MakePlotKey(x, y)); }
};

// Follows one feature and one resource through their visibility, change and removal events. The
// two kinds of visibility are kept differently: a feature sent 0 still reads 2 on the plot, while
// a resource sent 3 reads 3.
TEST_F(WorldViewMapEventTest, FeatureAndResourceVisibilityAreStoredAsTheHandlersSay)
{
    AddFeature(2, 2, 0);
    EXPECT_EQ(Plot(2, 2).featureType, 0);
    EXPECT_EQ(Plot(2, 2).shownLayer, kLayerFeature);
    Take();
    // The feature is sent as hidden, and neither the plot's stored state nor the landmark's wanted
    // visibility may leave 2. The wanted fade is 0.5 long with no delay, as expected for the
    // off-map revealer.
    SendVisibility<GameCoreEvent::FeatureVisibilityChanged>(2, 2, 0);
    EXPECT_EQ(Plot(2, 2).featureVisibility, 2) << "the landmark stays; only clutter and delay follow the event";
    const LandmarkRecord* landmark = State().landmarks.FindLandmark(MakePlotKey(2, 2));
    ASSERT_NE(landmark, nullptr) << "the feature's landmark";
    EXPECT_EQ(landmark->wanted.visibility, 2u);
    EXPECT_FLOAT_EQ(landmark->wanted.fadeDuration, 0.5f);
    EXPECT_FLOAT_EQ(landmark->wanted.fadeDelay, 0.0f);

    SendVisibility<GameCoreEvent::ResourceVisibilityChanged>(2, 2, 3);
    EXPECT_EQ(Plot(2, 2).resourceVisibility, 3) << "the raw value, not the code";

    // The same clutter art again removes and adds nothing.
    SendResource<GameCoreEvent::ResourceAddedToMap>(4, 4, 0);
    EXPECT_EQ(Plot(4, 4).resourceType, 0);
    Take();
    // The pointer watches the live slot and the copy below keeps its contents from before the
    // event. Comparing the two shows whether the change rewrote the slot; a second pointer would
    // compare the slot with itself.
    const ClutterSlot* before = State().clutter.Plots().GetSlot(4, 4, 2);
    const ClutterSlot kept = *before;
    SendResource<GameCoreEvent::ResourceChanged>(4, 4, 0);
    EXPECT_EQ(before->setId, kept.setId);
    EXPECT_EQ(before->patch, kept.patch);
    SendResource<GameCoreEvent::ResourceRemovedFromMap>(4, 4, 0);
    // None is -1 rather than 0, because 0 is the type that was just added.
    EXPECT_EQ(Plot(4, 4).resourceType, -1);

    // Feature clutter follows the feature: added with it, removed with it.
    const uint32_t woods = WorldViewTranslate::Get().GetFeatureClutter(Plot(2, 2).terrainType, 0, -1);
    // Slot 1 carries the feature's clutter and slot 2 the resource's, so the resource events on
    // the other plot leave this one alone. The expected id comes from the same translation table,
    // keyed by the plot's terrain and feature 0.
    EXPECT_EQ(State().clutter.Plots().GetClutter(2, 2, 1), woods);
    auto removed = Record<GameCoreEvent::FeatureRemovedFromMap>();
    PutPlot(removed, 4, 2, 2);
    Send<GameCoreEvent::FeatureRemovedFromMap>(removed);
    EXPECT_EQ(Plot(2, 2).featureType, -1);
    // After the removal the expected clutter is whatever the table gives this terrain with feature
    // -1, not a fixed zero. The check holds whether or not bare terrain has clutter of its own.
    EXPECT_EQ(State().clutter.Plots().GetClutter(2, 2, 1),
              WorldViewTranslate::Get().GetFeatureClutter(Plot(2, 2).terrainType, -1, -1));
}

// Sends three improvement events to one plot, then adds a wall on its neighbour and removes both.
// It checks that repeated events update one farm in place and that removal reaches the farm and
// wall systems as well as the plot record.
TEST_F(WorldViewMapEventTest, ImprovementsKeepTheirFarmAndTakeTheirCondition)
{
    // Farm art has to be registered for IMPROVEMENT_FARM before the first event, since the farm is
    // looked up afterwards by that improvement's hash. Without the art the rest of the test has
    // nothing to check, hence the assert.
    ASSERT_TRUE(
        FarmArtFixture::Configure(State().farms.ArtDefinitions(), {FarmArtFixture::BasicArt({"IMPROVEMENT_FARM"})}));
    // One row is a pair of flag bytes and the plot condition they must produce.
    struct Case
    {
        const char* name;
        uint8_t pillaged, second;
        int32_t condition;
    };
    // The first row sets both flags and expects 4, which shows that pillaged wins over the second
    // flag. The order of the rows counts: the last leaves condition 2, and the farm's pending
    // state is compared with that 2 after the loop.
    const Case cases[] = {{"pillaged", 1, 1, 4}, {"second flag", 0, 1, 1}, {"neither", 0, 0, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AddImprovement(5, 1, 1, c.pillaged, c.second);
        EXPECT_EQ(Plot(5, 1).improvementCondition, c.condition);
        EXPECT_EQ(Plot(5, 1).improvementType, 1);
    }
    // One farm, queued once, holding the values of the last event.
    const WorldView::FarmRecord* farm = State().farms.System().Find(MakePlotKey(5, 1));
    ASSERT_NE(farm, nullptr);
    // Three events for one plot must leave one live farm and one dirty entry. A second entry would
    // mean the plot had been queued again instead of its pending values being overwritten.
    EXPECT_EQ(State().farms.System().LiveCount(), 1u);
    EXPECT_EQ(State().farms.System().DirtyList().size(), 1u);
    EXPECT_EQ(farm->pending.improvement, GameCore::MakeHash("IMPROVEMENT_FARM"));
    EXPECT_EQ(farm->pending.owner, 3u);
    EXPECT_EQ(farm->pending.state, 2);

    // A great wall piece from the improvement's art; removal takes farm and wall away.
    AddImprovement(6, 1, 3, 0, 0);
    // Improvement type 3 is expected to yield a great wall piece, where type 1 gave the farm.
    EXPECT_TRUE(State().greatWall.HasWall(MakePlotKey(6, 1)));
    // The same removal event is sent for the farm at x 5 and the wall at x 6, with the plot at
    // offset 4 this time and not at 8 as when adding.
    for (int32_t x : {5, 6})
    {
        auto r = Record<GameCoreEvent::ImprovementRemovedFromMap>();
        PutPlot(r, 4, x, 1);
        Send<GameCoreEvent::ImprovementRemovedFromMap>(r);
        EXPECT_EQ(Plot(x, 1).improvementType, -1);
    }
    EXPECT_FALSE(State().farms.HasFarm(MakePlotKey(5, 1)));
    EXPECT_FALSE(State().greatWall.HasWall(MakePlotKey(6, 1)));
}

// Reveals one plot that holds both a wonder movie and a natural wonder, checks every system that
// must follow, then changes the local player and checks that all of them return to hidden.
TEST_F(WorldViewMapEventTest, PlotVisibilityAndLocalPlayerReachTheSystemsInOrder)
{
    // The visibility map is one shared object reached through Get(), so the test gives it the
    // map's 8 by 6 size here and releases it at the end. Otherwise later tests would meet the
    // plots revealed in this one.
    PlotVisibilityMap::Get().Create(8, 6);
    // A wonder's movie and a natural wonder on the plot.
    SetWonderArt({0});
    State().wonderMovies.system.AddWonder(0, 10, MakePlotKey(3, 4), BuildingHash(0), false);
    ASSERT_NE(Movie(3, 4), nullptr);
    WorldView::NaturalWonderContext& wonders = State().naturalWonders.Context();
    // The id 0x7E57 has to match the one handed to AddNaturalWonder below, so that the wonder
    // added there finds its model in the list.
    wonders.SetModelList({{nullptr, 0x7E57u, 0, 0}});
    // The plot key is built by hand: x in the low 32 bits and y in the high 32, so (3, 4) becomes
    // 0x0000000400000003.
    const uint64_t wonderPlot = 3 | uint64_t{4} << 32;
    wonders.AddNaturalWonder(&wonderPlot, 1, 0, 0x7E57u);
    ASSERT_NE(wonders.GetWonderAt(3, 4), nullptr);
    SendVisibility<GameCoreEvent::PlotVisibilityChanged>(3, 4, 2);
    // From here one visibility event must show up in five places: the natural wonder, the clutter,
    // the movie, the shared visibility map and the render flags.
    EXPECT_EQ(wonders.GetWonderAt(3, 4)->plots[0].target, 2);
    EXPECT_EQ(wonders.GetWonderAt(3, 4)->modelFade.to, 1.0f);
    EXPECT_FLOAT_EQ(wonders.GetWonderAt(3, 4)->modelFade.duration, 0.5f);
    EXPECT_EQ(wonders.GetActiveCount(), 1u);
    EXPECT_EQ(State().clutter.System().GetVisibility(3, 4), 2);
    EXPECT_EQ(Movie(3, 4)->GetDisplayMode(), WonderMovies::kShowModel);
    EXPECT_FLOAT_EQ(Movie(3, 4)->GetModelFade().duration, 0.5f) << "the reveal's own timing";
    EXPECT_FLOAT_EQ(Movie(3, 4)->GetModelFade().delay, 0.0f);
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    ASSERT_TRUE(map.GetStates());
    // States are stored row by row, so plot (3, 4) is at 3 + 8 * 4 = 35. The mask picks the
    // visibility out of the entry, so the comparison does not depend on other bits kept there.
    EXPECT_EQ(map.GetStates()[3 + map.GetWidth() * 4] & PlotVisibilityMap::kStateMask, 2);
    // The visibility event raises bit 0x4; the change of player further down is checked through
    // bit 0x2 instead.
    EXPECT_NE(State().renderFlags & 0x4, 0);

    // The record is sent with no field filled in: the event itself is enough to put every system
    // checked below back to hidden.
    auto changed = Record<GameCoreEvent::LocalPlayerChanged>();
    Send<GameCoreEvent::LocalPlayerChanged>(changed);
    EXPECT_EQ(map.GetStates()[3 + map.GetWidth() * 4] & PlotVisibilityMap::kStateMask, 0);
    EXPECT_EQ(wonders.GetWonderAt(3, 4)->plots[0].target, 0);
    // The model fade must be inactive as well as aimed at hidden. A fade still running from the
    // reveal would go on showing the old player's wonder for a while.
    EXPECT_EQ(wonders.GetWonderAt(3, 4)->modelFade.active, 0) << "the fades start again at rest";
    EXPECT_EQ(State().clutter.System().GetVisibility(3, 4), 0);
    // The reset must go by without a trace line from units, the dynamic system or farms.
    EXPECT_TRUE(Only(Take(), {"UnitContext", "DynamicSystem", "FarmSystem"}).empty());
    EXPECT_EQ(Movie(3, 4)->GetDisplayMode(), WonderMovies::kShowNothing) << "every movie hidden again";
    EXPECT_NE(State().renderFlags & 0x2, 0);
    PlotVisibilityMap::Get().Release();
}

// Follows the fog grid from creation through plot events and a change of player to shutdown. The
// reference taken after creation is used to the end, so the grid object itself has to outlive
// WorldView_Shutdown.
TEST_F(WorldViewMapEventTest, TheVisibilityGridFollowsCreationEventsAndShutdown)
{
    // Created again from what the host says: 2 seen, 1 revealed, anything else hidden.
    WorldView_Shutdown();
    // The host's answers must be in place before WorldView_Create, because the grid is filled from
    // them during creation. This is the answer for plots not listed below.
    m_Events.plotVisibility = 0;
    // The third entry answers 7, which is neither seen nor revealed, so (6, 3) must come out as
    // hidden, like the unlisted (0, 0).
    m_Events.visibleAt = {{{2, 1}, 2}, {{5, 3}, 1}, {{6, 3}, 7}};
    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(8, 6)));
    const FOWVisibilityGrid& grid = WorldView_GetVisibilityGrid();
    ASSERT_EQ(grid.GetWidth(), 8);
    ASSERT_EQ(grid.GetHeight(), 6);
    EXPECT_NE(grid.GetFlags() & FOWVisibilityGrid::kFlagNoiseLoaded, 0) << "the noise comes with the load";
    EXPECT_EQ(grid.GetPlotState(2, 1), 2);
    EXPECT_EQ(grid.GetPlotState(5, 3), 1);
    EXPECT_EQ(grid.GetPlotState(6, 3), 0);
    EXPECT_EQ(grid.GetPlotState(0, 0), 0);

    SendVisibility<GameCoreEvent::PlotVisibilityChanged>(3, 4, 2);
    // Plot (2, 1) starts at 2 from creation, so ending at 0 proves that the unknown value 5
    // actively hid it and was not just skipped.
    SendVisibility<GameCoreEvent::PlotVisibilityChanged>(2, 1, 5);
    EXPECT_EQ(grid.GetPlotState(3, 4), 2);
    EXPECT_EQ(grid.GetPlotState(2, 1), 0) << "an unknown visibility hides the plot";
    SendVisibility<GameCoreEvent::PlotVisibilityChanged>(40, 4, 2); // outside: ignored

    auto changed = Record<GameCoreEvent::LocalPlayerChanged>();
    Send<GameCoreEvent::LocalPlayerChanged>(changed);
    EXPECT_EQ(grid.GetPlotState(3, 4), 0);
    // This plot was revealed by the host at creation and not by an event; the change of player has
    // to clear it all the same.
    EXPECT_EQ(grid.GetPlotState(5, 3), 0);

    WorldView_Shutdown();
    EXPECT_EQ(grid.GetWidth(), 0);
    // With its width at zero the grid has no plot to look up, and a world position must still
    // classify as hidden.
    EXPECT_EQ(grid.ClassifyPosition(10.0f, 10.0f), 0);
}

// Sends parks with full, single and oversized counts and then a removal. Each park must fence its
// plots and fill the border, while the landmark goes to one plot alone: the first in sorted key
// order that qualifies by its terrain flags.
TEST_F(WorldViewMapEventTest, NationalParksFenceEveryPlotAndAnchorTheFirstFlatDryOne)
{
    // Flat land everywhere; the first plot in key order has fresh water.
    std::vector<uint32_t>& words = State().featureGridFlags.words;
    // There is one word per plot, 8 * 6 = 48. The value 2 at bit 24 makes a plot flat, and bit 26,
    // set next for plot 0 alone, marks fresh water and rules that plot out as the anchor.
    words.assign(48, 2u << 24);
    words[0] |= 1u << 26;
    auto park = Record<GameCoreEvent::NationalParkAdded>();
    Put<int32_t>(park, 8, 4);
    // The count is at offset 40 and the keys follow from 44, eight bytes each, so this park fills
    // the record exactly with its 32 keys.
    Put<int32_t>(park, 40, 32);
    // The keys in reverse order: the anchor is chosen after sorting.
    for (int32_t i = 0; i < 32; ++i)
        Put<uint64_t>(park, 44 + static_cast<size_t>(i) * 8, MakePlotKey((31 - i) % 8, (31 - i) / 8));
    // The first key written is (7, 3) and the last is (0, 0). After sorting (0, 0) comes first but
    // has fresh water, so the anchor must be (1, 0). Taking the first qualifying key as written
    // would have put it on (7, 3).
    Send<GameCoreEvent::NationalParkAdded>(park);
    const MapLines lines = Take();
    EXPECT_EQ(State().fencing.FencedPlots(), 32u);
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_TRUE(State().fencing.HasFence(MakePlotKey(i % 8, i / 8), kNationalParkFence)) << i;
    // Every park plot is inside the national-parks border.
    size_t inside = 0;
    // Owner 0 means inside the park border, and 64 means no owner, as the removal below shows.
    for (const auto& cell : State().nationalParksBorder.GetCells())
        inside += cell.owner == 0;
    EXPECT_EQ(inside, 32u);
    EXPECT_TRUE(State().nationalParksBorder.IsRebuildRequested());
    EXPECT_EQ(Plot(0, 0).specialHash, 0u);
    EXPECT_EQ(Plot(1, 0).specialHash, kNationalPark);
    // The owner 4 comes from offset 8 of the record, and the anchor plot is made visible with 2.
    EXPECT_EQ(Plot(1, 0).improvementOwner, 4);
    EXPECT_EQ(Plot(1, 0).improvementVisibility, 2);

    // A park without a qualifying plot gets its fences and no landmark.
    words.assign(48, 3u << 24);
    // The record is reused: just the first key is replaced and the count drops to 1. The other 31
    // keys stay in the record but must not be read for this park, so the fenced plots grow from 32
    // to 33.
    Put<uint64_t>(park, 44, MakePlotKey(2, 5));
    Put<int32_t>(park, 40, 1);
    Send<GameCoreEvent::NationalParkAdded>(park);
    EXPECT_EQ(State().fencing.FencedPlots(), 33u);
    EXPECT_TRUE(State().fencing.HasFence(MakePlotKey(2, 5), kNationalParkFence));
    EXPECT_EQ(Plot(2, 5).specialHash, 0u);

    // A count of 255 is cut at the 32 keys the record holds, with one log line.
    Put<int32_t>(park, 40, 255);
    Send<GameCoreEvent::NationalParkAdded>(park);
    Take();
    // The keys read this time are (2, 5) and the 31 left over from the first park. All of them are
    // fenced already, so the total stays at 33 and no plot counts twice.
    EXPECT_EQ(State().fencing.FencedPlots(), 33u) << "the 32 keys held, fenced once each";

    // Removing the park takes its plot out of the border again (the record holds one key).
    auto removed = Record<GameCoreEvent::NationalParkRemoved>();
    // The removal has its own layout: the count at 4 and the key at 8.
    Put<int32_t>(removed, 4, 1);
    Put<uint64_t>(removed, 8, MakePlotKey(1, 0));
    Send<GameCoreEvent::NationalParkRemoved>(removed);
    const auto& cells = State().nationalParksBorder.GetCells();
    // On the first row the cell index equals x, so cell 1 is the removed plot (1, 0). Its
    // neighbours 0 and 2 must keep owner 0, which shows that the removal works plot by plot.
    EXPECT_EQ(cells[1].owner, 64u);
    EXPECT_EQ(cells[0].owner, 0u);
    EXPECT_EQ(cells[2].owner, 0u);
    EXPECT_FALSE(State().fencing.HasFence(MakePlotKey(1, 0), kNationalParkFence)) << "its fence goes too";
    // One of the 33 fences is gone, the one on the removed plot.
    EXPECT_EQ(State().fencing.FencedPlots(), 32u);
}

// Sends every kind of map event at plots outside the grid and compares the whole landmark grid
// with a copy taken beforehand, so a stray write to any plot is noticed and not just one near the
// key.
TEST_F(WorldViewMapEventTest, OffMapKeysWriteNoRecordButReachTheSystems)
{
    const PlotLandmarkGrid& grid = State().plotLandmarks;
    std::vector<PlotLandmarkState> before;
    for (int32_t y = 0; y < grid.Height(); ++y)
        for (int32_t x = 0; x < grid.Width(); ++x)
            before.push_back(*grid.At(x, y));
    // The three rows are one above the map, one just past its height of 6, and the smallest
    // integer. The last would overflow in careless index arithmetic, where the first two would
    // merely be out of range.
    for (int32_t y : {-1, 6, std::numeric_limits<int32_t>::min()})
    {
        SCOPED_TRACE(y);
        AddFeature(1, y, 0);
        SendResource<GameCoreEvent::ResourceAddedToMap>(1, y, 0);
        SendVisibility<GameCoreEvent::ResourceVisibilityChanged>(1, y, 2);
        AddImprovement(1, y, 1, 0, 0);
        SendVisibility<GameCoreEvent::ImprovementVisibilityChanged>(1, y, 2);
        SendVisibility<GameCoreEvent::PlotVisibilityChanged>(1, y, 2);
        auto park = Record<GameCoreEvent::NationalParkVisibilityChanged>();
        // In this record the visibility is at 8 and the park's plot key far behind it at 32.
        Put<int32_t>(park, 8, 2);
        Put<uint64_t>(park, 32, MakePlotKey(1, y));
        Send<GameCoreEvent::NationalParkVisibilityChanged>(park);
        Take();
        EXPECT_EQ(State().wonderMovies.system.GetMovieCount(), 0u) << "no wonder plot off the map";
    }
    // x beyond a map that does not wrap.
    AddFeature(8, 2, 0);
    // The same x of -1 is folded onto column 7 in the wrapping test below; on this map it must be
    // dropped.
    AddFeature(-1, 2, 0);
    // Counts along in the same row order in which the copies were pushed, so each live record
    // meets its own copy.
    size_t at = 0;
    for (int32_t y = 0; y < grid.Height(); ++y)
        for (int32_t x = 0; x < grid.Width(); ++x, ++at)
            EXPECT_EQ(std::memcmp(grid.At(x, y), &before[at], sizeof(PlotLandmarkState)), 0) << x << ", " << y;
}

// The route events reach the route system as wanted values: add, change, remove, and
// visibility fades timed by the reveal rule.
TEST_F(WorldViewMapEventTest, RouteEventsWriteTheRouteSystemsWantedValues)
{
    // Wanted values change as soon as an event arrives, while the grid follows at CommitRoutes.
    // The test therefore checks the record right after an event and the grid after a commit.
    WorldView::RouteSystem& routes = State().routes.System();
    const uint64_t plot = MakePlotKey(5, 3);
    // Of the last three arguments the first gives the district flag and the third the bridge flag;
    // the middle one is 0. The connection mask uses bits 63, 10 and 0, so cutting it to 32 bits
    // would lose the top one.
    AddRoute(5, 3, 1, 0x8000000000000401ull, 1, 0, 1);
    const WorldView::RoutePlot* record = routes.FindPlot(plot);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->wantedConnections, 0x8000000000000401ull);
    EXPECT_EQ(record->wantedRouteType, 1);
    EXPECT_EQ(record->wantedFlags, WorldView::RoutePlot::kDistrict | WorldView::RoutePlot::kBridge);
    CommitRoutes();
    // The commit must enter the very same record into the grid, not a copy. The test relies on
    // that and keeps reading through this pointer after later commits.
    EXPECT_EQ(routes.Grid().Find(plot), record);

    auto changed = Record<GameCoreEvent::RouteChanged>();
    PutPlot(changed, 8, 5, 3);
    Put<int32_t>(changed, 16, 2);
    // The 64-bit connections begin at 24, a multiple of eight, and leave a gap after the type at
    // 16. The byte at 42 is the pillaged flag.
    Put<uint64_t>(changed, 24, 3);
    Put<uint8_t>(changed, 42, 1);
    Send<GameCoreEvent::RouteChanged>(changed);
    EXPECT_EQ(record->wantedRouteType, 2);
    EXPECT_EQ(record->wantedConnections, 3u);
    // The flags are replaced and not merged: district and bridge from the first event are gone.
    EXPECT_EQ(record->wantedFlags, WorldView::RoutePlot::kPillaged);
    CommitRoutes();

    // One row is a visibility sent with quick movement on or off, and the fade duration and delay
    // it must start.
    struct Reveal
    {
        const char* what;
        int32_t visibility;
        bool quick;
        float duration, delay;
    };
    // The revealer three plots away, radius 4.
    const Reveal reveals[] = {{"visible: a step a plot beyond the first", 2, false, 1.0f, 2.0f},
                              {"revealed: from the rim of the radius", 1, false, 1.0f, 0.5f},
                              {"visible, quick movement", 2, true, 0.1f, 0.2f}};
    // The plot is 3 away from the revealer. Visible waits a step for each plot beyond the first:
    // (3 - 1) * 1.0 = 2.0, or (3 - 1) * 0.1 = 0.2 with quick movement. Revealed counts inward from
    // the rim, 4 - 3 = 1 plot, and waits 0.5.
    for (const Reveal& reveal : reveals)
    {
        SCOPED_TRACE(reveal.what);
        m_Events.quickMovement = reveal.quick;
        // From hidden each time, so every event starts a fade.
        routes.OnRouteVisibilityChanged(plot, 0, 0.0f, 0.0f);
        CommitRoutes();
        auto visibility = Record<GameCoreEvent::RouteVisibilityChanged>();
        PutPlot(visibility, 8, 5, 3);
        Put<int32_t>(visibility, 16, reveal.visibility);
        // The revealer at (2, 3) is on the same row as the route at (5, 3), which gives the
        // distance of 3.
        PutPlot(visibility, 20, 2, 3);
        Put<int32_t>(visibility, 28, 4);
        Send<GameCoreEvent::RouteVisibilityChanged>(visibility);
        EXPECT_EQ(record->visibility, reveal.visibility);
        EXPECT_TRUE(record->fade.active);
        EXPECT_FLOAT_EQ(record->fade.duration, reveal.duration);
        EXPECT_FLOAT_EQ(record->fade.delay, reveal.delay);
        // The target comes from the system's own mapping of visibility to a fade value, so the
        // test checks that the event reaches it without fixing the numbers.
        EXPECT_FLOAT_EQ(record->fade.to, WorldView::RouteSystem::FadeValueOf(reveal.visibility));
    }
    m_Events.quickMovement = false;

    // An improvement on the plot queues it for a rebuild.
    CommitRoutes();
    // The commit just before emptied the list of changes, so the one entry found afterwards must
    // come from this improvement.
    AddImprovement(5, 3, 1, 0, 0);
    ASSERT_EQ(routes.Changed().size(), 1u);
    EXPECT_EQ(routes.Changed()[0], record);

    auto removed = Record<GameCoreEvent::RouteRemovedFromMap>();
    PutPlot(removed, 4, 5, 3);
    Send<GameCoreEvent::RouteRemovedFromMap>(removed);
    // Removal also works in two steps: the plot can no longer be found at once, but it leaves the
    // grid with the next commit.
    EXPECT_EQ(routes.FindPlot(plot), nullptr);
    CommitRoutes();
    EXPECT_EQ(routes.Grid().Find(plot), nullptr);
    EXPECT_EQ(routes.PlotCount(), 0u);
}

// Mode 1 makes the map wrap in x. On 8 columns -1 folds to 7 and 9 folds to 1, where a map without
// wrapping ignores such plots.
TEST_F(WorldViewMapEventTest, WrappingMapsFoldXIntoTheGrid)
{
    WorldViewCreateInfo info = MakeCreateInfo(8, 6);
    info.mode = 1;
    ASSERT_TRUE(WorldView_Create(info));
    AddFeature(-1, 2, 0);
    EXPECT_EQ(Plot(7, 2).featureType, 0);
    AddFeature(9, 3, 0);
    EXPECT_EQ(Plot(1, 3).featureType, 0);
}

// Sends lens records by layer number. The number decides which overlay answers, so most tests here
// pair a layer with the overlay, mask bit or model set it must reach, and then clear it.
class WorldViewLensEventTest : public WorldViewEventTest
{
protected:
    void SetUp() override
    {
        WorldViewEventTest::SetUp();
        // The draw mask is static and survives from one test to the next. It is put back after the
        // base set-up, because the tests state their expected masks relative to kInitial.
        OverlayDrawMask::Set(OverlayDrawMask::kInitial);
    }
    // Fills an area record with count plots along row 1: (0, 1), (1, 1) and so on, which are cells
    // 8, 9 and up on an 8-wide map. Keep count within the 64 plots a record holds, since the loop
    // writes that many.
    static void Area(uint8_t layer, uint8_t count, uint32_t value = 0)
    {
        auto r = Record<SerialEvent::LensUpdateArea>();
        Put<uint32_t>(r, 0, value);
        Put<uint8_t>(r, 4, layer);
        Put<uint8_t>(r, 12, count);
        for (uint8_t i = 0; i < count; ++i)
            r.m_aHexes[i] = {i, 1};
        Send<SerialEvent::LensUpdateArea>(r);
    }
    // Sets the layer and the count but writes no plots, so a count above zero tells the handler to
    // read entries this helper has not filled in.
    static void Clear(uint8_t layer, uint8_t count = 0)
    {
        auto r = Record<SerialEvent::LensClear>();
        r.m_uLayer = layer;
        r.m_uCount = count;
        Send<SerialEvent::LensClear>(r);
    }
    // Switching on and off are two separate event types, not one event with a flag.
    static void Layer(uint8_t layer, bool on)
    {
        if (on)
        {
            auto r = Record<SerialEvent::LensLayerOn>();
            r.m_uLayer = layer;
            Send<SerialEvent::LensLayerOn>(r);
        }
        else
        {
            auto r = Record<SerialEvent::LensLayerOff>();
            r.m_uLayer = layer;
            Send<SerialEvent::LensLayerOff>(r);
        }
    }
};

// Turns each layer on and off and looks at both 64-bit masks, so a layer that lands in the wrong
// one fails as well as one that lands in neither.
TEST_F(WorldViewLensEventTest, LayersSwitchColouringOrLensModelsByClass)
{
    struct Case
    {
        uint8_t layer;
        uint64_t colouring;
        uint64_t models;
    };
    // A layer owns the bit of its own number in one mask or in neither. Layers 31 and 36 belong to
    // other overlays and must set no bit here. A layer of 255 has to be turned away before any
    // shift, because shifting a 64-bit value that far is undefined.
    const Case cases[] = {
        {30, uint64_t{1} << 30, 0},
        {32, uint64_t{1} << 32, 0},
        {35, uint64_t{1} << 35, 0},
        {53, uint64_t{1} << 53, 0},
        {4, 0, uint64_t{1} << 4},
        {47, 0, uint64_t{1} << 47},
        {31, 0, 0},
        {36, 0, 0},
        {0, 0, 0},
        {54, 0, 0},
        {255, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.layer));
        Layer(c.layer, true);
        EXPECT_EQ(State().hexHighlight.GetEnabledLayers(), c.colouring);
        EXPECT_EQ(State().lensModels.System().layersOn, c.models);
        // Each row ends with its layer off, so the next one starts from two empty masks.
        Layer(c.layer, false);
        EXPECT_EQ(State().hexHighlight.GetEnabledLayers(), 0u);
        EXPECT_EQ(State().lensModels.System().layersOn, 0u);
    }
}

// Runs the records as one sequence on one draw mask and compares the mask after each row. Nothing
// resets it between rows, so a layer that fails to restore the mask also breaks the rows after it.
TEST_F(WorldViewLensEventTest, ColouringLensesSwitchTheDrawMaskAndClearingBringsCultureBack)
{
    using namespace OverlayDrawMask;
    // One row is one or more records to send and the exact mask expected once they are handled.
    struct Case
    {
        const char* name;
        std::function<void()> send;
        uint32_t mask;
    };
    // The order is part of the test: each clearing row undoes the row before it. Government, for
    // example, drops the culture, religion and continent bits and adds its own, and the next row
    // expects kInitial again. Rows whose area has no plots must leave the mask as it was.
    const Case cases[] = {
        {"government with plots", [] { Area(30, 2); },
         (kInitial & ~(kCultureBorder | kReligionBorder | kContinent)) | kGovernment},
        {"government cleared", [] { Clear(30); }, kInitial},
        {"government without plots", [] { Area(30, 0); }, kInitial},
        {"religion", [] { Area(35, 1); }, (kInitial & ~kCultureBorder) | kReligionBorder},
        {"religion cleared", [] { Clear(35); }, kInitial},
        {"continent keeps culture", [] { Area(32, 2, 7); }, kInitial | kContinent},
        {"continent cleared", [] { Clear(32); }, kInitial},
        {"appeal", [] { Area(33, 1); }, kInitial},
        {"trade route path",
         [] {
             // Sent by hand because it is a path record and not an area. It names the layer and no
             // plots, and that alone must raise the trade-route bit.
             auto r = Record<SerialEvent::LensUpdatePath>();
             Put<uint8_t>(r, 4, 39);
             Send<SerialEvent::LensUpdatePath>(r);
         },
         kInitial | kTradeRoute},
        {"trade route cleared", [] { Clear(39); }, kInitial},
        {"attack range", [] { Area(46, 3); }, kInitial},
        {"attack range cleared", [] { Clear(46); }, kInitial},
        {"one turn without plots", [] { Area(44, 0); }, kInitial},
        {"yield icons retagged and restored",
         [] {
             Area(47, 1);
             Clear(47);
         },
         kInitial},
        {"unknown layer",
         [] {
             Area(29, 4);
             Clear(29);
         },
         kInitial},
        {"yield icons",
         [] {
             Area(4, 1);
             Clear(4);
         },
         kInitial},
        {"owing lens mode",
         [] {
             Area(31, 1);
             Clear(31);
         },
         kInitial},
        {"water availability", [] { Area(34, 1); },
         (kInitial & ~(kReligionBorder | kContinent | kGovernment)) | kCultureBorder},
        {"water availability cleared", [] { Clear(34); }, kInitial},
        {"great people",
         [] {
             Area(36, 2);
             Clear(36);
         },
         kInitial},
        {"great people without plots", [] { Area(36, 0); }, kInitial},
        {"hex mask",
         [] {
             Area(42, 1);
             Clear(42);
         },
         kInitial},
        {"purchase, districts, bonus and numbers cleared",
         [] {
             // These layers are cleared without having been switched on by this row, which must
             // leave the mask untouched.
             Clear(43);
             Clear(48);
             Clear(49);
             Clear(50);
         },
         kInitial},
        {"districts", [] { Area(48, 1); }, kInitial},
        {"one turn",
         [] {
             Area(44, 2);
             Clear(44);
         },
         kInitial},
        {"attack colouring",
         [] {
             Area(51, 1);
             Clear(51);
         },
         kInitial},
        {"placement and movement colouring",
         [] {
             Area(52, 1);
             Area(53, 1);
             Clear(52);
             Clear(53);
         },
         kInitial},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.send();
        EXPECT_EQ(Get(), c.mask) << std::hex << Get();
    }
}

// The path records reach the path overlay by layer: area plots (37, 38), attack targets (46),
// path steps (37), trade-route pairs (39) and the selected position (41); counts beyond the
// record's room are cut and plots off the map skipped.
TEST_F(WorldViewLensEventTest, PathRecordsFillThePathOverlayCells)
{
    // Gives every style the same texture number, so no texture package is needed. The resolver is
    // static and is set back to null at the end of the test.
    PathOverlay::SetTextureResolver([](const AssetObjects::ValueSet&) -> uint16_t { return 7; });
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument(
            "Overlay", ArtTest::CollectionXml("Overlays",
                                              "<Element><m_ChildCollections>" +
                                                  ArtTest::CollectionXml("Texture", ArtTest::ElementXml("Marker", "")) +
                                                  "</m_ChildCollections><m_Name text=\"MOVE\"/>"
                                                  "<m_Fields><m_Values/></m_Fields></Element>"))},
        set));
    PathOverlay& overlay = State().pathOverlay;
    overlay.ConfigureArt(*set.FindCollection("Overlay", "Overlays"));
    // The overlay art defines the single style MOVE. Records refer to a style by the hash of its
    // name, which is why the hash computed next goes into every record below.
    ASSERT_EQ(overlay.GetStyles().size(), 1u);
    const uint32_t move = Platform::HashString("MOVE");
    // Lists a cell's markers as pairs of layer and other plot, in stored order, so one comparison
    // checks the number, the owner and the target of the markers.
    auto layers = [&](int32_t x, int32_t y) {
        std::vector<std::pair<uint32_t, uint64_t>> out;
        for (const PathMarkerEntry& entry : overlay.GetCell(x, y))
            out.emplace_back(entry.layer, entry.otherPlot);
        return out;
    };
    using Entries = std::vector<std::pair<uint32_t, uint64_t>>;
    auto key = [](int32_t x, int32_t y) { return MakePlotKey(x, y); };
    // Writes one link of a record. The links start behind the plots, at 16 + 64 * 8 = 528, and are
    // 24 bytes apart, so link 1 is at 552. Each holds the style hash, then the from plot and the
    // to plot.
    auto link = [](auto& r, uint32_t i, uint32_t hash, int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        const size_t at = 528 + 24 * size_t(i);
        Put<uint32_t>(r, at, hash);
        Put<int32_t>(r, at + 4, fx);
        Put<int32_t>(r, at + 8, fy);
        Put<int32_t>(r, at + 12, tx);
        Put<int32_t>(r, at + 16, ty);
    };

    Area(37, 2, move);
    Area(38, 1, move);
    // Both layers may mark one cell, and the entries stay separate by layer. An area marker names
    // its own plot as the other plot.
    EXPECT_EQ(layers(0, 1), (Entries{{37, key(0, 1)}, {38, key(0, 1)}}));
    EXPECT_EQ(layers(1, 1), (Entries{{37, key(1, 1)}}));
    Clear(38);
    EXPECT_EQ(layers(0, 1), (Entries{{37, key(0, 1)}})) << "the zone of control goes, the path area stays";
    Clear(37);
    EXPECT_TRUE(overlay.GetCell(0, 1).empty());

    // A path: one marker a step, in the cell of the step's first plot.
    auto path = Record<SerialEvent::LensUpdatePath>();
    Put<uint32_t>(path, 0, move);
    Put<uint8_t>(path, 4, 37);
    // Three plots make two markers, since a marker stands for a step: (2, 2) points to (3, 2) and
    // (3, 2) to (4, 3). The last plot starts no step, so its cell stays empty.
    Put<uint8_t>(path, 12, 3);
    path.m_aHexes[0] = {2, 2};
    path.m_aHexes[1] = {3, 2};
    path.m_aHexes[2] = {4, 3};
    Send<SerialEvent::LensUpdatePath>(path);
    EXPECT_EQ(layers(2, 2), (Entries{{37, key(3, 2)}}));
    EXPECT_EQ(layers(3, 2), (Entries{{37, key(4, 3)}}));
    EXPECT_TRUE(overlay.GetCell(4, 3).empty());

    // Trade-route pairs sit at their from plot, attack targets at their to plot.
    auto route = Record<SerialEvent::LensUpdatePath>();
    Put<uint8_t>(route, 4, 39);
    // Byte 13 counts the links, as byte 12 counts the plots. This record has a link and no plot
    // count of its own.
    Put<uint8_t>(route, 13, 1);
    link(route, 0, move, 5, 5, 6, 5);
    Send<SerialEvent::LensUpdatePath>(route);
    EXPECT_EQ(layers(5, 5), (Entries{{39, key(6, 5)}}));
    auto attack = Record<SerialEvent::LensUpdateArea>();
    Put<uint8_t>(attack, 4, 46);
    Put<uint8_t>(attack, 13, 1);
    link(attack, 0, move, 0, 0, 1, 4);
    Send<SerialEvent::LensUpdateArea>(attack);
    // An attack marker sits in the cell of the target and names that same plot; the from plot (0,
    // 0) of the link does not appear.
    EXPECT_EQ(layers(1, 4), (Entries{{46, key(1, 4)}}));
    Clear(39);
    Clear(46);
    EXPECT_TRUE(overlay.GetCell(5, 5).empty());
    EXPECT_TRUE(overlay.GetCell(1, 4).empty());

    // Hostile counts are cut to the 64 plots and links a record holds; plots off the map go.
    auto hostile = Record<SerialEvent::LensUpdateArea>();
    Put<uint32_t>(hostile, 0, move);
    Put<uint8_t>(hostile, 4, 38);
    Put<uint8_t>(hostile, 12, 255);
    Put<uint8_t>(hostile, 13, 255);
    for (auto& hex : hostile.m_aHexes)
        hex = {100000, -5};
    // Index 63 is the last plot a record holds and must be read. Index 64 is at 16 + 64 * 8 = 528,
    // where the first link begins, so if a marker appeared at (6, 5) the count of 255 had not been
    // cut.
    hostile.m_aHexes[63] = {7, 5};
    hostile.m_aHexes[64] = {6, 5}; // past the plots: the links' bytes
    Send<SerialEvent::LensUpdateArea>(hostile);
    EXPECT_EQ(layers(7, 5), (Entries{{38, key(7, 5)}}));
    EXPECT_TRUE(overlay.GetCell(6, 5).empty());
    Clear(38);

    // The selected position: a plot's two 32-bit numbers; clearing the selection lens removes it.
    auto selected = Record<SerialEvent::LensUpdateSelectedPosition>();
    selected.m_uLayer = 41;
    selected.m_iValueA = static_cast<int32_t>(move);
    const int32_t plot[2] = {3, 4};
    // The plot's integers are copied bit by bit into the float fields. An assignment would convert
    // 3 to 3.0f, which has different bits, and the handler would read another plot.
    std::memcpy(&selected.m_fX, &plot[0], 4);
    std::memcpy(&selected.m_fY, &plot[1], 4);
    Send<SerialEvent::LensUpdateSelectedPosition>(selected);
    ASSERT_EQ(overlay.GetSelected().size(), 1u);
    float centre[3];
    PlotWorldPosition(3, 4, centre);
    EXPECT_NEAR(overlay.GetSelected()[0].x, centre[0], 1e-3f);
    EXPECT_NEAR(overlay.GetSelected()[0].y, centre[1], 1e-3f);
    Clear(41);
    EXPECT_TRUE(overlay.GetSelected().empty());
    // The resolver belongs to the class and not to this overlay, so it would otherwise stay in
    // force for later tests.
    PathOverlay::SetTextureResolver(nullptr);
}

// The border lenses fill their overlays' plots: the plot sets take owner 0 and clear to none;
// the colouring lenses store the record's value on their plots.
TEST_F(WorldViewLensEventTest, BorderLensesReachTheirOverlaysPlots)
{
    // The government borders take the game's named colours: two of them here.
    const std::vector<float> named = {0.1f, 0.2f, 0.3f, 1.0f, 0.4f, 0.5f, 0.6f, 1.0f};
    // Colours are passed as four floats each, so the eight values make two. The info holds a plain
    // pointer into the vector, which therefore stays alive for the whole test.
    WorldViewCreateInfo info = MakeCreateInfo(8, 6);
    info.colors = named.data();
    info.colorCount = 2;
    ASSERT_TRUE(WorldView_Create(info));
    WorldViewInternal::WorldViewState& state = State();
    // Pairs a border layer with the overlay that must react. The addresses are taken after
    // WorldView_Create, from the state the events will change.
    struct Case
    {
        uint8_t layer;
        OneTurnBorderOverlay* overlay;
    } cases[] = {{44, &state.oneTurnBorder}, {46, &state.rangedAttackBorder}, {36, &state.greatPeopleBorder}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.layer));
        ASSERT_EQ(c.overlay->GetCells().size(), 48u);
        Area(c.layer, 2);
        // Area puts plots (0, 1) and (1, 1) on the 8-wide map.
        EXPECT_EQ(c.overlay->GetCells()[8].owner, 0u);
        EXPECT_EQ(c.overlay->GetCells()[9].owner, 0u);
        // Cell 10 is plot (2, 1), next to the two that were sent. It must still read 64, the value
        // for no owner.
        EXPECT_EQ(c.overlay->GetCells()[10].owner, 64u);
        EXPECT_TRUE(c.overlay->IsRebuildRequested());
        Clear(c.layer);
        EXPECT_EQ(c.overlay->GetCells()[8].owner, 64u);
        EXPECT_EQ(c.overlay->GetCells()[9].owner, 64u);
    }
    // One row is a record value and the number the overlay must store for it.
    struct ValueCase
    {
        uint8_t layer;
        ReligionBorderOverlay* overlay;
        uint32_t value;
        int32_t stored;
    } values[] = {{35, &state.religionBorder1, 0x80FF0000u, static_cast<int32_t>(0x80FF0000u)},
                  {30, &state.religionBorder3, 0, 0x1000000}};
    for (const ValueCase& c : values)
    {
        SCOPED_TRACE(static_cast<int>(c.layer));
        ASSERT_EQ(c.overlay->GetCells().size(), 48u);
        Area(c.layer, 1, c.value);
        // The religion colour keeps its bits and is merely read as signed. For government a value
        // of 0 is stored as 0x1000000, which keeps a listed plot apart from the untouched cell 9
        // that reads 0.
        EXPECT_EQ(c.overlay->GetCells()[8].value, c.stored);
        EXPECT_EQ(c.overlay->GetCells()[9].value, 0);
        EXPECT_TRUE(c.overlay->IsRebuildRequested());
    }
}

// A trade-route path record stores its route (colour from the record's player); clearing the
// layer forgets every route.
TEST_F(WorldViewLensEventTest, TradeRoutePathsReachTheRouteOverlay)
{
    // The record is filled by offset: the player at 8, the number of plots at 12 and the plots
    // from 16 on, eight bytes each.
    auto r = Record<SerialEvent::LensUpdatePath>();
    Put<uint8_t>(r, 4, 39);
    Put<int32_t>(r, 8, 0);
    Put<uint8_t>(r, 12, 3);
    const int32_t plots[3][2] = {{1, 1}, {2, 1}, {3, 2}};
    for (size_t i = 0; i < 3; ++i)
    {
        Put<int32_t>(r, 16 + 8 * i, plots[i][0]);
        Put<int32_t>(r, 20 + 8 * i, plots[i][1]);
    }
    Send<SerialEvent::LensUpdatePath>(r);
    const RouteOverlay& routes = State().routeOverlay;
    ASSERT_EQ(routes.GetPaths().size(), 1u);
    EXPECT_EQ(routes.GetPaths()[0].pointCount, 3u);
    // The key packs the two ends of the route, one byte per coordinate: (1, 1) and (3, 2) give
    // 0x01010302. The plot in the middle, (2, 1), is not part of it.
    EXPECT_EQ(routes.GetPaths()[0].key, ((1u * 256 | 1u) * 256 | 3u) * 256 | 2u);
    EXPECT_TRUE(routes.IsRebuildRequested());
    Clear(39);
    EXPECT_TRUE(routes.GetPaths().empty());
}

// The highlight records reach the hex highlight overlay: hostile plots and counts are cut, and
// a highlight without plots clears every plot.
TEST_F(WorldViewLensEventTest, HighlightRecordsFillTheHexHighlightCells)
{
    const HexHighlightOverlay& overlay = State().hexHighlight;
    auto area = Record<SerialEvent::LensUpdateArea>();
    Put<uint8_t>(area, 4, 33);
    Put<uint8_t>(area, 12, 3);
    area.m_aHexes[0] = {2, 1};
    area.m_aHexes[1] = {-1, 7}; // off the 8 x 6 map
    area.m_aHexes[2] = {9, 2};  // x wraps on this wrapping map
    // The record's last field carries the colour. Its low 24 bits are kept and the top byte is
    // replaced by 0x80, so 0x7F123456 is stored as 0x80123456.
    area.m_iTail = 0x7F123456;
    Send<SerialEvent::LensUpdateArea>(area);
    ASSERT_EQ(overlay.GetCell(2, 1).size(), 1u);
    EXPECT_EQ(overlay.GetCell(2, 1)[0].colour, 0x80123456u);
    EXPECT_EQ(overlay.GetCell(2, 1)[0].layer, 33u);
    // With wrapping, x = 9 folds to column 1 of 8; without it the plot is dropped. The expected
    // count asks the state which of the two applies.
    EXPECT_EQ(overlay.GetCell(1, 2).size(), State().wrapX ? 1u : 0u);

    // Styled records: the art's colour for the record's style, one entry per listed plot.
    const std::string fill = "<Element><m_Name text=\"Fill\"/><m_Fields><m_Values>"
                             "<Element class=\"AssetObjects::IntValue\"><m_nValue>64</m_nValue>"
                             "<m_ParamName text=\"FillColor_Alpha\"/></Element></m_Values></m_Fields></Element>";
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("Overlay",
                                 ArtTest::CollectionXml("Overlays", "<Element><m_ChildCollections>" +
                                                                        ArtTest::CollectionXml("Filled", fill) +
                                                                        "</m_ChildCollections><m_Name text=\"MOVE\"/>"
                                                                        "<m_Fields><m_Values/></m_Fields></Element>"))},
        set));
    // The style sets no colour field but an alpha of 64, which makes the stored colour below easy
    // to predict.
    State().hexHighlight.ConfigureArt(*set.FindCollection("Overlay", "Overlays"));
    auto highlight = Record<SerialEvent::HexHighlightChanged>();
    highlight.m_uNameHash = Platform::HashString("MOVE");
    highlight.m_uLayer = 53;
    for (auto& hex : highlight.m_aHexes)
        hex = {100000, -5}; // hostile: every one off the map
    // Index 254 is the last entry a count of 255 reaches. Putting the one valid plot there shows
    // that the whole list is read and the plots off the map are skipped on the way.
    highlight.m_aHexes[254] = {3, 4};
    highlight.m_uCount = 255;
    Send<SerialEvent::HexHighlightChanged>(highlight);
    ASSERT_EQ(overlay.GetCell(3, 4).size(), 1u);
    // Alpha is in the top byte, so 64 gives 0x40000000, and the channels the art leaves out are 0.
    EXPECT_EQ(overlay.GetCell(3, 4)[0].colour, 64u << 24);

    // A clear without the whole-layer flag touches only its plots; with it, every plot.
    auto clear = Record<SerialEvent::LensClear>();
    clear.m_uLayer = 53;
    clear.m_uCount = 1;
    // The listed plot has an entry of layer 33 but none of layer 53. Clearing 53 there must remove
    // neither that entry nor the layer 53 entry on (3, 4), which is not listed.
    clear.m_aHexes[0] = {2, 1};
    Send<SerialEvent::LensClear>(clear);
    EXPECT_EQ(overlay.GetCell(3, 4).size(), 1u);
    EXPECT_EQ(overlay.GetCell(2, 1).size(), 1u) << "layer 33 stays";
    clear.m_uLayer = 33;
    clear.m_uCount = 0;
    // With this flag the plot list does not matter: the count is 0 and the layer is cleared
    // everywhere.
    clear.m_bWholeLayer = 1;
    Send<SerialEvent::LensClear>(clear);
    EXPECT_TRUE(overlay.GetCell(2, 1).empty());
    highlight.m_uCount = 0;
    Send<SerialEvent::HexHighlightChanged>(highlight);
    EXPECT_TRUE(overlay.GetCell(3, 4).empty());
}

// The record's value is an index into the named colours given at creation, and the overlay stores
// it as the owner of each listed plot.
TEST_F(WorldViewLensEventTest, TheContinentLensColoursItsPlotsByTheRecordsValue)
{
    // The continents take the game's named colours: two of them here.
    const std::vector<float> named = {0.1f, 0.2f, 0.3f, 1.0f, 0.4f, 0.5f, 0.6f, 1.0f};
    WorldViewCreateInfo info = MakeCreateInfo(8, 6);
    info.colors = named.data();
    info.colorCount = 2;
    ASSERT_TRUE(WorldView_Create(info));
    const CultureBordersOverlay& continents = State().continentBorder;
    auto owner = [&](int x, int y) { return continents.GetCells()[static_cast<size_t>(x + y * 8)].owner; };
    Area(32, 2, 1);
    EXPECT_EQ(owner(0, 1), 1u);
    EXPECT_EQ(owner(1, 1), 1u);
    EXPECT_TRUE(continents.IsRebuildRequested());
    // A colour index past the named colours is no colour.
    Area(32, 1, 5);
    // Two colours were given, so the indices are 0 and 1, and an index of 5 ends as 2, the number
    // of colours, which stands for none. Plot (1, 1) was not listed this time and keeps its 1.
    EXPECT_EQ(owner(0, 1), 2u);
    EXPECT_EQ(owner(1, 1), 1u);
    // The lens goes off again: a later test's frame draws no continent borders.
    Clear(32);
}

// Layer 31 sets no bit in the colouring, model or draw masks, so this flag on the culture borders
// is the visible result of the lens.
TEST_F(WorldViewLensEventTest, TheOwingLensShowsTheCultureBorderFill)
{
    Area(31, 1);
    EXPECT_TRUE(State().cultureBorders.IsFillShown());
    Clear(31);
    EXPECT_FALSE(State().cultureBorders.IsFillShown());
}

// Builds lens art in memory and follows icons through areas, retagging, numbers and fog. The art
// is configured before the view is created again, and the later steps build on the icons placed by
// the first.
TEST_F(WorldViewLensEventTest, LensRecordsReachTheLensModels)
{
    // Art: a yield icon, a district marker and the ten digits, each one model.
    std::string overlays;
    // Appends one overlay element with a single model. The name is used twice, for the overlay
    // that records refer to by hash and for the library entry of its model.
    auto overlay = [&](const std::string& name) {
        overlays += "<Element><m_ChildCollections><Element><m_CollectionName text=\"Model\"/><Element>"
                    "<m_ChildCollections/><m_Name text=\"M\"/><m_Fields><m_Values>"
                    "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" +
                    name +
                    "\"/><m_XLPClass text=\"UILensAsset\"/><m_XLPPath text=\"lens.xlp\"/><m_BLPPackage text=\"lens\"/>"
                    "<m_LibraryName text=\"UILensAsset\"/><m_ParamName text=\"HexModel\"/></Element>"
                    "</m_Values></m_Fields></Element></Element></m_ChildCollections><m_Name text=\"" +
                    name + "\"/><m_Fields><m_Values/></m_Fields></Element>";
    };
    overlay("YIELD_FOOD");
    overlay("DISTRICT");
    for (int d = 0; d <= 9; ++d)
        overlay("MoveCounter_Digit" + std::to_string(d));
    // Static because the resolver hands out its address from a lambda that captures nothing.
    static std::string s_Entry = "entry";
    // Answers with a model entry when the art has the named field and with an empty one when it
    // has not, so models count as found without any package being loaded.
    State().lensModels.System().SetEntryResolver(
        [](const AssetObjects::ValueSet& fields, const char* name, void*) {
            return fields.FindValue(name) ? LensModels::LensModelEntry{&s_Entry, 1} : LensModels::LensModelEntry{};
        },
        nullptr);
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("Overlay", ArtTest::CollectionXml("Overlays", overlays))}, set));
    State().lensModels.System().Configure(set);
    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(8, 6)));
    const LensModels::LensModelSystem& lens = State().lensModels.System();
    // Writes out the layer of each model in a cell, each followed by a space, so "4 " is one icon
    // of layer 4 and an empty cell gives an empty string.
    auto layers = [&](int x, int y) {
        std::string out;
        for (const LensModels::LensModelInstance& instance : *lens.CellOf(x, y))
            out += std::to_string(instance.layer) + " ";
        return out;
    };

    // Yield icons on (1, 1) and (2, 1), a district on (3, 3) (which switches its layer on).
    auto area = Record<SerialEvent::LensUpdateArea>();
    Put<uint32_t>(area, 0, Platform::HashString("YIELD_FOOD"));
    Put<uint8_t>(area, 4, 4);
    Put<uint8_t>(area, 12, 2);
    Put<int32_t>(area, 16, 1);
    Put<int32_t>(area, 20, 1);
    Put<int32_t>(area, 24, 2);
    Put<int32_t>(area, 28, 1);
    Send<SerialEvent::LensUpdateArea>(area);
    EXPECT_EQ(layers(1, 1), "4 ");
    // Placing yield icons does not show them: layer 4 waits for its own switch. The district area
    // further down does switch on layer 48.
    EXPECT_FALSE(lens.IsLayerOn(4));
    Put<uint32_t>(area, 0, Platform::HashString("DISTRICT"));
    Put<uint8_t>(area, 4, 48);
    Put<uint8_t>(area, 12, 1);
    Put<int32_t>(area, 16, 3);
    Put<int32_t>(area, 20, 3);
    Send<SerialEvent::LensUpdateArea>(area);
    EXPECT_EQ(layers(3, 3), "48 ");
    EXPECT_TRUE(lens.IsLayerOn(48));

    // The city-yield layer takes the icons of its plots; its whole-layer clear gives every one back.
    Put<uint32_t>(area, 0, 0);
    Put<uint8_t>(area, 4, 47);
    Put<uint8_t>(area, 12, 2);
    Put<int32_t>(area, 16, 1);
    Put<int32_t>(area, 20, 1);
    Put<int32_t>(area, 24, 2);
    Put<int32_t>(area, 28, 1);
    Send<SerialEvent::LensUpdateArea>(area);
    // Exactly two entries across both cells show that the icons were retagged; adding new ones
    // would have left the 4s next to the 47s.
    EXPECT_EQ(layers(1, 1) + layers(2, 1), "47 47 ");
    auto clear = Record<SerialEvent::LensClear>();
    clear.m_uLayer = 47;
    clear.m_bWholeLayer = 1;
    Send<SerialEvent::LensClear>(clear);
    EXPECT_EQ(layers(1, 1) + layers(2, 1), "4 4 ");

    // Numbers: one digit per decimal place; a negative number places nothing.
    for (auto [number, count] : {std::pair<int32_t, size_t>{7, 1}, {120, 3}, {-1, 0}})
    {
        auto r = Record<SerialEvent::AddNumberToPath>();
        r.m_iNumber = number;
        r.m_iX = 5;
        r.m_iY = 4;
        Send<SerialEvent::AddNumberToPath>(r);
        EXPECT_EQ(lens.CellOf(5, 4)->size(), count) << number;
        auto wipe = Record<SerialEvent::LensClear>();
        // Layer 50 holds the path numbers. Wiping it after each number lets the next one start
        // from an empty cell, or the counts would add up.
        wipe.m_uLayer = 50;
        wipe.m_bWholeLayer = 1;
        Send<SerialEvent::LensClear>(wipe);
    }

    // Visibility: the new local player hides the icons until its plots are seen again.
    PlotVisibilityMap::Get().Create(8, 6);
    auto changed = Record<GameCoreEvent::LocalPlayerChanged>();
    Send<GameCoreEvent::LocalPlayerChanged>(changed);
    EXPECT_EQ((*lens.CellOf(1, 1))[0].Visibility(), 0u);
    auto seen = Record<GameCoreEvent::PlotVisibilityChanged>();
    PutPlot(seen, 8, 1, 1);
    Put<int32_t>(seen, 16, 1);
    PutPlot(seen, 20, -9999, -9999);
    Put<int32_t>(seen, 28, 2);
    Send<GameCoreEvent::PlotVisibilityChanged>(seen);
    // One plot was revealed with 1. The icon on it takes that state, while its neighbour on (2, 1)
    // stays hidden from the change of player.
    EXPECT_EQ((*lens.CellOf(1, 1))[0].Visibility(), 1u);
    EXPECT_EQ((*lens.CellOf(2, 1))[0].Visibility(), 0u);
    PlotVisibilityMap::Get().Release();
    State().lensModels.System().SetEntryResolver(nullptr, nullptr);
}

// Runs a wonder reveal once with the yield icons off and once with them on. The reveal hides them
// in either case, so it has to remember the earlier state to restore the right one.
TEST_F(WorldViewLensEventTest, WonderRevealHidesYieldIconsOnlyWhenShown)
{
    for (bool shown : {false, true})
    {
        SCOPED_TRACE(shown);
        // Bit 4 is the yield layer. It is set directly, without a lens event, so each pass starts
        // from a known state.
        State().lensModels.System().layersOn = shown ? uint64_t{1} << 4 : 0;
        auto begin = Record<LocalMachineEvent::BeginWonderReveal>();
        Send<LocalMachineEvent::BeginWonderReveal>(begin);
        EXPECT_EQ(State().units.GetRevealBits() & 1u, 1u);
        EXPECT_FALSE(State().lensModels.System().IsLayerOn(4));
        auto end = Record<LocalMachineEvent::EndWonderReveal>();
        Send<LocalMachineEvent::EndWonderReveal>(end);
        EXPECT_EQ(State().units.GetRevealBits() & 1u, 0u);
        // With the icons off beforehand the end of the reveal must not switch them on.
        EXPECT_EQ(State().lensModels.System().IsLayerOn(4), shown);
    }
}

// Checks where the selection effect plays for world positions, for plots and for numbers that are
// not finite, and that clearing the lens stops it. Effect and stop lines both begin with "0 41",
// the key that ties them together.
TEST_F(WorldViewLensEventTest, SelectionEffectIsKeyedSoClearingTheLensStopsIt)
{
    // The world flag tells how to read the position: as floats when it is set, and as the bits of
    // two plot integers when it is 0. The height travels as raw bits in an integer field, hence
    // the copy.
    auto position = [](uint8_t layer, uint8_t world, float x, float y, float z) {
        auto r = Record<SerialEvent::LensUpdateSelectedPosition>();
        r.m_uLayer = layer;
        r.m_bValueB = world;
        r.m_fX = x;
        r.m_fY = y;
        std::memcpy(&r.m_iValueC, &z, sizeof z);
        Send<SerialEvent::LensUpdateSelectedPosition>(r);
    };
    position(41, 1, 10.0f, 20.0f, 3.0f);
    EXPECT_EQ(NewEffects(true), (MapLines{"0 41 UNIT_SELECTED 10 20 3 1 0"})) << "keyed by its layer, not fog-tested";
    // Layer 40 is not the selection layer, so the same position must neither start nor stop
    // anything.
    position(40, 1, 10.0f, 20.0f, 3.0f);
    EXPECT_EQ(NewEffects(), MapLines{});
    EXPECT_EQ(NewStops(), MapLines{});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    position(41, 1, nan, 20.0f, 3.0f);
    position(41, 1, 1.0f, std::numeric_limits<float>::infinity(), 3.0f);
    EXPECT_EQ(NewEffects().size(), 0u) << "a non-finite world position plays nothing";
    // With the flag off the same NaN is just a bit pattern for an integer, so the position counts
    // as a plot and the effect is posted.
    position(41, 0, nan, 1e30f, 0.0f);
    position(41, 0, 1e30f, -1e30f, 0.0f);
    EXPECT_EQ(NewEffects(), (MapLines{"0 41 UNIT_SELECTED", "0 41 UNIT_SELECTED"}))
        << "a plot from any bits is still a plot";
    // A plot is posted as two 32-bit integers in the position's bytes: the effect plays at it.
    auto plot = Record<SerialEvent::LensUpdateSelectedPosition>();
    plot.m_uLayer = 41;
    const int32_t xy[2] = {3, 4};
    std::memcpy(&plot.m_fX, &xy[0], 4);
    std::memcpy(&plot.m_fY, &xy[1], 4);
    Send<SerialEvent::LensUpdateSelectedPosition>(plot);
    float centre[3];
    PlotWorldPosition(3, 4, centre);
    char expected[128];
    // Formats the plot's centre with %g to match the trace text, including the trailing "1 0" that
    // the world position produced above.
    std::snprintf(expected, sizeof expected, "0 41 UNIT_SELECTED %g %g %g 1 0", centre[0], centre[1], centre[2]);
    EXPECT_EQ(NewEffects(true), (MapLines{expected}));
    EXPECT_EQ(NewStops(), MapLines{});
    Clear(41);
    // Several effects were posted under this key, and one clear gives a single stop line.
    EXPECT_EQ(NewStops(), (MapLines{"0 41"}));
    EXPECT_EQ(NewEffects(), MapLines{}) << "clearing plays nothing new";
}

// Sends combat, clear and range records in which part of the content is unusable, and checks that
// the valid part still takes effect.
TEST_F(WorldViewLensEventTest, CombatantsHighlightsAndFocusTakeOnlyWhatIsValid)
{
    auto combat = Record<SerialEvent::CombatVisBegin>();
    for (int i = 0; i < 4; ++i)
        Put<uint64_t>(combat, static_cast<size_t>(i) * 8, 0xFFFFFFFF0000FFFFull);
    // The four ids fill bytes 0 to 31, and the word at 32 has one visibility bit for each, so 0xF
    // asks for all four.
    Put<uint32_t>(combat, 32, 0xF);
    Send<SerialEvent::CombatVisBegin>(combat);
    EXPECT_EQ(Only(Take(), {"UnitContext"}), MapLines{}) << "four invalid ids";
    {
        UnitArtDefinitions art;
        UnitContextTest::Configure(art);
        // The units now point at art local to this block. The added units are removed and the
        // regular art is loaded again before the block ends, so nothing is left pointing at it.
        State().units.Load(&art, nullptr);
        for (uint64_t id : {0x0000000500000001ull, 0x0000000600000001ull})
            ASSERT_NE(State().units.AddUnit(0, id, 0, 0, 0, 0, 0, 0, 0, 0), -1);
        Put<uint64_t>(combat, 0, 0x0000000500000001ull);
        Put<uint64_t>(combat, 8, 0x0000000600000001ull);
        // The value 2 sets bit 1 alone, so the second id becomes visible and the first is hidden.
        // Slots 2 and 3 still hold the invalid ids from before.
        Put<uint32_t>(combat, 32, 0x2);
        Send<SerialEvent::CombatVisBegin>(combat);
        EXPECT_FALSE(State().units.Find(0x0000000500000001ull)->visible) << "its bit is clear";
        EXPECT_TRUE(State().units.Find(0x0000000600000001ull)->visible);
        for (uint64_t id : {0x0000000500000001ull, 0x0000000600000001ull})
            State().units.RemoveUnit(0, id, false);
        State().units.Load(&UnitArtDefinitions::Get(), &State().worldVis);
    }

    // A clear record counting 255 plots reads only the 64 it holds.
    Clear(4, 255);

    // The attack-range pairs become arrows (a pair off the map is dropped); focusing the target
    // builds its arc; unfocusing forgets the focus.
    RangeArrowArt art;
    art.nameHash = Platform::HashString("DefaultRangeArrows");
    art.texture = 4;
    State().rangeArrows.ArtResources().arts = {art};
    auto pairs = Record<SerialEvent::LensUpdateArea>();
    Put<uint8_t>(pairs, 4, 46);
    Put<uint8_t>(pairs, 13, 2);
    // Each row is a from plot and a to plot. The second ends at row 60, off the map, so one arrow
    // is expected from the two pairs.
    const int32_t links[2][4] = {{1, 1, 2, 3}, {1, 1, 2, 60}};
    for (size_t i = 0; i < 2; ++i)
        for (size_t k = 0; k < 4; ++k)
            Put<int32_t>(pairs, 528 + 24 * i + 4 + 4 * k, links[i][k]);
    // The coordinates were written behind each link's four-byte hash, so the first pair begins at
    // 528 + 4 = 532.
    Send<SerialEvent::LensUpdateArea>(pairs);
    ASSERT_EQ(State().rangeArrows.System().GetArrows().size(), 1u);
    auto focus = Record<SerialEvent::LensFocusHex>();
    focus.m_uLayer = 46;
    focus.m_iX = 2;
    focus.m_iY = 3;
    Send<SerialEvent::LensFocusHex>(focus);
    // The focus packs y into the low half and x into the high half: (2, 3) gives 0x00020003.
    EXPECT_EQ(State().rangeArrows.System().GetFocus(), 3u | 2u << 16);
    // The arc is built in the update and not when the focus event arrives, so this step has to
    // come before the count of triangles is checked.
    State().rangeArrows.Update(0);
    EXPECT_EQ(State().rangeArrows.System().GetArrows()[0].primitiveCount, RangeArrows::kArcTriangles);
    auto unfocus = Record<SerialEvent::LensUnFocusHex>();
    unfocus.m_uLayer = 46;
    Send<SerialEvent::LensUnFocusHex>(unfocus);
    // Sent a second time on purpose: with no focus left it must change nothing.
    Send<SerialEvent::LensUnFocusHex>(unfocus);
    EXPECT_EQ(State().rangeArrows.System().GetFocus(), RangeArrows::kNoFocus);
    Clear(46);
    EXPECT_TRUE(State().rangeArrows.System().GetArrows().empty());
}

// Follows fallout from the events through the list of entries to live effects. An effect lives as
// long as its plot is posted each frame, so the test runs whole frames and looks the effect up by
// its key after each.
TEST_F(WorldViewMapEventTest, FalloutEventsPlayTheFalloutEffectOnTheirPlotsEachFrame)
{
    // The flag at 12 tells whether fallout begins or ends on the plot, so one event type covers
    // both.
    const auto fallout = [](int32_t x, int32_t y, uint8_t on) {
        auto r = Record<GameCoreEvent::WMDFalloutChanged>();
        PutPlot(r, 4, x, y);
        Put<uint8_t>(r, 12, on);
        Send<GameCoreEvent::WMDFalloutChanged>(r);
    };
    fallout(3, 4, 1);
    fallout(5, 1, 1);
    fallout(3, 4, 1);
    fallout(-1, -1, 1);
    fallout(8, 0, 1);
    fallout(5, 1, 0);
    // A copy, not a reference: its entry is still used for the effect's key later on. Of the six
    // events above, the repeated one adds no entry, the two off the map are ignored and (5, 1) is
    // taken out again, which leaves (3, 4).
    const std::vector<WorldView::FalloutContext::Entry> entries = State().fallout.Context().GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The plot index is counted row by row: 4 * 8 + 3 = 35.
    EXPECT_EQ(entries[0].plotIndex, 4u * 8u + 3u);
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(State().createInfo.grid, 3, 4);
    EXPECT_NEAR(entries[0].x, centre.x, 1e-3f);
    EXPECT_NEAR(entries[0].y, centre.y, 1e-3f);

    // Each frame posts the plot's effect, keyed by the fallout and the plot; the fog hides it
    // until the plot is seen.
    RenderView view;
    view.frameTime = 1.0f / 30.0f;
    // Particles that know the fallout's definition, so its effect can start.
    struct Particles
    {
        VFXTesting::FakeParticles fake;
        Particles()
        {
            fake.emitters[EffectArtFixture::ImpactArt::DefinitionKey("NUCLEAR_FALLOUT")] = {1, 0, 0};
            State().effects.SetParticles(&fake);
        }
        ~Particles()
        {
            // The effects are destroyed before the swap, while the fake that started them still
            // exists.
            State().effects.DestroyAll(0);
            State().effects.SetParticles(&State().particleEffects);
        }
    } particles;
    const Graphics::VisualEffectSystem& effects = State().effects;
    // The key is made of the fallout context's address and the plot index, the same pair under
    // which the frame posts the effect. That makes it findable without knowing its slot.
    const Graphics::VFXKey key(&State().fallout.Context(), entries[0].plotIndex, 0, 0);
    // With the game view shown the render runs the effects' step after the update.
    const auto frame = [&view] {
        WorldView_Update(0, view);
        WorldViewInternal::UpdateEffects(State(), 0, view);
    };
    frame();
    EXPECT_LT(effects.FindInstance(key), 0) << "an unseen plot shows no fallout";
    SendVisibility<GameCoreEvent::PlotVisibilityChanged>(3, 4, 2);
    frame();
    const int32_t live = effects.FindInstance(key);
    // A negative index means not found, so this has to be asserted before the value is used as an
    // index.
    ASSERT_GE(live, 0) << "the plot's effect is live after the frame";
    const Graphics::VFXInstance& instance = effects.GetInstance(uint32_t(live));
    EXPECT_EQ(EffectArtFixture::ImpactArt::Get().NameOf(instance.asset), "NUCLEAR_FALLOUT");
    EXPECT_NEAR(instance.position[0], centre.x, 1e-3f);
    EXPECT_NEAR(instance.position[1], centre.y, 1e-3f);
    EXPECT_EQ(instance.hex[0], 3);
    EXPECT_EQ(instance.hex[1], 4);
    // Counts by asset name instead of by key, which would also catch a second effect posted under
    // another key, such as one for the cleared plot (5, 1).
    uint32_t plays = 0;
    for (uint32_t i = 0; i < effects.GetLiveCount(); ++i)
        plays += EffectArtFixture::ImpactArt::Get().NameOf(effects.GetInstance(i).asset) == "NUCLEAR_FALLOUT";
    EXPECT_EQ(plays, 1u) << "one effect for the one plot left";

    // Posted again each frame it stays; once the plot clears it ends with the next frame.
    frame();
    EXPECT_GE(effects.FindInstance(key), 0);
    // Once cleared, the plot is no longer posted, and that alone must end the effect: the test
    // sends no stop of its own.
    fallout(3, 4, 0);
    frame();
    frame();
    EXPECT_LT(effects.FindInstance(key), 0);
    PlotVisibilityMap::Get().Release();
}
