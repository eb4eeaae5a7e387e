// Dynamic-geometry handles, fences along plot edges, the great wall and wall-set districts, on a real dynamic system
// and feature grid; records are read back from the dynamic system right after each build.
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "ZhqModelFramework/ModelDrawData.h"
#include "Graphics/WorldView/Landmarks/FencingSystem.h"
#include "Graphics/WorldView/Landmarks/GreatWallSystem.h"
#include "Graphics/WorldView/Landmarks/Tests/DynamicGeometryFixture.h"
#include "Graphics/WorldView/Landmarks/WallSetDistrictLayout.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace FenceAndGreatWallTests
{
using namespace WorldView;
using DynamicGeometryFixture::DynGeoFixture;
using DynamicGeometryFixture::LogCapture;
using DynamicGeometryFixture::N;
using DynamicGeometryFixture::P;

// The kinds are shifted into place here, so a test can OR edge bits onto one in a single word, as
// kLand | (1u << 2) does.
constexpr uint32_t kLand = FeatureFlags::kLand << FeatureFlags::kKindShift;
constexpr uint32_t kWater = FeatureFlags::kWater << FeatureFlags::kKindShift;
constexpr uint32_t kMountain = FeatureFlags::kMountain << FeatureFlags::kKindShift;

float Distance(ZhqVector2 a, ZhqVector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
ZhqVector2 Flat(ZhqVector3 p)
{
    return {p.x, p.y};
}
// Distance of p from the line through a and b.
float FromLine(ZhqVector2 p, ZhqVector2 a, ZhqVector2 b)
{
    // The cross product is the area of the parallelogram on ab and a-to-p; divided by the length
    // of ab it leaves the height of p above the line. For a = (0, 0), b = (10, 0), p = (4, 3) that
    // is 30 / 10 = 3. The points a and b must differ, or the division yields no usable number.
    const ZhqVector2 ab = b - a;
    return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / std::hypot(ab.x, ab.y);
}

// A map of land (some plots of other kinds), its feature grid built, and the handle system.
struct MapFixture
{
    MapFixture(int32_t width, int32_t height, bool wraps, std::vector<std::pair<uint64_t, uint32_t>> flags = {},
               float plotWidth = 64.0f)
        : map{width, height, wraps}
    {
        FeatureGridMap gridMap;
        WorldGrid::Init(gridMap.grid, {width, height}, wraps, plotWidth);
        gridMap.width = width;
        gridMap.height = height;
        gridMap.wraps = wraps;
        grid.Create(gridMap, nullptr);
        // Plain land goes down first, so that the list needs to name just the plots that differ
        // and is free to overwrite them.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                grid.SetPlotFlags(x, y, kLand, 0);
        // One 32-bit word per plot carries both flag words: the upper half goes to the first, the
        // lower half to the second, neither shifted. From kLand | (1u << 2) the second word gets
        // 4, the bit of edge 2.
        for (const auto& [plot, word] : flags)
            grid.SetPlotFlags(DynGeoPlotX(plot), DynGeoPlotY(plot), word & 0xFFFF0000u, word & 0xFFFFu);
        // The order matters: the flags are complete before the edges are linked and the grid is
        // built, so both steps work on the final kinds.
        grid.LinkEdges();
        grid.Build();
        visuals.Link(&dyn.system);
    }
    // Runs while dyn is still alive, since a destructor's body comes before the destruction of the
    // members. The bodies of the derived fixtures' destructors run earlier still, so fences and
    // walls are shut down before the handles they use.
    ~MapFixture() { visuals.Shutdown(); }

    // Declared first so that it is destroyed last: visuals is linked to the address of dyn.system
    // and must not outlive it.
    DynGeoFixture dyn;
    DynamicMapInfo map;
    FeatureGrid grid;
    DynGeoVisSystem visuals;
};

// Adds a fencing system on top of the map. The base is fully constructed by the time the
// constructor's body hands out the addresses of its grid and visuals.
struct FenceFixture : MapFixture
{
    FenceFixture(int32_t width, int32_t height, bool wraps, std::vector<std::pair<uint64_t, uint32_t>> flags = {},
                 float plotWidth = 64.0f)
        : MapFixture(width, height, wraps, std::move(flags), plotWidth)
    {
        fences.Create(map, &grid, nullptr, &visuals);
    }
    ~FenceFixture() { fences.Shutdown(); }
    void Fence(uint64_t plot, uint32_t type = N("Castle")) { fences.AddFence(plot, type, N("DEFAULT"), 1, 2, 0, 0); }
    // Null both for a plot without a cell and for a cell without a handle, so a caller has to test
    // the result before reading records.
    const DynGeoVis* Vis(uint64_t plot) const
    {
        const FenceCell* cell = fences.CellAt(plot);
        return cell ? cell->vis : nullptr;
    }
    // Gives 0 for no cell, no handle and an empty handle alike. A test that expects 0 and cares
    // which it is has to ask HasFence or CellAt as well.
    uint32_t Runs(uint64_t plot) const { return Vis(plot) ? Vis(plot)->wallRunCount : 0; }
    uint32_t Posts(uint64_t plot) const { return Vis(plot) ? Vis(plot)->towerCount : 0; }
    FencingSystem fences;
};

// ---- Handles.

TEST(DynGeoVisSystem, EraAndStateChangesReapplyOnlyWhenTheyDiffer)
{
    MapFixture f(4, 4, false);
    DynGeoVis* vis = f.visuals.Create(N("Castle"), false);
    // The runs exist before the era is set, so SetEra has to reach records already made, not just
    // note the era for later ones.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.visuals.AddWallRun(vis, DynGeoFixture::Line(0, 0, 10, 0)));
    f.visuals.SetEra(vis, N("ERA_ANCIENT"));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vis->Run(i)->era, N("ERA_ANCIENT"));
        EXPECT_TRUE(vis->Run(i)->flags & kDynGeoRefit);
        // Cleared by hand, because the flag left by the first SetEra would otherwise still be
        // there and hide whether the second call set it again. The cast is needed as ~ widens the
        // value to int.
        vis->Run(i)->flags &= static_cast<uint8_t>(~kDynGeoRefit);
    }
    f.visuals.SetEra(vis, N("ERA_ANCIENT"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(vis->Run(i)->flags & kDynGeoRefit) << "the same era re-applies nothing";
    // The refit flags are clear at this point, so those found below can only come from the state
    // change.
    f.visuals.SetState(vis, kDynGeoPillaged);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(vis->Run(i)->flags & kDynGeoRefit) << "a state change re-fits run " << i;
        EXPECT_EQ(vis->Run(i)->state, kDynGeoPillaged);
    }
}

// The fade pair belongs to the handle and the records point to it, so a new ramp reaches them
// without being copied. The visibility level is held in flag bits of the record itself and has to
// be written there, which is why the tower is checked again after the second change.
TEST(DynGeoVisSystem, VisibilityRampsTheFadePairAndReachesTheRecords)
{
    MapFixture f(4, 4, false);
    DynGeoVis* vis = f.visuals.Create(N("Castle"), true);
    // Level 2 ramps the model from 0 to 1 and the fog to 0; level 1 further down runs the other
    // way, model 1 to 0 and fog to 1.
    f.visuals.SetVisibility(vis, 2, 0.5f, 1.0f);
    ASSERT_NE(vis->fade, nullptr);
    EXPECT_EQ(vis->fade->model.from, 0.0f);
    EXPECT_EQ(vis->fade->model.to, 1.0f);
    EXPECT_EQ(vis->fade->fog.to, 0.0f);
    // Added after the visibility was set, so a new record has to take over the handle's present
    // level and fade pair.
    ASSERT_TRUE(f.visuals.AddTower(vis, kTowerKindTower, {1, 2, 3}, {1, 0}));
    EXPECT_EQ(vis->TowerAt(0)->fade, vis->fade);
    EXPECT_EQ(vis->TowerAt(0)->flags & kDynGeoVisibilityMask, 2);
    // This flag reflects the true passed to Create.
    EXPECT_TRUE(vis->TowerAt(0)->flags & kDynGeoPlotFlag);
    f.visuals.SetVisibility(vis, 1, 0.0f, 1.0f);
    EXPECT_EQ(vis->fade->model.from, 1.0f);
    EXPECT_EQ(vis->fade->model.to, 0.0f);
    EXPECT_EQ(vis->fade->fog.to, 1.0f);
    EXPECT_EQ(vis->TowerAt(0)->flags & kDynGeoVisibilityMask, 1);
}

TEST(DynGeoVisSystem, ReleasedHandlesIgnoreEverythingAndAreFreedOnce)
{
    MapFixture f(4, 4, false);
    DynGeoVis* vis = f.visuals.Create(N("Castle"), false);
    ASSERT_TRUE(f.visuals.AddWallRun(vis, DynGeoFixture::Line(0, 0, 10, 0)));
    // The record's address is kept because the handle is about to go. It can still be read after
    // the release, as no frame of the dynamic system runs in this test.
    WallRun* run = vis->Run(0);
    f.visuals.Release(vis);
    // The second release comes before the first has been carried out by Update, which is when a
    // handle could be queued for freeing twice.
    f.visuals.Release(vis);
    EXPECT_FALSE(f.visuals.AddTower(vis, kTowerKindTower, {}, {1, 0})) << "released, before the update";
    f.visuals.SetEra(vis, N("ERA_ANCIENT"));
    EXPECT_EQ(run->era, 0u);
    // Release just marks the handle; it stays counted as live until Update frees it.
    EXPECT_EQ(f.visuals.LiveCount(), 1u);
    f.visuals.Update();
    EXPECT_EQ(f.visuals.LiveCount(), 0u) << "freed once";
    EXPECT_EQ(run->wallSet, 0u) << "its run hidden for deletion";
    DynGeoVis* again = f.visuals.Create(N("Castle"), false);
    EXPECT_EQ(again, vis) << "the freed handle is reused";
    // A leftover of the double release would strike here and free the handle that has just been
    // given out again, so the count must stay at 1.
    f.visuals.Update();
    EXPECT_EQ(f.visuals.LiveCount(), 1u);
    // Null handles are ignored by every operation.
    f.visuals.Release(nullptr);
    f.visuals.Clear(nullptr);
    EXPECT_FALSE(f.visuals.AddWallRun(nullptr, DynGeoFixture::Line(0, 0, 1, 0)));
    EXPECT_EQ(f.visuals.GetWallHeight(nullptr), 0.0f);
}

TEST(DynGeoVisSystem, GrowthKeepsRunsInFrontAndTowersBehindAndStopsAt254)
{
    MapFixture f(4, 4, false);
    LogCapture log;
    DynGeoVis* vis = f.visuals.Create(N("Castle"), false);
    f.visuals.Reserve(vis, 4);
    ASSERT_EQ(vis->capacity, 4);
    // Runs and towers are added in turn, so that each kind has to keep its own order while the
    // other grows. The end points 10 and 20 tell the runs apart, the kinds tell the towers apart.
    ASSERT_TRUE(f.visuals.AddWallRun(vis, DynGeoFixture::Line(0, 0, 10, 0)));
    ASSERT_TRUE(f.visuals.AddTower(vis, kTowerKindTower, {1, 0, 0}, {1, 0}));
    ASSERT_TRUE(f.visuals.AddWallRun(vis, DynGeoFixture::Line(0, 0, 20, 0)));
    ASSERT_TRUE(f.visuals.AddTower(vis, kTowerKindGate, {2, 0, 0}, {1, 0}));
    // The fifth record no longer fits the reserved 4 and forces the growth, with two runs and two
    // towers already in place to be moved.
    ASSERT_TRUE(f.visuals.AddTower(vis, kTowerKindBuildingTower, {3, 0, 0}, {1, 0}));
    EXPECT_EQ(vis->capacity, 10) << "4 x 2 + 2";
    EXPECT_EQ(vis->Run(0)->curve.points.back().x, 10.0f);
    EXPECT_EQ(vis->Run(1)->curve.points.back().x, 20.0f);
    EXPECT_EQ(vis->TowerAt(0)->kind, kTowerKindTower);
    EXPECT_EQ(vis->TowerAt(1)->kind, kTowerKindGate);
    EXPECT_EQ(vis->TowerAt(2)->kind, kTowerKindBuildingTower);

    f.visuals.Clear(vis);
    EXPECT_EQ(vis->wallRunCount + vis->towerCount, 0);
    for (uint32_t i = 0; i < DynGeoVisSystem::kMaxRecords; ++i)
        ASSERT_TRUE(f.visuals.AddTower(vis, kTowerKindTower, {}, {1, 0})) << i;
    // Counted with the handle full, so that the two refused calls below can be shown to leave no
    // ownerless record in the dynamic system.
    const uint32_t towers = f.dyn.system.GetCounts().towers;
    // Empties the log, so that the count at the end covers just the two refusals.
    log.Take();
    EXPECT_FALSE(f.visuals.AddTower(vis, kTowerKindTower, {}, {1, 0})) << "the 255th";
    EXPECT_FALSE(f.visuals.AddWallRun(vis, DynGeoFixture::Line(0, 0, 1, 0)));
    EXPECT_EQ(f.dyn.system.GetCounts().towers, towers) << "no record made";
    // The limit is itself a step of the growth rule: doubling and adding 2 from 0 gives 2, 6, 14,
    // 30, 62, 126 and 254.
    EXPECT_EQ(vis->capacity, 254);
    EXPECT_EQ(log.Take().size(), 1u) << "one line per handle";
}

TEST(DynGeoVisSystem, WallHeightIsTheTopOfTheLongestPiece)
{
    MapFixture f(4, 4, false);
    DynGeoVis* castle = f.visuals.Create(N("Castle"), false);
    f.visuals.SetEra(castle, N("DEFAULT"));
    // The mountain test of the great wall relies on this height of 2 to know where the climb may
    // end.
    EXPECT_EQ(f.visuals.GetWallHeight(castle), 2.0f);
    DynGeoVis* unknown = f.visuals.Create(N("NoSuchWalls"), false);
    EXPECT_EQ(f.visuals.GetWallHeight(unknown), 0.0f);
}

// ---- Fences.

TEST(FencingSystem, ASinglePlotGetsSixInsetEdgeRunsWithEndPosts)
{
    // (3, 2) is an inner plot of the 8 x 6 map, so its six neighbours exist and none of them is
    // fenced.
    FenceFixture f(8, 6, false);
    const uint64_t plot = P(3, 2);
    f.Fence(plot);
    // AddFence only records the request; the runs and posts are made by Update, so reading the
    // handle earlier would show none.
    f.fences.Update();
    const DynGeoVis* vis = f.Vis(plot);
    ASSERT_NE(vis, nullptr);
    ASSERT_EQ(vis->wallRunCount, 6);
    EXPECT_EQ(vis->towerCount, 6) << "an end post each, no start posts";
    const ZhqVector2 centre = f.grid.GetPlotCentre(3, 2);
    // With no edge left out, run j belongs to edge j. Once an edge is skipped the later runs move
    // up: in the shared-edge test below run 0 is edge 1.
    for (int32_t j = 0; j < 6; ++j)
    {
        const std::vector<ZhqVector3>& points = vis->Run(j)->curve.points;
        // Each quadratic segment adds two points and the last end adds one, so n segments make 2n
        // + 1 points, always an odd number: 3 segments make 7.
        ASSERT_EQ(points.size() % 2, 1u) << "quadratic segments";
        // Reversed: the run starts at the inset of corner j + 1 and ends at that of corner j.
        const ZhqVector2 a = f.grid.GetCorner(3, 2, j), b = f.grid.GetCorner(3, 2, (j + 1) % 6);
        for (const auto& [point, corner] : {std::pair{points.back(), a}, std::pair{points.front(), b}})
        {
            // The band limits only how far the end lies from its corner. A point pushed outwards
            // by the same amount would pass it too, so the distance to the centre settles the
            // side.
            const float inset = Distance(Flat(point), corner);
            EXPECT_GE(inset, 3.5f) << j;
            EXPECT_LE(inset, 6.5f) << j;
            EXPECT_LT(Distance(Flat(point), centre), Distance(corner, centre)) << "pulled inwards";
        }
        const Tower* post = vis->TowerAt(j);
        EXPECT_EQ(post->kind, kTowerKindTower);
        EXPECT_NEAR(post->position.x, points.front().x, 1e-4f);
        EXPECT_NEAR(post->position.y, points.front().y, 1e-4f);
        // The post looks from the plot's centre through the corner, not along the normal of the
        // edge. The corner is b, number j + 1, because the reversed run starts there.
        const ZhqVector2 outward = DynGeoNormalise(b - centre);
        EXPECT_NEAR(post->facing.x, outward.x, 1e-3f);
        EXPECT_NEAR(post->facing.y, outward.y, 1e-3f);
    }
}

TEST(FencingSystem, EdgesFlaggedInTheSecondWordAndWaterPlotsStayUnfenced)
{
    // The lower half of the first word is 4, so edge 2 of (3, 2) is left out and five runs remain.
    // The two plots lie two rows apart, so neither changes the other's count.
    FenceFixture f(8, 6, false, {{P(3, 2), kLand | (1u << 2)}, {P(5, 4), kWater}});
    f.Fence(P(3, 2));
    f.Fence(P(5, 4));
    f.fences.Update();
    EXPECT_EQ(f.Runs(P(3, 2)), 5u);
    EXPECT_EQ(f.Runs(P(5, 4)), 0u) << "not a land plot: the handle keeps its (no) records";
    // The request is kept even though nothing is drawn for it, so fenced and visible are two
    // different questions.
    EXPECT_TRUE(f.fences.HasFence(P(5, 4), N("Castle")));
}

TEST(FencingSystem, ASegmentOfNineUnitsSplitsIntoThreeParts)
{
    // Plots whose edge 0 is about 9 units long (anything over 8 and up to 12 splits alike).
    FenceFixture f(6, 6, false, {}, 15.6f);
    const float length = Distance(f.grid.GetCorner(2, 2, 0), f.grid.GetCorner(2, 2, 1));
    ASSERT_GT(length, 8.0f);
    ASSERT_LE(length, 9.0f);
    // An outline of two points is a single straight segment, so the points counted below come from
    // the splitting alone.
    ASSERT_EQ(f.grid.GetEdgeOutline(f.grid.GetCell(2, 2), 0).count, 2u);
    f.Fence(P(2, 2));
    f.fences.Update();
    ASSERT_EQ(f.Runs(P(2, 2)), 6u);
    // Three parts for lengths over 8 and up to 12 means parts of at most 4 units: a length near 9
    // needs three. Each part gives two points, and the end point makes 2 x 3 + 1 = 7.
    EXPECT_EQ(f.Vis(P(2, 2))->Run(0)->curve.points.size(), 7u) << "6 points plus the final one";
}

TEST(FencingSystem, SharedEdgesStayOpenAndTheEndsBendAlongThem)
{
    FenceFixture f(8, 6, false);
    int32_t nx, ny;
    FeatureGrid::NeighbourPlot(3, 2, 0, nx, ny);
    f.Fence(P(3, 2));
    f.Fence(P(nx, ny));
    f.Fence(P(3, 4), N("OtherFence")); // not a neighbour of either
    f.fences.Update();
    // Edge 0 faces a fenced plot of the same type and is skipped, so runs 0 to 4 stand for edges 1
    // to 5.
    ASSERT_EQ(f.Runs(P(3, 2)), 5u);
    EXPECT_EQ(f.Runs(P(nx, ny)), 5u);
    // Edge 1 (the first run) meets the shared edge 0 at corner 1: its last point is pulled
    // along edge 0, and a river there would put a start post.
    const ZhqVector2 c0 = f.grid.GetCorner(3, 2, 0), c1 = f.grid.GetCorner(3, 2, 1);
    // Runs are stored reversed, so back() is the end at the edge's lower corner, here corner 1,
    // and front() the end at the next corner, which for edge 5 is corner 0.
    const ZhqVector3 end = f.Vis(P(3, 2))->Run(0)->curve.points.back();
    EXPECT_LT(FromLine(Flat(end), c0, c1), 0.01f) << "bent along the shared edge";
    // Edge 5 (the last run) meets it at corner 0.
    const ZhqVector3 start = f.Vis(P(3, 2))->Run(4)->curve.points.front();
    EXPECT_LT(FromLine(Flat(start), c0, c1), 0.01f);
    // Unbent, an end is pulled towards the centre, well off the edge's line.
    EXPECT_GT(FromLine(Flat(f.Vis(P(3, 2))->Run(2)->curve.points.back()), c0, c1), 1.0f);
    // A second type on a fenced plot is ignored.
    f.fences.AddFence(P(3, 2), N("OtherFence"), 0, 1, 2, 0, 0);
    // A plot holds one fence type: the first stays until it is removed, and the later request
    // leaves no trace.
    EXPECT_FALSE(f.fences.HasFence(P(3, 2), N("OtherFence")));
    EXPECT_TRUE(f.fences.HasFence(P(3, 2), N("Castle")));
}

TEST(FencingSystem, RemovingAPlotRebuildsItsNeighboursAroundTheNewBoundary)
{
    FenceFixture f(8, 6, false);
    // Index 0 is the middle plot and 1 to 6 are the ring around it, which is why the loops over
    // the ring start at 1.
    std::vector<uint64_t> park = {P(3, 2)};
    for (int32_t d = 0; d < 6; ++d)
    {
        int32_t nx, ny;
        FeatureGrid::NeighbourPlot(3, 2, d, nx, ny);
        park.push_back(P(nx, ny));
    }
    for (const uint64_t plot : park)
        f.Fence(plot);
    f.fences.Update();
    EXPECT_EQ(f.Runs(P(3, 2)), 0u);
    // A ring plot touches the middle and its two neighbours in the ring, so 6 - 3 = 3 of its edges
    // are open. Once the middle is gone a fourth one opens.
    for (size_t i = 1; i < park.size(); ++i)
        EXPECT_EQ(f.Runs(park[i]), 3u) << i;
    // The counter runs on over all updates, so the test compares differences. The removed plot
    // itself does not count as rebuilt, its cell is freed instead.
    const uint32_t rebuilt = f.fences.CellsRebuilt();
    f.fences.RemoveFence(P(3, 2), N("Castle"));
    EXPECT_FALSE(f.fences.HasFence(P(3, 2), N("Castle")));
    f.fences.Update();
    EXPECT_EQ(f.fences.CellAt(P(3, 2)), nullptr) << "the empty cell is freed";
    EXPECT_EQ(f.fences.CellsRebuilt() - rebuilt, 6u) << "only the neighbours";
    for (size_t i = 1; i < park.size(); ++i)
        EXPECT_EQ(f.Runs(park[i]), 4u) << i;
    // The removed plot's handle was only released by the fencing system; it takes this update to
    // bring the live count from 7 down to 6.
    f.visuals.Update();
    EXPECT_EQ(f.visuals.LiveCount(), 6u);
    f.fences.Update();
    EXPECT_EQ(f.fences.CellsRebuilt() - rebuilt, 6u) << "nothing dirty, nothing rebuilt";
}

TEST(FencingSystem, SetterOnAnUnfencedPlotAddsTheFence)
{
    FenceFixture f(8, 6, false);
    // Set before the first build, so the state has to be stored with the new fence and passed on
    // to the runs when Update makes them.
    f.fences.SetFenceState(P(1, 1), N("Castle"), kDynGeoPillaged);
    EXPECT_TRUE(f.fences.HasFence(P(1, 1), N("Castle")));
    f.fences.Update();
    ASSERT_EQ(f.Runs(P(1, 1)), 6u);
    EXPECT_EQ(f.Vis(P(1, 1))->Run(0)->state, kDynGeoPillaged);
}

TEST(FencingSystem, HostileRequestsGiveClearResults)
{
    // Off the map: ignored by every operation; across the x seam neighbours wrap.
    FenceFixture f(8, 6, true);
    // One plot just past each side of the map, and one far outside. The map wraps in x, yet -1 and
    // 8 are still refused as plots: wrapping applies to looking up neighbours, not to the plot a
    // caller names.
    for (const uint64_t plot : {P(-1, 0), P(8, 0), P(0, -1), P(0, 6), P(0x7FFFFFFF, 0x7FFFFFFF)})
    {
        f.Fence(plot);
        f.fences.SetFenceVisibility(plot, N("Castle"), 2, 0, 0);
        f.fences.RemoveFence(plot, N("Castle"));
        EXPECT_FALSE(f.fences.HasFence(plot, N("Castle")));
    }
    f.fences.AddFence(P(2, 2), 0, 0, 1, 2, 0, 0);
    EXPECT_EQ(f.fences.CellAt(P(2, 2)), nullptr) << "type 0 is no fence";
    // Columns 0 and 7 are the two ends of a row of 8, so these plots touch only across the seam.
    f.Fence(P(0, 2));
    f.Fence(P(7, 2));
    f.Fence(P(4, 4), N("NoSuchWallSet")); // no art: records made, drawn invisible by the builds
    f.fences.Update();
    EXPECT_EQ(f.Runs(P(0, 2)), 5u) << "shares its edge 3 across the seam";
    EXPECT_EQ(f.Runs(P(7, 2)), 5u);
    EXPECT_EQ(f.Runs(P(4, 4)), 6u);
    // The frames run the builds over the type without art; coming through them is the whole check.
    f.dyn.Frame();
    f.dyn.Frame();
}

TEST(FencingSystem, AParkOfFiveHundredPlotsFencesOnlyItsRim)
{
    // A park of 500 plots: the inner plots fence nothing, the whole updates at once.
    FenceFixture big(25, 20, false);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 25; ++x)
            big.Fence(P(x, y));
    big.fences.Update();
    EXPECT_EQ(big.fences.FencedPlots(), 500u);
    EXPECT_EQ(big.Runs(P(12, 10)), 0u);
    EXPECT_GT(big.Runs(P(0, 0)), 0u);
    // Each rim edge belongs to one plot, so the runs can be summed without counting an edge twice.
    uint32_t runs = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 25; ++x)
            runs += big.Runs(P(x, y));
    // Off-map neighbours are no fence: every edge on the rim is fenced.
    uint32_t rim = 0;
    // Counts the pairs of plot and direction that lead off the map. The 500 plots have 3000 sides;
    // 24 x 20 = 480 pairs touch within rows and 49 x 19 = 931 between rows, which leaves 3000 - 2
    // x 1411 = 178.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 25; ++x)
            for (int32_t d = 0; d < 6; ++d)
                rim += DynGeoNeighbourIndex(big.map, x, y, d) < 0 ? 1 : 0;
    EXPECT_EQ(runs, rim);
}

// ---- The great wall.

struct WallFixture : MapFixture
{
    // The map never wraps here. The height sampler is passed by address and stays the caller's, so
    // it must outlive the fixture; a test declares it first.
    WallFixture(int32_t width, int32_t height, std::vector<std::pair<uint64_t, uint32_t>> flags = {},
                const Engine::TerrainHeightSampler* heights = nullptr)
        : MapFixture(width, height, false, std::move(flags))
    {
        walls.Create(&visuals, map, heights, &grid);
    }
    ~WallFixture() { walls.Shutdown(); }
    // The owner is set along with the wall because walls link up only with those of the same
    // owner. The default of 1 makes neighbouring walls join.
    void Wall(uint64_t plot, uint32_t owner = 1)
    {
        walls.AddWall(plot, N("Castle"));
        walls.SetOwner(plot, owner);
    }
    // Follows the cell and its handle without a check, so it is meant for plots that have a wall.
    // For plots without one, use HasWall.
    const DynGeoVis& Vis(uint64_t plot) const { return *walls.CellAt(plot)->vis; }
    // A multiset drops the order in which the towers were placed but keeps repeats, so two towers
    // of one kind still count as two.
    std::multiset<uint8_t> Kinds(uint64_t plot) const
    {
        std::multiset<uint8_t> kinds;
        for (uint32_t i = 0; i < Vis(plot).towerCount; ++i)
            kinds.insert(Vis(plot).TowerAt(i)->kind);
        return kinds;
    }
    // The result is not checked against the map, so the starting plot should be an inner one.
    uint64_t Neighbour(uint64_t plot, int32_t d) const
    {
        int32_t nx, ny;
        FeatureGrid::NeighbourPlot(DynGeoPlotX(plot), DynGeoPlotY(plot), d, nx, ny);
        return P(nx, ny);
    }
    GreatWallSystem walls;
};

TEST(GreatWallSystem, AnIsolatedPlotIsOneBuildingTowerFacingPlusX)
{
    WallFixture f(8, 6);
    f.Wall(P(3, 2));
    f.walls.Update();
    const DynGeoVis& vis = f.Vis(P(3, 2));
    EXPECT_EQ(vis.wallRunCount, 0);
    ASSERT_EQ(vis.towerCount, 1);
    EXPECT_EQ(vis.TowerAt(0)->kind, kTowerKindBuildingTower);
    EXPECT_EQ(vis.TowerAt(0)->facing, (ZhqVector2{1.0f, 0.0f}));
    EXPECT_EQ(vis.era, N("DEFAULT"));
}

TEST(GreatWallSystem, OwnersAndDirectionsDecideTheLinks)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> directions; // neighbours of (3, 2) with walls; -1: none
        uint32_t neighbourOwner;
        uint32_t centreRuns;
        std::multiset<uint8_t> centreKinds;
    };
    // Opposite directions differ by 3. In the four-way case 1 and 4 are the only such pair, as 0
    // and 2 lack their opposites 3 and 5, so the wall runs straight through and the centre still
    // gets just two runs. Directions 1 and 5 have no opposite either, but lie two steps apart and
    // join in a bend.
    const Case cases[] = {
        {"different owners stay apart", {0}, 2, 0, {kTowerKindBuildingTower}},
        {"a straight line of three", {0, 3}, 1, 2, {kTowerKindBuildingTower, kTowerKindTower, kTowerKindTower}},
        {"directions 0, 1, 2 and 4 join 1 and 4",
         {0, 1, 2, 4},
         1,
         2,
         {kTowerKindBuildingTower, kTowerKindTower, kTowerKindTower}},
        {"two apart", {1, 5}, 1, 2, {kTowerKindBuildingTower, kTowerKindTower, kTowerKindTower}},
    };
    for (const Case& c : cases)
    {
        WallFixture f(8, 6);
        const uint64_t centre = P(3, 2);
        f.Wall(centre);
        for (const int32_t d : c.directions)
            f.Wall(f.Neighbour(centre, d), c.neighbourOwner);
        f.walls.Update();
        EXPECT_EQ(f.Vis(centre).wallRunCount, c.centreRuns) << c.name;
        EXPECT_EQ(f.Kinds(centre), c.centreKinds) << c.name;
        // Every shared edge gets exactly one Tower, from one side or the other.
        for (const int32_t d : c.directions)
        {
            const uint64_t other = f.Neighbour(centre, d);
            if (c.neighbourOwner != 1)
            {
                EXPECT_EQ(f.Kinds(other), (std::multiset<uint8_t>{kTowerKindBuildingTower})) << c.name;
                continue;
            }
            // placedEdges has one bit per edge. The same edge is number d here and (d + 3) % 6
            // seen from the other side: edge 4 of the centre is edge 1 of that neighbour.
            const uint8_t mine = f.walls.CellAt(centre)->placedEdges & (1u << d);
            const uint8_t theirs = f.walls.CellAt(other)->placedEdges & (1u << ((d + 3) % 6));
            // Neighbours 0, 1 and 2 of the four-way case also join each other, and may place it.
            EXPECT_EQ((mine != 0) + (theirs != 0), 1) << c.name << " direction " << d;
        }
    }
    // The chosen pair's walls end at their edge midpoints.
    WallFixture f(8, 6);
    f.Wall(P(3, 2));
    for (const int32_t d : {0, 1, 2, 4})
        f.Wall(f.Neighbour(P(3, 2), d));
    f.walls.Update();
    const DynGeoVis& vis = f.Vis(P(3, 2));
    for (const auto& [run, edge] : {std::pair{0, 1}, std::pair{1, 4}})
    {
        const ZhqVector3 end = vis.Run(run)->curve.points.back();
        EXPECT_LT(Distance(Flat(end), f.grid.GetEdgeMidpoint(3, 2, edge)), 1e-3f) << edge;
        // Five points are two quadratic segments; point 2 is where they meet and point 4 lies on
        // the edge.
        EXPECT_EQ(vis.Run(run)->curve.points.size(), 5u);
    }
}

TEST(GreatWallSystem, AnEndOnTheCoastGetsACoastalTowerOnThatEdge)
{
    // (3, 2) joins its neighbour in direction 0; across edge 3 lies water.
    int32_t wx, wy;
    // Needed before the fixture exists, since the flags go into its constructor. NeighbourPlot is
    // static and needs no grid.
    FeatureGrid::NeighbourPlot(3, 2, 3, wx, wy);
    WallFixture f(8, 6, {{P(wx, wy), kWater}});
    f.Wall(P(3, 2));
    f.Wall(f.Neighbour(P(3, 2), 0));
    f.walls.Update();
    const DynGeoVis& vis = f.Vis(P(3, 2));
    // An end plot with no coast has a single run, as the removal test shows; the second one here
    // is owed to the water.
    EXPECT_EQ(vis.wallRunCount, 2) << "to the coast and to the neighbour";
    const ZhqVector2 e = f.grid.GetEdgeMidpoint(3, 2, 3);
    bool coastal = false;
    for (uint32_t i = 0; i < vis.towerCount; ++i)
        if (vis.TowerAt(i)->kind == kTowerKindCoastalTower)
        {
            coastal = true;
            EXPECT_LT(Distance(Flat(vis.TowerAt(i)->position), e), 1e-3f);
        }
    EXPECT_TRUE(coastal);
    // The run to the coast comes first in the handle, ahead of the one to the neighbour, although
    // 3 is the higher edge number.
    EXPECT_LT(Distance(Flat(vis.Run(0)->curve.points.back()), e), 1e-3f);
}

TEST(GreatWallSystem, AnEndAtAMountainClimbsUntilTheTerrainRisesAboveTheWall)
{
    int32_t mx, my;
    FeatureGrid::NeighbourPlot(3, 2, 3, mx, my);
    // Heights rise towards the mountain's centre; the wall is 2 high (the "Castle" pieces).
    WallFixture probe(8, 6);
    const ZhqVector2 peak = probe.grid.GetPlotCentre(mx, my);
    Engine::TerrainHeightParameters parameters;
    parameters.width = 129;
    parameters.height = 129;
    parameters.minX = -200.0f;
    parameters.minY = -200.0f;
    parameters.maxX = 800.0f;
    parameters.maxY = 800.0f;
    Engine::TerrainHeightSampler heights;
    ASSERT_TRUE(heights.Initialize(parameters, nullptr));
    // 129 samples span 128 cells, so over 1000 units they stand 7.8125 apart.
    const float cell = 1000.0f / 128.0f;
    for (uint32_t y = 0; y < 129; ++y)
        for (uint32_t x = 0; x < 129; ++x)
        {
            const ZhqVector2 at = {parameters.minX + x * cell, parameters.minY + y * cell};
            // A cone 30 high that falls by 1 per unit. The shared edge is about 32 units from the
            // peak and still at 0; the ground passes the wall's height of 2 some 28 units from the
            // peak, a little way inside the mountain plot.
            heights.GetGrid().SetSample(x, y, std::max(0.0f, 30.0f - Distance(at, peak)));
        }
    WallFixture f(8, 6, {{P(mx, my), kMountain}}, &heights);
    f.Wall(P(3, 2));
    f.Wall(f.Neighbour(P(3, 2), 0));
    f.walls.Update();
    const DynGeoVis& vis = f.Vis(P(3, 2));
    ASSERT_EQ(vis.wallRunCount, 2);
    const std::vector<ZhqVector3>& climb = vis.Run(0)->curve.points;
    // The usual five points up to the edge, plus one more quadratic segment for the climb.
    ASSERT_EQ(climb.size(), 7u) << "the run reaches into the mountain";
    const ZhqVector2 c = f.grid.GetPlotCentre(3, 2);
    const ZhqVector2 m = {(c.x + peak.x) / 2, (c.y + peak.y) / 2};
    // The edge midpoint lies halfway between the two centres, so point 4 is where an ordinary run
    // would have ended.
    EXPECT_LT(Distance(Flat(climb[4]), m), 1e-3f);
    EXPECT_GT(Distance(Flat(climb[6]), c), Distance(m, c)) << "past the midpoint";
    EXPECT_LT(Distance(Flat(climb[6]), peak), Distance(m, peak));
    for (size_t i = 2; i < 7; ++i)
        EXPECT_EQ(climb[i].z, climb[2].z) << "level from the middle point on";
    bool tower = false;
    for (uint32_t i = 0; i < vis.towerCount; ++i)
        if (vis.TowerAt(i)->kind == kTowerKindTower &&
            Distance(Flat(vis.TowerAt(i)->position), f.grid.GetEdgeMidpoint(3, 2, 3)) < 1e-3f)
        {
            tower = true;
            EXPECT_EQ(vis.TowerAt(i)->position.z, climb[2].z) << "at the run's height";
        }
    EXPECT_TRUE(tower);
}

TEST(GreatWallSystem, RemovalAndOffMapPlotsLeaveClearState)
{
    WallFixture f(8, 6);
    f.Wall(P(3, 2));
    f.Wall(f.Neighbour(P(3, 2), 0));
    f.walls.Update();
    ASSERT_EQ(f.Vis(P(3, 2)).wallRunCount, 1);
    f.walls.RemoveWall(f.Neighbour(P(3, 2), 0));
    EXPECT_FALSE(f.walls.HasWall(f.Neighbour(P(3, 2), 0)));
    f.walls.Update();
    // The remaining plot was not touched by the caller; removing a wall has to mark its neighbours
    // for rebuilding too, or the run would lead to nowhere.
    EXPECT_EQ(f.Vis(P(3, 2)).wallRunCount, 0) << "back to a lone tower";
    EXPECT_EQ(f.Kinds(P(3, 2)), (std::multiset<uint8_t>{kTowerKindBuildingTower}));
    for (const uint64_t plot : {P(-1, 2), P(8, 2), P(2, -1), P(2, 6)})
    {
        // None of these calls may create a cell off the map, not even the setters that follow the
        // refused wall.
        f.walls.AddWall(plot, N("Castle"));
        f.walls.SetOwner(plot, 1);
        f.walls.SetVisibility(plot, 2, 0, 0);
        EXPECT_FALSE(f.walls.HasWall(plot));
    }
    f.walls.Update();
    f.visuals.Update();
    // What remains is the lone wall: the removed one's handle was freed by the update just before,
    // and the four plots off the map never got one.
    EXPECT_EQ(f.visuals.LiveCount(), 1u);
}
} // namespace FenceAndGreatWallTests

// ---- Wall-set districts.

namespace WallSetDistrictTests
{
using namespace WorldView;
using namespace FenceAndGreatWallTests;

// The city centre at (3, 2), the district across its edge 0; the district's flags and its
// neighbours' kinds per row.
struct DistrictMap
{
    explicit DistrictMap(uint32_t districtFlags, std::vector<std::pair<int32_t, uint32_t>> neighbours = {},
                         int32_t width = 8, int32_t height = 6, bool wraps = false)
    {
        // Has to come first, as the neighbours and the district's own flags below are placed
        // relative to dx and dy.
        FeatureGrid::NeighbourPlot(3, 2, 0, dx, dy);
        FeatureGridMap map;
        WorldGrid::Init(map.grid, {width, height}, wraps, 64);
        map.width = width;
        map.height = height;
        map.wraps = wraps;
        grid.Create(map, nullptr);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                grid.SetPlotFlags(x, y, kLand, 0);
        for (const auto& [direction, flags] : neighbours)
        {
            int32_t nx, ny;
            FeatureGrid::NeighbourPlot(dx, dy, direction, nx, ny);
            grid.SetPlotFlags(nx, ny, flags, 0);
        }
        // Written after the neighbours, so the district keeps its own flags. The low bits stay in
        // the first word here, whereas MapFixture moves them to the second: the river and flow
        // bits are read from the first.
        grid.SetPlotFlags(dx, dy, kLand | districtFlags, 0);
        grid.LinkEdges();
        grid.Build();
    }
    // The width is the opening left in front of an open source, the height that of the piece a
    // climb has to clear; 0 leaves both out. No terrain is passed, so tests with slopes call the
    // planner directly.
    bool Plan(WallSetDistrictPlan& plan, float width = 0.0f, float height = 0.0f) const
    {
        return PlanWallSetDistrict(P(dx, dy), grid.GetPlotCentre(dx, dy), P(3, 2), width, height, grid, nullptr, plan);
    }
    int32_t dx = 0, dy = 0;
    FeatureGrid grid;
};

// Keeps the order, unlike the great wall's helper, because the order is part of the plan: the
// pieces at the source come first, then the Tower at the city edge, then the BuildingTower.
std::vector<uint8_t> Kinds(const WallSetDistrictPlan& plan)
{
    std::vector<uint8_t> kinds;
    for (const WallSetPiece& piece : plan.towers)
        kinds.push_back(piece.kind);
    return kinds;
}

TEST(WallSetDistrict, TheSourceEdgeDecidesThePieces)
{
    constexpr uint32_t kSource = 1u << 26;
    struct Case
    {
        const char* name;
        uint32_t districtFlags;
        std::vector<std::pair<int32_t, uint32_t>> neighbours;
        std::vector<uint8_t> kinds;
    };
    // The last two pieces are the same wherever there is a source. An open source puts two in
    // front of them, the gate and then a wheel or a coastal tower, depending on the flow bit; a
    // mountain puts none.
    const Case cases[] = {
        {"a mountain edge only: no gate, no wheel", 0, {{0, kMountain}}, {kTowerKindTower, kTowerKindBuildingTower}},
        {"a river edge with its flow bit",
         (1u << 0) | (1u << 6),
         {},
         {kTowerKindGate, kTowerKindWheelCCW, kTowerKindTower, kTowerKindBuildingTower}},
        {"the same river edge without it",
         1u << 0,
         {},
         {kTowerKindGate, kTowerKindCoastalTower, kTowerKindTower, kTowerKindBuildingTower}},
        {"a flagged neighbour",
         0,
         {{1, kLand | kSource}},
         {kTowerKindGate, kTowerKindCoastalTower, kTowerKindTower, kTowerKindBuildingTower}},
        {"nothing qualifies", 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        const DistrictMap map(c.districtFlags, c.neighbours);
        WallSetDistrictPlan plan;
        EXPECT_EQ(map.Plan(plan, 2.0f), !c.kinds.empty()) << c.name;
        EXPECT_EQ(Kinds(plan), c.kinds) << c.name;
        EXPECT_EQ(plan.curve.points.size(), c.kinds.empty() ? 0u : 3u) << c.name;
        if (c.kinds.empty())
            continue;
        // The run leaves the city edge facing the district, where the Tower stands.
        const ZhqVector2 e = map.grid.GetEdgeMidpoint(3, 2, 0);
        EXPECT_LT(Distance(Flat(plan.curve.points[0]), e), 1e-3f) << c.name;
        // Counting from the end finds the Tower in both layouts: index 2 of four pieces, index 0
        // of two.
        EXPECT_LT(Distance(Flat(plan.towers[c.kinds.size() - 2].position), e), 1e-3f) << c.name;
    }
}

TEST(WallSetDistrict, MiddlePointIsTheCrossingOrOnAStraightLineTheMidpoint)
{
    constexpr uint32_t kSource = 1u << 26;
    {
        // City, district and source in one line: the midpoint of E and S.
        const DistrictMap map(0, {{0, kLand | kSource}});
        WallSetDistrictPlan plan;
        ASSERT_TRUE(map.Plan(plan, 3.0f));
        const std::vector<ZhqVector3>& p = plan.curve.points;
        EXPECT_NEAR(p[1].x, (p[0].x + p[2].x) / 2, 1e-3f);
        EXPECT_NEAR(p[1].y, (p[0].y + p[2].y) / 2, 1e-3f);
        // The open source is pulled back by the opening width; the gate stands at the source.
        const ZhqVector2 n = map.grid.GetNeighbourCentre(map.dx, map.dy, 0);
        const ZhqVector2 d = map.grid.GetPlotCentre(map.dx, map.dy);
        // The source lies 65% of the way to the neighbour's centre. With centres 64 apart that is
        // 41.6 units out, or 9.6 past the shared edge at 32.
        const ZhqVector2 source = n * 0.65f + d * 0.35f;
        EXPECT_NEAR(Distance(Flat(p[2]), source), 3.0f, 1e-3f);
        EXPECT_LT(Distance(Flat(plan.towers[0].position), source), 1e-3f);
    }
    {
        // Turned: the crossing of the line from the city edge and the line into the source.
        const DistrictMap map(0, {{1, kLand | kSource}});
        WallSetDistrictPlan plan;
        ASSERT_TRUE(map.Plan(plan));
        const std::vector<ZhqVector3>& p = plan.curve.points;
        const ZhqVector2 d = map.grid.GetPlotCentre(map.dx, map.dy);
        const ZhqVector2 n = map.grid.GetNeighbourCentre(map.dx, map.dy, 1);
        EXPECT_LT(FromLine(Flat(p[1]), Flat(p[0]), d), 1e-2f) << "on the line from the city edge";
        // The second line has no other known point, so one is made by stepping from the run's end
        // along the direction between the two centres.
        EXPECT_LT(FromLine(Flat(p[1]), Flat(p[2]), Flat(p[2]) + (n - d)), 1e-2f) << "on the line into the source";
        EXPECT_GT(Distance(Flat(p[1]), (Flat(p[0]) + Flat(p[2])) * 0.5f), 1.0f);
    }
}

TEST(WallSetDistrict, EqualDistancesPickTheLowerDirection)
{
    constexpr uint32_t kSource = 1u << 26;
    // Neighbours 1 and 5 of the district lie equally far from the city centre.
    const DistrictMap map(0, {{1, kLand | kSource}, {5, kLand | kSource}});
    WallSetDistrictPlan plan;
    ASSERT_TRUE(map.Plan(plan));
    const ZhqVector2 d = map.grid.GetPlotCentre(map.dx, map.dy);
    const ZhqVector2 n1 = map.grid.GetNeighbourCentre(map.dx, map.dy, 1);
    // Without an opening width the run ends exactly at the source, so its end tells which
    // neighbour was chosen.
    EXPECT_LT(Distance(Flat(plan.curve.points[2]), n1 * 0.65f + d * 0.35f), 1e-3f);
}

TEST(WallSetDistrict, AMountainSourceClimbsUntilTheGroundClearsThePiece)
{
    const DistrictMap map(0, {{0, kMountain}});
    const ZhqVector2 peak = map.grid.GetNeighbourCentre(map.dx, map.dy, 0);
    Engine::TerrainHeightParameters parameters;
    parameters.width = 129;
    parameters.height = 129;
    parameters.minX = -200.0f;
    parameters.minY = -200.0f;
    parameters.maxX = 800.0f;
    parameters.maxY = 800.0f;
    Engine::TerrainHeightSampler heights;
    ASSERT_TRUE(heights.Initialize(parameters, nullptr));
    const float cell = 1000.0f / 128.0f;
    for (uint32_t y = 0; y < 129; ++y)
        for (uint32_t x = 0; x < 129; ++x)
        {
            const ZhqVector2 at = {parameters.minX + x * cell, parameters.minY + y * cell};
            // This cone is 40 high and wider than the shared edge is far, so the ground there is
            // already at about 8. It tops out at 40, which a piece of height 1000 can never be
            // cleared by.
            heights.GetGrid().SetSample(x, y, std::max(0.0f, 40.0f - Distance(at, peak)));
        }
    WallSetDistrictPlan low, high, never;
    const ZhqVector2 d = map.grid.GetPlotCentre(map.dx, map.dy);
    // The same climb three times with only the height changed, so any difference between the ends
    // comes from the height.
    ASSERT_TRUE(PlanWallSetDistrict(P(map.dx, map.dy), d, P(3, 2), 0.0f, 0.0f, map.grid, &heights, low));
    ASSERT_TRUE(PlanWallSetDistrict(P(map.dx, map.dy), d, P(3, 2), 0.0f, 20.0f, map.grid, &heights, high));
    ASSERT_TRUE(PlanWallSetDistrict(P(map.dx, map.dy), d, P(3, 2), 0.0f, 1000.0f, map.grid, &heights, never));
    const ZhqVector2 m = map.grid.GetEdgeMidpoint(map.dx, map.dy, 0);
    EXPECT_LT(Distance(Flat(low.curve.points[2]), m), Distance(Flat(high.curve.points[2]), m))
        << "a taller piece climbs on";
    // The climb is bounded by one full step between the centres, counted from the edge: 32 + 64 =
    // 96 units from the district's centre, which is 32 past the peak.
    EXPECT_LT(Distance(Flat(never.curve.points[2]), m + (peak - d)), 1e-3f) << "never high enough: M + t";
}

TEST(WallSetDistrict, HostileInputPlacesNothing)
{
    // The river bit gives the district a valid source, so the refusal below is due to the centre
    // that is not a number and nothing else.
    const DistrictMap map(1u << 0);
    WallSetDistrictPlan plan;
    const float nan = std::nanf("");
    EXPECT_FALSE(PlanWallSetDistrict(P(map.dx, map.dy), {nan, 0.0f}, P(3, 2), 0.0f, 0.0f, map.grid, nullptr, plan));
    EXPECT_TRUE(plan.towers.empty());
    // A width that is not finite counts as none.
    EXPECT_TRUE(map.Plan(plan, nan, nan));
    // A width or height that is not a number would spread through the arithmetic into the points,
    // so the coordinates are checked one by one.
    for (const ZhqVector3& point : plan.curve.points)
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
}

TEST(WallSetDistrict, TheManagerGetsTheRunAndThePiecesItHasArtFor)
{
    DynGeoFixture f;
    // The river edge has no flow bit, so the plan holds four pieces: gate, coastal tower, Tower
    // and BuildingTower.
    const DistrictMap map(1u << 0, {}, 12, 8, true);
    const uint64_t plot = P(map.dx, map.dy);
    f.WallPlot(plot, "BUILDING_WALLS");
    LayOutWallSetDistrict(plot, map.grid.GetPlotCentre(map.dx, map.dy), P(3, 2), f.manager, map.grid, nullptr);
    EXPECT_EQ(f.manager.WallRunsOf(plot).size(), 1u);
    std::multiset<uint8_t> kinds;
    for (const Tower* tower : f.manager.TowersOf(plot))
        kinds.insert(tower->kind);
    // The art's tower set has no coastal tower: that piece is not made.
    EXPECT_EQ(kinds, (std::multiset<uint8_t>{kTowerKindTower, kTowerKindBuildingTower, kTowerKindGate}));
}
} // namespace WallSetDistrictTests
