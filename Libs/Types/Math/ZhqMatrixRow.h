#pragma once
// The engine's 4 x 4 float matrix. Vectors are rows multiplied from the left
// (p' = p x M), so translation lives in mRow3 and A x B applies A first.
// View space is right-handed looking down -z; projections map the near plane
// to depth 0 and the far plane to depth 1, clip x and y in -1..1 with y up.

#include "Types/Math/ZhqVector.h"

struct ZhqRect;
struct ZhqPlane;

struct ZhqMatrixRow
{
    ZhqVector4 mRow0;
    ZhqVector4 mRow1;
    ZhqVector4 mRow2;
    ZhqVector4 mRow3;

    // Left uninitialised, like ZhqVector4: callers always fill matrices.
    ZhqMatrixRow() = default;
    constexpr ZhqMatrixRow(const ZhqVector4& r0, const ZhqVector4& r1, const ZhqVector4& r2, const ZhqVector4& r3)
        : mRow0(r0), mRow1(r1), mRow2(r2), mRow3(r3)
    {
    }

    ZhqVector4& Row(int r) { return r == 0 ? mRow0 : r == 1 ? mRow1 : r == 2 ? mRow2 : mRow3; }
    const ZhqVector4& Row(int r) const { return r == 0 ? mRow0 : r == 1 ? mRow1 : r == 2 ? mRow2 : mRow3; }
    bool operator==(const ZhqMatrixRow&) const = default;

    // --- Constructors: each fills dst completely and returns it ---
    static ZhqMatrixRow& SetIdentity(ZhqMatrixRow& dst);
    static void SetIdentityArray(ZhqMatrixRow* dst, size_t count);
    static ZhqMatrixRow Identity();
    static ZhqMatrixRow& Scaling(ZhqMatrixRow& dst, float sx, float sy, float sz);
    static ZhqMatrixRow& UniformScaling(ZhqMatrixRow& dst, float s);
    static ZhqMatrixRow& Translation(ZhqMatrixRow& dst, float tx, float ty, float tz);
    static ZhqMatrixRow& Translation(ZhqMatrixRow& dst, const ZhqVector3& t);
    static ZhqMatrixRow& RotationX(ZhqMatrixRow& dst, float angle);
    static ZhqMatrixRow& RotationX(ZhqMatrixRow& dst, float cosA, float sinA);
    static ZhqMatrixRow& RotationY(ZhqMatrixRow& dst, float angle);
    static ZhqMatrixRow& RotationY(ZhqMatrixRow& dst, float cosA, float sinA);
    static ZhqMatrixRow& RotationZ(ZhqMatrixRow& dst, float angle);
    static ZhqMatrixRow& RotationZ(ZhqMatrixRow& dst, float cosA, float sinA);
    // The axis is normalised first.
    static ZhqMatrixRow& RotationAxis(ZhqMatrixRow& dst, const ZhqVector3& axis, float angle);
    // RotationZ(roll) x RotationX(pitch) x RotationY(yaw).
    static ZhqMatrixRow& RotationYawPitchRoll(ZhqMatrixRow& dst, float yaw, float pitch, float roll);
    static ZhqMatrixRow& RotationYawPitchRoll(ZhqMatrixRow& dst, float cosYaw, float sinYaw, float cosPitch,
                                              float sinPitch, float cosRoll, float sinRoll);
    static ZhqMatrixRow& LookAt(ZhqMatrixRow& dst, const ZhqVector3& eye, const ZhqVector3& target,
                                const ZhqVector3& up);
    static ZhqMatrixRow& Ortho(ZhqMatrixRow& dst, float width, float height, float zNear, float zFar);
    static ZhqMatrixRow& OrthoOffCenter(ZhqMatrixRow& dst, float left, float right, float bottom, float top,
                                        float zNear, float zFar);
    static ZhqMatrixRow& PerspectiveFov(ZhqMatrixRow& dst, float fovY, float aspect, float zNear, float zFar);
    static ZhqMatrixRow& PerspectiveOffCenter(ZhqMatrixRow& dst, float left, float right, float bottom, float top,
                                              float zNear, float zFar);
    static ZhqMatrixRow& Ortho2D(ZhqMatrixRow& dst, const ZhqRect& r);
    // Clip space to texture space (x 0..1 rightwards, y 0..1 downwards) after the divide by w.
    static ZhqMatrixRow& ClipToTexture(ZhqMatrixRow& dst);
    // Moves a point along v onto the plane z = b (after the divide by w).
    static ZhqMatrixRow& ObliqueProjection(ZhqMatrixRow& dst, float a, float b, const ZhqVector3& v);

    // --- Products and inverses. dst may be the same object as any source. ---
    static ZhqMatrixRow& Multiply(ZhqMatrixRow& dst, const ZhqMatrixRow& a, const ZhqMatrixRow& b);
    static ZhqMatrixRow* Multiply(ZhqMatrixRow* dst, const ZhqMatrixRow* a, const ZhqMatrixRow* b)
    {
        return &Multiply(*dst, *a, *b);
    }
    static ZhqMatrixRow Multiply(const ZhqMatrixRow& a, const ZhqMatrixRow& b)
    {
        ZhqMatrixRow r;
        return Multiply(r, a, b);
    }
    // In place: this = this x b.
    ZhqMatrixRow& Multiply(const ZhqMatrixRow& b) { return Multiply(*this, *this, b); }
    friend ZhqMatrixRow operator*(const ZhqMatrixRow& a, const ZhqMatrixRow& b) { return Multiply(a, b); }

    // Full inverse by cofactors. The determinant (of src) is stored when asked.
    // A singular matrix gives infinities or NaNs; there is no check.
    static ZhqMatrixRow& Inverse(ZhqMatrixRow& dst, float* determinant, const ZhqMatrixRow& src);
    static ZhqMatrixRow& Inverse(ZhqMatrixRow& dst, const ZhqMatrixRow& src) { return Inverse(dst, nullptr, src); }
    // Inverse of a rotation-plus-translation matrix: transposed 3 x 3, translation rotated back.
    static ZhqMatrixRow& InverseRigid(ZhqMatrixRow& dst, const ZhqMatrixRow& src);
    static ZhqMatrixRow& InvertRigid(ZhqMatrixRow& dst, const ZhqMatrixRow& src) { return InverseRigid(dst, src); }
    static ZhqMatrixRow& Transpose(ZhqMatrixRow& dst, const ZhqMatrixRow& src);

    // --- Transforms (row vector from the left). out may be the same object as the input. ---
    // (x, y, 0, 1) x M, first two components.
    static ZhqVector2& TransformCoord2(ZhqVector2& out, const ZhqVector2& p, const ZhqMatrixRow& m)
    {
        const float x = p.x * m.mRow0.x + p.y * m.mRow1.x + m.mRow3.x;
        const float y = p.x * m.mRow0.y + p.y * m.mRow1.y + m.mRow3.y;
        out = {x, y};
        return out;
    }
    static ZhqVector2 TransformCoord2(const ZhqVector2& p, const ZhqMatrixRow& m)
    {
        ZhqVector2 r;
        return TransformCoord2(r, p, m);
    }

    // (x, y, z, 1) x M as a four-vector.
    static ZhqVector4& TransformVector4(ZhqVector4& out, const ZhqVector3& p, const ZhqMatrixRow& m)
    {
        out = m.mRow0 * p.x + m.mRow1 * p.y + m.mRow2 * p.z + m.mRow3;
        return out;
    }
    static ZhqVector4 TransformVector4(const ZhqVector3& p, const ZhqMatrixRow& m)
    {
        ZhqVector4 r;
        return TransformVector4(r, p, m);
    }

    // (x, y, z, 1) x M, first three components, no divide.
    static ZhqVector3& TransformCoord(ZhqVector3& out, const ZhqVector3& p, const ZhqMatrixRow& m)
    {
        out = TransformVector4(p, m).XYZ();
        return out;
    }
    static ZhqVector3 TransformCoord(const ZhqVector3& p, const ZhqMatrixRow& m)
    {
        return TransformVector4(p, m).XYZ();
    }

    // (x, y, z, 1) x M divided by its w.
    static ZhqVector3& TransformCoordProject(ZhqVector3& out, const ZhqVector3& p, const ZhqMatrixRow& m)
    {
        const ZhqVector4 v = TransformVector4(p, m);
        out = v.XYZ() * (1.0f / v.w);
        return out;
    }
    static ZhqVector3 TransformCoordProject(const ZhqVector3& p, const ZhqMatrixRow& m)
    {
        ZhqVector3 r;
        return TransformCoordProject(r, p, m);
    }

    // (x, y, z, 0) x M: directions ignore the translation.
    static ZhqVector3& TransformNormal(ZhqVector3& out, const ZhqVector3& n, const ZhqMatrixRow& m)
    {
        out = (m.mRow0 * n.x + m.mRow1 * n.y + m.mRow2 * n.z).XYZ();
        return out;
    }
    static ZhqVector3 TransformNormal(const ZhqVector3& n, const ZhqMatrixRow& m)
    {
        ZhqVector3 r;
        return TransformNormal(r, n, m);
    }

    static ZhqVector4& Transform4(ZhqVector4& out, const ZhqVector4& v, const ZhqMatrixRow& m)
    {
        out = m.mRow0 * v.x + m.mRow1 * v.y + m.mRow2 * v.z + m.mRow3 * v.w;
        return out;
    }
    static ZhqVector4 Transform4(const ZhqVector4& v, const ZhqMatrixRow& m)
    {
        ZhqVector4 r;
        return Transform4(r, v, m);
    }
    // Strided array form; strides count ZhqVector4 elements. out may equal in.
    static void Transform4(ZhqVector4* out, size_t outStride, const ZhqVector4* in, size_t inStride,
                           const ZhqMatrixRow& m, size_t count);

    // point x inverse(b x a), divided by w: back from the space a and b lead to.
    static ZhqVector3& Unproject(ZhqVector3& out, const ZhqVector3& point, const ZhqMatrixRow& a,
                                 const ZhqMatrixRow& b);

    // --- Frustums of a view-projection matrix ---
    // Order far, near, right, left, bottom, top; not normalised; the inside is positive.
    static void ExtractFrustumPlanes(ZhqPlane planes[6], const ZhqMatrixRow& viewProjection);
    // The eight corners, near face first: (-1,1), (1,1), (1,-1), (-1,-1) at depth 0, then at 1.
    static void FrustumCorners(ZhqVector3 corners[8], const ZhqMatrixRow& viewProjection);
};

static_assert(sizeof(ZhqMatrixRow) == 64);
static_assert(offsetof(ZhqMatrixRow, mRow1) == 16 && offsetof(ZhqMatrixRow, mRow2) == 32 &&
              offsetof(ZhqMatrixRow, mRow3) == 48);

// The int32 matrix of integer grid transforms, same row layout.
struct ZhqMatrixRowInt
{
    int32_t m[4][4];

    // Identity.
    constexpr ZhqMatrixRowInt() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    // Identity with the translation row (x, y, z, 1).
    constexpr ZhqMatrixRowInt(int32_t x, int32_t y, int32_t z)
        : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}
    {
    }
    constexpr bool operator==(const ZhqMatrixRowInt&) const = default;
};

static_assert(sizeof(ZhqMatrixRowInt) == 64);

namespace Math
{
// 2D affine transform given as three rows of three floats (the third row is the translation).
inline ZhqVector2 TransformPoint2D(const ZhqVector2& p, const float r0[3], const float r1[3], const float r2[3])
{
    return {p.x * r0[0] + p.y * r1[0] + r2[0], p.x * r0[1] + p.y * r1[1] + r2[1]};
}
} // namespace Math
