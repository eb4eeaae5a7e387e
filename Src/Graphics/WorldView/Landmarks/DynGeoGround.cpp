/*
 * Small helpers that keep awkward input from spreading into the geometry: positions beyond the map
 * seam, plots off the map and vectors with no usable length each get a defined result.
 */
#include "Graphics/WorldView/Landmarks/DynGeoGround.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <cmath>

namespace WorldView
{
float DynGeoGroundHeight(const Engine::TerrainHeightSampler* heights, ZhqVector2 position, bool wrapX)
{
    if (!heights || !std::isfinite(position.x) || !std::isfinite(position.y))
        return 0.0f;
    if (wrapX)
    {
        float minX, minY, maxX, maxY;
        heights->GetBounds(minX, minY, maxX, maxY);
        const float width = maxX - minX;
        if (width > 0.0f)
        {
            // fmod keeps the sign of its first argument, hence the correction below. With bounds
            // from -100 to 100, x = 150 gives 50 and ends at -50, while x = -130 gives -30, then
            // 170, and ends at 70.
            float x = std::fmod(position.x - minX, width);
            if (x < 0.0f)
                x += width;
            position.x = minX + x;
        }
    }
    return heights->GetHeightAt(position);
}

int64_t DynGeoPlotIndex(const DynamicMapInfo& map, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= map.width || y >= map.height)
        return -1;
    // Widened before multiplying, so the product cannot overflow 32 bits.
    return int64_t{y} * map.width + x;
}

int64_t DynGeoNeighbourIndex(const DynamicMapInfo& map, int32_t x, int32_t y, int32_t direction)
{
    if (DynGeoPlotIndex(map, x, y) < 0)
        return -1;
    int32_t nx, ny;
    FeatureGrid::NeighbourPlot(x, y, direction, nx, ny);
    // The remainder of a negative number is negative, so the width is added and the remainder
    // taken again: at width 80, column -1 becomes 79 and column 80 becomes 0.
    if (map.wrapX && map.width > 0)
        nx = ((nx % map.width) + map.width) % map.width;
    return DynGeoPlotIndex(map, nx, ny);
}

ZhqVector2 DynGeoNormalise(ZhqVector2 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Written as a negated comparison so that NaN fails it too. Components so large that their
    // squares overflow give an infinite length and also end as zero.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return {0.0f, 0.0f};
    return {v.x / length, v.y / length};
}
} // namespace WorldView
