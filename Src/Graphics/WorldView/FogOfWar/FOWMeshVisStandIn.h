#pragma once
// Stand-in for the fog-of-war mesh vis system: the meshes drawn under the fog of war, which the
// terrain's clutter and natural wonders place. Its vises change through the scene's vis message
// queues, as the model vis system's do.
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Graphics/WorldView/Map/StandInSystem.h"
#include "Platform/SpinLock.h"

#include <cstdint>
#include <unordered_set>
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

// Its vises change through per-worker message queues, applied by UpdateVises. Vises are made
// on any thread (under a spin lock) and freed by their destroy message.
class FOWMeshVisSystem : public System
{
public:
    FOWMeshVisSystem() : System("FOWMeshVisSystem") {}
    ~FOWMeshVisSystem();
    void Load();
    void UpdateVises(uint32_t worker);
    void Release(uint32_t);
    Graphics::VisMessageQueue& GetQueue(uint32_t worker) { return queues.ForWorker(worker); }
    uint32_t GetAppliedMessages() const { return appliedMessages; }

    void* CreateVis(uint32_t worker);
    // count records for the caller to fill; they replace the vis's instances (a record with
    // a zero model count is skipped).
    FOWMeshInstance* SetInstances(uint32_t worker, void* vis, uint32_t count, const Graphics::VisSourceLocation& source);
    void SetInstanceValueByTag(uint32_t worker, void* vis, uint32_t tag, uint32_t value,
                               const Graphics::VisSourceLocation& source);
    void SetInstanceScalar(uint32_t worker, void* vis, float value, const Graphics::VisSourceLocation& source);
    void DestroyVis(void* vis, uint32_t worker, const Graphics::VisSourceLocation& source);
    const AppliedFOWMeshVis* FindApplied(const void* vis) const;
    size_t GetVisCount() const { return owned.size(); }
    // Targets made elsewhere that messages may reach; any other target is logged and skipped.
    void RegisterVis(const void* vis) { vises.insert(vis); }
    bool HasVis(const void* vis) const { return vises.count(vis) != 0; }

    // Reached by the apply functions.
    struct Vis
    {
        FOWMeshVisSystem* owner;
        AppliedFOWMeshVis applied;
    };
    void Forget(Vis* vis);

private:
    Graphics::VisMessageQueues queues;
    uint32_t appliedMessages = 0;
    std::unordered_set<const void*> vises;
    std::unordered_set<const void*> owned; // made by CreateVis
    Platform::SpinLock visLock;
};

using FOWMeshResources = ArtConsumer;
} // namespace WorldViewStandIn
