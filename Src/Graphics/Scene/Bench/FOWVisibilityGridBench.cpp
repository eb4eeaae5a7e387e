// Classifying world positions against the visibility grid (hex rounding, four blended hexes
// and the noise) against plain per-plot array reads of the same positions, in the same run:
// the plot found through the same world-to-hex rounding (what a single-plot test of a
// position costs), and the floor of the coordinates taken as the plot (no hex at all).
#include "Graphics/Scene/FOWVisibilityGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kWidth = 84, kHeight = 54;
constexpr uint32_t kPositions = 4096;

struct Fixture
{
    FOWVisibilityGrid grid;
    std::vector<uint8_t> plain = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    std::vector<float> xs, ys;

    Fixture()
    {
        grid.Create(kWidth, kHeight, 1, ZhqMatrixRow::Identity());
        grid.LoadNoise(0.25f);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const uint8_t state = static_cast<uint8_t>((x / 7 + y / 5) % 3);
                grid.SetPlotState(state, (uint64_t(uint32_t(y)) << 32) | uint32_t(x));
                plain[size_t(x + y * kWidth)] = state;
            }
        for (uint32_t i = 0; i < kPositions; ++i)
        {
            xs.push_back(std::fmod(float(i) * 0.731f, float(kWidth - 30)));
            ys.push_back(std::fmod(float(i) * 0.377f, float(kHeight - 1)));
        }
    }
};

void ClassifyPositions(benchmark::State& state)
{
    static const Fixture fixture;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kPositions; ++i)
            sum += fixture.grid.ClassifyPosition(fixture.xs[i], fixture.ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
}
BENCHMARK(ClassifyPositions);

// The floor of each position taken as its plot: the cheapest lookup that could stand in.
void PlainPlotReads(benchmark::State& state)
{
    static const Fixture fixture;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kPositions; ++i)
        {
            const auto x = static_cast<int32_t>(fixture.xs[i]), y = static_cast<int32_t>(fixture.ys[i]);
            sum += fixture.plain[size_t(x + y * kWidth)];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
}
BENCHMARK(PlainPlotReads);
} // namespace

namespace
{
// The plot of each position found through the same world-to-hex rounding, then one read of
// the grid's cells.
void StateAtPositionReads(benchmark::State& state)
{
    static const Fixture fixture;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kPositions; ++i)
            sum += fixture.grid.GetStateAtPosition(fixture.xs[i], fixture.ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
}
BENCHMARK(StateAtPositionReads);
} // namespace
