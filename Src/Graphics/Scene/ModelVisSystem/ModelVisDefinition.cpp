/*
 * Supplies the default callbacks of a vis definition, a draw setup that writes the world matrix,
 * and the handlers for model triggers. The defaults are functions that do nothing wherever no
 * handler is set. The effect and sound handlers turn an event's record and transform into one call
 * on the effect system passed as owner. The animation handler uses that owner only as a gate and
 * sends its requests through the ModelVisSystem instead.
 */
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"

#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Graphics
{
namespace
{
void NoTransform(uint32_t, ModelVis&, uint32_t, uint32_t, float[16])
{
}
void NoDrawSetup(const ModelVisDrawContext&)
{
}
void NoTrigger(uint32_t, ModelVis&, void*, ModelVisSystem&, const ModelTriggerEvent&)
{
}
uint32_t AllViews(const ModelVis&, const RenderView&)
{
    // All 32 bits set, whichever vis and view are asked about.
    return 0xFFFFFFFFu;
}

// The effect system a handler may call, or null when it must do nothing.
VisualEffectSystem* EffectsFor(void* owner, const ModelTriggerEvent& event)
{
    // The cast is unchecked, so the owner given to these handlers must point to a
    // VisualEffectSystem or be null.
    return event.suppressed ? nullptr : static_cast<VisualEffectSystem*>(owner);
}

VFXKey KeyOf(const ModelVis& vis, const ModelTriggerEvent& event)
{
    const ModelTriggerRecord& record = event.Record();
    // The vis address keeps equal triggers of two vises apart. The slot value and trigger index
    // keep only their low 16 bits: index 65541 gives the same key part as 5.
    return VFXKey(&vis, static_cast<uint32_t>(record.instanceKey), static_cast<uint16_t>(record.slotValue),
                  static_cast<uint16_t>(event.triggerIndex));
}
} // namespace

void ModelVisDefinition::InitDefault(ModelVisDefinition& definition)
{
    definition.transform = &NoTransform;
    definition.drawSetups.fill(&NoDrawSetup);
    // Position matters here: entries 0 and 3 do nothing, and moving a handler changes which entry
    // it answers for.
    definition.triggers = {&NoTrigger,
                           &ModelVisTrigger::PlayEffect,
                           &ModelVisTrigger::PlaySound,
                           &NoTrigger,
                           &ModelVisTrigger::RequestAnimation,
                           &ModelVisTrigger::PlayImpactEffect,
                           &ModelVisTrigger::PlayLightEffect};
    definition.viewMask = &AllViews;
}

ModelVisDefinition ModelVisDefinition::Default()
{
    ModelVisDefinition definition;
    InitDefault(definition);
    return definition;
}

namespace ModelVisDrawSetup
{
void WriteObjectToWorld(const ModelVisDrawContext& context)
{
    constexpr uint32_t kMatrixBytes = 16 * sizeof(float);
    if (!context.sort || !context.worldMatrix)
        return;
    // Room for the 64 bytes is asked for before they are allocated. If either step yields null,
    // nothing is written; otherwise the 16 floats are copied in their given order.
    DrawList* list = context.sort->ListWithRoom(context.worker, 0, kMatrixBytes);
    if (uint8_t* record = list ? list->AllocateConstantData(kMatrixBytes) : nullptr)
        std::memcpy(record, context.worldMatrix, kMatrixBytes);
}
} // namespace ModelVisDrawSetup

namespace ModelVisTrigger
{
void PlayEffect(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    if (VisualEffectSystem* effects = EffectsFor(owner, event))
        effects->PlayVFXOnce(KeyOf(vis, event), event.Record().nameHash, event.transform, 1.0f, false);
}

void PlaySound(uint32_t, ModelVis&, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    if (VisualEffectSystem* effects = EffectsFor(owner, event))
        effects->PlaySoundVFX(event.transform, event.Record().nameHash, false);
}

void PlayImpactEffect(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    if (VisualEffectSystem* effects = EffectsFor(owner, event))
        effects->PlayImpactVFXOnce(KeyOf(vis, event), event.Record().nameHash, event.transform,
                                   event.Record().categoryHash, 0, 1.0f, false);
}

void PlayLightEffect(uint32_t, ModelVis& vis, void* owner, ModelVisSystem&, const ModelTriggerEvent& event)
{
    if (VisualEffectSystem* effects = EffectsFor(owner, event))
        effects->PlayLightVFXOnce(KeyOf(vis, event), event.Record().nameHash, event.transform, 1.0f, false);
}

void RequestAnimation(uint32_t worker, ModelVis& vis, void* owner, ModelVisSystem& system,
                      const ModelTriggerEvent& event)
{
    const ModelTriggerRecord& record = event.Record();
    // A key of -1 names no instance; without this test it would be compared as id 0xFFFFFFFF
    // below.
    if (!EffectsFor(owner, event) || record.instanceKey == -1)
        return;
    ZhqModelFramework::AnimationRequest request;
    // The record's value holds the bits of a float, so they are reinterpreted and not converted:
    // 0x3F800000 becomes 1.0, where a numeric cast would give about a billion.
    request.Init(record.nameHash, Platform::HashStringConstexpr("ANY"));
    // The request's float after the ordinal carries the trigger's rate.
    request.fChoice = std::bit_cast<float>(record.value);
    // The smaller count bounds the walk: with 5 instances and a kit count of 3, only indices 0 to
    // 2 are tried.
    const uint32_t limit = std::min<uint32_t>(static_cast<uint32_t>(vis.instances.size()), vis.kit.GetBoneCount());
    for (uint32_t i = 0; i < limit; ++i)
    {
        const ModelVisInstance& instance = vis.instances[i];
        // The record names a parent and a bone, not the target itself, so every instance within
        // the limit that hangs there gets the request. A root matches through its own id, as that
        // is its parentId.
        if (instance.parentId == static_cast<uint32_t>(record.instanceKey) && instance.boneHash == record.boneKey)
            system.RequestAnimation(worker, vis.handle, instance.id, request, 0,
                                    VisSourceLocation{"Src/Graphics/ModelVisSystem/ModelVisSystem", 184, 0});
    }
}
} // namespace ModelVisTrigger
} // namespace Graphics
