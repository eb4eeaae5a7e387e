// Job threads above the process's priority where the system allows it, and a refusal that
// leaves the thread as it was.
#include <gtest/gtest.h>

#include "Platform/Jobs/JobManager.h"
#include "Platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace
{

bool SystemLetsThreadsRise()
{
    bool allowed = false;
    std::thread probe([&] {
        std::string reason;
        allowed = RaiseThreadPriority(reason);
    });
    probe.join();
    return allowed;
}

int ProcessNiceness()
{
    return GetBaseNiceness();
}

// Notes the niceness of the thread it runs on, and holds that thread a moment so the
// other jobs spread over the workers.
struct NicenessJob : Job
{
    std::atomic<int>* started = nullptr;
    int niceness = 0;
    int32_t worker = -1;
    void Execute(int32_t index) override
    {
        worker = index;
        niceness = GetThreadNiceness();
        started->fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (started->load() < 4 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
};

} // namespace

TEST(ThreadPriority, JobWorkersAndTheStartingThreadRunAboveTheProcess)
{
    if (!SystemLetsThreadsRise())
        GTEST_SKIP() << "this process may not raise a thread's priority";
    ASSERT_FALSE(JobManager::IsRunning());
    const int process = ProcessNiceness();
    // On this thread: a manager started and stopped elsewhere would leave its workers
    // unjoined while this thread, which has been in the scheduler, lives on.
    JobManager::Init(4);
    EXPECT_LT(GetThreadNiceness(), process) << "the thread that starts the manager";
    JobSet set;
    std::atomic<int> started{0};
    std::vector<NicenessJob> jobs(16);
    for (NicenessJob& job : jobs)
    {
        job.started = &started;
        JobManager::AddJob(&job, &set, JobDescriptor{"NicenessJob", 0});
    }
    JobManager::Wait(&set);
    JobManager::DestroyJobSet(&set);
    EXPECT_TRUE(JobManager::Shutdown());
    int onWorkers = 0;
    for (const NicenessJob& job : jobs)
    {
        if (job.worker <= 0)
            continue;
        ++onWorkers;
        EXPECT_LT(job.niceness, process) << "worker " << job.worker;
    }
    EXPECT_GT(onWorkers, 0);
}

TEST(ThreadPriority, ARefusalLeavesTheThreadAsItWas)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // Without the right to: no CAP_SYS_NICE (root gives it up with its user) and no room
        // under RLIMIT_NICE.
        // Below the base first (always allowed), so a raise has something to do.
        if (setpriority(PRIO_PROCESS, 0, GetBaseNiceness() + 2) != 0)
            _exit(9);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NICE, &none) != 0)
            _exit(10);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(11);
        const int before = GetThreadNiceness();
        std::string reason;
        if (RaiseThreadPriority(reason))
            _exit(12);
        if (reason.empty())
            _exit(13);
        _exit(GetThreadNiceness() == before ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "9 setpriority, 10 setrlimit, 11 setuid, 12 raised anyway, 13 no reason, 14 changed";
}
