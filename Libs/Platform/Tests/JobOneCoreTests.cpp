#include <gtest/gtest.h>

#include "Platform/Jobs/JobManager.h"

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

// The job system on a process that may run on one core only (a one-CPU machine or container).
// libtbb reads the process's cores once, so each run is a fresh process of this binary: a
// death-test child, pinned before it first uses the scheduler.

using namespace Platform;

namespace
{

const JobDescriptor kOneCoreDescriptor{"OneCoreJob", 0};

struct OneCoreCountJob : Job
{
    std::atomic<int>* counter = nullptr;
    std::atomic<int>* badIndices = nullptr;
    int32_t threads = 0;
    void Execute(int32_t workerIndex) override
    {
        if (workerIndex < 0 || workerIndex >= threads || workerIndex != JobManager::GetWorkerIndex())
            badIndices->fetch_add(1);
        counter->fetch_add(1);
    }
};

struct OneCoreOrderJob : Job
{
    std::atomic<int>* clock = nullptr;
    int ranAt = -1;
    void Execute(int32_t) override { ranAt = clock->fetch_add(1); }
};

bool PinToOneCore()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) != 0)
        return false;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &cores))
        ++first;
    CPU_ZERO(&cores);
    CPU_SET(first, &cores);
    return sched_setaffinity(0, sizeof(cores), &cores) == 0;
}

// 0 when every step finished, else the failed step (named on stderr).
int RunEveryJobPath(int32_t threads)
{
    auto fail = [threads](int step, const char* what) {
        std::fprintf(stderr, "%d threads: %s\n", threads, what);
        return step;
    };
    JobManager::Init(threads);
    if (JobManager::GetThreadCount() != threads)
        return fail(1, "thread count");

    JobSet set;
    std::atomic<int> counter{0};
    std::atomic<int> badIndices{0};
    std::vector<OneCoreCountJob> jobs(200);
    std::vector<Job*> batch;
    for (OneCoreCountJob& job : jobs)
    {
        job.counter = &counter;
        job.badIndices = &badIndices;
        job.threads = threads;
        batch.push_back(&job);
    }
    for (size_t i = 0; i < 100; ++i)
        JobManager::AddJob(batch[i], &set, kOneCoreDescriptor);
    JobManager::Wait(&set);
    if (counter.load() != 100)
        return fail(2, "AddJob then Wait");
    JobManager::AddJobs(batch.data() + 100, 100, &set, kOneCoreDescriptor);
    while (!JobManager::TryWait(&set))
        JobManager::Wait(&set);
    if (counter.load() != 200 || badIndices.load() != 0)
        return fail(3, "AddJobs then TryWait");

    std::atomic<int> clock{0};
    OneCoreOrderJob parent, first, second;
    parent.clock = first.clock = second.clock = &clock;
    const int32_t list = JobManager::CreateJobList();
    JobManager::PushJobOntoList(list, &parent, &set, kOneCoreDescriptor);
    JobManager::PushChildJobOntoList(list, &parent, &first, kOneCoreDescriptor);
    JobManager::PushChildJobOntoList(list, &parent, &second, kOneCoreDescriptor);
    JobManager::SpawnList(list);
    JobManager::Wait(&set);
    JobManager::FreeJobList(list);
    if (parent.ranAt != 2)
        return fail(4, "a parent on a list after its children");
    JobManager::DestroyJobSet(&set);

    // The gameplay library's road: only through the exports.
    void* module = dlopen(PLATFORM_JOB_EXPORTS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail(5, dlerror());
    auto scenario = reinterpret_cast<int (*)()>(dlsym(module, "JobExportsScenario"));
    const int scenarioResult = scenario != nullptr ? scenario() : -1;
    dlclose(module);
    if (scenarioResult != 0)
        return fail(6, "the export-driven scenario");

    if (!JobManager::Shutdown())
        return fail(7, "Shutdown did not join the workers");
    return 0;
}

TEST(JobManagerOneCoreTest, EveryPathFinishesOnOneCore)
{
    // A hang ends the child by the alarm, and the case fails instead of stopping the run.
    EXPECT_EXIT(
        {
            alarm(10);
            if (!PinToOneCore())
                _exit(100);
            int result = 0;
            for (int32_t threads : {8, 2, 1})
            {
                if (result == 0)
                    result = RunEveryJobPath(threads);
            }
            _exit(result);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

namespace
{

struct OneCoreSpinJob : Job
{
    std::chrono::microseconds length{0};
    std::atomic<int> runs{0};
    void Execute(int32_t) override
    {
        const auto until = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < until)
        {
        }
        runs.fetch_add(1);
    }
};

// Adds itself to its set again every time it runs, until told to stop.
struct OneCoreRefillJob : Job
{
    JobSet* set = nullptr;
    std::atomic<bool> stop{false};
    void Execute(int32_t) override
    {
        if (!stop.load())
            JobManager::AddJob(this, set, kOneCoreDescriptor);
    }
};

// The program's frame loop: one set waited for every frame, one refilled whenever its last
// job is done, one whose job adds itself again all the time, and a loading job of a fourth set
// that nobody waits for. Milliseconds until the loading job ran, or -1 when it had not after
// two seconds.
int MillisecondsUntilTheUnwaitedJobRan(int32_t threads)
{
    JobManager::Init(threads);
    JobSet frameSet, refilledSet, selfRefilledSet, loadSet;
    OneCoreSpinJob frameJob, refilledJob, loadJob;
    frameJob.length = std::chrono::microseconds(300);
    refilledJob.length = std::chrono::microseconds(2000);
    OneCoreRefillJob selfRefilledJob;
    selfRefilledJob.set = &selfRefilledSet;
    const auto start = std::chrono::steady_clock::now();
    JobManager::AddJob(&selfRefilledJob, &selfRefilledSet, kOneCoreDescriptor);
    JobManager::AddJob(&refilledJob, &refilledSet, kOneCoreDescriptor);
    JobManager::AddJob(&frameJob, &frameSet, kOneCoreDescriptor);
    JobManager::AddJob(&loadJob, &loadSet, kOneCoreDescriptor);
    int result = -1;
    while (result < 0 && std::chrono::steady_clock::now() < start + std::chrono::seconds(2))
    {
        JobManager::Wait(&frameSet);
        JobManager::AddJob(&frameJob, &frameSet, kOneCoreDescriptor);
        if (JobManager::TryWait(&refilledSet))
            JobManager::AddJob(&refilledJob, &refilledSet, kOneCoreDescriptor);
        if (loadJob.runs.load() != 0)
            result = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                             .count());
        const auto frameEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        while (std::chrono::steady_clock::now() < frameEnd)
        {
        }
    }
    selfRefilledJob.stop = true;
    for (JobSet* set : {&frameSet, &refilledSet, &selfRefilledSet, &loadSet})
        JobManager::DestroyJobSet(set);
    JobManager::Shutdown();
    return result;
}

// With fewer workers than sets that have work, every set still gets its turn: a set nobody
// waits for is not kept from the workers by sets refilled all the time.
TEST(JobManagerOneCoreTest, ASetNobodyWaitsForRunsBesideSetsRefilledEveryFrame)
{
    EXPECT_EXIT(
        {
            alarm(10);
            if (!PinToOneCore())
                _exit(100);
            for (int32_t threads : {2, 3})
            {
                const int milliseconds = MillisecondsUntilTheUnwaitedJobRan(threads);
                std::fprintf(stderr, "%d threads: %d ms\n", threads, milliseconds);
                if (milliseconds < 0)
                    _exit(threads);
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
