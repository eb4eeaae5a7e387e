// The visuals of generic objects: a model vis per model instance (with its landmark decals),
// effects and lights told to the visual effect system every frame.
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Landmarks/GenericObjectVis.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// The effect system's handle of an instance: this system and the 64-bit id.
Graphics::VFXKey KeyOf(const GenericObjectSystem* system, uint64_t id)
{
    // The id is split without losing a bit: 0x0001000200000003 gives 3, 1 and 2. Playing and
    // stopping must build the key the same way, or a stop would miss its effect.
    return Graphics::VFXKey(system, static_cast<uint32_t>(id), static_cast<uint16_t>(id >> 48),
                            static_cast<uint16_t>(id >> 32));
}
} // namespace

const AssetLibrary* GenericObjectSystem::EffectPackage() const
{
    // Looked up anew at each call, through the effect system's current owner; a missing link
    // anywhere in the chain gives null.
    const Graphics::VFXArtDefConsumer* owner = m_pEffects ? m_pEffects->GetOwner() : nullptr;
    const Graphics::VFXEffectRegistry* registry = owner ? owner->GetEffectRegistry() : nullptr;
    return registry ? registry->GetLibrary() : nullptr;
}

const AssetLibrary* GenericObjectSystem::LightPackage() const
{
    const Graphics::VFXArtDefConsumer* owner = m_pEffects ? m_pEffects->GetOwner() : nullptr;
    const Graphics::VFXLightRegistry* registry = owner ? owner->GetLightRegistry() : nullptr;
    return registry ? registry->GetLibrary() : nullptr;
}

void GenericObjectSystem::Update(uint32_t worker)
{
    // Held for the whole step, because the loop works with references into m_Instances that a
    // change to the list could invalidate.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // In instance order, each once; effects and lights stay on the list (told every frame).
    std::sort(m_Work.begin(), m_Work.end());
    // An index can be listed more than once, and unique only drops equal neighbours, so it relies
    // on the sort above: 4, 1, 4 becomes 1, 4.
    m_Work.erase(std::unique(m_Work.begin(), m_Work.end()), m_Work.end());
    size_t kept = 0;
    for (const uint32_t index : m_Work)
    {
        // The index may date from before instances were removed; one past the end is dropped from
        // the list.
        if (index >= m_Instances.size())
            continue;
        GenericObject& object = m_Instances[index];
        if (!object.created)
            CreateVisuals(worker, object);
        else if (object.dirty)
            UpdateVisuals(worker, object);
        // The list is compacted in place. kept cannot pass the entry being read, so nothing unread
        // is overwritten. A model whose transforms were posted is clean and drops out here.
        if (!object.created || object.dirty)
            m_Work[kept++] = index;
    }
    m_Work.resize(kept);
    // Comes after the loop so that it runs once per step, with the decal sets of newly created
    // models already laid.
    if (m_pDecals)
        m_pDecals->ApplyPending();
}

void GenericObjectSystem::RebuildVisuals(uint32_t worker)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The reload callback may come without a listened-to definition having changed; then the
    // visuals stay as they are.
    if (!m_bReloadPending)
        return;
    for (GenericObject& object : m_Instances)
        if (object.created)
        {
            // Read before DestroyVisuals clears the flag. A dirty instance is already in m_Work,
            // so only one that becomes dirty through the rebuild, such as a clean one turned
            // effect, has to be added. Instances not created yet are skipped, as the frame step
            // will build them.
            const bool listed = object.dirty;
            DestroyVisuals(worker, object);
            CreateVisuals(worker, object);
            if (object.dirty && !listed)
                m_Work.push_back(static_cast<uint32_t>(&object - m_Instances.data()));
        }
    m_bReloadPending = false;
}

void GenericObjectSystem::CreateVisuals(uint32_t worker, GenericObject& object)
{
    // A reloaded package hands out its new entry; one that went leaves the instance empty.
    object.modelEntry = object.modelReference && object.modelReference->Resolve()
                            ? ModelEntry::FromHeader(object.modelReference)
                            : nullptr;
    if (object.modelEntry && m_pModels && m_pModels->IsInitialized())
    {
        object.modelVis = CreateGenericObjectVis(*m_pModels, worker, object);
        const ModelEntry& model = *object.modelEntry;
        const Graphics::ModelVisDrawDataModel* drawn = object.modelVis && model.m_pDrawData && model.m_nModelCount
                                                           ? m_VisModels.Find(&model.m_pDrawData[0])
                                                           : nullptr;
        // When no drawable model is found the vis still exists, but gets no instances.
        for (uint32_t i = 0; drawn && i < object.subInstanceCount; ++i)
            m_pModels->AddInstance(worker, object.modelVis, {&drawn->model, &drawn->binding, i, ~0u, 0, 0},
                                   VIS_SOURCE_LOCATION);
        LayDecals(worker, object);
    }
    // Sends the first transforms, or starts the effect or light, right away instead of waiting for
    // the next frame.
    UpdateVisuals(worker, object);
    // Set even when the asset produced nothing to draw, so the frame step does not try to create
    // it again each time.
    object.created = true;
}

void GenericObjectSystem::LayDecals(uint32_t worker, GenericObject& object)
{
    // The cast gives null for a null package and for other kinds of library. It has to pass before
    // the entry is read as a LandmarkEntry below, because only a landmark package holds entries of
    // that type.
    const auto* landmarks = dynamic_cast<const LandmarkLibrary*>(object.package);
    if (!m_pDecals || !landmarks || !object.modelReference)
        return;
    const LandmarkEntry* model = LandmarkEntry::FromHeader(object.modelReference);
    uint32_t count = 0;
    const DecalTemplate* const* templates = model && model->m_nDecals ? m_DecalTemplates.For(*model, count) : nullptr;
    if (!templates || count == 0)
        return;
    object.decalSet = m_pDecals->CreateDecalSet(worker, count, 1);
    if (!object.decalSet)
        return;
    m_pDecals->SetDecalSetLayer(worker, object.decalSet, 1);
    DecalPlacement placement{};
    // The decals lie under the drawn sub-instance but turn with the instance's orientation.
    placement.offset[0] = object.subInstance.x;
    placement.offset[1] = object.subInstance.y;
    placement.cosine = std::cos(object.orientation);
    placement.sine = std::sin(object.orientation);
    placement.scale = 1.0f;
    m_pDecals->SetDecals(worker, object.decalSet, placement, templates, count);
}

void GenericObjectSystem::PostTransforms(uint32_t worker, GenericObject& object)
{
    // The caller must have checked m_pModels and the vis. The message is written straight into the
    // space that PostToRecord returns, in the layout ApplyGenericObjectTransforms expects; without
    // space, nothing is written.
    if (auto* payload = static_cast<float*>(
            m_pModels->PostToRecord(worker, object.modelVis, Graphics::MakeVisCallbacks(&ApplyGenericObjectTransforms),
                                    kGenericObjectTransformFloats * sizeof(float), VIS_SOURCE_LOCATION)))
        WriteGenericObjectTransforms(object, payload);
}

void GenericObjectSystem::SubmitEffect(GenericObject& object)
{
    const GenericObjectTransform& sub = object.subInstance;
    const float c = std::cos(object.orientation), s = std::sin(object.orientation);
    // Rotation and translation only, with the translation in the last row. The scale goes along as
    // a separate argument and must not be multiplied in here as well.
    const float transform[16] = {c,    s,    0.0f, 0.0f, -s,    c,     0.0f,  0.0f,
                                 0.0f, 0.0f, 1.0f, 0.0f, sub.x, sub.y, sub.z, 1.0f};
    if (object.isEffect)
        m_pEffects->PlayVFX(KeyOf(this, object.id), object.asset, transform, sub.scale, false);
    else
        m_pEffects->PlayLightVFX(KeyOf(this, object.id), object.asset, transform, sub.scale, false);
}

void GenericObjectSystem::UpdateVisuals(uint32_t worker, GenericObject& object)
{
    // The model part clears the flag and the effect part below may set it again, so the two must
    // stay in this order.
    if (object.modelVis && m_pModels)
    {
        PostTransforms(worker, object);
        object.dirty = false;
    }
    if ((object.isEffect || object.isLight) && m_pEffects)
    {
        SubmitEffect(object);
        object.dirty = true; // effects and lights are told again every frame
    }
}

void GenericObjectSystem::DestroyVisuals(uint32_t worker, GenericObject& object)
{
    if (object.modelVis && m_pModels)
        m_pModels->DestroyVis(worker, object.modelVis, VIS_SOURCE_LOCATION);
    // Only a created instance has been told to the effect system, so only that one needs stopping.
    if (object.created && (object.isEffect || object.isLight) && m_pEffects)
        m_pEffects->StopVFX(KeyOf(this, object.id));
    if (object.decalSet && m_pDecals)
        m_pDecals->RemoveDecalSet(worker, object.decalSet);
    // With the handles cleared, a second call has nothing left to release. The asset, package and
    // model reference stay, which is what lets RebuildVisuals create the visuals again.
    object.modelVis = nullptr;
    object.decalSet = nullptr;
    object.dirty = false;
    object.created = false;
}
