#pragma once
// Axis-aligned rectangles and boxes, spheres, planes and frustum tests.
// ZhqRect and ZhqBoundBox are stored in binary packages: keep their layouts.

#include "Types/Math/ZhqVector.h"

struct ZhqMatrixRow;
namespace Math
{
struct Matrix3x4;
}

struct ZhqRect
{
    ZhqVector2 m_v2Min;
    ZhqVector2 m_v2Max;

    constexpr bool operator==(const ZhqRect&) const = default;

    // Component-wise bounds of count points; count 0 leaves dst unchanged.
    static ZhqRect& FromPoints(ZhqRect& dst, const float* xs, const float* ys, size_t count);
    static ZhqRect& FromPoints(ZhqRect& dst, const ZhqVector2* points, size_t count);
};

struct ZhqBoundBox
{
    ZhqVector3 m_v3Min;
    ZhqVector3 m_v3Max;

    constexpr bool operator==(const ZhqBoundBox&) const = default;

    // The axis-aligned box around the transformed box (centre-extent method, exact for
    // affine matrices).
    static ZhqBoundBox Transform(const ZhqBoundBox& box, const ZhqMatrixRow& m);
    // Same with a 3 x 4 matrix applied from the right (column vectors).
    static ZhqBoundBox Transform(const ZhqBoundBox& box, const Math::Matrix3x4& m);
    // Component-wise bounds of count points; count 0 leaves dst unchanged.
    static ZhqBoundBox& FromPoints(ZhqBoundBox& dst, const ZhqVector3* points, size_t count);
};

static_assert(sizeof(ZhqRect) == 16 && offsetof(ZhqRect, m_v2Max) == 8);
static_assert(sizeof(ZhqBoundBox) == 24 && offsetof(ZhqBoundBox, m_v3Max) == 12);

// a·x + b·y + c·z + d = 0; the positive side is where the sum is positive. Not normalised
// unless a function says so.
struct ZhqPlane
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    constexpr ZhqVector3 Normal() const { return {a, b, c}; }
    constexpr float Distance(const ZhqVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

struct ZhqSphere
{
    ZhqVector3 center;
    float radius = 0.0f;
};

namespace Math
{
// Centre = the average of the points, radius = the largest distance to it. count 0 gives a
// zero sphere. The strided form reads three floats at the start of each strideBytes record.
void BoundingSphere(const ZhqVector3* points, size_t count, ZhqVector3& centre, float& radius);
void BoundingSphere(const void* points, size_t count, size_t strideBytes, ZhqVector3& centre, float& radius);

// Normal (p1 - p0) x (p2 - p0), not normalised.
ZhqPlane PlaneFromPoints(const ZhqVector3& p0, const ZhqVector3& p1, const ZhqVector3& p2);

// The common point of three planes (Cramer's rule; parallel planes give infinities or NaNs).
ZhqVector3 IntersectThreePlanes(const ZhqPlane& p1, const ZhqPlane& p2, const ZhqPlane& p3);

// Where the line through p0 and p1 (not just the segment) meets the plane. False, with out
// unchanged, when the line is (nearly) parallel to it.
bool IntersectLinePlane(ZhqVector3& out, const ZhqPlane& plane, const ZhqVector3& p0, const ZhqVector3& p1);

// True when one of the six planes has the whole box on its negative side. Conservative: a
// few boxes near the frustum's edges are reported inside although they are not.
bool BoxOutsideFrustum(const ZhqPlane planes[6], const ZhqVector3& boxMin, const ZhqVector3& boxMax);
} // namespace Math
