#include "Platform/Jobs/JobManager.h"

#include "Platform/Jobs/AddGate.h"
#include "Platform/Jobs/JobExports.h"
#include "Platform/Jobs/JobLists.h"
#include "Platform/Jobs/JobRecord.h"
#include "Platform/Jobs/ReadyQueue.h"
#include "Platform/Jobs/TbbBridge.h"
#include "Platform/Jobs/WorkerIndex.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::JobManager
{

using namespace JobsDetail;

namespace
{

struct Manager
{
    std::mutex lock;           // registry, Init and Shutdown
    void* scheduler = nullptr; // held from Init, so Shutdown can wait for the workers
    void* globalControl = nullptr;
    // The arena the workers run every set's jobs in; null while not running or with no worker.
    std::atomic<TbbArena*> workers{nullptr};
    std::atomic<int32_t> threadCount{0};
    std::atomic<uint32_t> generation{0}; // current Init; 0 while not running
    uint32_t lastGeneration = 0;
    JobSetState* live = nullptr; // states of this generation
};

Manager& GetManager()
{
    static Manager* manager = new Manager;
    return *manager;
}

void DefaultAssertHandler(const char* message)
{
    std::fprintf(stderr, "JobManager: %s\n", message);
#ifndef NDEBUG
    std::abort();
#endif
}

std::atomic<AssertHandler> g_assertHandler{&DefaultAssertHandler};

// Threads asleep waiting for a set, and the word they sleep on: raised when a set's last job
// finishes or jobs are queued while someone sleeps. One word for all sets, as a set's own
// state may be gone the moment its last job has finished.
std::atomic<int32_t> g_sleepers{0};
std::atomic<uint32_t> g_progress{0};

void WakeSleepers()
{
    if (g_sleepers.load(std::memory_order_seq_cst) == 0)
        return;
    g_progress.fetch_add(1, std::memory_order_seq_cst);
    g_progress.notify_all();
}

void ReportMisuse(const char* message)
{
    g_assertHandler.load(std::memory_order_acquire)(message);
}

// Every call that takes a list index checks it the same way.
bool CheckList(int32_t list, const char* operation)
{
    if (JobLists::IsInUse(list))
        return true;
    char message[96];
    std::snprintf(message, sizeof(message), "%s: list %d is not in use", operation, list);
    ReportMisuse(message);
    return false;
}

std::atomic_ref<void*> OwnedWord(JobSet* set)
{
    return std::atomic_ref<void*>(set->m_ownedArena);
}

std::atomic_ref<void*> ActiveWord(JobSet* set)
{
    return std::atomic_ref<void*>(set->m_activeArena);
}

bool IsCurrent(const JobSetState* state)
{
    uint32_t generation = GetManager().generation.load(std::memory_order_acquire);
    return generation != 0 && state->generation.load(std::memory_order_acquire) == generation;
}

TbbArena* Workers()
{
    return GetManager().workers.load(std::memory_order_acquire);
}

// Hands count published records (head to tail) to their set.
void Queue(JobSetState* state, JobRecord* head, JobRecord* tail, uint32_t count)
{
    QueueReady(state, head, tail, count, Workers());
    WakeSleepers();
}

// Returns once nothing of the set is queued or running. The thread runs the set's own ready
// jobs (and no other set's), then spins a little and sleeps until some set's work ends or
// more is queued. Without workers it never sleeps: the waiting threads run every job.
void WaitForSet(JobSetState* state)
{
    constexpr int kSpinRounds = 64;
    const bool workers = Workers() != nullptr;
    for (int round = 0; state->outstanding.load(std::memory_order_acquire) != 0; ++round)
    {
        HelpWithSet(state);
        if (state->outstanding.load(std::memory_order_acquire) == 0)
            break;
        // Left over: jobs running on other threads, or a parent whose children are on a list
        // not spawned yet.
        if (!workers || round < kSpinRounds)
        {
            std::this_thread::yield();
            continue;
        }
        g_sleepers.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seen = g_progress.load(std::memory_order_seq_cst);
        HelpWithSet(state);
        if (state->outstanding.load(std::memory_order_seq_cst) != 0)
            g_progress.wait(seen, std::memory_order_seq_cst);
        g_sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

void Register(Manager& manager, JobSetState* state)
{
    state->prevLive = nullptr;
    state->nextLive = manager.live;
    if (manager.live != nullptr)
        manager.live->prevLive = state;
    manager.live = state;
}

void Unregister(Manager& manager, JobSetState* state)
{
    if (state->prevLive != nullptr)
        state->prevLive->nextLive = state->nextLive;
    else if (manager.live == state)
        manager.live = state->nextLive;
    if (state->nextLive != nullptr)
        state->nextLive->prevLive = state->prevLive;
    state->prevLive = state->nextLive = nullptr;
}

// The set's state for the running scheduler, created on first use; null when none runs or
// Shutdown has begun (the pass was refused).
JobSetState* EnsureState(JobSet* set, const AddGate::Pass& pass)
{
    Manager& manager = GetManager();
    uint32_t generation = manager.generation.load(std::memory_order_acquire);
    if (generation == 0 || !pass.Admitted())
        return nullptr;
    auto owned = OwnedWord(set);
    JobSetState* state = static_cast<JobSetState*>(owned.load(std::memory_order_acquire));
    if (state != nullptr && state->generation.load(std::memory_order_acquire) == generation)
        return state;

    std::lock_guard<std::mutex> guard(manager.lock);
    state = static_cast<JobSetState*>(owned.load(std::memory_order_acquire));
    if (state != nullptr && state->generation.load(std::memory_order_relaxed) == generation)
        return state;
    // A state left from before a Shutdown is taken again: its jobs all ran there.
    if (state == nullptr)
        state = new JobSetState;
    state->outstanding.store(0, std::memory_order_relaxed);
    state->generation.store(generation, std::memory_order_release);
    Register(manager, state);
    owned.store(state, std::memory_order_release);
    return state;
}

void ClearJob(JobRecord* record)
{
    Job* job = record->job;
    if (job != nullptr && job->m_task == record)
    {
        job->m_task = nullptr;
        job->m_set = nullptr;
    }
}

void ExecuteJob(Job* job, int32_t workerIndex) noexcept
{
    // A job that throws ends the program: the counts it would leave behind cannot be trusted.
    job->Execute(workerIndex);
}

// Hands a record whose count reached zero to its set (or runs it here when no scheduler
// runs). Its outstanding count was taken when it was reached.
void Launch(JobRecord* record)
{
    JobSetState* state = record->state;
    if (state == nullptr)
    {
        RunRecord(record);
        return;
    }
    record->published.store(1, std::memory_order_release);
    Queue(state, record, record, 1);
}

void Release(JobRecord* record);

// A dropped record (its list was freed) whose count reached zero: nothing runs.
void Discard(JobRecord* record)
{
    JobRecord* parent = record->parent;
    FreeRecord(record);
    if (parent != nullptr)
        Release(parent);
}

// Takes one off a record's count; whoever brings it to zero starts it.
void Release(JobRecord* record)
{
    if (record->pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (record->dropped.load(std::memory_order_relaxed))
        Discard(record);
    else
        Launch(record);
}

// The record has been reached by AddJob: count it in its set.
void Reach(JobRecord* record, const AddGate::Pass& pass)
{
    JobSetState* state = EnsureState(record->set, pass);
    record->state = state;
    if (state != nullptr)
    {
        state->outstanding.fetch_add(1, std::memory_order_acq_rel);
        ActiveWord(record->set).store(state, std::memory_order_release);
    }
}

JobRecord* MakeRecord(Job* job, JobSet* set, JobRecord* parent, const JobDescriptor& descriptor)
{
    JobRecord* record = AllocateRecord();
    record->job = job;
    record->set = set;
    record->parent = parent;
    record->pending.store(1, std::memory_order_relaxed);
    job->m_task = record;
    job->m_set = set;
    job->m_descriptor = descriptor;
    return record;
}

} // namespace

void Init(int32_t threadCount)
{
    Manager& manager = GetManager();
    std::lock_guard<std::mutex> guard(manager.lock);
    if (manager.generation.load(std::memory_order_relaxed) != 0)
        return;
    // Keep the exports linked into any program that starts the manager.
    const void* const* volatile exports = GetExportTable();
    (void)exports;

    if (threadCount < 1)
        threadCount = 1;
    if (threadCount > WorkerIndex::kMaxThreads)
        threadCount = WorkerIndex::kMaxThreads;
    manager.scheduler = AttachScheduler();
    // A limit kept by a shut-down whose workers were not joined goes once the new one holds.
    void* const previousControl = manager.globalControl;
    manager.globalControl = CreateGlobalControl(threadCount);
    DestroyGlobalControl(previousControl);
    manager.workers.store(CreateWorkerArena(threadCount), std::memory_order_release);
    manager.threadCount.store(threadCount, std::memory_order_release);
    WorkerIndex::Begin(threadCount);
    WorkerIndex::RaisePriorityOnce();
    manager.lastGeneration += 1;
    manager.generation.store(manager.lastGeneration, std::memory_order_release);
    AddGate::Open();
}

bool Shutdown()
{
    Manager& manager = GetManager();
    if (!IsRunning())
        return true;
    // From here on jobs added run at once on the adding thread; the hand-offs under way
    // finish first, so every set that has work has its state and count before the sets
    // are looked at below.
    AddGate::CloseAndDrain();
    // Finish every set's work while the workers still hold their indices. The lock is not
    // held while waiting: a running job may still add to a set already counted.
    for (;;)
    {
        std::vector<JobSetState*> busy;
        {
            std::lock_guard<std::mutex> guard(manager.lock);
            if (manager.generation.load(std::memory_order_relaxed) == 0)
                return true;
            for (JobSetState* state = manager.live; state != nullptr; state = state->nextLive)
            {
                if (state->outstanding.load(std::memory_order_acquire) != 0)
                    busy.push_back(state);
            }
        }
        if (busy.empty())
            break;
        for (JobSetState* state : busy)
            WaitForSet(state);
    }

    std::lock_guard<std::mutex> guard(manager.lock);
    WorkerIndex::End();
    manager.generation.store(0, std::memory_order_release);
    // The set keeps its state until DestroyJobSet or reuse.
    while (JobSetState* state = manager.live)
        Unregister(manager, state);
    // Its queue holds only turns at sets whose jobs have all run: they let go of the states.
    if (TbbArena* workers = manager.workers.exchange(nullptr, std::memory_order_acq_rel))
        DestroyArena(workers);
    manager.threadCount.store(0, std::memory_order_release);
    // A worker still on its way out of a destroyed arena holds libtbb's records until it
    // leaves: the workers are joined here, so none outlives the manager (or the program).
    // The parallelism limit is kept until they are: without it libtbb falls back to one worker
    // less than the process's cores, none on a single core, and then waits for ever for the
    // destroyed arenas to be released.
    const bool joined = FinalizeScheduler(manager.scheduler);
    manager.scheduler = nullptr;
    // Workers still running read the limit: it is kept until the next start when they were not
    // joined.
    if (joined)
    {
        DestroyGlobalControl(manager.globalControl);
        manager.globalControl = nullptr;
    }
    if (!joined)
        std::fprintf(stderr, "JobManager: the worker threads were not joined: another thread is still inside the "
                             "scheduler\n");
    return joined;
}

bool IsRunning()
{
    return GetManager().generation.load(std::memory_order_acquire) != 0;
}

int32_t GetThreadCount()
{
    return GetManager().threadCount.load(std::memory_order_acquire);
}

int32_t GetWorkerIndex()
{
    return WorkerIndex::Get();
}

void AddJob(Job* job, JobSet* set, const JobDescriptor& descriptor)
{
    if (job == nullptr || set == nullptr)
    {
        ReportMisuse("AddJob: no job or no set");
        return;
    }
    AddGate::Pass pass;
    JobRecord* record = MakeRecord(job, set, nullptr, descriptor);
    Reach(record, pass);
    Release(record);
}

void AddJobs(Job* const* jobs, int32_t count, JobSet* set, const JobDescriptor& descriptor)
{
    if (jobs == nullptr || set == nullptr)
    {
        ReportMisuse("AddJobs: no jobs or no set");
        return;
    }
    AddGate::Pass pass;
    JobSetState* state = EnsureState(set, pass);
    if (state == nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (jobs[i] != nullptr)
                RunRecord(MakeRecord(jobs[i], set, nullptr, descriptor));
        }
        return;
    }
    uint32_t reached = 0;
    for (int32_t i = 0; i < count; ++i)
        reached += jobs[i] != nullptr ? 1u : 0u;
    if (reached == 0)
        return;
    // The batch's records lie in one array of its own: records from the pool were last
    // freed by the workers, so the adding thread found every one of them in another cache.
    auto* records = new JobRecord[reached];
    auto* batch = new RecordBatch;
    batch->left.store(reached, std::memory_order_relaxed);
    batch->records = records;
    uint32_t next = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (jobs[i] == nullptr)
            continue;
        JobRecord& record = records[next++];
        record.job = jobs[i];
        record.set = set;
        record.state = state;
        record.batch = batch;
        record.next = next < reached ? &records[next] : nullptr;
        jobs[i]->m_task = &record;
        jobs[i]->m_set = set;
        jobs[i]->m_descriptor = descriptor;
    }
    // Counted in the set before any of them can finish.
    state->outstanding.fetch_add(int64_t(reached), std::memory_order_acq_rel);
    ActiveWord(set).store(state, std::memory_order_release);
    for (uint32_t i = 0; i < reached; ++i)
        records[i].published.store(1, std::memory_order_release);
    Queue(state, &records[0], &records[reached - 1], reached);
}

int32_t CreateJobList()
{
    return JobLists::Create();
}

void PushJobOntoList(int32_t list, Job* job, JobSet* set, const JobDescriptor& descriptor)
{
    if (!CheckList(list, "PushJobOntoList"))
        return;
    if (job == nullptr || set == nullptr)
    {
        ReportMisuse("PushJobOntoList: no job or no set");
        return;
    }
    JobLists::Append(list, MakeRecord(job, set, nullptr, descriptor));
}

void PushChildJobOntoList(int32_t list, Job* parent, Job* job, const JobDescriptor& descriptor)
{
    if (!CheckList(list, "PushChildJobOntoList"))
        return;
    if (parent == nullptr || job == nullptr || parent->m_task == nullptr)
    {
        ReportMisuse("PushChildJobOntoList: no job, or the parent is not queued");
        return;
    }
    JobRecord* parentRecord = static_cast<JobRecord*>(parent->m_task);
    parentRecord->pending.fetch_add(1, std::memory_order_acq_rel);
    JobLists::Append(list, MakeRecord(job, parentRecord->set, parentRecord, descriptor));
}

void SpawnList(int32_t list)
{
    if (!CheckList(list, "SpawnList"))
        return;
    JobRecord* head = JobLists::Detach(list);
    if (head == nullptr)
        return;
    AddGate::Pass pass;

    // First every record is counted in its set, so a parent that a child from an earlier
    // list starts meanwhile is already counted. Consecutive records of one set share one
    // count update.
    JobSet* runSet = nullptr;
    JobSetState* runState = nullptr;
    int64_t runCount = 0;
    auto flush = [&] {
        if (runState != nullptr && runCount != 0)
        {
            runState->outstanding.fetch_add(runCount, std::memory_order_acq_rel);
            ActiveWord(runSet).store(runState, std::memory_order_release);
        }
        runCount = 0;
    };
    for (JobRecord* record = head; record != nullptr; record = record->next)
    {
        if (record->set != runSet)
        {
            flush();
            runSet = record->set;
            runState = EnsureState(runSet, pass);
        }
        record->state = runState;
        ++runCount;
    }
    flush();

    // Records whose count reaches zero here are ready; parents still waiting for children
    // are started by their last child. A ready record is published once its link to the
    // next ready one is written: after that it belongs to whichever worker runs it.
    JobRecord* readyHead = nullptr;
    JobRecord* readyLast = nullptr;
    uint32_t readyCount = 0;
    JobSetState* commonState = nullptr;
    bool oneSet = true;
    for (JobRecord* record = head; record != nullptr;)
    {
        JobRecord* next = record->next;
        if (record->pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            if (readyLast == nullptr)
            {
                commonState = record->state;
                readyHead = record;
            }
            else
            {
                if (record->state != commonState)
                    oneSet = false;
                readyLast->next = record;
                readyLast->published.store(1, std::memory_order_release);
            }
            readyLast = record;
            ++readyCount;
        }
        record = next;
    }
    if (readyLast == nullptr)
        return;
    readyLast->next = nullptr;
    readyLast->published.store(1, std::memory_order_release);
    if (oneSet && commonState != nullptr)
    {
        Queue(commonState, readyHead, readyLast, readyCount);
        return;
    }
    while (readyHead != nullptr)
    {
        JobRecord* next = readyHead->next;
        Launch(readyHead);
        readyHead = next;
    }
}

void FreeJobList(int32_t list)
{
    JobRecord* remaining = nullptr;
    if (!JobLists::Free(list, &remaining))
    {
        if (list != 0)
            CheckList(list, "FreeJobList");
        return;
    }
    // Jobs still on the list are dropped, not run. A dropped parent is freed once its
    // children elsewhere have finished; a dropped child releases its parent.
    for (JobRecord* record = remaining; record != nullptr; record = record->next)
        record->dropped.store(true, std::memory_order_relaxed);
    while (remaining != nullptr)
    {
        JobRecord* next = remaining->next;
        ClearJob(remaining);
        Release(remaining);
        remaining = next;
    }
}

void Wait(JobSet* set)
{
    if (set == nullptr)
        return;
    JobSetState* state = static_cast<JobSetState*>(OwnedWord(set).load(std::memory_order_acquire));
    if (state != nullptr && IsCurrent(state))
        WaitForSet(state);
    ActiveWord(set).store(nullptr, std::memory_order_release);
}

bool TryWait(JobSet* set)
{
    if (set == nullptr)
        return true;
    JobSetState* state = static_cast<JobSetState*>(OwnedWord(set).load(std::memory_order_acquire));
    if (state != nullptr && IsCurrent(state) && state->outstanding.load(std::memory_order_acquire) != 0)
        return false;
    ActiveWord(set).store(nullptr, std::memory_order_release);
    return true;
}

void DestroyJobSet(JobSet* set)
{
    if (set == nullptr)
        return;
    JobSetState* state = static_cast<JobSetState*>(OwnedWord(set).load(std::memory_order_acquire));
    if (state != nullptr)
    {
        if (IsCurrent(state))
        {
            Wait(set);
            Manager& manager = GetManager();
            std::lock_guard<std::mutex> guard(manager.lock);
            Unregister(manager, state);
        }
        // Turns still queued at the set hold it until they have run.
        ReleaseState(state);
    }
    OwnedWord(set).store(nullptr, std::memory_order_release);
    ActiveWord(set).store(nullptr, std::memory_order_release);
}

AssertHandler SetAssertHandler(AssertHandler handler)
{
    return g_assertHandler.exchange(handler != nullptr ? handler : &DefaultAssertHandler);
}

} // namespace Platform::JobManager

namespace Platform::JobsDetail
{

void RunRecord(JobRecord* record)
{
    // Pairs with the release store made before the record went to the scheduler.
    record->published.load(std::memory_order_acquire);
    Job* job = record->job;
    JobSetState* state = record->state;
    JobRecord* parent = record->parent;
    RecordBatch* batch = record->batch;
    job->m_task = nullptr;
    job->m_set = nullptr;
    JobManager::ExecuteJob(job, WorkerIndex::Get());
    if (batch == nullptr)
        FreeRecord(record);
    else if (batch->left.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete[] batch->records;
        delete batch;
    }
    if (parent != nullptr)
        JobManager::Release(parent);
    // The state may be gone once the count is down: only shared words are touched after it.
    if (state != nullptr && state->outstanding.fetch_sub(1, std::memory_order_seq_cst) == 1)
        JobManager::WakeSleepers();
}

} // namespace Platform::JobsDetail
