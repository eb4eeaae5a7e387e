/*
 * Checks how connection masks decode, which phases a build gives dirty plots and their neighbours,
 * which directions a plot's route reaches, and which map items a rebuild removes. Except for the
 * mask test, the tests drive a RouteSystem by hand: after routes are added, one sync step commits
 * them, the async step builds, and the next sync step applies the result. Tests of build records
 * stop before the apply step, while those that need clean plots or applied items run all three.
 */
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace RouteBuildTests
{
using namespace WorldView;

std::set<std::pair<int, int>> Pairs(uint64_t connections)
{
    // Six fields of five pairs give at most 30 entries, so the buffer would fit even if no
    // reversed pairs were merged.
    uint8_t out[30];
    const uint32_t count = DecodeRouteConnections(connections, out);
    std::set<std::pair<int, int>> pairs;
    // Each byte holds one direction in bits 0 to 2 and the other in bits 3 to 5: 3 to 5 is 3 + 5 *
    // 8 = 43.
    for (uint32_t i = 0; i < count; ++i)
        pairs.insert({out[i] & 7, (out[i] >> 3) & 7});
    EXPECT_EQ(pairs.size(), count) << "no pair twice";
    return pairs;
}

TEST(RouteBuild, ConnectionMasksDecodeToDirectionPairs)
{
    struct Row
    {
        const char* what;
        uint64_t mask;
        std::set<std::pair<int, int>> pairs;
    };
    // Pair p of field f starts at bit 10 * f + 2 * p, so field 3, pair 4 is bit 38. The six fields
    // end at bit 59, which leaves the top four bits unread.
    const Row rows[] = {
        {"nothing", 0, {}},
        {"only the unread top bits", 0xF000000000000000ull, {}},
        {"field 0, pair 0: direction 0 to 4", 1ull << 0, {{0, 4}}},
        {"the second bit of a pair alone", 1ull << 1, {}},
        {"field 1, pair 0: direction 4 to 0", 1ull << 10, {{4, 0}}},
        {"a pair in both orders is one connection", (1ull << 0) | (1ull << 10), {{0, 4}}},
        {"field 3, pair 4: direction 3 to 5", 1ull << 38, {{3, 5}}},
        {"field 5, pair 2: direction 5 to 2", 1ull << 54, {{5, 2}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Pairs(row.mask), row.pairs);
    }
    // Every bit: each of the 15 pairs of directions once.
    const std::set<std::pair<int, int>> every = Pairs(~0ull);
    // Six directions with five partners each make 30 ordered pairs, or 15 once both orders count
    // as one.
    EXPECT_EQ(every.size(), 15u);
    // The set keeps (0, 4) and (4, 0) apart, so the size alone would not rule out a reversed pair.
    for (const auto& [a, b] : every)
        EXPECT_EQ(every.count({b, a}), 0u) << a << " " << b;
}

// A map of routes, stepped through commit, build and apply by hand.
struct Map
{
    // Declared before the system, which is given its address, so that it is destroyed after it.
    RouteArtData art;
    RouteSystem system;
    explicit Map(int32_t width = 12, int32_t height = 10, bool wrap = false)
    {
        system.Load(&art, {});
        system.Create(width, height, wrap);
    }
    ~Map() { system.Shutdown(); }
    void Add(uint64_t plot, uint64_t connections = 0, bool district = false)
    {
        system.OnRouteAdded(plot, {connections, 1, static_cast<uint8_t>(district), 0, 0, 0});
    }
    // Commits, builds and applies.
    void Settle()
    {
        system.RunSyncStep(0.0f);
        system.RunAsyncStep();
        system.RunSyncStep(0.0f);
    }
    // Commits and builds: the build records stay until the next step.
    const RouteBuildPlot& Built(uint64_t plot)
    {
        system.RunSyncStep(0.0f);
        system.RunAsyncStep();
        const RouteBuildPlot* build = system.Grid().BuildPlotAt(plot);
        EXPECT_NE(build, nullptr);
        // A failed EXPECT_NE does not leave the function, so the returned reference needs an
        // object that outlives the call.
        static const RouteBuildPlot none;
        return build ? *build : none;
    }
};

constexpr uint8_t kAllPhases = RouteBuildPlot::kPhaseA | RouteBuildPlot::kPhaseB | RouteBuildPlot::kPhaseC;

TEST(RouteBuild, PhasesFollowTheDirtyPlots)
{
    const uint64_t a = RouteGrid::MakeKey(5, 4);
    {
        Map map;
        map.Add(a);
        EXPECT_EQ(map.Built(a).flags & kAllPhases, kAllPhases) << "a dirty plot rebuilds fully";
        map.system.RunSyncStep(0.0f);
        EXPECT_FALSE(map.system.Grid().IsDirty(a));
        EXPECT_EQ(map.system.LastApplied().rebuilt, 1u);
    }
    // a, b and c in a line in direction d: touching c dirties b, which a borders in d.
    for (uint32_t d = 0; d < 6; ++d)
    {
        SCOPED_TRACE("the dirty neighbour in direction " + std::to_string(d));
        Map map;
        const uint64_t b = map.system.Grid().Neighbour(a, d);
        const uint64_t c = map.system.Grid().Neighbour(b, d);
        for (const uint64_t plot : {a, b, c})
            map.Add(plot);
        // New routes start dirty; without this full round, a would rebuild fully for that reason
        // and hide the effect of c.
        map.Settle();
        map.system.TouchPlot(c);
        const RouteBuildPlot& built = map.Built(a);
        // Two neighbours see their shared edge in opposite directions, three apart, so only one of
        // them has it in 0 to 2 and runs phase C for it. With d = 4, a gets phase A alone.
        const uint8_t expected = d <= 2 ? RouteBuildPlot::kPhaseA | RouteBuildPlot::kPhaseC : RouteBuildPlot::kPhaseA;
        EXPECT_EQ(built.flags & kAllPhases, expected);
        EXPECT_EQ(map.system.Grid().BuildPlotAt(b)->flags & kAllPhases, kAllPhases);
    }
}

TEST(RouteBuild, RouteDirectionsNeedARouteToReach)
{
    struct Row
    {
        const char* what;
        int32_t x, y;
        uint64_t connections;
        bool district;
        std::vector<uint32_t> neighbours; // directions of neighbouring routes
        // Bit d stands for direction d: 0x11 is directions 0 and 4, 0x26 is 1, 2 and 5.
        uint8_t connectionBits, routeDirections;
    };
    // In the first row the mask joins 0 and 4, but only direction 0 has a neighbouring route, so
    // the connection bits are 0x11 and the route directions just 0x01.
    const Row rows[] = {
        {"towards a route, and towards none", 5, 4, 1ull << 0, false, {0}, 0x11, 0x01},
        {"a district ignores its mask", 5, 4, 1ull << 0, true, {0}, 0, 0x01},
        // Direction 3 of the first row would reflect onto the second: off the map, no route.
        // Directions 0 and 5 reach second-row routes, which have no connections of their own.
        {"towards the first row's edge", 5, 0, 1ull << 30, false, {0}, 0x09, 0x21},
        {"no connections: every route around", 5, 4, 0, false, {1, 2, 5}, 0, 0x26},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Map map;
        const uint64_t plot = RouteGrid::MakeKey(row.x, row.y);
        map.Add(plot, row.connections, row.district);
        // For the first-row case this neighbour already lies on the second row, which is why the
        // loop below asks FindPlot before adding.
        for (const uint32_t d : row.neighbours)
            map.Add(map.system.Grid().Neighbour(plot, d));
        // Routes on the second row too, where a reflected lookup of the first row would land.
        for (int32_t x = 0; x < 12; ++x)
            if (row.y == 0 && !map.system.FindPlot(RouteGrid::MakeKey(x, 1)))
                map.Add(RouteGrid::MakeKey(x, 1));
        const RouteBuildPlot& built = map.Built(plot);
        EXPECT_EQ(built.connections, row.connectionBits);
        // Requires the listed directions but allows others; the exact comparison below is for
        // plots whose own mask decides.
        EXPECT_EQ(built.routeDirections & row.routeDirections, row.routeDirections);
        if (row.y == 0)
        {
            EXPECT_EQ(built.routeDirections & (1u << 3), 0u);
        }
        if (row.connections && !row.district)
        {
            EXPECT_EQ(built.routeDirections, row.routeDirections);
        }
        map.system.RunSyncStep(0.0f);
        EXPECT_EQ(map.system.Grid().Find(plot)->routeDirections, built.routeDirections) << "kept for the next build";
    }
}

// A rebuilt plot's route items are replaced; others' items stay.
TEST(RouteBuild, RebuiltPlotsDropTheirOldRouteItems)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(12, 10, false));
    Map map;
    // Loads again over the constructor's call, this time with the plot grid whose items the build
    // manages.
    map.system.Load(&map.art, {}, &plotGrid);
    const uint64_t a = RouteGrid::MakeKey(3, 3);
    map.Add(a);
    map.Settle();
    PlotLargeItem polygon = {};
    polygon.kind = 3;
    // The last value is the kind: 4 goes with the rebuild, 0 belongs to something else and must
    // survive.
    PlotSmallItem items[2] = {{{0, 0}, 1, 4}, {{0, 0}, 2, 0}};
    plotGrid.AddLargeItems(a, {1, &polygon});
    plotGrid.AddSmallItems(a, {2, items});
    plotGrid.ClearDirtyKinds(0xFF, 0xFF);
    // The changed mask makes the plot dirty, so the next round rebuilds it.
    map.system.OnRouteChanged(a, {1, 1, 0, 0, 0, 0});
    map.Settle();
    EXPECT_EQ(plotGrid.FindEntry(a)->largeCount, 0u);
    // Stops the test here on a mismatch, since the next line reads the first list element.
    ASSERT_EQ(plotGrid.FindEntry(a)->smallCount, 1u);
    EXPECT_EQ(plotGrid.FindEntry(a)->smallList[0].kind, 0);
    map.system.Shutdown();
}
} // namespace RouteBuildTests
