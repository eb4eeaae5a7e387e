#include "Platform/Jobs/TbbBridge.h"

#include "Platform/Crash/DebugHelper.h"
#include "Platform/Jobs/ReadyQueue.h"
#include "Platform/Jobs/WorkerIndex.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <atomic>
#include <new>

namespace Platform::JobsDetail
{

namespace
{

class WorkerObserver final : public tbb::task_scheduler_observer
{
public:
    explicit WorkerObserver(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) {}

    void on_scheduler_entry(bool isWorker) override
    {
        if (isWorker)
        {
            // First: a stack overflow in a job can only be reported from an alternate stack.
            // Only the first entry of each worker does any work.
            InstallThreadCrashStack();
            WorkerIndex::OnWorkerEntry();
        }
    }
    void on_scheduler_exit(bool isWorker) override
    {
        if (isWorker)
            WorkerIndex::OnWorkerExit();
    }
};

constinit std::atomic<int32_t> g_liveArenas{0};

} // namespace

struct TbbArena
{
    tbb::task_arena arena;
    tbb::task_group group;
    WorkerObserver observer;
    int32_t workers;

    explicit TbbArena(int32_t threadCount) : arena(threadCount, 1), observer(arena), workers(threadCount - 1)
    {
        arena.initialize();
        // Attached before any task runs, so every worker's entry is seen.
        observer.observe(true);
    }
};

namespace
{

struct TurnTask
{
    TbbArena* workers;
    JobSetState* state;

    void operator()() const { TakeTurn(state, workers); }
};

} // namespace

void* CreateGlobalControl(int32_t threadCount)
{
    return new tbb::global_control(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threadCount));
}

void DestroyGlobalControl(void* control)
{
    delete static_cast<tbb::global_control*>(control);
}

void* AttachScheduler()
{
    return new tbb::task_scheduler_handle(tbb::attach{});
}

bool FinalizeScheduler(void* handle)
{
    auto* scheduler = static_cast<tbb::task_scheduler_handle*>(handle);
    const bool joined = tbb::finalize(*scheduler, std::nothrow);
    delete scheduler;
    return joined;
}

TbbArena* CreateWorkerArena(int32_t threadCount)
{
    if (threadCount < 2)
        return nullptr;
    g_liveArenas.fetch_add(1, std::memory_order_relaxed);
    return new TbbArena(threadCount);
}

void DestroyArena(TbbArena* arena)
{
    arena->arena.execute([arena] { arena->group.wait(); });
    arena->observer.observe(false);
    arena->arena.terminate();
    delete arena;
    g_liveArenas.fetch_sub(1, std::memory_order_relaxed);
}

int32_t LiveArenaCount()
{
    return g_liveArenas.load(std::memory_order_relaxed);
}

int32_t WorkerCount(TbbArena* workers)
{
    return workers->workers;
}

void QueueTurn(TbbArena* workers, JobSetState* state)
{
    // Enqueued, not spawned: enqueued tasks are taken in the order they came, by any worker.
    workers->arena.enqueue(workers->group.defer(TurnTask{workers, state}));
}

} // namespace Platform::JobsDetail
