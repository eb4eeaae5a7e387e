/*
 * Draws natural wonders and river sources, each as a model vis where its plots are visible and as
 * a fog mesh vis where they are only revealed, with fades between the two, and puts their decals
 * into a chain store. Setup builds the model list and the plot grids, and adding a wonder takes a
 * record and enters it in a grid. Visibility, player and art changes set targets and queue the
 * record. Update runs one job per queued record, places decals meanwhile, waits for the jobs, and
 * drops records whose fades are over.
 */
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Platform/Jobs/JobManager.h"
#include "ModelKit/ModelKit.h"
#include "Terrain/TerrainDecalChainStore.h"
#include "ZhqModelFramework/TerrainAssetModels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace WorldView
{
namespace
{
constexpr uint32_t kAllBatches = 0xFFFF;
constexpr uint64_t kUpdateJobWord = 18;
constexpr uint32_t kWonderVisClass = 0xD1u;
constexpr float kPivotBox = 32.0f;

// The wonder's model vis record: a header, the bounds of its instances, the plot positions,
// then one world transform per instance.
struct alignas(16) WonderVisRecord
{
    void* owner;
    uint32_t visClass;
    uint32_t size;
    float box[6];
    uint32_t count;
    uint32_t reserved;
    float plotPositions[2][8]; // four (x, y) pairs each
    float (*Transforms())[16] { return reinterpret_cast<float(*)[16]>(this + 1); }
};
// 48 bytes of header and bounds plus 64 of plot positions. The size is a multiple of 16, so the
// transforms placed right behind keep that alignment.
static_assert(sizeof(WonderVisRecord) == 112);

// The size kept here covers the whole record, header included, because ApplyCopyTransforms takes
// the header off again to find its room. A count of 0 makes PlaceWonderInstance use the identity
// until transforms arrive.
void InitWonderVis(void*, uint32_t, void* vis, const void*, uint32_t extra)
{
    auto* record = static_cast<WonderVisRecord*>(vis);
    record->visClass = kWonderVisClass;
    record->size = extra;
    std::fill(std::begin(record->box), std::end(record->box), 0.0f);
    record->count = 0;
}

void ApplyCopyTransforms(uint32_t, void* vis, void* payload, uint32_t size, const Graphics::VisSourceLocation*)
{
    auto* record = static_cast<WonderVisRecord*>(vis);
    // A transform is 64 bytes: a record of 304 bytes has room for (304 - 112) / 64 = 3. The
    // payload is cut to that room, so the copy cannot run past the record.
    const uint32_t room = (record->size - static_cast<uint32_t>(sizeof(WonderVisRecord))) / (16 * sizeof(float));
    record->count = std::min<uint32_t>(size / (16 * sizeof(float)), room);
    std::memcpy(record->Transforms(), payload, record->count * 16 * sizeof(float));
}

void ApplySetBounds(uint32_t, void* vis, void* payload, uint32_t, const Graphics::VisSourceLocation*)
{
    std::memcpy(static_cast<WonderVisRecord*>(vis)->box, payload, sizeof(float) * 6);
}

void ApplyPlotPositions(uint32_t, void* vis, void* payload, uint32_t, const Graphics::VisSourceLocation*)
{
    std::memcpy(static_cast<WonderVisRecord*>(vis)->plotPositions, payload, sizeof(WonderVisRecord::plotPositions));
}

// An instance stands where its transform in the record says (n = id >> 16).
void PlaceWonderInstance(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    // The upper half of the id indexes the transforms. An index past the count, or a vis without a
    // record, gets the identity: elements 0, 5, 10 and 15 are 1.
    auto* record = static_cast<WonderVisRecord*>(vis.record);
    if (record && (id >> 16) < record->count)
        std::memcpy(world, record->Transforms()[id >> 16], 16 * sizeof(float));
    else
        for (int i = 0; i < 16; ++i)
            world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

const Graphics::ModelVisDefinition& WonderVisDefinition()
{
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceWonderInstance;
        return definition;
    }();
    return s_definition;
}

// out = a x b (rows).
void Multiply(const float a[16], const float b[16], float out[16])
{
    // Worked out in a local first, so out may be one of the inputs, as in PlaceDecals.
    float m[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r * 4 + c] =
                a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] + a[r * 4 + 3] * b[12 + c];
    std::memcpy(out, m, sizeof m);
}

void Translation(float x, float y, float z, float out[16])
{
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    std::memcpy(out, m, sizeof m);
}

// The cast to int32_t brings back the sign of a negative column. The wider result leaves room for
// the wrap arithmetic in Cell and AddRecord.
int64_t KeyX(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}
int64_t KeyY(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
}

void RestAll(NaturalWonderContext::Record& record)
{
    record.modelFade.Start(0.0f, 0.0f, 0.0f, 0.0f, false);
    record.meshFade.Start(0.0f, 0.0f, 0.0f, 0.0f, false);
}
} // namespace

void NaturalWonderContext::UpdateJob::Execute(int32_t worker)
{
    // A negative worker number counts as worker 0; cast directly it would become a huge index.
    owner->RunUpdate(*record, static_cast<uint32_t>(std::max(worker, 0)));
}

// Takes over the plots' targets, steps both fades, then either leaves the vises standing or builds
// them again. Bit i of changed stands for plot i. It runs as a job beside those of other records,
// so it may write only to its own record, and the shared model and attachment lists must not
// change until Update has waited.
void NaturalWonderContext::RunUpdate(Record& w, uint32_t worker)
{
    uint32_t changed = 0;
    for (uint32_t i = 0; i < w.plotCount; ++i)
        if (w.plots[i].current != w.plots[i].target)
        {
            w.plots[i].current = w.plots[i].target;
            changed |= 1u << i;
        }
    Graphics::ModelVisSystem* models = m_Services.models;
    Graphics::FOWMeshVisSystem* fogMeshes = m_Services.fogMeshes;
    const auto advance = [&](FadeValue& fade, std::vector<uint32_t>& tags, Graphics::VisRef vis, bool modelKind) {
        if (!fade.active)
            return;
        fade.Advance(w.dt);
        // The fog mesh call takes the value as raw bits: 1.0f goes over as 0x3F800000.
        const uint32_t value = std::bit_cast<uint32_t>(fade.value);
        for (const uint32_t tag : tags)
        {
            if (modelKind && models && vis)
                SetModelOpacity(*models, w, tag, fade.value, worker);
            else if (!modelKind && fogMeshes && vis)
                fogMeshes->SetInstanceValueByTag(worker, vis, tag, value, VIS_SOURCE_LOCATION);
        }
        // Checked after the loop above, so the tagged instances still receive the end value before
        // their tags are dropped.
        if (fade.finished)
        {
            fade.active = 0;
            tags.clear();
        }
    };
    advance(w.modelFade, w.fadingModels, w.modelVis, true);
    advance(w.meshFade, w.fadingMeshes, w.meshVis, false);
    // A change places the vises again at once, the changed plots' instances fading; while the
    // fades run the vises stay and take the values.
    if (changed == 0 && (w.modelFade.active || w.meshFade.active) && (w.modelVis || w.meshVis))
        return;
    // Reached when a plot changed, when no fade is running, or when neither vis exists. The
    // rebuild at the end of the fades is what removes the side that faded out, as only the current
    // visibility counts then.
    DestroyVises(w, worker);
    if (w.model >= 0 && static_cast<size_t>(w.model) < m_Models.size())
        PlaceVises(w, changed, worker);
}

// The tags and ids name instances inside these vises, so they are dropped together with them;
// PlaceVises fills them again.
void NaturalWonderContext::DestroyVises(Record& w, uint32_t worker)
{
    if (w.modelVis && m_Services.models)
        m_Services.models->DestroyVis(worker, w.modelVis, VIS_SOURCE_LOCATION);
    if (w.meshVis && m_Services.fogMeshes)
        m_Services.fogMeshes->DestroyVis(w.meshVis, worker, VIS_SOURCE_LOCATION);
    w.modelVis = nullptr;
    w.meshVis = nullptr;
    w.fadingModels.clear();
    w.fadingMeshes.clear();
    w.modelIds.clear();
}

bool NaturalWonderContext::GetVisPlotPositions(const void* record, float out[2][8])
{
    // The class word is read before anything else is believed, so a model vis record of another
    // kind gives false and leaves out untouched.
    const auto* wonder = static_cast<const WonderVisRecord*>(record);
    if (!wonder || wonder->visClass != kWonderVisClass)
        return false;
    std::memcpy(out, wonder->plotPositions, sizeof(wonder->plotPositions));
    return true;
}

// Model instances are addressed by their full id, while the fades keep only the attachment tag
// from its low 16 bits. The ids made in PlaceVises are therefore searched for the tag.
void NaturalWonderContext::SetModelOpacity(Graphics::ModelVisSystem& models, const Record& w, uint32_t tag, float value,
                                           uint32_t worker)
{
    for (const uint32_t id : w.modelIds)
        if ((id & 0xFFFFu) == tag)
            models.SetInstanceOpacity(worker, w.modelVis, id, value, VIS_SOURCE_LOCATION);
}

const Graphics::ModelVisDrawDataModel* NaturalWonderContext::VisModelOf(const Attachment& a)
{
    // A lookup given by the services takes the place of the model library entirely, and may itself
    // give null.
    if (m_Services.visModel)
        return m_Services.visModel(m_Services.visModelUser, a.model, a.index);
    // Only a model library's entry may be read as a model entry (the terrain asset manager's
    // handler is one: a terrain asset's own instance i draws the entry's model i).
    if (!a.model || !a.model->m_pRecord || !dynamic_cast<ModelLibrary*>(a.model->m_pRecord->m_pLibrary))
        return nullptr;
    const ::ModelEntry* entry = ::ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(a.model));
    // An entry can lack its draw data or have fewer models than the attachment's index asks for;
    // both count as no model.
    if (!entry || !entry->m_pDrawData || a.index >= entry->m_nModelCount)
        return nullptr;
    return m_VisModels.Find(entry->m_pDrawData + a.index);
}

const ::FOWMeshVisSystem::FOWMeshDrawData* NaturalWonderContext::FogMeshOf(const Attachment& a) const
{
    // An attachment's model may be a terrain asset rather than a model library entry, so its
    // mesh data is only what the query finds: read as an entry it could be any memory.
    return m_Services.fogMesh ? m_Services.fogMesh(m_Services.fogMeshUser, a.model) : nullptr;
}

// Gives 0 without an initialised sampler or for a position that is not finite, so the sampler is
// never asked about either.
float NaturalWonderContext::HeightAt(float x, float y) const
{
    if (!m_Services.heights || !m_Services.heights->IsInitialized() || !std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    ZhqVector2 position(x, y);
    return m_Services.heights->GetHeightAt(position);
}

// Takes axial coordinates, not map columns. The third cube coordinate follows from the other two,
// as the three add up to 0: (2, 3) has s = -5.
void NaturalWonderContext::HexPosition(int32_t hexQ, int32_t hexR, float& x, float& y) const
{
    const float q = static_cast<float>(hexQ), r = static_cast<float>(hexR), s = -q - r;
    const float(&m)[4][4] = m_fHexToWorld;
    x = q * m[0][0] + r * m[1][0] + s * m[2][0] + m[3][0];
    y = q * m[0][1] + r * m[1][1] + s * m[2][1] + m[3][1];
}

float NaturalWonderContext::WorldWidth() const
{
    if (m_Services.heights && m_Services.heights->IsInitialized())
    {
        float minX, minY, maxX, maxY;
        m_Services.heights->GetBounds(minX, minY, maxX, maxY);
        return maxX - minX;
    }
    // One column step of the hex layout per plot.
    const float(&m)[4][4] = m_fHexToWorld;
    // One column to the right raises q by 1 and lowers s by 1, so a step is row 0 minus row 2 of
    // the matrix.
    return static_cast<float>(m_iWidth) * (m[0][0] - m[2][0]);
}

// Turns the attachment about the wonder's origin in steps of 60 degrees, then moves it to the
// anchor plot. With row vectors the rotation is the right-hand factor, so the attachment's own
// offset turns too. An offset of (10, 0) at rotation 3 ends up at (-10, 0) from the anchor.
void NaturalWonderContext::PlaceAttachment(const Record& w, const Attachment& a, float out[16]) const
{
    const float angle = static_cast<float>(w.rotation) * std::numbers::pi_v<float> / 3.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float rotation[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Multiply(a.transform, rotation, out);
    float x, y;
    HexPosition(w.q, w.r, x, y);
    // An attachment that follows the terrain takes the height under its own turned position; the
    // others share the height at the anchor plot. Either is added to the attachment's own z, so
    // out[12] and out[13] must still be offsets here.
    const float z = (a.flags & kFollowTerrain) ? HeightAt(out[12] + x, out[13] + y) : HeightAt(x, y);
    out[12] += x;
    out[13] += y;
    out[14] += z;
}

// Decides which plot's visibility an attachment takes. On a wrapping map the position is also
// tried one world width to either side: with a width of 100, an attachment at x = 101 is at
// distance 0 from a plot at x = 1. On a tie the earlier plot is kept.
uint32_t NaturalWonderContext::NearestPlot(const Record& w, float x, float y) const
{
    const float width = WorldWidth();
    uint32_t best = 0;
    float bestDistance = INFINITY;
    for (uint32_t i = 0; i < w.plotCount; ++i)
    {
        float px, py;
        HexPosition(w.plots[i].x - (w.plots[i].y >> 1), w.plots[i].y, px, py);
        for (const float shift : {0.0f, -width, width})
        {
            if (shift != 0.0f && !m_bWrap)
                continue;
            const float dx = x + shift - px, dy = y - py;
            const float d = dx * dx + dy * dy;
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
    }
    return best;
}

// Sorts the model's attachments by the visibility of their nearest plot: 2 goes to the model vis,
// 1 to the fog mesh vis. One on a plot that has just changed goes to each side whose fade is
// running, so a plot turning from 1 to 2 is drawn by both during the fade. The caller has checked
// w.model and destroyed the old vises.
void NaturalWonderContext::PlaceVises(Record& w, uint32_t changed, uint32_t worker)
{
    const ModelEntry& entry = m_Models[static_cast<size_t>(w.model)];
    // The range is clamped to the list, because SetModelList takes entries and attachments as
    // given.
    const size_t first = std::min<size_t>(entry.firstAttachment, m_Attachments.size());
    const size_t end = std::min<size_t>(first + entry.attachmentCount, m_Attachments.size());
    struct Placed
    {
        float transform[16];
        uint32_t attachment;
        uint8_t visibility;
        bool changed;
    };
    std::vector<Placed> placed;
    placed.reserve(end - first);
    uint32_t m = 0, j = 0;
    for (size_t a = first; a < end; ++a)
    {
        Placed p{};
        PlaceAttachment(w, m_Attachments[a], p.transform);
        const uint32_t plot = NearestPlot(w, p.transform[12], p.transform[13]);
        p.attachment = static_cast<uint32_t>(a - first);
        p.visibility = w.plots[plot].current;
        p.changed = (changed >> plot) & 1u;
        placed.push_back(p);
        // These two counts size the transforms and instance records asked for below. The loops
        // that fill them repeat the same conditions, and the two must be changed together: a
        // looser test below would write past the arrays.
        m += (p.visibility == 2 || (p.changed && w.modelFade.active)) ? 1u : 0u;
        j += (p.visibility == 1 || (p.changed && w.meshFade.active)) ? 1u : 0u;
    }

    Graphics::ModelVisSystem* models = m_Services.models;
    if (m > 0 && models)
    {
        const uint32_t bytes =
            static_cast<uint32_t>(sizeof(WonderVisRecord)) + m * 16 * static_cast<uint32_t>(sizeof(float));
        w.modelVis =
            models->CreateVis(worker, bytes, nullptr, {nullptr, &InitWonderVis}, &WonderVisDefinition(), bytes);
    }
    if (w.modelVis)
    {
        // PostToRecord hands back room for the payload, which is filled below; the callback named
        // here copies it into the record. The pointer can be null, and then the transforms are not
        // written.
        auto* transforms = static_cast<float(*)[16]>(
            models->PostToRecord(worker, w.modelVis, Graphics::MakeVisCallbacks(&ApplyCopyTransforms),
                                 m * 16 * sizeof(float), VIS_SOURCE_LOCATION));
        Graphics::ModelVisInstanceInput* records = models->AddInstances(worker, w.modelVis, m, VIS_SOURCE_LOCATION);
        float box[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
        uint32_t n = 0;
        for (const Placed& p : placed)
        {
            if (!(p.visibility == 2 || (p.changed && w.modelFade.active)))
                continue;
            const Attachment& a = m_Attachments[first + p.attachment];
            if (transforms)
                std::memcpy(transforms[n], p.transform, sizeof p.transform);
            // An instance without a model the vises read is refused when applied.
            const Graphics::ModelVisDrawDataModel* drawn = VisModelOf(a);
            // The running instance number goes above the attachment tag: instance 2 for attachment
            // 4 has the id 0x00020005. The tag is the attachment's index plus one, and n also
            // picks the transform in PlaceWonderInstance.
            const uint32_t id = n << 16 | ((p.attachment + 1) & 0xFFFFu);
            w.modelIds.push_back(id);
            if (records)
            {
                Graphics::ModelVisInstanceInput& record = records[n];
                record.model = drawn ? &drawn->model : nullptr;
                record.binding = drawn ? &drawn->binding : nullptr;
                record.id = id;
                record.meshMask = ~0u;
            }
            for (int k = 0; k < 3; ++k)
            {
                // The bounds come from the pivots alone, widened by 32 units each way to leave
                // room for the model around its pivot.
                box[k] = std::min(box[k], p.transform[12 + k] - kPivotBox);
                box[3 + k] = std::max(box[3 + k], p.transform[12 + k] + kPivotBox);
            }
            if (p.changed && w.modelFade.active)
                w.fadingModels.push_back(p.attachment + 1);
            ++n;
        }
        if (void* bounds = models->PostToRecord(worker, w.modelVis, Graphics::MakeVisCallbacks(&ApplySetBounds),
                                                sizeof(box), VIS_SOURCE_LOCATION))
            std::memcpy(bounds, box, sizeof(box));
        float positions[2][8] = {};
        for (uint32_t i = 0; i < w.plotCount && i < 8; ++i)
        {
            // Plot 5 lands in the second row at elements 2 and 3. Unused pairs stay 0.
            HexPosition(w.plots[i].x - (w.plots[i].y >> 1), w.plots[i].y, positions[i / 4][2 * (i % 4)],
                        positions[i / 4][2 * (i % 4) + 1]);
        }
        if (void* payload = models->PostToRecord(worker, w.modelVis, Graphics::MakeVisCallbacks(&ApplyPlotPositions),
                                                 sizeof positions, VIS_SOURCE_LOCATION))
            std::memcpy(payload, positions, sizeof positions);
        // New instances have not seen the fade yet, and RunUpdate stepped it before the rebuild,
        // so its present value is sent once here.
        for (const uint32_t tag : w.fadingModels)
            SetModelOpacity(*models, w, tag, w.modelFade.value, worker);
    }

    Graphics::FOWMeshVisSystem* fogMeshes = m_Services.fogMeshes;
    if (j > 0 && fogMeshes)
        w.meshVis = fogMeshes->CreateVis(worker);
    if (w.meshVis)
    {
        // Exactly j records are asked for, matching the test in the loop below. A null result
        // still lets the tags be collected.
        Graphics::FOWMeshInstance* records = fogMeshes->SetInstances(worker, w.meshVis, j, VIS_SOURCE_LOCATION);
        uint32_t n = 0;
        for (const Placed& p : placed)
        {
            if (!(p.visibility == 1 || (p.changed && w.meshFade.active)))
                continue;
            if (records)
            {
                Graphics::FOWMeshInstance& record = records[n];
                // Clears the fields that are not written below, so that they start at zero.
                std::memset(&record, 0, sizeof(record));
                std::memcpy(record.matrix, p.transform, sizeof p.transform);
                // Without a mesh the instance stays for its fade and draws nothing.
                const ::FOWMeshVisSystem::FOWMeshDrawData* mesh = FogMeshOf(m_Attachments[first + p.attachment]);
                record.mesh = mesh;
                record.batchCount = mesh ? mesh->nDrawRecords : 1;
                record.batchMask = kAllBatches;
                record.tag = p.attachment + 1;
            }
            if (p.changed && w.meshFade.active)
                w.fadingMeshes.push_back(p.attachment + 1);
            ++n;
        }
        for (const uint32_t tag : w.fadingMeshes)
            fogMeshes->SetInstanceValueByTag(worker, w.meshVis, tag, std::bit_cast<uint32_t>(w.meshFade.value),
                                             VIS_SOURCE_LOCATION);
    }
}

NaturalWonderContext::NaturalWonderContext() = default;

NaturalWonderContext::~NaturalWonderContext()
{
    // The list holds a plain pointer to the store, so the store has to leave it before the members
    // are destroyed.
    if (m_pDecalStores && m_pDecalStore)
        m_pDecalStores->Remove(m_pDecalStore.get());
    Platform::JobManager::DestroyJobSet(&m_Jobs);
}

void NaturalWonderContext::Create(TerrainDecalStoreList* stores, const DecalRect& world, int32_t columns, int32_t rows)
{
    // Calling this again replaces the store. The old one must leave its list first, or the list
    // would keep a pointer to freed memory.
    if (m_pDecalStores && m_pDecalStore)
        m_pDecalStores->Remove(m_pDecalStore.get());
    m_pDecalStore = std::make_unique<TerrainDecalChainStore>();
    m_pDecalStore->Init(world, std::max(columns, 1), std::max(rows, 1), "NaturalWonders");
    m_pDecalStores = stores;
    if (m_pDecalStores)
        m_pDecalStores->Add(m_pDecalStore.get());
}

void NaturalWonderContext::RemoveDecals(Record& w)
{
    if (m_pDecalStore && w.decals)
        m_pDecalStore->RemoveChain(w.decals);
    // The head belongs to the chain just removed; null lets PlaceDecals start a new one.
    w.decals = nullptr;
}

// Looks up the decals of each attachment's asset and adds those that belong to the attachment's
// own instance, all into one chain so that RemoveDecals can take them out together. Nothing is
// placed without a store, a query or a model in range.
void NaturalWonderContext::PlaceDecals(Record& w)
{
    if (!m_pDecalStore || !m_Services.query || w.model < 0 || static_cast<size_t>(w.model) >= m_Models.size())
        return;
    const ModelEntry& entry = m_Models[static_cast<size_t>(w.model)];
    const size_t first = std::min<size_t>(entry.firstAttachment, m_Attachments.size());
    const size_t end = std::min<size_t>(first + entry.attachmentCount, m_Attachments.size());
    float x, y;
    HexPosition(w.q, w.r, x, y);
    const float h = HeightAt(x, y);
    const float angle = static_cast<float>(w.rotation) * std::numbers::pi_v<float> / 3.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float rotation[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float anchor[16];
    Translation(x, y, h, anchor);
    for (size_t a = first; a < end; ++a)
    {
        const Attachment& attachment = m_Attachments[a];
        const ModelFramework::TerrainAssetModels* models =
            attachment.model ? m_Services.query(m_Services.queryUser, attachment.model) : nullptr;
        for (uint32_t d = 0; models && models->decals && d < models->decalCount; ++d)
        {
            const ModelFramework::TerrainAssetDecal& decal = models->decals[d];
            if (decal.instanceIndex != attachment.index)
                continue;
            float m[16];
            // Attachment first, then rotation, then the move to the anchor: the same order as in
            // PlaceAttachment, so a decal lies under its model.
            Multiply(attachment.transform, rotation, m);
            Multiply(m, anchor, m);
            // The first row's length is the scale, and dividing the row by it gives the sine and
            // cosine passed on below. A row that is zero or not finite has no direction, and its
            // decal is left out.
            const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            if (!(length > 0.0f) || !std::isfinite(length))
                continue;
            // Moved by the translation, then scaled about its centre by the x axis' length.
            const float cx = 0.5f * (decal.rect[0] + decal.rect[2]) + m[12];
            const float cy = 0.5f * (decal.rect[1] + decal.rect[3]) + m[13];
            const float hx = 0.5f * (decal.rect[2] - decal.rect[0]) * length;
            const float hy = 0.5f * (decal.rect[3] - decal.rect[1]) * length;
            const DecalRect rect{cx - hx, cy - hy, cx + hx, cy + hy};
            // The textures are handed over in the order 0, 3, 1, 2, as DecalManager does for its
            // templates.
            const TerrainDecalDesc desc{
                decal.priority, {decal.textures[0], decal.textures[3], decal.textures[1], decal.textures[2]}, 3};
            const TerrainDecalSource source{decal.vertexPool, decal.firstVertex,    decal.secondValue,
                                            decal.thirdValue, decal.indexCount / 3, decal.kind};
            // A refused decal leaves the chain as it was.
            if (TerrainChainDecalNode* head =
                    m_pDecalStore->Add(w.decals, desc, rect, m[1] / length, m[0] / length, source))
                w.decals = head;
        }
    }
}

// Lists the wonder pieces before the river sources, up to one shared limit, and gives each entry a
// contiguous range in the attachment array. Pieces without an asset are left out, so an entry's
// index is not its piece's index and records find their model by name hash. Without a query or an
// array the entries simply have no attachments.
std::vector<NaturalWonderContext::ModelEntry> NaturalWonderContext::MakeModelList(const TerrainMaterialSet& materials,
                                                                                  ModelQuery query, void* user,
                                                                                  std::vector<Attachment>* attachments)
{
    std::vector<ModelEntry> list;
    if (attachments)
        attachments->clear();
    const auto add = [&](const std::vector<TerrainPieceRecord>& pieces,
                         const std::vector<TerrainFootprint>& footprints) {
        for (size_t i = 0; i < pieces.size() && i < footprints.size() && list.size() < kMaxModelEntries; ++i)
        {
            if (!pieces[i].asset)
                continue;
            ModelEntry entry{pieces[i].asset, footprints[i].nameHash, 0, 0};
            if (attachments && query)
                if (const ModelFramework::TerrainAssetModels* models = query(user, pieces[i].asset))
                {
                    entry.firstAttachment = static_cast<uint32_t>(attachments->size());
                    AddAttachments(pieces[i].asset, *models, *attachments);
                    entry.attachmentCount = static_cast<uint32_t>(attachments->size()) - entry.firstAttachment;
                    if (entry.attachmentCount == 0)
                        entry.firstAttachment = 0;
                }
            list.push_back(entry);
        }
    };
    add(materials.GetWonderPieces(), materials.GetWonderFootprints());
    add(materials.GetRiverSources(), materials.GetRiverSourceFootprints());
    return list;
}

// Adds the asset's own instances first, then its placements. A placement is matched by name hash
// against the attachment points of the first instance's models, and the first match that can be
// placed supplies the transform.
void NaturalWonderContext::AddAttachments(const BLP::PackageEntryRef* asset,
                                          const ModelFramework::TerrainAssetModels& models,
                                          std::vector<Attachment>& attachments)
{
    // An instance's position: the translation of its first transform record.
    const auto positionOf = [](const ModelFramework::TerrainModelInstance& instance, float out[16]) {
        const float* p = instance.transforms && instance.transformCount > 0 ? instance.transforms[0].Position : nullptr;
        Translation(p ? p[0] : 0.0f, p ? p[1] : 0.0f, p ? p[2] : 0.0f, out);
    };
    for (uint32_t i = 0; models.instances && i < models.instanceCount; ++i)
    {
        Attachment a;
        positionOf(models.instances[i], a.transform);
        a.model = asset;
        // The instance number doubles as the model index: VisModelOf picks the entry's model with
        // it, and PlaceDecals matches it against a decal's instance.
        a.index = i;
        attachments.push_back(a);
    }
    const ModelFramework::TerrainModelInstance* first =
        models.instances && models.instanceCount > 0 ? &models.instances[0] : nullptr;
    // Made once for the largest skeleton and reused for each point.
    ModelFramework::RestPoseBuffer pose(ModelFramework::GetLargestBoneCount(models));
    for (uint32_t p = 0; models.placements && p < models.placementCount; ++p)
    {
        const ModelFramework::TerrainPlacement& placement = models.placements[p];
        if (!placement.asset)
            continue; // its handler or entry was not found
        Attachment a;
        a.model = placement.asset;
        bool found = false, examined = false;
        for (uint32_t m = 0; first && first->models && m < first->modelCount && !found; ++m)
        {
            const ModelFramework::TerrainAssetModel& model = first->models[m];
            for (uint32_t k = 0; model.points && k < model.pointCount && !found; ++k)
            {
                examined = true;
                const ModelFramework::TerrainAttachmentPoint& point = model.points[k];
                if (point.idHash != placement.nameHash)
                    continue;
                float bone[16];
                // The matrix index comes from the asset's data, so it is checked against the count
                // before use. A missing skeleton or bone counts as a failed match as well.
                if (point.matrix >= models.matrixCount || !models.matrices || !model.skeleton ||
                    !pose.GetBoneMatrix(*model.skeleton, point.bone, bone))
                    continue; // a point that cannot be placed: the search goes on
                // The point's own matrix applies first and the bone's rest pose carries it into
                // model space, so the order of the factors matters.
                Multiply(models.matrices[point.matrix], bone, a.transform);
                found = true;
            }
        }
        if (found)
            a.flags = examined && placement.pivotHeight ? kFollowTerrain : 0;
        else
        {
            // No point of that name: where the asset's first instance stands, on the terrain.
            if (first)
                positionOf(*first, a.transform);
            a.flags = kFollowTerrain;
        }
        attachments.push_back(a);
    }
}

void NaturalWonderContext::SetModelList(std::vector<ModelEntry> entries, std::vector<Attachment> attachments)
{
    // Only the entries are cut; their ranges still refer to the attachment list, which is taken
    // whole.
    if (entries.size() > kMaxModelEntries)
        entries.resize(kMaxModelEntries);
    m_Models = std::move(entries);
    m_Attachments = std::move(attachments);
}

// Sizes both grids to the map, one cell per plot, and builds the model list. The services must be
// set before this, as the list takes its attachments through their query.
void NaturalWonderContext::Setup(const WorldInfo& info, const TerrainMaterialSet* materials)
{
    m_uFlags |= kCreated;
    m_iWidth = std::max(info.mapWidth, 0);
    m_iHeight = std::max(info.mapHeight, 0);
    m_bWrap = info.wrapX;
    const size_t cells = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    m_Wonders.assign(cells, nullptr);
    m_RiverSources.assign(cells, nullptr);
    std::memcpy(m_fHexToWorld, info.hexToWorld, sizeof m_fHexToWorld);
    m_pMaterials = materials;
    m_Models.clear();
    m_Attachments.clear();
    if (materials)
        m_Models = MakeModelList(*materials, m_Services.query, m_Services.queryUser, &m_Attachments);
}

// Waits first, because a running job still writes to its record. The vises go next, while the
// records that name them exist, and the blocks are freed only after that.
void NaturalWonderContext::Shutdown()
{
    Platform::JobManager::Wait(&m_Jobs);
    ForEachRecord([&](Record& w) { DestroyVises(w, 0); });
    if (m_pDecalStore)
        m_pDecalStore->Clear();
    if (m_pDecalStores && m_pDecalStore)
        m_pDecalStores->Remove(m_pDecalStore.get());
    m_pDecalStores = nullptr;
    m_pDecalStore.reset();
    m_uFlags &= static_cast<uint8_t>(~(kCreated | kActive));
    m_Active.clear();
    m_Blocks.clear();
    m_uUsed = 0;
    m_Wonders.clear();
    m_RiverSources.clear();
    m_Models.clear();
    m_Attachments.clear();
    m_pMaterials = nullptr;
    m_iWidth = m_iHeight = 0;
}

NaturalWonderContext::Record** NaturalWonderContext::Cell(std::vector<Record*>& grid, int64_t x, int64_t y)
{
    return const_cast<Record**>(std::as_const(*this).Cell(grid, x, y));
}

// Finds the grid cell of a plot, or null off the map. Callers subtract the start of the grid from
// the result to get the plot's index, so the pointer must refer into the vector that was passed
// in.
NaturalWonderContext::Record* const* NaturalWonderContext::Cell(const std::vector<Record*>& grid, int64_t x,
                                                                int64_t y) const
{
    if (m_iWidth <= 0 || y < 0 || y >= m_iHeight || grid.empty())
        return nullptr;
    // The remainder of a negative number is negative in C++, hence the added width: column -1 on a
    // map 10 wide becomes 9. Rows never wrap.
    if (m_bWrap)
        x = ((x % m_iWidth) + m_iWidth) % m_iWidth;
    if (x < 0 || x >= m_iWidth)
        return nullptr;
    return &grid[static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
}

const NaturalWonderContext::Record* NaturalWonderContext::GetWonderAt(int64_t x, int64_t y, bool riverSource) const
{
    Record* const* cell = Cell(riverSource ? m_RiverSources : m_Wonders, x, y);
    return cell ? *cell : nullptr;
}

int32_t NaturalWonderContext::FindModel(uint32_t nameHash) const
{
    for (size_t i = 0; i < m_Models.size(); ++i)
        if (m_Models[i].nameHash == nameHash)
            return static_cast<int32_t>(i);
    return -1;
}

// Records live until the shutdown frees them all, so they are taken in order.
NaturalWonderContext::Record* NaturalWonderContext::TakeRecord()
{
    // True for the very first record too, when both sides are 0. Grids, jobs and m_Active hold
    // plain pointers to records, which stay valid because growing m_Blocks moves the pointers to
    // the blocks and not the records.
    if (m_uUsed == m_Blocks.size() * kRecordsPerBlock)
        m_Blocks.push_back(std::make_unique<Record[]>(kRecordsPerBlock)); // records start free
    Record* record = &m_Blocks.back()[m_uUsed % kRecordsPerBlock];
    ++m_uUsed;
    return record;
}

// The first plot is the anchor: it must lie on the map and have a free cell, and the name must be
// in the model list. These tests come before TakeRecord, as a record once taken is not given back
// before the shutdown.
NaturalWonderContext::Record* NaturalWonderContext::AddRecord(std::vector<Record*>& grid, const uint64_t* plotKeys,
                                                              uint32_t count, uint32_t rotation, uint32_t nameHash)
{
    if (!plotKeys || count == 0)
        return nullptr;
    Record** first = Cell(grid, KeyX(plotKeys[0]), KeyY(plotKeys[0]));
    if (!first || *first)
        return nullptr;
    const int32_t model = FindModel(nameHash);
    if (model < 0)
        return nullptr;
    Record& record = *TakeRecord();
    record.free = false;
    record.model = model;
    record.nameHash = nameHash;
    record.rotation = static_cast<uint8_t>(rotation);
    record.flags = 0;
    record.dt = 0.0f;
    record.job.owner = this;
    record.job.record = &record;
    record.modelVis = nullptr;
    record.meshVis = nullptr;
    record.decals = nullptr;
    record.fadingModels.clear();
    record.fadingMeshes.clear();
    record.plotCount = 0;
    const int64_t firstY = KeyY(plotKeys[0]);
    // The column is wrapped before it becomes an axial coordinate, so the anchor lies inside the
    // map: column -1, row 3 on a map 10 wide gives column 9 and q = 9 - 1 = 8.
    const int64_t firstX = m_bWrap ? ((KeyX(plotKeys[0]) % m_iWidth) + m_iWidth) % m_iWidth : KeyX(plotKeys[0]);
    record.q = static_cast<int16_t>(firstX - (firstY >> 1));
    record.r = static_cast<int16_t>(firstY);
    for (uint32_t i = 0; i < count && record.plotCount < kMaxPlots; ++i)
    {
        Record** cell = Cell(grid, KeyX(plotKeys[i]), KeyY(plotKeys[i]));
        if (!cell)
            continue; // a footprint plot off the map's rows
        // Column and row are read back from the cell's index, which stores them already wrapped;
        // Visit works them out the same way and can compare them directly.
        const size_t index = static_cast<size_t>(cell - grid.data());
        const uint16_t x = static_cast<uint16_t>(index % static_cast<size_t>(m_iWidth));
        const uint16_t y = static_cast<uint16_t>(index / static_cast<size_t>(m_iWidth));
        // Current and target visibility both start at 0, so nothing is drawn until a visibility
        // change queues the record.
        record.plots[record.plotCount++] = {0, 0, x, y};
        *cell = &record;
    }
    RestAll(record);
    m_uFlags |= kActive;
    return &record;
}

void NaturalWonderContext::AddNaturalWonder(const uint64_t* plotKeys, uint32_t count, uint32_t rotation,
                                            uint32_t nameHash)
{
    AddRecord(m_Wonders, plotKeys, count, rotation, nameHash);
}

void NaturalWonderContext::AddRiverSource(uint64_t plotKey, uint32_t rotation, uint32_t nameHash)
{
    const int64_t x = KeyX(plotKey), y = KeyY(plotKey);
    // Without this check Cell would wrap a column off the map on a wrapping map and put the river
    // source at the other side.
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return;
    if (Record* record = AddRecord(m_RiverSources, &plotKey, 1, rotation, nameHash))
        record->flags |= kRiverSource;
}

// The flag keeps a record from being listed twice, which would start its one job object twice in
// the same update. Update clears it when the record leaves the list.
void NaturalWonderContext::Queue(Record& record)
{
    if (!(record.flags & kQueued))
    {
        record.flags |= kQueued;
        m_Active.push_back(&record);
    }
    m_uFlags |= kActive;
}

// Sets the target of the one plot and starts the fades for the whole record; the job moves current
// to target later. A target equal to the current value ends the call before any fade starts.
void NaturalWonderContext::Visit(std::vector<Record*>& grid, uint64_t plotKey, uint32_t visibility, float duration,
                                 float delay)
{
    Record** cell = Cell(grid, KeyX(plotKey), KeyY(plotKey));
    if (!cell || !*cell)
        return;
    Record& w = **cell;
    const size_t index = static_cast<size_t>(cell - grid.data());
    const uint16_t x = static_cast<uint16_t>(index % static_cast<size_t>(m_iWidth));
    const uint16_t y = static_cast<uint16_t>(index / static_cast<size_t>(m_iWidth));
    Plot* plot = &w.plots[0];
    for (uint32_t i = 0; i < w.plotCount; ++i)
        if (w.plots[i].x == x && w.plots[i].y == y)
            plot = &w.plots[i];
    plot->target = static_cast<uint8_t>(visibility);
    if (plot->target == plot->current)
        return;
    if (visibility == 2)
    {
        w.modelFade.Start(delay, duration, 0.0f, 1.0f, true);
        // The fog mesh fades out only if its last fade left a value other than 0. Otherwise this
        // runs from 0 to 0, so a plot seen for the first time shows no mesh during the model's
        // fade.
        w.meshFade.Start(delay, duration, w.meshFade.value != 0.0f ? 1.0f : 0.0f, 0.0f, true);
    }
    else
    {
        w.modelFade.Start(delay, duration, 1.0f, 0.0f, true);
        w.meshFade.Start(delay, duration, 0.0f, 1.0f, true);
    }
    Queue(w);
}

// The grids are separate and one plot may be in both, so each is visited.
void NaturalWonderContext::OnPlotVisibilityChanged(uint64_t plotKey, uint32_t visibility, float duration, float delay)
{
    Visit(m_Wonders, plotKey, visibility, duration, delay);
    Visit(m_RiverSources, plotKey, visibility, duration, delay);
}

template <class F> void NaturalWonderContext::ForEachRecord(F&& f)
{
    for (const std::unique_ptr<Record[]>& block : m_Blocks)
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
            if (!block[i].free)
                f(block[i]);
}

// Counts by list entry, whether or not a model was found for an attachment. River sources are left
// out.
uint32_t NaturalWonderContext::CountPlacedModels() const
{
    uint32_t placed = 0;
    for (const std::unique_ptr<Record[]>& block : m_Blocks)
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
        {
            const Record& w = block[i];
            if (!w.free && !(w.flags & kRiverSource) && w.model >= 0 && static_cast<size_t>(w.model) < m_Models.size())
                placed += m_Models[static_cast<size_t>(w.model)].attachmentCount;
        }
    return placed;
}

// Counts only attachments whose model VisModelOf can find, so the result is at most that of
// CountPlacedModels.
uint32_t NaturalWonderContext::CountDrawnModels()
{
    uint32_t drawn = 0;
    for (const std::unique_ptr<Record[]>& block : m_Blocks)
        for (uint32_t i = 0; i < kRecordsPerBlock; ++i)
        {
            const Record& w = block[i];
            if (w.free || (w.flags & kRiverSource) || w.model < 0 || static_cast<size_t>(w.model) >= m_Models.size())
                continue;
            const ModelEntry& entry = m_Models[static_cast<size_t>(w.model)];
            for (uint32_t k = 0; k < entry.attachmentCount; ++k)
                if (entry.firstAttachment + k < m_Attachments.size() &&
                    VisModelOf(m_Attachments[entry.firstAttachment + k]) != nullptr)
                    ++drawn;
        }
    return drawn;
}

// A new player's view appears at once: with the fades at rest, the next RunUpdate builds the vises
// again straight from the new visibility.
void NaturalWonderContext::OnLocalPlayerChanged(uint32_t visibility)
{
    ForEachRecord([&](Record& w) {
        for (uint32_t i = 0; i < w.plotCount; ++i)
            w.plots[i].target = static_cast<uint8_t>(visibility);
        RestAll(w);
        Queue(w);
    });
}

// The new list may have other indices, so each record looks its model up again by name hash. A
// name that is gone gives -1, and the next job then destroys the vises and places none. Clearing
// kDecalsPlaced lets Update put the new art's decals down.
void NaturalWonderContext::OnArtChanged()
{
    if (!m_pMaterials)
        return;
    m_uFlags |= kActive;
    m_Models = MakeModelList(*m_pMaterials, m_Services.query, m_Services.queryUser, &m_Attachments);
    ForEachRecord([&](Record& w) {
        w.model = FindModel(w.nameHash);
        RestAll(w);
        Queue(w);
        RemoveDecals(w);
        w.flags &= static_cast<uint8_t>(~kDecalsPlaced);
    });
}

void NaturalWonderContext::Update(float dt)
{
    // The exchange takes the request and resets it in one step, so a request made during the
    // rebuild is kept for the next update. It comes before the jobs start, since they read the
    // model list it replaces.
    if (m_bArtChanged.exchange(false, std::memory_order_acq_rel))
        OnArtChanged();
    if (!(m_uFlags & kActive))
        return;
    for (Record* w : m_Active)
    {
        w->dt = dt;
        Platform::JobManager::AddJob(&w->job, &m_Jobs, {"NaturalWonderUpdateJob", kUpdateJobWord});
    }
    // Decals go on once per wonder and art, on this thread while the jobs run (the jobs touch
    // no decal), last first.
    for (size_t i = m_Active.size(); i-- > 0;)
        if (!(m_Active[i]->flags & kDecalsPlaced))
        {
            m_Active[i]->flags |= kDecalsPlaced;
            PlaceDecals(*m_Active[i]);
        }
    // The fades read below are written by the jobs, so the wait must come first.
    Platform::JobManager::Wait(&m_Jobs);
    for (size_t i = 0; i < m_Active.size();)
    {
        Record& w = *m_Active[i];
        if (w.modelFade.active || w.meshFade.active)
        {
            ++i;
            continue;
        }
        w.flags &= static_cast<uint8_t>(~kQueued);
        // The last record fills the gap, and i stays where it is so that this record is looked at
        // next.
        m_Active[i] = m_Active.back();
        m_Active.pop_back();
    }
    // With nothing queued, later updates return early until a change sets the flag again.
    if (m_Active.empty())
        m_uFlags &= static_cast<uint8_t>(~kActive);
}
} // namespace WorldView
