// Outline queries for every plot of a 128 x 80 map against a plain loop that computes each
// plot's hexagon from its centre, in the same run. Both read every point once.
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32_t kWidth = 128, kHeight = 80;

// Both benchmarks take their map from here, so they cover the same wrapping plots.
FeatureGridMap BenchMap()
{
    FeatureGridMap map;
    WorldGrid::Init(map.grid, {kWidth, kHeight}, true, 64);
    map.width = kWidth;
    map.height = kHeight;
    map.wraps = true;
    return map;
}

// Builds the grid once, on the first call, and shares it between the benchmarks; it is never
// deleted. Both call this before their timed loop, which keeps the construction out of the
// measurement.
const FeatureGrid& BenchGrid()
{
    static FeatureGrid* grid = [] {
        auto* g = new FeatureGrid;
        g->Create(BenchMap(), nullptr);
        // Mixes two kinds in diagonal stripes: plot (2, 3) sums to 5 and gets kind 1, while (2, 4)
        // gets kind 2.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                g->SetPlotFlags(x, y, ((x + y) % 5 == 0 ? 1u : 2u) << FeatureFlags::kKindShift, 0);
        // Linking and building come after every plot has its flags.
        g->LinkEdges();
        g->Build();
        return g;
    }();
    return *grid;
}

void OutlineQueries(benchmark::State& state)
{
    const FeatureGrid& grid = BenchGrid();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const FeatureRun run = grid.GetOutline(grid.GetCell(x, y));
                for (uint32_t i = 0; i < run.count; ++i)
                    sum += run.points[i].x + run.points[i].y;
            }
        // Makes the sum count as used, so the compiler can't drop the loops that produce it.
        benchmark::DoNotOptimize(sum);
    }
    // One iteration covers 128 x 80 = 10,240 plots, so the reported rate is plots per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(OutlineQueries);

void PlainHexagons(benchmark::State& state)
{
    const FeatureGridMap map = BenchMap();
    ZhqVector2 offsets[6];
    const FeatureGrid& grid = BenchGrid();
    // Corner offsets are taken once from plot (0, 0) and reused for every plot, leaving only the
    // centre lookup and the additions in the timed loop.
    for (int32_t k = 0; k < 6; ++k)
    {
        const ZhqVector2 corner = grid.GetCorner(0, 0, k), centre = grid.GetPlotCentre(0, 0);
        offsets[k] = {corner.x - centre.x, corner.y - centre.y};
    }
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const ZhqVector2 centre = WorldGrid::GetPlotCentre(map.grid, x, y);
                // Adds both coordinates of all six corners.
                for (const ZhqVector2& offset : offsets)
                    sum += (centre.x + offset.x) + (centre.y + offset.y);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(PlainHexagons);
} // namespace
