/*
 * Cuts cell rectangles into fixed-size blocks, stores the world position of each block's two
 * corners, and shares one block grid and one grid of hex class bits between several users. A block
 * list or grid belongs to whoever builds it, while the shared pair sits in one static object with
 * a use count for each. The first acquire builds, later ones only raise the count, and the release
 * that brings it to zero frees the memory. Each successful acquire therefore needs one matching
 * release.
 */
#include "Synthesis/BlockList.h"

#include "Synthesis/HexMap.h"

namespace Synthesis
{
// Overwrites the old pointers without freeing them, so call Release before building a filled list
// again.
bool BlockList::Build(Int2 blockSize, const TileSet& tiles, const ZhqMatrixRow& m, const AllocatorRef& reference)
{
    *this = BlockList();
    if (blockSize.x <= 0 || blockSize.y <= 0)
        return false;
    const Rect& bounds = tiles.coreBounds;
    // Integer division keeps whole blocks only: a width of 70 with blocks of 32 gives 2 columns,
    // and the last 6 cells get no block.
    const int32_t columns = bounds.Width() / blockSize.x, rowCount = bounds.Height() / blockSize.y;
    boundsFirst = CellToWorld(bounds.x0, bounds.y0, m);
    boundsLast = CellToWorld(bounds.x1, bounds.y1, m);
    // Bounds smaller than one block count as success: the list stays empty, but both bounds points
    // are set.
    if (columns <= 0 || rowCount <= 0)
        return true;
    const uint64_t count = static_cast<uint64_t>(columns) * static_cast<uint64_t>(rowCount);
    blocks = reference.AllocateArray<BlockCorners>(count, 4);
    rowStarts = reference.AllocateArray<uint32_t>(static_cast<uint64_t>(rowCount), 4);
    rowCounts = reference.AllocateArray<uint32_t>(static_cast<uint64_t>(rowCount), 4);
    if (!blocks || !rowStarts || !rowCounts)
    {
        Release(reference);
        return false;
    }
    // Set only once all three arrays exist, so a failed build leaves both counts at zero.
    blockCount = static_cast<uint32_t>(count);
    rows = static_cast<uint32_t>(rowCount);
    for (int32_t j = 0; j < rowCount; ++j)
    {
        // Blocks lie row by row: with 5 columns, row 2 starts at block 10.
        rowStarts[j] = static_cast<uint32_t>(j * columns);
        rowCounts[j] = static_cast<uint32_t>(columns);
        for (int32_t k = 0; k < columns; ++k)
        {
            const int32_t x = bounds.x0 + blockSize.x * k, y = bounds.y0 + blockSize.y * j;
            blocks[j * columns + k] = {CellToWorld(x, y, m), CellToWorld(x + blockSize.x, y + blockSize.y, m)};
        }
    }
    return true;
}

void BlockList::Release(const AllocatorRef& reference)
{
    reference.Free(blocks);
    reference.Free(rowStarts);
    reference.Free(rowCounts);
    *this = BlockList();
}

bool BlockGrid::Build(const ZhqMatrixRow& m, const Rect& area, Int2 largest, const AllocatorRef& reference)
{
    blocks = nullptr;
    rectangle = area;
    areaSize = Int2{area.Width(), area.Height()};
    blockSize = Int2{kBlock, kBlock};
    // The size check matters because BlockCount casts to unsigned: a width of -40 would give -1
    // block and then a huge count.
    blocksPerAxis = Int2{areaSize.x > 0 ? areaSize.x / kBlock : 0, areaSize.y > 0 ? areaSize.y / kBlock : 0};
    largestTile = largest;
    worldOrigin = CellToWorld(area.x0, area.y0, m);
    // The far corner of the whole blocks, not of the area: a width of 100 gives 3 blocks and ends
    // at cell 96.
    worldFar = CellToWorld(area.x0 + blocksPerAxis.x * kBlock, area.y0 + blocksPerAxis.y * kBlock, m);
    referenceCorners[0] = worldOrigin;
    referenceCorners[1] = CellToWorld(area.x0 + kBlock, area.y0, m);
    referenceCorners[2] = CellToWorld(area.x0, area.y0 + kBlock, m);
    const Float2 zero = CellToWorld(area.x0, area.y0, m);
    for (int32_t j = 0; j < kBlock; ++j)
        for (int32_t i = 0; i < kBlock; ++i)
        {
            const Float2 at = CellToWorld(area.x0 + i, area.y0 + j, m);
            offsets[j * kBlock + i] = Float2{at.x - zero.x, at.y - zero.y};
        }
    const uint32_t count = BlockCount();
    if (count == 0)
        return true;
    blocks = reference.AllocateArray<BlockCorners>(count, 4);
    if (!blocks)
        return false;
    for (int32_t j = 0; j < blocksPerAxis.y; ++j)
        for (int32_t k = 0; k < blocksPerAxis.x; ++k)
            blocks[j * blocksPerAxis.x + k] = {CellToWorld(kBlock * k + area.x0, kBlock * j + area.y0, m),
                                               CellToWorld(kBlock * (k + 1) + area.x0, kBlock * (j + 1) + area.y0, m)};
    return true;
}

void BlockGrid::Release(const AllocatorRef& reference)
{
    reference.Free(blocks);
    blocks = nullptr;
    // Makes BlockCount return 0 again; the other fields keep their old values.
    blocksPerAxis = Int2{};
}

namespace
{
struct SharedGrids
{
    BlockGrid blockGrid;
    uint32_t blockGridUses = 0;
    uint32_t* classBits = nullptr;
    uint64_t classBitCount = 0;
    uint32_t classBitUses = 0;
};

// Counted without atomics: the passes acquire and release only while they are set up and
// released, on the thread that runs the synthesis.
SharedGrids& Shared()
{
    static SharedGrids grids;
    return grids;
}
} // namespace

BlockGrid* SharedBlockGrid::Acquire(const TileSet& tiles, const ZhqMatrixRow& m, const AllocatorRef& reference)
{
    SharedGrids& shared = Shared();
    // A grid already in use is returned as it is and the arguments are ignored, so concurrent
    // users must agree on tiles and matrix.
    if (shared.blockGridUses > 0)
    {
        ++shared.blockGridUses;
        return &shared.blockGrid;
    }
    Int2 largest;
    for (uint32_t t = 0; t < tiles.count && tiles.padded; ++t)
    {
        // Width and height are maximised separately: tiles of 40x10 and 20x30 give 40x30.
        largest.x = tiles.padded[t].Width() > largest.x ? tiles.padded[t].Width() : largest.x;
        largest.y = tiles.padded[t].Height() > largest.y ? tiles.padded[t].Height() : largest.y;
    }
    // On failure the use count stays 0, so the next acquire tries to build again.
    if (!shared.blockGrid.Build(m, tiles.paddedBounds, largest, reference))
        return nullptr;
    shared.blockGridUses = 1;
    return &shared.blockGrid;
}

void SharedBlockGrid::Release(const AllocatorRef& reference)
{
    SharedGrids& shared = Shared();
    if (shared.blockGridUses == 0)
        return;
    // The last user's allocator frees the blocks, so it must match the one that built them.
    if (--shared.blockGridUses == 0)
        shared.blockGrid.Release(reference);
}

uint32_t SharedBlockGrid::UseCount()
{
    return Shared().blockGridUses;
}

const uint32_t* HexClassBitGrid::Acquire(const HexMap& map, const AllocatorRef& reference)
{
    SharedGrids& shared = Shared();
    if (shared.classBitUses > 0)
    {
        ++shared.classBitUses;
        return shared.classBits;
    }
    // An empty map allocates nothing and returns null, yet still counts as a use; a failed
    // allocation returns null without counting.
    const uint64_t count =
        map.width > 0 && map.height > 0 ? static_cast<uint64_t>(map.width) * static_cast<uint64_t>(map.height) : 0;
    uint32_t* words = count ? reference.AllocateArray<uint32_t>(count, 4) : nullptr;
    if (count && !words)
        return nullptr;
    // The range check also avoids shifting by 32 or more, which is undefined. Classes 3 and 5 give
    // 8 | 32 = 40; classes -1 and 5 give 32.
    const auto bit = [](int32_t index) { return index >= 0 && index < 32 ? 1u << index : 0u; };
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const HexMapCell* cell = map.At(x, y);
            words[static_cast<uint64_t>(y) * map.width + x] = bit(cell->secondaryClass) | bit(cell->primaryClass);
        }
    shared.classBits = words;
    shared.classBitCount = count;
    shared.classBitUses = 1;
    return words;
}

void HexClassBitGrid::Release(const AllocatorRef& reference)
{
    SharedGrids& shared = Shared();
    if (shared.classBitUses == 0)
        return;
    if (--shared.classBitUses == 0)
    {
        reference.Free(shared.classBits);
        shared.classBits = nullptr;
        shared.classBitCount = 0;
    }
}

// Takes no use of its own: the pointer is valid only while some acquire is still unreleased, and
// null otherwise.
const uint32_t* HexClassBitGrid::Words()
{
    return Shared().classBits;
}

uint32_t HexClassBitGrid::UseCount()
{
    return Shared().classBitUses;
}
} // namespace Synthesis
