// The models of a route plot beside its surface: junction and end pieces at path ends, pieces
// on the edges where two route types meet, and bridges where a road crosses a river to a
// neighbouring road; each end or seam piece gets a short strip of its own segment.
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"

#include <cmath>

namespace WorldView
{
namespace
{
constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};

ZhqVector2 RightOf(const ZhqVector2& d)
{
    return {d.y, -d.x};
}

// A three-point strip of the segment type: a quarter tile back along D, the point, and three
// quarters on along P.
bool AppendShortStrip(std::vector<RoutePath>& strips, const ZhqVector2& at, const ZhqVector2& back,
                      const ZhqVector2& on, float tile, RouteSegmentType type)
{
    RoutePath strip;
    strip.startCap = RouteCap::FadeOut;
    strip.endCap = RouteCap::FadeOut;
    strip.kind = RoutePathKind::Transition;
    strip.segmentType = static_cast<uint8_t>(type);
    const ZhqVector2 p0 = at + back * (0.25f * tile);
    const ZhqVector2 p2 = at + on * (0.75f * tile);
    const ZhqVector2 first = RightOf(Navigation::Normalize(at - p0));
    const ZhqVector2 second = RightOf(Navigation::Normalize(p2 - at));
    strip.points = {{p0, first}, {at, Navigation::Normalize(first + second)}, {p2, second}};
    if (strip.IsDegenerate())
        return false;
    strips.push_back(std::move(strip));
    return true;
}

ZhqMatrixRow Translated(const ZhqMatrixRow& m, float x, float y, float z)
{
    ZhqMatrixRow t;
    ZhqMatrixRow::Translation(t, x, y, z);
    return m * t;
}

// A piece at a path end (E with normal N, F the point next to it) and its end strip.
void PlaceRouteEndDoodad(RouteBuildPlot& build, const RouteDescription& description, const RoutePathPoint& end,
                         const ZhqVector2& next, RouteSegmentState state, RouteInternalDoodadType doodad,
                         RouteSegmentType segmentType, const RouteHeightSampler& heights)
{
    const ZhqVector2 e = end.position;
    const ZhqVector2 n = end.normal;
    if (const RouteInternalDoodad* piece = description.FindInternalDoodad(doodad))
    {
        ZhqMatrixRow rotation;
        ZhqMatrixRow::RotationZ(rotation, n.y, -n.x);
        build.doodads.push_back({Translated(rotation, e.x, e.y, heights.At(e)), state, piece->asset, 0});
    }
    const RouteSegment* segment = description.FindSegment(segmentType, state);
    if (!segment)
        return;
    const ZhqVector2 d = Navigation::Normalize(next - e);
    // Perpendicular to N, away from F.
    const ZhqVector2 away = d.x * n.y - d.y * n.x <= 0.0f ? ZhqVector2(n.y, -n.x) : ZhqVector2(-n.y, n.x);
    AppendShortStrip(build.strips, e, d, away, segment->maxTileLength, segmentType);
}

void MakeRouteTransitionStrip(const RouteSide& from, const RouteSide& to, RouteSegmentState state)
{
    const RouteSegment* segment = from.description->FindSegment(RouteSegmentType::Transition, state);
    if (!segment)
        return;
    const ZhqVector2 c = from.crossing.position;
    AppendShortStrip(from.build->strips, c, Navigation::Normalize(from.crossing.next - c),
                     Navigation::Normalize(to.crossing.next - c), segment->maxTileLength, RouteSegmentType::Transition);
}

} // namespace

void PlaceRouteTransitionDoodad(const RouteSide& self, const RouteSide& other, RouteSegmentState state,
                                RouteTransitionType type, const RouteHeightSampler& heights)
{
    const RouteTransitionDoodad* piece = self.description->FindTransitionDoodad(other.description->typeHash, type);
    if (!piece || !piece->asset)
        return;
    const ZhqVector2 t = self.crossing.position;
    const ZhqVector2 o = other.crossing.position;
    float ht = heights.At(t), ho = heights.At(o);
    // A crossing with one end on dry ground keeps both ends above the water.
    if (ht >= heights.waterHeight || ho >= heights.waterHeight)
    {
        ht = std::fmax(ht, heights.waterHeight);
        ho = std::fmax(ho, heights.waterHeight);
    }
    const ZhqVector2 d = o - t;
    const float lengthSq = d.LengthSquared();
    const float length = std::sqrt(lengthSq);
    ZhqVector2 direction;
    if (lengthSq >= 0.01f)
        direction = d * (1.0f / length);
    else
    {
        ZhqVector2 otherNormal = other.crossing.normal;
        if (otherNormal.x * self.crossing.normal.x + otherNormal.y * self.crossing.normal.y < 0.0f)
            otherNormal = otherNormal * -1.0f;
        const ZhqVector2 mean = (self.crossing.normal + otherNormal) * 0.5f;
        direction = {-mean.y, mean.x};
    }
    if (piece->atDestination)
        direction = direction * -1.0f;
    const float rise = ho - ht;
    const float span = std::sqrt(lengthSq + rise * rise);
    const float scale = piece->scaleToGap && piece->transitionLength > 0.0f ? span / piece->transitionLength : 1.0f;
    float slopeCos = 1.0f, slopeSin = 0.0f;
    if (piece->contoursToRoad && span > 0.0f)
    {
        slopeCos = length / span;
        slopeSin = rise / span;
    }
    ZhqMatrixRow scaling, turn, slope;
    ZhqMatrixRow::Scaling(scaling, scale, 1.0f, 1.0f);
    ZhqMatrixRow::RotationZ(turn, direction.x, direction.y);
    ZhqMatrixRow::RotationX(slope, slopeCos, slopeSin);
    const ZhqVector2 middle = (t + o) * 0.5f;
    const ZhqMatrixRow transform = Translated(scaling * turn * slope, middle.x, middle.y, (ht + ho) * 0.5f);
    if (std::isfinite(transform.mRow0.x) && std::isfinite(transform.mRow3.x) && std::isfinite(transform.mRow3.y))
        self.build->doodads.push_back({transform, state, piece->asset, 0});
}

void RouteGrid::PlaceEndDoodads(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record || !build.record->description)
        return;
    const RouteDescription& description = *build.record->description;
    const RouteSegmentState state = RouteStateOf(build);
    for (size_t i = 0; i < build.paths.size(); ++i)
    {
        const RoutePath& path = build.paths[i];
        if (!(path.Length() > 0.1f))
            continue;
        const size_t last = path.points.size() - 1;
        const auto place = [&](RouteCap cap, const RoutePathPoint& end, const ZhqVector2& next) {
            if (cap == RouteCap::Anchor || cap == RouteCap::Join)
                PlaceRouteEndDoodad(build, description, end, next, state, RouteInternalDoodadType::Intersection,
                                    RouteSegmentType::Transition, m_Heights);
            else if (cap == RouteCap::FadeOut)
                PlaceRouteEndDoodad(build, description, end, next, state, RouteInternalDoodadType::Fadeout,
                                    RouteSegmentType::Fadeout, m_Heights);
        };
        // Copies: the strips and doodads grow while the path is read.
        const RoutePathPoint first = path.points[0], end = path.points[last];
        const ZhqVector2 second = path.points[1].position, beforeEnd = path.points[last - 1].position;
        const RouteCap startCap = path.startCap, endCap = path.endCap;
        place(startCap, first, second);
        place(endCap, end, beforeEnd);
    }
}

void RouteGrid::PlaceTransitions(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record || !build.record->description || !m_FeatureGrid)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    const FeatureCell& features = m_FeatureGrid->GetCell(x, y);
    const RoutePlot& record = *build.record;
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!((record.routeDirections >> i) & 1u))
            continue;
        const int64_t n = NeighbourCell(x, y, i);
        RoutePlot* neighbour = n < 0 ? nullptr : CellRecord(n);
        if (!neighbour || !neighbour->description)
            continue;
        RouteEdgeCrossing there = neighbour->Built().crossings[(i + 3) % 6];
        const ZhqVector2 shift = m_FeatureGrid->UnwrapPosition(there.position, x, y) - there.position;
        there.position = there.position + shift;
        there.next = there.next + shift;
        const bool coincide = (there.position - record.Built().crossings[i].position).LengthSquared() <= 0.1f;
        const bool river = (features.flags >> (FeatureFlags::kRiverShift + kFeatureEdges[i])) & 1u;
        if ((!coincide && !river) || (coincide && i >= 3))
            continue;
        const bool bridges =
            (record.appliedFlags & RoutePlot::kBridge) && (neighbour->appliedFlags & RoutePlot::kBridge);
        if (river && !bridges)
            continue;
        const RouteTransitionType type = river ? RouteTransitionType::Bridge : RouteTransitionType::Normal;
        const bool pillaged = (record.appliedFlags | neighbour->appliedFlags) & RoutePlot::kPillaged;
        const bool active = (record.appliedFlags & 8u) && (neighbour->appliedFlags & 8u);
        const RouteSegmentState state =
            pillaged ? RouteSegmentState::Pillaged : (active ? RouteSegmentState::Active : RouteSegmentState::Normal);
        const RouteSide self{&build, record.description, record.Built().crossings[i]};
        const RouteSide other{&m_Build[static_cast<size_t>(n)], neighbour->description, there};
        if (type == RouteTransitionType::Normal)
        {
            if (other.description->priority < self.description->priority ||
                (record.appliedFlags & RoutePlot::kPillaged))
                MakeRouteTransitionStrip(self, other, state);
            else
            {
                // The neighbour's strip in its own frame.
                RouteSide from = other;
                RouteSide to = self;
                from.crossing = neighbour->Built().crossings[(i + 3) % 6];
                to.crossing.position = to.crossing.position - shift;
                to.crossing.next = to.crossing.next - shift;
                MakeRouteTransitionStrip(from, to, state);
            }
        }
        if (i <= 2)
            PlaceRouteTransitionDoodad(self, other, state, type, m_Heights);
    }
}

uint32_t RouteGrid::BuildDoodads(RouteBuildPlot& build)
{
    for (size_t i = 0; i < build.doodads.size();)
    {
        if (!build.doodads[i].asset)
        {
            build.doodads[i] = build.doodads.back();
            build.doodads.pop_back();
        }
        else
            ++i;
    }
    return static_cast<uint32_t>(build.doodads.size());
}
} // namespace WorldView
