#pragma once
// Matrices and weights of the hexagonal map. Hex-local cube coordinates are a point
// relative to a hex centre as (x, y, z) with x + y + z = 0, one unit between neighbours.

#include "Types/Math/ZhqMatrixRow.h"

namespace Math
{
namespace Hex
{
// World to axial hex coordinates for hexes one unit apart: world (1, 0) goes to about
// (1, 0), world (0, 1) to about (-0.5774, 1.1547).
ZhqMatrixRow WorldToAxialMatrix();

// (q, r, 0) to cube coordinates (q, r, -q - r).
ZhqMatrixRow AxialToCubeMatrix();

namespace Detail
{
// One row per ordering of the cube coordinates (0 = x, 1 = y, 2 = z), largest first.
struct TriangleRow
{
    int order[3];
    int32_t indices[3];
};

inline constexpr TriangleRow kTriangles[] = {
    {{0, 1, 2}, {4, 0, 2}}, // x > y > z
    {{1, 0, 2}, {0, 5, 4}}, // y > x > z
    {{1, 2, 0}, {5, 1, 0}}, // y > z > x
    {{2, 1, 0}, {1, 3, 5}}, // z > y > x
    {{2, 0, 1}, {3, 2, 1}}, // z > x > y
    {{0, 2, 1}, {2, 4, 3}}, // x > z > y
};
} // namespace Detail

// The three direction indices of the neighbours around the point's triangle of the hex,
// chosen by the order of the cube coordinates x, y and -x - y (ties take the first row
// whose order holds with >=). Inline: terrain sampling asks it for every cell.
inline void NeighbourTriangle(const ZhqVector2& point, int32_t indices[3]);
namespace Detail
{
// Bit of "component a >= component b" in the key of the row table below.
constexpr int OrderBit(int a, int b)
{
    constexpr int kBits[3][3] = {{-1, 0, 4}, {1, -1, 2}, {5, 3, -1}};
    return kBits[a][b];
}

// For each set of the six pairwise ">=" results, the first row whose order they satisfy (the
// first row when none does, as for NaN): the row search without its unpredictable branches.
constexpr auto kTriangleByOrder = [] {
    struct Table
    {
        uint8_t row[64];
    } table{};
    for (int key = 0; key < 64; ++key)
        for (int i = 5; i >= 0; --i)
        {
            const int* o = kTriangles[i].order;
            if ((key >> OrderBit(o[0], o[1]) & 1) && (key >> OrderBit(o[1], o[2]) & 1))
                table.row[key] = static_cast<uint8_t>(i);
        }
    return table;
}();
} // namespace Detail

inline void NeighbourTriangle(const ZhqVector2& point, int32_t indices[3])
{
    const float c[3] = {point.x, point.y, -point.x - point.y};
    // NaN satisfies no row; it falls back to the first rather than leaving indices unset.
    const Detail::TriangleRow* chosen = &Detail::kTriangles[0];
    for (const Detail::TriangleRow& row : Detail::kTriangles)
    {
        if (c[row.order[0]] >= c[row.order[1]] && c[row.order[1]] >= c[row.order[2]])
        {
            chosen = &row;
            break;
        }
    }
    for (int i = 0; i < 3; ++i)
        indices[i] = chosen->indices[i];
}

// 1 at the hex centre, falling to 0 at the neighbouring centres.
float CornerWeight(float x, float y, float z);
} // namespace Hex

// Rotation by angle about (1, 1, 1); correct only for vectors with x + y + z = 0.
ZhqMatrixRow CubeCoordinateRotation(float angle);
} // namespace Math
