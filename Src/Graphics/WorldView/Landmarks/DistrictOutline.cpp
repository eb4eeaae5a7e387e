/*
 * Turns a district's footprint points into a closed ring of points at ground height, and that ring
 * into walls, gates and towers. The outline comes first: its six entries, sorted by their place on
 * the ring, set both the road attachments and the numbering of the connected bits that the wall
 * plan takes. Planning only computes from the outline; the last step alone changes the dynamic
 * manager. Even outline points are ring points and odd ones lie halfway between them, which the
 * entry indices and the corner search both rely on.
 */
#include "Graphics/WorldView/Landmarks/DistrictOutline.h"

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <algorithm>
#include <cmath>

namespace WorldView
{
namespace
{
constexpr float kMergeDistance = 0.01f;
constexpr float kRingPush = 1.5f;
constexpr float kStraightTurn = 0.97f; // cosine of about 14 degrees

float DistanceSquared(ZhqVector2 a, ZhqVector2 b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

ZhqVector2 Flat(const ZhqVector3& p)
{
    return {p.x, p.y};
}
} // namespace

bool PointsInPlotOf(const FeatureGrid* grid, ZhqVector2 centre, const ZhqVector2* points, uint32_t count)
{
    if (!grid || grid->GetWidth() <= 0)
        return true;
    int32_t cx, cy;
    grid->WorldToPlot(centre, cx, cy);
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t x, y;
        grid->WorldToPlot(points[i], x, y);
        if (x != cx || y != cy)
            return false;
    }
    return true;
}

bool BuildDistrictOutline(std::vector<ZhqVector2> candidates, const ZhqVector2 neighbourCentres[6],
                          const Engine::TerrainHeightSampler* heights, bool wrapX, DistrictOutline& outline)
{
    // Reset before any check, so each failing return leaves an empty outline, which the functions
    // below take to mean that there is none.
    outline = DistrictOutline{};
    // A NaN footprint point would poison the hull: such points are not candidates.
    std::erase_if(candidates, [](ZhqVector2 p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    if (candidates.size() < 3)
        return false;
    // The hull is written over the front of the array, so from here on only the first h candidates
    // count. Taking the candidates by value keeps the caller's points intact.
    const uint32_t h = Math::ConvexHull2D(candidates.data(), static_cast<uint32_t>(candidates.size()), kMergeDistance);
    if (h < 3)
        return false; // collinear or merged to a point: no area to enclose
    // The mean of a convex hull's corners lies inside the hull, so pushing a ring point away from
    // it moves the point outwards.
    ZhqVector2 c = {0.0f, 0.0f};
    for (uint32_t i = 0; i < h; ++i)
        c = c + candidates[i];
    c = c * (1.0f / static_cast<float>(h));

    // Hull corners take the even ring slots and edge midpoints the odd ones: a hull of 4 gives 8
    // ring points, with midpoints at 1, 3, 5 and 7.
    std::vector<ZhqVector2> ring(2 * h);
    for (uint32_t i = 0; i < h; ++i)
    {
        ring[2 * i] = candidates[i];
        ring[2 * i + 1] = (candidates[i] + candidates[(i + 1) % h]) * 0.5f;
    }
    for (ZhqVector2& p : ring)
        p = p + DynGeoNormalise(p - c) * kRingPush;

    // Only the odd slots are searched, so a road meets the outline at an edge's middle and not at
    // a corner. Starting at 1 keeps the index valid even if no distance compares lower. The index
    // is stored doubled because the outline has one extra point after each ring point: ring point
    // 3 is outline point 6. Two neighbours may pick the same point.
    for (uint32_t k = 0; k < 6; ++k)
    {
        uint32_t best = 1;
        float bestDistance = INFINITY;
        for (uint32_t a = 1; a < 2 * h; a += 2)
        {
            const float d = DistanceSquared(ring[a], neighbourCentres[k]);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = a;
            }
        }
        outline.entries[k] = {DynGeoNormalise(neighbourCentres[k] - ring[best]),
                              DynGeoNormalise(ring[(best + 1) % (2 * h)] - ring[best]), 2 * best};
    }

    const uint32_t count = 4 * h;
    outline.points.resize(count);
    for (uint32_t m = 0; m < 2 * h; ++m)
        outline.points[2 * m] = {ring[m].x, ring[m].y, DynGeoGroundHeight(heights, ring[m], wrapX)};
    // Needs the even points of the loop above to be in place. The height is sampled here rather
    // than averaged from both sides, so the outline follows a dip or rise between ring points.
    for (uint32_t m = 0; m < 2 * h; ++m)
    {
        const ZhqVector2 mid = (Flat(outline.points[2 * m]) + Flat(outline.points[(2 * m + 2) % count])) * 0.5f;
        outline.points[2 * m + 1] = {mid.x, mid.y, DynGeoGroundHeight(heights, mid, wrapX)};
    }
    // After this, entry numbers follow the ring and no longer the order of the neighbour centres.
    // The wall plan depends on it, since it walks from each entry to the next in rising index
    // order.
    std::stable_sort(std::begin(outline.entries), std::end(outline.entries),
                     [](const RoadAttachmentEntry& a, const RoadAttachmentEntry& b) { return a.index < b.index; });
    return true;
}

void GetRoadAttachments(const DistrictOutline& outline, ZhqVector2 centre, const ZhqVector2 neighbourCentres[6],
                        const std::vector<RoadAttachmentBlock>& blocks, RoadAttachment out[6])
{
    const uint32_t count = static_cast<uint32_t>(outline.points.size());
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (count)
        {
            const ZhqVector2 at = Flat(outline.points[outline.entries[i].index % count]);
            out[i] = {at - centre, outline.entries[i].direction, i};
            continue;
        }
        // Without an outline the entry number is simply the neighbour's number. A block standing
        // exactly on the neighbour centre gives a zero direction.
        const ZhqVector2 n = neighbourCentres[i];
        const ZhqVector2* nearest = nullptr;
        float best = INFINITY;
        for (const RoadAttachmentBlock& block : blocks)
        {
            if (block.layoutClass >= kRoadAttachmentLayoutClasses)
                continue;
            const float d = DistanceSquared(block.position, n);
            if (d < best)
            {
                best = d;
                nearest = &block.position;
            }
        }
        const ZhqVector2 from = nearest ? *nearest : centre;
        out[i] = {from - centre, DynGeoNormalise(n - from), i};
    }
}

// Walks the ring once from a starting gate, collecting points and closing a run at each further
// connected entry. With entries 1 and 4 connected, one run goes from 1 through 2 and 3 to 4, and
// the other from 4 through 5 and 0 back to 1. With none connected, a single run leaves the lowest
// entry and returns to it.
DistrictWallPlan PlanDistrictWalls(const DistrictOutline& outline, uint32_t connected, float gateWidth)
{
    DistrictWallPlan plan;
    const uint32_t count = static_cast<uint32_t>(outline.points.size());
    if (count == 0)
        return plan;
    const auto point = [&](uint32_t entry) { return outline.points[outline.entries[entry].index % count]; };
    connected &= 0x3Fu;
    uint32_t s = 0;
    if (connected)
        while (!(connected & (1u << s)))
            ++s;
    else
        for (uint32_t e = 1; e < 6; ++e)
            if (point(e).y < point(s).y)
                s = e;

    // Ends the chain on the gate's own point, so neighbouring runs share that point. Each run adds
    // only the gate tower at its end; the gate at its start belongs to the run that ends there.
    // The chain is moved from, so it must be cleared before reuse.
    const auto addRun = [&](std::vector<ZhqVector3>& chain, uint32_t gate) {
        chain.push_back(point(gate));
        WallCurve curve;
        curve.flags = WallCurve::kGateAtStart | WallCurve::kGateAtEnd;
        curve.points = std::move(chain);
        plan.runs.push_back(std::move(curve));
        plan.towers.push_back({kTowerKindGate, point(gate), outline.entries[gate].tangent});
    };
    std::vector<ZhqVector3> chain;
    for (uint32_t step = 0; step < 6; ++step)
    {
        const uint32_t c = (s + step) % 6;
        if ((connected & (1u << c)) && c != s)
        {
            // The chain is empty when this entry shares its point with the previous gate; skipping
            // it avoids a run of no length and a second gate tower on the same spot.
            if (chain.size() > 1)
                addRun(chain, c);
            chain.clear();
        }
        const uint32_t from = outline.entries[c].index % count, to = outline.entries[(c + 1) % 6].index % count;
        // Entries sharing a point add nothing; the last entry wraps round to the first.
        for (uint32_t i = from; i != to; i = (i + 1) % count)
            chain.push_back(outline.points[i]);
    }
    // The walk always ends back at the starting entry, so the last run closes there.
    if (chain.size() > 1)
        addRun(chain, s);

    if (!(gateWidth > 0.0f) || !std::isfinite(gateWidth))
        return plan;
    std::vector<ZhqVector2> gates;
    for (uint32_t e = 0; e < 6; ++e)
        if (e == s || (connected & (1u << e)))
            gates.push_back(Flat(point(e)));
    // Steps over the halfway points, which lie on a straight line in plan and cannot be corners.
    // Adding count before subtracting 2 keeps the unsigned index from going below zero at v = 0.
    for (uint32_t v = 0; v < count; v += 2)
    {
        const ZhqVector2 p = Flat(outline.points[v]);
        const ZhqVector2 in = DynGeoNormalise(p - Flat(outline.points[(v + count - 2) % count]));
        const ZhqVector2 out = DynGeoNormalise(Flat(outline.points[(v + 2) % count]) - p);
        // The outward push bends the ring slightly at edge midpoints too. For a square of side 100
        // that bend has a cosine above 0.999 and is passed over, while a corner's is about 0.02
        // and can get a tower.
        if (in.x * out.x + in.y * out.y >= kStraightTurn)
            continue;
        const bool nearGate = std::any_of(gates.begin(), gates.end(),
                                          [&](ZhqVector2 g) { return DistanceSquared(g, p) < gateWidth * gateWidth; });
        if (!nearGate)
            plan.towers.push_back({kTowerKindTower, outline.points[v], out});
    }
    return plan;
}

void BuildDistrictWalls(const DistrictOutline& outline, uint32_t connected, uint64_t plot, DynamicManager& manager)
{
    // Clearing comes before the outline check, so a district that has lost its outline also loses
    // its old walls.
    manager.ClearPlot(plot);
    if (outline.points.empty())
        return;
    // Stays 0 when the art set or its first gate asset is not found; the plan then still has runs
    // and gates but no corner towers.
    float gateWidth = 0.0f;
    const DynamicPlotInfo cell = manager.GetPlotCell(plot);
    if (const DynamicSystem* system = manager.System())
        if (const EraArtSet* art = system->FindEraArtSet(cell.wallSet, cell.era))
            if (art->gateCount > 0 && art->assets[0])
                gateWidth = art->assets[0]->bounds[3] - art->assets[0]->bounds[0];
    const DistrictWallPlan plan = PlanDistrictWalls(outline, connected, gateWidth);
    for (const WallCurve& run : plan.runs)
        manager.AddWallRun(plot, run);
    for (const WallSetPiece& tower : plan.towers)
        manager.AddTower(plot, tower.kind, tower.position, tower.facing);
}
} // namespace WorldView
