#include "Graphics/Scene/VisManager/VisMessageApplier.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisStandIn.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>

namespace WorldViewStandIn
{
namespace
{
using Vis = FOWMeshVisSystem::Vis;

Graphics::VisTargetState TargetState(void* context, const void* target)
{
    const auto* system = static_cast<const FOWMeshVisSystem*>(context);
    return system->HasVis(target) ? Graphics::VisTargetState::Live : Graphics::VisTargetState::Gone;
}

AppliedFOWMeshVis& Applied(void* vis, const Graphics::VisSourceLocation* source)
{
    AppliedFOWMeshVis& applied = static_cast<Vis*>(vis)->applied;
    if (source)
        applied.source = *source;
    return applied;
}

void ApplyInstances(uint32_t, void* vis, void* payload, uint32_t size, const Graphics::VisSourceLocation* source)
{
    AppliedFOWMeshVis& applied = Applied(vis, source);
    applied.instances.clear();
    const auto* records = static_cast<const FOWMeshInstance*>(payload);
    for (uint32_t i = 0; i < size / sizeof(FOWMeshInstance); ++i)
        if (records[i].modelCount != 0)
            applied.instances.push_back(records[i]);
}

struct TagValue
{
    uint32_t tag;
    uint32_t value;
};

void ApplyValueByTag(uint32_t, void* vis, void* payload, uint32_t, const Graphics::VisSourceLocation* source)
{
    const TagValue& value = *static_cast<const TagValue*>(payload);
    for (FOWMeshInstance& record : Applied(vis, source).instances)
        if (record.tag == value.tag)
            record.value = value.value;
}

void ApplyScalar(uint32_t, void* vis, void* payload, uint32_t, const Graphics::VisSourceLocation* source)
{
    std::memcpy(&Applied(vis, source).scalar, payload, sizeof(float));
}

void ApplyDestroy(uint32_t, void* vis, void*, uint32_t, const Graphics::VisSourceLocation*)
{
    static_cast<Vis*>(vis)->owner->Forget(static_cast<Vis*>(vis));
}
} // namespace

FOWMeshVisSystem::~FOWMeshVisSystem()
{
    for (const void* vis : owned)
        delete static_cast<const Vis*>(vis);
}

void FOWMeshVisSystem::Load()
{
    Record("Load");
    if (queues.GetCount() == 0)
        queues.Init(static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount())));
}

void FOWMeshVisSystem::UpdateVises(uint32_t)
{
    Record("UpdateVises");
    // Each slot's messages are applied with that slot's worker index.
    for (uint32_t slot = 0; slot < queues.GetCount(); ++slot)
        appliedMessages += Graphics::ApplyVisMessages(queues.Slot(slot), slot, &TargetState, this).applied;
}

void FOWMeshVisSystem::Release(uint32_t)
{
    Record("Release");
    for (uint32_t slot = 0; slot < queues.GetCount(); ++slot)
        queues.Slot(slot).Reset();
    for (const void* vis : owned)
        delete static_cast<const Vis*>(vis);
    owned.clear();
    vises.clear();
}

void FOWMeshVisSystem::Forget(Vis* vis)
{
    vises.erase(vis);
    if (owned.erase(vis))
        delete vis;
}

void* FOWMeshVisSystem::CreateVis(uint32_t)
{
    Vis* vis = new Vis{this, {}};
    Platform::SpinLockGuard guard(visLock);
    vises.insert(vis);
    owned.insert(vis);
    return vis;
}

FOWMeshInstance* FOWMeshVisSystem::SetInstances(uint32_t worker, void* vis, uint32_t count,
                                                const Graphics::VisSourceLocation& source)
{
    if (!vis)
        return nullptr;
    return static_cast<FOWMeshInstance*>(GetQueue(worker).Allocate(
        Graphics::MakeVisCallbacks(&ApplyInstances), vis, count * static_cast<uint32_t>(sizeof(FOWMeshInstance)),
        source));
}

void FOWMeshVisSystem::SetInstanceValueByTag(uint32_t worker, void* vis, uint32_t tag, uint32_t value,
                                             const Graphics::VisSourceLocation& source)
{
    if (!vis)
        return;
    if (auto* payload = static_cast<TagValue*>(
            GetQueue(worker).Allocate(Graphics::MakeVisCallbacks(&ApplyValueByTag), vis, sizeof(TagValue), source)))
        *payload = {tag, value};
}

void FOWMeshVisSystem::SetInstanceScalar(uint32_t worker, void* vis, float value,
                                         const Graphics::VisSourceLocation& source)
{
    if (!vis)
        return;
    if (void* payload = GetQueue(worker).Allocate(Graphics::MakeVisCallbacks(&ApplyScalar), vis, sizeof(float), source))
        std::memcpy(payload, &value, sizeof(value));
}

void FOWMeshVisSystem::DestroyVis(void* vis, uint32_t worker, const Graphics::VisSourceLocation& source)
{
    if (vis)
        GetQueue(worker).Allocate(Graphics::MakeVisCallbacks(&ApplyDestroy), vis, 0, source);
}

const AppliedFOWMeshVis* FOWMeshVisSystem::FindApplied(const void* vis) const
{
    return owned.count(vis) ? &static_cast<const Vis*>(vis)->applied : nullptr;
}
} // namespace WorldViewStandIn
