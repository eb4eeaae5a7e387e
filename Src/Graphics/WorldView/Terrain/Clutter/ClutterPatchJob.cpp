/*
 * Advances one patch's two fades and, when that does not settle the run, tears down its visuals
 * and grows them again. The generator fills a record shared by all jobs of a thread; the results
 * are then filtered by what each plant's model can draw, counted, and handed to the model vis, the
 * fog-of-war meshes and the decals. The counts size those buffers, so filtering has to come before
 * any of them is created. Drawing later comes back through the transform callback, which finds an
 * instance's placement in the vis record by the upper half of its id.
 */
#include "Graphics/WorldView/Terrain/Clutter/ClutterPatchJob.h"

#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Types/Math/TinyMT.h"
#include "ZhqModelFramework/AnimationRequest.h"
#include "ZhqModelFramework/ModelDrawData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
constexpr uint32_t kAllBatches = 0xFFFF;
constexpr uint8_t kAnimationRequestFlags = 0x48;

// A run is some 40 KB: one per worker thread, reused by every job that thread runs.
ClutterGeneratorRun& ThreadRun()
{
    // Allocated at a thread's first job and freed when the thread ends. The reference stays good
    // for the whole job, but the next job on that thread overwrites the contents, so results have
    // to be copied out before the job returns.
    thread_local std::unique_ptr<ClutterGeneratorRun> run;
    if (!run)
        run = std::make_unique<ClutterGeneratorRun>();
    return *run;
}

// Row-major product a * b for row vectors, so a acts on a point first and b second. The sum goes
// through a local array because callers pass the same matrix as out and a; writing straight to out
// would spoil rows still being read.
void MultiplyInto(float out[16], const float a[16], const float b[16])
{
    float result[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            result[r * 4 + c] = sum;
        }
    std::memcpy(out, result, sizeof(result));
}

// Grows box (min x, y, z, then max x, y, z) by a local box placed by matrix. All eight corners are
// transformed, since after a rotation any of them can be the extreme one.
void ExtendBox(float box[6], const float matrix[16], const float local[6])
{
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner choose min or max per axis: corner 5 is binary 101, so it takes
        // max x (index 3), min y (index 1) and max z (index 5).
        const float p[3] = {local[(corner & 1) ? 3 : 0], local[(corner & 2) ? 4 : 1], local[(corner & 4) ? 5 : 2]};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = p[0] * matrix[axis] + p[1] * matrix[4 + axis] + p[2] * matrix[8 + axis] + matrix[12 + axis];
            box[axis] = std::min(box[axis], v);
            box[3 + axis] = std::max(box[3 + axis], v);
        }
    }
}

// The vis type's init callback: a clutter vis of extra bytes with an empty box.
void InitClutterVis(void*, uint32_t, void* vis, const void*, uint32_t extra)
{
    auto* record = static_cast<ClutterVisRecord*>(vis);
    record->visClass = kClutterVisClass;
    // The size of the whole record, header included; ApplyCopyInstances subtracts the header again
    // to find how many instances fit.
    record->size = extra;
    std::fill(std::begin(record->box), std::end(record->box), 0.0f);
    record->count = 0;
}

void ApplyCopyInstances(uint32_t, void* vis, void* payload, uint32_t size, const Graphics::VisSourceLocation*)
{
    auto* record = static_cast<ClutterVisRecord*>(vis);
    // The allocation is rounded up to 16 bytes, but the padding is under 16 bytes and an instance
    // takes 40, so it cannot add a slot: 3 instances use 120 bytes, get 128, and 128 / 40 is still
    // 3. The smaller of payload and room limits the copy below.
    const uint32_t room = (record->size - static_cast<uint32_t>(sizeof(ClutterVisRecord))) / sizeof(ClutterInstance);
    record->count = std::min<uint32_t>(size / sizeof(ClutterInstance), room);
    std::memcpy(record->Instances(), payload, record->count * sizeof(ClutterInstance));
}

void ApplySetBounds(uint32_t, void* vis, void* payload, uint32_t, const Graphics::VisSourceLocation*)
{
    std::memcpy(static_cast<ClutterVisRecord*>(vis)->box, payload, sizeof(float) * 6);
}

// The draw path's placement callback. An id that the record cannot resolve gets the identity
// matrix, so world is written in both cases; i % 5 == 0 picks elements 0, 5, 10 and 15, the
// diagonal.
void PlaceClutterInstance(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    if (!ClutterVisInstanceTransform(vis.record, id, world))
        for (int i = 0; i < 16; ++i)
            world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

} // namespace

// Scales, then rotates about x, y and z in that order, then moves. With scale 2 and a quarter turn
// about z (cosine 0, sine 1), the local point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), and
// then the position is added.
void ClutterInstanceMatrix(const ClutterInstance& instance, float out[16])
{
    const float s = instance.scale;
    float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    const float cx = instance.cosine[0], sx = instance.sine[0];
    const float cy = instance.cosine[1], sy = instance.sine[1];
    const float cz = instance.cosine[2], sz = instance.sine[2];
    const float rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    const float rz[16] = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MultiplyInto(m, m, rx);
    MultiplyInto(m, m, ry);
    MultiplyInto(m, m, rz);
    // The translation is written after the products; put in earlier, it would be rotated along
    // with the model.
    m[12] = instance.x;
    m[13] = instance.y;
    m[14] = instance.height;
    std::memcpy(out, m, sizeof(m));
}

// The upper 16 bits of the id index the copies in the record; the lower 16 are ignored here.
// Returns false and leaves out untouched for a null record, one of another class, or an index at
// or past count, which is zero until the copies have been applied.
bool ClutterVisInstanceTransform(const void* vis, uint32_t instanceId, float out[16])
{
    const auto* record = static_cast<const ClutterVisRecord*>(vis);
    if (!record || record->visClass != kClutterVisClass || (instanceId >> 16) >= record->count)
        return false;
    ClutterInstanceMatrix(record->Instances()[instanceId >> 16], out);
    return true;
}

const Graphics::ModelVisDefinition& ClutterVisDefinition()
{
    // Built once, on first use, and shared by all clutter vises; the language makes this
    // initialisation wait-safe when several workers arrive together.
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceClutterInstance;
        // Each draw carries its plant's placement, which the model path draws it by.
        definition.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
        return definition;
    }();
    return s_definition;
}

// The model query used when the services supply none. Info is reset first, so an early return
// leaves it at its defaults.
void DescribeClutterModel(const ModelLibrary* library, const BLP::PackageEntryRef* model, ClutterModelInfo& info)
{
    info = ClutterModelInfo{};
    // The reference has to be the very object the library finds under its hash, not just one with
    // an equal name, before it is treated as the header of a ModelEntry.
    if (!library || !model || library->FindEntryByHash(model->m_nNameHash) != model)
        return;
    const ModelEntry* entry = ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(model));
    std::memcpy(info.reference, model, std::min(sizeof(info.reference), sizeof(BLP::PackageEntryRef)));
    info.modelCount = ModelLibrary::GetModelCount(*entry);
    info.drawData = entry->m_pDrawData;
    // Stays null for a model without fog-of-war draws; the job then falls back to the model count
    // for the batch count.
    info.fowMesh = ModelLibrary::GetFOWDrawCount(*entry) != 0 ? entry->m_pFOWDrawData : nullptr;
    info.hasMeshes = entry->m_pDrawData && !entry->m_pDrawData->m_Draws.Empty();
    // The union of the boxes of all the entry's models. An entry without boxes keeps the default
    // box in info.
    if (entry->m_pBoundingBoxes && entry->m_nModelCount > 0)
    {
        const ZhqBoundBox& first = entry->m_pBoundingBoxes[0];
        float box[6] = {first.m_v3Min.x, first.m_v3Min.y, first.m_v3Min.z,
                        first.m_v3Max.x, first.m_v3Max.y, first.m_v3Max.z};
        for (uint32_t i = 1; i < entry->m_nModelCount; ++i)
        {
            const ZhqBoundBox& b = entry->m_pBoundingBoxes[i];
            const float next[6] = {b.m_v3Min.x, b.m_v3Min.y, b.m_v3Min.z, b.m_v3Max.x, b.m_v3Max.y, b.m_v3Max.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                box[axis] = std::min(box[axis], next[axis]);
                box[3 + axis] = std::max(box[3 + axis], next[3 + axis]);
            }
        }
        std::memcpy(info.box, box, sizeof(box));
    }
}

void ClutterPatchJob::Execute(int32_t workerIndex)
{
    // A negative worker index is treated as worker 0, because the calls below take it unsigned.
    RunClutterPatchJob(*system, *patch, frameTime, static_cast<uint32_t>(std::max(0, workerIndex)));
}

// One run either steps the fades and keeps the visuals, or goes on to remove and rebuild them. It
// writes to the patch throughout, so two runs must not share a patch at the same time.
void RunClutterPatchJob(ClutterSystem& system, ClutterPatch& patch, float frameTime, uint32_t worker)
{
    const ClutterServices& services = system.GetServices();
    Graphics::ModelVisSystem* models = services.models;
    Graphics::FOWMeshVisSystem* fogMeshes = services.fogMeshes;
    DecalManager& decals = system.GetDecals();

    // 1 and 2: the fades.
    bool advanced = false;
    if (patch.modelFade.active)
    {
        advanced = true;
        patch.modelFade.Advance(frameTime);
        if (patch.modelFade.finished)
        {
            patch.modelFade.active = false;
            // Only a fade that ended at zero takes its vis down. One that ended at another value
            // keeps the vis and still passes on that last value below.
            if (patch.modelFade.value == 0.0f && patch.modelVis)
            {
                models->DestroyVis(worker, patch.modelVis, VIS_SOURCE_LOCATION);
                patch.modelVis = nullptr;
            }
        }
        if (patch.modelVis)
            models->SetInstanceScalar(worker, patch.modelVis, patch.modelFade.value, VIS_SOURCE_LOCATION);
    }
    if (patch.fowFade.active)
    {
        advanced = true;
        patch.fowFade.Advance(frameTime);
        if (patch.fowFade.finished)
        {
            patch.fowFade.active = false;
            if (patch.fowFade.value == 0.0f && patch.fowVis)
            {
                fogMeshes->DestroyVis(patch.fowVis, worker, VIS_SOURCE_LOCATION);
                patch.fowVis = nullptr;
            }
        }
        if (patch.fowVis)
            fogMeshes->SetInstanceScalar(worker, patch.fowVis, patch.fowFade.value, VIS_SOURCE_LOCATION);
    }
    // Read after both advances, so a fade that ended in this run no longer counts. The generation
    // below relies on it too.
    const bool fading = patch.modelFade.active || patch.fowFade.active;
    patch.Set(kClutterPatchPending, fading && patch.Has(kClutterPatchEnabled));
    // A run that moved a fade is done if a visual is left and nothing asked for new clutter. If
    // the fade just removed the last visual, or no fade was active, the run continues to the
    // rebuild.
    if (advanced && (patch.modelVis || patch.fowVis || patch.decals) && !patch.Has(kClutterPatchDirty))
        return;

    // 5: the last generation's visuals go.
    patch.instanceCount = 0;
    patch.decalCount = 0;
    if (patch.modelVis)
        models->DestroyVis(worker, patch.modelVis, VIS_SOURCE_LOCATION);
    if (patch.fowVis)
        fogMeshes->DestroyVis(patch.fowVis, worker, VIS_SOURCE_LOCATION);
    if (patch.decals)
        decals.RemoveDecalSet(worker, patch.decals);
    // These must be null before the rebuild: the vis and decals are created only when there is
    // something to show, and the later tests of modelVis would otherwise post to a destroyed vis.
    patch.modelVis = patch.fowVis = nullptr;
    patch.decals = nullptr;
    // Cleared before the checks below, so a patch that is disabled, removed or without a set ends
    // up empty and not dirty.
    patch.Set(kClutterPatchDirty, false);
    // A patch whose set left the art is not generated until it finds one again. The set is
    // looked up by id: a pointer kept from before a reload of the art would be stale.
    if (!patch.Has(kClutterPatchEnabled) || patch.Has(kClutterPatchRemoved) || !patch.set)
        return;
    const FoliageSet* own = system.FindSet(patch.setId);
    if (!own)
        return;

    // 7: generation.
    ClutterGeneratorContext context;
    context.geometry = &system.GetGeometry();
    context.mapSpan2 = system.GetMapSpan2();
    context.detail = system.GetDetail();
    context.set = FoliageSetForDetail(own, context.detail);
    context.mode = patch.mode;
    context.shape = patch.shape;
    context.seed = patch.seed;
    context.heights = system.GetCreateInfo().heights;
    context.fog = system.GetCreateInfo().fog;
    context.blockers = services.blockers;
    context.wrapX = system.Wraps();
    ClutterGeneratorRun& run = ThreadRun();
    ClutterGenerator::Generate(context, run);
    // Bounds of the candidates, including those rejected later, so they can reach beyond the
    // instances drawn. Without candidates min stays above max.
    patch.bounds[0] = run.bounds.m_v2Min.x;
    patch.bounds[1] = run.bounds.m_v2Min.y;
    patch.bounds[2] = run.bounds.m_v2Max.x;
    patch.bounds[3] = run.bounds.m_v2Max.y;

    // 8 and 9: what each instance is drawn by, the box and the counts.
    const FoliagePlantGroup& group = context.set->Group(context.detail);
    const ClutterModelQuery query = services.modelQuery ? services.modelQuery : &DescribeClutterModel;
    ClutterModelInfo info[kFoliageMaxPlants];
    const ModelLibrary* library = services.definitions ? services.definitions->GetModelLibrary() : nullptr;
    for (uint32_t p = 0; p < group.plantCount && p < kFoliageMaxPlants; ++p)
    {
        query(library, group.plants[p].model, info[p]);
        // A query may supply its own visModel; otherwise it is looked up by draw data. The record
        // loop dereferences it for visible instances, which is why hasMeshes is tied to it next.
        if (!info[p].visModel)
            info[p].visModel =
                system.GetVisModels().Find(static_cast<const ZhqModel::ModelDrawData*>(info[p].drawData));
        // A model the vises cannot read has nothing to draw.
        info[p].hasMeshes = info[p].hasMeshes && info[p].visModel;
    }
    const uint32_t count = std::min<uint32_t>(run.count, kClutterMaxCandidates);
    constexpr float kHuge = std::numeric_limits<float>::max();
    // Starts inside out, so the first corner sets both ends. If no instance has meshes it stays
    // that way, and the test after the loop turns it into a zero box.
    float box[6] = {kHuge, kHuge, kHuge, -kHuge, -kHuge, -kHuge};
    uint32_t visible = 0, revealed = 0, decalTotal = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A plant index outside the group falls back to plant 0. The loops below repeat the same
        // choice and must stay in step with it.
        const uint32_t plant = run.plants[i] < group.plantCount ? run.plants[i] : 0;
        const ClutterModelInfo& model = info[plant];
        // A reference into the run, so the edits reach the later loops. Visible and revealed size
        // the buffers those loops fill by testing the same bits; changing a bit after this loop
        // would make them write too many or too few records.
        uint8_t& bits = run.visibility[i];
        // During a fade the fog result is overridden and both visuals receive the instances, as
        // far as their models allow.
        if (fading)
            bits = kClutterVisible | kClutterRevealed;
        if (!model.hasMeshes)
            bits &= static_cast<uint8_t>(~kClutterVisible);
        if (model.modelCount == 0)
            bits &= static_cast<uint8_t>(~kClutterRevealed);
        // The box takes in instances with meshes even when they are not visible now.
        if (model.hasMeshes)
        {
            float matrix[16];
            ClutterInstanceMatrix(run.instances[i], matrix);
            ExtendBox(box, matrix, model.box);
        }
        visible += (bits & kClutterVisible) != 0;
        revealed += (bits & kClutterRevealed) != 0;
        if (group.plants[plant].ShowsDecal())
            decalTotal += model.decalCount;
    }
    if (box[0] > box[3])
        std::fill(std::begin(box), std::end(box), 0.0f);
    patch.instanceCount = static_cast<uint16_t>(count);
    // Clamped to fit the 16-bit field; the decal set itself is created with the full total.
    patch.decalCount = static_cast<uint16_t>(std::min<uint32_t>(decalTotal, 0xFFFF));

    // 10: the model vis of the visible instances.
    if (visible > 0 && models)
    {
        // Rounds the copies up to a multiple of 16 bytes: 3 instances give 120, plus 15 is 135,
        // masked to 128.
        const uint32_t copyBytes = (visible * static_cast<uint32_t>(sizeof(ClutterInstance)) + 15) & ~15u;
        const uint32_t recordBytes = static_cast<uint32_t>(sizeof(ClutterVisRecord)) + copyBytes;
        patch.modelVis = models->CreateVis(worker, recordBytes, nullptr, {nullptr, &InitClutterVis},
                                           &ClutterVisDefinition(), recordBytes);
    }
    if (patch.modelVis)
    {
        // Packs the visible instances without gaps. Their order here defines n, the index the ids
        // below carry, so the loops must walk the instances in the same order.
        if (auto* copies = static_cast<ClutterInstance*>(
                models->PostToRecord(worker, patch.modelVis, Graphics::MakeVisCallbacks(&ApplyCopyInstances),
                                     visible * static_cast<uint32_t>(sizeof(ClutterInstance)), VIS_SOURCE_LOCATION)))
            for (uint32_t i = 0, n = 0; i < count; ++i)
                if (run.visibility[i] & kClutterVisible)
                    copies[n++] = run.instances[i];
        if (void* bounds = models->PostToRecord(worker, patch.modelVis, Graphics::MakeVisCallbacks(&ApplySetBounds),
                                                sizeof(box), VIS_SOURCE_LOCATION))
            std::memcpy(bounds, box, sizeof(box));
        if (Graphics::ModelVisInstanceInput* records =
                models->AddInstances(worker, patch.modelVis, visible, VIS_SOURCE_LOCATION))
            for (uint32_t i = 0, n = 0; i < count; ++i)
                if (run.visibility[i] & kClutterVisible)
                {
                    const ClutterModelInfo& model = info[run.plants[i] < group.plantCount ? run.plants[i] : 0];
                    Graphics::ModelVisInstanceInput& record = records[n];
                    record.model = &model.visModel->model;
                    record.binding = &model.visModel->binding;
                    // The upper half is the place among the visible copies, the lower half the
                    // index in the run: if instances 0, 2 and 5 are visible, their ids are 0x0,
                    // 0x10002 and 0x20005. At most 512 instances exist, so both halves fit in 16
                    // bits.
                    record.id = n << 16 | i;
                    record.meshMask = ~0u;
                    ++n;
                }
        // Idle animations are requested only when the model fade is not running; otherwise the new
        // vis takes up the fade's current value.
        if (!patch.modelFade.active)
        {
            // The same idle phases for every patch: the sequence always starts from seed 0.
            Math::TinyMT phases(0);
            for (uint32_t i = 0, n = 0; i < count; ++i)
                if (run.visibility[i] & kClutterVisible)
                {
                    ZhqModelFramework::AnimationRequest request;
                    request.Init(WorldViewNames::kClutterRequest.state, WorldViewNames::kClutterRequest.name);
                    request.nFlags |= kAnimationRequestFlags;
                    // One number is drawn per visible instance, so a change in which instances are
                    // visible shifts the phases of those after it.
                    request.fChoice = phases.NextFloat();
                    models->RequestAnimation(worker, patch.modelVis, n << 16 | i, request, 0, VIS_SOURCE_LOCATION);
                    ++n;
                }
        }
        else
            models->SetInstanceScalar(worker, patch.modelVis, patch.modelFade.value, VIS_SOURCE_LOCATION);
    }

    // 11: the fog-of-war meshes of the revealed instances.
    if (revealed > 0 && fogMeshes)
    {
        patch.fowVis = fogMeshes->CreateVis(worker);
        if (Graphics::FOWMeshInstance* records =
                fogMeshes->SetInstances(worker, patch.fowVis, revealed, VIS_SOURCE_LOCATION))
            for (uint32_t i = 0, n = 0; i < count; ++i)
                if (run.visibility[i] & kClutterRevealed)
                {
                    const ClutterModelInfo& model = info[run.plants[i] < group.plantCount ? run.plants[i] : 0];
                    Graphics::FOWMeshInstance& record = records[n++];
                    // Clears the fields that are not set below, since the returned records are
                    // written field by field.
                    std::memset(&record, 0, sizeof(record));
                    ClutterInstanceMatrix(run.instances[i], record.matrix);
                    // Every runtime batch of the model's mesh; without one the instance holds
                    // the model count so that it stays for the fade.
                    record.mesh = model.fowMesh;
                    record.batchCount = model.fowMesh ? model.fowMesh->nDrawRecords : model.modelCount;
                    record.batchMask = kAllBatches;
                }
        if (patch.fowFade.active)
            fogMeshes->SetInstanceScalar(worker, patch.fowVis, patch.fowFade.value, VIS_SOURCE_LOCATION);
    }

    // 12: decals, for drawn and undrawn instances alike.
    if (decalTotal > 0)
    {
        // The total was summed under the same condition the loop applies, so the sets placed add
        // up to what is requested here. A null set ends the loop at once.
        patch.decals = decals.CreateDecalSet(worker, decalTotal, 0xFFFFFFFFu);
        for (uint32_t i = 0; patch.decals && i < count; ++i)
        {
            const uint32_t plant = run.plants[i] < group.plantCount ? run.plants[i] : 0;
            const ClutterModelInfo& model = info[plant];
            if (!group.plants[plant].ShowsDecal() || model.decalCount == 0)
                continue;
            const ClutterInstance& instance = run.instances[i];
            DecalPlacement placement = {};
            placement.offset[0] = instance.x;
            placement.offset[1] = instance.y;
            // Only the turn about z is passed on; the tilts about x and y have no place in the
            // decal's flat placement.
            placement.sine = instance.sine[2];
            placement.cosine = instance.cosine[2];
            placement.scale = instance.scale;
            decals.SetDecals(worker, patch.decals, placement, model.decals, model.decalCount);
        }
    }
}
