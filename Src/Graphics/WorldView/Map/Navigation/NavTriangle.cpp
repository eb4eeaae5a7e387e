/*
 * Tests a point against one triangle and moves outside points onto its border. The point test
 * walks the three edges, returns at once when the point lies on one, and otherwise sums signed
 * crossings. The nearest-point search runs that test first, so a point that already counts as
 * inside comes back unchanged.
 */
#include "Graphics/WorldView/Map/Navigation/NavMesh.h"

#include "Graphics/Common/Geometry2D.h"

#include <cmath>

namespace
{
constexpr float kTolerance = 0.01f;
} // namespace

bool NavTriangle::Contains(const NavTriangle& triangle, const ZhqVector2& p)
{
    int32_t crossings = 0;
    for (uint32_t k = 0; k < 3; ++k)
    {
        const NavVertex& a = triangle.corners[k];
        const NavVertex& b = triangle.corners[NextCorner(k)];
        if (std::fabs(b.y - a.y) >= kTolerance)
        {
            const float t = (p.y - a.y) / (b.y - a.y);
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            const float x = a.x + (b.x - a.x) * t;
            if (std::fabs(p.x - x) < kTolerance)
                return true; // on the edge
            if (x > p.x)
            {
                // The ray runs towards larger x. Where it meets a corner exactly, both edges
                // count: +2 or -2 if the outline carries on through p.y, 0 if it only touches, as
                // +1 and -1 cancel at a peak.
                if (a.y < p.y)
                {
                    if (b.y >= p.y)
                        ++crossings;
                }
                else if (b.y <= p.y)
                    --crossings;
                else if (a.y == p.y)
                    ++crossings;
            }
        }
        else
        {
            // An edge less than 0.01 high would make the division above unstable, so its middle
            // height is compared instead.
            const float minX = a.x < b.x ? a.x : b.x, maxX = a.x < b.x ? b.x : a.x;
            if (std::fabs((a.y + b.y) * 0.5f - p.y) < kTolerance && p.x >= minX && p.x <= maxX)
                return true;
        }
    }
    return crossings != 0;
}

ZhqVector2 NavTriangle::ClosestPoint(const NavTriangle& triangle, const ZhqVector2& p)
{
    if (Contains(triangle, p))
        return p;
    ZhqVector2 best;
    float bestDistance = 0.0f;
    for (uint32_t k = 0; k < 3; ++k)
    {
        ZhqVector2 closest;
        Math::ClosestPointOnSegment2D(closest, triangle.Corner(k), triangle.Corner(NextCorner(k)), p);
        const float distance = (closest - p).LengthSquared();
        if (k == 0 || distance < bestDistance)
        {
            best = closest;
            bestDistance = distance;
        }
    }
    return best;
}
