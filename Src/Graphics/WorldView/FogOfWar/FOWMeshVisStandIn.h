#pragma once
// Stand-in for the fog-of-war mesh vis system: the meshes drawn under the fog of war, which the
// terrain's clutter and natural wonders place. Its vises change through the scene's vis message
// queues, through a vis manager of its own, as the model vis system's do.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/WorldView/Map/StandInSystem.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace WorldViewStandIn
{
// One fog-of-war mesh instance: its matrix, the model's draw data, its model count and tag.
struct FOWMeshInstance
{
    float matrix[16];
    const void* drawData;
    uint8_t zero[8];
    uint32_t value;
    uint32_t modelCount;
    uint32_t tag;
    uint32_t reserved;
};
static_assert(sizeof(FOWMeshInstance) == 96);

// What the stand-in keeps of a vis from the messages it applied (read by tests).
struct AppliedFOWMeshVis
{
    std::vector<FOWMeshInstance> instances;
    float scalar = 1.0f;
    Graphics::VisSourceLocation source;
};

// Its vises change through its manager's per-worker queues, applied by UpdateVises (one job
// per queue with messages); vises are made on any thread and freed at the end of the update
// that applies their delete. Callers keep a vis by its handle.
class FOWMeshVisSystem : public System
{
public:
    FOWMeshVisSystem() : System("FOWMeshVisSystem") {}
    ~FOWMeshVisSystem();
    void Load();
    void UpdateVises(uint32_t worker);
    // Drops every vis, message and delete; Unload frees the queues too.
    void Release(uint32_t);
    void Unload();
    // Tests register their own records with it and post to their handles.
    Graphics::VisManager& GetManager() { return manager; }
    uint32_t GetAppliedMessages() const { return manager.GetAppliedMessages(); }

    Graphics::VisHandle* CreateVis(uint32_t worker);
    // count records for the caller to fill; they replace the vis's instances (a record with
    // a zero model count is skipped).
    FOWMeshInstance* SetInstances(uint32_t worker, Graphics::VisHandle* vis, uint32_t count,
                                  const Graphics::VisSourceLocation& source);
    void SetInstanceValueByTag(uint32_t worker, Graphics::VisHandle* vis, uint32_t tag, uint32_t value,
                               const Graphics::VisSourceLocation& source);
    void SetInstanceScalar(uint32_t worker, Graphics::VisHandle* vis, float value,
                           const Graphics::VisSourceLocation& source);
    void DestroyVis(Graphics::VisHandle* vis, uint32_t worker, const Graphics::VisSourceLocation& source);
    // Null for a vis that is gone (or not one CreateVis made).
    const AppliedFOWMeshVis* FindApplied(const Graphics::VisHandle* vis) const;
    size_t GetVisCount() const { return visCount.load(std::memory_order_relaxed); }

    struct Vis final : Graphics::VisRecord
    {
        AppliedFOWMeshVis applied;
    };

private:
    static void FreeVis(void* object, uint32_t worker, Graphics::VisRecord* vis, const Graphics::VisSourceLocation&);
    void InitManager();
    Graphics::VisManager manager;
    Platform::JobSet updateJobs;
    std::atomic<size_t> visCount{0};
};

using FOWMeshResources = ArtConsumer;
} // namespace WorldViewStandIn
