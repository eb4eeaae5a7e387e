// Building every route plot of a 106 x 66 map with 1,500 route plots (through paths, centre
// paths, rings, outlines, route polygons and blockers), against the landed route-piece search
// (FindRoutePath, which samples its route) for the same plots alone, across each plot's hexagon
// from one edge midpoint to the opposite one.
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/NavMesh.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Types/Math/TinyMT.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32_t kWidth = 106;
constexpr int32_t kHeight = 66;
// The map has 106 * 66 = 6,996 cells, so 1,500 distinct plots take about a fifth of them.
constexpr uint32_t kRoutePlots = 1500;
constexpr uint32_t kHexSize = 64;

// The map both benchmarks share, filled once by the constructor.
struct RouteMap
{
    FeatureGrid features;
    PlotGrid plotGrid;
    BlockerDatabase blockers;
    // Parallel to connections: entry i of both describes the same route plot, so they must grow
    // together.
    std::vector<uint64_t> plots;
    std::vector<uint64_t> connections;

    RouteMap()
    {
        FeatureGridMap map;
        WorldGrid::Init(map.grid, {kWidth, kHeight}, true, kHexSize);
        map.width = kWidth;
        map.height = kHeight;
        map.wraps = true;
        features.Create(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                features.SetPlotFlags(x, y, FeatureFlags::kLand << FeatureFlags::kKindShift, 0);
        features.LinkEdges();
        features.Build();
        plotGrid.Create(kWidth, kHeight, true);
        // At 120 units a plot the last two bounds come to 12,720 and 7,920.
        blockers.Init({{-1000.0f, -1000.0f, kWidth * 120.0f, kHeight * 120.0f}, kHexSize});
        // Roads of a few plots each in random directions, through connections along them.
        Math::TinyMT random(205);
        std::vector<uint8_t> taken(static_cast<size_t>(kWidth * kHeight), 0);
        WorldView::RouteGrid grid;
        grid.Create(kWidth, kHeight, true);
        // Counts distinct plots, not steps: a road that crosses an earlier one walks on without
        // adding the shared plot again, so it may add fewer than six.
        while (plots.size() < kRoutePlots)
        {
            uint64_t at = WorldView::RouteGrid::MakeKey(static_cast<int32_t>(random.NextUInt() % kWidth),
                                                        static_cast<int32_t>(random.NextUInt() % kHeight));
            const uint32_t direction = random.NextUInt() % 6;
            for (uint32_t step = 0; step < 6 && plots.size() < kRoutePlots; ++step)
            {
                const int64_t cell = grid.CellIndex(at);
                if (!taken[static_cast<size_t>(cell)])
                {
                    taken[static_cast<size_t>(cell)] = 1;
                    plots.push_back(at);
                    // The masks keep only even-numbered bits below bit 60 of the draw; a low byte
                    // of 0xFF becomes 0x55.
                    connections.push_back(random.NextUInt() & 0x5555555555555555ull & ((1ull << 60) - 1));
                }
                at = grid.Neighbour(at, direction);
            }
        }
    }
    ~RouteMap()
    {
        plotGrid.Release();
        blockers.Shutdown();
    }
};

RouteMap& TheMap()
{
    // Built on the first call. Both benchmarks call this before their timed loop, so building the
    // map is in neither figure.
    static RouteMap map;
    return map;
}

void RouteBuildAllPlots(benchmark::State& run)
{
    RouteMap& map = TheMap();
    // Declared before the system that is loaded with its address, so it is destroyed after it.
    WorldView::RouteArtData art;
    WorldView::RouteSystem system;
    system.Load(&art, {}, &map.plotGrid, &map.features, &map.blockers);
    uint32_t paths = 0, blockers = 0;
    for (auto _ : run)
    {
        run.PauseTiming();
        // Every pass starts from an empty route grid, paired with the Shutdown below; Load is
        // needed only once, ahead of the loop.
        system.Create(kWidth, kHeight, true);
        for (size_t i = 0; i < map.plots.size(); ++i)
            system.OnRouteAdded(map.plots[i], {map.connections[i], 1, 0, 0, 0, 0});
        // Commits the added routes outside the timing, so the timed steps start with all plots
        // waiting to be built.
        system.RunSyncStep(0.0f);
        run.ResumeTiming();
        // The timed part is this asynchronous step and the synchronous one after it, whose results
        // LastApplied reports.
        system.RunAsyncStep();
        system.RunSyncStep(0.0f);
        run.PauseTiming();
        // Read before Shutdown. Each pass overwrites the counts, so the counters show the last
        // pass and not a sum.
        paths = system.LastApplied().paths;
        blockers = system.LastApplied().blockers;
        system.Shutdown();
        // The map outlives the pass, so its blockers are updated and its dirty marks cleared here,
        // untimed, before the next pass uses it.
        map.blockers.Update();
        map.plotGrid.ClearDirtyKinds(0xFF, 0xFF);
        // The timer has to be running again when the next pass pauses it at the top.
        run.ResumeTiming();
    }
    run.counters["paths"] = paths;
    run.counters["blockers"] = blockers;
}
BENCHMARK(RouteBuildAllPlots)->Unit(benchmark::kMillisecond);

// The same plots' route pieces alone, each through its plot's hexagon.
void RouteSearchSamePlots(benchmark::State& run)
{
    RouteMap& map = TheMap();
    // Meshes and end points are prepared before the loop, which leaves only the searches in the
    // timing.
    std::vector<NavMesh> meshes(map.plots.size());
    std::vector<std::pair<ZhqVector2, ZhqVector2>> ends(map.plots.size());
    for (size_t i = 0; i < map.plots.size(); ++i)
    {
        const int32_t x = WorldView::RouteGrid::KeyX(map.plots[i]);
        const int32_t y = WorldView::RouteGrid::KeyY(map.plots[i]);
        ZhqVector2 corners[6];
        for (int32_t c = 0; c < 6; ++c)
            corners[5 - c] = map.features.GetCorner(x, y, c);
        NavMesh::Build({corners, 6}, nullptr, 0, meshes[i]);
        // Edges 3 and 0 are three apart out of six, hence opposite: the route runs from the first
        // to the second.
        ends[i] = {map.features.GetEdgeMidpoint(x, y, 3), map.features.GetEdgeMidpoint(x, y, 0)};
    }
    // One route object serves all searches, so its storage is not set up anew for each plot.
    NavRoute route;
    uint32_t found = 0;
    for (auto _ : run)
    {
        // Reset each pass, so the counter gives the routes of one pass, 1,500 at most.
        found = 0;
        for (size_t i = 0; i < map.plots.size(); ++i)
        {
            // Start and end share this direction, straight across the hexagon. Working it out is
            // part of the timed work.
            const ZhqVector2 direction = Navigation::Normalize(ends[i].second - ends[i].first);
            found += Navigation::FindRoutePath(ends[i].first, direction, ends[i].second, direction,
                                               static_cast<uint32_t>(i), meshes[i], route)
                         ? 1
                         : 0;
        }
        benchmark::DoNotOptimize(route.data());
    }
    run.counters["routes found"] = found;
    for (NavMesh& mesh : meshes)
        NavMesh::Release(mesh);
}
BENCHMARK(RouteSearchSamePlots)->Unit(benchmark::kMillisecond);
} // namespace
