#include <gtest/gtest.h>

#include "Platform/Jobs/JobManager.h"
#include "Platform/Jobs/TbbBridge.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;
using namespace std::chrono_literals;

namespace
{

constexpr int32_t kThreads = 4;
const JobDescriptor kDescriptor{"TestJob", 0};

struct CountJob : Job
{
    std::atomic<int>* counter = nullptr;
    void Execute(int32_t) override { counter->fetch_add(1); }
};

// Records when it ran on a shared clock.
struct OrderJob : Job
{
    std::atomic<int>* clock = nullptr;
    int ranAt = -1;
    void Execute(int32_t) override { ranAt = clock->fetch_add(1); }
};

// Blocks until released.
struct LatchJob : Job
{
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    void Execute(int32_t) override
    {
        started = true;
        while (!release.load())
            std::this_thread::sleep_for(1ms);
        done = true;
    }
};

std::atomic<int> g_misuse{0};

class JobManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        JobManager::Init(kThreads);
        g_misuse = 0;
        m_previousHandler = JobManager::SetAssertHandler([](const char*) { g_misuse.fetch_add(1); });
    }
    void TearDown() override
    {
        JobManager::SetAssertHandler(m_previousHandler);
        JobManager::Shutdown();
    }

    JobManager::AssertHandler m_previousHandler = nullptr;
};

TEST_F(JobManagerTest, AddJobThenWaitRunsEveryJob)
{
    EXPECT_EQ(JobManager::GetThreadCount(), kThreads);
    JobSet set;
    std::atomic<int> counter{0};
    std::vector<CountJob> jobs(500);
    for (CountJob& job : jobs)
    {
        job.counter = &counter;
        JobManager::AddJob(&job, &set, kDescriptor);
    }
    JobManager::Wait(&set);
    EXPECT_EQ(counter.load(), 500);
    EXPECT_EQ(set.m_activeArena, nullptr);
    for (const CountJob& job : jobs)
    {
        EXPECT_EQ(job.m_task, nullptr);
        EXPECT_EQ(job.m_set, nullptr);
        EXPECT_STREQ(job.m_descriptor.name, "TestJob");
    }
    JobManager::DestroyJobSet(&set);
}

TEST_F(JobManagerTest, AddJobsRunsEveryJobOfEachBatchAndSkipsNullOnes)
{
    JobSet set;
    std::atomic<int> counter{0};
    std::vector<CountJob> jobs(300);
    std::vector<Job*> batch;
    size_t next = 0;
    int expected = 0;
    for (int32_t size : {1, 7, 64, 3, 0, 100})
    {
        batch.clear();
        for (int32_t i = 0; i < size; ++i)
        {
            if (i % 5 == 2)
            {
                batch.push_back(nullptr);
                continue;
            }
            jobs[next].counter = &counter;
            batch.push_back(&jobs[next++]);
            ++expected;
        }
        JobManager::AddJobs(batch.data(), size, &set, kDescriptor);
    }
    // The batches' jobs are counted in the set before any of them can finish.
    LatchJob latch;
    Job* held[] = {&latch};
    JobManager::AddJobs(held, 1, &set, kDescriptor);
    while (!latch.started.load())
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(JobManager::TryWait(&set));
    latch.release = true;
    JobManager::Wait(&set);
    EXPECT_TRUE(latch.done.load());
    EXPECT_EQ(counter.load(), expected);
    for (size_t i = 0; i < next; ++i)
    {
        EXPECT_EQ(jobs[i].m_task, nullptr);
        EXPECT_EQ(jobs[i].m_set, nullptr);
        EXPECT_STREQ(jobs[i].m_descriptor.name, "TestJob");
    }
    JobManager::AddJobs(nullptr, 3, &set, kDescriptor);
    JobManager::AddJobs(held, 1, nullptr, kDescriptor);
    EXPECT_EQ(g_misuse.load(), 2);
    JobManager::DestroyJobSet(&set);
}

// Waits (up to two seconds) until `expected` jobs of its kind have started; one of them also
// adds jobs to its own set.
struct RendezvousJob : Job
{
    std::atomic<int>* started = nullptr;
    int expected = 0;
    bool met = false;
    JobSet* addTo = nullptr;
    std::vector<CountJob>* more = nullptr;
    void Execute(int32_t) override
    {
        started->fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (started->load() < expected && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        met = started->load() >= expected;
        if (addTo != nullptr)
        {
            std::vector<Job*> batch;
            for (CountJob& job : *more)
                batch.push_back(&job);
            JobManager::AddJobs(batch.data(), int32_t(batch.size()), addTo, kDescriptor);
        }
    }
};

// A batch is taken by several threads at once, not run job after job by one of them, and a
// job of a batch may add more jobs to its own set.
TEST_F(JobManagerTest, ABatchRunsOnSeveralThreadsAndItsJobsMayAddMore)
{
    JobSet set;
    std::atomic<int> started{0};
    std::atomic<int> counter{0};
    std::vector<CountJob> more(10);
    for (CountJob& job : more)
        job.counter = &counter;
    constexpr int kTogether = kThreads - 1; // the workers, without the thread that waits
    std::vector<RendezvousJob> jobs(kTogether);
    std::vector<Job*> batch;
    for (RendezvousJob& job : jobs)
    {
        job.started = &started;
        job.expected = kTogether;
        batch.push_back(&job);
    }
    jobs[0].addTo = &set;
    jobs[0].more = &more;
    JobManager::AddJobs(batch.data(), int32_t(batch.size()), &set, kDescriptor);
    JobManager::Wait(&set);
    for (const RendezvousJob& job : jobs)
        EXPECT_TRUE(job.met) << "the batch's jobs did not run at the same time";
    EXPECT_EQ(counter.load(), 10);
    JobManager::DestroyJobSet(&set);
}

TEST_F(JobManagerTest, SixtyFifthListIsRefusedAndBadIndicesAreIgnored)
{
    std::vector<int32_t> lists;
    for (int i = 0; i < JobManager::kJobListCount; ++i)
    {
        int32_t list = JobManager::CreateJobList();
        ASSERT_GE(list, 1);
        ASSERT_LE(list, 64);
        lists.push_back(list);
    }
    EXPECT_EQ(JobManager::CreateJobList(), 0);

    int32_t freed = lists.back();
    lists.pop_back();
    JobManager::FreeJobList(freed);

    JobSet set;
    std::atomic<int> counter{0};
    CountJob parent;
    parent.counter = &counter;
    JobManager::PushJobOntoList(lists[0], &parent, &set, kDescriptor);
    for (int32_t bad : {0, 65, -1, freed})
    {
        int before = g_misuse.load();
        CountJob job;
        job.counter = &counter;
        JobManager::PushJobOntoList(bad, &job, &set, kDescriptor);
        JobManager::PushChildJobOntoList(bad, &parent, &job, kDescriptor);
        JobManager::SpawnList(bad);
        EXPECT_EQ(g_misuse.load(), before + 3) << bad;
        EXPECT_EQ(job.m_task, nullptr) << bad;
        EXPECT_EQ(job.m_set, nullptr) << bad;
        EXPECT_EQ(job.m_descriptor.name, nullptr) << bad;
    }
    JobManager::Wait(&set);
    EXPECT_EQ(counter.load(), 0);

    // The parent's count was not raised by the refused children.
    JobManager::SpawnList(lists[0]);
    JobManager::Wait(&set);
    EXPECT_EQ(counter.load(), 1);

    JobManager::FreeJobList(0);
    for (int32_t list : lists)
        JobManager::FreeJobList(list);
    int32_t again = JobManager::CreateJobList();
    EXPECT_NE(again, 0);
    JobManager::FreeJobList(again);
    JobManager::DestroyJobSet(&set);
}

TEST_F(JobManagerTest, ParentPushedFirstRunsAfterItsChildren)
{
    for (int round = 0; round < 50; ++round)
    {
        JobSet set;
        std::atomic<int> clock{0};
        OrderJob parent, first, second;
        parent.clock = first.clock = second.clock = &clock;
        int32_t list = JobManager::CreateJobList();
        ASSERT_NE(list, 0);
        JobManager::PushJobOntoList(list, &parent, &set, kDescriptor);
        JobManager::PushChildJobOntoList(list, &parent, &first, kDescriptor);
        JobManager::PushChildJobOntoList(list, &parent, &second, kDescriptor);
        EXPECT_EQ(first.m_set, &set);
        JobManager::SpawnList(list);
        JobManager::Wait(&set);
        JobManager::FreeJobList(list);
        ASSERT_GE(first.ranAt, 0);
        ASSERT_GE(second.ranAt, 0);
        ASSERT_EQ(parent.ranAt, 2) << "round " << round;
        JobManager::DestroyJobSet(&set);
    }
}

TEST_F(JobManagerTest, ChildrenOnAnotherListHoldTheParent)
{
    JobSet set;
    std::atomic<int> clock{0};
    OrderJob parent, child;
    parent.clock = child.clock = &clock;
    int32_t parents = JobManager::CreateJobList();
    int32_t children = JobManager::CreateJobList();
    JobManager::PushJobOntoList(parents, &parent, &set, kDescriptor);
    JobManager::PushChildJobOntoList(children, &parent, &child, kDescriptor);
    JobManager::SpawnList(parents);
    EXPECT_FALSE(JobManager::TryWait(&set));
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(parent.ranAt, -1);
    JobManager::SpawnList(children);
    JobManager::Wait(&set);
    EXPECT_EQ(child.ranAt, 0);
    EXPECT_EQ(parent.ranAt, 1);
    JobManager::FreeJobList(parents);
    JobManager::FreeJobList(children);
    JobManager::DestroyJobSet(&set);
}

TEST_F(JobManagerTest, WaitingOnOneSetDoesNotWaitForAnother)
{
    JobSet a, b;
    LatchJob blocked;
    std::atomic<int> counter{0};
    std::vector<CountJob> jobs(8);
    int32_t list = JobManager::CreateJobList();
    JobManager::PushJobOntoList(list, &blocked, &a, kDescriptor);
    for (CountJob& job : jobs)
    {
        job.counter = &counter;
        JobManager::PushJobOntoList(list, &job, &b, kDescriptor);
    }
    JobManager::SpawnList(list);
    JobManager::Wait(&b);
    EXPECT_EQ(counter.load(), 8);
    EXPECT_FALSE(blocked.done.load());
    EXPECT_FALSE(JobManager::TryWait(&a));
    EXPECT_TRUE(JobManager::TryWait(&b));
    blocked.release = true;
    JobManager::Wait(&a);
    EXPECT_TRUE(blocked.done.load());
    EXPECT_TRUE(JobManager::TryWait(&a));
    JobManager::FreeJobList(list);
    JobManager::DestroyJobSet(&a);
    JobManager::DestroyJobSet(&b);
}

TEST_F(JobManagerTest, TryWaitOnUnusedSetIsTrue)
{
    JobSet set;
    EXPECT_TRUE(JobManager::TryWait(&set));
    JobManager::Wait(&set);
    JobManager::DestroyJobSet(&set);
    EXPECT_EQ(set.m_ownedArena, nullptr);
}

TEST_F(JobManagerTest, SetKeepsItsArenaAcrossWaits)
{
    JobSet set;
    std::atomic<int> counter{0};
    CountJob job;
    job.counter = &counter;
    JobManager::AddJob(&job, &set, kDescriptor);
    JobManager::Wait(&set);
    void* arena = set.m_ownedArena;
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(set.m_activeArena, nullptr);

    JobManager::AddJob(&job, &set, kDescriptor);
    EXPECT_EQ(set.m_ownedArena, arena);
    while (!JobManager::TryWait(&set))
        std::this_thread::yield();
    EXPECT_EQ(counter.load(), 2);
    EXPECT_EQ(set.m_activeArena, nullptr);
    JobManager::DestroyJobSet(&set);
}

struct RepeatJob : Job
{
    JobSet* set = nullptr;
    std::atomic<int> runs{0};
    int limit = 0;
    void Execute(int32_t) override
    {
        if (runs.fetch_add(1) + 1 < limit)
            JobManager::AddJob(this, set, kDescriptor);
    }
};

TEST_F(JobManagerTest, JobAddingItselfAgainFinishes)
{
    JobSet set;
    RepeatJob job;
    job.set = &set;
    job.limit = 1000;
    JobManager::AddJob(&job, &set, kDescriptor);
    JobManager::Wait(&set);
    EXPECT_EQ(job.runs.load(), 1000);
    JobManager::DestroyJobSet(&set);
}

TEST_F(JobManagerTest, JobsOnFreedListNeverRun)
{
    JobSet set;
    std::atomic<int> clock{0};
    OrderJob parent, child, outside;
    parent.clock = child.clock = outside.clock = &clock;
    int32_t dropped = JobManager::CreateJobList();
    int32_t spawned = JobManager::CreateJobList();
    JobManager::PushJobOntoList(spawned, &outside, &set, kDescriptor);
    JobManager::PushChildJobOntoList(dropped, &outside, &child, kDescriptor);
    JobManager::PushJobOntoList(dropped, &parent, &set, kDescriptor);
    JobManager::SpawnList(spawned);
    JobManager::FreeJobList(dropped);
    EXPECT_EQ(child.m_task, nullptr);
    EXPECT_EQ(parent.m_task, nullptr);
    // The dropped child no longer holds its parent.
    JobManager::Wait(&set);
    EXPECT_EQ(outside.ranAt, 0);
    EXPECT_EQ(child.ranAt, -1);
    EXPECT_EQ(parent.ranAt, -1);
    JobManager::FreeJobList(spawned);
    JobManager::DestroyJobSet(&set);
}

TEST_F(JobManagerTest, DestroyJobSetAfterShutdownOnlyClearsPointers)
{
    JobSet set;
    std::atomic<int> counter{0};
    CountJob job;
    job.counter = &counter;
    JobManager::AddJob(&job, &set, kDescriptor);
    JobManager::Shutdown();
    EXPECT_EQ(counter.load(), 1); // Shutdown finished the set's work
    EXPECT_FALSE(JobManager::IsRunning());
    EXPECT_EQ(JobManager::GetThreadCount(), 0);
    EXPECT_NE(set.m_ownedArena, nullptr);
    JobManager::DestroyJobSet(&set);
    EXPECT_EQ(set.m_ownedArena, nullptr);
    EXPECT_EQ(set.m_activeArena, nullptr);
    JobManager::Init(kThreads);
}

TEST_F(JobManagerTest, SetOutlivesShutdownAndInit)
{
    JobSet set;
    std::atomic<int> counter{0};
    CountJob job;
    job.counter = &counter;
    JobManager::AddJob(&job, &set, kDescriptor);
    JobManager::Wait(&set);
    JobManager::Shutdown();
    JobManager::Init(kThreads);
    JobManager::AddJob(&job, &set, kDescriptor);
    JobManager::Wait(&set);
    EXPECT_EQ(counter.load(), 2);
    JobManager::DestroyJobSet(&set);
}

// Adds jobs until told to stop, four at a time one of the three ways in turn (one by one, as
// a batch, on a list), first each time to a fresh set, so that a set's state is often being
// created, then to those sets in turn (every fresh set takes an arena).
class StoppingAdder
{
public:
    StoppingAdder(std::atomic<int>* ran, const std::atomic<bool>* stop) : m_ran(ran), m_stop(stop) {}

    void Run()
    {
        // Bounded, so that a Shutdown that never returns does not take every byte meanwhile.
        for (int round = 0; round < kMostRounds && !m_stop->load(); ++round)
        {
            JobSet* set = round < kFreshSets ? m_sets.emplace_back(std::make_unique<JobSet>()).get()
                                             : m_sets[size_t(round % kFreshSets)].get();
            CountJob* jobs[kJobsPerSet];
            for (CountJob*& job : jobs)
            {
                job = &m_jobs.emplace_back();
                job->counter = m_ran;
            }
            m_added += kJobsPerSet;
            if (round % 3 == 0)
            {
                for (CountJob* job : jobs)
                    JobManager::AddJob(job, set, kDescriptor);
            }
            else if (round % 3 == 1)
            {
                Job* batch[kJobsPerSet] = {jobs[0], jobs[1], jobs[2], jobs[3]};
                JobManager::AddJobs(batch, kJobsPerSet, set, kDescriptor);
            }
            else
            {
                int32_t list = JobManager::CreateJobList();
                for (CountJob* job : jobs)
                    JobManager::PushJobOntoList(list, job, set, kDescriptor);
                JobManager::SpawnList(list);
                JobManager::FreeJobList(list);
            }
        }
    }

    // Once the scheduler has stopped: every set's work is done.
    void DestroySets()
    {
        for (auto& set : m_sets)
            JobManager::DestroyJobSet(set.get());
    }

    int Added() const { return m_added; }

private:
    static constexpr int kJobsPerSet = 4;
    static constexpr int kFreshSets = 24;
    static constexpr int kMostRounds = 20000;
    std::atomic<int>* m_ran;
    const std::atomic<bool>* m_stop;
    std::vector<std::unique_ptr<JobSet>> m_sets;
    std::deque<CountJob> m_jobs;
    int m_added = 0;
};

// Shutdown while other threads keep adding: the work reached before it is finished, work
// added after it runs at once on the adding thread, and no arena outlives it (an arena taken
// meanwhile would keep its scheduler observer registered past the program's end).
TEST_F(JobManagerTest, ShutdownWhileThreadsAddJobsFinishesEveryJobAndLeavesNoArena)
{
    for (int round = 0; round < 25; ++round)
    {
        if (round > 0)
            JobManager::Init(kThreads);
        std::atomic<int> ran{0};
        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<StoppingAdder>> adders;
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
        {
            StoppingAdder* adder = adders.emplace_back(std::make_unique<StoppingAdder>(&ran, &stop)).get();
            threads.emplace_back([adder] { adder->Run(); });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 200 * round));
        // The adders have been inside the scheduler and still live: the workers are not
        // joined, and Shutdown's line saying so is not this test's business.
        testing::internal::CaptureStderr();
        JobManager::Shutdown();
        testing::internal::GetCapturedStderr();
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        const int32_t arenasLeft = JobsDetail::LiveArenaCount();
        // Before the check fails the round, a later start and stop ends what was left behind.
        if (arenasLeft != 0)
        {
            JobManager::Init(kThreads);
            JobManager::Shutdown();
        }
        int added = 0;
        for (auto& adder : adders)
        {
            adder->DestroySets();
            added += adder->Added();
        }
        ASSERT_EQ(arenasLeft, 0) << "round " << round;
        ASSERT_EQ(ran.load(), added) << "round " << round;
    }
    JobManager::Init(kThreads);
}

size_t ProcessThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return size_t(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// The count once threads that earlier cases let go have left: it stays the same for 50 ms
// (at most 2 s of waiting).
size_t SettledThreadCount()
{
    size_t count = ProcessThreadCount();
    const auto until = std::chrono::steady_clock::now() + 2s;
    for (int same = 0; same < 5 && std::chrono::steady_clock::now() < until;)
    {
        std::this_thread::sleep_for(10ms);
        const size_t now = ProcessThreadCount();
        same = now == count ? same + 1 : 0;
        count = now;
    }
    return count;
}

// Starts every worker: each of the latch jobs blocks one of them until all have started.
void RunJobsOnEveryWorker(JobSet& set)
{
    LatchJob latches[kThreads - 1];
    for (LatchJob& latch : latches)
        JobManager::AddJob(&latch, &set, kDescriptor);
    for (LatchJob& latch : latches)
    {
        while (!latch.started.load())
            std::this_thread::sleep_for(1ms);
    }
    for (LatchJob& latch : latches)
        latch.release = true;
    JobManager::Wait(&set);
}

// A worker left running past Shutdown keeps libtbb's records of the arena it was leaving
// (a leak report at the end of the program): Shutdown joins every one, and a later Init
// starts them again.
TEST(JobManagerStoppedTest, ShutdownJoinsEveryWorkerThreadAndInitStartsThemAgain)
{
    ASSERT_FALSE(JobManager::IsRunning());
    const size_t before = SettledThreadCount();
    for (int round = 0; round < 3; ++round)
    {
        JobManager::Init(kThreads);
        JobSet kept, destroyed; // a live set's arena and a spare one
        RunJobsOnEveryWorker(destroyed);
        JobManager::DestroyJobSet(&destroyed);
        RunJobsOnEveryWorker(kept);
        EXPECT_GE(ProcessThreadCount(), before + kThreads - 1) << "round " << round;
        EXPECT_TRUE(JobManager::Shutdown()) << "round " << round;
        EXPECT_LE(ProcessThreadCount(), before) << "round " << round;
        JobManager::DestroyJobSet(&kept);
    }
    EXPECT_TRUE(JobManager::Shutdown()); // not running: nothing to join
}

// A thread that has waited in the scheduler keeps it alive until it ends: the workers cannot
// be joined meanwhile and Shutdown says so; once that thread has ended they are again.
TEST(JobManagerStoppedTest, ShutdownSaysWhenAnotherThreadInsideTheSchedulerKeepsTheWorkers)
{
    ASSERT_FALSE(JobManager::IsRunning());
    JobManager::Init(kThreads);
    std::atomic<bool> waited{false};
    std::atomic<bool> end{false};
    std::thread other([&] {
        JobSet set;
        RunJobsOnEveryWorker(set);
        waited = true;
        while (!end.load())
            std::this_thread::sleep_for(1ms);
        JobManager::DestroyJobSet(&set);
    });
    while (!waited.load())
        std::this_thread::sleep_for(1ms);
    testing::internal::CaptureStderr();
    const bool joined = JobManager::Shutdown();
    const std::string line = testing::internal::GetCapturedStderr();
    end = true;
    other.join();
    EXPECT_FALSE(joined);
    EXPECT_NE(line.find("worker threads were not joined"), std::string::npos) << line;

    JobManager::Init(kThreads);
    JobSet set;
    RunJobsOnEveryWorker(set);
    EXPECT_TRUE(JobManager::Shutdown());
    JobManager::DestroyJobSet(&set);
}

TEST(JobManagerStoppedTest, AddJobsRunsTheBatchInlineInOrderWithoutScheduler)
{
    ASSERT_FALSE(JobManager::IsRunning());
    JobSet set;
    std::atomic<int> clock{0};
    OrderJob jobs[3];
    Job* batch[] = {&jobs[0], nullptr, &jobs[1], &jobs[2]};
    for (OrderJob& job : jobs)
        job.clock = &clock;
    JobManager::AddJobs(batch, 4, &set, kDescriptor);
    EXPECT_EQ(jobs[0].ranAt, 0);
    EXPECT_EQ(jobs[1].ranAt, 1);
    EXPECT_EQ(jobs[2].ranAt, 2);
    EXPECT_TRUE(JobManager::TryWait(&set));
    JobManager::DestroyJobSet(&set);
}

TEST(JobManagerStoppedTest, JobsRunInlineWithoutScheduler)
{
    ASSERT_FALSE(JobManager::IsRunning());
    JobSet set;
    std::atomic<int> clock{0};
    OrderJob parent, child;
    parent.clock = child.clock = &clock;
    int32_t list = JobManager::CreateJobList();
    JobManager::PushJobOntoList(list, &parent, &set, kDescriptor);
    JobManager::PushChildJobOntoList(list, &parent, &child, kDescriptor);
    JobManager::SpawnList(list);
    EXPECT_EQ(child.ranAt, 0);
    EXPECT_EQ(parent.ranAt, 1);
    EXPECT_TRUE(JobManager::TryWait(&set));
    JobManager::FreeJobList(list);
    JobManager::DestroyJobSet(&set);
}

} // namespace
