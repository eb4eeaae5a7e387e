// Where roads meet the things on a plot: anchors from the other systems' connection points
// (small plot items of kinds 0 to 2) and made up towards the plot's other edges, the
// neighbours' anchors that point into a plot, and the links from reached anchors to their edge.
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace WorldView
{
namespace
{
// Maps a route direction, 0 to 5, to the number the feature grid gives the same edge. Opposite
// directions stay opposite: 0 and 3 give 1 and 4. Calls to the feature grid for one edge go
// through this table, while the edge masks, NeighbourCell and the anchors' own edges use the plain
// route direction.
constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};
// A mask with bits 0, 1 and 2 set, one for each kind fetched.
constexpr uint32_t kAnchorItemKinds = 7;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// An anchor without an edge ahead moves back to one behind it this near.
constexpr float kAnchorReach = 16.0f;
// Made-up anchors sit at most this far towards their neighbour's centre.
constexpr float kMadeUpReach = 0.35f;

// A distance to an edge below 0.1 in magnitude becomes 0.1 the other way.
float AwayFromZero(float distance)
{
    // Zero becomes 0.1 and 0.05 becomes -0.1, so a link drawn over the result does not shrink to a
    // point.
    return std::fabs(distance) < 0.1f ? (distance > 0.0f ? -0.1f : 0.1f) : distance;
}

// Values of t along a ray, in units of the direction's length: distances for a unit direction,
// fractions of the way for an unnormalised one. Infinity means no such hit.
struct RayHits
{
    float nearestAhead = kInfinity; // the nearest hit with t > 0
    float secondAhead = kInfinity;  // the next one
    float smallest = kInfinity;     // the hit of smallest magnitude, either way
};

// Tests the ray against each segment between consecutive points, so a run of fewer than two points
// gives no hit. Hits at 5, 3, 3 and -1 leave nearestAhead 3, secondAhead 5 and smallest -1.
RayHits CastAt(const ZhqVector2& origin, const ZhqVector2& direction, const FeatureRun& run)
{
    RayHits hits;
    for (uint32_t i = 1; i < run.count; ++i)
    {
        float t = 0.0f;
        if (!Math::IntersectRaySegment2D(origin, direction, run.points[i - 1], run.points[i], t) || !std::isfinite(t))
            continue;
        if (t > 0.0f)
        {
            // A ray through the point two segments share can hit both at the same t. The strict
            // comparisons count that once, so secondAhead is a different crossing and not the
            // first one again.
            if (t < hits.nearestAhead)
            {
                hits.secondAhead = hits.nearestAhead;
                hits.nearestAhead = t;
            }
            else if (t < hits.secondAhead && t > hits.nearestAhead)
                hits.secondAhead = t;
        }
        if (std::fabs(t) < std::fabs(hits.smallest))
            hits.smallest = t;
    }
    return hits;
}
} // namespace

// Collects the plot's anchors in two passes: first from its items, then made up for the edges no
// item took. BuildEntries keeps pointers into the anchors vectors, so this has to be done for a
// plot and its neighbours before entries are built, and the vectors must not grow afterwards.
void RouteGrid::BuildAnchors(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record || !m_FeatureGrid)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    const FeatureCell& features = m_FeatureGrid->GetCell(x, y);
    PlotSmallItem items[48];
    const uint32_t count = m_PlotGrid ? m_PlotGrid->GetSmallItems({48, items}, build.plot, kAnchorItemKinds) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        float fields[4];
        // The payload starts with four floats: the offset from the plot's centre, then the
        // direction. They are copied out because the payload need not be typed or aligned as
        // floats.
        std::memcpy(fields, items[i].payload, sizeof(fields));
        RouteAnchor anchor;
        anchor.position = build.centre + ZhqVector2(fields[0], fields[1]);
        anchor.direction = Navigation::Normalize({fields[2], fields[3]});
        anchor.id = static_cast<int32_t>(items[i].value);
        anchor.itemKind = items[i].kind;
        anchor.distance = kInfinity;
        anchor.entryDistance = anchor.exitDistance = kInfinity;
        // A point or direction that is not finite gives no anchor.
        if (!std::isfinite(anchor.position.x) || !std::isfinite(anchor.position.y) ||
            (anchor.direction.x == 0.0f && anchor.direction.y == 0.0f))
            continue;
        // The first edge in route direction order with a hit ahead takes the anchor, even if a
        // later edge is nearer. An anchor thus belongs to one edge only.
        for (uint32_t d = 0; d < 6; ++d)
        {
            const RayHits hits =
                CastAt(anchor.position, anchor.direction, m_FeatureGrid->GetEdgeOutline(features, kFeatureEdges[d]));
            if (hits.nearestAhead < kInfinity)
            {
                anchor.flags = static_cast<uint8_t>(d);
                anchor.distance = AwayFromZero(hits.nearestAhead);
                build.anchorEdges = static_cast<uint8_t>(build.anchorEdges | (1u << d));
                break;
            }
        }
        if (anchor.Edge() == RouteAnchor::kNoRouteDirectionValue)
        {
            // Nothing ahead: an edge behind it, near enough, takes it.
            float best = kInfinity;
            uint32_t bestEdge = RouteAnchor::kNoRouteDirectionValue;
            for (uint32_t d = 0; d < 6; ++d)
            {
                const RayHits hits = CastAt(anchor.position, anchor.direction,
                                            m_FeatureGrid->GetEdgeOutline(features, kFeatureEdges[d]));
                // No edge had a hit ahead, so the hits compared here are zero or negative, and the
                // one nearest to zero wins.
                if (std::fabs(hits.smallest) < std::fabs(best))
                {
                    best = hits.smallest;
                    bestEdge = d;
                }
            }
            // This also drops an anchor whose ray met no edge at all, as best is then still
            // infinite. Past this line bestEdge is a real edge.
            if (std::fabs(best) >= kAnchorReach)
                continue;
            // Moves the anchor back to 0.1 behind the edge, so the edge lies ahead of it again.
            // With best at -4 the anchor moves by -4.1 and the edge is 0.1 in front.
            anchor.position = anchor.position + anchor.direction * (best - 0.1f);
            anchor.distance = 0.1f;
            anchor.flags = static_cast<uint8_t>(bestEdge);
            build.anchorEdges = static_cast<uint8_t>(build.anchorEdges | (1u << bestEdge));
        }
        build.anchors.push_back(anchor);
    }
    // Without a single anchor from an item the plot gets no made-up ones, and with all six edges
    // taken there is nothing left to add.
    if (build.anchorEdges == 0 || build.anchorEdges == 0x3F)
        return;
    // Towards every other edge, an anchor made up on the way to the neighbour's centre.
    for (uint32_t d = 0; d < 6; ++d)
    {
        if ((build.anchorEdges >> d) & 1u)
            continue;
        // Left unnormalised on purpose: the hit below is then a fraction of the way to the
        // neighbour's centre, which is what kMadeUpReach is measured in.
        const ZhqVector2 toNeighbour = m_FeatureGrid->GetNeighbourCentre(x, y, kFeatureEdges[d]) - build.centre;
        const RayHits hits =
            CastAt(build.centre, toNeighbour, m_FeatureGrid->GetEdgeOutline(features, kFeatureEdges[d]));
        if (!(hits.nearestAhead < kInfinity))
            continue;
        const float reach = std::fmin(hits.nearestAhead, kMadeUpReach);
        RouteAnchor anchor;
        anchor.position = build.centre + toNeighbour * reach;
        anchor.direction = Navigation::Normalize(toNeighbour);
        // Turns the remaining fraction back into a distance. With the neighbour 100 away and the
        // edge at 0.5, the anchor sits 35 from the centre and the distance is 15. With the edge at
        // 0.3 the anchor sits on the edge, and the remaining 0 becomes 0.1.
        anchor.distance = AwayFromZero(toNeighbour.Length() * (hits.nearestAhead - reach));
        anchor.entryDistance = anchor.exitDistance = kInfinity;
        anchor.flags = static_cast<uint8_t>(d);
        build.anchors.push_back(anchor);
        build.anchorEdges = static_cast<uint8_t>(build.anchorEdges | (1u << d));
    }
}

// Finds the neighbours' anchors whose rays cross this plot and notes where they enter and leave.
// The distances are written into the neighbour's anchor itself, while the entry holds a pointer to
// it and its position as seen from this plot.
void RouteGrid::BuildEntries(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record || !m_FeatureGrid)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    const FeatureRun outline = m_FeatureGrid->GetOutline(m_FeatureGrid->GetCell(x, y));
    for (uint32_t d = 0; d < 6; ++d)
    {
        const int64_t n = NeighbourCell(x, y, d);
        if (n < 0)
            continue;
        for (RouteAnchor& anchor : m_Build[static_cast<size_t>(n)].anchors)
        {
            // The neighbour in direction d sees this plot in the opposite direction, d + 3 modulo
            // 6. For d = 4 that is edge 1.
            if (anchor.Edge() != (d + 3) % 6)
                continue;
            // Brings the neighbour's position next to this plot where the map wraps round; without
            // it the ray would start on the far side of the map.
            const ZhqVector2 position = m_FeatureGrid->UnwrapPosition(anchor.position, x, y);
            const RayHits hits = CastAt(position, anchor.direction, outline);
            // The ray has to cross the whole outline twice, once going in and once going out. One
            // that only touches it gives no entry.
            if (!(hits.nearestAhead < kInfinity) || !(hits.secondAhead < kInfinity))
                continue;
            // A footprint in the way ends the road where it meets it.
            const float blocked = ObstacleHit(build, position, anchor.direction, hits.secondAhead);
            anchor.entryDistance = hits.nearestAhead;
            // Keeps the exit from lying before the entry: entering at 12 with a footprint at 5
            // gives an exit at 12, with one at 50 it gives 50.
            anchor.exitDistance = blocked < hits.nearestAhead ? hits.nearestAhead : blocked;
            build.entries.push_back({position, &anchor});
            build.entryEdges = static_cast<uint8_t>(build.entryEdges | (1u << d));
        }
    }
}

// Draws the short roads between anchors and their edges. The first loop serves anchors that
// FindEdgePoint marked as reached, so the calls that may mark them must come first. The second
// part gives each edge at most one link to an anchor still unreached.
void RouteGrid::BuildAnchorLinks(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record)
        return;
    // This loop has to come before the edges below: LinkAnchorToTarget marks the anchor it links
    // as reached, and such an anchor would otherwise get a second link here.
    for (const RouteAnchor& anchor : build.anchors)
    {
        if (!(anchor.flags & RouteAnchor::kReached))
            continue;
        RoutePath link;
        link.to = static_cast<uint8_t>(anchor.Edge());
        link.startCap = RouteCap::Anchor;
        link.endCap = RouteCap::Continues;
        link.kind = RoutePathKind::AnchorLink;
        // The direction turned by a quarter: (1, 0) gives (0, -1).
        const ZhqVector2 normal{anchor.direction.y, -anchor.direction.x};
        link.points = {{anchor.position, normal}, {anchor.position + anchor.direction * anchor.distance, normal}};
        if (!link.IsDegenerate())
            build.paths.push_back(std::move(link));
    }
    if (!m_FeatureGrid)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    const FeatureCell& features = m_FeatureGrid->GetCell(x, y);
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!((build.anchorEdges >> i) & 1u))
            continue;
        std::vector<RouteLinkTarget> targets;
        if ((build.entryEdges >> i) & 1u)
        {
            // The neighbours' anchors whose rays come in through this edge.
            for (const RouteEdgeEntry& entry : build.entries)
                if (entry.anchor->Edge() == (i + 3) % 6)
                    targets.push_back({entry.position, entry.anchor->direction});
        }
        else if (!((build.changedNeighbours >> i) & 1u) && ((build.record->routeDirections >> i) & 1u))
        {
            // Where the neighbour's road crossed the edge last time.
            const int64_t n = NeighbourCell(x, y, i);
            if (n >= 0 && CellRecord(n))
            {
                const RouteEdgeCrossing& crossing = CellRecord(n)->Built().crossings[(i + 3) % 6];
                // The last value lets the normal be turned round, as either of its two senses may
                // face the anchor.
                targets.push_back({m_FeatureGrid->UnwrapPosition(crossing.position, x, y), crossing.normal, true});
            }
        }
        // With no targets, or an edge without an outline, the call adds nothing.
        LinkAnchorToTarget(build, i, targets, m_FeatureGrid->GetEdgeOutline(features, kFeatureEdges[i]));
    }
}

// Scores each pair of unreached anchor and target, takes the lowest score, and links that anchor
// to the edge along the line towards the target. Anchors left over stay unreached.
void RouteGrid::LinkAnchorToTarget(RouteBuildPlot& build, uint32_t edge, const std::vector<RouteLinkTarget>& targets,
                                   const FeatureRun& edgeLine)
{
    // The unreached anchor at the edge and the target that face each other best.
    RouteAnchor* best = nullptr;
    ZhqVector2 towards;
    float bestScore = kInfinity;
    for (RouteAnchor& anchor : build.anchors)
    {
        if (anchor.Edge() != edge || (anchor.flags & RouteAnchor::kReached))
            continue;
        for (const RouteLinkTarget& target : targets)
        {
            const ZhqVector2 toAnchor = Navigation::Normalize(anchor.position - target.position);
            ZhqVector2 facing = target.direction;
            if (target.turnToFace && facing.x * toAnchor.x + facing.y * toAnchor.y < 0.0f)
                facing = facing * -1.0f;
            const float cosA = facing.x * toAnchor.x + facing.y * toAnchor.y;
            const float cosB = -(anchor.direction.x * toAnchor.x + anchor.direction.y * toAnchor.y);
            // Zero when both face each other squarely, growing as either turns away. A target
            // facing the anchor exactly and an anchor 60 degrees off give 0 + 0.25. On equal
            // scores the first pair found stays.
            const float score = (1.0f - cosA) * (1.0f - cosA) + (1.0f - cosB) * (1.0f - cosB);
            if (std::isfinite(score) && score < bestScore)
            {
                bestScore = score;
                best = &anchor;
                towards = toAnchor * -1.0f;
            }
        }
    }
    if (!best || (towards.x == 0.0f && towards.y == 0.0f))
        return;
    // The smallest hit either way, so the edge may also lie behind the anchor and hit be negative.
    const float hit = CastAt(best->position, towards, edgeLine).smallest;
    if (!std::isfinite(hit))
        return;
    // Added with |= because the same flags hold the anchor's edge.
    best->flags |= RouteAnchor::kReached;
    RoutePath link;
    link.to = static_cast<uint8_t>(edge);
    link.startCap = RouteCap::Anchor;
    link.endCap = RouteCap::Continues;
    link.kind = RoutePathKind::AnchorLink;
    const ZhqVector2 normal{towards.y, -towards.x};
    // A hit nearer than 0.1 leaves the link 0.1 long, ending on the edge.
    const float start = hit < 0.1f ? hit - 0.1f : 0.0f;
    // A hit at 0.04 gives a link from -0.06 to 0.04, a hit at -3 one from -3.1 to -3, and a hit at
    // 5 one from 0 to 5.
    link.points = {{best->position + towards * start, normal}, {best->position + towards * hit, normal}};
    if (!link.IsDegenerate())
        build.paths.push_back(std::move(link));
}

// Gives the point a road leaving in this direction should aim for, trying three sources in turn: a
// neighbour's anchor whose ray enters here, the neighbour's anchor nearest to this plot's centre,
// and the middle of the edge. The returned direction leads out of the plot.
RouteEdgePoint RouteGrid::FindEdgePoint(int64_t cell, uint32_t direction)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    RouteEdgePoint point;
    if ((build.entryEdges >> direction) & 1u)
        for (const RouteEdgeEntry& entry : build.entries)
            if (entry.anchor->Edge() == (direction + 3) % 6)
            {
                // Where the neighbour's anchor's ray enters this plot.
                point.position = entry.position + entry.anchor->direction * entry.anchor->entryDistance;
                point.direction = entry.anchor->direction * -1.0f;
                point.onEdge = true;
                // Marks the anchor in the neighbour's own list, which makes that plot's
                // BuildAnchorLinks draw the road from the anchor to the edge. Other entries
                // through the same edge stay unmarked.
                entry.anchor->flags |= RouteAnchor::kReached;
                return point;
            }
    if (const int64_t n = NeighbourCell(x, y, direction); n >= 0 && !m_Build[static_cast<size_t>(n)].anchors.empty())
    {
        float best = kInfinity;
        for (const RouteAnchor& anchor : m_Build[static_cast<size_t>(n)].anchors)
        {
            const ZhqVector2 at = m_FeatureGrid->UnwrapPosition(anchor.position, x, y);
            const float distanceSq = (at - build.centre).LengthSquared();
            if (distanceSq < best)
            {
                best = distanceSq;
                point.position = at;
            }
        }
        point.direction = Navigation::Normalize(point.position - build.centre);
        // The point is the anchor's own place inside the neighbour, so the road does not stop at
        // the edge. The anchor is not marked as reached.
        point.onEdge = false;
        return point;
    }
    point.position = m_FeatureGrid->GetEdgeMidpoint(x, y, kFeatureEdges[direction % 6]);
    point.direction = Navigation::Normalize(point.position - build.centre);
    point.onEdge = true;
    return point;
}
} // namespace WorldView
