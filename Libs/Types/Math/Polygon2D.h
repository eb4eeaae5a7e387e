#pragma once
// The even-odd point-in-polygon rule shared by the placement blockers, the landmarks and the
// polygon sets: a ray toward +x, half-open in y, so a point on a horizontal edge's line is
// not counted by that edge.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace Math
{
// 1 when the point lies inside the polygon of `count` vertices (any type with x and y).
template <class Point> int PolygonCrossingParity(const Point* vertices, uint32_t count, float px, float py)
{
    if (count == 0)
        return 0;
    int crossings = 0;
    const Point* a = &vertices[count - 1];
    for (uint32_t i = 0; i < count; a = &vertices[i], ++i)
    {
        const Point& b = vertices[i];
        const float minY = a->y < b.y ? a->y : b.y;
        const float maxY = a->y < b.y ? b.y : a->y;
        const float maxX = a->x < b.x ? b.x : a->x;
        if (!(minY < py && py <= maxY && px <= maxX && a->y != b.y))
            continue;
        if (a->x == b.x || px <= a->x + (py - a->y) * (b.x - a->x) / (b.y - a->y))
            crossings ^= 1;
    }
    return crossings;
}

// Fewer than three points contain nothing.
bool PointInPolygon(const ZhqVector2* begin, const ZhqVector2* end, const ZhqVector2& point);
} // namespace Math
