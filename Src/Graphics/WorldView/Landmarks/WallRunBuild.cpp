// The wall-run build: the curve trimmed for gates, refitted to whole wall units, filled with
// pieces longest first, its chain stored in a typed-buffer slot the pieces are bent along, and
// the run's model visual, fog mesh, decals and blocker outline.
#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"

#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WorldView
{
namespace
{
constexpr const char* kSourceFile = "Src/Graphics/WorldView/WorldView_DynamicSystem";
constexpr uint32_t kWallBlockerKind = 64;
constexpr uint32_t kIdle = Platform::HashStringConstexpr("IDLE");
constexpr uint32_t kAny = Platform::HashStringConstexpr("ANY");

Graphics::VisSourceLocation Source(uint32_t line)
{
    return {kSourceFile, line, 0};
}
// A macro rather than a function, so that __LINE__ gives the line of the call that makes or
// destroys something.
#define DYNGEO_SOURCE Source(static_cast<uint32_t>(__LINE__))

// Handed to AddBlocker as the release function for the two arrays AddWallBlocker makes. The casts
// must name the same types as its new[] calls, because the arrays arrive here as void pointers.
void FreeOutline(void* points, void* indices)
{
    delete[] static_cast<ZhqVector2*>(points);
    delete[] static_cast<uint16_t*>(indices);
}

// The unit direction in the ground plane; height is ignored. Points that coincide give the zero
// vector instead of a division by zero, and its dot product of 0 ends the walks in TrimForGates.
ZhqVector2 Horizontal(const ZhqVector3& from, const ZhqVector3& to)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > 0.0f ? ZhqVector2(dx / length, dy / length) : ZhqVector2(0.0f, 0.0f);
}

float Dot(ZhqVector2 a, ZhqVector2 b)
{
    return a.x * b.x + a.y * b.y;
}

// Leaves room for the gate at the flagged ends: the end point moves inwards by the opening
// width and the points it passed collapse onto it.
void TrimForGates(std::vector<ZhqVector3>& points, uint32_t flags, float width)
{
    // Needs at least two points, which FitWallRun checks before the call.
    const size_t n = points.size();
    size_t startStop = 0;
    if (flags & WallCurve::kGateAtStart)
    {
        // Taken before the end point moves, since moving it changes the curve's tangent.
        const ZhqVector2 t = WallCurveMath::Evaluate(points, 0.0f).tangent;
        points[0].x += t.x * width;
        points[0].y += t.y * width;
        size_t i = 1;
        for (; i + 1 < n; ++i)
        {
            // A point counts as passed when it lies clearly behind the moved end, more than about
            // 101 degrees off the tangent. With tangent (1, 0), width 3 and points at x = 0, 2 and
            // 5, the end moves to 3, the point at 2 gives -1 and collapses onto it, and the point
            // at 5 gives 1 and stops the walk. The last point is never collapsed here.
            if (Dot(Horizontal(points[0], points[i]), t) >= -0.2f)
                break;
            points[i] = points[0];
        }
        // Keeps the end walk from moving points the start walk has already settled, so two
        // openings on a short run do not overwrite each other's points.
        startStop = i;
    }
    if (flags & WallCurve::kGateAtEnd)
    {
        const ZhqVector2 t = WallCurveMath::Evaluate(points, 1.0f).tangent;
        ZhqVector3& last = points[n - 1];
        last.x -= t.x * width;
        last.y -= t.y * width;
        // Down to, not including, the point where the start walk stopped (the first point without one).
        for (size_t i = n - 2; i > startStop && i < n; --i)
        {
            // The start test mirrored: the direction runs from the inner point to the moved end,
            // so a point beyond that end gives a negative value.
            if (Dot(Horizontal(points[i], last), t) >= -0.2f)
                break;
            points[i] = last;
        }
    }
}
} // namespace

// Drops only what is drawn; the pieces, the chain slot and the blocker stay, so a change of state
// or visibility needs no new fit. The pointers are cleared even without a service, which makes a
// second call harmless.
void DynamicSystem::ReleaseWallRunVisuals(WallRun& run, uint32_t threadSlot)
{
    if (run.modelVis && m_Services.models)
        m_Services.models->DestroyVis(threadSlot, run.modelVis, DYNGEO_SOURCE);
    if (run.fogVis && m_Services.fogMeshes)
        m_Services.fogMeshes->DestroyVis(run.fogVis, threadSlot, DYNGEO_SOURCE);
    if (run.decals && m_Services.decals)
        m_Services.decals->RemoveDecalSet(threadSlot, run.decals);
    run.modelVis = run.fogVis = nullptr;
    run.decals = nullptr;
}

// Drops all that was derived from the curve, but not the curve, the bounds or the run length. The
// draw records go together with the slot because they were looked up for its buffer, and a new
// chain may land in another. The visuals must be released first, as they refer to the pieces and
// the chain.
void DynamicSystem::DiscardFit(WallRun& run)
{
    run.drawRecords.clear();
    run.pieces.clear();
    run.decalCount = 0;
    m_Buffers.Release(run.slot);
    run.slot = {};
    if (run.blocker && m_Services.blockers)
        m_Services.blockers->DisableBlocker(run.blocker);
    run.blocker = nullptr;
    run.resampled = {};
}

// Turns the curve into a chain of whole wall units and sets the run's length and bounds. It trims
// a copy, so every refit starts from the full curve and gate openings do not add up. On false no
// pieces are placed.
bool DynamicSystem::FitWallRun(WallRun& run, const EraArtSet& art)
{
    std::vector<ZhqVector3> points = run.curve.points;
    if (!WallCurveMath::IsFinite(points.data(), points.size()))
        return false; // treated as an empty curve
    if (art.gateCount > 0 && points.size() > 1)
        TrimForGates(points, run.curve.flags, art.openingWidth);
    if (!WallCurveMath::Resample(points.data(), points.size(), art.unitLength, run.resampled))
        return false;
    run.runLength = run.resampled.fittedLength;
    // Equal corners mean that the bounds are not set yet; BuildWallRun zeroes both to ask for new
    // ones. They are taken from the trimmed points, before resampling.
    if (run.boundsMin == run.boundsMax)
    {
        run.boundsMin = run.boundsMax = points[0];
        for (const ZhqVector3& p : points)
        {
            run.boundsMin = {std::min(run.boundsMin.x, p.x), std::min(run.boundsMin.y, p.y),
                             std::min(run.boundsMin.z, p.z)};
            run.boundsMax = {std::max(run.boundsMax.x, p.x), std::max(run.boundsMax.y, p.y),
                             std::max(run.boundsMax.z, p.z)};
        }
        // The points describe only the centre line, so the box grows by a piece's full width and
        // height on each side. A piece 2 wide and 3 high turns a run from (0, 0, 0) to (10, 0, 0)
        // into a box from (-2, -2, -3) to (12, 2, 3).
        if (art.pieceCount > 0 && art.assets[1])
        {
            const float* b = art.assets[1]->bounds;
            const float across = b[3] - b[0], up = b[5] - b[2];
            run.boundsMin = {run.boundsMin.x - across, run.boundsMin.y - across, run.boundsMin.z - up};
            run.boundsMax = {run.boundsMax.x + across, run.boundsMax.y + across, run.boundsMax.z + up};
        }
    }
    // Keeps the length just above the fitted one, so rounding does not cost FillLength a unit and
    // a fitted length of 0 does not make PlaceWallPieces divide by zero.
    run.runLength += 0.001f;
    return true;
}

// Lays the chosen pieces end to end and gives each the numbers that place it on the chain. Needs
// the chain and length from FitWallRun. When nothing fits, the run keeps no slot, pieces or
// blocker.
void DynamicSystem::PlaceWallPieces(WallRun& run, const EraArtSet& art)
{
    const std::vector<WallPieceChoice> chosen = art.FillLength(run.runLength);
    if (chosen.empty())
        return;
    if (!run.slot.IsValid())
    {
        // Three floats a point; a chain above one buffer keeps its first 512 floats.
        const size_t floats = run.resampled.points.size() * 3;
        run.slot =
            m_Buffers.Allocate(static_cast<int32_t>(std::min<size_t>(floats, INT32_MAX)), run.resampled.points.data());
    }
    const float inverseLength = 1.0f / run.runLength;
    // Each segment adds two points to a shared first one, so 7 points make 3 segments. The
    // division is done in whole numbers before the cast.
    const float segments = static_cast<float>((run.resampled.points.size() - 1) / 2);
    const float splineOffset = static_cast<float>(run.slot.FirstElement());
    // A fraction of the run, not a distance. With units 2 long and a run of 10.001, a first piece
    // of 3 units puts the next one at 6 / 10.001, about 0.6.
    float start = 0.0f;
    for (const WallPieceChoice& choice : chosen)
    {
        const Graphics::ModelVisDrawDataModel* record = nullptr;
        const uint32_t key = choice.asset ? choice.asset->packageHash : 0;
        // One lookup per package and fit. A null result is stored too, so a piece that cannot be
        // drawn is not tried again for each of its copies. Once the table is full, a further
        // package gets no record.
        const auto cached = std::find_if(run.drawRecords.begin(), run.drawRecords.end(),
                                         [&](const auto& entry) { return entry.first == key; });
        if (cached != run.drawRecords.end())
            record = cached->second;
        else if (run.drawRecords.size() < WallRun::kMaxDrawRecords)
        {
            record = choice.asset && choice.asset->drawData
                         ? m_DrawRecords.Find(static_cast<const ZhqModel::ModelDrawData*>(choice.asset->drawData))
                         : nullptr;
            // On the spline variants, reading this run's chain; a piece whose states cannot be
            // moved there draws nothing rather than standing unbent at the world's origin.
            if (record && m_BendPieces)
                record = m_PieceDraws.Find(*record, run.slot.buffer);
            run.drawRecords.emplace_back(key, record);
        }
        // Placed even without a draw record, so the offsets, the fog mesh, the decals and the
        // blocker still cover its stretch of wall.
        PlacedWallPiece piece;
        piece.asset = choice.asset;
        piece.drawRecord = record;
        piece.startOffset = start;
        // The order matters: MakeWallVisuals reads these four by index and also passes them whole
        // to the fog mesh and the decals. Only the first differs between the pieces of a run.
        piece.spline[0] = start;
        piece.spline[1] = inverseLength;
        piece.spline[2] = segments;
        piece.spline[3] = splineOffset;
        run.pieces.push_back(piece);
        run.decalCount += choice.asset ? static_cast<uint32_t>(choice.asset->decals.size()) : 0u;
        start += static_cast<float>(choice.units) * art.unitLength * inverseLength;
    }
    // Comes last because the outline is built from all placed pieces.
    AddWallBlocker(run);
}

// Joins the pieces' flat outlines, bent along the chain, into one triangle mesh. A first pass
// counts and a second fills, so both must skip the same pieces and round in the same way.
void DynamicSystem::AddWallBlocker(WallRun& run)
{
    size_t vertices = 0, indices = 0;
    for (const PlacedWallPiece& piece : run.pieces)
        if (piece.asset)
        {
            vertices += piece.asset->outline.size();
            // Drops an incomplete last triangle: 8 indices count as 6.
            indices += piece.asset->outlineIndices.size() / 3 * 3;
        }
    // 16-bit indices: a larger outline is not a blocker.
    if (vertices == 0 || indices == 0 || vertices > 65535 || !m_Services.blockers)
        return;
    auto* points = new ZhqVector2[vertices];
    auto* triangles = new uint16_t[indices];
    size_t v = 0, k = 0;
    const std::vector<ZhqVector3>& chain = run.resampled.points;
    for (const PlacedWallPiece& piece : run.pieces)
    {
        if (!piece.asset)
            continue;
        // A piece's indices start at 0, so they are shifted by the vertices already written.
        const size_t base = v;
        for (const ZhqVector2& corner : piece.asset->outline)
        {
            // A corner's y runs along the wall and becomes a fraction of the run; its x goes
            // sideways, along the tangent turned by a right angle. Where the tangent is (1, 0), a
            // corner with x = 0.5 lands 0.5 below the chain in y.
            const WallCurvePoint at = WallCurveMath::Evaluate(chain, corner.y / run.runLength + piece.startOffset);
            points[v++] = {at.position.x + corner.x * at.tangent.y, at.position.y - corner.x * at.tangent.x};
        }
        // An index past the piece's own outline is held to its last vertex.
        const std::vector<uint16_t>& own = piece.asset->outlineIndices;
        const size_t last = piece.asset->outline.empty() ? base : base + piece.asset->outline.size() - 1;
        for (size_t i = 0; i < own.size() / 3 * 3; ++i)
            triangles[k++] = static_cast<uint16_t>(std::min<size_t>(base + own[i], last));
    }
    // The points are already in their final places, so the blocker gets no further transform.
    static constexpr float kIdentity[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    run.blocker =
        m_Services.blockers->AddBlocker(points, static_cast<uint32_t>(vertices), triangles,
                                        static_cast<uint32_t>(k / 3), kIdentity, kWallBlockerKind, &FreeOutline);
    // A blocker that was made owns both arrays and frees them through FreeOutline; on a refusal
    // they are still ours.
    if (!run.blocker)
        FreeOutline(points, triangles);
}

// Makes the visuals for the placed pieces and overwrites the run's pointers, so the old ones must
// have been released. Visibility 2 asks for the model, 1 for the fog mesh, and any value but 0 for
// decals.
void DynamicSystem::MakeWallVisuals(WallRun& run, uint32_t threadSlot)
{
    FadePair* fade = run.fade;
    const uint32_t visibility = run.flags & kDynGeoVisibilityMask;
    // An active ramp makes its visual whatever the visibility, so during a fade the model and the
    // fog mesh can exist together.
    const bool modelRamp = fade && fade->model.active, fogRamp = fade && fade->fog.active;
    if (run.pieces.empty())
        return;
    const uint32_t count = static_cast<uint32_t>(run.pieces.size());
    if ((visibility == 2 || modelRamp) && m_Services.models)
    {
        DynGeoVisRecord payload{};
        payload.scale = 1.0f;
        payload.cosine = 1.0f;
        // These three are equal in all pieces, so the first speaks for the run. What differs, the
        // start offset, goes in a separate array in piece order.
        payload.inverseLength = run.pieces[0].spline[1];
        payload.segmentCount = run.pieces[0].spline[2];
        payload.splineOffset = run.pieces[0].spline[3];
        payload.pieceCount = count;
        std::memcpy(payload.boundsMin, &run.boundsMin, sizeof payload.boundsMin);
        std::memcpy(payload.boundsMax, &run.boundsMax, sizeof payload.boundsMax);
        std::vector<float> offsets(count);
        for (uint32_t i = 0; i < count; ++i)
            offsets[i] = run.pieces[i].startOffset;
        run.modelVis = CreateDynGeoVis(*m_Services.models, threadSlot, payload, offsets.data());
        if (!run.modelVis)
            return; // no fog mesh or decals this build either
        if (Graphics::ModelVisInstanceInput* inputs =
                m_Services.models->AddInstances(threadSlot, run.modelVis, count, DYNGEO_SOURCE))
            for (uint32_t i = 0; i < count; ++i)
            {
                // A piece without a record keeps its instance with null pointers, so that instance
                // i, offset i and piece i stay the same piece.
                const Graphics::ModelVisDrawDataModel* drawn = run.pieces[i].drawRecord;
                inputs[i] = {};
                inputs[i].model = drawn ? &drawn->model : nullptr;
                inputs[i].binding = drawn ? &drawn->binding : nullptr;
                inputs[i].id = i;
                inputs[i].meshMask = ~0u;
            }
        const float data[2] = {(run.flags & kDynGeoPlotFlag) ? 0.0f : 2.0f,
                               (run.flags & kDynGeoPlotFlag) ? 0.0f : 3.0f};
        uint8_t bytes[8];
        std::memcpy(bytes, data, sizeof bytes);
        for (uint32_t i = 0; i < count; ++i)
            m_Services.models->SetMaterialParameter(threadSlot, run.modelVis, i, {kIdle, kAny, 0.0f, 1u},
                                                    DYNGEO_SOURCE);
        m_Services.models->SetInstanceData(threadSlot, run.modelVis, bytes, DYNGEO_SOURCE);
        m_Services.models->SetInstanceState(threadSlot, run.modelVis, run.state, DYNGEO_SOURCE);
        // Sets the fade's present value at once; while the run is otherwise unchanged,
        // BuildWallRun updates it through its short path.
        if (modelRamp)
            m_Services.models->SetInstanceScalar(threadSlot, run.modelVis, fade->model.value, DYNGEO_SOURCE);
    }
    if ((visibility == 1 || fogRamp) && m_Services.fogMeshes)
    {
        run.fogVis = m_Services.fogMeshes->CreateVis(threadSlot, DYNGEO_SOURCE);
        const DynGeoAsset* first = run.pieces[0].asset;
        if (Graphics::FOWMeshInstance* instances =
                run.fogVis ? m_Services.fogMeshes->SetInstances(threadSlot, run.fogVis, count, DYNGEO_SOURCE) : nullptr)
            for (uint32_t i = 0; i < count; ++i)
            {
                Graphics::FOWMeshInstance& instance = instances[i];
                instance = {};
                // Elements 0, 5, 10 and 15 are the diagonal, which gives an identity matrix; the
                // spline constants do the placing.
                for (int d = 0; d < 4; ++d)
                    instance.matrix[5 * d] = 1.0f;
                instance.mesh = first ? first->fogMesh : nullptr;
                // Points into the run's own piece, so the pieces must not move or be cleared while
                // the fog mesh lives.
                instance.extraConstants = run.pieces[i].spline;
                instance.batchCount = run.pieces[i].asset ? run.pieces[i].asset->modelCount : 0;
                instance.batchMask = run.state;
            }
        if (run.fogVis && fogRamp)
            m_Services.fogMeshes->SetInstanceScalar(threadSlot, run.fogVis, fade->fog.value, DYNGEO_SOURCE);
    }
    if (visibility != 0 && run.decalCount > 0 && m_Services.decals && run.slot.IsValid())
    {
        run.decals = m_Services.decals->CreateDecalSet(threadSlot, run.decalCount, 0xFFFFFFFFu);
        if (!run.decals)
            return;
        // The widest decal of the run. The rectangle below grows by it on every side, so decals
        // that reach past the wall's bounds are still covered.
        float extent = 0.0f;
        for (const PlacedWallPiece& piece : run.pieces)
            for (const DecalTemplate& decal : piece.asset->decals)
                extent = std::max(extent, decal.rect[2] - decal.rect[0]);
        for (const PlacedWallPiece& piece : run.pieces)
        {
            if (!piece.asset || piece.asset->decals.empty())
                continue;
            DecalPlacement placement{};
            placement.rect[0] = run.boundsMin.x - extent;
            placement.rect[1] = run.boundsMin.y - extent;
            placement.rect[2] = run.boundsMax.x + extent;
            placement.rect[3] = run.boundsMax.y + extent;
            placement.cosine = 1.0f;
            placement.scale = 1.0f;
            std::memcpy(placement.params, piece.spline, sizeof placement.params);
            // The decals follow the chain through the slot's memory, so they must be removed
            // before DiscardFit releases it.
            placement.pathTable = reinterpret_cast<const float*>(run.slot.shadow);
            std::vector<const DecalTemplate*> templates;
            for (const DecalTemplate& decal : piece.asset->decals)
                templates.push_back(&decal);
            m_Services.decals->SetDecals(threadSlot, run.decals, placement, templates.data(),
                                         static_cast<uint32_t>(templates.size()));
        }
        m_Services.decals->SetDecalSetLayer(threadSlot, run.decals, DynGeoStateHash(run.state));
    }
}

// Brings a run up to date in one of three ways: a run that is only fading gets new fade values, a
// run without a wall set is emptied and marked for deletion, and any other has its visuals made
// again, with a new fit only when needed.
void DynamicSystem::BuildWallRun(WallRun& run, uint32_t threadSlot)
{
    FadePair* fade = run.fade;
    const uint32_t visibility = run.flags & kDynGeoVisibilityMask;
    // Cleared first and set again only while a visible run is still fading, so a fade keeps the
    // run queued until it ends.
    run.flags &= static_cast<uint8_t>(~kDynGeoQueued);
    if (fade && (fade->model.active || fade->fog.active) && visibility != 0)
        run.flags |= kDynGeoQueued;
    // A finished fade forces a rebuild, which leaves out the visual that only the ramp kept.
    const bool finished = fade && (fade->model.finished || fade->fog.finished);
    if (!(run.flags & kDynGeoDirty) && !finished)
    {
        if (fade && run.modelVis && m_Services.models)
            m_Services.models->SetInstanceScalar(threadSlot, run.modelVis, fade->model.value, DYNGEO_SOURCE);
        if (fade && run.fogVis && m_Services.fogMeshes)
            m_Services.fogMeshes->SetInstanceScalar(threadSlot, run.fogVis, fade->fog.value, DYNGEO_SOURCE);
        return;
    }
    // Before any DiscardFit, since the visuals use the pieces and the chain it drops.
    ReleaseWallRunVisuals(run, threadSlot);
    if (run.wallSet == 0 || (run.flags & kDynGeoRefit))
    {
        DiscardFit(run);
        if (run.wallSet == 0)
        {
            run.curve.points.clear();
            run.flags |= kDynGeoDelete;
            return;
        }
        // Equal corners make FitWallRun work out the bounds again.
        run.boundsMin = run.boundsMax = {};
        run.runLength = 0.0f;
        run.flags &= static_cast<uint8_t>(~kDynGeoRefit);
    }
    const EraArtSet* art = FindEraArtSet(run.wallSet, run.era);
    if (!art || run.curve.points.empty())
        return;
    // True on a first build, after a refit and after a try that placed nothing. The discard clears
    // a chain such a try may have left. Otherwise the existing fit is used again.
    if (run.pieces.empty())
    {
        DiscardFit(run);
        if (!FitWallRun(run, *art))
            return;
        PlaceWallPieces(run, *art);
    }
    MakeWallVisuals(run, threadSlot);
}
} // namespace WorldView
