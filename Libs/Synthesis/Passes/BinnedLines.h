#pragma once
// Feature lines written out as world polylines and binned over the shared block grid, with per
// tile the blocks that hold runs: what the line-following passes (transitions, rivers) share.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/PassFrame.h"
#include "Synthesis/PolylineBuffer.h"
#include "Synthesis/SegmentBins.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct BlockGrid;
struct FeatureLineGraph;
struct Input;
struct JobContext;
struct Tile;

struct BinnedLines
{
    PolylineBuffer polylines;
    SegmentBins bins;
    TileBinLists tileBlocks;
    const BlockGrid* grid = nullptr;
    uint32_t tileCount = 0;
    bool hasLines = false;
    bool gridAcquired = false;

    // Acquires the shared block grid and writes the graphs' lines in order (null graphs are
    // skipped) carrying `channels`. False when there are none.
    bool Write(const Input& input, const FeatureLineGraph* const* graphs, uint32_t graphCount, const uint32_t* channels,
               uint32_t channelCount, const ZhqMatrixRow& toWorld, const AllocatorRef& persistent,
               const AllocatorRef& temporary);
    // Write, then Bin with `reach`. False leaves nothing to run.
    bool Build(const Input& input, const FeatureLineGraph* const* graphs, uint32_t graphCount, const uint32_t* channels,
               uint32_t channelCount, const ZhqMatrixRow& toWorld, float reach, const AllocatorRef& persistent,
               const AllocatorRef& temporary);
    // Bins the written lines with `reach` (a caller that changes the points first bins after).
    bool Bin(const Input& input, const ZhqMatrixRow& toWorld, float reach, const AllocatorRef& persistent);
    void Release(const AllocatorRef& persistent);

    // The tile's binned blocks (null when it has none), and one block job for each: the function
    // gets the thread's copy of the parameters (which point at `TileBlocks(tile)`) and an entry
    // whose flagsA indexes those blocks.
    const TileBin* TileBlocks(const Tile& tile) const;
    void RunTile(JobContext& context, const Tile& tile, const char* subJobName, BlockFunction function,
                 const void* parameters, size_t parameterBytes) const;
};
} // namespace Synthesis
