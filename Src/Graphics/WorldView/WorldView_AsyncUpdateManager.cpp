/*
 * Splits the world's farm, landmark, route and dynamic work between a synchronous step on the
 * calling thread and one background job. Update waits for the last job or skips the frame, merges
 * and applies changes while no job runs, then queues the job again if a system has work left. The
 * job's state word, going from queued to started to 0, tells Update which case it is in. Both
 * sides share one copy of the system pointers, held by the manager.
 */
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"

#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Platform/Jobs/JobManager.h"

namespace
{
std::atomic<bool> g_waitForLastFramesJob{false};
} // namespace

void AsyncUpdateManager::SetWaitForLastFramesJob(bool wait)
{
    g_waitForLastFramesJob.store(wait, std::memory_order_relaxed);
}

// The order matters: route clearance and road fitting come after the route step, and the plots'
// dirty kinds are cleared once the passes are done.
void AsyncUpdateJob::Execute(int32_t workerIndex)
{
    const uint32_t worker = workerIndex < 0 ? 0u : static_cast<uint32_t>(workerIndex);
    m_iRunning.store(kStarted, std::memory_order_release);
    const AsyncUpdateSystems& systems = *m_pSystems;
    systems.farms->RunLayoutJobs();
    systems.landmarks->RunLayoutPass(worker);
    systems.routes->RunAsyncStep();
    systems.farms->RunRouteClearanceJobs();
    systems.landmarks->RunRoadFitPass(worker);
    systems.plotGrid->ClearDirtyKinds(0, 9);
    // The release store pairs with the acquiring read in IsJobRunning: whoever sees 0 also sees
    // the job's writes.
    m_iRunning.store(0, std::memory_order_release);
}

AsyncUpdateManager::~AsyncUpdateManager()
{
    Release();
}

void AsyncUpdateManager::Create(const WorldViewCreateInfo& info, const AsyncUpdateSystems& systems)
{
    (void)info;
    Release();
    m_Systems = systems;
    // The job keeps a pointer to the manager's own copy, not to the caller's argument.
    m_pJob = new AsyncUpdateJob(&m_Systems);
}

bool AsyncUpdateManager::IsJobRunning() const
{
    if (!m_pJob)
        return false;
    // A compare-exchange 0 -> 0 reads the word as the job's last step wrote it.
    int32_t expected = 0;
    return !m_pJob->m_iRunning.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void AsyncUpdateManager::Update(uint32_t worker, float elapsed)
{
    if (!m_pJob || !m_Systems.farms)
        return;
    // A job still queued is waited for, which runs it here: with every worker kept busy by
    // other sets nobody else may take it, and skipping would stop these updates for good.
    if (!g_waitForLastFramesJob.load(std::memory_order_relaxed) && IsJobRunning() &&
        m_pJob->m_iRunning.load(std::memory_order_acquire) == AsyncUpdateJob::kStarted)
        return;
    Platform::JobManager::Wait(&m_JobSet);
    m_Systems.plotGrid->MergeChangeBuffers();
    m_Systems.farms->SyncUpdate(worker, elapsed);
    m_Systems.routes->RunSyncStep(elapsed);
    m_Systems.landmarks->UpdateFades(worker, elapsed);
    m_Systems.dynamicSystem->Update(worker, elapsed);
    // Cleared before the posts go in, so that the changes they make are not wiped before the
    // blockers' update.
    m_Systems.blockers->ClearChanges();
    if (m_Systems.postedBlockers)
        m_Systems.postedBlockers->ApplyPosted(*m_Systems.blockers);
    m_Systems.blockers->Update();
    m_Systems.landmarks->Update(worker, elapsed);
    if (m_Systems.farms->HasPendingJobs() || m_Systems.landmarks->HasPendingWork() ||
        m_Systems.routes->HasPendingWork() || m_Systems.dynamicSystem->HasPendingWork())
    {
        // Set before the job is submitted; set afterwards, it could overwrite the started or
        // finished state of a job a worker had already taken.
        m_pJob->m_iRunning.store(AsyncUpdateJob::kQueued, std::memory_order_release);
        Platform::JobManager::AddJob(m_pJob, &m_JobSet, Platform::JobDescriptor{kJobName, 0});
        // Beside the rest of the frame, the job's vises and posts would interleave with the
        // frame's own as the threads ran.
        if (g_waitForLastFramesJob.load(std::memory_order_relaxed))
            Platform::JobManager::Wait(&m_JobSet);
    }
}

void AsyncUpdateManager::Flush()
{
    Platform::JobManager::Wait(&m_JobSet);
    ++m_uFlushes;
}

void AsyncUpdateManager::Release()
{
    // The job set goes before the job is deleted, as a thread may still be running it. The null
    // job then makes Update return at once.
    Platform::JobManager::DestroyJobSet(&m_JobSet);
    delete m_pJob;
    m_pJob = nullptr;
    m_Systems.farms = nullptr;
    m_Systems.landmarks = nullptr;
    m_Systems.routes = nullptr;
    m_Systems.dynamicSystem = nullptr;
    m_Systems.blockers = nullptr;
    m_Systems.postedBlockers = nullptr;
}
