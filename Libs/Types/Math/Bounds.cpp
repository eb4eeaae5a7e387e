/*
 * Turns point sets into rectangles, boxes and spheres, carries boxes through matrices, and answers
 * plane and frustum questions. No state is shared: results are gathered in locals and written once
 * the inputs have been read, so an output may overlap the input points. Boxes are transformed as
 * centre and half size, while plane code takes a, b and c at whatever length they have.
 */
#include "Types/Math/Bounds.h"

#include "Types/Math/Matrix3x4.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Pass the running bound first: std::min and std::max return their first argument when the second
// is NaN, so a NaN in a later point is skipped.
ZhqVector3 Min3(const ZhqVector3& a, const ZhqVector3& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

ZhqVector3 Max3(const ZhqVector3& a, const ZhqVector3& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Copying bytes lets a record start at any alignment; with strideBytes 32, index 2 reads bytes 64
// to 75.
ZhqVector3 LoadPoint(const void* base, size_t index, size_t strideBytes)
{
    float f[3];
    std::memcpy(f, static_cast<const unsigned char*>(base) + index * strideBytes, sizeof(f));
    return {f[0], f[1], f[2]};
}
} // namespace

ZhqRect& ZhqRect::FromPoints(ZhqRect& dst, const float* xs, const float* ys, size_t count)
{
    if (count == 0)
        return dst;
    ZhqVector2 lo(xs[0], ys[0]), hi = lo;
    for (size_t i = 1; i < count; ++i)
    {
        lo = {std::min(lo.x, xs[i]), std::min(lo.y, ys[i])};
        hi = {std::max(hi.x, xs[i]), std::max(hi.y, ys[i])};
    }
    dst.m_v2Min = lo;
    dst.m_v2Max = hi;
    return dst;
}

ZhqRect& ZhqRect::FromPoints(ZhqRect& dst, const ZhqVector2* points, size_t count)
{
    if (count == 0)
        return dst;
    ZhqVector2 lo = points[0], hi = lo;
    for (size_t i = 1; i < count; ++i)
    {
        lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y)};
        hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y)};
    }
    dst.m_v2Min = lo;
    dst.m_v2Max = hi;
    return dst;
}

ZhqBoundBox ZhqBoundBox::Transform(const ZhqBoundBox& box, const ZhqMatrixRow& m)
{
    const ZhqVector3 c = (box.m_v3Min + box.m_v3Max) * 0.5f;
    const ZhqVector3 e = (box.m_v3Max - box.m_v3Min) * 0.5f;
    const ZhqVector3 c2 = ZhqMatrixRow::TransformCoord(c, m);
    const ZhqVector4& r0 = m.mRow0;
    const ZhqVector4& r1 = m.mRow1;
    const ZhqVector4& r2 = m.mRow2;
    // Absolute values add up each axis's reach whatever its sign; translation moves only the
    // centre. Half size (1, 2, 3) with r0 = (0, 1, 0), r1 = (-1, 0, 0), r2 = (0, 0, 1) becomes (2,
    // 1, 3).
    const ZhqVector3 e2(std::fabs(r0.x) * e.x + std::fabs(r1.x) * e.y + std::fabs(r2.x) * e.z,
                        std::fabs(r0.y) * e.x + std::fabs(r1.y) * e.y + std::fabs(r2.y) * e.z,
                        std::fabs(r0.z) * e.x + std::fabs(r1.z) * e.y + std::fabs(r2.z) * e.z);
    return {c2 - e2, c2 + e2};
}

ZhqBoundBox ZhqBoundBox::Transform(const ZhqBoundBox& box, const Math::Matrix3x4& m)
{
    const ZhqVector3 c = (box.m_v3Min + box.m_v3Max) * 0.5f;
    const ZhqVector3 e = (box.m_v3Max - box.m_v3Min) * 0.5f;
    const ZhqVector3 c2 = m.TransformPoint(c);
    float e2[3];
    // Row i of m yields output axis i here, so the sum runs along a row, not down a column.
    for (int i = 0; i < 3; ++i)
        e2[i] = std::fabs(m.m[i][0]) * e.x + std::fabs(m.m[i][1]) * e.y + std::fabs(m.m[i][2]) * e.z;
    const ZhqVector3 ext(e2[0], e2[1], e2[2]);
    return {c2 - ext, c2 + ext};
}

ZhqBoundBox& ZhqBoundBox::FromPoints(ZhqBoundBox& dst, const ZhqVector3* points, size_t count)
{
    if (count == 0)
        return dst;
    ZhqVector3 lo = points[0], hi = lo;
    for (size_t i = 1; i < count; ++i)
    {
        lo = Min3(lo, points[i]);
        hi = Max3(hi, points[i]);
    }
    dst.m_v3Min = lo;
    dst.m_v3Max = hi;
    return dst;
}

namespace Math
{
void BoundingSphere(const ZhqVector3* points, size_t count, ZhqVector3& centre, float& radius)
{
    BoundingSphere(points, count, sizeof(ZhqVector3), centre, radius);
}

void BoundingSphere(const void* points, size_t count, size_t strideBytes, ZhqVector3& centre, float& radius)
{
    if (count == 0)
    {
        centre = {};
        radius = 0.0f;
        return;
    }
    ZhqVector3 sum;
    for (size_t i = 0; i < count; ++i)
        sum += LoadPoint(points, i, strideBytes);
    // The average need not give the smallest sphere: x values 0, 0 and 3 give centre 1 and radius
    // 2, where 1.5 would do.
    const ZhqVector3 c = sum * (1.0f / static_cast<float>(count));
    float best = 0.0f;
    for (size_t i = 0; i < count; ++i)
        best = std::max(best, (LoadPoint(points, i, strideBytes) - c).LengthSquared());
    centre = c;
    radius = std::sqrt(best);
}

ZhqPlane PlaneFromPoints(const ZhqVector3& p0, const ZhqVector3& p1, const ZhqVector3& p2)
{
    const ZhqVector3 n = (p1 - p0).Cross(p2 - p0);
    ZhqPlane p;
    p.a = n.x;
    p.b = n.y;
    p.c = n.z;
    // Puts p0 on the plane: (0, 0, 5), (1, 0, 5), (0, 1, 5) give normal (0, 0, 1) and d = -5.
    p.d = -n.Dot(p0);
    return p;
}

ZhqVector3 IntersectThreePlanes(const ZhqPlane& p1, const ZhqPlane& p2, const ZhqPlane& p3)
{
    // Solve n_i · x = -d_i with Cramer's rule: x = (d-weighted cross products) / det.
    const ZhqVector3 n1 = p1.Normal(), n2 = p2.Normal(), n3 = p3.Normal();
    const ZhqVector3 c23 = n2.Cross(n3);
    const ZhqVector3 c31 = n3.Cross(n1);
    const ZhqVector3 c12 = n1.Cross(n2);
    const float det = n1.Dot(c23);
    // Planes x = 1, y = 2 and z = 3 have d = -1, -2, -3 and det 1, which gives (1, 2, 3).
    return (c23 * -p1.d + c31 * -p2.d + c12 * -p3.d) * (1.0f / det);
}

bool IntersectLinePlane(ZhqVector3& out, const ZhqPlane& plane, const ZhqVector3& p0, const ZhqVector3& p1)
{
    const ZhqVector3 u = p1 - p0;
    const ZhqVector3 n = plane.Normal();
    // Scales with the normal's length and the distance from p0 to p1, so the cutoff below is not a
    // pure angle.
    const float den = n.Dot(u);
    // Written so that a NaN denominator also counts as parallel.
    if (!(std::fabs(den) >= 0.005f))
        return false;
    const float t = -(n.Dot(p0) + plane.d) / den;
    out = p0 + u * t;
    return true;
}

bool BoxOutsideFrustum(const ZhqPlane planes[6], const ZhqVector3& boxMin, const ZhqVector3& boxMax)
{
    for (int i = 0; i < 6; ++i)
    {
        const ZhqPlane& p = planes[i];
        // The corner farthest along the normal: if it is behind the plane, all eight are. Normal
        // (1, 0, -1) picks max x, max y, min z. Only the sign matters, so planes need no
        // normalising, and a touching box is kept.
        const ZhqVector3 far(p.a >= 0.0f ? boxMax.x : boxMin.x, p.b >= 0.0f ? boxMax.y : boxMin.y,
                             p.c >= 0.0f ? boxMax.z : boxMin.z);
        if (p.Distance(far) < 0.0f)
            return true;
    }
    return false;
}
} // namespace Math
