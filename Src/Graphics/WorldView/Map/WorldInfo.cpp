/*
 * Copies a grid's wrap flag and hex-to-world matrix, together with the map size passed in, into a
 * plain WorldInfo value.
 */
#include "Graphics/WorldView/Map/WorldInfo.h"

#include "Graphics/Scene/WorldGrid.h"

namespace WorldView
{
WorldInfo MakeWorldInfo(const WorldGrid& grid, int32_t mapWidth, int32_t mapHeight)
{
    WorldInfo info;
    info.mapWidth = mapWidth;
    info.mapHeight = mapHeight;
    info.wrapX = grid.wraps != 0;
    // Row pointers let one loop copy the named members, so hexToWorld[i] is row i with x, y, z, w
    // in order.
    const ZhqVector4* rows[4] = {&grid.hexToWorld.mRow0, &grid.hexToWorld.mRow1, &grid.hexToWorld.mRow2,
                                 &grid.hexToWorld.mRow3};
    for (int i = 0; i < 4; ++i)
    {
        info.hexToWorld[i][0] = rows[i]->x;
        info.hexToWorld[i][1] = rows[i]->y;
        info.hexToWorld[i][2] = rows[i]->z;
        info.hexToWorld[i][3] = rows[i]->w;
    }
    return info;
}
} // namespace WorldView
