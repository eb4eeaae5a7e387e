/*
 * Builds the matrices, hex tables and neighbour steps that tie world positions, hex coordinates
 * and texture coordinates together. Matrices act on row vectors, so the left factor of a product
 * applies first and translation sits in row 3. The corner and bounds tables hold cube coordinates,
 * which a hex-to-world matrix takes to the plane. The functions keep no state between calls.
 */
#include "Graphics/Scene/HexLayout.h"

#include "Types/Math/Hex.h"

#include <cstring>

namespace HexMath
{
namespace
{
// Row spacing as a fraction of the hex size; kept as this rounded float so that maps line up
// with what the map scripts and overlays compute.
constexpr float kRowSpacing = 0.866f;

constexpr float kThird = 1.0f / 3.0f;
constexpr float kSixth = 1.0f / 6.0f;

// The unit hex in the plane: the inverse of the world-to-axial basis, flattened onto z = 0.
ZhqMatrixRow UnitHexToPlane()
{
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, Math::Hex::WorldToAxialMatrix());
    // Clearing z in all four rows puts every transformed point on z = 0, whatever its cube
    // coordinates.
    inverse.mRow0.z = inverse.mRow1.z = inverse.mRow2.z = inverse.mRow3.z = 0.0f;
    return inverse;
}
} // namespace

const ZhqVector4 HexCorners[6] = {
    {2.0f * kThird, -kThird, -kThird, 1.0f}, {kThird, kThird, -2.0f * kThird, 1.0f},
    {-kThird, 2.0f * kThird, -kThird, 1.0f}, {-2.0f * kThird, kThird, kThird, 1.0f},
    {-kThird, -kThird, 2.0f * kThird, 1.0f}, {kThird, -2.0f * kThird, kThird, 1.0f},
};

// With the corners counter-clockwise, every triangle here runs clockwise; swapping two indices
// would flip its facing.
const uint16_t HexFanIndices[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};

// Order matters to GetCornerUVs: top left, top right, bottom right, bottom left.
const ZhqVector4 HexBounds[4] = {
    {-5.0f * kSixth, 4.0f * kSixth, kSixth, 1.0f},
    {kSixth, 4.0f * kSixth, -5.0f * kSixth, 1.0f},
    {5.0f * kSixth, -4.0f * kSixth, -kSixth, 1.0f},
    {-kSixth, -4.0f * kSixth, 5.0f * kSixth, 1.0f},
};

void CopyHexCorners(ZhqVector4 destination[6])
{
    // The array parameter is really a pointer, so the caller must provide room for all six
    // corners.
    std::memcpy(destination, HexCorners, sizeof(HexCorners));
}

void CopyHexFanIndices(uint16_t destination[12])
{
    std::memcpy(destination, HexFanIndices, sizeof(HexFanIndices));
}

ZhqMatrixRow BuildLayoutMatrix(int32_t columns, int32_t rows, float hexSize)
{
    ZhqMatrixRow translation, scaling, result;
    // The shift is in world units, so it has to precede the scaling. For 10 x 8 hexes of size 2 it
    // is (10, 6.928), which scales to (5, 3.464). hexSize must not be 0.
    ZhqMatrixRow::Translation(translation, static_cast<float>(columns) * hexSize * 0.5f,
                              static_cast<float>(rows) * kRowSpacing * hexSize * 0.5f, 0.0f);
    ZhqMatrixRow::Scaling(scaling, 1.0f / hexSize, 1.0f / hexSize, 1.0f);
    ZhqMatrixRow::Multiply(result, translation, scaling);
    return ZhqMatrixRow::Multiply(result, result, Math::Hex::WorldToAxialMatrix());
}

ZhqMatrixRow BuildUVSkewMatrix()
{
    ZhqMatrixRow toCentre, narrow, back, result;
    ZhqMatrixRow::Translation(toCentre, -0.5f, -0.5f, 0.0f);
    ZhqMatrixRow::Scaling(narrow, kRowSpacing, 1.0f, 1.0f);
    ZhqMatrixRow::Translation(back, 0.5f, 0.5f, 0.0f);
    // Scaling between the two shifts keeps u = 0.5 fixed: u = 0 becomes 0.067 and u = 1 becomes
    // 0.933.
    ZhqMatrixRow::Multiply(result, toCentre, narrow);
    return ZhqMatrixRow::Multiply(result, result, back);
}

void GetCornerOffsets(const ZhqMatrixRow& hexToWorld, ZhqVector2 offsets[6])
{
    const ZhqVector4& a = hexToWorld.mRow0;
    const ZhqVector4& b = hexToWorld.mRow1;
    const ZhqVector4& c = hexToWorld.mRow2;
    for (int k = 0; k < 6; ++k)
    {
        const float q = HexCorners[k].x;
        const float r = HexCorners[k].y;
        // The third cube coordinate is -(q + r), hence the minus on row 2.
        const ZhqVector4 p = a * q + b * r - c * (q + r);
        offsets[k] = {p.x, p.y};
    }
}

void GetCornerUVs(const ZhqVector4 points[6], ZhqVector2 uvs[6])
{
    const ZhqMatrixRow toPlane = UnitHexToPlane();
    const ZhqVector4 p0 = ZhqMatrixRow::Transform4(HexBounds[0], toPlane);
    const ZhqVector4 p1 = ZhqMatrixRow::Transform4(HexBounds[1], toPlane);
    const ZhqVector4 p3 = ZhqMatrixRow::Transform4(HexBounds[3], toPlane);
    for (int k = 0; k < 6; ++k)
    {
        const ZhqVector4 p = ZhqMatrixRow::Transform4(points[k], toPlane);
        // v is flipped so that it grows downwards from the top edge. Corner 0 gets (1, 0.75).
        uvs[k] = {(p.x - p0.x) / (p1.x - p0.x), 1.0f - (p.y - p3.y) / (p0.y - p3.y)};
    }
}

void GetOffsetNeighbour(bool evenRowsShifted, int32_t direction, int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    // y & 1 is the sign-correct parity in two's complement: row -1 is odd.
    const bool odd = (y & 1) != 0;
    // A diagonal step changes the column on one side only, depending on the row's shift. With odd
    // rows shifted, direction 2 leads from (3, 1) to (4, 0), but from (3, 2) to (3, 1).
    const bool shifted = evenRowsShifted ? !odd : odd;
    int32_t dx = 0, dy = 0;
    switch (direction)
    {
    case 0:
        dx = 1;
        break;
    case 1:
        dx = -1;
        break;
    case 2:
        dx = shifted ? 1 : 0;
        dy = -1;
        break;
    case 3:
        dx = shifted ? 0 : -1;
        dy = 1;
        break;
    case 4:
        dx = shifted ? 1 : 0;
        dy = 1;
        break;
    case 5:
        dx = shifted ? 0 : -1;
        dy = -1;
        break;
    default:
        // Any other direction, kNoDirection included, yields the cell itself.
        break;
    }
    outX = x + dx;
    outY = y + dy;
}

int32_t OppositeDirection(int32_t direction)
{
    if (direction >= kNoDirection)
        return kNoDirection;
    // Opposites are the pairs 0/1, 2/3 and 4/5, so 3 gives 2 and 4 gives 5.
    return (direction & 1) != 0 ? direction - 1 : direction + 1;
}
} // namespace HexMath
