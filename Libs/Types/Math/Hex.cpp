/*
 * Builds the matrices that take row vectors between world, axial and cube hex coordinates, and
 * evaluates a blend weight around a hex centre.
 */
#include "Types/Math/Hex.h"

#include <algorithm>
#include <cmath>

namespace Math
{
namespace Hex
{
ZhqMatrixRow WorldToAxialMatrix()
{
    ZhqMatrixRow rotation, scaling, shear, r;
    ZhqMatrixRow::RotationZ(rotation, 0.5235988f);
    ZhqMatrixRow::Scaling(scaling, 1.1547344f, 1.0f, 1.0f);
    ZhqMatrixRow::SetIdentity(shear);
    shear.mRow0.y = -0.49999997f;
    // Order matters: world (0, 1) rotates to (-0.5, 0.866), scales to (-0.577, 0.866), then shears
    // to (-0.577, 1.155).
    ZhqMatrixRow::Multiply(r, rotation, scaling);
    return ZhqMatrixRow::Multiply(r, r, shear);
}

ZhqMatrixRow AxialToCubeMatrix()
{
    ZhqMatrixRow r = ZhqMatrixRow::Identity();
    r.mRow0.z = -1.0f;
    r.mRow1.z = -1.0f;
    r.mRow2.z = 0.0f;
    return r;
}

float CornerWeight(float x, float y, float z)
{
    // Fold the point into one sixth of the hex.
    float a = z, b = x, c = y;
    if (a > 0.0f)
    {
        const float na = -a, nb = -c, nc = -b;
        a = na, b = nb, c = nc;
    }
    if (!(b >= 0.0f))
    {
        const float na = -c, nb = -b, nc = -a;
        a = na, b = nb, c = nc;
    }
    if (c > 0.0f)
    {
        const float na = -b, nb = -a, nc = -c;
        a = na, b = nb, c = nc;
    }

    // After folding, a and c are at most 0 and b is at least 0. The centre has d = e = 1 and
    // weight 1; (1, -1, 0) fails both range tests and gets 0.
    const float m = std::max(a, c);
    if (b - 1.0f < m)
    {
        const float d = 1.0f - (b - m);
        const float e = 1.0f - (2.0f * m + b);
        return (d * (2.0f * m + b) + e * (b - m)) * 0.33333334f + d * e;
    }
    if (b - 2.0f < std::min(a, c))
        return (2.0f - 2.0f * b - m) * (m - b + 2.0f) * 0.33333334f;
    return 0.0f;
}
} // namespace Hex

ZhqMatrixRow CubeCoordinateRotation(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle) * 0.57735026f;
    ZhqMatrixRow r;
    // Relies on x + y + z = 0: at angle 0 the new x is -y - z, which equals x.
    r.mRow0 = {0.0f, s - c, -c - s, 0.0f};
    r.mRow1 = {-c - s, 0.0f, s - c, 0.0f};
    r.mRow2 = {s - c, -c - s, 0.0f, 0.0f};
    r.mRow3 = {0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}
} // namespace Math
