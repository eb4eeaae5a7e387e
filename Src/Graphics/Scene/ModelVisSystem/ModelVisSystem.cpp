/*
 * Owns the model vises and drives their frame. CreateVis registers a vis with the manager, and
 * deletes are queued there until an update applies them. A build first waits for the previous sort
 * jobs and merges their lists, then updates the vises, either on the calling thread or as one job
 * each, and then starts the new sort that the passes record from. The sort and the scratch buffers
 * are divided into slots by worker index, so two threads must not build with the same index at
 * once. Queries read vis state without a lock.
 */
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include "Graphics/CommandStreamNode.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Scene/StateSort.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Memory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Graphics
{
namespace
{
constexpr Platform::JobDescriptor kBuildJob = {"BuildCommandStreamsJob", uint64_t{21} << 32};
constexpr uint32_t kRecordLine = 975; // where CreateVis allocates a vis, as its messages name it

// At least 1, so the default descriptor asks for at least one sort slot.
uint32_t JobThreads()
{
    return static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount()));
}

// Shared by every system in the process and read once at the start of each build.
std::atomic<bool> g_buildsOnCallingThread{false};

// A thread with a negative worker index gets slot 0, the same slot as worker 0.
uint32_t CallingWorker()
{
    return static_cast<uint32_t>(std::max<int32_t>(0, Platform::JobManager::GetWorkerIndex()));
}

// Such a vis needs its update job even when no view sees it; otherwise the change would wait until
// it came into view.
bool HasPendingState(const ModelVis& vis)
{
    return (vis.state & (ModelVis::kRegroup | ModelVis::kModified | ModelVis::kRebuildDraws)) != 0;
}
} // namespace

ModelVisSystem::~ModelVisSystem()
{
    Reset();
    Destruct();
}

ModelVisSystemDesc ModelVisSystem::DefaultDesc()
{
    // The fourth word gives each job thread its own sort slot, which lets BuildCommandStreams use
    // jobs. The last two are scratch bytes and bones per slot.
    return {{128, 4096, 1048576, JobThreads(), 1, 0, 524288, 256}};
}

// Starts from Reset, so it may be called again on a live system, which drops all its vises.
bool ModelVisSystem::Init(VisualEffectSystem* owner, const ModelVisLightingGrid* grid, const ModelVisSystemDesc* given)
{
    Reset();
    const ModelVisSystemDesc desc = given ? *given : DefaultDesc();
    const uint32_t* words = desc.values;
    m_Manager.Init(JobThreads());
    m_pSort = StateSort::Create({words[0], words[1], words[2], words[3], words[4], words[5]}, CallingWorker());
    if (!m_pSort)
    {
        // The manager was set up before the sort, so a failed sort has to undo it here.
        m_Manager.Release();
        return false;
    }
    m_pOwner = owner;
    m_Grid = grid ? *grid : ModelVisLightingGrid{};
    // The same word sizes the sort and the scratch array. The minimum of 1 keeps slot 0 valid,
    // which ScratchSlot falls back to.
    m_uSlotCount = std::max<uint32_t>(1, words[3]);
    // The static initialiser runs once per process, before the first scratch buffer is reserved.
    static const bool s_poses = (InstallModelKitScratchPoses(), true);
    (void)s_poses;
    m_pScratch = std::make_unique<ThreadScratchBuffer[]>(m_uSlotCount);
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
    {
        m_pScratch[i].Init();
        m_pScratch[i].Reserve(Platform::c_eMPoolTypeVextral, words[6], words[7]);
    }
    m_uCommandSetFlags = 0;
    m_dTime = 0.0;
    m_SharedClock.store(0.0, std::memory_order_relaxed);
    m_dSharedTime = 0.0;
    m_uLoggedPasses = 0;
    m_bInitialized = true;
    return true;
}

// Also works on a system that was never initialised: the sort is null and the slot count 0, so
// those steps do nothing.
void ModelVisSystem::Reset()
{
    // Cleared first, so that CreateVis, DestroyVis and the builds turn away calls from here on.
    m_bInitialized = false;
    m_Manager.DestroyAll();
    m_VisCount.store(0, std::memory_order_relaxed);
    if (m_pSort)
        m_pSort->Destroy();
    m_pSort = nullptr;
    m_Manager.Release();
    // Runs from the last slot to the first; testing before the decrement keeps the unsigned index
    // from wrapping when there are no slots.
    for (uint32_t i = m_uSlotCount; i-- > 0;)
        m_pScratch[i].Release();
    m_pScratch.reset();
    m_uSlotCount = 0;
    m_dTime = 0.0;
    m_SharedClock.store(0.0, std::memory_order_relaxed);
    m_dSharedTime = 0.0;
    m_uCommandSetFlags = 0;
    m_pOwner = nullptr;
    // The stream belongs to the caller, who may release it with the system.
    m_pPassStream = nullptr;
    m_ViewSets.SetViewConstants(0);
}

void ModelVisSystem::Destruct()
{
    Platform::JobManager::DestroyJobSet(&m_Jobs);
}

// The vis is filled completely before it is registered, so no update can meet a half-built one.
VisRef ModelVisSystem::CreateVis(uint32_t worker, uint32_t recordSize, const void* initData, const InitCallback& init,
                                 const ModelVisDefinition* definition, uint32_t extra)
{
    if (!m_bInitialized)
        return nullptr;
    auto* vis = new (std::nothrow) ModelVis();
    if (!vis)
        return nullptr;
    vis->Construct(definition);
    if (recordSize != 0)
    {
        // Rounds up to a multiple of 16, so 20 bytes become 32 and 16 stay 16. The padding is
        // zeroed too.
        const size_t size = (size_t(recordSize) + 15) & ~size_t(15);
        vis->record = Platform::AllocateAligned(size, 16);
        if (!vis->record)
        {
            delete vis;
            return nullptr;
        }
        std::memset(vis->record, 0, size);
    }
    // Runs on the zeroed record, so it need only set what differs from zero. With recordSize 0 it
    // gets a null record.
    if (init.function)
        init.function(init.object, worker, vis->record, initData, extra);
    VisHandle* handle = m_Manager.RegisterVis(*vis);
    if (!handle)
    {
        delete vis;
        return nullptr;
    }
    handle->m_descriptor = {"Model Vis", kRecordLine};
    m_VisCount.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

// The manager calls this when it carries out a posted delete, so the count falls then and not when
// DestroyVis is called.
void ModelVisSystem::DestroyVisRecord(void* object, uint32_t, VisRecord* vis, const VisSourceLocation&)
{
    static_cast<ModelVisSystem*>(object)->m_VisCount.fetch_sub(1, std::memory_order_relaxed);
    delete vis;
}

void ModelVisSystem::DestroyVis(uint32_t worker, VisRef vis, const VisSourceLocation& source)
{
    if (vis && m_bInitialized)
        m_Manager.PostDelete(worker, {this, &ModelVisSystem::DestroyVisRecord}, vis, source);
}

// Null for a null handle and for one that no longer holds a vis. The cast relies on the manager
// holding only records made by CreateVis.
const ModelVis* ModelVisSystem::FindVis(const VisHandle* vis)
{
    return vis && vis->vis ? static_cast<const ModelVis*>(vis->vis) : nullptr;
}

const void* ModelVisSystem::FindRecord(const VisHandle* vis)
{
    const ModelVis* model = FindVis(vis);
    return model ? model->record : nullptr;
}

bool ModelVisSystem::GetInstanceBoneTransform(uint32_t, VisHandle* vis, uint32_t id, float out[16]) const
{
    const ModelVis* model = FindVis(vis);
    if (!model)
        return false;
    // Maps the caller's id to a group entry; a negative result means the vis has no such id.
    const int32_t entry = model->FindGroupEntry(id);
    if (entry < 0)
        return false;
    return model->kit.GetTransform(model->groups[static_cast<uint32_t>(entry)].instanceIndex,
                                   static_cast<float>(model->lastTime), out);
}

bool ModelVisSystem::GetGroupAnimation(const VisHandle* vis, uint32_t group, GroupAnimation& out)
{
    // Cleared first, so a caller that ignores a false result reads zeros.
    out = GroupAnimation{};
    const ModelVis* model = FindVis(vis);
    const int32_t entry = model ? model->FindGroupEntry(group) : -1;
    if (entry < 0)
        return false;
    ModelInstanceGroup::StateQuery state;
    if (!model->kit.QueryState(model->groups[static_cast<uint32_t>(entry)].instanceIndex,
                               static_cast<float>(model->lastTime), state))
        return false;
    out.stateHash = model->kit.GetAnimation(model->groups[static_cast<uint32_t>(entry)].instanceIndex).state;
    out.elapsed = state.position;
    out.duration = state.duration;
    return true;
}

bool ModelVisSystem::FindGroupState(const VisHandle* vis, uint32_t group, uint32_t stateHash, float& duration)
{
    duration = 0.0f;
    const ModelVis* model = FindVis(vis);
    const int32_t entry = model ? model->FindGroupEntry(group) : -1;
    if (entry < 0)
        return false;
    // The group's instance index is checked against the instance list, and an instance may have no
    // model; both cases return false.
    const uint32_t index = model->groups[static_cast<uint32_t>(entry)].instanceIndex;
    const ModelVisModel* kitModel = index < model->instances.size() ? model->instances[index].model : nullptr;
    const ModelAnimationState* state = kitModel ? kitModel->FindState(stateHash) : nullptr;
    if (!state)
        return false;
    // A duration that is negative, infinite or not a number becomes 0, so a caller comparing
    // elapsed time with it sees the state as finished.
    duration = std::isfinite(state->duration) ? std::max(state->duration, 0.0f) : 0.0f;
    return true;
}

void ModelVisSystem::SetBuildsOnCallingThread(bool here)
{
    g_buildsOnCallingThread.store(here, std::memory_order_relaxed);
}

void ModelVisSystem::UpdateVises()
{
    if (!m_bInitialized)
        return;
    // Read before the update starts, so every vis sees one value even if SetSharedClock runs
    // meanwhile.
    m_dSharedTime = m_SharedClock.load(std::memory_order_relaxed);
    m_Manager.Update(CallingWorker(), m_Jobs, "Model Vis Update");
}

void ModelVisSystem::ExecuteVisJob(VisRecord& vis, int32_t worker)
{
    UpdateVisJob(static_cast<ModelVis&>(vis), static_cast<uint32_t>(std::max(0, worker)));
}

void ModelVisSystem::StartBuild(double time, const RenderView& view, uint32_t twoPart)
{
    // The last frame's sort jobs may still hold the lists when no pass recorded them.
    m_pSort->Wait();
    // Must follow the wait, since sort jobs may still be using these lists.
    m_pSort->MergeThreadLists();
    m_View = view;
    m_uTwoPart = twoPart;
    m_dTime = time;
    m_dSharedTime = m_SharedClock.load(std::memory_order_relaxed);
    // Stays 0 when the build runs on the calling thread.
    m_uLastJobs = 0;
}

void ModelVisSystem::BuildCommandStreams(uint32_t worker, double time, const RenderView& view, uint32_t twoPart)
{
    if (!m_bInitialized)
        return;
    StartBuild(time, view, twoPart);
    // Jobs write the sort slot and scratch buffer of their worker index: with fewer slots than
    // job threads two workers would share one, so such a system builds on this thread.
    const bool here =
        g_buildsOnCallingThread.load(std::memory_order_relaxed) || m_uSlotCount == 1 || m_uSlotCount < JobThreads();
    // The handle is itself the job, and its owner is how the job finds its way back to
    // ExecuteVisJob. On the calling thread every vis is updated, in view or not; otherwise only
    // those with pending state or a non-zero view mask get a job.
    m_Manager.ForEachHandle([&](VisHandle& handle) {
        handle.owner = this;
        ModelVis& vis = static_cast<ModelVis&>(*handle.vis);
        if (here)
            UpdateVisJob(vis, worker);
        else if (HasPendingState(vis) || vis.definition.viewMask(vis, m_View) != 0)
            m_PendingJobs.push_back(&handle);
        else
            AdvanceVisClock(vis); // out of every view, its animations still run
    });
    if (!here && !m_PendingJobs.empty())
    {
        // One entry into the scheduler for all of them.
        m_uLastJobs = static_cast<uint32_t>(m_PendingJobs.size());
        Platform::JobManager::AddJobs(m_PendingJobs.data(), static_cast<int32_t>(m_PendingJobs.size()), &m_Jobs,
                                      kBuildJob);
        // The jobs write into the sort, so all must end before its sort jobs start. Clearing the
        // list afterwards keeps its capacity for the next frame.
        Platform::JobManager::Wait(&m_Jobs);
        m_PendingJobs.clear();
    }
    m_pSort->SpawnSortJobs();
}

// Builds every vis on the calling thread into one worker's slot, in the given order, and starts no
// sort jobs.
void ModelVisSystem::BuildCommandStreamsOrdered(uint32_t worker, double time, const RenderView& view, uint32_t twoPart,
                                                VisOrder order)
{
    if (!m_bInitialized)
        return;
    StartBuild(time, view, twoPart);
    std::vector<VisHandle*> handles;
    handles.reserve(128);
    m_Manager.ForEachHandle([&](VisHandle& handle) { handles.push_back(&handle); });
    // Vises that compare equal stay in handle order, and a null order leaves them all so. The
    // function must be a strict ordering: false for a vis compared with itself.
    if (order)
        std::stable_sort(handles.begin(), handles.end(), [order](const VisHandle* a, const VisHandle* b) {
            return order(static_cast<const ModelVis&>(*a->vis), static_cast<const ModelVis&>(*b->vis));
        });
    for (VisHandle* handle : handles)
    {
        handle->owner = this;
        UpdateVisJob(static_cast<ModelVis&>(*handle->vis), worker);
    }
}
} // namespace Graphics
