#pragma once
// Plane geometry shared by the world view's outline, placement and route code. Points are
// ZhqVector2 (x to the right, y up); cross(u, v) is u.x * v.y - u.y * v.x throughout.

#include "Types/Math/Polygon2D.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace Math
{
// Below this magnitude two directions count as parallel.
constexpr float kParallelEpsilon = 0.0001f;

inline float Cross2D(const ZhqVector2& u, const ZhqVector2& v)
{
    return u.x * v.y - u.y * v.x;
}

// a + t (b - a) with t the projection of p, clamped to [0, 1]. A segment of zero length
// gives its start.
ZhqVector2& ClosestPointOnSegment2D(ZhqVector2& out, const ZhqVector2& a, const ZhqVector2& b,
                                    const ZhqVector2& p);

// Ray o + t d against segment a-b. Fails for a ray parallel to the segment or a hit outside
// the segment; t is in units of d's length and may be negative (behind the origin).
bool IntersectRaySegment2D(const ZhqVector2& origin, const ZhqVector2& direction, const ZhqVector2& a,
                           const ZhqVector2& b, float& t);

// Segments p1-p2 and q1-q2 cross (end points included); parallel segments never do.
bool SegmentsIntersect2D(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2);
// The same test; on success out is the crossing point measured along p1-p2.
bool IntersectSegments2D(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2,
                         ZhqVector2& out);

// 0 when the segments cross, else the least squared distance from an end point of one
// segment to the other segment.
float SegmentDistanceSq2D(const ZhqVector2& p1, const ZhqVector2& p2, const ZhqVector2& q1, const ZhqVector2& q2);

// The segment's bounding box overlaps the box [boxMin, boxMax], bounds included.
bool SegmentBoundsOverlap2D(const ZhqVector2& boxMin, const ZhqVector2& boxMax, const ZhqVector2& a,
                            const ZhqVector2& b);

// The segment a-b meets the box centred on the origin with the given half extents (edges
// included).
bool SegmentIntersectsRect2D(const ZhqVector2& halfExtents, const ZhqVector2& a, const ZhqVector2& b);

// Closed polygon, in place: vertex j stays when the next vertex is at least `tolerance` from
// it and from the segment j to j + 2. Kept vertices are compacted to the front as the walk
// goes, so the wrapped reads at the end see the compacted front. Returns the new count.
uint32_t SimplifyPolygon2D(ZhqVector2* points, uint32_t count, float tolerance);

// Signed area (half the shoelace sum) of the x, y float pairs in [first, last); 0 for fewer
// than three points.
float PolygonArea2D(const ZhqVector2* first, const ZhqVector2* last);

// Signed area of a closed contour scaled by s on both axes: positive when the vertices run
// counter-clockwise. Any record whose first members are float x and y will do.
template <class Point>
float PolygonSignedArea2D(const Point* vertices, uint32_t count, float s)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Point& next = vertices[i + 1 == count ? 0 : i + 1];
        const Point& previous = vertices[i == 0 ? count - 1 : i - 1];
        sum += vertices[i].x * (next.y - previous.y);
    }
    return 0.5f * sum * s * s;
}

// Even-odd test with a ray toward +x, half-open in y: 1 inside, 0 outside or empty.
template <class Point>
int PointInPolygon2D(const Point* vertices, uint32_t count, const ZhqVector2& p)
{
    return PolygonCrossingParity(vertices, count, p.x, p.y);
}
} // namespace Math
