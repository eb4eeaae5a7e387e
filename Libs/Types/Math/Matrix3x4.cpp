/*
 * Builds, combines and applies 3 x 4 transforms. Results are gathered in locals before anything is
 * written back, and the fourth column is treated apart from the 3 x 3 part.
 */
#include "Types/Math/Matrix3x4.h"

#include <cstring>

namespace Math
{
Matrix3x4& Matrix3x4::SetIdentity(Matrix3x4& dst)
{
    std::memset(&dst, 0, sizeof(dst));
    dst.m[0][0] = dst.m[1][1] = dst.m[2][2] = 1.0f;
    return dst;
}

Matrix3x4& Matrix3x4::Multiply(Matrix3x4& dst, const Matrix3x4& a, const Matrix3x4& b)
{
    // Read both sources before writing, so dst may alias either.
    Matrix3x4 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j];
        // Nothing reads a's fourth column, so a adds no translation of its own.
        r.m[i][3] = b.m[i][3];
    }
    dst = r;
    return dst;
}

void Matrix3x4::Transform(ZhqVector3* out, size_t outStride, const ZhqVector4* in, size_t inStride, const Matrix3x4& m,
                          size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Input is copied and r completed before the write, so an element may be transformed in
        // place.
        const ZhqVector4 v = *in;
        float r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = m.m[k][0] * v.x + m.m[k][1] * v.y + m.m[k][2] * v.z + m.m[k][3] * v.w;
        *out = {r[0], r[1], r[2]};
        out += outStride;
        in += inStride;
    }
}
} // namespace Math
