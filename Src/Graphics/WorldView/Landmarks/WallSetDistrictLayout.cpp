/*
 * Plans a district's wall as a three-point curve from the city's edge to a source, then hands the
 * result to the manager. PlanWallSetDistrict only reads the grid and the heights and fills a plan;
 * LayOutWallSetDistrict looks up the art's sizes, calls it and adds the towers before the run.
 * City positions are unwrapped to lie beside the district, so that a wall over the map's seam
 * stays short. The curve is level, at the ground height of its city end.
 */
#include "Graphics/WorldView/Landmarks/WallSetDistrictLayout.h"

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <cmath>

namespace WorldView
{
namespace
{
constexpr uint32_t kSourceBit = 1u << 26;

float DistanceSquared(ZhqVector2 a, ZhqVector2 b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool Finite(ZhqVector2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Each kind of edge has six neighbouring bits from its shift on, one per direction: with shift 6,
// edge 2 is bit 8. The edge must be from 0 to 5.
bool EdgeBit(uint32_t flags, uint32_t shift, int32_t edge)
{
    return (flags >> (shift + static_cast<uint32_t>(edge))) & 1u;
}
} // namespace

bool NearestPointOnPolyline2D(ZhqVector2 p, const ZhqVector2* points, uint32_t count, ZhqVector2& out,
                              ZhqVector2& direction)
{
    if (!points || count < 2)
        return false;
    // Stays infinite when no distance compares as smaller, as with NaN positions; the function
    // then returns false and leaves both outputs untouched.
    float best = INFINITY;
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        ZhqVector2 closest;
        Math::ClosestPointOnSegment2D(closest, points[i], points[i + 1], p);
        const float d = DistanceSquared(closest, p);
        if (d < best)
        {
            best = d;
            out = closest;
            direction = DynGeoNormalise(points[i + 1] - points[i]);
        }
    }
    return best < INFINITY;
}

bool PlanWallSetDistrict(uint64_t districtPlot, ZhqVector2 districtCentre, uint64_t cityCentrePlot, float openingWidth,
                         float pieceHeight, const FeatureGrid& grid, const Engine::TerrainHeightSampler* heights,
                         WallSetDistrictPlan& plan)
{
    // Reset first and filled only after the last check, so a false return always leaves it empty.
    plan = WallSetDistrictPlan{};
    using namespace FeatureFlags;
    const bool wraps = grid.Wraps();
    const auto ground = [&](ZhqVector2 p) { return DynGeoGroundHeight(heights, p, wraps); };
    const ZhqVector2 D = districtCentre;
    if (!Finite(D))
        return false;
    const int32_t dx = DynGeoPlotX(districtPlot), dy = DynGeoPlotY(districtPlot);
    const int32_t cx = DynGeoPlotX(cityCentrePlot), cy = DynGeoPlotY(cityCentrePlot);

    // An art size that is not finite counts as 0, so it cannot spoil the positions.
    const float w = std::isfinite(openingWidth) ? openingWidth : 0.0f;
    const float h = std::isfinite(pieceHeight) ? pieceHeight : 0.0f;

    // 2-3. The city centre next to the district and its edge facing it.
    const ZhqVector2 C = grid.UnwrapPosition(grid.GetPlotCentre(cx, cy), dx, dy);
    const int32_t c = grid.GetNearestEdge(cx, cy, D);

    // 4. The source edge: the qualifying direction farthest from the city.
    const FeatureCell& district = grid.GetCell(dx, dy);
    int32_t u = -1;
    // Below any squared distance, so the first qualifying direction is taken. After that a
    // direction must be farther by more than the margin: against 100 it needs more than about
    // 100.001.
    float farthest = -1.0f;
    for (int32_t k = 0; k < 6; ++k)
    {
        const bool qualifies = EdgeBit(district.flags, kRiverShift, k) || EdgeBit(district.flags, kCoastShift, k) ||
                               EdgeBit(district.flags, kMountainShift, k) ||
                               (grid.GetNeighbourCell(dx, dy, k).flags & kSourceBit);
        if (!qualifies)
            continue;
        const float distance = DistanceSquared(grid.GetNeighbourCentre(dx, dy, k), C);
        // Ties (to rounding) keep the lower direction.
        if (distance > farthest * (1.0f + 1e-5f) + 1e-6f)
        {
            farthest = distance;
            u = k;
        }
    }
    if (u < 0)
        return false;

    // 5. The city end.
    const FeatureCell& city = grid.GetCell(cx, cy);
    ZhqVector2 E = grid.GetEdgeMidpoint(cx, cy, c);
    // With a river on this edge the wall starts at the point of its outline nearest the city
    // centre, not at the edge's midpoint. The search runs in the city's own coordinates, so the
    // unwrapping must follow it.
    if (EdgeBit(city.flags, kRiverShift, c))
    {
        const FeatureRun run = grid.GetEdgeOutline(city, c);
        ZhqVector2 nearest, unused;
        if (NearestPointOnPolyline2D(grid.GetPlotCentre(cx, cy), run.points, run.count, nearest, unused))
            E = nearest;
    }
    E = grid.UnwrapPosition(E, dx, dy);
    // The direction in which the wall leaves the city; its first tower faces this way too.
    const ZhqVector2 v = DynGeoNormalise(D - E);
    const float F = ground(E);

    // 6. The source and the direction the wall arrives in.
    const ZhqVector2 N = grid.GetNeighbourCentre(dx, dy, u);
    ZhqVector2 S, d;
    bool open = true;
    if (EdgeBit(district.flags, kRiverShift, u) || EdgeBit(district.flags, kCoastShift, u))
    {
        const FeatureRun run = grid.GetEdgeOutline(district, u);
        ZhqVector2 along;
        // The wall meets the water at a right angle: an outline running along (1, 0) gives (0,
        // -1). The side depends on the order of the outline's points. Without a usable outline,
        // the edge's midpoint and the direction to the neighbour stand in.
        if (NearestPointOnPolyline2D(D, run.points, run.count, S, along))
            d = {along.y, -along.x};
        else
        {
            S = grid.GetEdgeMidpoint(dx, dy, u);
            d = DynGeoNormalise(N - D);
        }
    }
    else if (EdgeBit(district.flags, kMountainShift, u))
    {
        const ZhqVector2 M = grid.GetEdgeMidpoint(dx, dy, u);
        const ZhqVector2 t = N - D;
        // Walks outwards from the edge in sixteenths of the distance between the two centres and
        // stops at the first ground that is high enough: with F = 2 and h = 3, at a height of 5.
        // If none is, the last sample stays.
        for (int32_t k = 0; k <= 16; ++k)
        {
            S = M + t * (static_cast<float>(k) / 16.0f);
            if (ground(S) >= F + h)
                break;
        }
        d = DynGeoNormalise(t);
        open = false;
    }
    else
    {
        // 65 percent of the way to the neighbour's centre: 6.5 from the district when the centres
        // are 10 apart.
        S = N * 0.65f + D * 0.35f;
        d = DynGeoNormalise(N - D);
    }
    // 7. An open source leaves room for the gate.
    if (open)
        S = S - d * w;

    // 8. The middle point; parallel lines take the midpoint as a straight line does.
    ZhqVector2 X = (S + E) * 0.5f;
    // Both are unit directions, so 0.99 is an angle of about 8 degrees. Nearer to parallel, the
    // lines would cross far away and pull the curve out. Otherwise the crossing lets the wall
    // leave along v and arrive along d: from (0, 0) along (1, 0) to (10, 5) along (0, 1) it is
    // (10, 0).
    const float alignment = d.x * v.x + d.y * v.y;
    if (alignment < 0.99f)
    {
        ZhqVector2 crossing;
        if (Math::IntersectLines2D(E, v, S, d, crossing) && Finite(crossing))
            X = crossing;
    }
    if (!Finite(E) || !Finite(S) || !Finite(X) || !std::isfinite(F))
        return false;

    // 9-13. The curve and the pieces.
    WallCurve& curve = plan.curve;
    curve.points = {{E.x, E.y, F}, {X.x, X.y, F}, {S.x, S.y, F}};
    // Undoes the pull-back of an open source, which puts the gate and the wheel at the source
    // itself. The gate stands at the wall's height, the wheel on the ground there.
    const ZhqVector2 T = S + d * w;
    if (open)
    {
        plan.towers.push_back({kTowerKindGate, {T.x, T.y, F}, d});
        const uint8_t wheel =
            EdgeBit(district.flags, kSecondRiverShift, u) ? kTowerKindWheelCCW : kTowerKindCoastalTower;
        plan.towers.push_back({wheel, {T.x, T.y, ground(T)}, d});
    }
    plan.towers.push_back({kTowerKindTower, {E.x, E.y, F}, v});
    const WallCurvePoint middle = WallCurveMath::Evaluate(curve.points, 0.5f);
    const ZhqVector2 P = {middle.position.x, middle.position.y};
    plan.towers.push_back({kTowerKindBuildingTower, {P.x, P.y, ground(P)}, middle.tangent});
    return true;
}

void LayOutWallSetDistrict(uint64_t districtPlot, ZhqVector2 districtCentre, uint64_t cityCentrePlot,
                           DynamicManager& manager, const FeatureGrid& grid,
                           const Engine::TerrainHeightSampler* heights)
{
    // The opening width and the piece height of the plot's era art (0 without: the mountain
    // search then looks for ground above the city edge).
    float w = 0.0f, h = 0.0f;
    // The plot's wall set and era choose the art, so both must be set before the layout.
    const DynamicPlotInfo cell = manager.GetPlotCell(districtPlot);
    if (const DynamicSystem* system = manager.System())
        if (const EraArtSet* art = system->FindEraArtSet(cell.wallSet, cell.era))
        {
            w = art->openingWidth;
            if (art->pieceCount > 0 && art->assets[1])
                h = art->assets[1]->bounds[5];
        }
    WallSetDistrictPlan plan;
    // Nothing has been added yet at this point, so a failed plan leaves the manager as it was.
    if (!PlanWallSetDistrict(districtPlot, districtCentre, cityCentrePlot, w, h, grid, heights, plan))
        return;
    for (const WallSetPiece& piece : plan.towers)
        manager.AddTower(districtPlot, piece.kind, piece.position, piece.facing);
    manager.AddWallRun(districtPlot, plan.curve);
}
} // namespace WorldView
