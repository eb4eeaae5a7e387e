#include <gtest/gtest.h>

#include "Platform/Jobs/JobManager.h"

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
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
