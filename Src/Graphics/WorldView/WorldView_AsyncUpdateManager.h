#pragma once
// Runs the landmark, farm, route and dynamic-geometry work as one job that may span frames:
// each frame the manager does the synchronous step on the calling thread, unless last
// frame's job still runs, and submits the job again while any of the systems has work. A job
// that no thread has taken by the next frame is run there by the calling thread.
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>

class LandmarkSystem;
namespace WorldView
{
class DynamicSystem;
class FarmSystem;
class RouteSystem;
} // namespace WorldView

class BlockerDatabase;
class PlotGrid;

struct WorldViewCreateInfo;

// Blockers a system posts from the frame's thread (a wonder placed by an event), added and taken
// away in the update's synchronous step, while no job writes the database.
class PostedBlockers
{
public:
    virtual ~PostedBlockers() = default;
    virtual void ApplyPosted(BlockerDatabase& blockers) = 0;
};

struct AsyncUpdateSystems
{
    WorldView::FarmSystem* farms = nullptr;
    LandmarkSystem* landmarks = nullptr;
    WorldView::RouteSystem* routes = nullptr;
    WorldView::DynamicSystem* dynamicSystem = nullptr;
    BlockerDatabase* blockers = nullptr;
    PlotGrid* plotGrid = nullptr;
    PostedBlockers* postedBlockers = nullptr;
};

class AsyncUpdateJob : public Platform::Job
{
public:
    static constexpr const char* kName = "<Null Job Name>";
    explicit AsyncUpdateJob(const AsyncUpdateSystems* systems) : m_pSystems(systems) {}
    void Execute(int32_t workerIndex) override;

    static constexpr int32_t kQueued = 1;
    static constexpr int32_t kStarted = 2;

    const AsyncUpdateSystems* m_pSystems;
    // kQueued from submission, kStarted once a thread runs it, 0 after its last step.
    std::atomic<int32_t> m_iRunning{0};
};

class AsyncUpdateManager
{
public:
    static constexpr const char* kJobName = "AsyncUpdateManager::UpdateJob";
    AsyncUpdateManager() = default;
    ~AsyncUpdateManager();
    AsyncUpdateManager(const AsyncUpdateManager&) = delete;
    AsyncUpdateManager& operator=(const AsyncUpdateManager&) = delete;

    void Create(const WorldViewCreateInfo& info, const AsyncUpdateSystems& systems);
    // Does nothing before Create or after Release.
    void Update(uint32_t worker, float elapsed);
    // On, each frame waits for the job last frame started instead of skipping its step, and for
    // the job it starts before it goes on, so the job's work lands on the same frame and nothing
    // of the frame runs beside it in every run (a run on a fixed clock). Off by default.
    static void SetWaitForLastFramesJob(bool wait);
    void Flush();
    // Flushes since the program started (the content hot-load and the shut-down each flush).
    uint32_t GetFlushCount() const { return m_uFlushes; }
    // Waits, deletes the job and forgets every system but the plot grid.
    void Release();

    bool IsJobRunning() const;
    const AsyncUpdateSystems& GetSystems() const { return m_Systems; }
    Platform::JobSet& GetJobSet() { return m_JobSet; }

private:
    AsyncUpdateJob* m_pJob = nullptr;
    Platform::JobSet m_JobSet;
    AsyncUpdateSystems m_Systems;
    uint32_t m_uFlushes = 0;
};
