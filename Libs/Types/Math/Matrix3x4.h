#pragma once
// Three rows of four floats: a 3 x 3 linear part with a fourth (translation) column,
// applied from the right to column vectors (x, y, z, w).

#include "Types/Math/ZhqVector.h"

namespace Math
{
struct Matrix3x4
{
    float m[3][4];

    // 1 at m00, m11, m22, everything else 0.
    static Matrix3x4& SetIdentity(Matrix3x4& dst);

    // The 3 x 3 part of dst = b's 3 x 3 part times a's (row i of dst = row i of b times a);
    // dst keeps b's fourth column. dst may be a or b.
    static Matrix3x4& Multiply(Matrix3x4& dst, const Matrix3x4& a, const Matrix3x4& b);

    // out[i] = (row 0, row 1, row 2) · (x, y, z, w) of in[i]; strides count elements.
    static void Transform(ZhqVector3* out, size_t outStride, const ZhqVector4* in, size_t inStride, const Matrix3x4& m,
                          size_t count);

    ZhqVector3 TransformPoint(const ZhqVector3& p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
};

static_assert(sizeof(Matrix3x4) == 48);
} // namespace Math
