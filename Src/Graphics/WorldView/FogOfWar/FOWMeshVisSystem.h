#pragma once
// The fog-of-war mesh vises: one per object the world view draws under the fog of war (clutter,
// wonders, districts, routes). Systems on any worker create vises and change them only by
// messages on their own worker's queue; UpdateVises applies every queue once a frame, deletes
// last. BuildCommandStreams culls each live vis against the view's copies in a job of its own
// and sorts its draws; the Render* passes then record them by kind and view copy.
#include "Graphics/Libraries/FOWMeshVisSystem_LibraryHelpers.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Platform/Jobs/Job.h"
#include "Platform/SpinLock.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct RenderView;

namespace Graphics
{
class CommandStream;
class StateSort;
using FOWMeshDrawData = ::FOWMeshVisSystem::FOWMeshDrawData;

// What callers write for one instance, 96 bytes.
struct FOWMeshInstance
{
    float matrix[16];            // row-major; rows 0-2 rotation and scale, row 3 translation
    const FOWMeshDrawData* mesh; // the mesh's runtime draw data; null draws nothing
    const void* extraConstants;  // 16 bytes copied into every draw record, or null
    uint32_t firstBatch;         // of the mesh's runtime batches
    uint32_t batchCount;         // 0: the record is ignored
    uint32_t batchMask;          // drawn batches share a bit of their package batch's mask
    uint32_t tag;                // the caller's, matched by SetInstanceValueByTag
};
static_assert(sizeof(FOWMeshInstance) == 96);

// The stored form: the matrix transposed to three rows of four.
struct FOWMeshVisInstance
{
    float rows[3][4];
    const FOWMeshDrawData* mesh;
    const void* extraConstants;
    uint32_t firstBatch;
    uint32_t batchCount;
    uint32_t batchMask;
    float opacity;
    uint32_t tag;
};

struct FOWMeshVis final : VisRecord
{
    float transform[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::vector<FOWMeshVisInstance> instances;
    uint32_t batchTotal = 0;
    float localBox[6];
    float worldBox[6] = {};
    class FOWMeshVisSystem* system = nullptr;
};

// One pass of the fog-of-war meshes as recorded: its number, name, kind and flag byte.
struct FOWMeshPass
{
    uint16_t number;
    const char* name;
    uint32_t kind;
    uint8_t flag;
};

class FOWMeshVisSystem final : VisOwner
{
public:
    static constexpr uint32_t kMirrorShift = 9;
    static constexpr uint32_t kPassOpaque = 1;
    static constexpr uint32_t kPassTranslucent = 2;
    // No slot for the cascades' handles: the passes are skipped (one line in "Renderer.log").
    static constexpr uint16_t kNoResourceSlot = 0xFFFF;

    FOWMeshVisSystem();
    ~FOWMeshVisSystem();
    FOWMeshVisSystem(const FOWMeshVisSystem&) = delete;
    FOWMeshVisSystem& operator=(const FOWMeshVisSystem&) = delete;

    // One queue per job-manager thread and the draw sort; false when the sort cannot be had
    // (the vises still work, nothing is drawn).
    bool Load();
    // A new game: drops every vis, message and delete, the sort and the queues.
    void Release();
    // The world view's end: frees every vis and empties the queues.
    void Shutdown();
    bool IsLoaded() const { return m_bLoaded; }
    // The world view's fog-of-war mesh handle set: made empty at load, released at unload.
    void CreateResources();
    void ReleaseResources();
    uint16_t GetHandleSet() const { return m_uHandleSet; }
    // The shader resource slot the passes bind each cascade's handle to, as the renderer's
    // loaded shader package publishes it; kNoResourceSlot until set.
    void SetResourceSlot(uint16_t slot) { m_uResourceSlot = slot; }
    uint16_t GetResourceSlot() const { return m_uResourceSlot; }

    // Any thread; the vis's handle with its generation (keep both: posts and the delete through a
    // reference to a vis deleted since are dropped), null only without memory (logged).
    VisRef CreateVis(uint32_t worker, const VisSourceLocation& source = {});
    // Room for count records to fill before the next call; they join the vis's instances at
    // the next update. Null for a null handle or a dropped post.
    FOWMeshInstance* SetInstances(uint32_t worker, VisRef vis, uint32_t count, const VisSourceLocation& source);
    void SetInstanceScalar(uint32_t worker, VisRef vis, float value, const VisSourceLocation& source);
    void SetInstanceScalarByBatch(uint32_t worker, VisRef vis, uint32_t firstBatch, float value,
                                  const VisSourceLocation& source);
    void SetInstanceBatchMask(uint32_t worker, VisRef vis, uint32_t mask, const VisSourceLocation& source);
    // Sets the opacity (value's float bits) of every instance whose tag equals tag.
    void SetInstanceValueByTag(uint32_t worker, VisRef vis, uint32_t tag, uint32_t value,
                               const VisSourceLocation& source);
    // Nothing for a null or stale reference; the vis goes at the end of the next update.
    void DestroyVis(VisRef vis, uint32_t worker, const VisSourceLocation& source);

    // The per-frame apply step, on the world view's thread; no thread may post meanwhile.
    void UpdateVises(uint32_t worker);

    // The render step: culls and sorts every live vis (one job each), then the passes.
    void BuildCommandStreams(uint32_t worker, const RenderView& view);
    void RenderBase(uint32_t worker, const RenderView& view, const uint16_t* cascadeHandles);
    void RenderBlend(uint32_t worker, const RenderView& view, const uint16_t* cascadeHandles);
    void RenderFinsAndWings(uint32_t worker, const RenderView& view, const uint16_t* cascadeHandles);
    // With a stream the passes record into it, one set each, in the frame's order; without,
    // each slot of the sort records into its own stream.
    void SetPassStream(CommandStream* stream) { m_pPassStream = stream; }

    // A queued message of this system: its kind ("AddInstances", "SetOpacity", ...) and key
    // values, or null for a message that is not one of this system's. Read by test journals.
    static const char* DescribeMessage(const VisMessage& message, uint32_t size, std::vector<double>& values);
    // Null for a handle with no vis of this system.
    static const FOWMeshVis* FindVis(const VisHandle* vis);
    size_t GetVisCount() const { return m_uLive.load(std::memory_order_relaxed); }
    VisManager& GetManager() { return m_Manager; }
    StateSort* GetStateSort() const { return m_pSort; }
    const CullingVolumeSet& GetFrustums() const { return m_Frustums; }
    bool HasTwoSubViews() const { return m_bTwoSubViews; }

    // The sort entries one vis gives on a worker (the draw job's body).
    void DrawVis(FOWMeshVis& vis, uint32_t worker);
    // BuildCommandStreams in two halves, for views the render view cannot describe yet (two
    // sub-views per copy): the frustums, then one draw job per live vis and the sort jobs.
    void SetFrustums(const CullingVolumeSet& frustums, bool twoSubViews);
    void RunDrawJobs();

private:
    void ExecuteVisJob(VisRecord& vis, int32_t worker) override;
    static void FreeVis(void* object, uint32_t worker, VisRecord* vis, const VisSourceLocation& source);
    void* Post(uint32_t worker, VisRef vis, VisApply5 apply, uint32_t size, const VisSourceLocation& source);
    FOWMeshVis* TakeVis();
    void GiveBack(FOWMeshVis* vis);
    void FreeAllVises();
    void RecordPasses(const RenderView& view, const uint16_t* cascadeHandles, const FOWMeshPass* passes,
                      uint32_t count);

    VisManager m_Manager;
    StateSort* m_pSort = nullptr;
    CommandStream* m_pPassStream = nullptr; // the caller's
    // The vis pool: blocks of records, recycled through a free list.
    struct PoolBlock;
    PoolBlock* m_pBlocks = nullptr;
    FOWMeshVis* m_pFreeVis = nullptr;
    Platform::SpinLock m_PoolLock;
    std::atomic<size_t> m_uLive{0};
    Platform::JobSet m_Jobs;
    CullingVolumeSet m_Frustums;
    bool m_bTwoSubViews = false;
    uint32_t m_uLoggedPasses = 0;
    uint16_t m_uResourceSlot = kNoResourceSlot;
    bool m_bNoSlotLogged = false;
    bool m_bLoaded = false;
    uint16_t m_uHandleSet = 0;
};

} // namespace Graphics
