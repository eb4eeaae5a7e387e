// The outline helpers: lines against lines, circles and rectangles, joined polylines, near
// duplicates, convex hulls, and transformed boxes.
#include "Graphics/Common/Geometry2D.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Math
{
namespace
{
bool Parallel(float det)
{
    // The negated form makes a NaN determinant count as parallel, so callers fail instead of
    // dividing by it.
    return !(det >= kParallelEpsilon || det <= -kParallelEpsilon);
}

ZhqVector3 TransformPoint(const ZhqMatrixRow& m, float x, float y, float z)
{
    // Points are row vectors: each coordinate scales one row and mRow3 is the translation. With
    // identity rows and mRow3 = (5,0,0), the point (1,2,3) becomes (6,2,3).
    return {x * m.mRow0.x + y * m.mRow1.x + z * m.mRow2.x + m.mRow3.x,
            x * m.mRow0.y + y * m.mRow1.y + z * m.mRow2.y + m.mRow3.y,
            x * m.mRow0.z + y * m.mRow1.z + z * m.mRow2.z + m.mRow3.z};
}
} // namespace

float ProjectOntoSegment2D(const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& p)
{
    const ZhqVector2 ab = b - a;
    const float lengthSq = ab.LengthSquared();
    // For a = (0,0) and b = (4,0), the point (1,3) gives 4/16 = 0.25, while (6,1) gives 1.5 and is
    // clamped to 1. Coinciding ends give 0.
    const float t = lengthSq > 0.0f ? (p - a).Dot(ab) / lengthSq : 0.0f;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

bool IntersectLines2D(const ZhqVector2& p, const ZhqVector2& d, const ZhqVector2& q, const ZhqVector2& e,
                      ZhqVector2& out)
{
    const float det = Cross2D(d, e);
    if (Parallel(det))
        return false;
    // This is cross(q - p, e) / cross(d, e) written out. With p = (0,0), d = (1,0), q = (3,-1) and
    // e = (0,2) it is 6/2 = 3. Since these are unbounded lines, t has no range check.
    const float t = ((p.y - q.y) * e.x - (p.x - q.x) * e.y) / det;
    out = p + d * t;
    return true;
}

bool IntersectLineCircle2D(const ZhqVector2& origin, const ZhqVector2& direction, const ZhqVector2& centre,
                           float radiusSq, float& t0, float& t1)
{
    const ZhqVector2 oc = origin - centre;
    const float a = 2.0f * direction.Dot(direction);
    const float b = 2.0f * direction.Dot(oc);
    const float c = oc.LengthSquared() - radiusSq;
    // a already holds twice d·d, so the usual 4ac becomes 2ac and the roots divide by a. From
    // (-3,0) along (1,0) against the unit circle at the origin: a = 2, b = -6, c = 8, the
    // discriminant is 4, and the parameters are 4 and 2.
    const float discriminant = b * b - 2.0f * a * c;
    // A zero direction has no parameters to give.
    if (!(discriminant >= 0.0f) || a == 0.0f)
        return false;
    const float root = std::sqrt(discriminant);
    t0 = (root - b) / a;
    t1 = (-b - root) / a;
    return true;
}

bool SegmentIntersectsRect2D(const ZhqVector2& rectMin, const ZhqVector2& rectMax, const ZhqVector2& a,
                             const ZhqVector2& b)
{
    // The corner test below looks at the endless line through a and b; this check rules out
    // segments that stop short of the rectangle.
    if (!SegmentBoundsOverlap2D(rectMin, rectMax, a, b))
        return false;
    const ZhqVector2 ab = b - a;
    const ZhqVector2 corners[4] = {rectMin, {rectMin.x, rectMax.y}, rectMax, {rectMax.x, rectMin.y}};
    int positive = 0, negative = 0;
    for (const ZhqVector2& corner : corners)
    {
        const float side = Cross2D(ab, corner - a);
        positive += side > 0.0f;
        negative += side < 0.0f;
    }
    // A corner exactly on the line counts for neither side, so touching is a hit. A segment of
    // zero length has no sides at all and is decided by the bounds check alone.
    return positive != 4 && negative != 4;
}

uint32_t JoinPolylines2D(ZhqVector2* destination, const ZhqVector2* a, uint32_t m, const ZhqVector2* b, uint32_t n)
{
    std::copy(a, a + m, destination);
    // Reversing b makes the outline run out along a and back along b. The destination must not
    // overlap either input.
    std::reverse_copy(b, b + n, destination + m);
    const uint32_t count = m + n;
    // Reversing the order flips the sign of the area. It also changes the starting vertex: with b
    // not empty, the outline then begins at b's first point.
    if (count >= 3 && PolygonSignedArea2D(destination, count, 1.0f) > 0.0f)
        std::reverse(destination, destination + count);
    return count;
}

uint32_t RemoveNearDuplicates2D(ZhqVector2* points, uint32_t count, float tolerance)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ZhqVector2 p = points[i];
        // Comparing with kept points only stops a chain of close points from collapsing. With
        // tolerance 1 and x values 0, 0.6 and 1.2, the second is dropped and the third stays,
        // being 1.2 from the first.
        const bool near = std::any_of(points, points + kept, [&](const ZhqVector2& q) {
            return std::fabs(p.x - q.x) < tolerance && std::fabs(p.y - q.y) < tolerance;
        });
        if (!near)
            points[kept++] = p;
    }
    return kept;
}

uint32_t ConvexHull2D(ZhqVector2* points, uint32_t count, float tolerance)
{
    count = RemoveNearDuplicates2D(points, count, tolerance);
    if (count < 3)
        return count;
    // With the lowest point as pivot no other point has a negative dy, so the key dx / dy orders
    // the directions without any trigonometry.
    ZhqVector2* pivot = std::min_element(points, points + count, [](const ZhqVector2& p, const ZhqVector2& q) {
        return p.y < q.y || (p.y == q.y && p.x < q.x);
    });
    std::swap(points[0], *pivot);
    const ZhqVector2 origin = points[0];
    // Ascending (x - px) / (y - py): from the leftmost direction round to the rightmost. A
    // point level with the pivot lies to its right (+infinity); a point at the pivot itself
    // (a duplicate kept by a zero tolerance) goes first. Points at one angle come nearest
    // first, so the farthest of them replaces the others on the stack.
    const auto key = [&](const ZhqVector2& p) {
        const float dx = p.x - origin.x, dy = p.y - origin.y;
        if (dy != 0.0f)
            return dx / dy;
        return dx > 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    };
    std::sort(points + 1, points + count, [&](const ZhqVector2& p, const ZhqVector2& q) {
        const float kp = key(p), kq = key(q);
        if (kp != kq)
            return kp < kq;
        return (p - origin).LengthSquared() < (q - origin).LengthSquared();
    });
    uint32_t height = 2;
    for (uint32_t i = 2; i < count; ++i)
    {
        const ZhqVector2 p = points[i];
        // A cross product of zero or more is a left turn or a straight run, so the middle point
        // goes; the pivot is never popped. For the square (0,0), (0,2), (2,2), (2,0) with (1,1)
        // inside, (1,1) is pushed after (0,2) and popped when (2,2) arrives, leaving four points.
        while (height > 1 && Cross2D(points[height - 1] - points[height - 2], p - points[height - 2]) >= 0.0f)
            --height;
        points[height++] = p;
    }
    return height;
}

void AddTransformedBox(ZhqBoundBox& box, const ZhqBoundBox& other, const ZhqMatrixRow& m)
{
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner choose max or min for x, y and z: corner 5 takes max x, min y
        // and max z.
        const ZhqVector3 p = TransformPoint(m, corner & 1 ? other.m_v3Max.x : other.m_v3Min.x,
                                            corner & 2 ? other.m_v3Max.y : other.m_v3Min.y,
                                            corner & 4 ? other.m_v3Max.z : other.m_v3Min.z);
        // The box only ever grows, so the caller must start it with real bounds or with an
        // inverted, empty box.
        box.m_v3Min = {std::min(box.m_v3Min.x, p.x), std::min(box.m_v3Min.y, p.y), std::min(box.m_v3Min.z, p.z)};
        box.m_v3Max = {std::max(box.m_v3Max.x, p.x), std::max(box.m_v3Max.y, p.y), std::max(box.m_v3Max.z, p.z)};
    }
}

void TransformFootprint2D(const ZhqBoundBox& box, const ZhqMatrixRow& m, ZhqVector2 out[4])
{
    const float xs[4] = {box.m_v3Min.x, box.m_v3Min.x, box.m_v3Max.x, box.m_v3Max.x};
    const float ys[4] = {box.m_v3Min.y, box.m_v3Max.y, box.m_v3Max.y, box.m_v3Min.y};
    for (int i = 0; i < 4; ++i)
    {
        // The footprint is taken at z = 0, whatever the box's own z range is.
        const ZhqVector3 p = TransformPoint(m, xs[i], ys[i], 0.0f);
        out[i] = {p.x, p.y};
    }
}
} // namespace Math
