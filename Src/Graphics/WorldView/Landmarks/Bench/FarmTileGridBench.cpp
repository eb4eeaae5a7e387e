// Building the farm tile grid of a 106 x 66 map against filling the same cells with tiles drawn
// by a plain TinyMT, without the edge constraints, in the same run. No goal: the grid is built
// once a game; the ratio says what the constraints cost.
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"
#include "Platform/Allocator.h"
#include "Types/Math/TinyMT.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32_t kWidth = 106;
constexpr int32_t kHeight = 66;

void FarmTileGridBuild(benchmark::State& state)
{
    Platform::Allocator& allocator = *Platform::GetDefaultAllocator();
    WorldView::FarmShapeTable table;
    WorldView::BuildFarmPatternTable(table, allocator);
    WorldView::FarmTileGrid grid;
    for (auto _ : state)
    {
        grid.Build(table, kWidth, kHeight, true, allocator, WorldView::kFarmTileSeed);
        benchmark::DoNotOptimize(grid.cells);
    }
    grid.Release(allocator);
    WorldView::ReleaseFarmPatternTable(table, allocator);
}
BENCHMARK(FarmTileGridBuild);

void PlainRandomTiles(benchmark::State& state)
{
    std::vector<uint16_t> cells(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state)
    {
        Math::TinyMT random(WorldView::kFarmTileSeed);
        for (uint16_t& cell : cells)
            cell = static_cast<uint16_t>(random.NextUInt() % WorldView::kFarmTileCount);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(PlainRandomTiles);
} // namespace
