/*
 * Answers crossing, distance, clipping and area questions about points, segments and closed
 * outlines in the plane. The segment crossing functions share one solver for the two parameters,
 * and the distance functions build on the clamped closest point. Results come back through the
 * arguments or the return value, and no state is kept between calls.
 */
#include "Graphics/Common/Geometry2D.h"

#include <utility>

namespace Math
{
namespace
{
// Segment parameters of the crossing of p1-p2 with q1-q2; false when parallel.
bool CrossingParameters(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2,
                        float& t, float& u)
{
    const ZhqVector2 r = p2 - p1;
    const ZhqVector2 s = q2 - q1;
    const float det = Cross2D(r, s);
    // Written as a negated range so that a NaN determinant also fails. The determinant grows with
    // both lengths, so the limit applies to their product with the sine of the angle, not to the
    // angle alone.
    if (!(det >= kParallelEpsilon || det <= -kParallelEpsilon))
        return false;
    const ZhqVector2 qp = q1 - p1;
    // For (0,0)-(2,0) and (1,-1)-(1,1) the determinant is 4 and qp is (1,-1), which gives t = 2/4
    // and u = 2/4: they cross at both midpoints.
    t = Cross2D(qp, s) / det;
    u = Cross2D(qp, r) / det;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

float PointSegmentDistanceSq(const ZhqVector2& p, const ZhqVector2& a, const ZhqVector2& b)
{
    ZhqVector2 closest;
    ClosestPointOnSegment2D(closest, a, b, p);
    return (p - closest).LengthSquared();
}
} // namespace

ZhqVector2& ClosestPointOnSegment2D(ZhqVector2& out, const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& p)
{
    const ZhqVector2 ab = b - a;
    const float lengthSq = ab.LengthSquared();
    // The length test avoids dividing by zero when a and b coincide; t = 0 then yields a.
    float t = lengthSq > 0.0f ? (p - a).Dot(ab) / lengthSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    out = a + ab * t;
    return out;
}

bool IntersectRaySegment2D(const ZhqVector2& origin, const ZhqVector2& direction, const ZhqVector2& a,
                           const ZhqVector2& b, float& t)
{
    const ZhqVector2 edge = b - a;
    const float det = Cross2D(direction, edge);
    if (!(det >= kParallelEpsilon || det <= -kParallelEpsilon))
        return false;
    const ZhqVector2 toOrigin = origin - a;
    // From (0,0) along (1,0) against (3,-1)-(3,1), det is 2, s is 1/2 and t is 6/2 = 3. Only s is
    // limited, and t is left untouched on failure.
    const float s = Cross2D(direction, toOrigin) / det;
    if (!(s >= 0.0f && s <= 1.0f))
        return false;
    t = Cross2D(edge, toOrigin) / det;
    return true;
}

bool SegmentsIntersect2D(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2)
{
    float t, u;
    return CrossingParameters(p1, p2, q1, q2, t, u);
}

bool IntersectSegments2D(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2,
                         ZhqVector2& out)
{
    float t, u;
    if (!CrossingParameters(p1, p2, q1, q2, t, u))
        return false;
    out = p1 + (p2 - p1) * t;
    return true;
}

float SegmentDistanceSq2D(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2)
{
    if (SegmentsIntersect2D(p1, p2, q1, q2))
        return 0.0f;
    // Segments that do not cross are closest at an end point of one of them, so four distances are
    // enough. This also covers overlapping parallel segments, which the crossing test rejects: an
    // end point lying on the other segment gives 0.
    float best = PointSegmentDistanceSq(p1, q1, q2);
    const float candidates[] = {PointSegmentDistanceSq(p2, q1, q2), PointSegmentDistanceSq(q1, p1, p2),
                                PointSegmentDistanceSq(q2, p1, p2)};
    for (float candidate : candidates)
        best = candidate < best ? candidate : best;
    return best;
}

bool SegmentIntersectsRect2D(const ZhqVector2& halfExtents, const ZhqVector2& a, const ZhqVector2& b)
{
    // Clip the segment's parameter range against the two slabs.
    float low = 0.0f, high = 1.0f;
    const float starts[2] = {a.x, a.y}, deltas[2] = {b.x - a.x, b.y - a.y};
    const float extents[2] = {halfExtents.x, halfExtents.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float p = starts[axis], d = deltas[axis], h = extents[axis];
        // No movement along this axis means there is nothing to divide by: the start must already
        // lie within the slab, and the parameter range stays as it is.
        if (d == 0.0f)
        {
            if (!(p >= -h && p <= h))
                return false;
            continue;
        }
        // With half extents (1,1), the segment (-2,0)-(2,0) enters at t = 1/4 and leaves at t =
        // 3/4. A negative d meets the far side first, hence the swap.
        float t0 = (-h - p) / d, t1 = (h - p) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        low = t0 > low ? t0 : low;
        high = t1 < high ? t1 : high;
        if (!(low <= high))
            return false;
    }
    return true;
}

bool SegmentBoundsOverlap2D(const ZhqVector2& boxMin, const ZhqVector2& boxMax, const ZhqVector2& a,
                            const ZhqVector2& b)
{
    const float minX = a.x < b.x ? a.x : b.x, maxX = a.x < b.x ? b.x : a.x;
    const float minY = a.y < b.y ? a.y : b.y, maxY = a.y < b.y ? b.y : a.y;
    return minX <= boxMax.x && maxX >= boxMin.x && minY <= boxMax.y && maxY >= boxMin.y;
}

uint32_t SimplifyPolygon2D(ZhqVector2* points, uint32_t count, float tolerance)
{
    const float toleranceSq = tolerance * tolerance;
    uint32_t kept = 0;
    for (uint32_t j = 0; j < count; ++j)
    {
        // kept never exceeds j, so the compacting writes land only on vertices the walk has
        // already passed. A count of 0 skips the loop and with it the modulo.
        const ZhqVector2 current = points[j];
        const ZhqVector2& next = points[(j + 1) % count];
        const ZhqVector2& afterNext = points[(j + 2) % count];
        if ((next - current).LengthSquared() >= toleranceSq &&
            PointSegmentDistanceSq(next, current, afterNext) >= toleranceSq)
            points[kept++] = current;
    }
    return kept;
}

float PolygonArea2D(const ZhqVector2* first, const ZhqVector2* last)
{
    const long count = last - first;
    if (count < 3)
        return 0.0f;
    float sum = 0.0f;
    for (long i = 0; i < count; ++i)
    {
        const ZhqVector2& a = first[i];
        // The last vertex pairs with the first to close the outline. For (0,0), (2,0), (0,2) the
        // sum is 4 and the area 2, positive because the order is counter-clockwise.
        const ZhqVector2& b = first[i + 1 == count ? 0 : i + 1];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5f * sum;
}
} // namespace Math
