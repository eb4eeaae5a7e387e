// Laying out 10,000 formations of 1 to 16 members (block with jitter, and arc), against
// computing the same number of positions with a plain grid (row i / w, column i % w).
#include "Graphics/WorldView/Units/UnitFormationTypes.h"

#include <benchmark/benchmark.h>

namespace
{
// Times many small formation layouts of two kinds through one shared routine, with a bare grid
// loop as the baseline. Formation fills in the settings, Layout runs them through a
// UnitFormationTypeTable kept across iterations, and GridPositions writes the same number of
// positions to a local array.
constexpr int32_t kFormations = 10000;

UnitFormationType Formation(UnitFormationKind kind)
{
    UnitFormationType type;
    type.type = kind;
    type.spacingX = 2.0f;
    type.spacingY = 2.5f;
    type.spacingMultiplier = 1.0f;
    type.memberRandomness = 0.3f;
    type.perRowIncrement = 1;
    type.arcSize = 2.0f;
    type.facingBlend = 0.5f;
    return type;
}

void Layout(benchmark::State& run, UnitFormationKind kind)
{
    const UnitFormationType type = Formation(kind);
    UnitFormationTypeTable table;
    for (auto _ : run)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < kFormations; ++i)
        {
            // Counts cycle from 1 to 16; 10,000 is 625 full cycles, so a pass lays out 85,000
            // members.
            const int32_t count = 1 + i % 16;
            // A seed per formation, repeated in each iteration, so every iteration does the same
            // work.
            table.SetLayoutSeed(i);
            table.LayoutMembers(count, type, count);
            // The last member's x feeds the sum, so the layout's result is used.
            sum += table.Positions()[count - 1].x;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BlockLayouts(benchmark::State& run)
{
    Layout(run, UnitFormationKind::Block);
}
BENCHMARK(BlockLayouts)->Unit(benchmark::kMillisecond);

void ArcLayouts(benchmark::State& run)
{
    Layout(run, UnitFormationKind::RowArc);
}
BENCHMARK(ArcLayouts)->Unit(benchmark::kMillisecond);

void GridPositions(benchmark::State& run)
{
    ZhqVector2 positions[16];
    for (auto _ : run)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < kFormations; ++i)
        {
            const int32_t count = 1 + i % 16;
            const int32_t width = 4;
            // With width 4, member 5 is in column 1 of row 1, at (2.0, 2.5).
            for (int32_t m = 0; m < count; ++m)
                positions[m] = {static_cast<float>(m % width) * 2.0f, static_cast<float>(m / width) * 2.5f};
            benchmark::DoNotOptimize(positions);
            sum += positions[count - 1].x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(GridPositions)->Unit(benchmark::kMillisecond);
} // namespace
