// The models of a route plot beside its surface: junction and end pieces at path ends, pieces
// on the edges where two route types meet, and bridges where a road crosses a river to a
// neighbouring road; each end or seam piece gets a short strip of its own segment.
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WorldView
{
namespace
{
// Maps a route direction to the feature grid's number for the same edge. PlaceTransitions adds it
// to the river shift, so direction 2 tests the river bit of edge 5.
constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};
constexpr uint32_t kRouteDoodadAnyState = Platform::HashStringConstexpr("ANY");
// These two are compared with the result of ClassifyPosition and must keep its values. A doodad of
// another class is shown only while the plot fades.
constexpr uint32_t kRouteDoodadVisible = 2;
constexpr uint32_t kRouteDoodadRevealed = 1;

Graphics::VisSourceLocation RouteDoodadSource(uint32_t line)
{
    return {"Src/Graphics/WorldView/Routes/RouteDoodads.cpp", line, 0};
}
// A macro, so that __LINE__ gives the line of the vis call and not a line in the helper.
#define ROUTE_DOODAD_SOURCE RouteDoodadSource(static_cast<uint32_t>(__LINE__))

// The hash is handed to the models as a material state in BuildDoodadVisuals; a state outside the
// three named ones falls back to the hash of ANY.
uint32_t RouteDoodadStateHash(RouteSegmentState state)
{
    switch (state)
    {
    case RouteSegmentState::Active:
        return Platform::HashStringConstexpr("WORKED");
    case RouteSegmentState::Normal:
        return Platform::HashStringConstexpr("UNWORKED");
    case RouteSegmentState::Pillaged:
        return Platform::HashStringConstexpr("PILLAGED");
    default:
        return kRouteDoodadAnyState;
    }
}

// The vis message's apply: the instance transforms, never past the room the vis was made with.
void CopyRouteDoodadTransforms(uint32_t, void* record, void* payload, uint32_t size, const Graphics::VisSourceLocation*)
{
    // The size is the byte count posted with the message. BuildDoodadVisuals uses one value for
    // both the post and the room asked for behind the record, and the two must stay equal.
    if (record)
        std::memcpy(static_cast<uint8_t*>(record) + kRouteDoodadRecordBytes, payload, size);
}

// Grows the box by the eight corners of a part box through the transform.
void GrowRouteDoodadBox(float box[6], const ZhqBoundBox& part, const ZhqMatrixRow& m)
{
    // The bits of the corner number pick min or max per axis: corner 5 is binary 101, so it takes
    // max x, min y and max z. All eight are needed because a turned box can have its extremes at
    // any corner.
    for (uint32_t corner = 0; corner < 8; ++corner)
    {
        const float x = corner & 1 ? part.m_v3Max.x : part.m_v3Min.x;
        const float y = corner & 2 ? part.m_v3Max.y : part.m_v3Min.y;
        const float z = corner & 4 ? part.m_v3Max.z : part.m_v3Min.z;
        // Row vector times matrix, with the translation in mRow3; the transforms built below
        // follow the same convention.
        const float p[3] = {x * m.mRow0.x + y * m.mRow1.x + z * m.mRow2.x + m.mRow3.x,
                            x * m.mRow0.y + y * m.mRow1.y + z * m.mRow2.y + m.mRow3.y,
                            x * m.mRow0.z + y * m.mRow1.z + z * m.mRow2.z + m.mRow3.z};
        for (uint32_t k = 0; k < 3; ++k)
        {
            // fmin and fmax return the other operand when one is NaN, so a NaN corner leaves the
            // box as it was.
            box[k] = std::fmin(box[k], p[k]);
            box[3 + k] = std::fmax(box[3 + k], p[k]);
        }
    }
}

// Turns a vector a quarter clockwise, keeping its length: (0, 1) becomes (1, 0).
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
    // Both directions are expected at unit length, since the fractions are of a tile. With a tile
    // length of 8, back (-1, 0) and on (1, 0), a strip at the origin runs from (-2, 0) to (6, 0).
    const ZhqVector2 p0 = at + back * (0.25f * tile);
    const ZhqVector2 p2 = at + on * (0.75f * tile);
    const ZhqVector2 first = RightOf(Navigation::Normalize(at - p0));
    const ZhqVector2 second = RightOf(Navigation::Normalize(p2 - at));
    // The middle point takes the normalised sum of the two legs' normals, so the strip's sides
    // bend evenly where the legs meet at an angle.
    strip.points = {{p0, first}, {at, Navigation::Normalize(first + second)}, {p2, second}};
    if (strip.IsDegenerate())
        return false;
    strips.push_back(std::move(strip));
    return true;
}

// The translation is multiplied on the right, so it applies after the scaling and rotation in m.
// The offsets are therefore world units, and for an m without translation they end up unchanged in
// mRow3, where BuildDoodads reads the position.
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
    // The piece and the strip are independent: a description without this piece can still give the
    // end a strip, and the reverse.
    if (const RouteInternalDoodad* piece = description.FindInternalDoodad(doodad))
    {
        ZhqMatrixRow rotation;
        // The cosine and sine are the components of the normal turned a quarter clockwise, which
        // lays the model's x axis along the path. A normal of (0, 1) gives (1, 0), no turn at all.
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

// The strip starts a quarter tile inside the path of `from`, passes its crossing and heads for the
// next point of `to`. Both crossings must be in the frame of `from`, because the strip is stored
// in that side's build plot.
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
    // Looked up in the description of self under the type hash of the other route, so the same
    // pair can give another piece when the sides are swapped.
    const RouteTransitionDoodad* piece = self.description->FindTransitionDoodad(other.description->typeHash, type);
    if (!piece || !piece->asset)
        return;
    const ZhqVector2 t = self.crossing.position;
    const ZhqVector2 o = other.crossing.position;
    float ht = heights.At(t), ho = heights.At(o);
    // A crossing with one end on dry ground keeps both ends above the water.
    if (ht >= heights.waterHeight || ho >= heights.waterHeight)
    {
        // With water at 0, ends at 2 and -1 become 2 and 0. When both ends lie below the water
        // neither is raised.
        ht = std::fmax(ht, heights.waterHeight);
        ho = std::fmax(ho, heights.waterHeight);
    }
    const ZhqVector2 d = o - t;
    const float lengthSq = d.LengthSquared();
    const float length = std::sqrt(lengthSq);
    ZhqVector2 direction;
    // Ends less than 0.1 apart give no dependable direction, and at zero distance the division
    // would fail, so the crossings' normals decide instead.
    if (lengthSq >= 0.01f)
        direction = d * (1.0f / length);
    else
    {
        ZhqVector2 otherNormal = other.crossing.normal;
        // Normals that point opposite ways would cancel in the mean. For (0, 1) and (0, -1) the
        // second is flipped, the mean is (0, 1) and the direction (-1, 0).
        if (otherNormal.x * self.crossing.normal.x + otherNormal.y * self.crossing.normal.y < 0.0f)
            otherNormal = otherNormal * -1.0f;
        const ZhqVector2 mean = (self.crossing.normal + otherNormal) * 0.5f;
        direction = {-mean.y, mean.x};
    }
    if (piece->atDestination)
        direction = direction * -1.0f;
    const float rise = ho - ht;
    // The span is the sloped distance between the ends: a gap of 3 with a rise of 4 gives 5. A
    // piece 10 long that scales to the gap then gets a scale of 0.5, along its own x axis only.
    const float span = std::sqrt(lengthSq + rise * rise);
    const float scale = piece->scaleToGap && piece->transitionLength > 0.0f ? span / piece->transitionLength : 1.0f;
    float slopeCos = 1.0f, slopeSin = 0.0f;
    // For the same gap of 3 and rise of 4 the cosine is 0.6 and the sine 0.8. A zero span keeps
    // the level default and avoids dividing by zero.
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
    // Scaling comes first so that it acts on the model's own x axis before any rotation. The piece
    // sits halfway between the crossings, at the mean of the two heights after the water
    // adjustment.
    const ZhqMatrixRow transform = Translated(scaling * turn * slope, middle.x, middle.y, (ht + ho) * 0.5f);
    // A value that is infinite or NaN here would spread into the box shared by the plot's
    // instances and into the fog lookup, so such a piece is left out.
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
        // Written as a negated comparison so that a NaN length is skipped too. It also protects
        // the indexing below: a length above 0.1 needs two points, so points[1] and points[last -
        // 1] exist.
        if (!(path.Length() > 0.1f))
            continue;
        const size_t last = path.points.size() - 1;
        // Anchor and Join ends get the intersection piece with a transition strip, FadeOut ends
        // the fade-out piece with its own strip. Any other cap places nothing.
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
    // Works on pairs of plots: it reads the neighbour's crossings and may add a strip to the
    // neighbour's build plot. Crossings must be ready on both sides beforehand, and a plot's
    // strips are complete only once its neighbours have been through here as well.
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
        // Opposite directions are three apart, so the neighbour's crossing for direction 1 is its
        // number 4. It is copied because the shift below must not reach the neighbour's own data.
        RouteEdgeCrossing there = neighbour->Built().crossings[(i + 3) % 6];
        // On a wrapping map the neighbour can lie at the far side of the world. The shift brings
        // its crossing next to this plot, and both of its points move by the same amount so that
        // their direction stays.
        const ZhqVector2 shift = m_FeatureGrid->UnwrapPosition(there.position, x, y) - there.position;
        there.position = there.position + shift;
        there.next = there.next + shift;
        const bool coincide = (there.position - record.Built().crossings[i].position).LengthSquared() <= 0.1f;
        const bool river = (features.flags >> (FeatureFlags::kRiverShift + kFeatureEdges[i])) & 1u;
        // Crossings that are apart matter only over a river. Where they coincide both plots see
        // the same seam, so it is handled from the side whose direction is 0 to 2 and skipped from
        // the one with 3 to 5.
        if ((!coincide && !river) || (coincide && i >= 3))
            continue;
        const bool bridges =
            (record.appliedFlags & RoutePlot::kBridge) && (neighbour->appliedFlags & RoutePlot::kBridge);
        // A river is crossed only when both plots carry the bridge flag; with one flag missing the
        // edge gets neither a piece nor a strip.
        if (river && !bridges)
            continue;
        const RouteTransitionType type = river ? RouteTransitionType::Bridge : RouteTransitionType::Normal;
        const bool pillaged = (record.appliedFlags | neighbour->appliedFlags) & RoutePlot::kPillaged;
        const bool active = (record.appliedFlags & 8u) && (neighbour->appliedFlags & 8u);
        // One pillaged side is enough to make the whole seam pillaged, while the active state
        // needs its flag on both sides.
        const RouteSegmentState state =
            pillaged ? RouteSegmentState::Pillaged : (active ? RouteSegmentState::Active : RouteSegmentState::Normal);
        const RouteSide self{&build, record.description, record.Built().crossings[i]};
        const RouteSide other{&m_Build[static_cast<size_t>(n)], neighbour->description, there};
        if (type == RouteTransitionType::Normal)
        {
            // One strip per seam: this plot lays it when the neighbour's priority is lower or this
            // plot is pillaged, otherwise the neighbour does. Equal priorities without pillage
            // therefore give it to the neighbour.
            if (other.description->priority < self.description->priority ||
                (record.appliedFlags & RoutePlot::kPillaged))
                MakeRouteTransitionStrip(self, other, state);
            else
            {
                // The neighbour's strip in its own frame.
                RouteSide from = other;
                // The unshifted crossing is taken again for the neighbour and this plot's points
                // move back by the shift. The strip is then right for the neighbour's build plot
                // even across the map's wrap.
                RouteSide to = self;
                from.crossing = neighbour->Built().crossings[(i + 3) % 6];
                to.crossing.position = to.crossing.position - shift;
                to.crossing.next = to.crossing.next - shift;
                MakeRouteTransitionStrip(from, to, state);
            }
        }
        // The other side meets the same edge under a direction of 3 to 5, so this limit keeps a
        // bridge, which passes the test above from both sides, from being placed twice.
        if (i <= 2)
            PlaceRouteTransitionDoodad(self, other, state, type, m_Heights);
    }
}

uint32_t RouteGrid::BuildDoodads(RouteBuildPlot& build)
{
    for (size_t i = 0; i < build.doodads.size();)
    {
        RouteDoodadInstance& doodad = build.doodads[i];
        if (!doodad.asset)
        {
            // The last doodad fills the gap and the index stays, so the moved one is checked next.
            // The order of the doodads is not kept. Null assets can come from PlaceRouteEndDoodad,
            // which does not test for them.
            doodad = build.doodads.back();
            build.doodads.pop_back();
            continue;
        }
        const FOWVisibilityGrid* fog = m_DoodadServices.visibility;
        doodad.visibility =
            fog ? fog->ClassifyPosition(doodad.transform.mRow3.x, doodad.transform.mRow3.y) : kRouteDoodadVisible;
        ++i;
    }
    if (!build.doodads.empty() && build.record)
    {
        // Runs only after the loop above: the visuals need the visibility classes it sets, and
        // both builders expect the doodads without an asset to be gone.
        BuildDoodadDecals(build, *build.record);
        BuildDoodadVisuals(build, *build.record);
    }
    return static_cast<uint32_t>(build.doodads.size());
}

void RouteGrid::BuildDoodadVisuals(const RouteBuildPlot& build, RoutePlot& record)
{
    const RouteDoodadServices& services = m_DoodadServices;
    RouteBuiltData* built = BuiltOf(record);
    // Does nothing while a vis from an earlier build is still held, so a rebuild has to go through
    // ReleaseDoodadVisuals first. BuiltOf can return null when the pool gets no memory.
    if (!built || built->doodadModels || built->doodadFogMeshes || !services.modelOf)
        return;
    const uint32_t worker = services.worker;
    // While the fade runs both sides show, each at its weight.
    const bool fading = record.fade.active != 0;
    const float fade = record.fade.value;
    std::vector<const RouteDoodadInstance*> shown;
    std::vector<const LandmarkEntry*> models;
    // Starts inside out, so the first corner sets both ends of each axis.
    float box[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (const RouteDoodadInstance& doodad : build.doodads)
    {
        const LandmarkEntry* model = services.modelOf(doodad.asset);
        // Without a fade only doodads in view get a model. The two lists grow together, so
        // models[i] belongs to shown[i].
        if (!model || !(fading || doodad.visibility == kRouteDoodadVisible))
            continue;
        shown.push_back(&doodad);
        models.push_back(model);
        for (uint32_t part = 0; model->m_pBoundingBoxes && part < model->m_nModelCount; ++part)
            GrowRouteDoodadBox(box, model->m_pBoundingBoxes[part], doodad.transform);
    }
    const uint32_t count = static_cast<uint32_t>(shown.size());
    if (count > 0 && services.models && services.createParamVis)
    {
        // Still inside out means that no part box grew it, for example when the models have no
        // bounding boxes; a zero box then replaces the infinities.
        if (!(box[0] <= box[3]))
            std::fill(box, box + 6, 0.0f);
        uint32_t params[kRouteDoodadParamCount] = {1, 1, 1};
        // The floats are copied bit for bit into the integer block, as values 3 to 8, where
        // RouteDoodadViewMask reads them back.
        std::memcpy(params + 3, box, sizeof box);
        Graphics::ModelVisSystem& vis = *services.models;
        // Room for one 64-byte transform per instance: three doodads ask for 192 bytes.
        const uint32_t bytes = count * static_cast<uint32_t>(sizeof(ZhqMatrixRow));
        built->doodadModels = services.createParamVis(vis, worker, params, &RouteDoodadVisType(), bytes);
        if (built->doodadModels)
        {
            // The transforms are written to the message's payload, not to the record;
            // CopyRouteDoodadTransforms moves them over when the message is applied. A null
            // payload skips the copy.
            if (auto* out = static_cast<uint8_t*>(vis.PostToRecord(
                    worker, built->doodadModels, Graphics::MakeVisCallbacks(&CopyRouteDoodadTransforms), bytes,
                    ROUTE_DOODAD_SOURCE)))
                for (uint32_t i = 0; i < count; ++i)
                    std::memcpy(out + i * sizeof(ZhqMatrixRow), &shown[i]->transform, sizeof(ZhqMatrixRow));
            if (Graphics::ModelVisInstanceInput* inputs =
                    vis.AddInstances(worker, built->doodadModels, count, ROUTE_DOODAD_SOURCE))
                for (uint32_t i = 0; i < count; ++i)
                {
                    const LandmarkEntry* model = models[i];
                    // An entry without draw data, or one that is not found, keeps its instance
                    // with a null model, so the ids still line up with the transforms.
                    const Graphics::ModelVisDrawDataModel* drawn =
                        model->m_pDrawData && model->m_nModelCount && services.visModels
                            ? services.visModels->Find(&model->m_pDrawData[0])
                            : nullptr;
                    inputs[i] = {};
                    inputs[i].model = drawn ? &drawn->model : nullptr;
                    inputs[i].binding = drawn ? &drawn->binding : nullptr;
                    // Has to match the order of the posted transforms: id i + 1 makes
                    // PlaceRouteDoodad read transform i. The material parameters below use the
                    // same ids.
                    inputs[i].id = i + 1;
                    inputs[i].meshMask = ~0u;
                    inputs[i].registration = 2;
                }
            for (uint32_t i = 0; i < count; ++i)
                vis.SetMaterialParameter(worker, built->doodadModels, i + 1,
                                         {RouteDoodadStateHash(shown[i]->state), kRouteDoodadAnyState, 0.0f, 0},
                                         ROUTE_DOODAD_SOURCE);
            // The models weigh one minus the fade and the fog meshes the fade itself: at 0.25 the
            // models get 0.75 and the fog meshes 0.25.
            vis.SetInstanceScalar(worker, built->doodadModels, 1.0f - fade, ROUTE_DOODAD_SOURCE);
        }
    }
    if (!services.fogMeshes)
        return;
    uint32_t fogCount = 0;
    for (const RouteDoodadInstance& doodad : build.doodads)
    {
        const LandmarkEntry* model = services.modelOf(doodad.asset);
        // This condition must select the same doodads as the loop that fills the instances. That
        // loop advances through exactly fogCount slots, so a mismatch would write past the end or
        // leave slots unfilled.
        fogCount +=
            model && (fading || doodad.visibility == kRouteDoodadRevealed) && ModelLibrary::GetFOWDrawCount(*model) > 0;
    }
    if (fogCount == 0)
        return;
    built->doodadFogMeshes = services.fogMeshes->CreateVis(worker, ROUTE_DOODAD_SOURCE);
    if (!built->doodadFogMeshes)
        return;
    if (Graphics::FOWMeshInstance* out =
            services.fogMeshes->SetInstances(worker, built->doodadFogMeshes, fogCount, ROUTE_DOODAD_SOURCE))
        for (const RouteDoodadInstance& doodad : build.doodads)
        {
            const LandmarkEntry* model = services.modelOf(doodad.asset);
            const uint32_t batches = model ? ModelLibrary::GetFOWDrawCount(*model) : 0;
            if (batches == 0 || !(fading || doodad.visibility == kRouteDoodadRevealed))
                continue;
            Graphics::FOWMeshInstance& instance = *out++;
            instance = {};
            std::memcpy(instance.matrix, &doodad.transform, sizeof instance.matrix);
            instance.mesh = model->m_pFOWDrawData;
            instance.batchCount = batches;
            // The state serves as a bit mask here, as it does in the decal filter of
            // BuildDoodadDecals.
            instance.batchMask = static_cast<uint32_t>(doodad.state);
        }
    services.fogMeshes->SetInstanceScalar(worker, built->doodadFogMeshes, fade, ROUTE_DOODAD_SOURCE);
}

void RouteGrid::BuildDoodadDecals(const RouteBuildPlot& build, RoutePlot& record)
{
    const RouteDoodadServices& services = m_DoodadServices;
    RouteBuiltData* built = BuiltOf(record);
    if (!built || built->doodadDecals || !services.decals || !services.decalTemplatesOf || !services.modelOf)
        return;
    uint32_t total = 0;
    for (const RouteDoodadInstance& doodad : build.doodads)
        if (const LandmarkEntry* model = services.modelOf(doodad.asset))
            total += model->m_nDecals;
    if (total == 0)
        return;
    built->doodadDecals = services.decals->CreateDecalSet(services.worker, total, ~0u);
    if (!built->doodadDecals)
        return;
    std::vector<const DecalTemplate*> shown;
    for (const RouteDoodadInstance& doodad : build.doodads)
    {
        const LandmarkEntry* model = services.modelOf(doodad.asset);
        uint32_t count = 0;
        const DecalTemplate* const* templates =
            model && model->m_nDecals ? services.decalTemplatesOf(services.decalContext, *model, count) : nullptr;
        // Only the decals of the piece's state.
        shown.clear();
        // The list is cleared for each piece because a model's templates are placed with that
        // piece's own transform. A piece with no template for its state adds nothing to the set.
        for (uint32_t i = 0; templates && i < count; ++i)
            if (templates[i] && (templates[i]->mask & static_cast<uint32_t>(doodad.state)))
                shown.push_back(templates[i]);
        if (shown.empty())
            continue;
        services.decals->SetDecals(services.worker, built->doodadDecals, DecalPlacementOf(doodad.transform),
                                   shown.data(), static_cast<uint32_t>(shown.size()));
    }
}

void RouteGrid::ReleaseDoodadVisuals(RoutePlot& record)
{
    // Tests the pointer directly instead of calling BuiltOf, which would allocate built data just
    // to find nothing in it.
    if (!record.built)
        return;
    RouteBuiltData& built = *record.built;
    const uint32_t worker = m_DoodadServices.worker;
    if (built.doodadModels && m_DoodadServices.models)
        m_DoodadServices.models->DestroyVis(worker, built.doodadModels, ROUTE_DOODAD_SOURCE);
    if (built.doodadFogMeshes && m_DoodadServices.fogMeshes)
        m_DoodadServices.fogMeshes->DestroyVis(built.doodadFogMeshes, worker, ROUTE_DOODAD_SOURCE);
    if (built.doodadDecals && m_DoodadServices.decals)
        m_DoodadServices.decals->RemoveDecalSet(worker, built.doodadDecals);
    // The builders return early while these are set, so clearing them is what lets the next build
    // create new visuals.
    built.doodadModels = nullptr;
    built.doodadFogMeshes = nullptr;
    built.doodadDecals = nullptr;
}

void RouteGrid::ApplyDoodadFade(RoutePlot& record)
{
    // Adjusts or ends the visuals that exist and creates none. A side that has been destroyed
    // returns only when the doodads are built again.
    if (!record.built)
        return;
    RouteBuiltData& built = *record.built;
    const uint32_t worker = m_DoodadServices.worker;
    const float value = record.fade.value;
    if (built.doodadModels && m_DoodadServices.models)
    {
        // Once the fade has stopped at 1 the models would weigh nothing, so they are destroyed and
        // only the fog meshes stay. While it is active they are kept even at 1, since the value
        // may still change.
        if (!record.fade.active && value >= 1.0f)
        {
            m_DoodadServices.models->DestroyVis(worker, built.doodadModels, ROUTE_DOODAD_SOURCE);
            built.doodadModels = nullptr;
        }
        else
            m_DoodadServices.models->SetInstanceScalar(worker, built.doodadModels, 1.0f - value, ROUTE_DOODAD_SOURCE);
    }
    if (built.doodadFogMeshes && m_DoodadServices.fogMeshes)
    {
        // The mirror case: a fade that has stopped at 0 leaves the models at full weight and
        // removes the fog meshes. A fade stopped in between keeps both.
        if (!record.fade.active && value <= 0.0f)
        {
            m_DoodadServices.fogMeshes->DestroyVis(built.doodadFogMeshes, worker, ROUTE_DOODAD_SOURCE);
            built.doodadFogMeshes = nullptr;
        }
        else
            m_DoodadServices.fogMeshes->SetInstanceScalar(worker, built.doodadFogMeshes, value, ROUTE_DOODAD_SOURCE);
    }
}
} // namespace WorldView
