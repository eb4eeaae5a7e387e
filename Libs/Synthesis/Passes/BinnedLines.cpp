/*
 * Turns feature-line graphs into world polylines, bins their segments over a shared block grid,
 * and runs a block function on the blocks a tile has bins for. Write acquires the grid and fills
 * the polylines, and Bin needs both; Build does the two in turn. RunTile converts a tile's bins to
 * block entries for RunBlockEntries. Release is needed even after a failed Write or Bin, because
 * the grid or the polylines may already be held.
 */
#include "Synthesis/Passes/BinnedLines.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/FeatureLineWalk.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"

#include <cmath>

namespace Synthesis
{
namespace
{
// One map width in slanted cell coordinates: moving by the width in x lowers y by half of it, so a
// width of 128 gives (128, -64).
Float2 WrapVector(const Input& input)
{
    const int32_t width = input.tiles.coreBounds.x1 - input.tiles.coreBounds.x0;
    return Float2{static_cast<float>(width), static_cast<float>(-(width >> 1))};
}
} // namespace

bool BinnedLines::Build(const Input& input, const FeatureLineGraph* const* graphs, uint32_t graphCount,
                        const uint32_t* channels, uint32_t channelCount, const ZhqMatrixRow& toWorld, float reach,
                        const AllocatorRef& persistent, const AllocatorRef& temporary)
{
    return Write(input, graphs, graphCount, channels, channelCount, toWorld, persistent, temporary) &&
           Bin(input, toWorld, reach, persistent);
}

bool BinnedLines::Write(const Input& input, const FeatureLineGraph* const* graphs, uint32_t graphCount,
                        const uint32_t* channels, uint32_t channelCount, const ZhqMatrixRow& toWorld,
                        const AllocatorRef& persistent, const AllocatorRef& temporary)
{
    *this = BinnedLines();
    tileCount = input.tiles.count;
    // The grid outlives this call (the last pass to release it frees it), so it is not scratch.
    grid = SharedBlockGrid::Acquire(input.tiles, toWorld, persistent);
    // Kept apart from hasLines so that Release hands the grid back even when no lines were
    // written.
    gridAcquired = grid != nullptr;
    if (!gridAcquired || channelCount > 8)
        return false;
    const Float2 wrap = WrapVector(input);
    // One writer over every graph, so the second graph's lines follow the first's.
    PolylineWriter writer;
    // With no output set, the first walk serves to count points and lines. The second walk must
    // visit the same graphs in the same order to fill the buffer sized from those counts.
    writer.Init(nullptr, channels, channelCount, toWorld);
    for (uint32_t g = 0; g < graphCount; ++g)
        if (graphs[g])
        {
            writer.graph = graphs[g];
            WalkFeatureLines(writer, 0, graphs[g], 0, wrap, temporary);
        }
    if (writer.points == 0 || writer.lines == 0 ||
        !polylines.Allocate(writer.points, channelCount, writer.lines, persistent))
        return false;
    writer.SetOutput(&polylines);
    for (uint32_t g = 0; g < graphCount; ++g)
        if (graphs[g])
        {
            writer.graph = graphs[g];
            WalkFeatureLines(writer, 0, graphs[g], 0, wrap, temporary);
        }
    return true;
}

bool BinnedLines::Bin(const Input& input, const ZhqMatrixRow& toWorld, float reach, const AllocatorRef& persistent)
{
    // The negated comparison also rejects NaN, and isfinite rejects infinity.
    if (!grid || !polylines.points || !(reach > 0.0f) || !std::isfinite(reach))
        return false;
    // Copies across the seam are a map width apart in the world.
    const Rect& core = input.tiles.coreBounds;
    // Two corners on the same row are mapped to the world, and their distance in x is the seam
    // width handed to the bins.
    float x0, y0, x1, y1;
    MapCell(toWorld, core.x0, core.y0, x0, y0);
    MapCell(toWorld, core.x1, core.y0, x1, y1);
    if (!bins.Build(*grid, polylines, reach, reach, std::fabs(x1 - x0), persistent) ||
        !tileBlocks.Build(input.tiles, bins, *grid, persistent))
    {
        // Only the binning is undone; polylines and grid stay until Release.
        tileBlocks.Release(persistent);
        bins.Release(persistent);
        return false;
    }
    hasLines = true;
    return true;
}

// The flags and pointers tell which stages were reached, so partly built lines are released
// correctly.
void BinnedLines::Release(const AllocatorRef& persistent)
{
    if (hasLines)
    {
        tileBlocks.Release(persistent);
        bins.Release(persistent);
    }
    if (polylines.points || polylines.polylines)
        polylines.Release(persistent);
    hasLines = false;
    if (gridAcquired)
        SharedBlockGrid::Release(persistent);
    // Cleared so that a second Release does not give the shared grid back twice.
    gridAcquired = false;
}

// Null also covers a failed or released build and a tile index out of range.
const TileBin* BinnedLines::TileBlocks(const Tile& tile) const
{
    if (!hasLines || !tileBlocks.tiles || tile.index >= tileCount || tileBlocks.tiles[tile.index].count == 0)
        return nullptr;
    return tileBlocks.bins + tileBlocks.tiles[tile.index].first;
}

void BinnedLines::RunTile(JobContext& context, const Tile& tile, const char* subJobName, BlockFunction function,
                          const void* parameters, size_t parameterBytes) const
{
    const TileBin* blocks = TileBlocks(tile);
    if (!blocks)
        return;
    const uint32_t count = tileBlocks.tiles[tile.index].count;
    const AllocatorRef& scratch = context.scratch;
    const bool marked = scratch.arena && scratch.PushMark(true);
    if (BlockEntry* entries = scratch.AllocateArray<BlockEntry>(count, 16))
    {
        for (uint32_t b = 0; b < count; ++b)
        {
            const TileBin& block = blocks[b];
            // flagsA carries the bin index back to the function. The entries point into scratch,
            // which is enough because RunBlockEntries waits for its jobs.
            entries[b] = BlockEntry{Rect{block.firstCell.x, block.firstCell.y, block.firstCell.x + BlockGrid::kBlock,
                                         block.firstCell.y + BlockGrid::kBlock},
                                    b, 1};
        }
        RunBlockEntries(context, entries, count, subJobName, function, parameters, parameterBytes, false);
    }
    if (marked)
        scratch.PopMark();
}
} // namespace Synthesis
