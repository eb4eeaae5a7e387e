// The revealed-area rectangle against one plain pass over the same plot-state bytes. Run by
// hand in a Release build: App_Bench --benchmark_filter=RevealedBounds
//   on a 106 x 66 map with 64 visible pins for each of 22 players, ComputeRevealedBounds
//   should cost at most 3x the count_if pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "App/GameViewState/GameViewCoordinates.h"
#include "Graphics/Scene/WorldGrid.h"

namespace
{
constexpr int32_t kColumns = 106;
constexpr int32_t kRows = 66;

std::vector<uint8_t> RevealedStates()
{
    std::vector<uint8_t> states(kColumns * kRows, 0);
    std::mt19937 random(5);
    // A revealed band with holes, as after some turns of exploring.
    for (int32_t y = 10; y < 50; ++y)
        for (int32_t x = 20; x < 70; ++x)
            states[y * kColumns + x] = static_cast<uint8_t>(random() % 3);
    return states;
}

std::vector<TZhqInt2> Pins()
{
    std::vector<TZhqInt2> pins;
    std::mt19937 random(9);
    for (int i = 0; i < 64 * 22; ++i)
        pins.push_back({static_cast<int32_t>(random() % kColumns), static_cast<int32_t>(random() % kRows)});
    return pins;
}

void RevealedBounds_Compute(benchmark::State& state)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {kColumns, kRows}, true, 64);
    const std::vector<uint8_t> states = RevealedStates();
    const std::vector<TZhqInt2> pins = Pins();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            App::GameViewCoordinates::ComputeRevealedBounds(grid, states.data(), pins.data(), pins.size()));
}
BENCHMARK(RevealedBounds_Compute);

void RevealedBounds_CountIfBaseline(benchmark::State& state)
{
    const std::vector<uint8_t> states = RevealedStates();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::count_if(states.begin(), states.end(), [](uint8_t s) { return (s & 3) != 0; }));
}
BENCHMARK(RevealedBounds_CountIfBaseline);
} // namespace
