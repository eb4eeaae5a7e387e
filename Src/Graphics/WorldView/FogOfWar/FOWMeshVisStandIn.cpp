/*
 * Queues changes to fog-of-war mesh vises and keeps the applied result in plain records that can
 * be read back; nothing is drawn here. A setter posts a message that pairs one of the Apply
 * functions with a payload, and UpdateVises has the manager run them against the vis. FindApplied
 * then shows the state as of the last update, not the changes still queued. Load creates the
 * queues, and visCount follows vises from CreateVis to FreeVis.
 */
#include "Graphics/Scene/VisManager/VisMessageApplier.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisStandIn.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace WorldViewStandIn
{
namespace
{
using Vis = FOWMeshVisSystem::Vis;

// The first step of each handler. The pointer goes back through VisRecord before the cast down to
// Vis, and a given source overwrites the stored one, so the record names the latest message that
// had one.
AppliedFOWMeshVis& Applied(void* vis, const Graphics::VisSourceLocation* source)
{
    AppliedFOWMeshVis& applied = static_cast<Vis&>(*static_cast<Graphics::VisRecord*>(vis)).applied;
    if (source)
        applied.source = *source;
    return applied;
}

void ApplyInstances(uint32_t, void* vis, void* payload, uint32_t size, const Graphics::VisSourceLocation* source)
{
    AppliedFOWMeshVis& applied = Applied(vis, source);
    // Clearing first makes the message a replacement: one with no usable records leaves the vis
    // without instances. The record count comes from the size, so 288 bytes are 3 records.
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
    // Only instances stored by the time the message applies can match. All that share the tag
    // change, and with no match just the source is updated.
    for (FOWMeshInstance& record : Applied(vis, source).instances)
        if (record.tag == value.tag)
            record.value = value.value;
}

void ApplyScalar(uint32_t, void* vis, void* payload, uint32_t, const Graphics::VisSourceLocation* source)
{
    std::memcpy(&Applied(vis, source).scalar, payload, sizeof(float));
}

} // namespace

FOWMeshVisSystem::~FOWMeshVisSystem()
{
    // The vises go while the manager still has its queues; the job set handed to its updates goes
    // last.
    manager.DestroyAll();
    manager.Release();
    Platform::JobManager::DestroyJobSet(&updateJobs);
}

void FOWMeshVisSystem::InitManager()
{
    // A second Load keeps the existing queues. The maximum is taken while the count is signed, so
    // zero or a negative count gives one queue.
    if (manager.GetQueueCount() == 0)
        manager.Init(static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount())));
}

void FOWMeshVisSystem::Load()
{
    Record("Load");
    InitManager();
}

void FOWMeshVisSystem::UpdateVises(uint32_t worker)
{
    Record("UpdateVises");
    // Without queues there is nothing to apply, and the call is only recorded.
    if (manager.GetQueueCount() != 0)
        manager.Update(worker, updateJobs, "FOW Mesh Vis Update");
}

void FOWMeshVisSystem::Release(uint32_t)
{
    Record("Release");
    // Drops the queued messages and deletes with the vises they name.
    manager.DestroyAll();
    // Set after DestroyAll, so the count ends at zero however many vises were dropped.
    visCount.store(0, std::memory_order_relaxed);
}

void FOWMeshVisSystem::Unload()
{
    Record("Unload");
    manager.DestroyAll();
    manager.Release();
    visCount.store(0, std::memory_order_relaxed);
}

// Runs as the delete callback; object is the system that DestroyVis passed along with the
// function.
void FOWMeshVisSystem::FreeVis(void* object, uint32_t, Graphics::VisRecord* vis, const Graphics::VisSourceLocation&)
{
    static_cast<FOWMeshVisSystem*>(object)->visCount.fetch_sub(1, std::memory_order_relaxed);
    delete vis;
}

Graphics::VisHandle* FOWMeshVisSystem::CreateVis(uint32_t)
{
    auto* vis = new (std::nothrow) Vis();
    if (!vis)
        return nullptr;
    Graphics::VisHandle* handle = manager.RegisterVis(*vis);
    // Without a handle the manager has not taken the vis, so it is still owned here and must be
    // deleted. The count rises only after registration succeeds.
    if (!handle)
    {
        delete vis;
        return nullptr;
    }
    visCount.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

FOWMeshInstance* FOWMeshVisSystem::SetInstances(uint32_t worker, Graphics::VisHandle* vis, uint32_t count,
                                                const Graphics::VisSourceLocation& source)
{
    if (!vis)
        return nullptr;
    // The caller gets the message's own payload and writes the records straight into it, so they
    // must be filled before the update that applies them.
    return static_cast<FOWMeshInstance*>(manager.Post(worker, vis, Graphics::MakeVisCallbacks(&ApplyInstances),
                                                      count * static_cast<uint32_t>(sizeof(FOWMeshInstance)), source));
}

void FOWMeshVisSystem::SetInstanceValueByTag(uint32_t worker, Graphics::VisHandle* vis, uint32_t tag, uint32_t value,
                                             const Graphics::VisSourceLocation& source)
{
    if (!vis)
        return;
    // When the post gives no payload the change is dropped without a report.
    if (auto* payload = static_cast<TagValue*>(
            manager.Post(worker, vis, Graphics::MakeVisCallbacks(&ApplyValueByTag), sizeof(TagValue), source)))
        *payload = {tag, value};
}

void FOWMeshVisSystem::SetInstanceScalar(uint32_t worker, Graphics::VisHandle* vis, float value,
                                         const Graphics::VisSourceLocation& source)
{
    if (!vis)
        return;
    if (void* payload = manager.Post(worker, vis, Graphics::MakeVisCallbacks(&ApplyScalar), sizeof(float), source))
        std::memcpy(payload, &value, sizeof(value));
}

void FOWMeshVisSystem::DestroyVis(Graphics::VisHandle* vis, uint32_t worker, const Graphics::VisSourceLocation& source)
{
    manager.PostDelete(worker, {this, &FreeVis}, vis, source);
}

const AppliedFOWMeshVis* FOWMeshVisSystem::FindApplied(const Graphics::VisHandle* vis) const
{
    if (!vis || !vis->vis)
        return nullptr;
    return &static_cast<const Vis&>(*vis->vis).applied;
}
} // namespace WorldViewStandIn
