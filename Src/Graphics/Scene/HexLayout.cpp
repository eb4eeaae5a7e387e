#include "Graphics/Scene/HexLayout.h"

#include "Types/Math/Hex.h"

namespace HexMath
{
namespace
{
// The unit hex's corners in cube coordinates (q, r); s follows as -q - r.
constexpr float kCorners[6][2] = {
    {2.0f / 3.0f, -1.0f / 3.0f}, {1.0f / 3.0f, 1.0f / 3.0f},   {-1.0f / 3.0f, 2.0f / 3.0f},
    {-2.0f / 3.0f, 1.0f / 3.0f}, {-1.0f / 3.0f, -1.0f / 3.0f}, {1.0f / 3.0f, -2.0f / 3.0f},
};

// Row spacing as a fraction of the hex size; kept as this rounded float so that maps line up
// with what the map scripts and overlays compute.
constexpr float kRowSpacing = 0.866f;
} // namespace

ZhqMatrixRow BuildLayoutMatrix(int32_t columns, int32_t rows, float hexSize)
{
    ZhqMatrixRow translation, scaling, result;
    ZhqMatrixRow::Translation(translation, static_cast<float>(columns) * hexSize * 0.5f,
                              static_cast<float>(rows) * kRowSpacing * hexSize * 0.5f, 0.0f);
    ZhqMatrixRow::Scaling(scaling, 1.0f / hexSize, 1.0f / hexSize, 1.0f);
    ZhqMatrixRow::Multiply(result, translation, scaling);
    return ZhqMatrixRow::Multiply(result, result, Math::Hex::WorldToAxialMatrix());
}

void GetCornerOffsets(const ZhqMatrixRow& hexToWorld, ZhqVector2 offsets[6])
{
    const ZhqVector4& a = hexToWorld.mRow0;
    const ZhqVector4& b = hexToWorld.mRow1;
    const ZhqVector4& c = hexToWorld.mRow2;
    for (int k = 0; k < 6; ++k)
    {
        const float q = kCorners[k][0];
        const float r = kCorners[k][1];
        const ZhqVector4 p = a * q + b * r - c * (q + r);
        offsets[k] = {p.x, p.y};
    }
}
} // namespace HexMath
