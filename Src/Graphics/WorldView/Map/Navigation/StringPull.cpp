/*
 * Pulls a taut path through a corridor of triangles with a funnel. The shared edges become two
 * equally long chains of points, and a single pass narrows a wedge seen from the current apex.
 * When one side crosses the other, the crossed point becomes a path corner and the new apex. Turns
 * are compared by sign against the first portal, so it does not matter which chain lies on which
 * side.
 */
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"

#include "Graphics/Common/Geometry2D.h"

#include <cmath>

namespace
{
int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

int Side(const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& apex)
{
    return Sign(Math::Cross2D(a - apex, b - apex));
}

PathPoint Point(const ZhqVector2& position, const ZhqVector2& tangent)
{
    return PathPoint{position.x, position.y, tangent.x, tangent.y};
}

// The chord of a corner's chain neighbours turned a quarter turn clockwise.
ZhqVector2 CornerTangent(const std::vector<ZhqVector2>& chain, size_t index)
{
    const ZhqVector2& before = chain[index - 1];
    const ZhqVector2& after = chain[index + 1 < chain.size() ? index + 1 : index];
    return Navigation::Normalize(ZhqVector2(after.y - before.y, before.x - after.x));
}

// Needs j of at least 1. The result may be the chain's size; the caller's t then lies past the
// end, so the loop stops before reading there.
size_t SkipRepeats(const std::vector<ZhqVector2>& chain, size_t j)
{
    while (j < chain.size() && chain[j] == chain[j - 1])
        ++j;
    return j;
}
} // namespace

namespace Navigation
{
ZhqVector2 Normalize(const ZhqVector2& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : ZhqVector2();
}

bool StringPull(const NavQuery& query, const NavTriangle* const* corridor, uint32_t count, NavPath& path)
{
    path.clear();
    if (count == 0)
        return true;
    const ZhqVector2 s = query.startOnMesh, e = query.goalOnMesh;
    if (std::fabs(e.x - s.x) < 1e-4f && std::fabs(e.y - s.y) < 1e-4f)
    {
        path.push_back(Point(e, ZhqVector2()));
        return true;
    }
    if (count == 1)
    {
        const ZhqVector2 u = Normalize(e - s);
        // From (0, 0) to (10, 0) this gives (0.1, 0) and (9.9, 0), with tangents pointing towards
        // each other.
        path.push_back(Point(s + u * 0.1f, u));
        path.push_back(Point(e - u * 0.1f, -u));
        return true;
    }

    // The funnel's two chains of portal ends, each from the start to the goal.
    std::vector<ZhqVector2> left{s}, right{s};
    // One entry for the start, count - 1 portals and one for the goal.
    left.reserve(count + 1);
    right.reserve(count + 1);
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        const NavTriangle& from = *corridor[i];
        int32_t portal = -1;
        for (uint32_t k = 0; k < 3 && portal < 0; ++k)
            portal = from.corners[k].neighbour == corridor[i + 1] ? static_cast<int32_t>(k) : -1;
        if (portal < 0)
        {
            path.clear();
            return false; // consecutive triangles that share no edge
        }
        const ZhqVector2 p = from.Corner(static_cast<uint32_t>(portal));
        const ZhqVector2 q = from.Corner(NavTriangle::NextCorner(static_cast<uint32_t>(portal)));
        // Consecutive portals share a corner. This test keeps it on the chain it is already on, so
        // the chains do not swap sides midway.
        if (left.back() != p && right.back() != q)
        {
            left.push_back(q);
            right.push_back(p);
        }
        else
        {
            left.push_back(p);
            right.push_back(q);
        }
    }
    left.push_back(e);
    right.push_back(e);

    const int sigma = Side(left[1], right[1], s);
    // Points at the middle of the first portal.
    path.push_back(Point(s, Normalize(left[1] + right[1] - s * 2.0f)));
    ZhqVector2 apex = s;
    size_t u = 1, r = 1;
    const size_t last = left.size() - 1;
    for (size_t t = 1; t <= last;)
    {
        // Only a step inwards narrows the wedge; a step outwards leaves the old limit standing.
        if (left[t] != left[u] && t > u && Side(left[u], left[t], apex) == sigma)
        {
            // With apex (0, 0), left (2, 1) and right (2, -1), a new left of (4, -3) has passed
            // the right limit, so (2, -1) becomes a corner.
            if (Side(left[t], right[r], apex) == -sigma)
            {
                path.push_back(Point(right[r], CornerTangent(right, r)));
                apex = right[r];
                const size_t j = SkipRepeats(right, r + 1);
                // Both limits restart at the first portal past the corner, as the old ones were
                // measured from the previous apex.
                u = r = j;
                t = j + 1;
                continue;
            }
            u = t;
        }
        // The mirror case, with the sign reversed. The goal closes both chains, so it is tested
        // against the wedge like a portal end.
        if (right[t] != right[r] && t > r && Side(right[r], right[t], apex) == -sigma)
        {
            if (Side(left[u], right[t], apex) == -sigma)
            {
                path.push_back(Point(left[u], CornerTangent(left, u)));
                apex = left[u];
                const size_t j = SkipRepeats(left, u + 1);
                u = r = j;
                t = j + 1;
                continue;
            }
            r = t;
        }
        ++t;
    }
    // This tangent points back from the goal to the middle of the last portal, not onwards.
    path.push_back(Point(e, Normalize(left[last - 1] + right[last - 1] - e * 2.0f)));
    return true;
}
} // namespace Navigation
