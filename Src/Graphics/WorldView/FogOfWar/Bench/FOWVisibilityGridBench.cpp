// Classifying world positions against the visibility grid (hex rounding, four blended hexes
// and the noise) against plain per-plot array reads of the same positions, in the same run:
// the position's hex plot found by a plain cube rounding written here (the honest plain read
// of a hex map), the plot found through the grid's own rounding, and the floor of the
// coordinates taken as the plot (no hex at all). Then what the grid's writes cost now that a
// write settles the answers around the plot: one write, and the world view's fill of a map.
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int32_t kWidth = 84, kHeight = 54;
constexpr uint32_t kPositions = 4096;

// Nearest integer, ties to even: one conversion instruction where the target has it.
inline int32_t RoundToInt(float value)
{
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    return static_cast<int32_t>(std::lrint(value));
#endif
}

// The plot (index into a row-major width x height array) of the hex holding axial coordinates
// (q, r): the textbook cube rounding (round all three cube coordinates, then rebuild the one
// that moved most from the other two; a point on an edge, equally far from two hexes, goes
// to the hex the grid's rounding gives it) and the grid's offset rows, column q + floor(r / 2).
// The fixture's world-to-hex matrix is the identity, so world positions are axial coordinates.
// Selects instead of branches: which coordinate moved most follows no pattern. Positions
// outside the map give -1.
inline int32_t PlainHexPlot(float q, float r)
{
    const float s = -q - r;
    int32_t rq = RoundToInt(q), rr = RoundToInt(r);
    const int32_t rs = RoundToInt(s);
    const float dq = std::fabs(float(rq) - q), dr = std::fabs(float(rr) - r), ds = std::fabs(float(rs) - s);
    const bool fixQ = dq >= dr && dq >= ds, fixR = !fixQ && dr >= ds;
    rq = fixQ ? -rr - rs : rq;
    rr = fixR ? -rq - rs : rr;
    const int32_t column = rq + (rr >> 1);
    const bool inside =
        static_cast<uint32_t>(column) < uint32_t(kWidth) && static_cast<uint32_t>(rr) < uint32_t(kHeight);
    return inside ? column + rr * kWidth : -1;
}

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
        CheckPlainRounding();
    }

    // The plain rounding must find the grid's own plots, or its reads are not of the same
    // positions' plots: every bench position inside the map, the same hex as the grid's
    // rounding, the same state as the grid's single-plot read.
    void CheckPlainRounding() const
    {
        for (uint32_t i = 0; i < kPositions; ++i)
        {
            int32_t q = 0, r = 0;
            const bool rounded = FOWVisibilityGrid::RoundToHex(xs[i], ys[i], q, r);
            const int32_t plot = PlainHexPlot(xs[i], ys[i]);
            const int32_t gridPlot = q + (r >> 1) + r * kWidth;
            if (!rounded || plot < 0 || plot != gridPlot ||
                plain[size_t(plot)] != grid.GetStateAtPosition(xs[i], ys[i]))
            {
                std::fprintf(stderr, "plain hex rounding differs from the grid's at (%.9g, %.9g)\n", double(xs[i]),
                             double(ys[i]));
                std::abort();
            }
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

// The plain per-plot read of a hex map: each position's hex plot by the plain cube rounding,
// then one read of a byte array of plot states.
void PlainHexPlotReads(benchmark::State& state)
{
    static const Fixture fixture;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kPositions; ++i)
        {
            const int32_t plot = PlainHexPlot(fixture.xs[i], fixture.ys[i]);
            sum += plot < 0 ? 0u : fixture.plain[size_t(plot)];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositions);
}
BENCHMARK(PlainHexPlotReads);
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

namespace
{
// One plot write on the bench map (at a block edge, so its answers around are mixed), the
// state flipped each time: the cell, its records and the settled answers around it refreshed.
void PlotWrites(benchmark::State& state)
{
    Fixture fixture;
    const uint64_t key = (uint64_t(10) << 32) | 7u;
    uint8_t value = 0;
    for (auto _ : state)
    {
        fixture.grid.SetPlotState(value, key);
        value = static_cast<uint8_t>((value + 1) % 3);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(PlotWrites);

// A fill of a fresh grid plot by plot: every plot written once.
void CreateAndFill(benchmark::State& state)
{
    for (auto _ : state)
    {
        FOWVisibilityGrid grid;
        grid.LoadNoise(0.25f);
        grid.Create(kWidth, kHeight, 1, ZhqMatrixRow::Identity());
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                grid.SetPlotState(static_cast<uint8_t>((x / 7 + y / 5) % 3),
                                  (uint64_t(uint32_t(y)) << 32) | uint32_t(x));
        benchmark::DoNotOptimize(grid.GetPlotState(1, 1));
    }
}
BENCHMARK(CreateAndFill)->Unit(benchmark::kMillisecond);

// The world view's fill at creation as it is made: every plot's state handed over at once.
void CreateAndFillInOnePass(benchmark::State& state)
{
    std::vector<uint8_t> states(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            states[size_t(x + y * kWidth)] = static_cast<uint8_t>((x / 7 + y / 5) % 3);
    for (auto _ : state)
    {
        FOWVisibilityGrid grid;
        grid.LoadNoise(0.25f);
        grid.Create(kWidth, kHeight, 1, ZhqMatrixRow::Identity());
        grid.SetPlotStates(states.data());
        benchmark::DoNotOptimize(grid.GetPlotState(1, 1));
    }
}
BENCHMARK(CreateAndFillInOnePass)->Unit(benchmark::kMillisecond);
} // namespace
