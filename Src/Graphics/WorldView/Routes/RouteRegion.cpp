// The free area of a route plot: its outline less the footprints other systems put on it
// (large plot items of kinds 0 to 2), triangulated for the path finder. Paths are searched
// in it, dead ends measured to its border and the ring widened around the footprints.
#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/PolygonSet.h"
#include "Graphics/WorldView/Map/PolygonTopology.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace WorldView
{
namespace
{
constexpr uint32_t kObstacleItemKinds = 7;
constexpr uint32_t kMaxObstacleItems = 32;
// Footprint points nearer than this on both axes are one point.
constexpr float kDuplicateTolerance = 0.001f;
// Outline points nearer than this to the next point or to the chord past them go.
constexpr float kThinTolerance = 0.01f;
// Footprint outlines are short; a pointer to more than this many points is not believed.
constexpr uint64_t kMaxObstaclePoints = 4096;

using Ring = std::vector<ZhqVector2>;

float DistanceToChordSq(const ZhqVector2& p, const ZhqVector2& a, const ZhqVector2& b)
{
    const ZhqVector2 ab = b - a;
    const float lengthSq = ab.LengthSquared();
    float t = lengthSq > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return (p - (a + ab * t)).LengthSquared();
}

// Drops the points closer than the tolerance to the next one or to the chord to the one after.
Ring Thin(const Ring& ring)
{
    Ring kept = ring;
    const float toleranceSq = kThinTolerance * kThinTolerance;
    bool removed = true;
    while (removed && kept.size() > 3)
    {
        removed = false;
        for (size_t i = 0; i < kept.size() && kept.size() > 3; ++i)
        {
            const ZhqVector2& next = kept[(i + 1) % kept.size()];
            const ZhqVector2& previous = kept[(i + kept.size() - 1) % kept.size()];
            if ((kept[i] - next).LengthSquared() < toleranceSq ||
                DistanceToChordSq(kept[i], previous, next) < toleranceSq)
            {
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return kept;
}

// Consecutive points nearer than the duplicate tolerance on both axes become one; a last
// point repeating the first goes.
Ring WithoutDuplicates(const Ring& ring)
{
    Ring kept;
    for (const ZhqVector2& p : ring)
        if (kept.empty() || std::fabs(p.x - kept.back().x) >= kDuplicateTolerance ||
            std::fabs(p.y - kept.back().y) >= kDuplicateTolerance)
            kept.push_back(p);
    while (kept.size() > 1 && std::fabs(kept.front().x - kept.back().x) < kDuplicateTolerance &&
           std::fabs(kept.front().y - kept.back().y) < kDuplicateTolerance)
        kept.pop_back();
    return kept;
}

bool AllFinite(const Ring& ring)
{
    for (const ZhqVector2& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

std::vector<PolygonVertex> Vertices(const Ring& ring)
{
    std::vector<PolygonVertex> vertices;
    vertices.reserve(ring.size());
    for (const ZhqVector2& p : ring)
        vertices.push_back({p.x, p.y, 0});
    return vertices;
}

// Unions one clockwise footprint into the set; false leaves the set as it was.
bool MergeObstacle(PolygonSet& set, std::vector<PolygonVertex>& vertices)
{
    PolygonContour operand{static_cast<uint32_t>(vertices.size()), vertices.data()};
    PolygonContour::Tag(operand, 1);
    ScopedAutomem arena(PolygonSet::ScratchSize(set, operand.count) + PolygonSet::kArenaSlack);
    if (!arena.IsValid())
        return false;
    PolygonTopology topology;
    bool merged = false;
    if (PolygonTopology::Build(topology, arena.Get(), set))
        merged = PolygonSet::Merge(set, operand, topology, true, true);
    PolygonTopology::Release(topology);
    return merged;
}

// Appends the triangles of one outer ring with its holes; false when the mesh refused them.
bool AddToMesh(const Ring& outer, const std::vector<Ring>& holes, NavMesh& mesh)
{
    std::vector<NavContour> holeContours;
    for (const Ring& hole : holes)
        holeContours.push_back({hole.data(), static_cast<uint32_t>(hole.size())});
    return NavMesh::Build({outer.data(), static_cast<uint32_t>(outer.size())}, holeContours.data(),
                          static_cast<uint32_t>(holeContours.size()), mesh);
}

// The free rings of the outline less the footprints: counter-clockwise outers, clockwise
// holes. False when the set could not be made or its rings do not hold all its points.
bool FreeRings(const Ring& outline, const std::vector<Ring>& obstacles, std::vector<Ring>& rings)
{
    PolygonSet set;
    for (const Ring& obstacle : obstacles)
    {
        std::vector<PolygonVertex> vertices = Vertices(obstacle);
        MergeObstacle(set, vertices);
    }
    std::vector<PolygonVertex> boundary = Vertices(outline);
    PolygonContour operand{static_cast<uint32_t>(boundary.size()), boundary.data()};
    PolygonContour::Tag(operand, 0);
    bool carved = PolygonSet::Carve(set, operand);
    uint64_t ringPoints = 0;
    for (uint32_t c = 0; carved && c < set.contourCount; ++c)
        ringPoints += set.contours[c].count;
    carved = carved && set.contourCount != 0 && ringPoints == set.vertexCount;
    for (uint32_t c = 0; carved && c < set.contourCount; ++c)
    {
        Ring ring;
        for (uint32_t i = 0; i < set.contours[c].count; ++i)
            ring.push_back({set.contours[c].vertices[i].x, set.contours[c].vertices[i].y});
        rings.push_back(std::move(ring));
    }
    PolygonSet::Release(set);
    return carved;
}
} // namespace

void RouteGrid::BuildRegion(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    const FeatureRun run = m_FeatureGrid->GetOutline(m_FeatureGrid->GetCell(x, y));
    Ring outline;
    for (uint32_t i = 0; i < run.count; ++i)
        outline.push_back(run.points[i] - build.centre);
    if (!AllFinite(outline))
        return;
    outline = WithoutDuplicates(outline);
    if (outline.size() < 3)
        return;
    if (Math::PolygonArea2D(outline.data(), outline.data() + outline.size()) < 0.0f)
        std::reverse(outline.begin(), outline.end());

    // Footprints through their items' transforms (row vectors: translation in the last row),
    // wound against the counter-clockwise outline.
    std::vector<Ring> obstacles;
    PlotLargeItem items[kMaxObstacleItems];
    const uint32_t count =
        m_PlotGrid ? m_PlotGrid->GetLargeItems({kMaxObstacleItems, items}, build.plot, kObstacleItemKinds) : 0;
    if (count)
        build.flags |= RouteBuildPlot::kObstacles;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* points = reinterpret_cast<const ZhqVector2*>(static_cast<uintptr_t>(items[i].payload[0]));
        const uint64_t n = items[i].payload[1];
        if (!points || n < 3 || n > kMaxObstaclePoints)
            continue;
        const float(&m)[3][3] = items[i].matrix;
        Ring ring;
        for (uint64_t k = 0; k < n; ++k)
            ring.push_back({points[k].x * m[0][0] + points[k].y * m[1][0] + m[2][0],
                            points[k].x * m[0][1] + points[k].y * m[1][1] + m[2][1]});
        // Checked before the duplicates go: a point that is not a number compares as one.
        if (!AllFinite(ring))
            continue;
        ring = WithoutDuplicates(ring);
        if (ring.size() < 3)
            continue;
        if (Math::PolygonArea2D(ring.data(), ring.data() + ring.size()) > 0.0f)
            std::reverse(ring.begin(), ring.end());
        build.obstacleCounts.push_back(static_cast<uint32_t>(ring.size()));
        build.obstaclePoints.insert(build.obstaclePoints.end(), ring.begin(), ring.end());
        obstacles.push_back(std::move(ring));
    }

    // The free rings when they hold every point and no connection point is on the plot, else the
    // bare outline. A mesh refused for either leaves the plot without a region, so its roads
    // take the Hermite curve rather than a search that ignores the footprints.
    NavMesh::Release(build.region.mesh);
    std::vector<Ring> rings;
    if (build.anchors.empty() && !obstacles.empty() && FreeRings(outline, obstacles, rings))
    {
        // Every outer ring with the holes inside it.
        for (const Ring& ring : rings)
        {
            if (Math::PolygonArea2D(ring.data(), ring.data() + ring.size()) <= 0.0f)
                continue;
            std::vector<Ring> holes;
            for (const Ring& hole : rings)
                if (Math::PolygonArea2D(hole.data(), hole.data() + hole.size()) < 0.0f &&
                    Math::PointInPolygon2D(ring.data(), static_cast<uint32_t>(ring.size()), hole[0]))
                    holes.push_back(Thin(hole));
            if (!AddToMesh(Thin(ring), holes, build.region.mesh))
            {
                NavMesh::Release(build.region.mesh);
                return;
            }
        }
        return;
    }
    AddToMesh(Thin(outline), {}, build.region.mesh);
}

float RouteGrid::ObstacleReachSq(const RouteBuildPlot& build)
{
    float reachSq = 400.0f;
    for (const ZhqVector2& p : build.obstaclePoints)
        reachSq = std::max(reachSq, p.LengthSquared());
    return std::min(reachSq, 1024.0f);
}

float RouteGrid::ObstacleHit(const RouteBuildPlot& build, ZhqVector2 origin, ZhqVector2 direction, float below)
{
    // Nearest positive hit of a footprint edge, in the plot's frame.
    float nearest = below;
    uint32_t first = 0;
    origin = origin - build.centre;
    for (const uint32_t n : build.obstacleCounts)
    {
        for (uint32_t k = 0; k < n; ++k)
        {
            float t = 0.0f;
            const ZhqVector2& a = build.obstaclePoints[first + k];
            const ZhqVector2& b = build.obstaclePoints[first + (k + 1) % n];
            if (Math::IntersectRaySegment2D(origin, direction, a, b, t) && std::isfinite(t) && t > 0.0f && t < nearest)
                nearest = t;
        }
        first += n;
    }
    return nearest;
}
} // namespace WorldView
