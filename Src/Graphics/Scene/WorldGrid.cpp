/*
 * Derives a hex map's two matrices, bounding box and ground plane from its size, then places
 * single hexes in the world with them. Init must run first, since both transform functions read
 * the hexToWorld it fills. A plot key is unpacked to column and row, turned into axial coordinates
 * and passed on to GetHexTransform, so both routes share one placement.
 */
#include "Graphics/Scene/WorldGrid.h"

#include "Graphics/Scene/HexLayout.h"

#include <algorithm>

void WorldGrid::Init(WorldGrid& grid, TZhqInt2 size, bool wraps, uint32_t hexSize)
{
    grid.wraps = wraps ? 1u : 0u;
    grid.hexSize = hexSize;
    grid.columns = static_cast<uint32_t>(size.i);
    grid.rows = static_cast<uint32_t>(size.j);

    const ZhqMatrixRow layout = HexMath::BuildLayoutMatrix(size.i, size.j, static_cast<float>(hexSize));
    // Clearing the z column keeps every world position on the ground.
    ZhqMatrixRow flatten = ZhqMatrixRow::Identity();
    flatten.mRow2.z = 0.0f;
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, layout);
    // Row vectors: the inverse layout applies first, then the flattening, which also clears any z
    // offset.
    ZhqMatrixRow::Multiply(grid.hexToWorld, inverse, flatten);
    // The third output becomes -q - r, completing the cube coordinates.
    ZhqMatrixRow toCube = ZhqMatrixRow::Identity();
    toCube.mRow0.z = -1.0f;
    toCube.mRow1.z = -1.0f;
    toCube.mRow2.z = 0.0f;
    ZhqMatrixRow::Multiply(grid.worldToHex, layout, toCube);

    // Needs hexToWorld, as do the plot centres below.
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    const int32_t lastRow = size.j - 1;
    const ZhqVector2 c0 = GetPlotCentre(grid, 0, 0);
    const ZhqVector2 c1 = GetPlotCentre(grid, size.i - 1, lastRow);
    // Starting from a real centre, not zero, keeps the origin from stretching the box.
    float minX = c0.x, minY = c0.y, maxX = c0.x, maxY = c0.y;
    for (const ZhqVector2& centre : {c0, c1})
    {
        for (const ZhqVector2& corner : corners)
        {
            minX = std::min(minX, centre.x + corner.x);
            minY = std::min(minY, centre.y + corner.y);
            maxX = std::max(maxX, centre.x + corner.x);
            maxY = std::max(maxY, centre.y + corner.y);
        }
    }
    grid.boundsMin = {minX, minY, -50.0f};
    grid.boundsMax = {maxX, maxY, static_cast<float>(hexSize)};
    grid.groundPlane[0] = 0.0f;
    grid.groundPlane[1] = 0.0f;
    grid.groundPlane[2] = 1.0f;
    grid.groundPlane[3] = -0.0f;
}

void WorldGrid::GetHexTransform(const WorldGrid& grid, TZhqInt2 axial, ZhqMatrixRow& out)
{
    const float q = static_cast<float>(axial.i);
    const float r = static_cast<float>(axial.j);
    ZhqMatrixRow translation;
    ZhqMatrixRow::Translation(translation, q, r, -q - r);
    // The last row becomes the hex's world centre; the other rows stay those of hexToWorld.
    ZhqMatrixRow::Multiply(out, translation, grid.hexToWorld);
}

void WorldGrid::GetPlotTransform(const WorldGrid& grid, uint64_t plotKey, ZhqMatrixRow& out)
{
    // Column 3, row 5 gives q = 3 - 2 = 1, r = 5 and a third coordinate of -6.
    const int32_t column = static_cast<int32_t>(static_cast<uint32_t>(plotKey));
    const int32_t row = static_cast<int32_t>(static_cast<uint32_t>(plotKey >> 32));
    // Unsigned arithmetic: a hostile key wraps instead of overflowing.
    const int32_t q = static_cast<int32_t>(static_cast<uint32_t>(column) - static_cast<uint32_t>(row >> 1));
    GetHexTransform(grid, {q, row}, out);
}
