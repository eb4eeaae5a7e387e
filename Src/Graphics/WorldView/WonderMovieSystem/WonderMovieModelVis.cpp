// The wonder kind of model vis and the sequence's port over the model visibility system.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieModelVis.h"

#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/StateSort.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace WonderMovies
{
namespace
{
// Stores each wonder's header and instance records in one block of vis memory and supplies the
// callbacks that cull, place and draw from it. The port below creates that block, then posts
// changes to the model vis system by handle. Beside it the port keeps its own list of instances
// per vis, holding the mesh masks from which submesh changes are worked out. Calls for an id that
// is not in the port's map do nothing, so a vis has to be created before its instances are added,
// and instances added before they are shown, hidden or faded.
constexpr uint32_t kAny = Platform::HashStringConstexpr("ANY");
constexpr uint32_t kAllMeshes = 0xFFFFFFFFu;

// The records start right after the header, so one step of a header pointer reaches the first of
// them.
const WonderMovieInstanceRecord* RecordsOf(const WonderMovieVisRecord* record)
{
    return reinterpret_cast<const WonderMovieInstanceRecord*>(record + 1);
}

// The vis's init callback: header and instance records into the zeroed record.
void InitRecord(void*, uint32_t, void* record, const void* initData, uint32_t)
{
    const auto& create = *static_cast<const WonderMovieVisCreate*>(initData);
    auto* header = static_cast<WonderMovieVisRecord*>(record);
    header->terrainService = create.terrainService;
    // The record arrives zeroed, which would tint everything black; white leaves colours unchanged
    // until SetTint.
    header->tint[0] = header->tint[1] = header->tint[2] = 1.0f;
    header->boundingRadius = create.boundingRadius;
    header->instanceCount = create.count;
    // An empty vis may come with null records, so nothing is copied for it.
    if (create.count)
        std::memcpy(header + 1, create.records, sizeof(WonderMovieInstanceRecord) * create.count);
}

// Runs on the record with the payload SetTint filled: three floats, 12 bytes.
void ApplyTint(uint32_t, void* record, void* payload)
{
    std::memcpy(static_cast<WonderMovieVisRecord*>(record)->tint, payload, 3 * sizeof(float));
}

std::atomic<const CullingVolumeSet*>& CullingVolumes()
{
    // Only the pointer is held, so the set must stay alive while vises may still be tested against
    // it. The release store and acquire load make its contents visible to the thread that reads
    // the pointer.
    static std::atomic<const CullingVolumeSet*> s_volumes{nullptr};
    return s_volumes;
}

// The 40 bytes the fixed and variable records carry: tint, instance id, light vector, user data.
void WriteOwnValues(const Graphics::ModelVisDrawContext& context, uint8_t* out)
{
    const auto* own = context.vis ? static_cast<const WonderMovieVisRecord*>(context.vis->record) : nullptr;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    std::memcpy(out, own ? own->tint : white, 12);
    std::memcpy(out + 12, &context.instanceId, 4);
    std::memcpy(out + 16, context.lightVector, 16);
    // Without user data these 8 bytes keep the zeros FillWonderDrawRecord wrote.
    if (context.userData)
        std::memcpy(out + 32, context.userData, 8);
}

void CopyConstants(const Graphics::ModelVisDrawContext& context, uint8_t* out, uint32_t room)
{
    // Cut to the room in the record; a shorter source leaves the rest zero.
    if (context.constantSource)
        std::memcpy(out, context.constantSource, std::min(context.constantBytes, room));
}

// A draw setup receives only the context, not its kind, so each kind gets its own instantiation.
// Without a sort, a list or room in it, the draw gets no record.
template <uint32_t Kind> void WritePassRecord(const Graphics::ModelVisDrawContext& context)
{
    const uint32_t bytes = WonderDrawRecordBytes(Kind);
    Graphics::DrawList* list = context.sort ? context.sort->ListWithRoom(context.worker, 0, bytes) : nullptr;
    if (uint8_t* record = list ? list->AllocateConstantData(bytes) : nullptr)
        FillWonderDrawRecord(Kind, context, record);
}
} // namespace

uint32_t WonderDrawRecordBytes(uint32_t kind)
{
    switch (kind)
    {
    case WonderPassKind::kSmall:
        return 64;
    case WonderPassKind::kLarge:
        return 2048;
    case WonderPassKind::kVariable:
        return 2928;
    // Also covers kFixed, whose 48 bytes of constants and 40 of own values end at 88, within the
    // 96.
    default:
        return kWonderDrawRecordBytes;
    }
}

void FillWonderDrawRecord(uint32_t kind, const Graphics::ModelVisDrawContext& context, uint8_t* out)
{
    const uint32_t bytes = WonderDrawRecordBytes(kind);
    // The copies below are optional or may be short, so clearing first keeps stale list memory out
    // of the record.
    std::memset(out, 0, bytes);
    switch (kind)
    {
    case WonderPassKind::kFixed:
        CopyConstants(context, out, 48);
        WriteOwnValues(context, out + 48);
        return;
    case WonderPassKind::kSmall:
    case WonderPassKind::kLarge:
        CopyConstants(context, out, bytes);
        return;
    case WonderPassKind::kVariable:
        WriteOwnValues(context, out);
        // The own values end at byte 40; bytes 40 to 47 stay zero and up to 2928 - 48 = 2880 bytes
        // of constants follow.
        CopyConstants(context, out + 48, bytes - 48);
        return;
    default:
        break;
    }
    // Layout for all other kinds: matrix at 0, tint at 64, instance id at 76, user data at 80,
    // opacity at 88, and zeros from 92 to 95.
    if (context.worldMatrix)
        std::memcpy(out, context.worldMatrix, 64);
    const auto* own = context.vis ? static_cast<const WonderMovieVisRecord*>(context.vis->record) : nullptr;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    std::memcpy(out + 64, own ? own->tint : white, 12);
    std::memcpy(out + 76, &context.instanceId, 4);
    if (context.userData)
        std::memcpy(out + 80, context.userData, 8);
    std::memcpy(out + 88, &context.opacity, 4);
}

uint32_t WonderMovieViewMask(const Graphics::ModelVis& vis, const RenderView&)
{
    const auto* record = static_cast<const WonderMovieVisRecord*>(vis.record);
    const CullingVolumeSet* volumes = CullingVolumes().load(std::memory_order_acquire);
    if (!record || !volumes)
        return ~0u;
    // A radius that is negative or not finite becomes 0, so the instance is tested as a point.
    const float radius = std::isfinite(record->boundingRadius) ? std::max(record->boundingRadius, 0.0f) : 0.0f;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < record->instanceCount; ++i)
    {
        const WonderMovieInstanceRecord& instance = RecordsOf(record)[i];
        // Falls back to the terrain height when the transform carries no usable height.
        const float z = std::isfinite(instance.transform[3][2]) ? instance.transform[3][2] : instance.terrainHeight;
        const ZhqVector3 at{instance.transform[3][0], instance.transform[3][1], z};
        // A position that is not finite cannot be culled soundly.
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
            return ~0u;
        // The vis is drawn as a whole, so a view that sees one instance is enough; a record with
        // no instances gives 0, no view.
        mask |= volumes->TestSphere(at, radius);
    }
    return mask;
}

void SetWonderMovieCullingVolumes(const CullingVolumeSet* volumes)
{
    CullingVolumes().store(volumes, std::memory_order_release);
}

void PlaceWonderInstance(uint32_t worker, Graphics::ModelVis& vis, uint32_t id, uint32_t secondValue, float world[16])
{
    const auto* record = static_cast<const WonderMovieVisRecord*>(vis.record);
    // Indices 0, 5, 10 and 15 are the diagonal, which makes the identity.
    for (int i = 0; i < 16; ++i)
        world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    if (record && id < record->instanceCount)
    {
        const WonderMovieInstanceRecord& instance = RecordsOf(record)[id];
        // Widens rows of three floats to rows of four. The fourth column keeps its identity
        // values, and the position lands in world[12] to world[14].
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                world[4 * r + c] = instance.transform[r][c];
        // An instance that follows the ground stands on its stored heights; an overridden one
        // keeps its own height unless it has none.
        const float stored = instance.terrainHeight + instance.heightAbove;
        // With a terrain height of 12 and 3 above it, the instance stands at 15 whatever height
        // its transform holds.
        if (!instance.overridden && std::isfinite(stored))
            world[14] = stored;
        else if (!std::isfinite(world[14]))
            world[14] = std::isfinite(instance.terrainHeight) ? instance.terrainHeight : 0.0f;
    }
    // Taken from the default definition, not the wonder's, whose transform is this very function
    // and would call itself without end. It is looked up once and runs last, on the finished
    // matrix.
    static const Graphics::ModelVisTransformFn s_defaultHook = Graphics::ModelVisDefinition::Default().transform;
    s_defaultHook(worker, vis, id, secondValue, world);
}

void WriteWonderDrawRecord(const Graphics::ModelVisDrawContext& context)
{
    if (!context.sort || !context.worldMatrix || !context.vis)
        return;
    Graphics::DrawList* list = context.sort->ListWithRoom(context.worker, 0, kWonderDrawRecordBytes);
    // Kind 0 is none of the four pass kinds, so it selects the object-to-world layout.
    if (uint8_t* record = list ? list->AllocateConstantData(kWonderDrawRecordBytes) : nullptr)
        FillWonderDrawRecord(0, context, record);
}

const Graphics::ModelVisDefinition& WonderMovieVisDefinition()
{
    // Built once on first use and shared by all wonder vises, so the reference stays valid.
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceWonderInstance;
        // The fill covers every slot, so it has to come before the four pass kinds replace theirs.
        definition.drawSetups.fill(&WriteWonderDrawRecord);
        definition.drawSetups[WonderPassKind::kFixed] = &WritePassRecord<WonderPassKind::kFixed>;
        definition.drawSetups[WonderPassKind::kSmall] = &WritePassRecord<WonderPassKind::kSmall>;
        definition.drawSetups[WonderPassKind::kLarge] = &WritePassRecord<WonderPassKind::kLarge>;
        definition.drawSetups[WonderPassKind::kVariable] = &WritePassRecord<WonderPassKind::kVariable>;
        definition.viewMask = &WonderMovieViewMask;
        return definition;
    }();
    return s_definition;
}

WonderVisId WonderMovieModelVis::CreateModelVis(uint32_t worker, const WonderMovieVisCreate& create)
{
    // Computed in 64 bits because the size can pass 32: 71582789 records of 60 bytes would wrap to
    // 44, and the block would be far too small for the copy in InitRecord.
    const uint64_t bytes = sizeof(WonderMovieVisRecord) + uint64_t(sizeof(WonderMovieInstanceRecord)) * create.count;
    if (bytes > UINT32_MAX || create.count > Graphics::ModelVis::kMaxInstances)
        return 0;
    Graphics::VisHandle* handle =
        m_System.CreateVis(worker, uint32_t(bytes), &create, {this, &InitRecord}, &WonderMovieVisDefinition());
    if (!handle)
        return 0;
    const WonderVisId id = reinterpret_cast<WonderVisId>(handle);
    // The empty entry marks the id as live, and clears whatever an earlier vis at the same address
    // may have left.
    m_Vises[id] = Vis{};
    return id;
}

void WonderMovieModelVis::DestroyModelVis(uint32_t worker, WonderVisId vis)
{
    // Erase reports whether the id was known, so a second destroy or an id of 0 posts nothing.
    if (m_Vises.erase(vis))
        m_System.DestroyVis(worker, Handle(vis), VIS_SOURCE_LOCATION);
}

// The pointer stays good while other vises are added, as the map does not move its elements, but
// not past the erase of this one.
WonderMovieModelVis::Vis* WonderMovieModelVis::Find(WonderVisId vis)
{
    auto found = m_Vises.find(vis);
    return found == m_Vises.end() ? nullptr : &found->second;
}

void WonderMovieModelVis::PostMask(uint32_t worker, WonderVisId vis, const Instance& instance)
{
    // Sends the complete mask, not the change, so the stored mask must be updated first.
    m_System.SetInstanceMeshMask(worker, Handle(vis), instance.id, instance.mask, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::AddModelInstance(uint32_t worker, WonderVisId vis, const WonderMovieAsset& asset,
                                           uint32_t model, uint32_t instance, uint32_t state)
{
    Vis* own = Find(vis);
    if (!own || model >= asset.models.size() || !asset.models[model].drawModel)
        return;
    const WonderMovieModel& source = asset.models[model];
    // Grows up to the model's index; gaps are filled with entries that are not live, which the
    // setters skip.
    if (own->models.size() <= model)
        own->models.resize(model + 1, Instance{0, 0, nullptr, 0, false});
    // Every mesh starts visible. The asset is kept by pointer for SetSubmeshVisible, so it must
    // outlive this entry.
    own->models[model] = Instance{instance, kAllMeshes, &asset, model, true};
    m_System.AddInstance(worker, Handle(vis),
                         {static_cast<const Graphics::ModelVisModel*>(source.drawModel),
                          static_cast<const Graphics::ModelVisBinding*>(source.drawBinding), instance, kAllMeshes, 0,
                          0},
                         VIS_SOURCE_LOCATION);
    m_System.SetInstanceState(worker, Handle(vis), state, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::AddAttachmentInstance(uint32_t worker, WonderVisId vis,
                                                const WonderMovieAttachmentAsset& asset, uint32_t attachment,
                                                uint32_t instance, uint32_t, uint32_t state)
{
    Vis* own = Find(vis);
    if (!own || !asset.drawModel)
        return;
    if (own->attachments.size() <= attachment)
        own->attachments.resize(attachment + 1, Instance{0, 0, nullptr, 0, false});
    // Attachments are shown or hidden whole, so no asset is kept for looking up submeshes.
    own->attachments[attachment] = Instance{instance, kAllMeshes, nullptr, 0, true};
    // Placed from its own record, so it stands as a root beside the models.
    m_System.AddInstance(worker, Handle(vis),
                         {static_cast<const Graphics::ModelVisModel*>(asset.drawModel),
                          static_cast<const Graphics::ModelVisBinding*>(asset.drawBinding), instance, kAllMeshes, 0, 0},
                         VIS_SOURCE_LOCATION);
    m_System.SetInstanceState(worker, Handle(vis), state, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::SetSubmeshVisible(uint32_t worker, WonderVisId vis, uint32_t model, uint32_t submesh,
                                            bool visible)
{
    Vis* own = Find(vis);
    if (!own || model >= own->models.size() || !own->models[model].live)
        return;
    Instance& instance = own->models[model];
    const WonderMovieModel& source = instance.asset->models[model];
    // For example, 0x00020003 is mesh 2, group 3.
    const uint32_t mesh = submesh >> 16, group = submesh & 0xFFFFu;
    if (mesh >= source.meshes.size() || group >= source.meshes[mesh].submeshes.size())
        return;
    const uint32_t bits = source.meshes[mesh].submeshes[group].meshMask;
    // Hiding bits 0x6 in a full mask leaves 0xFFFFFFF9; showing them again restores it.
    const uint32_t mask = visible ? (instance.mask | bits) : (instance.mask & ~bits);
    // No message is posted when the mask stays the same.
    if (mask == instance.mask)
        return;
    instance.mask = mask;
    PostMask(worker, vis, instance);
}

void WonderMovieModelVis::SetAttachmentVisible(uint32_t worker, WonderVisId vis, uint32_t attachment, bool visible)
{
    Vis* own = Find(vis);
    if (!own || attachment >= own->attachments.size() || !own->attachments[attachment].live)
        return;
    Instance& instance = own->attachments[attachment];
    instance.mask = visible ? kAllMeshes : 0u;
    PostMask(worker, vis, instance);
}

void WonderMovieModelVis::SetBindingVisible(uint32_t worker, WonderVisId vis, uint32_t, uint32_t instanceId,
                                            bool visible)
{
    // Bindings have no entry in the port's lists, so the mask goes straight to the instance id and
    // is not remembered.
    if (Find(vis))
        m_System.SetInstanceMeshMask(worker, Handle(vis), instanceId, visible ? kAllMeshes : 0u, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::SetFade(uint32_t worker, WonderVisId vis, float value)
{
    Vis* own = Find(vis);
    if (!own)
        return;
    // Opacity is set per instance, so both lists are walked and the gaps left by resizing are
    // skipped.
    for (const std::vector<Instance>* list : {&own->models, &own->attachments})
        for (const Instance& instance : *list)
            if (instance.live)
                m_System.SetInstanceOpacity(worker, Handle(vis), instance.id, value, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::SetTint(uint32_t worker, WonderVisId vis, const float rgb[3])
{
    if (!Find(vis))
        return;
    // The post returns room for the payload, filled here and handed to ApplyTint; when it returns
    // null, the tint is left as it was.
    if (void* payload = m_System.PostToRecord(worker, Handle(vis), Graphics::MakeVisCallbacks(&ApplyTint),
                                              3 * sizeof(float), VIS_SOURCE_LOCATION))
        std::memcpy(payload, rgb, 3 * sizeof(float));
}

void WonderMovieModelVis::SetGameTime(uint32_t worker, WonderVisId vis, double time)
{
    if (Find(vis))
        m_System.SetVisTime(worker, Handle(vis), time, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::SetInstanceParam(uint32_t worker, WonderVisId vis, float first, float second)
{
    if (!Find(vis))
        return;
    // Packed as raw bytes, first at 0 and second at 4, the 8 bytes the draw records carry as user
    // data.
    uint8_t data[8];
    std::memcpy(data, &first, 4);
    std::memcpy(data + 4, &second, 4);
    m_System.SetInstanceData(worker, Handle(vis), data, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::SetStateValue(uint32_t worker, WonderVisId vis, uint32_t state)
{
    // One post covers the whole vis, as the call names no instance.
    if (Find(vis))
        m_System.SetInstanceState(worker, Handle(vis), state, VIS_SOURCE_LOCATION);
}

void WonderMovieModelVis::RequestState(uint32_t worker, WonderVisId vis, uint32_t modelState, uint32_t attachmentState)
{
    Vis* own = Find(vis);
    if (!own)
        return;
    ZhqModelFramework::AnimationRequest request;
    for (const Instance& instance : own->models)
        if (instance.live)
        {
            // The one request object is initialised anew before each post, with kAny as the state
            // to come from.
            request.Init(modelState, kAny);
            m_System.RequestAnimation(worker, Handle(vis), instance.id, request, 0, VIS_SOURCE_LOCATION);
        }
    for (const Instance& instance : own->attachments)
        if (instance.live)
        {
            request.Init(attachmentState, kAny);
            m_System.RequestAnimation(worker, Handle(vis), instance.id, request, 0, VIS_SOURCE_LOCATION);
        }
}
} // namespace WonderMovies
