/*
 * Cuts the grid into tiles and works out each tile's rectangles and world corners. TileSet::Build
 * counts the tiles, allocates the arrays the Tiling asks for and fills them column by column, so
 * one index addresses the same tile in all of them.
 */
#include "Synthesis/Tiling.h"

namespace Synthesis
{
namespace
{
// Rounds up, so a partial tile counts: length 100 with step 32 gives 4. The sum is made in 64 bits
// to avoid overflow near the top of int32_t. The step must be positive.
uint32_t Steps(int32_t length, int32_t step)
{
    return length <= 0 ? 0u : static_cast<uint32_t>((static_cast<int64_t>(length) + step - 1) / step);
}
} // namespace

uint32_t Tiling::CountTiles() const
{
    if (tileSize.x <= 0 || tileSize.y <= 0)
        return 0;
    return Steps(gridSize.x, tileSize.x) * Steps(gridSize.y, tileSize.y);
}

Rect Tiling::Core(uint32_t column, uint32_t row) const
{
    const int32_t x = static_cast<int32_t>(column) * tileSize.x, y = static_cast<int32_t>(row) * tileSize.y;
    // The last tile ends at the grid's edge: for width 100 and tile size 32, column 3 starts at 96
    // and ends at 100.
    const int32_t x1 = gridSize.x - x < tileSize.x ? gridSize.x : x + tileSize.x;
    const int32_t y1 = gridSize.y - y < tileSize.y ? gridSize.y : y + tileSize.y;
    return Rect{x, y, x1, y1};
}

Rect Tiling::Padded(const Rect& core) const
{
    const int32_t y0 = core.y0 - apron.y, y1 = core.y1 + apron.y;
    return Rect{core.x0 - apron.x, y0 < 0 ? 0 : y0, core.x1 + apron.x, y1 > gridSize.y ? gridSize.y : y1};
}

Float2 CellToWorld(int32_t x, int32_t y, const ZhqMatrixRow& m)
{
    const float fx = static_cast<float>(x);
    // The shift rounds down for negative columns too, which padded corners can have: x = -1 gives
    // r = y + 1, and x = 3, y = 5 gives r = 4 and fs = -7.
    const float fr = static_cast<float>(y - (x >> 1));
    const float fs = -(fx + fr);
    return Float2{fx * m.mRow0.x + fr * m.mRow1.x + fs * m.mRow2.x + m.mRow3.x,
                  fx * m.mRow0.y + fr * m.mRow1.y + fs * m.mRow2.y + m.mRow3.y};
}

// The members are overwritten without being freed, so a set built earlier has to be released
// first. A grid without tiles succeeds with count 0 and null arrays.
bool TileSet::Build(const Tiling& tiling, const ZhqMatrixRow& cellToWorld, const AllocatorRef& reference)
{
    *this = TileSet();
    const Int2 grid = tiling.gridSize;
    paddedBounds = Rect{-tiling.apron.x, 0, grid.x + tiling.apron.x, grid.y};
    coreBounds = Rect{0, 0, grid.x, grid.y};
    const uint32_t tiles = tiling.CountTiles();
    if (tiles == 0)
        return true;
    core = reference.AllocateArray<Rect>(tiles, 4);
    if (tiling.keepApronRects)
        padded = reference.AllocateArray<Rect>(tiles, 4);
    if (tiling.keepWorldCorners)
    {
        paddedWorld = reference.AllocateArray<WorldCorners>(tiles, 4);
        coreWorld = reference.AllocateArray<WorldCorners>(tiles, 4);
    }
    if (!core || (tiling.keepApronRects && !padded) || (tiling.keepWorldCorners && (!paddedWorld || !coreWorld)))
    {
        Release(reference);
        return false;
    }
    // Set only once every requested array exists, so a failed build never shows a count.
    count = tiles;
    const uint32_t columns = Steps(grid.x, tiling.tileSize.x), rows = Steps(grid.y, tiling.tileSize.y);
    uint32_t index = 0;
    for (uint32_t column = 0; column < columns; ++column)
    {
        // The tile at (column, row) lands at column * rows + row: with 3 rows, column 2 and row 1
        // give 7.
        for (uint32_t row = 0; row < rows; ++row, ++index)
        {
            const Rect c = tiling.Core(column, row);
            const Rect p = tiling.Padded(c);
            core[index] = c;
            if (padded)
                padded[index] = p;
            // Both world arrays are requested together, so testing one covers the other.
            if (coreWorld)
            {
                coreWorld[index] = {CellToWorld(c.x0, c.y0, cellToWorld), CellToWorld(c.x1, c.y1, cellToWorld)};
                paddedWorld[index] = {CellToWorld(p.x0, p.y0, cellToWorld), CellToWorld(p.x1, p.y1, cellToWorld)};
            }
        }
    }
    return true;
}

void TileSet::Release(const AllocatorRef& reference)
{
    reference.Free(core);
    reference.Free(padded);
    reference.Free(paddedWorld);
    reference.Free(coreWorld);
    *this = TileSet();
}
} // namespace Synthesis
