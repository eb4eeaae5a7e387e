#pragma once
// The map's plots as the terrain synthesis and the world view read them: one cell per hex,
// row-major, with its classes, identifier and the river and cliff edges.

#include <cstdint>

namespace Synthesis
{
struct HexMapCell
{
    int32_t primaryClass;
    int32_t secondaryClass;
    int32_t identifier;
    uint8_t riverEdges; // bit d: a river runs along the edge in direction d
    uint8_t cliffEdges; // bit d: the edge in direction d carries a cliff
    uint8_t spare[2];
};
static_assert(sizeof(HexMapCell) == 16, "hex map cells are 16 bytes");

struct HexMap
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t wrapX = 0;
    HexMapCell* cells = nullptr;

    // The cell of column x and row y, with x wrapped when the map wraps; null off the map.
    const HexMapCell* At(int32_t x, int32_t y) const
    {
        if (y < 0 || y >= height || width <= 0)
            return nullptr;
        if (wrapX)
        {
            int64_t wrapped = x;
            while (wrapped < 0)
                wrapped += 16 * static_cast<int64_t>(width);
            x = static_cast<int32_t>(wrapped % width);
        }
        if (x < 0 || x >= width)
            return nullptr;
        return &cells[static_cast<int64_t>(y) * width + x];
    }
};

// Cube coordinates of column x, row y (q, r; s = -q - r) and back.
inline int32_t HexToCubeQ(int32_t x, int32_t y)
{
    return x - (y >> 1);
}
inline int32_t CubeToHexX(int32_t q, int32_t r)
{
    return q + (r >> 1);
}
} // namespace Synthesis
