#pragma once
// The job manager: runs caller-owned jobs on a pool of worker threads over oneTBB.
//
// Order of use: CreateJobList -> PushJobOntoList / PushChildJobOntoList -> SpawnList ->
// Wait (or TryWait until true) -> FreeJobList; or AddJob -> Wait. DestroyJobSet when a set
// is no longer needed. A list is filled by one thread at a time.
#include "Platform/Jobs/Job.h"

namespace Platform::JobManager
{

inline constexpr int32_t kJobListCount = 64;

// threadCount counts the calling thread, so threadCount - 1 workers run jobs; it is kept
// within 1..32. Init while running does nothing. Without a running manager jobs run at
// once on the calling thread.
void Init(int32_t threadCount);
// Waits for the work of every set, then ends the scheduler and joins its worker threads.
// Jobs added once it has begun (by jobs or other threads) run at once on the adding thread.
// No other thread may destroy sets meanwhile. Sets stay usable after a later Init. False
// (with a line on stderr) when the workers could not be joined: a thread that has used the
// scheduler, other than the caller, has not ended yet.
bool Shutdown();
bool IsRunning();

int32_t GetThreadCount();
// 0 on every thread outside the pool; 1..GetThreadCount()-1 on a worker running a job. No
// two threads running jobs at the same moment share an index other than 0.
int32_t GetWorkerIndex();

void AddJob(Job* job, JobSet* set, const JobDescriptor& descriptor);
// The same for count jobs of one set, with one entry into the scheduler for all of them
// (AddJob enters it once a job). Null jobs are skipped.
void AddJobs(Job* const* jobs, int32_t count, JobSet* set, const JobDescriptor& descriptor);

// 1..64, or 0 when all 64 lists are in use.
int32_t CreateJobList();
// Calls with a list index that is 0, above 64 or not in use are ignored.
void PushJobOntoList(int32_t list, Job* job, JobSet* set, const JobDescriptor& descriptor);
// The job joins the parent's set, and the parent runs only after it.
void PushChildJobOntoList(int32_t list, Job* parent, Job* job, const JobDescriptor& descriptor);
// Starts the list's jobs; a parent starts when its last child has finished.
void SpawnList(int32_t list);
// Jobs still on the list are not run.
void FreeJobList(int32_t list);

// Returns once every job added to the set has finished; the calling thread helps.
void Wait(JobSet* set);
// True when nothing of the set is queued or running; never blocks.
bool TryWait(JobSet* set);
// Waits, then frees the set's scheduler state. After Shutdown only clears the set.
void DestroyJobSet(JobSet* set);

// Misuse (a bad list index, a missing job) is ignored and reported here. The default
// handler writes a line to stderr and, in debug builds, aborts.
using AssertHandler = void (*)(const char* message);
AssertHandler SetAssertHandler(AssertHandler handler);

} // namespace Platform::JobManager
