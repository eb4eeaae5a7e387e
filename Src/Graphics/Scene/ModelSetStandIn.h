#pragma once
// Stand-in for the model set of the callers not yet moved to the model vis system: it keeps the ids of
// the instances built into it and records each of its passes as one named command set on its
// own stream (pipeline template 0, the constant set bound in slot 0), emptied when the frame's
// build starts. The effects bound to the set record theirs there too. Nothing is drawn.
// Its vises change only through its vis manager's per-worker queues, applied once a frame:
// each queue as a job of its own, then the deleted vises freed on the calling thread.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class CommandStream;
class VisualEffectContext;
class VisualEffectSystem;

// Every model vis record starts with this header; the init callback of CreateVis fills the rest.
struct ModelVisHeader
{
    class ModelSetStandIn* owner;
    uint32_t visClass;
    uint32_t size;
};

// One instance of a vis: the model's 16-byte reference, the instance id and a tag.
struct ModelInstanceRecord
{
    uint8_t model[16];
    uint32_t id;
    uint32_t tag;
    uint8_t reserved[8];
};
static_assert(sizeof(ModelInstanceRecord) == 32);

// What the stand-in keeps of a vis from the messages it applied (read by tests).
struct AppliedModelVis
{
    struct Parameter
    {
        uint32_t id;
        uint8_t value[32];
    };
    std::vector<ModelInstanceRecord> instances;
    std::vector<Parameter> parameters;
    float scalar = 1.0f;
    VisSourceLocation source; // of the last message applied
};

// Eight capacities of a set; the defaults are the world view's.
struct ModelVisConfig
{
    uint32_t values[8] = {128, 4096, 1048576, 1, 1, 0, 524288, 256};
};

// Where a pass draws: colour target (0 for none), depth target and the region.
struct ScenePassTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
};

// Records one pass as a command set named name and submits it; false when refused.
bool RecordScenePass(CommandStream& stream, const char* name, const ScenePassTargets& targets, uint16_t constants);

class ModelSetStandIn
{
public:
    ModelSetStandIn() = default;
    ~ModelSetStandIn() { ReleaseManager(); }
    // Moved only while empty: a pending delete names the set it was posted to.
    ModelSetStandIn(ModelSetStandIn&&) = default;
    ModelSetStandIn& operator=(ModelSetStandIn&&) = default;

    // Makes the set's stream; Shutdown releases it.
    void Initialize(VisualEffectContext* effects, const ModelVisConfig& config);
    void Shutdown();
    CommandStream* GetStream() const { return m_pStream; }
    bool IsInitialized() const { return m_bInitialized; }
    const ModelVisConfig& GetConfig() const { return m_Config; }

    // Drops the set's instances.
    void Reset(uint32_t worker);
    // The world view's two sets (world and effects): loaded once, released per game; each
    // call is recorded in the stand-in trace under the set's name.
    void Load(const char* traceName, VisualEffectSystem* effects);
    void Release(uint32_t worker);
    void Unload();
    // The world view's per-frame apply of queued messages (recorded when loaded by it).
    void ApplyQueuedMessages();
    void AddInstance(uint64_t id) { m_Instances.push_back(id); }
    const std::vector<uint64_t>& GetInstances() const { return m_Instances; }

    // The vis manager of the set (made by Initialize or Load, or here; freed by Shutdown or
    // Unload); tests register their own records with it.
    VisManager& GetManager();

    // Vises (any thread): a record of recordSize bytes, 16-aligned with room for the header,
    // initialised by init (worker, record, null) at once; callers keep its handle. The changes
    // are messages on the worker's queue, applied by UpdateVises in order; a destroyed vis
    // takes no message of that update and is freed at its end. Null when no memory was had.
    VisHandle* CreateVis(uint32_t recordSize, VisApply3 init, uint32_t worker);
    // A message of the caller's own whose apply function gets the vis's record.
    void* PostToRecord(uint32_t worker, VisHandle* vis, const VisCallbacks& callbacks, uint32_t size,
                       const VisSourceLocation& source);
    ModelInstanceRecord* AddInstances(VisHandle* vis, uint32_t count, uint32_t worker, const VisSourceLocation& source);
    // value is at most 32 bytes.
    void SetMaterialParameter(VisHandle* vis, uint32_t parameterId, const void* value, uint32_t size, uint32_t worker,
                              const VisSourceLocation& source);
    void SetInstanceValueByTag(uint32_t worker, VisHandle* vis, uint32_t tag, uint32_t value,
                               const VisSourceLocation& source);
    void SetInstanceScalar(uint32_t worker, VisHandle* vis, float value, const VisSourceLocation& source);
    void DestroyVis(VisHandle* vis, uint32_t worker, const VisSourceLocation& source);
    // Null for a vis that is gone or got no message yet.
    const AppliedModelVis* FindApplied(const VisHandle* vis) const;
    // The record CreateVis made for the vis; null once it is gone.
    const void* FindRecord(const VisHandle* vis) const;
    bool HasVis(const VisHandle* vis) const { return vis && vis->vis; }
    size_t GetVisCount() const { return m_VisCount.value.load(std::memory_order_relaxed); }
    // Applies the frame's queued vis messages, one job per queue with messages ("Model Vis
    // Update"), waits for them, then frees the deleted vises; the start of its build. No
    // thread may post meanwhile.
    void UpdateVises();
    uint32_t GetAppliedMessages() const { return m_pManager ? m_pManager->GetAppliedMessages() : 0; }
    void Render(uint32_t worker, double time);
    uint32_t GetVisUpdates() const { return m_uVisUpdates; }
    double GetRenderTime() const { return m_dRenderTime; }

    bool RenderShadow(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);
    bool RenderOSM(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);
    bool RenderVisual(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);
    bool RenderBlend(uint32_t worker, const ScenePassTargets& targets, uint16_t constants);

private:
    ModelVisConfig m_Config;
    VisualEffectContext* m_pEffects = nullptr;
    CommandStream* m_pStream = nullptr;
    std::vector<uint64_t> m_Instances;
    // Held by pointer so that a set can be moved while it is empty (the preview's slots are).
    std::unique_ptr<VisManager> m_pManager;
    // The update's queue jobs; copies and moves of the set start with none.
    struct QueueJobSet
    {
        Platform::JobSet set;
        QueueJobSet() = default;
        QueueJobSet(const QueueJobSet&) {}
        QueueJobSet& operator=(const QueueJobSet&) { return *this; }
        ~QueueJobSet();
    } m_QueueJobs;
    // Vises CreateVis made and no delete freed yet.
    struct VisCount
    {
        std::atomic<size_t> value{0};
        VisCount() = default;
        VisCount(const VisCount&) {}
        VisCount& operator=(const VisCount&) { return *this; }
    } m_VisCount;
    void InitManager();
    void ReleaseManager();
    // Null (and the post dropped) before Initialize or Load.
    void* Post(uint32_t worker, VisHandle* vis, const VisCallbacks& callbacks, uint32_t size,
               const VisSourceLocation& source);
    friend struct ModelVisApply;
    uint32_t m_uVisUpdates = 0;
    double m_dRenderTime = 0.0;
    bool m_bInitialized = false;
    const char* m_szTraceName = nullptr;
};
} // namespace Graphics
