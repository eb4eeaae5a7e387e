#pragma once
// The world map's grid: hex coordinates to world positions and back, and the map's box.
// Built once per world; the game view, the camera and the effects keep copies.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

struct WorldGrid
{
    uint32_t wraps = 0; // 1 when the map wraps horizontally
    uint32_t hexSize = 0;
    // Cube coordinates (q, r, -q - r, 1) to the world; z is always 0.
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
    // World position to fractional cube coordinates (q, r, -q - r).
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    ZhqVector3 boundsMin = {0.0f, 0.0f, 0.0f};
    ZhqVector3 boundsMax = {0.0f, 0.0f, 0.0f};
    float groundPlane[4] = {0.0f, 0.0f, 1.0f, -0.0f};
    uint32_t columns = 0;
    uint32_t rows = 0;

    static void Init(WorldGrid& grid, TZhqInt2 size, bool wraps, uint32_t hexSize);
    // The translation to the world centre of the hex at axial (q, r).
    static void GetHexTransform(const WorldGrid& grid, TZhqInt2 axial, ZhqMatrixRow& out);
    // As GetHexTransform for the plot key column | row << 32.
    static void GetPlotTransform(const WorldGrid& grid, uint64_t plotKey, ZhqMatrixRow& out);
    // World centre of the hex at (column, row).
    static ZhqVector2 GetPlotCentre(const WorldGrid& grid, int32_t column, int32_t row)
    {
        const float q = static_cast<float>(static_cast<int64_t>(column) - (row >> 1));
        const float r = static_cast<float>(row);
        const float s = -q - r;
        const ZhqMatrixRow& m = grid.hexToWorld;
        return {q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x,
                q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y};
    }
};
