#include "Platform/Jobs/TbbBridge.h"

#include "Platform/Crash/DebugHelper.h"
#include "Platform/Jobs/JobRecord.h"
#include "Platform/Jobs/WorkerIndex.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <algorithm>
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

// The arena whose task the current thread is running, so a job added from inside its own
// set goes straight to the group without entering the arena again.
thread_local TbbArena* t_currentArena = nullptr;

constinit std::atomic<int32_t> g_liveArenas{0};

} // namespace

struct TbbArena
{
    tbb::task_arena arena;
    tbb::task_group group;
    WorkerObserver observer;

    explicit TbbArena(int32_t threadCount) : arena(threadCount, 1), observer(arena)
    {
        arena.initialize();
        // Attached before any task runs, so every worker's entry is seen.
        observer.observe(true);
    }
};

namespace
{

// The arena a task runs in, for the task's length.
class CurrentArenaScope
{
public:
    explicit CurrentArenaScope(TbbArena* arena) : m_previous(t_currentArena) { t_currentArena = arena; }
    ~CurrentArenaScope() { t_currentArena = m_previous; }
    CurrentArenaScope(const CurrentArenaScope&) = delete;
    CurrentArenaScope& operator=(const CurrentArenaScope&) = delete;

private:
    TbbArena* m_previous;
};

struct RecordTask
{
    TbbArena* arena;
    JobRecord* record;

    void operator()() const
    {
        CurrentArenaScope scope(arena);
        RunRecord(record);
    }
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

TbbArena* CreateArena(int32_t threadCount)
{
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

namespace
{

void RunChainInside(TbbArena* arena, JobRecord* head)
{
    while (head != nullptr)
    {
        JobRecord* next = head->next;
        arena->group.run(RecordTask{arena, head});
        head = next;
    }
}

// This file is built without ThreadSanitizer, so the batch's hand-offs (the poster to its tasks,
// every task to the one that frees the batch) are told to it by hand when it is linked in; the
// weak names are null in every other build. Each hand-off has an address of its own, so the
// tasks are not ordered among themselves.
extern "C" void __tsan_acquire(void* address) __attribute__((weak));
extern "C" void __tsan_release(void* address) __attribute__((weak));

void TellAcquire(void* address)
{
    if (__tsan_acquire != nullptr)
        __tsan_acquire(address);
}

void TellRelease(void* address)
{
    if (__tsan_release != nullptr)
        __tsan_release(address);
}

// The records of one batch, taken in order from a shared cursor by a few tasks.
struct RecordBatch
{
    std::atomic<uint32_t> cursor{0};
    std::atomic<uint32_t> tasksLeft{0};
    uint32_t count = 0;
    JobRecord* records = nullptr;

    ~RecordBatch() { delete[] records; }
};

struct BatchTask
{
    TbbArena* arena;
    RecordBatch* batch;

    void operator()() const
    {
        TellAcquire(&batch->count);
        {
            CurrentArenaScope scope(arena);
            for (;;)
            {
                const uint32_t index = batch->cursor.fetch_add(1, std::memory_order_relaxed);
                if (index >= batch->count)
                    break;
                RunRecord(&batch->records[index]);
            }
        }
        TellRelease(&batch->tasksLeft);
        if (batch->tasksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            TellAcquire(&batch->tasksLeft);
            delete batch;
        }
    }
};

void RunBatchInside(TbbArena* arena, JobRecord* records, uint32_t count)
{
    auto* batch = new RecordBatch;
    batch->count = count;
    batch->records = records;
    const uint32_t threads = uint32_t(std::max(arena->arena.max_concurrency(), 1));
    const uint32_t tasks = std::max(std::min(count, threads), 1u);
    batch->tasksLeft.store(tasks, std::memory_order_relaxed);
    TellRelease(&batch->count);
    for (uint32_t i = 0; i < tasks; ++i)
        arena->group.run(BatchTask{arena, batch});
}

} // namespace

void RunBatch(TbbArena* arena, JobRecord* records, uint32_t count)
{
    if (t_currentArena == arena)
        RunBatchInside(arena, records, count);
    else
        arena->arena.execute([arena, records, count] { RunBatchInside(arena, records, count); });
}

void RunChain(TbbArena* arena, JobRecord* head)
{
    if (t_currentArena == arena)
        RunChainInside(arena, head);
    else
        arena->arena.execute([arena, head] { RunChainInside(arena, head); });
}

void WaitInArena(TbbArena* arena)
{
    arena->arena.execute([arena] { arena->group.wait(); });
}

} // namespace Platform::JobsDetail
