#pragma once
// Fixed-size blocks over the synthesis grid with their world corners, the shared map-wide
// block grid the line passes bin into, and the shared bit grid of hex classes.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Grid.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;

struct BlockCorners
{
    Float2 first; // the block's first cell
    Float2 far;   // the cell one block further in x and y
};

struct BlockList
{
    uint32_t blockCount = 0;
    BlockCorners* blocks = nullptr;
    uint32_t rows = 0;
    uint32_t* rowStarts = nullptr;
    uint32_t* rowCounts = nullptr;
    Float2 boundsFirst;
    Float2 boundsLast;

    // Whole blocks over the tile set's core bounds; a partial last column or row is dropped.
    bool Build(Int2 blockSize, const TileSet& tiles, const ZhqMatrixRow& cellToWorld, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
};

struct BlockGrid
{
    static constexpr int32_t kBlock = 32;

    Int2 areaSize;
    Int2 blockSize;
    Int2 blocksPerAxis;
    Int2 largestTile;
    Rect rectangle; // the area in cells; its first corner is the grid's origin
    Float2 worldOrigin;
    Float2 worldFar;
    Float2 referenceCorners[3];      // world points of the origin and one block along x and along y
    Float2 offsets[kBlock * kBlock]; // world(i, j) - world(0, 0) inside a block
    BlockCorners* blocks = nullptr;  // per block, row by row

    bool Build(const ZhqMatrixRow& cellToWorld, const Rect& area, Int2 largest, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
    uint32_t BlockCount() const
    {
        return static_cast<uint32_t>(blocksPerAxis.x) * static_cast<uint32_t>(blocksPerAxis.y);
    }
};

// One per process, shared by the passes that set up on one thread: acquire builds it for the
// first user, release frees it after the last.
struct SharedBlockGrid
{
    static BlockGrid* Acquire(const TileSet& tiles, const ZhqMatrixRow& cellToWorld, const AllocatorRef& reference);
    static void Release(const AllocatorRef& reference);
    static uint32_t UseCount();
};

struct HexClassBitGrid
{
    // (1 << secondary class) | (1 << primary class) per hex; classes outside 0..31 set no bit.
    static const uint32_t* Acquire(const HexMap& map, const AllocatorRef& reference);
    static void Release(const AllocatorRef& reference);
    static const uint32_t* Words();
    static uint32_t UseCount();
};
} // namespace Synthesis
