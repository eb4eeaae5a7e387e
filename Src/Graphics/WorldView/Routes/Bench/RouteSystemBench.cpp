// 20,000 route events on a 106 x 66 map (an add on every plot, then changes and visibility
// events) followed by one synchronous step, against writing the same values into a flat
// per-plot array. The grid is made anew each time, as in a new game.
//
// The baselines:
// - FlatArrayWritesByPlotKey is the one RouteEventsAndStep is held to (at most twice its time).
//   The events name their plot by key, so writing their values where they belong means finding
//   each cell from the key: the plainest decode there is (x and y out of the key, a bounds
//   test against sides read at run time, y * width + x) and one store per value, nothing more.
// - FlatArrayWrites writes the same values into the cells by the event's running number, with
//   no key read at all: the floor under both, kept to show how much of each figure the keys
//   are.
#include "Graphics/WorldView/Routes/RouteSystem.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32_t kWidth = 106;
constexpr int32_t kHeight = 66;
constexpr int32_t kEvents = 20000;
constexpr int32_t kPlots = kWidth * kHeight;

WorldView::RouteEventData Event(int32_t i)
{
    return {static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull, 1 + i % 2, 0, static_cast<uint8_t>(i & 1), 0, 0};
}

void SendEvents(WorldView::RouteSystem& system)
{
    for (int32_t i = 0; i < kEvents; ++i)
    {
        const int32_t plot = i % kPlots;
        const uint64_t key = WorldView::RouteGrid::MakeKey(plot % kWidth, plot / kWidth);
        if (i < kPlots)
            system.OnRouteAdded(key, Event(i));
        else if (i < 2 * kPlots)
            system.OnRouteChanged(key, Event(i));
        else
            system.OnRouteVisibilityChanged(key, 1, 1.0f, 0.0f);
    }
}

void RouteEventsAndStep(benchmark::State& run)
{
    WorldView::RouteArtData art;
    WorldView::RouteSystem system;
    system.Load(&art, {});
    for (auto _ : run)
    {
        run.PauseTiming();
        system.Create(kWidth, kHeight);
        run.ResumeTiming();
        SendEvents(system);
        system.RunSyncStep(0.016f);
        benchmark::DoNotOptimize(system.Grid().BuildKeys().data());
    }
    system.Shutdown();
}
BENCHMARK(RouteEventsAndStep)->Unit(benchmark::kMicrosecond);

// The synchronous step of RouteEventsAndStep alone: committing 6,996 added routes, their marks
// and the build keys.
void RouteSyncStepAfterEvents(benchmark::State& run)
{
    WorldView::RouteArtData art;
    WorldView::RouteSystem system;
    system.Load(&art, {});
    for (auto _ : run)
    {
        run.PauseTiming();
        system.Create(kWidth, kHeight);
        SendEvents(system);
        run.ResumeTiming();
        system.RunSyncStep(0.016f);
        benchmark::DoNotOptimize(system.Grid().BuildKeys().data());
    }
    system.Shutdown();
}
BENCHMARK(RouteSyncStepAfterEvents)->Unit(benchmark::kMicrosecond);

// The same number of events on routes the system already holds (changes and visibility, which
// write only wanted values and list bits), followed by one synchronous step: the part of the
// cost that is not taking and resetting a record per new route.
void RouteEventsOnHeldRoutesAndStep(benchmark::State& run)
{
    WorldView::RouteArtData art;
    WorldView::RouteSystem system;
    system.Load(&art, {});
    system.Create(kWidth, kHeight);
    SendEvents(system);
    system.RunSyncStep(0.016f);
    int32_t round = 0;
    for (auto _ : run)
    {
        ++round;
        for (int32_t i = 0; i < kEvents; ++i)
        {
            const int32_t plot = i % kPlots;
            const uint64_t key = WorldView::RouteGrid::MakeKey(plot % kWidth, plot / kWidth);
            if (i < 2 * kPlots)
                system.OnRouteChanged(key, Event(i + round));
            else
                system.OnRouteVisibilityChanged(key, 1 + (round & 1), 1.0f, 0.0f);
        }
        system.RunSyncStep(0.016f);
        benchmark::DoNotOptimize(system.Grid().BuildKeys().data());
    }
    system.Shutdown();
}
BENCHMARK(RouteEventsOnHeldRoutesAndStep)->Unit(benchmark::kMicrosecond);

struct FlatPlot
{
    uint64_t connections;
    int32_t type;
    int32_t visibility;
    uint8_t flags;
};

void FlatArrayWrites(benchmark::State& run)
{
    std::vector<FlatPlot> plots(kPlots);
    for (auto _ : run)
    {
        run.PauseTiming();
        plots.assign(kPlots, FlatPlot{});
        run.ResumeTiming();
        for (int32_t i = 0; i < kEvents; ++i)
        {
            FlatPlot& plot = plots[static_cast<size_t>(i % kPlots)];
            if (i < 2 * kPlots)
            {
                const WorldView::RouteEventData event = Event(i);
                plot.connections = event.connections;
                plot.type = event.routeType;
                plot.flags = event.pillaged;
            }
            else
                plot.visibility = 1;
        }
        benchmark::DoNotOptimize(plots.data());
    }
}
BENCHMARK(FlatArrayWrites)->Unit(benchmark::kMicrosecond);

// FlatArrayWrites with each event's cell found from its plot key, as the route events come:
// the baseline of RouteEventsAndStep (see the top of the file).
void FlatArrayWritesByPlotKey(benchmark::State& run)
{
    std::vector<FlatPlot> plots(kPlots);
    // Read at run time, as the grid's sides are.
    int32_t width = kWidth, height = kHeight;
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(height);
    for (auto _ : run)
    {
        run.PauseTiming();
        plots.assign(kPlots, FlatPlot{});
        run.ResumeTiming();
        for (int32_t i = 0; i < kEvents; ++i)
        {
            const int32_t plot = i % kPlots;
            const uint64_t key = WorldView::RouteGrid::MakeKey(plot % kWidth, plot / kWidth);
            const int32_t x = WorldView::RouteGrid::KeyX(key);
            const int32_t y = WorldView::RouteGrid::KeyY(key);
            if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(width) ||
                static_cast<uint32_t>(y) >= static_cast<uint32_t>(height))
                continue;
            FlatPlot& cell = plots[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (i < 2 * kPlots)
            {
                const WorldView::RouteEventData event = Event(i);
                cell.connections = event.connections;
                cell.type = event.routeType;
                cell.flags = event.pillaged;
            }
            else
                cell.visibility = 1;
        }
        benchmark::DoNotOptimize(plots.data());
    }
}
BENCHMARK(FlatArrayWritesByPlotKey)->Unit(benchmark::kMicrosecond);
} // namespace
