// Where the road runs inside a plot: through paths between the edges its connections name,
// the ring of a plot with no connections, centre paths to the other route directions, and the
// meeting of neighbouring plots' path ends on their shared edge.
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Graphics/WorldView/Routes/RouteSpline.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace WorldView
{
namespace
{
// The feature grid's edge of each hex direction.
constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};
// A path towards a plot without a route stops this far short of the edge; shorter ones go.
constexpr float kFadeOutLength = 16.0f;
// Segments in a ring; the ring holds 33 points, since the last repeats the first to close it.
constexpr uint32_t kRingPoints = 32;

float Dot(const ZhqVector2& a, const ZhqVector2& b)
{
    return a.x * b.x + a.y * b.y;
}

// The perpendicular keeps its input's length: (0, 1) gives (1, 0), and a zero tangent gives a zero
// normal.
ZhqVector2 RightOf(const ZhqVector2& direction)
{
    return {direction.y, -direction.x};
}

bool Finite(const ZhqVector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The segment's parameter where it meets the circle: the smaller root unless negative, then the
// larger, never below 0. False when the segment has no length or misses the circle's line.
bool CircleCrossing(const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& centre, float radiusSq, float& t)
{
    // Puts a + d * t into the circle's equation and solves the quadratic in t. With a at the
    // centre, b 32 away and radiusSq 256, the roots are -0.5 and 0.5, so t is 0.5. The result is
    // not capped at 1, so a caller needs a segment whose ends lie on opposite sides.
    const ZhqVector2 d = b - a;
    const ZhqVector2 f = a - centre;
    const float qa = Dot(d, d);
    const float qb = 2.0f * Dot(f, d);
    const float qc = Dot(f, f) - radiusSq;
    const float discriminant = qb * qb - 4.0f * qa * qc;
    // The negated comparisons also turn away values that are not numbers, before the root and the
    // division.
    if (!(qa > 0.0f) || !(discriminant >= 0.0f))
        return false;
    const float root = std::sqrt(discriminant);
    const float first = (-qb - root) / (2.0f * qa);
    const float second = (-qb + root) / (2.0f * qa);
    t = first >= 0.0f ? first : second;
    t = t < 0.0f ? 0.0f : t;
    return true;
}
} // namespace

// BuildPathCurve relies on this to refuse a curve, and BuildThroughPaths asks again after
// trimming.
bool RoutePath::IsDegenerate() const
{
    if (points.size() < 2)
        return true;
    // Coinciding positions are looked for only when the path has exactly two points.
    if (points.size() == 2 && points[0].position.x == points[1].position.x &&
        points[0].position.y == points[1].position.y)
        return true;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (!Finite(points[i].position) || !Finite(points[i].normal))
            return true;
        // Perpendicular neighbours and zero normals give a product of 0 and pass.
        if (i > 0 && Dot(points[i].normal, points[i - 1].normal) < 0.0f)
            return true;
    }
    return false;
}

// Works front to back, because each normal takes its sign from the one already settled before it.
// The first normal must therefore be set before the call, as it decides the side for the whole
// path.
void RoutePath::SetNormals()
{
    const size_t n = points.size();
    for (size_t k = 1; k + 1 < n; ++k)
    {
        // The chord between both neighbours stands for the direction at a bend: for (0,0), (10,0),
        // (10,10) it is (10,10), so the middle normal points along (1,-1).
        ZhqVector2 normal = Navigation::Normalize(RightOf(points[k + 1].position - points[k - 1].position));
        if (Dot(normal, points[k - 1].normal) < 0.0f)
            normal = normal * -1.0f;
        points[k].normal = normal;
    }
    if (n >= 2 && Dot(points[n - 1].normal, points[n - 2].normal) < 0.0f)
        points[n - 1].normal = points[n - 1].normal * -1.0f;
}

float RoutePath::Length() const
{
    float length = 0.0f;
    for (size_t k = 1; k < points.size(); ++k)
        length += (points[k].position - points[k - 1].position).Length();
    return length;
}

// Works for a circle round either end, as it looks for the first change of side rather than for an
// exit. On success index is at least 1, so the point before it exists; on failure crossing and
// index are not written.
bool RoutePath::Trim(const ZhqVector2& centre, float radiusSq, ZhqVector2& crossing, uint32_t& index) const
{
    if (points.empty())
        return false;
    // A point exactly on the circle counts as outside.
    const auto inside = [&](const ZhqVector2& p) { return (p - centre).LengthSquared() < radiusSq; };
    const bool first = inside(points[0].position);
    for (size_t k = 1; k < points.size(); ++k)
    {
        if (inside(points[k].position) == first)
            continue;
        float t = 0.0f;
        const ZhqVector2& a = points[k - 1].position;
        const ZhqVector2& b = points[k].position;
        if (!CircleCrossing(a, b, centre, radiusSq, t))
            return false;
        crossing = a + (b - a) * t;
        index = static_cast<uint32_t>(k);
        return true;
    }
    return false;
}

bool RoutePath::NearestPoint(const ZhqVector2& point, ZhqVector2& nearest, ZhqVector2& direction,
                             float& distanceSq) const
{
    bool found = false;
    distanceSq = std::numeric_limits<float>::infinity();
    for (size_t k = 1; k < points.size(); ++k)
    {
        const ZhqVector2& a = points[k - 1].position;
        const ZhqVector2& b = points[k].position;
        const ZhqVector2 ab = b - a;
        const float lengthSq = Dot(ab, ab);
        // A segment without length is treated as its first point, which avoids a division by zero.
        float t = lengthSq > 0.0f ? Dot(point - a, ab) / lengthSq : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const ZhqVector2 at = a + ab * t;
        const float d = (point - at).LengthSquared();
        // On a tie the earlier segment wins, so at a shared corner the direction is that of the
        // segment arriving there.
        if (d < distanceSq)
        {
            distanceSq = d;
            nearest = at;
            direction = Navigation::Normalize(ab);
            found = true;
        }
    }
    return found;
}

// Takes both ends relative to the plot's centre and adds the centre back to each point it stores.
// The path's old points are replaced; when false is returned the list is empty, so the caller must
// drop the path.
bool RouteGrid::BuildPathCurve(RouteBuildPlot& build, ZhqVector2 start, ZhqVector2 startTangent, ZhqVector2 end,
                               ZhqVector2 endTangent, RoutePath& path) const
{
    // The end normals go in first, since SetNormals carries the sign of the front one along the
    // path. A zero tangent leaves a zero normal, which turns nothing round.
    const auto finish = [&]() {
        if (!path.points.empty())
        {
            path.points.front().normal = RightOf(startTangent);
            path.points.back().normal = RightOf(endTangent);
        }
        path.SetNormals();
        if (path.IsDegenerate())
        {
            path.points.clear();
            return false;
        }
        return true;
    };
    // The path finder through the plot's free area first; a refusal, a miss or a degenerate
    // result takes the Hermite curve between the two ends.
    if (!build.region.Empty())
    {
        NavRoute route;
        // Drawn before the search, so a plot with a region uses up one number here whether or not
        // a route is found. Moving the draw would change the later random choices of the same
        // plot.
        const uint32_t seed = build.random.NextUInt();
        if (Navigation::FindRoutePath(start, startTangent, end, endTangent, seed, build.region.mesh, route) &&
            route.size() > 1)
        {
            path.points.clear();
            for (const ZhqVector2& p : route)
                path.points.push_back({p + build.centre, {}});
            if (finish())
                return true;
        }
    }
    // The unit tangents are scaled by the distance between the ends, so the curve's bend grows
    // with its span.
    const float length = (end - start).Length();
    RouteSpline spline;
    spline.AddPoint(start, startTangent * length);
    spline.AddPoint(end, endTangent * length);
    float values[6];
    const uint32_t count = spline.Sample(values, 6, 0.25f, 0.95f);
    path.points.clear();
    for (uint32_t i = 0; i < count; ++i)
        path.points.push_back({spline.Evaluate(values[i]) + build.centre, {}});
    return finish();
}

// Builds one path for each connection pair, then cuts back an end whose neighbour has no route.
// Plots with the district flag or with anchor edges get nothing here.
void RouteGrid::BuildThroughPaths(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record || (build.flags & RouteBuildPlot::kDistrict) || build.anchorEdges)
        return;
    const float radiusSq = kFadeOutLength * kFadeOutLength;
    for (uint32_t i = 0; i < build.connectionCount; ++i)
    {
        // A pair packs two edge directions of three bits each: 33 is 100001 in binary, which gives
        // a = 1 and b = 4.
        const uint32_t a = build.pairs[i] & 7u;
        const uint32_t b = (build.pairs[i] >> 3) & 7u;
        const RouteEdgePoint from = FindEdgePoint(cell, a);
        const RouteEdgePoint to = FindEdgePoint(cell, b);
        RoutePath path;
        path.from = static_cast<uint8_t>(a);
        path.to = static_cast<uint8_t>(b);
        path.startCap = RouteCap::Continues;
        path.endCap = RouteCap::Continues;
        path.kind = RoutePathKind::Through;
        // The edge direction points out of the plot, so it is reversed where the path enters and
        // kept where it leaves.
        const ZhqVector2 startTangent = from.onEdge ? from.direction * -1.0f : ZhqVector2();
        const ZhqVector2 endTangent = to.onEdge ? to.direction : ZhqVector2();
        if (!BuildPathCurve(build, from.position - build.centre, startTangent, to.position - build.centre, endTangent,
                            path))
            continue;
        const bool routeAtA = (build.neighbourRoutes >> a) & 1u;
        const bool routeAtB = (build.neighbourRoutes >> b) & 1u;
        if (!(routeAtA && routeAtB) &&
            (path.points.front().position - path.points.back().position).LengthSquared() < radiusSq)
            continue;
        if (!routeAtA)
        {
            path.startCap = RouteCap::FadeOut;
            ZhqVector2 crossing;
            uint32_t index = 0;
            // The points inside the circle give way to the crossing. On a straight path with
            // points at 0, 10, 20 and 30, index is 2 and the crossing lies at 16, which leaves 16,
            // 20 and 30.
            if (path.Trim(path.points.front().position, radiusSq, crossing, index))
            {
                std::vector<RoutePathPoint> kept{{crossing, path.points[index].normal}};
                kept.insert(kept.end(), path.points.begin() + index, path.points.end());
                path.points.swap(kept);
            }
        }
        if (!routeAtB)
        {
            path.endCap = RouteCap::FadeOut;
            ZhqVector2 crossing;
            uint32_t index = 0;
            // Runs on the path as the start's cut left it. With points at 0, 10, 20, 30 and 40 the
            // circle round 40 is entered at 24, index is 3, and 0, 10, 20 and 24 remain.
            if (path.Trim(path.points.back().position, radiusSq, crossing, index))
            {
                const ZhqVector2 normal = path.points[index - 1].normal;
                path.points.resize(index);
                path.points.push_back({crossing, normal});
            }
        }
        // Asked again because a cut can leave too few points or two that coincide.
        if (!path.IsDegenerate())
            build.paths.push_back(std::move(path));
    }
}

// Serves the route directions that no connection covers. Roads can join only what is already in
// build.paths, so through paths have to be added before this runs, and each path built here
// becomes a target for the next.
void RouteGrid::BuildCentrePaths(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record || build.anchorEdges)
        return;
    const bool district = (build.flags & RouteBuildPlot::kDistrict) != 0;
    // With a single route direction the ring goes in first, and the loop below then joins that
    // direction's road to it, as no other direction is open and the list is not empty.
    if (!district && !build.connections && __builtin_popcount(build.routeDirections) <= 1)
    {
        // Wide enough to pass round the plot's footprints.
        const float radius = std::sqrt(ObstacleReachSq(build));
        RoutePath ring;
        ring.startCap = RouteCap::Join;
        ring.endCap = RouteCap::Join;
        ring.kind = RoutePathKind::Centre;
        // The modulo gives the last point the angle of the first, so the ring closes without a
        // rounding gap. The points run counter-clockwise, which makes the outward normal the
        // right-hand one.
        for (uint32_t i = 0; i <= kRingPoints; ++i)
        {
            const float angle = static_cast<float>(i % kRingPoints) * 2.0f * std::numbers::pi_v<float> / kRingPoints;
            const ZhqVector2 around{std::cos(angle), std::sin(angle)};
            ring.points.push_back({build.centre - around * radius, around * -1.0f});
        }
        build.paths.push_back(std::move(ring));
    }
    uint8_t open = static_cast<uint8_t>(build.routeDirections & ~build.connections);
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!((open >> i) & 1u) || ((build.anchorEdges >> i) & 1u))
            continue;
        // Cleared before the choice below, so that open then holds only the other directions still
        // waiting.
        open = static_cast<uint8_t>(open & ~(1u << i));
        const RouteEdgePoint start = FindEdgePoint(cell, i);
        RoutePath path;
        path.from = static_cast<uint8_t>(i);
        path.startCap = RouteCap::Continues;
        path.kind = RoutePathKind::Centre;
        const ZhqVector2 startTangent = start.onEdge ? start.direction * -1.0f : ZhqVector2();
        ZhqVector2 end, endTangent;
        const bool others = open != 0;
        // The last open direction joins without a draw; while others wait, a draw above 0.75 is
        // needed. The order of the tests decides whether a random number is used up.
        if ((!others || build.random.NextFloat() > 0.75f) && !build.paths.empty())
        {
            // Onto the nearest of the plot's paths, along it, turned the way this one travels.
            float best = std::numeric_limits<float>::infinity();
            for (const RoutePath& other : build.paths)
            {
                ZhqVector2 nearest, direction;
                float distanceSq = 0.0f;
                if (other.NearestPoint(start.position, nearest, direction, distanceSq) && distanceSq < best)
                {
                    best = distanceSq;
                    end = nearest;
                    endTangent = Dot(direction, nearest - start.position) < 0.0f ? direction * -1.0f : direction;
                }
            }
            path.endCap = RouteCap::Join;
        }
        else if (others)
        {
            uint32_t choices[6];
            uint32_t count = 0;
            for (uint32_t d = 0; d < 6; ++d)
                if ((open >> d) & 1u)
                    choices[count++] = d;
            // The count is at least 1 here, because open was not zero. The chosen edge is cleared
            // as well, or the loop would build a second road from it.
            const uint32_t chosen = choices[build.random.NextUInt() % count];
            open = static_cast<uint8_t>(open & ~(1u << chosen));
            const RouteEdgePoint other = FindEdgePoint(cell, chosen);
            end = other.position;
            endTangent = other.onEdge ? other.direction : ZhqVector2();
            path.to = static_cast<uint8_t>(chosen);
            path.endCap = RouteCap::Continues;
        }
        else
        {
            // A dead end: inwards from the edge, as far as a fade-out takes or the free area
            // reaches. A cast that finds no exit (0) or misses (the largest float) takes the
            // fade-out length.
            const ZhqVector2 inwards =
                start.onEdge ? start.direction * -1.0f : Navigation::Normalize(build.centre - start.position);
            float reach = kFadeOutLength;
            if (!build.region.Empty())
            {
                const float hit = NavMesh::RayDistance(start.position - build.centre, inwards, build.region.mesh);
                if (std::isfinite(hit) && hit > 0.0f)
                    reach = std::fmin(hit, kFadeOutLength);
            }
            // A hit at 9 ends the road 9 inside the edge, while one at 40 is held to 16.
            end = start.position + inwards * reach;
            endTangent = inwards;
            path.endCap = RouteCap::FadeOut;
        }
        // A refused curve adds nothing, and its directions stay cleared, so they are not tried
        // again.
        if (BuildPathCurve(build, start.position - build.centre, startTangent, end - build.centre, endTangent, path))
            build.paths.push_back(std::move(path));
    }
}

// Makes the path ends on both sides of a shared edge meet in one point and stores the crossings
// for later builds. It changes the neighbour's paths too, so the paths of both plots must be
// finished first.
void RouteGrid::JoinEdgeCrossings(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record)
        return;
    build.record->routeDirections = build.routeDirections;
    if (!m_FeatureGrid)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    struct Side
    {
        // These point into the plots' own path points, so no path or point may be added or removed
        // while a Side is in use.
        std::vector<RoutePathPoint*> ends;
        RouteEdgeCrossing crossing;
    };
    // The ends of a plot's paths at an edge, their mean, and the point next to the first end.
    const auto sideOf = [](RouteBuildPlot& plot, uint32_t edge, const RouteEdgeCrossing& stored) {
        Side side;
        ZhqVector2 position, normal, next;
        for (RoutePath& path : plot.paths)
        {
            if (path.points.size() < 2)
                continue;
            if (path.from == edge)
            {
                if (side.ends.empty())
                    next = path.points[1].position;
                side.ends.push_back(&path.points.front());
            }
            if (path.to == edge)
            {
                if (side.ends.empty())
                    next = path.points[path.points.size() - 2].position;
                side.ends.push_back(&path.points.back());
            }
        }
        if (side.ends.empty())
        {
            // No path ends here in this build, so the crossing kept from an earlier one stands in
            // and the neighbour can still meet it.
            side.crossing = stored;
            return side;
        }
        for (const RoutePathPoint* end : side.ends)
        {
            position = position + end->position;
            normal = normal + end->normal;
        }
        const float count = static_cast<float>(side.ends.size());
        side.crossing = {position * (1.0f / count), Navigation::Normalize(normal), next};
        return side;
    };
    // Three of the six edges are enough: edge i is edge i + 3 of the neighbour, so the other three
    // are handled when those neighbours are the cell.
    for (uint32_t i = 0; i < 3; ++i)
    {
        const int64_t n = NeighbourCell(x, y, i);
        if (!((build.routeDirections >> i) & 1u) || n < 0 || !CellRecord(n))
            continue;
        RouteBuildPlot& neighbour = m_Build[static_cast<size_t>(n)];
        RoutePlot* other = CellRecord(n);
        const uint32_t opposite = i + 3;
        Side mine = sideOf(build, i, build.record->Built().crossings[i]);
        Side theirs = sideOf(neighbour, opposite, other->Built().crossings[opposite]);
        // Brings the neighbour's crossing next to this plot, so that the two can be compared
        // across the map's seam.
        const ZhqVector2 there = m_FeatureGrid->UnwrapPosition(theirs.crossing.position, x, y);
        // The limit is squared, so crossings up to about 0.316 apart are pulled together; wider
        // gaps stay as they are.
        if ((there - mine.crossing.position).LengthSquared() < 0.1f)
        {
            const ZhqVector2 middle = (there + mine.crossing.position) * 0.5f;
            // The neighbour's side takes the midpoint in its own frame.
            const ZhqVector2 shift = theirs.crossing.position - there;
            for (Side* side : {&mine, &theirs})
            {
                // On a map 100 wide, crossings at 100 here and 0.2 there unwrap to 100 and 100.2.
                // The middle is 100.1, the shift is -100, and the neighbour's ends go to 0.1.
                const ZhqVector2 at = side == &mine ? middle : middle + shift;
                side->crossing.position = at;
                for (RoutePathPoint* end : side->ends)
                {
                    end->position = at;
                    // Paths may cross the edge either way, so each end takes the shared normal
                    // with the sign it already had; otherwise its path's normals could flip at the
                    // last point.
                    end->normal = Dot(side->crossing.normal, end->normal) < 0.0f ? side->crossing.normal * -1.0f
                                                                                 : side->crossing.normal;
                }
            }
        }
        // Stored whether or not the two sides were moved together.
        if (RouteBuiltData* built = BuiltOf(*build.record))
            built->crossings[i] = mine.crossing;
        if (RouteBuiltData* built = BuiltOf(*other))
            built->crossings[opposite] = theirs.crossing;
    }
}
} // namespace WorldView
