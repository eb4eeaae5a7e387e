#pragma once
// The synthesis grid cut into tiles: cores of the tile size (narrower in the last column,
// shorter in the last row) and padded rectangles grown by the apron, clamped at the top and
// bottom and reaching past the left and right edges, where the map wraps.

#include "Synthesis/Grid.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct Rect // half-open: [x0, x1) x [y0, y1)
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Rect&) const = default;
    int32_t Width() const { return x1 - x0; }
    int32_t Height() const { return y1 - y0; }
};

struct WorldCorners
{
    Float2 low;  // of (x0, y0)
    Float2 high; // of (x1, y1)
};

struct Tiling
{
    Int2 gridSize;
    Int2 tileSize;
    Int2 apron;
    Int2 blockSize;
    bool keepWorldCorners = true;
    bool keepApronRects = true;

    // Tiles column by column; the tile size must be positive.
    uint32_t CountTiles() const;
    Rect Core(uint32_t column, uint32_t row) const;
    Rect Padded(const Rect& core) const;
};

// A synthesis cell (x, y) on the world plane: the cube vector (x, r, -(x + r), 1) with
// r = y - (x >> 1), times the matrix, first two components.
Float2 CellToWorld(int32_t x, int32_t y, const ZhqMatrixRow& matrix);

struct TileSet
{
    uint32_t count = 0;
    Rect paddedBounds;
    Rect coreBounds;
    Rect* padded = nullptr;
    Rect* core = nullptr;
    WorldCorners* paddedWorld = nullptr;
    WorldCorners* coreWorld = nullptr;

    // False when an array cannot be had; what was taken is given back.
    bool Build(const Tiling& tiling, const ZhqMatrixRow& cellToWorld, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
};
} // namespace Synthesis
