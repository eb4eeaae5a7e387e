#pragma once
// The model visibility system: a set of model vises, changed from any worker thread through
// per-slot message queues and applied once a frame (UpdateVises); each frame's build runs one
// update job per vis that writes its draw items into the worker's slot of the draw-state sort,
// and the passes record the sorted items per view. The world view keeps two (the world's and
// the effects'), the unit previewer one per slot.
#include "Graphics/Common/ThreadScratchBuffer.h"
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisViewSets.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class CommandStream;
class StateSort;
class VisualEffectSystem;

// The six words of the sort's descriptor, then the scratch bytes and bones of each slot.
struct ModelVisSystemDesc
{
    uint32_t values[8];
};

// The indirect lighting grid's colour at a world position.
struct ModelVisLightingGrid
{
    void* object = nullptr;
    void (*sample)(void* object, const float position[3], float colour[3]) = nullptr;
};

struct ModelVisPassTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
};

// The pipelines of the generated shader set the passes draw with.
struct ModelVisPipelines
{
    static constexpr uint16_t kBlend = 41, kBlendMirrored = 42, kVisual = 43, kVisualMirrored = 44;
    static constexpr uint16_t kDepth = 69, kDepthMirrored = 70, kOSM = 71, kOSMMirrored = 72;
};
// The shader set's slot of the per-view constants.
inline constexpr uint16_t kModelVisViewConstantsSlot = 0;

// Hands the scratch buffers the model kit's poses; the first Init does it.
void InstallModelKitScratchPoses();

class ModelVisSystem final : public VisOwner
{
public:
    using InitFn = void (*)(void* object, uint32_t worker, void* record, const void* initData, uint32_t extra);
    struct InitCallback
    {
        void* object = nullptr;
        InitFn function = nullptr;
    };
    // Records one add message may carry; the vis keeps at most ModelVis::kMaxInstances.
    static constexpr uint32_t kMaxInputInstances = 65536;

    ModelVisSystem() = default;
    ~ModelVisSystem();
    ModelVisSystem(const ModelVisSystem&) = delete;
    ModelVisSystem& operator=(const ModelVisSystem&) = delete;

    static ModelVisSystemDesc DefaultDesc();
    // Every system then builds its vises on the calling thread, in handle order. Which worker
    // builds a vis picks the sort slot its draws land in (draws of equal depth keep that order)
    // and the queue its triggers post to: runs that must show the same pictures take this.
    static void SetBuildsOnCallingThread(bool here);
    // Null descriptor: the default. False when the sort could not be made (the system stays reset).
    bool Init(VisualEffectSystem* owner, const ModelVisLightingGrid* grid, const ModelVisSystemDesc* desc);
    void Reset();
    // At program exit: the job set and every handle's job.
    void Destruct();
    bool IsInitialized() const { return m_bInitialized; }
    void DestroyAll() { m_Manager.DestroyAll(); }

    // ---- vises ----
    // A vis with a zeroed caller record of recordSize bytes (0: none), constructed by init, and
    // its handle's generation (keep both: posts through a reference to a vis deleted since are
    // dropped); null when no memory could be had or the system is not initialised.
    VisRef CreateVis(uint32_t worker, uint32_t recordSize, const void* initData, const InitCallback& init,
                     const ModelVisDefinition* definition, uint32_t extra = 0);
    void DestroyVis(uint32_t worker, VisRef vis, const VisSourceLocation& source);

    // Posting operations (ModelVisMessages.cpp): any thread, its own worker slot.
    ModelVisInstanceInput* AddInstances(uint32_t worker, VisRef vis, uint32_t count, const VisSourceLocation& source);
    void AddInstance(uint32_t worker, VisRef vis, const ModelVisInstanceInput& input, const VisSourceLocation& source);
    ModelVisAttachedInput* AddAttachedInstances(uint32_t worker, VisRef vis, uint32_t count,
                                                const VisSourceLocation& source);
    void RemoveInstance(uint32_t worker, VisRef vis, uint32_t id, const VisSourceLocation& source);
    void RequestAnimation(uint32_t worker, VisRef vis, uint32_t id, const ZhqModelFramework::AnimationRequest& request,
                          uint32_t selector, const VisSourceLocation& source);
    void RequestAnimationAll(uint32_t worker, VisRef vis, const ZhqModelFramework::AnimationRequest& request,
                             uint32_t selector, const VisSourceLocation& source);
    void ResetAnimationState(uint32_t worker, VisRef vis, uint32_t id, const VisSourceLocation& source);
    void SetMeshMaskAll(uint32_t worker, VisRef vis, uint32_t mask, const VisSourceLocation& source);
    void SetInstanceMeshMask(uint32_t worker, VisRef vis, uint32_t id, uint32_t mask, const VisSourceLocation& source);
    void SetInstanceNamedFlag(uint32_t worker, VisRef vis, uint32_t id, uint32_t nameHash, bool on,
                              const VisSourceLocation& source);
    void SetInstanceSwitch(uint32_t worker, VisRef vis, uint32_t id, uint32_t switchId, bool on,
                           const VisSourceLocation& source);
    void SetInstanceAllSwitches(uint32_t worker, VisRef vis, uint32_t id, bool on, const VisSourceLocation& source);
    void SetInstanceOpacity(uint32_t worker, VisRef vis, uint32_t id, float value, const VisSourceLocation& source);
    void SetInstanceScalar(uint32_t worker, VisRef vis, float value, const VisSourceLocation& source);
    void SetInstanceData(uint32_t worker, VisRef vis, const uint8_t data[8], const VisSourceLocation& source);
    // The state bits of every instance.
    void SetInstanceState(uint32_t worker, VisRef vis, uint32_t state, const VisSourceLocation& source);
    // The material state parameter of the instance id (kept for an id added later too).
    void SetMaterialParameter(uint32_t worker, VisRef vis, uint32_t id, const ModelVisMaterialParameter& parameter,
                              const VisSourceLocation& source);
    void SetVisOptions(uint32_t worker, VisRef vis, uint32_t mask, bool on, const VisSourceLocation& source);
    void SetVisTime(uint32_t worker, VisRef vis, double time, const VisSourceLocation& source);
    // The time of every vis with kOwnTime and kSharedClock, from any thread; the next update
    // or build reads it once for all of them.
    void SetSharedClock(double time) { m_SharedClock.store(time, std::memory_order_relaxed); }
    // A message of the caller's own: its apply function gets the vis's caller record.
    void* PostToRecord(uint32_t worker, VisRef vis, const VisCallbacks& callbacks, uint32_t size,
                       const VisSourceLocation& source);

    // Queries: only while no update runs.
    bool GetInstanceBoneTransform(uint32_t worker, VisHandle* vis, uint32_t id, float out[16]) const;
    // The current animation of a model group (the instance of that id): false when the group
    // has none its model knows; else its elapsed time and its duration (finished once the
    // first reaches the second).
    struct GroupAnimation
    {
        uint32_t stateHash = 0;
        float elapsed = 0.0f;
        float duration = 0.0f;
    };
    static bool GetGroupAnimation(const VisHandle* vis, uint32_t group, GroupAnimation& out);
    // The duration of a state of the group's model (one requested and not yet applied); false
    // when the model has no such state.
    static bool FindGroupState(const VisHandle* vis, uint32_t group, uint32_t stateHash, float& duration);
    static const ModelVis* FindVis(const VisHandle* vis);
    static const void* FindRecord(const VisHandle* vis);
    size_t GetVisCount() const { return m_VisCount.load(std::memory_order_relaxed); }

    // ---- the frame ----
    // Applies the queued messages and deletes ("Model Vis Update" jobs).
    void UpdateVises();
    void BuildCommandStreams(uint32_t worker, double time, const RenderView& view, uint32_t twoPart);
    using VisOrder = bool (*)(const ModelVis& a, const ModelVis& b);
    void BuildCommandStreamsOrdered(uint32_t worker, double time, const RenderView& view, uint32_t twoPart,
                                    VisOrder order);
    // The passes, per view i of viewCount with viewConstants[i]; viewport null: all zero.
    void RenderAODepth(uint32_t worker, const ModelVisPassTargets& targets, uint32_t viewCount,
                       const uint16_t* viewConstants);
    void RenderShadow(uint32_t worker, const ModelVisPassTargets& targets, uint32_t viewCount,
                      const uint16_t* viewConstants);
    void RenderOSM(uint32_t worker, const ModelVisPassTargets& targets, uint32_t viewCount,
                   const uint16_t* viewConstants);
    void RenderVisual(uint32_t worker, const ModelVisPassTargets& targets, uint32_t viewCount,
                      const uint16_t* viewConstants, const float* viewport, uint8_t stateByte);
    void RenderBlend(uint32_t worker, const ModelVisPassTargets& targets, uint32_t viewCount,
                     const uint16_t* viewConstants, const float* viewport, uint8_t stateByte);

    // The vis's clock (the system's, its own or the shared one) to this build's time: requests
    // start at it and the state queries read it, in view or not.
    void AdvanceVisClock(ModelVis& vis) const;
    // The update job of one vis (ModelVisUpdateJob.cpp).
    void UpdateVisJob(ModelVis& vis, uint32_t worker);
    void ExecuteVisJob(VisRecord& vis, int32_t worker) override;

    VisualEffectSystem* GetOwner() const { return m_pOwner; }
    StateSort* GetSort() const { return m_pSort; }
    VisManager& GetManager() { return m_Manager; }
    const RenderView& GetView() const { return m_View; }
    double GetTime() const { return m_dTime; }
    uint32_t GetSlotCount() const { return m_uSlotCount; }
    uint32_t GetCommandSetFlags() const { return m_uCommandSetFlags; }
    void SetCommandSetFlags(uint32_t flags) { m_uCommandSetFlags = flags; }
    const ThreadScratchBuffer& GetScratch(uint32_t slot) const { return m_pScratch[ScratchSlot(slot)]; }
    // Null: each pass records every slot's lists into the slot's own stream, and a pass with
    // nothing sorted records nothing. A stream: each row of a pass records one command set
    // there, even when empty, so a frame built on one stream keeps its order (the world view,
    // the unit previewer). Init and Reset forget it.
    void SetPassStream(CommandStream* stream) { m_pPassStream = stream; }
    CommandStream* GetPassStream() const { return m_pPassStream; }
    // The view's constants the model draws read (ModelVisViewSets.h); 0: none. Init and Reset
    // forget them.
    void SetViewConstants(uint16_t viewConstants) { m_ViewSets.SetViewConstants(viewConstants); }
    const ModelVisViewSets& GetViewSets() const { return m_ViewSets; }
    // Vis jobs added by the last build (not counting those run on the calling thread).
    uint32_t GetLastJobCount() const { return m_uLastJobs; }

    // One record call of a pass (ModelVisPasses.cpp).
    struct PassRow;

private:
    void* Post(uint32_t worker, VisRef vis, VisApply5 apply, uint32_t size, const VisSourceLocation& source);
    void StartBuild(double time, const RenderView& view, uint32_t twoPart);
    void RecordPass(uint32_t pass, const PassRow* rows, uint32_t rowCount, uint32_t bitOffset,
                    const ModelVisPassTargets& targets, uint32_t viewCount, const uint16_t* viewConstants,
                    const float* viewport, uint8_t stateByte);
    uint32_t ScratchSlot(uint32_t slot) const { return m_uSlotCount <= 1 || slot >= m_uSlotCount ? 0 : slot; }
    static void DestroyVisRecord(void* object, uint32_t worker, VisRecord* vis, const VisSourceLocation& source);

    VisualEffectSystem* m_pOwner = nullptr;
    ModelVisLightingGrid m_Grid;
    RenderView m_View;
    uint32_t m_uTwoPart = 0;
    double m_dTime = 0.0;
    std::atomic<double> m_SharedClock{0.0};
    double m_dSharedTime = 0.0; // the shared clock as the running update or build read it
    VisManager m_Manager;
    Platform::JobSet m_Jobs;
    StateSort* m_pSort = nullptr;
    CommandStream* m_pPassStream = nullptr;
    ModelVisViewSets m_ViewSets;
    std::unique_ptr<ThreadScratchBuffer[]> m_pScratch;
    std::vector<Platform::Job*> m_PendingJobs; // the build's jobs; kept for the next frame
    uint32_t m_uSlotCount = 0;
    uint32_t m_uCommandSetFlags = 0;
    uint32_t m_uLastJobs = 0;
    uint32_t m_uLoggedPasses = 0; // passes named once in "Renderer.log"
    std::atomic<size_t> m_VisCount{0};
    bool m_bInitialized = false;
};
} // namespace Graphics
