/*
 * Turns effect requests into model vis records and keeps those records current. CreateEffectModel
 * fills a VFXModelVis, which InitRecord copies into the new vis; afterwards the Post functions
 * fill a message and the matching Apply function copies it into the record. The transform, draw
 * setup and trigger callbacks take their input from that record, and EffectModelBefore orders two
 * vis by the sort keys stored in it. VFXModelVisHost sits on top and remembers how many instances
 * each vis got, so Create has to come before PostVisible has any effect, and Destroy ends the
 * entry.
 */
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"

#include "BLP/Entries/ModelUserData.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelInstanceGroup.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/StateSort.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/ModelInstanceCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Graphics
{
namespace
{
constexpr float kGamma = 2.2f;

// Raises a tint channel to kGamma, so 0.5 becomes about 0.218. Zero, negative and NaN input gives
// 0, because pow of a negative base with a fractional exponent would be NaN.
float Linear(float v)
{
    return v > 0.0f ? std::pow(v, kGamma) : 0.0f;
}

// The cursor is taken by reference and moves past what was copied, so the order of the Put calls
// is the layout of the block.
void Put(uint8_t*& at, const void* source, size_t bytes)
{
    std::memcpy(at, source, bytes);
    at += bytes;
}

// At most area bytes of the draw's data; the rest of the area stays zero.
void PutData(uint8_t*& at, const VFXModelDrawInput& input, uint32_t area)
{
    // Null data counts as zero bytes whatever dataBytes says, and data longer than the area is
    // cut.
    const uint32_t n = input.data ? std::min(input.dataBytes, area) : 0;
    if (n)
        std::memcpy(at, input.data, n);
    // Moves on by the whole area, not by n, so that fields after the data keep their offset: in
    // slot 9 the tint sits at byte 48 even when the draw brought 20 bytes.
    at += area;
}

// Appends 4 + 16 + 8 = 28 bytes. Together with the 12-byte tint this makes the 40 bytes that slots
// 8 and 9 hold besides the draw's data.
void PutWords(uint8_t*& at, const VFXModelDrawInput& input)
{
    Put(at, &input.word1, sizeof input.word1);
    Put(at, input.words2, sizeof input.words2);
    Put(at, input.word3, sizeof input.word3);
}

// The scroll grows with age and is not wrapped here: offset 0.1, jitter 0.05 and rate 0.2 at age 3
// give 0.75.
void LayerOffset(const ZhqVector2& offset, const ZhqVector2& scroll, float age, float jx, float jy, float out[2])
{
    out[0] = offset.x + jx + scroll.x * age;
    out[1] = offset.y + jy + scroll.y * age;
}

// A material without this curve falls back to the evaluator's answer for an empty one, which is
// white.
void Curve(const BLP::BLPPtr<VFXModelColorCurve>& curve, float progress, float out[4])
{
    const VFXModelColorCurve* c = curve.Get();
    if (!c)
    {
        EvaluateColorCurve(nullptr, 0, progress, out);
        return;
    }
    EvaluateColorCurve(c->m_Keys.Data(), c->m_Keys.Size(), progress, out);
}

// ---- The vis type's callbacks.

const VFXModelVis* RecordOf(const ModelVis& vis)
{
    // The cast is unchecked. It holds because CreateEffectModel pairs VFXModelVisType with a
    // record of sizeof(VFXModelVis); another record type under these callbacks would be misread.
    return static_cast<const VFXModelVis*>(vis.record);
}

// Without a record the matrix is left as the caller passed it.
void Transform(uint32_t, ModelVis& vis, uint32_t, uint32_t, float world[16])
{
    if (const VFXModelVis* record = RecordOf(vis))
        EffectModelWorldMatrix(*record, world);
}

// Slot is a template argument because the callback signature has no room for it; it selects both
// the block size and the layout.
template <uint32_t Slot> void DrawSetup(const ModelVisDrawContext& context)
{
    const VFXModelVis* record = context.vis ? RecordOf(*context.vis) : nullptr;
    if (!record || !context.sort)
        return;
    const uint32_t bytes = VFXModelBlocks::BlockBytes(Slot);
    // The worker's current list is tried first. A new node is allocated when there is no list or
    // it has no room for the block, and if that fails too the draw gets no block.
    DrawList* list = context.sort->GetThreadList(context.worker).tail;
    uint8_t* block = list ? list->AllocateConstantData(uint16_t(bytes)) : nullptr;
    if (!block)
    {
        list = context.sort->AllocateNode(context.worker);
        block = list ? list->AllocateConstantData(uint16_t(bytes)) : nullptr;
    }
    if (!block)
        return;
    VFXModelDrawInput input;
    input.data = context.constantSource;
    // The size is forced to 0 together with a null source, so the two fields agree.
    input.dataBytes = context.constantSource ? context.constantBytes : 0;
    input.word1 = context.constantWord;
    WriteEffectModelBlock(Slot, input, *record, block);
}

// The owner arrives as void* and must be a VisualEffectSystem. A null result, also given for
// suppressed events, makes the calling trigger do nothing.
VisualEffectSystem* EffectsOf(void* owner, const ModelTriggerEvent& event, const VFXModelVis* record)
{
    if (!owner || !record || event.suppressed)
        return nullptr;
    return static_cast<VisualEffectSystem*>(owner);
}

// The record's address is part of the key, so the same event on two vis gives two different keys.
// The trigger index is narrowed to 16 bits, so 65537 and 1 would give the same value.
VFXKey TriggerKey(const ModelVis& vis, const ModelTriggerEvent& event)
{
    return VFXKey(reinterpret_cast<uintptr_t>(vis.record), event.id, event.value, uint16_t(event.triggerIndex));
}

void TriggerAsset(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    const VFXModelVis* record = RecordOf(vis);
    if (VisualEffectSystem* effects = EffectsOf(owner, event, record))
        effects->PlayVFXOnce(TriggerKey(vis, event), record->assetNameHash, event.transform, 1.0f,
                             record->fogTested != 0);
}

// The sound call takes no TriggerKey, unlike the asset, impact and light triggers.
void TriggerSound(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    const VFXModelVis* record = RecordOf(vis);
    if (VisualEffectSystem* effects = EffectsOf(owner, event, record))
        effects->PlaySoundVFX(event.transform, record->soundSwitchId, record->fogTested != 0);
}

void TriggerImpact(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    const VFXModelVis* record = RecordOf(vis);
    if (VisualEffectSystem* effects = EffectsOf(owner, event, record))
        effects->PlayImpactVFXOnce(TriggerKey(vis, event), record->impactHash, event.transform, record->categoryHash, 0,
                                   1.0f, record->fogTested != 0);
}

void TriggerLight(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    const VFXModelVis* record = RecordOf(vis);
    if (VisualEffectSystem* effects = EffectsOf(owner, event, record))
        effects->PlayLightVFXOnce(TriggerKey(vis, event), record->lightHash, event.transform, 1.0f,
                                  record->fogTested != 0);
}

void TriggerNothing(uint32_t, ModelVis&, void*, ModelVisSystem&, const ModelTriggerEvent&)
{
}

// Starts from the default definition and replaces the entries named here. Each DrawSetup argument
// has to equal its table index, or the slot would be given another slot's size and layout.
ModelVisDefinition MakeType()
{
    ModelVisDefinition type = ModelVisDefinition::Default();
    type.transform = &Transform;
    type.drawSetups[8] = &DrawSetup<8>;
    type.drawSetups[9] = &DrawSetup<9>;
    type.drawSetups[10] = &DrawSetup<10>;
    type.drawSetups[11] = &DrawSetup<11>;
    type.drawSetups[30] = &DrawSetup<30>;
    type.drawSetups[31] = &DrawSetup<31>;
    type.triggers[0] = &TriggerNothing;
    type.triggers[1] = &TriggerAsset;
    type.triggers[2] = &TriggerSound;
    type.triggers[3] = &TriggerNothing;
    type.triggers[4] = &ModelVisTrigger::RequestAnimation;
    type.triggers[5] = &TriggerImpact;
    type.triggers[6] = &TriggerLight;
    return type;
}

// ---- Messages.

struct InitData
{
    VFXModelVis record;
};

// A raw byte copy, so VFXModelVis must stay trivially copyable: no strings, containers or owning
// pointers.
void InitRecord(void*, uint32_t, void* record, const void* initData, uint32_t)
{
    std::memcpy(record, &static_cast<const InitData*>(initData)->record, sizeof(VFXModelVis));
}

// The tint travels as the request gave it; ApplyTransform converts it.
struct TransformMessage
{
    float transform[16];
    float tint[3];
    float scale;
    uint8_t fogTested;
};

void ApplyTransform(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    auto* record = static_cast<VFXModelVis*>(target);
    const auto* message = static_cast<const TransformMessage*>(payload);
    if (!record)
        return;
    std::memcpy(record->transform, message->transform, sizeof record->transform);
    record->scale = message->scale;
    record->fogTested = message->fogTested;
    // This is the one conversion on the update path. Converting in PostEffectTransform as well
    // would darken 0.5 to about 0.035 instead of 0.218.
    for (int i = 0; i < 3; ++i)
        record->tint[i] = Linear(message->tint[i]);
}

struct AgeMessage
{
    float age;
    float progress;
};

void ApplyAge(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    auto* record = static_cast<VFXModelVis*>(target);
    const auto* message = static_cast<const AgeMessage*>(payload);
    if (!record)
        return;
    record->age = message->age;
    record->progress = message->progress;
}

struct SortMessage
{
    int32_t layer;
    float depth;
};

void ApplySort(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation*)
{
    auto* record = static_cast<VFXModelVis*>(target);
    const auto* message = static_cast<const SortMessage*>(payload);
    if (!record)
        return;
    record->sortLayer = message->layer;
    record->sortDepth = message->depth;
}

// Rotation goes into the upper three rows and position into the last one, for row vectors. Scale
// is left out: the record holds it apart and EffectModelWorldMatrix multiplies it in.
void RequestTransform(const VFXRequest& request, float out[16])
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r * 4 + c] = request.rotation[r][c];
        out[r * 4 + 3] = 0.0f;
    }
    out[12] = request.position[0];
    out[13] = request.position[1];
    out[14] = request.position[2];
    out[15] = 1.0f;
}

// With an asset scale of 2 and a request scale of 1.5 the result is 3 if the asset applies local
// scale, otherwise 2.
float RequestScale(const VFXEffectRecord& asset, const VFXRequest& request)
{
    return asset.fScale * (asset.bApplyLocalScale ? request.scale : 1.0f);
}
} // namespace

namespace VFXModelBlocks
{
// A block must hold its fixed fields plus DataArea, or the writer runs past its end. Slot 8 needs
// 40 + 2880 = 2920 of 2928 bytes, slot 9 needs 48 + 40 = 88 of 96, slot 10 exactly 96 + 1152 and
// slot 11 exactly 96 + 48. DrawSetup passes the size as uint16_t, so it must also stay below
// 65536.
uint32_t BlockBytes(uint32_t slot)
{
    switch (slot)
    {
    case 8:
        return 2928;
    case 9:
        return 96;
    case 10:
        return 1248;
    case 11:
        return 144;
    case 30:
        return 2048;
    case 31:
        return 64;
    default:
        return 0;
    }
}

uint32_t DataArea(uint32_t slot)
{
    switch (slot)
    {
    case 8:
        return 2880;
    case 9:
        return 48;
    case 10:
        return 1152;
    case 11:
        return 48;
    case 30:
        return 2048;
    case 31:
        return 64;
    default:
        return 0;
    }
}
} // namespace VFXModelBlocks

void EvaluateColorCurve(const ZhqVector4* colours, uint32_t count, float progress, float out[4])
{
    if (!colours || count == 0)
    {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    // A non-finite progress shows the first colour rather than indexing with it.
    const float p = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    // Five colours at progress 0.3 give position 1.2: index 1 and t 0.2, a fifth of the way from
    // the second colour to the third.
    const float position = float(count - 1) * p;
    const uint32_t i = uint32_t(std::floor(position));
    // Progress 1 and a curve of a single colour both end here; going on would read colours[i + 1]
    // past the end.
    if (i >= count - 1)
    {
        const ZhqVector4& last = colours[count - 1];
        out[0] = last.x, out[1] = last.y, out[2] = last.z, out[3] = last.w;
        return;
    }
    const float t = position - float(i);
    const ZhqVector4& a = colours[i];
    const ZhqVector4& b = colours[i + 1];
    out[0] = a.x + (b.x - a.x) * t;
    out[1] = a.y + (b.y - a.y) * t;
    out[2] = a.z + (b.z - a.z) * t;
    out[3] = a.w + (b.w - a.w) * t;
}

// Fills 24 floats: 0 to 7 hold four UV offsets, 8 to 15 the two unit rows, 16 to 23 the two curve
// colours. The jitter comes from the record's stored random values, so it stays the same from draw
// to draw while age moves the scroll.
void BuildEffectBlock(const ModelMaterialData_VFX* material, const VFXModelVis& record, float out[24])
{
    static const ModelMaterialData_VFX kPlain{};
    const ModelMaterialData_VFX& m = material ? *material : kPlain;
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    // The square root spreads the points evenly over the disc's area instead of crowding the
    // centre: a random value of 0.25 lands at half the radius, and that inner circle covers a
    // quarter of the disc.
    const float r0 = m.m_fRandomOffsetRadius0 * std::sqrt(record.random[1]);
    const float a0 = record.random[0] * twoPi;
    const float r1 = m.m_fRandomOffsetRadius1 * std::sqrt(record.random[3]);
    const float a1 = record.random[2] * twoPi;
    const float j0x = r0 * std::cos(a0), j0y = r0 * std::sin(a0);
    const float j1x = r1 * std::cos(a1), j1y = r1 * std::sin(a1);
    // Layers 0 and 1 share the first jitter and their alpha counterparts share the second, so each
    // pair shifts together.
    LayerOffset(m.m_vUVOffset0, m.m_vScrollRate0, record.age, j0x, j0y, out + 0);
    LayerOffset(m.m_vUVOffset1, m.m_vScrollRate1, record.age, j0x, j0y, out + 2);
    LayerOffset(m.m_vUVOffset0Alpha, m.m_vScrollRate0Alpha, record.age, j1x, j1y, out + 4);
    LayerOffset(m.m_vUVOffset1Alpha, m.m_vScrollRate1Alpha, record.age, j1x, j1y, out + 6);
    const float unit[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(out + 8, unit, sizeof unit);
    std::memcpy(out + 12, unit, sizeof unit);
    if (material)
    {
        Curve(m.m_pLayer0Curve, record.progress, out + 16);
        Curve(m.m_pLayer1Curve, record.progress, out + 20);
    }
    else
    {
        EvaluateColorCurve(nullptr, 0, record.progress, out + 16);
        EvaluateColorCurve(nullptr, 0, record.progress, out + 20);
    }
}

// Slots 8 and 9 hold the same fields in opposite order, slots 10 and 11 put the effect block
// before the data, and slots 30 and 31 are data alone.
uint32_t WriteEffectModelBlock(uint32_t slot, const VFXModelDrawInput& input, const VFXModelVis& record, uint8_t* out)
{
    const uint32_t bytes = VFXModelBlocks::BlockBytes(slot);
    if (bytes == 0 || !out)
        return 0;
    // Cleared first because the writers can leave gaps: data shorter than its area, and the last 8
    // bytes of slots 8 and 9.
    std::memset(out, 0, bytes);
    uint8_t* at = out;
    const uint32_t area = VFXModelBlocks::DataArea(slot);
    float effect[24];
    switch (slot)
    {
    case 8:
        Put(at, record.tint, sizeof record.tint);
        PutWords(at, input);
        PutData(at, input, area);
        break;
    case 9:
        PutData(at, input, area);
        Put(at, record.tint, sizeof record.tint);
        PutWords(at, input);
        break;
    case 10:
    case 11:
        BuildEffectBlock(input.material, record, effect);
        Put(at, effect, sizeof effect);
        PutData(at, input, area);
        break;
    default:
        PutData(at, input, area);
        break;
    }
    return bytes;
}

// Scales the first three rows and copies the translation row unscaled, so a model at x = 5 with
// scale 2 doubles in size but stays at 5.
void EffectModelWorldMatrix(const VFXModelVis& record, float out[16])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = record.scale * record.transform[r * 4 + c];
    for (int c = 0; c < 4; ++c)
        out[12 + c] = record.transform[12 + c];
}

// The third component of the row vector (p, 1) times the matrix, which is why it reads elements 2,
// 6, 10 and 14.
float EffectSortDepth(const float m[16], const float p[3])
{
    return p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
}

// The smaller depth goes first, and the layer matters only when depths are exactly equal. The
// address breaks the last tie, so two different records never compare as equal; std::less gives a
// total order even for pointers into unrelated objects.
bool EffectModelBefore(const VFXModelVis* a, const VFXModelVis* b)
{
    if (a->sortDepth != b->sortDepth)
        return a->sortDepth < b->sortDepth;
    if (a->sortLayer != b->sortLayer)
        return a->sortLayer < b->sortLayer;
    return std::less<const VFXModelVis*>()(a, b);
}

ModelVisSystem::VisOrder GetEffectModelOrder()
{
    return [](const ModelVis& a, const ModelVis& b) {
        const VFXModelVis* ra = RecordOf(a);
        const VFXModelVis* rb = RecordOf(b);
        if (!ra || !rb)
            return std::less<const ModelVis*>()(&a, &b);
        return EffectModelBefore(ra, rb);
    };
}

ModelVisSystemDesc GetEffectModelSettings()
{
    ModelVisSystemDesc desc = ModelVisSystem::DefaultDesc();
    desc.values[3] = 1;
    desc.values[4] = 1;
    desc.values[6] = 131072;
    desc.values[7] = 64;
    return desc;
}

const ModelVisDefinition& VFXModelVisType()
{
    // Built on the first call and shared from then on, so every effect vis refers to the same
    // definition object.
    static const ModelVisDefinition type = MakeType();
    return type;
}

// Null means no vis was created. A vis returned with instances at 0 is valid too: the asset has no
// models, or the instances could not be added.
VisHandle* CreateEffectModel(uint32_t worker, const VFXRequest& request, const VFXEffectRecord& asset,
                             ModelVisSystem& models, Math::TinyMT& random, void* resolverObject,
                             VFXModelResolver resolver, uint32_t& instances)
{
    instances = 0;
    InitData init{};
    VFXModelVis& r = init.record;
    RequestTransform(request, r.transform);
    for (int i = 0; i < 3; ++i)
        r.tint[i] = Linear(request.tint[i]);
    // Placeholder sort keys, which stand until ApplySort writes the first posted ones.
    r.sortLayer = -1;
    r.sortDepth = 0.0f;
    r.age = request.startTime;
    // A start time of 0.5 in a duration of 2 gives 0.25. Without a positive duration the effect
    // counts as finished, which shows the last colour of its curves and avoids dividing by zero.
    r.progress = request.duration > 0.0f ? request.startTime / request.duration : 1.0f;
    r.one = 1.0f;
    r.scale = RequestScale(asset, request);
    r.radius = asset.fVisibilityRadius;
    // Drawn once per effect and kept in the record; BuildEffectBlock uses them as angle, radius,
    // angle, radius.
    for (float& value : r.random)
        value = random.NextFloat();
    r.fogTested = (request.flags & VFXRequestFlags::kFogTested) ? 1 : 0;
    r.spawned = (request.flags & VFXRequestFlags::kSpawned) ? 1 : 0;
    r.assetNameHash = asset.nAssetNameHash;
    r.soundSwitchId = request.soundValue;

    VisHandle* vis = models.CreateVis(worker, sizeof(VFXModelVis), &init, {nullptr, &InitRecord}, &VFXModelVisType());
    if (!vis)
        return nullptr;
    // Models beyond kMaxInstances are dropped. PostEffectVisible applies the same limit.
    const uint32_t count = std::min(asset.nModelCount, ModelVis::kMaxInstances);
    ModelVisInstanceInput* inputs = count ? models.AddInstances(worker, vis, count, VIS_SOURCE_LOCATION) : nullptr;
    if (!inputs)
        return vis;
    for (uint32_t j = 0; j < count; ++j)
    {
        // A model that does not resolve still takes its place with null pointers, so instance j
        // remains model j of the asset.
        const ModelVisDrawDataModel* model = resolver ? resolver(resolverObject, asset, j) : nullptr;
        inputs[j] =
            ModelVisInstanceInput{model ? &model->model : nullptr, model ? &model->binding : nullptr, j, ~0u, 0, 0};
    }
    ZhqModelFramework::AnimationRequest idle;
    idle.Init(Platform::HashString("IDLE"), Platform::HashString("ANY"));
    // Comes after the instances are filled, since each request addresses an instance by its index.
    for (uint32_t j = 0; j < count; ++j)
        models.RequestAnimation(worker, vis, j, idle, 0, VIS_SOURCE_LOCATION);
    // Set last, so that the early returns above report 0.
    instances = count;
    return vis;
}

// The post returns the payload's memory, which is filled here afterwards; null means there is
// nothing to fill and the update is dropped.
void PostEffectTransform(uint32_t worker, ModelVisSystem& models, VisHandle* vis, const VFXRequest& request)
{
    auto* message = static_cast<TransformMessage*>(models.PostToRecord(worker, vis, MakeVisCallbacks(&ApplyTransform),
                                                                       sizeof(TransformMessage), VIS_SOURCE_LOCATION));
    if (!message)
        return;
    RequestTransform(request, message->transform);
    std::memcpy(message->tint, request.tint, sizeof message->tint);
    message->scale = request.scale;
    message->fogTested = (request.flags & VFXRequestFlags::kFogTested) ? 1 : 0;
}

// Takes progress before age, the reverse of both AgeMessage and VFXModelVisHost::PostAge. Both are
// floats, so a swapped call would still compile.
void PostEffectAge(uint32_t worker, ModelVisSystem& models, VisHandle* vis, float progress, float age)
{
    auto* message = static_cast<AgeMessage*>(
        models.PostToRecord(worker, vis, MakeVisCallbacks(&ApplyAge), sizeof(AgeMessage), VIS_SOURCE_LOCATION));
    if (message)
        *message = AgeMessage{age, progress};
}

// modelCount should be the number of instances the vis was really given, since one mask is posted
// for each index below it.
void PostEffectVisible(uint32_t worker, ModelVisSystem& models, VisHandle* vis, uint32_t modelCount, bool visible)
{
    // A vis instance without meshes draws nothing: the mask is the per-instance visibility.
    for (uint32_t j = 0; j < std::min(modelCount, ModelVis::kMaxInstances); ++j)
        models.SetInstanceMeshMask(worker, vis, j, visible ? ~0u : 0u, VIS_SOURCE_LOCATION);
}

// ---- The host.

void* VFXModelVisHost::Create(uint32_t worker, const VFXEffectRecord& asset, const VFXRequest& request)
{
    VisHandle* vis = CreateEffectModel(worker, request, asset, m_Models, m_Effects.GetRandom(), m_pResolverObject,
                                       m_pfnResolver, m_uLastInstances);
    // Stored even when the count is 0, in which case PostVisible finds the entry and posts
    // nothing.
    if (vis)
        m_Instances[vis] = m_uLastInstances;
    // Asks the resolver again for model 0, because the instance count also includes models that
    // did not resolve.
    if (vis && (request.flags & VFXRequestFlags::kSpawned) && m_uLastInstances != 0 && m_pfnResolver &&
        m_pfnResolver(m_pResolverObject, asset, 0))
        ++m_uSpawnedWithModel;
    return vis;
}

void VFXModelVisHost::Destroy(uint32_t worker, void* vis)
{
    if (!vis)
        return;
    // A leftover entry would let PostVisible post to a destroyed vis.
    m_Instances.erase(vis);
    m_Models.DestroyVis(worker, static_cast<VisHandle*>(vis), VIS_SOURCE_LOCATION);
}

void VFXModelVisHost::PostPlacement(uint32_t worker, void* vis, const VFXRequest& request)
{
    if (vis)
        PostEffectTransform(worker, m_Models, static_cast<VisHandle*>(vis), request);
}

void VFXModelVisHost::PostAge(uint32_t worker, void* vis, float age, float progress)
{
    // The arguments change places here to suit PostEffectAge.
    if (vis)
        PostEffectAge(worker, m_Models, static_cast<VisHandle*>(vis), progress, age);
}

void VFXModelVisHost::PostVisible(uint32_t worker, void* vis, bool visible)
{
    // A null or unknown handle ends up at end() and is ignored, so visibility is posted just for
    // vis that Create recorded and Destroy has not removed.
    const auto found = vis ? m_Instances.find(vis) : m_Instances.end();
    if (found != m_Instances.end())
        PostEffectVisible(worker, m_Models, static_cast<VisHandle*>(vis), found->second, visible);
}

// Goes through the live effects, skipping those without a model vis. A failed post skips that one
// effect, whose record then keeps its previous keys.
void VFXModelVisHost::PostSortKeys(uint32_t worker, const float sortMatrix[16])
{
    if (m_Effects.GetEffectModelCount() == 0)
        return;
    for (uint32_t i = 0; i < m_Effects.GetLiveCount(); ++i)
    {
        const VFXInstance& instance = m_Effects.GetInstance(i);
        if (!instance.modelVis)
            continue;
        auto* message = static_cast<SortMessage*>(
            m_Models.PostToRecord(worker, static_cast<VisHandle*>(instance.modelVis), MakeVisCallbacks(&ApplySort),
                                  sizeof(SortMessage), VIS_SOURCE_LOCATION));
        if (!message)
            continue;
        float depth;
        // A spawned effect carries its depth ready-made as the bits of a float in parameterA, so
        // the bytes are copied rather than converted: 0x3F800000 reads as 1.0. For these the sort
        // matrix is not applied; the others get their depth from their position.
        if (instance.flags & VFXInstanceFlags::kSpawned)
            std::memcpy(&depth, &instance.parameterA, sizeof depth);
        else
            depth = EffectSortDepth(sortMatrix, instance.position);
        message->layer = int32_t(instance.parameterB);
        message->depth = depth;
    }
}
} // namespace Graphics
