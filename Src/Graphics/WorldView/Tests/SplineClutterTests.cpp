// Clutter along feature lines at world creation: the plots a line of 0.7 plots crosses, and
// the lines the clutter context gets with their kind and seed.
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Terrain/SplineClutter.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Terrain/TerrainDecalStore.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

namespace SplineClutterTests
{
using namespace WorldViewInternal;

WorldGrid Grid(int32_t width, int32_t height, bool wraps)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {width, height}, wraps, 64);
    return grid;
}

uint64_t Key(int64_t column, int64_t row)
{
    return static_cast<uint64_t>(column) | static_cast<uint64_t>(row) << 32;
}

std::vector<float> Centres(const WorldGrid& grid, std::initializer_list<std::pair<int32_t, int32_t>> plots)
{
    std::vector<float> points;
    for (const auto& [column, row] : plots)
    {
        const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, column, row);
        points.push_back(centre.x);
        points.push_back(centre.y);
    }
    return points;
}

std::vector<uint64_t> Raster(const WorldGrid& grid, const std::vector<float>& points, float width,
                             int32_t floatsPerPoint = 2)
{
    std::vector<uint64_t> keys;
    RasteriseSplinePlots(grid, points.data(), static_cast<int32_t>(points.size()) / floatsPerPoint, floatsPerPoint,
                         width, keys);
    return keys;
}

float DistanceToSegment(ZhqVector2 p, ZhqVector2 a, ZhqVector2 b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0f;
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

TEST(SplineClutterRaster, AThinLineThroughARowGivesThatRowInOrder)
{
    const WorldGrid grid = Grid(10, 8, false);
    EXPECT_EQ(Raster(grid, Centres(grid, {{2, 3}, {6, 3}}), 0.0f),
              (std::vector<uint64_t>{Key(2, 3), Key(3, 3), Key(4, 3), Key(5, 3), Key(6, 3)}));
}

TEST(SplineClutterRaster, TheWidthReachesTheHexesTheBandTouchesAndNoFarther)
{
    const WorldGrid grid = Grid(12, 10, false);
    const ZhqVector2 a = WorldGrid::GetPlotCentre(grid, 2, 2), b = WorldGrid::GetPlotCentre(grid, 8, 7);
    const std::vector<uint64_t> keys = Raster(grid, {a.x, a.y, b.x, b.y}, kSplineClutterWidth);
    const ZhqVector2 c0 = WorldGrid::GetPlotCentre(grid, 0, 0), c1 = WorldGrid::GetPlotCentre(grid, 1, 0);
    const float spacing = std::hypot(c1.x - c0.x, c1.y - c0.y);
    // A hex the band touches has its centre within half the width plus the hex's corner
    // distance (spacing / sqrt 3) of the line.
    const float reach = 0.5f * kSplineClutterWidth * spacing + spacing / std::sqrt(3.0f) + 0.01f;
    std::set<uint64_t> unique(keys.begin(), keys.end());
    EXPECT_EQ(unique.size(), keys.size()) << "each plot once";
    for (uint64_t key : keys)
    {
        const int32_t column = static_cast<int32_t>(key & 0xFFFFFFFFu), row = static_cast<int32_t>(key >> 32);
        EXPECT_LE(DistanceToSegment(WorldGrid::GetPlotCentre(grid, column, row), a, b), reach) << column << "," << row;
    }
    // Every hex whose centre lies inside the band is in.
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 12; ++column)
        {
            const bool inBand = DistanceToSegment(WorldGrid::GetPlotCentre(grid, column, row), a, b) <= 0.35f * spacing;
            EXPECT_TRUE(!inBand || unique.count(Key(column, row))) << column << "," << row;
        }
    EXPECT_GT(keys.size(), 7u) << "wider than the thin line";
}

TEST(SplineClutterRaster, ColumnsWrapOnAWrappingMapAndOffMapPlotsAreDropped)
{
    struct Case
    {
        bool wraps;
        std::vector<uint64_t> expected;
    };
    for (const Case& c :
         {Case{true, {Key(6, 2), Key(7, 2), Key(0, 2), Key(1, 2)}}, Case{false, {Key(6, 2), Key(7, 2)}}})
    {
        const WorldGrid grid = Grid(8, 5, c.wraps);
        // Columns 8 and 9 lie right of the map.
        EXPECT_EQ(Raster(grid, Centres(grid, {{6, 2}, {9, 2}}), 0.0f), c.expected) << c.wraps;
    }
}

TEST(SplineClutterRaster, ALineStopsAtTheLimitAndBadPointsAreSkipped)
{
    const WorldGrid grid = Grid(300, 4, false);
    const std::vector<uint64_t> keys = Raster(grid, Centres(grid, {{0, 1}, {299, 1}}), 0.0f);
    ASSERT_EQ(keys.size(), kMaxSplineClutterPlots);
    EXPECT_EQ(keys.back(), Key(255, 1));

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const ZhqVector2 c = WorldGrid::GetPlotCentre(grid, 3, 2), d = WorldGrid::GetPlotCentre(grid, 4, 2);
    // A segment with an end that is not finite is left out; the rest of the line is not.
    EXPECT_EQ(Raster(grid, {nan, nan, c.x, c.y, d.x, d.y, inf, 0.0f}, 0.0f),
              (std::vector<uint64_t>{Key(3, 2), Key(4, 2)}));
    EXPECT_TRUE(Raster(grid, {}, kSplineClutterWidth).empty());
    // Four floats a point (a clutter run): x and y are the first two.
    EXPECT_EQ(Raster(grid, {c.x, c.y, 9.0f, 9.0f}, 0.0f, 4), std::vector<uint64_t>{Key(3, 2)});
}

class SplineClutterCreation : public WorldViewCoreTest
{
};

// The terrain build's databases with three feature lines over the 8 x 6 map.
void AddFixtureLines(::TerrainContext& context)
{
    const WorldGrid grid = Grid(8, 6, false);
    Engine::TerrainFeaturelineDatabase& lines = context.GetFeatureLines();
    auto addLine = [&](uint8_t kind, int32_t value, std::initializer_list<std::pair<int32_t, int32_t>> plots) {
        lines.BeginLine(kind, value);
        const int32_t floats = Engine::TerrainFeaturelineDatabase::FloatsPerPoint(kind);
        for (const auto& plot : plots)
        {
            const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, plot.first, plot.second);
            const float point[5] = {centre.x, centre.y, 0.0f, 0.0f, 0.0f};
            lines.AddPoint(point, floats);
        }
    };
    addLine(0, 11, {{1, 1}, {2, 1}}); // a ridge: no clutter
    addLine(4, 22, {{1, 2}, {3, 2}});
    addLine(3, 33, {{5, 4}});
}

TEST_F(SplineClutterCreation, CreationHandsTheDecalAndClutterRunsToTheClutter)
{
    Load();
    const WorldViewCreateInfo info = MakeCreateInfo(8, 6);
    TerrainBuildTest::SetDatabaseFill(&AddFixtureLines);
    const bool created = WorldView_Create(info);
    TerrainBuildTest::SetDatabaseFill(nullptr);
    ASSERT_TRUE(created);
    ASSERT_TRUE(State().terrain.IsBuilt());
    EXPECT_EQ(State().splineClutterRuns, 2);
    // No art names sets 22 or 33: the lines make no patches.
    EXPECT_EQ(State().clutter.System().GetLiveCount(), 0u);
    WorldView_Shutdown();
    EXPECT_EQ(State().terrain.GetFeatureLines().GetRecordCount(), 0) << "the lines go with the terrain";
}

// The clutter's decal store joins the terrain's list while the world exists, so the decals
// the patch jobs place reach the terrain cells; the update applies them.
TEST_F(SplineClutterCreation, TheClutterDecalStoreLivesWithTheWorld)
{
    Load();
    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(8, 6)));
    const TerrainDecalStoreList& stores = State().terrain.GetDecalStores();
    const TerrainDecalStore* clutter = &State().clutter.System().GetDecals().GetStore();
    const auto listed = [&] { return std::count(stores.GetStores(), stores.GetStores() + stores.GetCount(), clutter); };
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(State().clutter.Plots().GetWidth(), 8);
    EXPECT_EQ(State().clutter.Plots().GetHeight(), 6);
    WorldView_Shutdown();
    EXPECT_EQ(listed(), 0);
    EXPECT_FALSE(State().clutter.Plots().IsInitialized());
}

} // namespace SplineClutterTests
