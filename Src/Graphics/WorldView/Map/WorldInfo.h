#pragma once
// What the world view hands its map-following systems when a game's world view is created.
#include <cstdint>

struct WorldGrid;

namespace WorldView
{
struct WorldInfo
{
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    bool wrapX = false;
    // The world images of the three cube axes and the origin (rows of x, y, z, w).
    float hexToWorld[4][4] = {};
};

WorldInfo MakeWorldInfo(const WorldGrid& grid, int32_t mapWidth, int32_t mapHeight);
} // namespace WorldView
