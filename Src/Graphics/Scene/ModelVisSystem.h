#pragma once
// Stand-in for the scene support's model set, until that subsystem lands: it keeps the ids of
// the instances built into it and records each of its passes as one named command set on its
// own stream (pipeline template 0, the constant set bound in slot 0), emptied when the frame's
// build starts. The effects bound to the set record theirs there too. Nothing is drawn.
// Its vis records change only through the per-worker message queues, applied once a frame:
// each queue as a job of its own, then the destroyed vises freed on the calling thread.
#include "Graphics/Scene/VisManager/VisMessageApplier.h"
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Platform/Jobs/Job.h"
#include "Platform/SpinLock.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Graphics
{
class CommandStream;
class VisualEffectContext;
class VisualEffectSystem;

// Every model vis record starts with this header; the init callback of CreateVis fills the rest.
struct ModelVisHeader
{
    class ModelVisSystem* owner;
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

// Applies one slot's queue during UpdateVises, on whichever thread the job manager picks.
struct ModelVisQueueJob final : Platform::Job
{
    void Execute(int32_t worker) override;
    // The job applying messages on this thread; null outside one.
    static ModelVisQueueJob* Current();

    class ModelVisSystem* system = nullptr;
    uint32_t slot = 0;
    uint32_t applied = 0;
    // Vises this queue's destroy messages named, in order; freed once every queue is applied.
    std::vector<void*> destroyed;
    // The entry of the last target looked up: a vis's messages mostly come in a row.
    const void* lastTarget = nullptr;
    void* lastEntry = nullptr;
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

class ModelVisSystem
{
public:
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

    // The queue of a worker slot (one per job-manager thread, made by Initialize or Load).
    VisMessageQueue& GetQueue(uint32_t worker) { return m_Queues.ForWorker(worker); }
    // Vis records messages may reach; a message to any other target is logged and skipped.
    void RegisterVis(const void* vis)
    {
        Platform::SpinLockGuard guard(m_VisLock.lock);
        m_Entries.try_emplace(vis);
    }
    void ForgetVis(const void* vis) { m_Entries.erase(vis); }
    bool HasVis(const void* vis) const { return m_Entries.count(vis) != 0; }

    // Vis records (any thread): allocated 16-aligned with room for the header, initialised by
    // init (worker, vis, null) at once and known to the applier from then on. The changes
    // are messages on the worker's queue, applied by UpdateVises in order; a destroyed vis
    // takes no message after its destroy and is freed at the end of that update.
    void* CreateVis(uint32_t recordSize, VisApply3 init, uint32_t worker);
    ModelInstanceRecord* AddInstances(void* vis, uint32_t count, uint32_t worker, const VisSourceLocation& source);
    // value is at most 32 bytes.
    void SetMaterialParameter(void* vis, uint32_t parameterId, const void* value, uint32_t size, uint32_t worker,
                              const VisSourceLocation& source);
    void SetInstanceValueByTag(uint32_t worker, void* vis, uint32_t tag, uint32_t value,
                               const VisSourceLocation& source);
    void SetInstanceScalar(uint32_t worker, void* vis, float value, const VisSourceLocation& source);
    void DestroyVis(void* vis, uint32_t worker, const VisSourceLocation& source);
    // Null for a vis that is gone or got no message yet.
    const AppliedModelVis* FindApplied(const void* vis) const;
    size_t GetVisCount() const { return m_Entries.size(); }
    // Applies the frame's queued vis messages, one job per queue with messages ("Model Vis
    // Update"), and waits for them; the start of its build. No thread may post meanwhile.
    void UpdateVises();
    uint32_t GetAppliedMessages() const { return m_uAppliedMessages; }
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
    VisMessageQueues m_Queues;
    // Every vis messages may reach. The queue jobs only look entries up and change their
    // own vis's entry; entries come and go on the posting and updating threads.
    struct VisEntry
    {
        AppliedModelVis applied;
        bool touched = false;                // a message reached it
        std::atomic<bool> destroyed = false; // its destroy message was applied this update
    };
    std::unordered_map<const void*, VisEntry> m_Entries;
    std::unordered_set<void*> m_Owned; // records CreateVis allocated
    // The update's queue jobs; copies and moves of the set start with none.
    struct QueueJobs
    {
        std::vector<ModelVisQueueJob> jobs;
        std::vector<Platform::Job*> queued;
        Platform::JobSet set;
        QueueJobs() = default;
        QueueJobs(const QueueJobs&) {}
        QueueJobs& operator=(const QueueJobs&) { return *this; }
        ~QueueJobs();
    } m_QueueJobs;
    // Copies and moves of the set take no lock state with them.
    struct VisLock
    {
        Platform::SpinLock lock;
        VisLock() = default;
        VisLock(const VisLock&) {}
        VisLock& operator=(const VisLock&) { return *this; }
    } m_VisLock;
    void FreeOwnedVises();
    void FreeDestroyedVises();
    friend struct ModelVisApply;
    friend struct ModelVisQueueJob;
    // The applier's view of a message's target (the context is the queue job): unknown,
    // destroyed this update, or live.
    static VisTargetState TargetStateOf(void* context, const void* target);
    // The vis's entry, null when unknown; through the job's last look-up when it has one.
    VisEntry* FindEntry(ModelVisQueueJob* job, const void* vis);
    uint32_t m_uAppliedMessages = 0;
    uint32_t m_uVisUpdates = 0;
    double m_dRenderTime = 0.0;
    bool m_bInitialized = false;
    const char* m_szTraceName = nullptr;
};
} // namespace Graphics
