#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Routes/RouteSpline.h"
#include "Graphics/WorldView/Routes/Tests/RoutePathMap.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"

#include <gtest/gtest.h>

#include <memory>

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>
#include <numbers>
#include <unistd.h>
#include <string>
#include <tuple>

namespace RoutePathTests
{
using namespace WorldView;

using RoutePathMap::kFeatureEdges;

using RoutePathMap::PathMap;

// How far inside its edge the path finder may end a path.
constexpr float kEndSlack = 0.1f;

float Distance(const ZhqVector2& a, const ZhqVector2& b)
{
    return (a - b).Length();
}

// The field and pair bits of connections (0, 3) and (0, 4).
constexpr uint64_t kZeroToThree = 1ull << 4;
constexpr uint64_t kZeroToFour = 1ull << 0;

void ExpectSmooth(const RoutePath& path)
{
    EXPECT_FALSE(path.IsDegenerate());
    for (const RoutePathPoint& point : path.points)
        EXPECT_NEAR(point.normal.Length(), 1.0f, 1e-4f);
}

TEST(RoutePaths, ThroughPathsRunBetweenEdgesAndFadeBeforeAPlotWithoutRoute)
{
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    {
        PathMap map;
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        map.Add(map.Beside(a, 3));
        const RouteBuildPlot& built = map.Built(a);
        ASSERT_EQ(built.paths.size(), 1u);
        const RoutePath& path = built.paths[0];
        EXPECT_EQ(path.kind, RoutePathKind::Through);
        EXPECT_EQ(path.from, 0);
        EXPECT_EQ(path.to, 3);
        EXPECT_EQ(path.startCap, RouteCap::Continues);
        EXPECT_EQ(path.endCap, RouteCap::Continues);
        // The path finder's route, sampled about once a unit, keeps its ends a little inside.
        EXPECT_LT(Distance(path.points.front().position, map.Midpoint(a, 0)), kEndSlack);
        EXPECT_LT(Distance(path.points.back().position, map.Midpoint(a, 3)), kEndSlack);
        ExpectSmooth(path);
        EXPECT_GT(path.points.size(), 32u) << "searched through the plot, not the two-point curve";
    }
    {
        // No route towards 3: the path stops 16 short of that edge and fades out there.
        PathMap map;
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        const RouteBuildPlot& built = map.Built(a);
        ASSERT_EQ(built.paths.size(), 1u);
        const RoutePath& path = built.paths[0];
        EXPECT_EQ(path.startCap, RouteCap::Continues);
        EXPECT_EQ(path.endCap, RouteCap::FadeOut);
        EXPECT_NEAR(Distance(path.points.back().position, map.Midpoint(a, 3)), 16.0f, kEndSlack);
        EXPECT_LT(Distance(path.points.front().position, map.Midpoint(a, 0)), kEndSlack);
        ExpectSmooth(path);
        EXPECT_EQ(built.routeDirections, 1u) << "no route direction towards 3";
    }
    {
        // Small plots: ends of a connection without routes less than 16 apart give no path.
        PathMap map(16);
        map.Add(a, kZeroToFour);
        const RouteBuildPlot& built = map.Built(a);
        EXPECT_TRUE(built.paths.empty());
    }
}

TEST(RoutePaths, CentrePathsRingsAndDeadEnds)
{
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    struct Row
    {
        const char* what;
        bool district;
        std::vector<uint32_t> routesAround;
        std::vector<RouteCap> endCaps; // of the paths in order
    };
    const Row rows[] = {
        {"alone: the ring", false, {}, {RouteCap::Join}},
        {"one route around: the ring and a path onto it", false, {2}, {RouteCap::Join, RouteCap::Join}},
        {"two routes around: a path between them", false, {1, 4}, {RouteCap::Continues}},
        {"a district towards one route: a dead end", true, {5}, {RouteCap::FadeOut}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PathMap map;
        map.Add(a, 0, row.district);
        for (const uint32_t d : row.routesAround)
            map.Add(map.Beside(a, d));
        const RouteBuildPlot& built = map.Built(a);
        ASSERT_EQ(built.paths.size(), row.endCaps.size());
        for (size_t i = 0; i < built.paths.size(); ++i)
        {
            const RoutePath& path = built.paths[i];
            EXPECT_EQ(path.endCap, row.endCaps[i]) << i;
            EXPECT_EQ(path.kind, RoutePathKind::Centre);
            ExpectSmooth(path);
        }
        const RoutePath& first = built.paths[0];
        if (row.routesAround.size() <= 1 && !row.district)
        {
            // The ring: 33 points at radius 20, closed.
            ASSERT_EQ(first.points.size(), 33u);
            for (const RoutePathPoint& point : first.points)
                EXPECT_NEAR(Distance(point.position, built.centre), 20.0f, 1e-3f);
            EXPECT_EQ(first.points.front().position.x, first.points.back().position.x);
        }
        if (row.routesAround.size() == 2)
        {
            EXPECT_EQ(first.from, 1);
            EXPECT_EQ(first.to, 4);
            EXPECT_LT(Distance(first.points.back().position, map.Midpoint(a, 4)), kEndSlack);
        }
        if (row.district)
        {
            EXPECT_EQ(first.from, 5);
            EXPECT_NEAR(Distance(first.points.front().position, first.points.back().position), 16.0f, 2.0f * kEndSlack);
        }
    }
}

// A rebuilt plot's end at an edge meets the neighbour's kept crossing at their midpoint when they
// are closer than 0.1 squared; farther apart each keeps its own.
TEST(RoutePaths, EndsMeetOnlyWhenCloseToTheKeptCrossing)
{
    struct Row
    {
        const char* what;
        float apart; // the neighbour's kept crossing moved along the edge
        bool meet;
    };
    const Row rows[] = {
        {"0.2 apart: they meet at the midpoint", 0.2f, true},
        {"0.4 apart: both stay", 0.4f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PathMap map;
        const uint64_t a = RouteGrid::MakeKey(4, 4);
        const uint64_t b = map.Beside(a, 0);
        const uint64_t c = map.Beside(a, 3);
        map.Add(a, kZeroToThree);
        map.Add(b);
        map.Add(c);
        map.system.RunSyncStep(0.0f);
        map.system.RunAsyncStep();
        map.system.RunSyncStep(0.0f);
        RoutePlot* theirs = map.system.Grid().Find(b);
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(theirs->built, nullptr) << "built plots keep their crossings";
        const ZhqVector2 along = Navigation::Normalize(map.Midpoint(b, 2) - map.Midpoint(b, 4));
        const ZhqVector2 kept = theirs->built->crossings[3].position + along * row.apart;
        theirs->built->crossings[3].position = kept;

        // c changes, so a is rebuilt and b keeps its crossing.
        map.system.TouchPlot(c);
        map.system.RunSyncStep(0.0f);
        map.system.RunAsyncStep();
        const RouteBuildPlot& again = *map.system.Grid().BuildPlotAt(a);
        ASSERT_FALSE(again.changedNeighbours & 1u);
        const RoutePath* through = nullptr;
        for (const RoutePath& path : again.paths)
            if (path.from == 0 || path.to == 0)
                through = &path;
        ASSERT_NE(through, nullptr);
        const ZhqVector2 end = through->from == 0 ? through->points.front().position : through->points.back().position;
        const ZhqVector2 mine = map.system.Grid().Find(a)->Built().crossings[0].position;
        const ZhqVector2 there = theirs->Built().crossings[3].position;
        EXPECT_LT(Distance(mine, end), 1e-4f) << "the crossing is the path's end";
        if (row.meet)
        {
            EXPECT_LT(Distance(mine, there), 1e-4f);
            EXPECT_NEAR(Distance(there, kept), row.apart * 0.5f, kEndSlack) << "half way";
        }
        else
        {
            EXPECT_LT(Distance(mine, map.Midpoint(a, 0)), kEndSlack) << "its own end";
            EXPECT_LT(Distance(there, kept), 1e-4f) << "theirs as kept";
        }
        map.system.RunSyncStep(0.0f);
    }
}

// Neighbours' path ends on their shared edge meet and are kept as the edge's crossings, on
// either side of the seam of a wrapping map each in its own plot's frame.
TEST(RoutePaths, PathEndsMeetOnTheSharedEdge)
{
    PathMap map(64, true);
    const uint64_t a = RouteGrid::MakeKey(0, 4);
    map.Add(a);
    map.Add(RouteGrid::MakeKey(map.width - 1, 4));
    map.system.RunSyncStep(0.0f);
    map.system.RunAsyncStep();
    const RoutePlot* mine = map.system.Grid().Find(a);
    const RoutePlot* theirs = map.system.Grid().Find(RouteGrid::MakeKey(map.width - 1, 4));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_TRUE(mine->routeDirections & (1u << 1));
    EXPECT_TRUE(theirs->routeDirections & (1u << 4));
    // Both at their midpoint: the two plots' edge midpoints differ by the seam's rounding.
    EXPECT_LT(Distance(mine->Built().crossings[1].position, map.Midpoint(a, 1)), kEndSlack);
    const ZhqVector2 theirEdge = map.Midpoint(RouteGrid::MakeKey(map.width - 1, 4), 4);
    EXPECT_LT(Distance(theirs->Built().crossings[4].position, theirEdge), kEndSlack) << "in its own frame";
    const float seam = map.features.GetWorldWidth();
    EXPECT_NEAR(theirs->Built().crossings[4].position.x - seam, mine->Built().crossings[1].position.x, 1e-3f)
        << "the same place";
    EXPECT_NEAR(theirs->Built().crossings[4].position.y, mine->Built().crossings[1].position.y, 1e-3f);
    EXPECT_GT(Distance(theirEdge, map.Midpoint(a, 1)), 100.0f);
    EXPECT_NEAR(mine->Built().crossings[1].normal.Length(), 1.0f, 1e-4f);
}

TEST(RoutePaths, TrimAndDegenerateCurves)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RoutePath path;
    path.points = {{{0, 0}, {0, -1}}, {{10, 0}, {0, -1}}, {{30, 0}, {0, -1}}};
    ZhqVector2 crossing;
    uint32_t index = 0;
    ASSERT_TRUE(path.Trim({0, 0}, 16.0f * 16.0f, crossing, index));
    EXPECT_EQ(index, 2u);
    EXPECT_NEAR(crossing.x, 16.0f, 1e-4f);
    ASSERT_TRUE(path.Trim({30, 0}, 16.0f * 16.0f, crossing, index));
    EXPECT_EQ(index, 2u) << "the first point inside";
    EXPECT_NEAR(crossing.x, 14.0f, 1e-4f);
    EXPECT_FALSE(path.Trim({0, 0}, 100.0f * 100.0f, crossing, index)) << "never leaves the circle";
    EXPECT_NEAR(path.Length(), 30.0f, 1e-5f);
    EXPECT_FALSE(path.IsDegenerate());

    struct Row
    {
        const char* what;
        std::vector<RoutePathPoint> points;
    };
    const Row rows[] = {
        {"one point", {{{0, 0}, {0, 1}}}},
        {"two at one place", {{{1, 1}, {0, 1}}, {{1, 1}, {0, 1}}}},
        {"a position not a number", {{{0, 0}, {0, 1}}, {{nan, 1}, {0, 1}}}},
        {"a normal turning back", {{{0, 0}, {0, 1}}, {{5, 0}, {0, -1}}}},
    };
    for (const Row& row : rows)
    {
        RoutePath degenerate;
        degenerate.points = row.points;
        EXPECT_TRUE(degenerate.IsDegenerate()) << row.what;
    }
}

// An outline a strip's half width to each side, wound one way; a sharp turn's inner side loses
// the points that would fold back.
TEST(RoutePaths, OutlinesOffsetTheirStripAndDropInnerFolds)
{
    struct Row
    {
        const char* what;
        std::vector<RoutePathPoint> points;
        float halfWidth;
        int32_t count;
    };
    const Row rows[] = {
        {"a straight strip: both sides whole", {{{0, 0}, {0, -1}}, {{10, 0}, {0, -1}}, {{20, 0}, {0, -1}}}, 3.0f, 6},
        {"one point: too few", {{{0, 0}, {0, -1}}}, 3.0f, -1},
        // A turn of 90 degrees at (10, 0) with a half width of 8 beyond the 5 to the next point:
        // the inner side's corner point folds back and goes.
        {"a sharp turn", {{{0, 0}, {0, -1}}, {{10, 0}, {0.7071f, -0.7071f}}, {{10, 5}, {1, 0}}}, 8.0f, 5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RoutePath strip;
        strip.points = row.points;
        std::vector<ZhqVector2> out(2 * row.points.size());
        const int32_t count = OffsetRouteOutline(strip, row.halfWidth, out.data());
        EXPECT_EQ(count, row.count);
        if (count > 0)
        {
            EXPECT_LE(Math::PolygonArea2D(out.data(), out.data() + count), 0.0f) << "one winding";
        }
    }
    // Outlines are made from the listed strips only: paths and strips of 0.1 or less get none.
    const struct
    {
        const char* what;
        float length;
        bool listed;
    } lengths[] = {{"0.05 long", 0.05f, false}, {"0.1 long", 0.1f, false}, {"0.5 long", 0.5f, true}};
    RouteGrid grid;
    for (const auto& row : lengths)
        for (const bool asStrip : {false, true})
        {
            SCOPED_TRACE(std::string(row.what) + (asStrip ? ", an end strip" : ", a path"));
            RouteBuildPlot build;
            RoutePath path;
            path.points = {{{0, 0}, {0, -1}}, {{row.length, 0}, {0, -1}}};
            (asStrip ? build.strips : build.paths).push_back(path);
            const std::vector<RouteStrip> listed = grid.ListStrips(build);
            EXPECT_EQ(listed.size(), row.listed ? 1u : 0u);
        }
}

// A road's outlines become its route polygon in the plot grid and its two blockers, which keep
// clutter off the road and go with it.
TEST(RoutePaths, OutlinesBecomeRoutePolygonsAndBlockers)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    BlockerDatabase blockers;
    blockers.Init({{-1000, -1000, 2000, 2000}, 64});
    {
        PathMap map(64, false, 10, 8, &plotGrid, &blockers);
        const uint64_t a = RouteGrid::MakeKey(4, 4);
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        map.Add(map.Beside(a, 3));
        map.system.RunSyncStep(0.0f);
        map.system.RunAsyncStep();
        const RoutePlot* record = map.system.Grid().Find(a);
        ASSERT_NE(record, nullptr);
        // The through path's outline, then the seam strip the plot beyond edge 3 put on it.
        const RouteBuildPlot& built = *map.system.Grid().BuildPlotAt(a);
        ASSERT_EQ(built.strips.size(), 1u);
        EXPECT_EQ(built.strips[0].kind, RoutePathKind::Transition);
        EXPECT_EQ(record->Built().outerOutlines, 2u);
        EXPECT_EQ(record->Built().innerOutlines, 2u);
        PlotLargeItem items[4];
        ASSERT_EQ(plotGrid.GetLargeItems({4, items}, a, 8), 2u);
        EXPECT_EQ(items[0].kind, 3);
        EXPECT_EQ(items[0].payload[1], 2u * map.system.Grid().BuildPlotAt(a)->paths[0].points.size())
            << "a strip's outline: both sides whole";
        const ZhqVector2* points = reinterpret_cast<const ZhqVector2*>(items[0].payload[0]);
        const ZhqVector2 centre = map.system.Grid().BuildPlotAt(a)->centre;
        for (uint64_t i = 0; i < items[0].payload[1]; ++i)
            EXPECT_LT(Distance(points[i], centre), 64.0f) << "around the road, not elsewhere";

        map.system.RunSyncStep(0.0f);
        EXPECT_NE(record->Built().blockerA, nullptr);
        EXPECT_NE(record->Built().blockerB, nullptr);
        EXPECT_EQ(map.system.LastApplied().blockers, 6u) << "two for each of the three plots";
        EXPECT_GE(map.system.LastApplied().routePolygons, 1u);
        blockers.Update();
        // The road's middle is blocked for both kinds; a point off the road is not.
        struct Query
        {
            float x[2], y[2];
            uint8_t blocked[2] = {0, 0};
        } q{{centre.x, centre.x + 30.0f}, {centre.y, centre.y}};
        for (const uint32_t kind : {16u, 32u})
        {
            q.blocked[0] = q.blocked[1] = 0;
            blockers.QueryBlockers({{2, q.blocked},
                                    {2, q.x},
                                    {2, q.y},
                                    {centre.x - 1, centre.y - 1, centre.x + 31, centre.y + 1},
                                    kind,
                                    2});
            EXPECT_NE(q.blocked[0], 0) << kind;
            EXPECT_EQ(q.blocked[1], 0) << kind;
        }

        // Removed, the road takes its blockers and polygon with it.
        map.system.OnRouteRemoved(a);
        map.system.RunSyncStep(0.0f);
        EXPECT_EQ(plotGrid.GetLargeItems({4, items}, a, 8), 0u);
        blockers.Update();
        q.blocked[0] = 0;
        blockers.QueryBlockers(
            {{1, q.blocked}, {1, q.x}, {1, q.y}, {centre.x - 1, centre.y - 1, centre.x + 1, centre.y + 1}, 48, 1});
        EXPECT_EQ(q.blocked[0], 0);
        map.system.RunSyncStep(0.0f);
    }
    blockers.Shutdown();
}

// The world view destroys its blocker database before its route system: neither a second
// shutdown nor the system's destructor may read the database after that.
TEST(RoutePaths, ARouteSystemOutlivesItsBlockerDatabase)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    auto blockers = std::make_unique<BlockerDatabase>();
    blockers->Init({{-1000, -1000, 2000, 2000}, 64});
    auto map = std::make_unique<PathMap>(64, false, 10, 8, &plotGrid, blockers.get());
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    map->Add(a, kZeroToThree);
    map->Add(map->Beside(a, 0));
    map->system.RunSyncStep(0.0f);
    map->system.RunAsyncStep();
    map->system.RunSyncStep(0.0f);
    ASSERT_EQ(map->system.LastApplied().blockers, 4u);
    map->system.Shutdown();
    blockers->Shutdown();
    blockers.reset();
    map.reset(); // shuts down again, then destroys the grid
}

// A route added over a removed one before the step shares the plot's record with it: the step
// releases the old route's build data, polygons and blockers, and the new one starts hidden,
// with no build data until a build needs some.
TEST(RoutePaths, ARouteAddedOverARemovedOneStartsAfresh)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    BlockerDatabase blockers;
    blockers.Init({{-1000, -1000, 2000, 2000}, 64});
    {
        PathMap map(64, false, 10, 8, &plotGrid, &blockers);
        const uint64_t a = RouteGrid::MakeKey(4, 4);
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        map.Add(map.Beside(a, 3));
        map.system.OnRouteVisibilityChanged(a, 2, 0.0f, 0.0f);
        map.system.RunSyncStep(0.0f);
        EXPECT_EQ(map.system.Grid().Pool().InUse(), 0u) << "the step takes no build data";
        map.system.RunAsyncStep();
        map.system.RunSyncStep(0.0f);
        RoutePlot* record = map.system.Grid().Find(a);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->built, nullptr);
        EXPECT_NE(record->Built().blockerA, nullptr);
        EXPECT_EQ(record->appliedVisibility, 2);
        const uint32_t built = map.system.Grid().Pool().InUse();
        PlotLargeItem items[4];
        ASSERT_GT(plotGrid.GetLargeItems({4, items}, a, 8), 0u);

        map.system.OnRouteRemoved(a);
        map.system.OnRouteAdded(a, {0, 2, 0, 0, 0, 0});
        EXPECT_EQ(map.system.PlotCount(), 4u) << "the old route and the new one, until the step";
        EXPECT_EQ(map.system.FindPlot(a), record);
        EXPECT_EQ(record->visibility, 0) << "the new route starts hidden";
        EXPECT_FALSE(record->fade.active);
        EXPECT_EQ(record->appliedVisibility, 2) << "the build still reads the old route";
        map.system.OnRouteRemoved(a);
        EXPECT_EQ(map.system.FindPlot(a), nullptr) << "the new one goes at once";
        EXPECT_EQ(map.system.PlotCount(), 3u);
        map.system.OnRouteAdded(a, {0, 2, 0, 0, 0, 0});

        map.system.RunSyncStep(0.0f);
        EXPECT_EQ(map.system.PlotCount(), 3u);
        EXPECT_EQ(map.system.Grid().Find(a), record) << "the new route takes the cell";
        EXPECT_EQ(record->built, nullptr);
        EXPECT_EQ(map.system.Grid().Pool().InUse(), built - 1);
        EXPECT_EQ(record->appliedRouteType, 2);
        EXPECT_EQ(record->appliedConnections, 0u);
        EXPECT_EQ(record->appliedVisibility, 0);
        EXPECT_TRUE(map.system.Fading().empty());
        EXPECT_EQ(plotGrid.GetLargeItems({4, items}, a, 8), 0u) << "the old route's polygons went";
        EXPECT_TRUE(map.system.Grid().IsDirty(a));
        EXPECT_TRUE(map.system.Grid().IsDirty(map.Beside(a, 0)));
        map.system.RunAsyncStep();
        map.system.RunSyncStep(0.0f);
        EXPECT_FALSE(map.system.Grid().IsDirty(a));
    }
    blockers.Shutdown();
}

// Every plot a route with every connection bit, on a wrapping map: every path is whole, and
// the same events build the same paths twice.
TEST(RoutePaths, HostileMasksAndTheSeamBuildTheSamePathsTwice)
{
    const auto run = [] {
        PathMap map(64, true, 12, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 12; ++x)
                map.Add(RouteGrid::MakeKey(x, y), (x + y) % 3 ? ~0ull : 0, (x * y) % 5 == 1);
        map.system.RunSyncStep(0.0f);
        map.system.RunAsyncStep();
        std::string dump;
        uint32_t paths = 0;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 12; ++x)
                for (const RoutePath& path : map.system.Grid().BuildPlotAt(RouteGrid::MakeKey(x, y))->paths)
                {
                    ++paths;
                    EXPECT_FALSE(path.IsDegenerate()) << x << ", " << y;
                    char line[96];
                    for (const RoutePathPoint& point : path.points)
                    {
                        std::snprintf(line, sizeof(line), "%d %d %.6f %.6f %.6f %.6f\n", x, y, point.position.x,
                                      point.position.y, point.normal.x, point.normal.y);
                        dump += line;
                    }
                }
        map.system.RunSyncStep(0.0f);
        EXPECT_GT(paths, 72u);
        EXPECT_EQ(map.system.LastApplied().rebuilt, 72u);
        return dump;
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
}

// As many connection points as a plot holds, pointing every way from all over it: every path is
// whole and finite, and the same points build the same paths twice.
TEST(RoutePaths, FortyEightAnchorsOnOnePlotBuildWholePaths)
{
    const auto run = [] {
        PlotGrid plotGrid;
        EXPECT_TRUE(plotGrid.Create(10, 8, false));
        PathMap map(64, false, 10, 8, &plotGrid);
        const uint64_t a = RouteGrid::MakeKey(4, 4);
        PlotSmallItem items[48];
        for (uint32_t i = 0; i < 48; ++i)
        {
            const float angle = 0.37f * static_cast<float>(i);
            const float at = static_cast<float>(i % 7) * 5.0f;
            const float fields[4] = {at * std::cos(angle), at * std::sin(angle), std::cos(angle * 3.0f),
                                     std::sin(angle * 3.0f)};
            items[i] = {{0, 0}, 100 + i, static_cast<uint8_t>(i % 3)};
            std::memcpy(items[i].payload, fields, sizeof(fields));
        }
        plotGrid.AddSmallItems(a, {48, items});
        map.Add(a, ~0ull);
        for (uint32_t d = 0; d < 6; ++d)
            map.Add(map.Beside(a, d));
        const RouteBuildPlot& built = map.Built(a);
        EXPECT_GE(built.anchors.size(), 40u);
        EXPECT_FALSE(built.paths.empty());
        std::string dump;
        for (const RoutePath& path : built.paths)
        {
            EXPECT_FALSE(path.IsDegenerate());
            for (const RoutePathPoint& point : path.points)
            {
                EXPECT_TRUE(std::isfinite(point.position.x) && std::isfinite(point.position.y));
                char line[64];
                std::snprintf(line, sizeof(line), "%.6f %.6f\n", point.position.x, point.position.y);
                dump += line;
            }
        }
        map.system.RunSyncStep(0.0f);
        EXPECT_EQ(map.system.LastApplied().rebuilt, 7u);
        return dump;
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
}

// The fixture map's paths and polygons, read by a python3 check, and the same on two runs.
TEST(RoutePaths, FixtureMapSvgPassesItsCheckAndRepeats)
{
    const std::string python = WorldViewTest::PythonWith("xml.etree.ElementTree");
    ASSERT_FALSE(python.empty());
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("route_svg_" + std::to_string(getpid()));
    std::string outputs[2];
    for (int run = 0; run < 2; ++run)
    {
        const std::filesystem::path folder = base / std::to_string(run);
        std::filesystem::create_directories(folder);
        int status = 0;
        const std::string made =
            WorldViewTest::RunCapturingOutput(std::string(ROUTE_SVG) + " " + folder.string(), status);
        ASSERT_EQ(status, 0) << made;
        std::ifstream svg(folder / "routes.svg"), json(folder / "routes.json");
        std::stringstream text;
        text << svg.rdbuf() << json.rdbuf();
        outputs[run] = text.str();
    }
    EXPECT_EQ(outputs[0], outputs[1]) << "byte for byte";
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + ROUTES_TEST_FIXTURES_DIR + "/route_svg_check.py " + (base / "0").string(), status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("checked "), std::string::npos) << output;
    std::filesystem::remove_all(base);
}

// A landmark's connection point (a small item of kind 0) on a plot: the road of the plot next
// to it meets the point's ray on their shared edge, the plot links the point to that edge, and
// the reached point is published as a route connection point (kind 4) by its id.
TEST(RoutePaths, RoadsReachTheConnectionPointsOfOtherSystems)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    PathMap map(64, false, 10, 8, &plotGrid);
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    const uint64_t b = map.Beside(a, 0);
    const uint64_t c = map.Beside(b, 0);
    // From the centre towards edge 0, a little to one side.
    const ZhqVector2 towards = Navigation::Normalize(map.Midpoint(a, 0) - map.features.GetPlotCentre(4, 4));
    const float fields[4] = {3.0f, 0.0f, towards.x, towards.y};
    PlotSmallItem item = {{0, 0}, 77, 0};
    std::memcpy(item.payload, fields, sizeof(fields));
    plotGrid.AddSmallItems(a, {1, &item});
    // A hostile item beside it: a direction that is not a number gives no anchor.
    const float broken[4] = {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    PlotSmallItem bad = {{0, 0}, 78, 1};
    std::memcpy(bad.payload, broken, sizeof(broken));
    plotGrid.AddSmallItems(a, {1, &bad});
    map.Add(a);
    map.Add(b, 1ull << 30); // 3 to 0
    map.Add(c);
    map.system.RunSyncStep(0.0f);
    map.system.RunAsyncStep();
    const RouteBuildPlot& atA = *map.system.Grid().BuildPlotAt(a);
    const RouteBuildPlot& atB = *map.system.Grid().BuildPlotAt(b);
    ASSERT_FALSE(atA.anchors.empty());
    EXPECT_EQ(atA.anchors[0].id, 77);
    EXPECT_EQ(atA.anchors[0].Edge(), 0u);
    EXPECT_EQ(atA.anchorEdges, 0x3F) << "made-up anchors towards the other edges";
    EXPECT_TRUE(atB.entryEdges & (1u << 3));
    // b's road starts where the point's ray crosses into b; a's link ends there too.
    const RoutePath* through = nullptr;
    for (const RoutePath& path : atB.paths)
        if (path.kind == RoutePathKind::Through)
            through = &path;
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(through->from, 3);
    const RoutePath* link = nullptr;
    for (const RoutePath& path : atA.paths)
        if (path.kind == RoutePathKind::AnchorLink)
            link = &path;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->startCap, RouteCap::Anchor);
    EXPECT_EQ(link->to, 0);
    EXPECT_LT(Distance(link->points.back().position, through->points.front().position), 0.01f);
    PlotSmallItem points[48];
    ASSERT_EQ(plotGrid.GetSmallItems({48, points}, a, 16), 1u);
    EXPECT_EQ(points[0].value, 77u);
    map.system.RunSyncStep(0.0f);
    map.system.Shutdown();
}

// Anchors from items near their edge: a hit closer than 0.1 flips to -0.1; an item past the
// edge pointing away moves back to 0.1 inside it; one too far away gives no anchor.
TEST(RoutePaths, AnchorsNearTheirEdges)
{
    struct Row
    {
        const char* what;
        float along; // the item's place from the centre towards edge 0's midpoint, pointing out
        bool anchored;
        float distance;
    };
    const Row rows[] = {
        {"0.05 before the edge", 32.0f - 0.05f, true, -0.1f},
        {"5 past the edge, pointing on", 32.0f + 5.0f, true, 0.1f},
        {"20 past the edge, pointing on", 32.0f + 20.0f, false, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PlotGrid plotGrid;
        ASSERT_TRUE(plotGrid.Create(10, 8, false));
        PathMap map(64, false, 10, 8, &plotGrid);
        const uint64_t a = RouteGrid::MakeKey(4, 4);
        const ZhqVector2 centre = map.features.GetPlotCentre(4, 4);
        const float apothem = Distance(map.Midpoint(a, 0), centre);
        const ZhqVector2 towards = Navigation::Normalize(map.Midpoint(a, 0) - centre);
        const float at = row.along - 32.0f + apothem;
        const float fields[4] = {towards.x * at, towards.y * at, towards.x, towards.y};
        PlotSmallItem item = {{0, 0}, 5, 2};
        std::memcpy(item.payload, fields, sizeof(fields));
        plotGrid.AddSmallItems(a, {1, &item});
        map.Add(a);
        const RouteBuildPlot& built = map.Built(a);
        const RouteAnchor* anchor = nullptr;
        for (const RouteAnchor& candidate : built.anchors)
            if (candidate.id == 5)
                anchor = &candidate;
        ASSERT_EQ(anchor != nullptr, row.anchored);
        if (!anchor)
            continue;
        EXPECT_EQ(anchor->Edge(), 0u);
        EXPECT_NEAR(anchor->distance, row.distance, 1e-3f);
        // Moved back, it lies its distance before the edge (the flipped one is a marker only).
        if (row.distance > 0.0f)
        {
            EXPECT_NEAR(Distance(anchor->position + anchor->direction * anchor->distance, map.Midpoint(a, 0)), 0.0f,
                        0.01f);
        }
        map.system.RunSyncStep(0.0f);
        map.system.Shutdown();
    }
}
} // namespace RoutePathTests

namespace RoutePathTests
{
// A square footprint (a large item of kind 2) around a point relative to the plot centre.
struct Footprint
{
    std::vector<ZhqVector2> points;
    PlotLargeItem item = {};
    Footprint(ZhqVector2 at, float half, uint8_t kind = 2)
    {
        points = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        item.payload[0] = reinterpret_cast<uintptr_t>(points.data());
        item.payload[1] = points.size();
        item.matrix[0][0] = item.matrix[1][1] = item.matrix[2][2] = 1.0f;
        item.matrix[2][0] = at.x;
        item.matrix[2][1] = at.y;
        item.kind = kind;
    }
};

bool InsideSquare(const ZhqVector2& p, const ZhqVector2& centre, float half)
{
    return std::fabs(p.x - centre.x) < half && std::fabs(p.y - centre.y) < half;
}

// Footprints of other systems on a plot: the road goes round them, the ring widens to clear
// them (at most to 32), and hostile footprints are left out without harm.
TEST(RoutePaths, RoadsGoRoundTheFootprintsOfOtherSystems)
{
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    {
        PlotGrid plotGrid;
        ASSERT_TRUE(plotGrid.Create(10, 8, false));
        PathMap map(64, false, 10, 8, &plotGrid);
        // A block of 16 x 16 on the straight line between edges 0 and 3.
        const ZhqVector2 centre = map.features.GetPlotCentre(4, 4);
        const ZhqVector2 onLine = (map.Midpoint(a, 0) + map.Midpoint(a, 3)) * 0.5f - centre;
        Footprint block(onLine, 8.0f);
        plotGrid.AddLargeItems(a, {1, &block.item});
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        map.Add(map.Beside(a, 3));
        const RouteBuildPlot& built = map.Built(a);
        EXPECT_TRUE(built.flags & RouteBuildPlot::kObstacles);
        ASSERT_FALSE(built.region.Empty());
        ASSERT_EQ(built.paths.size(), 1u);
        const RoutePath& path = built.paths[0];
        ExpectSmooth(path);
        EXPECT_LT(Distance(path.points.front().position, map.Midpoint(a, 0)), kEndSlack);
        EXPECT_LT(Distance(path.points.back().position, map.Midpoint(a, 3)), kEndSlack);
        for (const RoutePathPoint& point : path.points)
            EXPECT_FALSE(InsideSquare(point.position, centre + onLine, 7.5f))
                << point.position.x << ", " << point.position.y;
    }
    struct Row
    {
        const char* what;
        float corner; // the footprint's farthest corner from the centre, along x and y
        float radius;
    };
    const Row rows[] = {
        {"a small footprint: the smallest ring", 10.0f, 20.0f},
        {"a corner at 20 x sqrt 2: the ring reaches it", 20.0f, 20.0f * std::numbers::sqrt2_v<float>},
        {"a corner far out: at most 32", 40.0f, 32.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PlotGrid plotGrid;
        ASSERT_TRUE(plotGrid.Create(10, 8, false));
        PathMap map(64, false, 10, 8, &plotGrid);
        Footprint footprint({row.corner - 4.0f, row.corner - 4.0f}, 4.0f, 0);
        plotGrid.AddLargeItems(a, {1, &footprint.item});
        map.Add(a);
        const RouteBuildPlot& built = map.Built(a);
        ASSERT_EQ(built.paths.size(), 1u);
        ASSERT_EQ(built.paths[0].points.size(), 33u);
        EXPECT_NEAR(Distance(built.paths[0].points[0].position, built.centre), row.radius, 1e-3f);
    }
    {
        // A footprint whose points are not numbers, one of two points, and one claiming more
        // points than any footprint has: none counts, and the road is the plain one.
        PlotGrid plotGrid;
        ASSERT_TRUE(plotGrid.Create(10, 8, false));
        PathMap map(64, false, 10, 8, &plotGrid);
        Footprint broken({0, 0}, 8.0f), short_({0, 0}, 8.0f), huge({0, 0}, 8.0f);
        broken.points[2].x = std::numeric_limits<float>::quiet_NaN();
        short_.item.payload[1] = 2;
        huge.item.payload[1] = 1ull << 40;
        const PlotLargeItem items[3] = {broken.item, short_.item, huge.item};
        plotGrid.AddLargeItems(a, {3, const_cast<PlotLargeItem*>(items)});
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        map.Add(map.Beside(a, 3));
        const RouteBuildPlot& built = map.Built(a);
        EXPECT_TRUE(built.obstacleCounts.empty());
        ASSERT_EQ(built.paths.size(), 1u);
        ExpectSmooth(built.paths[0]);
    }
    // Where a footprint leaves no free area the path finder runs on the plain plot; where the
    // navigation mesh refuses a footprint of more points than it builds the plot has no region
    // and the road is the Hermite curve between the two edges.
    struct Refusal
    {
        const char* what;
        std::vector<ZhqVector2> points;
        bool region;
    };
    std::vector<ZhqVector2> star;
    for (uint32_t k = 0; k < 600; ++k)
    {
        const float angle = -2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / 600.0f;
        const float radius = k % 2 ? 6.0f : 10.0f;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    const Refusal refusals[] = {
        {"a footprint over the whole plot: no free area", {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}}, true},
        {"a footprint of 600 points: refused by the mesh", star, false},
    };
    for (const Refusal& row : refusals)
    {
        SCOPED_TRACE(row.what);
        PlotGrid plotGrid;
        ASSERT_TRUE(plotGrid.Create(10, 8, false));
        PathMap map(64, false, 10, 8, &plotGrid);
        Footprint footprint({0, 0}, 1.0f);
        footprint.points = row.points;
        footprint.item.payload[0] = reinterpret_cast<uintptr_t>(footprint.points.data());
        footprint.item.payload[1] = footprint.points.size();
        plotGrid.AddLargeItems(a, {1, &footprint.item});
        map.Add(a, kZeroToThree);
        map.Add(map.Beside(a, 0));
        map.Add(map.Beside(a, 3));
        const RouteBuildPlot& built = map.Built(a);
        EXPECT_FALSE(built.obstacleCounts.empty()) << "the footprint was read";
        EXPECT_EQ(!built.region.Empty(), row.region);
        ASSERT_EQ(built.paths.size(), 1u);
        const RoutePath& path = built.paths[0];
        ExpectSmooth(path);
        EXPECT_LT(Distance(path.points.front().position, map.Midpoint(a, 0)), kEndSlack);
        EXPECT_LT(Distance(path.points.back().position, map.Midpoint(a, 3)), kEndSlack);
        if (row.region)
            continue;
        // The curve leaves edge 0 inwards and reaches edge 3 outwards, sampled as every
        // road without a path finder is.
        const ZhqVector2 start = map.Midpoint(a, 0) - built.centre;
        const ZhqVector2 end = map.Midpoint(a, 3) - built.centre;
        const float length = (end - start).Length();
        RouteSpline spline;
        spline.AddPoint(start, Navigation::Normalize(start) * -length);
        spline.AddPoint(end, Navigation::Normalize(end) * length);
        float values[6];
        const uint32_t count = spline.Sample(values, 6, 0.25f, 0.95f);
        ASSERT_EQ(path.points.size(), count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const ZhqVector2 expected = spline.Evaluate(values[i]) + built.centre;
            EXPECT_NEAR(path.points[i].position.x, expected.x, 1e-4f) << i;
            EXPECT_NEAR(path.points[i].position.y, expected.y, 1e-4f) << i;
        }
    }
}
} // namespace RoutePathTests

namespace RoutePathTests
{
// A connection point (a small item of kind 0) from the plot centre towards edge d, shifted
// sideways a little.
PlotSmallItem ConnectionPoint(PathMap& map, uint64_t plot, uint32_t d, uint32_t id)
{
    const ZhqVector2 centre = map.features.GetPlotCentre(RouteGrid::KeyX(plot), RouteGrid::KeyY(plot));
    const ZhqVector2 towards = Navigation::Normalize(map.Midpoint(plot, d) - centre);
    const float fields[4] = {towards.y * 2.0f, -towards.x * 2.0f, towards.x, towards.y};
    PlotSmallItem item = {{0, 0}, id, 0};
    std::memcpy(item.payload, fields, sizeof(fields));
    return item;
}

const RoutePath* LinkTo(const RouteBuildPlot& built, uint32_t edge)
{
    for (const RoutePath& path : built.paths)
        if (path.kind == RoutePathKind::AnchorLink && path.to == edge)
            return &path;
    return nullptr;
}

// Two buildings' connection points facing each other across a shared edge are linked to that
// edge from both sides; a rebuilt plot whose neighbour stayed links its point to where the
// neighbour's road crossed the edge last time.
TEST(RoutePaths, ConnectionPointsLinkAcrossTheirEdge)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    PathMap map(64, false, 10, 8, &plotGrid);
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    const uint64_t b = map.Beside(a, 0);
    PlotSmallItem atA = ConnectionPoint(map, a, 0, 11), atB = ConnectionPoint(map, b, 3, 12);
    plotGrid.AddSmallItems(a, {1, &atA});
    plotGrid.AddSmallItems(b, {1, &atB});
    map.Add(a);
    map.Add(b);
    map.system.RunSyncStep(0.0f);
    map.system.RunAsyncStep();
    for (const auto& [plot, edge, id] : {std::tuple{a, 0u, 11u}, std::tuple{b, 3u, 12u}})
    {
        SCOPED_TRACE(edge);
        const RouteBuildPlot& built = *map.system.Grid().BuildPlotAt(plot);
        EXPECT_TRUE((built.entryEdges >> edge) & 1u);
        const RoutePath* link = LinkTo(built, edge);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->startCap, RouteCap::Anchor);
        EXPECT_EQ(link->endCap, RouteCap::Continues);
        // It ends on the edge line: the edge midpoint lies on it, near enough, in a plain hexagon.
        const ZhqVector2 end = link->points.back().position;
        EXPECT_LT(Distance(end, map.Midpoint(plot, edge)), 8.0f);
        EXPECT_TRUE(built.anchors[0].flags & RouteAnchor::kReached);
        PlotSmallItem points[48];
        const uint32_t count = plotGrid.GetSmallItems({48, points}, plot, 16);
        bool published = false;
        for (uint32_t i = 0; i < count; ++i)
            published = published || points[i].value == id;
        EXPECT_TRUE(published) << "the reached point is a route connection point";
    }
    map.system.RunSyncStep(0.0f);
}

TEST(RoutePaths, ARebuiltPointLinksToTheNeighboursLastCrossing)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    PathMap map(64, false, 10, 8, &plotGrid);
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    const uint64_t b = map.Beside(a, 0);
    const uint64_t c = map.Beside(a, 3);
    map.Add(a);
    map.Add(b);
    map.Add(c);
    map.system.RunSyncStep(0.0f);
    map.system.RunAsyncStep();
    map.system.RunSyncStep(0.0f);
    ASSERT_TRUE(map.system.Grid().Find(a)->routeDirections & 1u);
    const RouteEdgeCrossing last = map.system.Grid().Find(b)->Built().crossings[3];

    // A farmstead's connection point (kind 2) on a, and a rebuilt as c's neighbour: b stays,
    // so a links its point to where b's road crossed the shared edge.
    PlotSmallItem point = ConnectionPoint(map, a, 0, 21);
    point.kind = 2;
    plotGrid.AddSmallItems(a, {1, &point});
    map.system.TouchPlot(c);
    map.system.RunSyncStep(0.0f);
    map.system.RunAsyncStep();
    const RouteBuildPlot& again = *map.system.Grid().BuildPlotAt(a);
    ASSERT_FALSE(again.changedNeighbours & 1u);
    ASSERT_FALSE(again.entryEdges & 1u);
    const RoutePath* link = LinkTo(again, 0);
    ASSERT_NE(link, nullptr) << "linked to the crossing";
    const ZhqVector2 towards = Navigation::Normalize(last.position - link->points.front().position);
    const ZhqVector2 along = Navigation::Normalize(link->points.back().position - link->points.front().position);
    EXPECT_GT(towards.x * along.x + towards.y * along.y, 0.99f) << "along the way to the crossing";
    map.system.RunSyncStep(0.0f);
}
} // namespace RoutePathTests
