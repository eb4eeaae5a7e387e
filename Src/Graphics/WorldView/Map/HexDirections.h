#pragma once
// The world view's six hex directions as cube offsets (dq, dr, ds), in the shared order.
#include <cstdint>

inline constexpr int32_t kHexDirections[6][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0},
                                                 {0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};

// The neighbour of (x, y) in direction 0 to 5 on a width x height map; x wraps when the map
// does. False when the neighbour does not exist.
inline bool HexNeighbour(int32_t width, int32_t height, bool wrapX, int32_t x, int32_t y, int32_t direction,
                         int32_t& nx, int32_t& ny)
{
    if (direction < 0 || direction > 5 || width <= 0)
        return false;
    const int32_t* d = kHexDirections[direction];
    ny = y + d[1];
    nx = x + d[0] + ((y + d[1]) >> 1) - (y >> 1);
    if (ny < 0 || ny >= height)
        return false;
    if (wrapX)
    {
        nx %= width;
        if (nx < 0)
            nx += width;
    }
    return nx >= 0 && nx < width;
}
