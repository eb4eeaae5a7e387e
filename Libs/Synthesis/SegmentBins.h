#pragma once
// Polyline segments binned by the shared block grid's blocks, so a pass finds the segments
// near a block without walking every line; per tile, the list of its non-empty bins.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/BlockList.h"
#include "Synthesis/PolylineBuffer.h"

#include <cstdint>

namespace Synthesis
{
struct BinEntry
{
    uint32_t firstSegment; // index of the segment's first point in its polyline
    uint32_t runLength;    // consecutive segments of the polyline in this bin
    uint32_t polyline;
    float shiftX; // world x shift of the copy (whole map widths)
};

struct BinRange
{
    uint32_t first;
    uint32_t count;
};

struct SegmentBins
{
    float inverseRadius = 0.0f;
    float radiusSquared = 0.0f;
    Int2 binsPerAxis;
    Float2 binSize;
    Float2 inverseBinSize;
    Float2 origin;
    BinRange* bins = nullptr;
    BinEntry* entries = nullptr;
    uint32_t entryCount = 0;

    // Every segment whose box grown by the margin touches a bin is listed in it; polylines
    // reaching past the grid in x are binned again shifted by whole periods.
    bool Build(const BlockGrid& grid, const PolylineBuffer& lines, float radius, float margin, float period,
               const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
    // The bin of a world point, clamped to the grid; not-a-number goes to bin 0.
    Int2 BinOf(float x, float y) const;
};

struct TileBin
{
    Int2 firstCell;
    uint32_t firstEntry;
    uint32_t entryCount;
};

struct TileBinLists
{
    BinRange* tiles = nullptr; // per tile: first and count of its bins
    TileBin* bins = nullptr;
    uint32_t binCount = 0;

    bool Build(const TileSet& tileSet, const SegmentBins& segmentBins, const BlockGrid& grid,
               const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
};

// Whether the line through a and b meets the box somewhere with t in (-1, 2).
bool SegmentHitsBox(const Float2& boxMin, const Float2& boxMax, const Float2& a, const Float2& b);
} // namespace Synthesis
