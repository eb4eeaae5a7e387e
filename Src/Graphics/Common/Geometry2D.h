#pragma once
// Plane geometry shared by the world view's outline, placement and route code. Points are
// ZhqVector2 (x to the right, y up); cross(u, v) is u.x * v.y - u.y * v.x throughout.

#include "Types/Math/Bounds.h"
#include "Types/Math/Polygon2D.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct ZhqMatrixRow;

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
ZhqVector2& ClosestPointOnSegment2D(ZhqVector2& out, const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& p);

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
template <class Point> float PolygonSignedArea2D(const Point* vertices, uint32_t count, float s)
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
template <class Point> int PointInPolygon2D(const Point* vertices, uint32_t count, const ZhqVector2& p)
{
    return PolygonCrossingParity(vertices, count, p.x, p.y);
}
// The parameter t of ClosestPointOnSegment2D: p's projection onto a-b, clamped to [0, 1].
float ProjectOntoSegment2D(const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& p);

// Lines p + t d and q + s e; fails when nearly parallel, else out = p + t d.
bool IntersectLines2D(const ZhqVector2& p, const ZhqVector2& d, const ZhqVector2& q, const ZhqVector2& e,
                      ZhqVector2& out);

// Line o + t d against the circle around c with squared radius r2: the two parameters, the
// larger first for a positive d·d. Fails when the line misses the circle.
bool IntersectLineCircle2D(const ZhqVector2& origin, const ZhqVector2& direction, const ZhqVector2& centre,
                           float radiusSq, float& t0, float& t1);

// The segment meets the rectangle [rectMin, rectMax]: the bounding boxes overlap and the four
// corners do not all lie strictly on one side of the segment's line.
bool SegmentIntersectsRect2D(const ZhqVector2& rectMin, const ZhqVector2& rectMax, const ZhqVector2& a,
                             const ZhqVector2& b);

// A then B reversed into destination (m + n points, room for both); the outline is turned to
// run clockwise (its signed area not positive). Returns m + n.
uint32_t JoinPolylines2D(ZhqVector2* destination, const ZhqVector2* a, uint32_t m, const ZhqVector2* b, uint32_t n);

// In place, order kept: a point is dropped when both its coordinates are within less than the
// tolerance of a point kept before it. Returns the new count.
uint32_t RemoveNearDuplicates2D(ZhqVector2* points, uint32_t count, float tolerance);

// In place: the convex hull of the points (near duplicates removed first), clockwise from
// the lowest point (ties to the smallest x); collinear points are dropped, and of points at
// the same angle from the lowest the farthest is kept. Returns the hull's size.
uint32_t ConvexHull2D(ZhqVector2* points, uint32_t count, float tolerance);

// Grows box (not reset first) to hold the eight corners of other transformed by m.
void AddTransformedBox(ZhqBoundBox& box, const ZhqBoundBox& other, const ZhqMatrixRow& m);
// The box's x-y corners (min, min), (min, max), (max, max), (max, min) transformed by m.
void TransformFootprint2D(const ZhqBoundBox& box, const ZhqMatrixRow& m, ZhqVector2 out[4]);
} // namespace Math
