#pragma once
// The grid's classification as coloured triangles: every map plot's hexagon in its terrain
// class's colour (assembled from the kites of its six corners, as the cells hold them), then
// coast lines, owner borders and rivers along the hex edges the cells' codes name.
#include "D3D12/Pictures/TrianglePicture.h"

#include <cstdint>
#include <vector>

namespace StrategicView
{
class StrategicViewCellGrid;
}

namespace StratGridDemo
{
// Pixels: a hex is kHexWidth wide, kMargin round the map; world y up.
inline constexpr float kHexWidth = 40.0f;
inline constexpr float kMargin = 30.0f;

struct PictureSize
{
    uint32_t width = 0;
    uint32_t height = 0;
};
PictureSize PictureSizeOf(int32_t mapWidth, int32_t mapHeight);

// In clip space of a picture of that size.
std::vector<D3D12Test::ColouredVertex> GridTriangles(const StrategicView::StrategicViewCellGrid& grid, int32_t mapWidth,
                                                     int32_t mapHeight);
} // namespace StratGridDemo
