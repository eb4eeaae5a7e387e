/*
 * Runs thousands of small jobs through JobManager and checks the worker index each one sees.
 * RunIndexedJobs hands the jobs out and waits for them, while every IndexJob records violations in
 * a shared IndexCheck that the tests read afterwards. Each test brackets its work with Init and
 * Shutdown, since the pool is process-wide state.
 */
#include <gtest/gtest.h>

#include "Platform/Jobs/JobManager.h"
#include "Platform/Thread.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace Platform;

namespace
{

const JobDescriptor kIndexDescriptor{"IndexJob", 0};

// Per-index in-use flags: a second job entering an index already in use is an overlap.
struct IndexCheck
{
    std::atomic<bool> inUse[64] = {};
    std::atomic<int> overlaps{0};
    std::atomic<int> outOfRange{0};
    std::atomic<int> nonZero{0};
    std::atomic<int> badNames{0};
};

struct IndexJob : Job
{
    IndexCheck* check = nullptr;
    void Execute(int32_t workerIndex) override
    {
        int32_t index = JobManager::GetWorkerIndex();
        // The range is checked against the current pool size, and a failing index returns before
        // it can address inUse.
        if (index != workerIndex || index < 0 || index >= JobManager::GetThreadCount())
        {
            check->outOfRange.fetch_add(1);
            return;
        }
        // Threads outside the pool also report 0, so two of them may hold it at once; it is left
        // out of the overlap and name checks.
        if (index == 0)
            return;
        check->nonZero.fetch_add(1);
        // exchange claims the index and returns the old flag in one step: of two jobs at index 3,
        // the first reads false and the second reads true, which counts one overlap.
        if (check->inUse[index].exchange(true))
            check->overlaps.fetch_add(1);
        char name[16] = {};
        char full[32];
        std::snprintf(full, sizeof(full), "TBB Worker Thread %d", index);
        char expected[16];
        // The expected name goes through the same conversion because Linux limits a thread name to
        // 15 characters plus the terminator, and "TBB Worker Thread 1" has 19.
        MakeOsThreadName(full, expected);
        pthread_getname_np(pthread_self(), name, sizeof(name));
        if (std::strcmp(name, expected) != 0)
            check->badNames.fetch_add(1);
        // A little work, so jobs overlap in time.
        volatile int sink = 0;
        for (int i = 0; i < 200; ++i)
            sink = sink + i;
        check->inUse[index].store(false);
    }
};

void RunIndexedJobs(int count, IndexCheck& check)
{
    JobSet set;
    // Sized once, because the job system is given pointers to the elements; they must stay put
    // until Wait returns.
    std::vector<IndexJob> jobs(count);
    int32_t list = JobManager::CreateJobList();
    for (int i = 0; i < count; ++i)
    {
        jobs[i].check = &check;
        // Half through AddJob, half through a list.
        if (i % 2 == 0)
            JobManager::AddJob(&jobs[i], &set, kIndexDescriptor);
        else
            JobManager::PushJobOntoList(list, &jobs[i], &set, kIndexDescriptor);
    }
    JobManager::SpawnList(list);
    JobManager::Wait(&set);
    JobManager::FreeJobList(list);
    JobManager::DestroyJobSet(&set);
}

TEST(JobWorkerIndexTest, ZeroOutsideThePool)
{
    JobManager::Init(4);
    EXPECT_EQ(JobManager::GetWorkerIndex(), 0);
    // Starts at -1 so that a 0 can only come from the thread.
    int32_t fromThread = -1;
    std::thread([&] { fromThread = JobManager::GetWorkerIndex(); }).join();
    EXPECT_EQ(fromThread, 0);
    JobManager::Shutdown();
    EXPECT_EQ(JobManager::GetWorkerIndex(), 0);
}

TEST(JobWorkerIndexTest, IndicesStayBelowThreadCountAndNeverOverlap)
{
    JobManager::Init(4);
    IndexCheck check;
    RunIndexedJobs(10000, check);
    EXPECT_EQ(check.outOfRange.load(), 0);
    EXPECT_EQ(check.overlaps.load(), 0);
    EXPECT_EQ(check.badNames.load(), 0);
    JobManager::Shutdown();
}

// An index of 2 or 3 surviving from the first pool would count as out of range in the second.
TEST(JobWorkerIndexTest, SmallerPoolAfterShutdownKeepsIndicesBelowIt)
{
    JobManager::Init(4);
    IndexCheck before;
    RunIndexedJobs(2000, before);
    JobManager::Shutdown();

    JobManager::Init(2);
    EXPECT_EQ(JobManager::GetThreadCount(), 2);
    IndexCheck after;
    RunIndexedJobs(4000, after);
    EXPECT_EQ(after.outOfRange.load(), 0);
    EXPECT_EQ(after.overlaps.load(), 0);
    JobManager::Shutdown();
}

TEST(JobWorkerIndexTest, SeveralSetsShareTheIndices)
{
    JobManager::Init(4);
    IndexCheck check;
    // Both callers share one IndexCheck, so an index handed to jobs of both sets at once shows up
    // as an overlap.
    std::thread other([&] { RunIndexedJobs(3000, check); });
    RunIndexedJobs(3000, check);
    other.join();
    EXPECT_EQ(check.outOfRange.load(), 0);
    EXPECT_EQ(check.overlaps.load(), 0);
    JobManager::Shutdown();
}

} // namespace
