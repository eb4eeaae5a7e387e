/*
 * Runs real threads through Win32Thread and checks their life from Start to Stop or destruction.
 * The start function runs first, then the worker repeats with a pause between calls until it
 * returns non-zero or the thread is stopped, and the exit function ends the run. Wake cuts a pause
 * short, and a thread started suspended runs no worker before Resume. Workers report back through
 * counters and flags that the tests poll with short sleeps. The affinity and priority defaults are
 * process-wide, so the test that changes them sets them back to 0.
 */
#include "LogCapture.h"
#include "OmbrelLive/Core/Win32Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>

using namespace OmbrelLive;
using Clock = std::chrono::steady_clock;

namespace WorkerThreadTests
{
// Polls until the thread has ended, at most two seconds.
bool WaitEnded(const Win32Thread& thread)
{
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (thread.IsRunning() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asks again instead of reporting the deadline, so a thread that ends just as time runs out
    // still counts as ended.
    return !thread.IsRunning();
}

long MsSince(Clock::time_point start)
{
    // The cast cuts off fractions: 29.9 ms becomes 29, so a difference of two such times can be 1
    // ms short.
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

struct Calls
{
    // The counters are atomic because the thread changes them while the test may look. The plain
    // vector below is read only after the thread has ended.
    std::atomic<int> starts{0}, workers{0}, exits{0};
    std::vector<long> times;
    Clock::time_point begin = Clock::now();
};
} // namespace WorkerThreadTests

using namespace WorkerThreadTests;

TEST(OmbrelLiveThread, WorkerRunsUntilNonZeroThenExitFunction)
{
    Calls calls;
    Win32Thread thread;
    const Result started = thread.Start([&](void*) { return calls.starts++, 0; },
                                        [&](void*) {
                                            calls.times.push_back(MsSince(calls.begin));
                                            // Calls one to four return 0 and keep the loop going;
                                            // the fifth returns 7, which ends it and becomes the
                                            // exit code.
                                            return ++calls.workers == 5 ? 7 : 0;
                                        },
                                        [&](void*) { ++calls.exits; }, &calls, 30, "Worker Test", 0, 0);
    ASSERT_TRUE(started.ok) << started.message;
    ASSERT_TRUE(WaitEnded(thread));
    EXPECT_EQ(calls.starts.load(), 1);
    EXPECT_EQ(calls.workers.load(), 5);
    EXPECT_EQ(calls.exits.load(), 1);
    int32_t code = 0;
    ASSERT_TRUE(thread.GetExitCode(code).ok);
    EXPECT_EQ(code, 7);
    // The sleep event starts signalled: the first pause ends at once, the later ones take ~30 ms.
    ASSERT_EQ(calls.times.size(), 5u);
    EXPECT_LT(calls.times[1] - calls.times[0], 20);
    // The bound of 25 leaves room under the 30 ms pause for rounding and timer error.
    for (size_t n = 2; n < 5; ++n)
        EXPECT_GE(calls.times[n] - calls.times[n - 1], 25) << n;
    // Stopping a thread that has already ended by itself still succeeds.
    EXPECT_TRUE(thread.Stop(0).ok);
}

TEST(OmbrelLiveThread, FailingStartFunctionRunsNothingElse)
{
    Calls calls;
    Win32Thread thread;
    // Start reports ok because the 3 is returned later, on the new thread. It becomes the exit
    // code, and neither the worker nor the exit function runs.
    ASSERT_TRUE(thread
                    .Start([&](void*) { return 3; }, [&](void*) { return ++calls.workers, 0; },
                           [&](void*) { ++calls.exits; }, nullptr, 10, "Start Fails", 0, 0)
                    .ok);
    ASSERT_TRUE(WaitEnded(thread));
    int32_t code = 0;
    ASSERT_TRUE(thread.GetExitCode(code).ok);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(calls.workers.load(), 0);
    EXPECT_EQ(calls.exits.load(), 0);
}

TEST(OmbrelLiveThread, WakeMakesTheNextCallImmediate)
{
    std::atomic<int> workers{0};
    Win32Thread thread;
    // Before Start the refusal reads differently from the one after Stop at the end of this test,
    // so the two states can be told apart.
    EXPECT_STREQ(thread.Wake().message, "Thread Not Initialized");
    ASSERT_TRUE(thread
                    .Start(
                        {}, [&](void*) { return ++workers, 0; }, {}, nullptr, 50000, "Waker", 0, 0)
                    .ok);
    // Two calls (the first pause is free), then a 50-second pause that only Wake shortens.
    const auto until = Clock::now() + std::chrono::seconds(2);
    // Both waiting loops share one deadline, so together they take at most about two seconds. The
    // third call can't come by itself in that time, with a pause of 50 seconds.
    while (workers.load() < 2 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(workers.load(), 2);
    const auto woken = Clock::now();
    ASSERT_TRUE(thread.Wake().ok);
    while (workers.load() < 3 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(workers.load(), 3);
    EXPECT_LT(MsSince(woken), 1000);
    // The thread may already be in a pause begun with the old 50 seconds, which the Wake below
    // ends.
    thread.SetSleepTime(10);
    EXPECT_EQ(thread.GetSleepTime(), 10);
    ASSERT_TRUE(thread.Wake().ok);
    EXPECT_TRUE(thread.Stop(0).ok);
    EXPECT_FALSE(thread.IsCreated());
    EXPECT_STREQ(thread.Wake().message, "Thread Not Running");
}

TEST(OmbrelLiveThread, StopTimesOutThenSucceeds)
{
    std::atomic<bool> inside{false};
    Win32Thread thread;
    ASSERT_TRUE(thread
                    .Start(
                        {},
                        [&](void*) {
                            // Tells the test that the worker has entered its 40 ms sleep; a Stop
                            // before that could find the thread idle and succeed at once.
                            inside = true;
                            std::this_thread::sleep_for(std::chrono::milliseconds(40));
                            return 0;
                        },
                        {}, nullptr, 10, "Slow", 0, 0)
                    .ok);
    while (!inside.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    OmbrelLiveTest::LogCapture log;
    // 1 ms is far less than the worker's 40 ms sleep, so the wait runs out while the thread is
    // still busy.
    EXPECT_STREQ(thread.Stop(1).message, "Timedout");
    EXPECT_EQ(log->Count("has not shut down, it timed out waiting to close."), 1u);
    // A timeout of 0 waits for the thread to end rather than giving up at once, so it succeeds
    // although the worker may still be asleep.
    const Result stopped = thread.Stop(0);
    EXPECT_TRUE(stopped.ok);
    // The capture was made after Start, so the line about starting is not among the two.
    EXPECT_EQ(log->Count("\"Slow\" (ID:0x"), 2u);
    EXPECT_STREQ(thread.Stop(0).message, "Not running");
}

TEST(OmbrelLiveThread, RefusalsAndNames)
{
    OmbrelLiveTest::LogCapture log;
    {
        Win32Thread thread;
        EXPECT_STREQ(thread.Stop(0).message, "Not Initialized");
        EXPECT_STREQ(thread.Resume().message, "Not Initialized");
        // An empty worker is refused before anything is created, and unlike a second Start this
        // refusal is logged.
        EXPECT_STREQ(thread.Start({}, {}, {}, nullptr, 10, "x", 0, 0).message, "Invalid Param; NULL workerFunction");
        EXPECT_EQ(log->Count("Invalid Param; NULL workerFunction"), 1u);
    }
    std::atomic<int> workers{0};
    const auto worker = [&](void*) { return ++workers, 0; };
    Win32Thread suspended;
    ASSERT_TRUE(suspended.Start({}, worker, {}, nullptr, 10, "Held", 1, 2).ok);
    EXPECT_EQ(log->Count("Thread \"Held\" (ID:0x"), 1u);
    EXPECT_EQ(log->Count("has started in a suspended state."), 1u);
    // Stopping a thread that was never resumed gives ok together with a message, and leaves it in
    // place: the second Start is refused as already initialized and Resume still works.
    const Result notRunning = suspended.Stop(0);
    EXPECT_TRUE(notRunning.ok);
    EXPECT_STREQ(notRunning.message, "Not running");
    const size_t linesBefore = log->Lines().size();
    const Result again = suspended.Start({}, worker, {}, nullptr, 10, "Held", 0, 0);
    EXPECT_STREQ(again.message, "Already Initialized");
    EXPECT_EQ(log->Lines().size(), linesBefore) << "a second Start logs nothing";
    ASSERT_TRUE(suspended.Resume().ok);
    // The gate opens once; a second Resume has nothing left to release.
    EXPECT_STREQ(suspended.Resume().message, "Not Started");
    EXPECT_TRUE(suspended.Stop(0).ok);

    // Two ways of being too long: the 70-character name is dropped whole, while the one of 64
    // loses just its last character, the b that makes the cut visible.
    const std::string seventy(70, 'n');
    const std::string sixtyFour = std::string(63, 'a') + "b";
    Win32Thread unnamed, cut;
    ASSERT_TRUE(unnamed.Start({}, worker, {}, nullptr, 10, seventy.c_str(), 1, 0).ok);
    ASSERT_TRUE(cut.Start({}, worker, {}, nullptr, 10, sixtyFour.c_str(), 1, 0).ok);
    EXPECT_STREQ(unnamed.GetName(), "");
    EXPECT_EQ(std::string(cut.GetName()), std::string(63, 'a'));
}

TEST(OmbrelLiveThread, OsNameStackAndPriority)
{
    char osName[32] = {};
    std::atomic<bool> named{false};
    std::atomic<int> nice{-100};
    Win32Thread thread;
    // Started suspended (the 1 near the end), so the priority is set before the worker first reads
    // its nice value.
    ASSERT_TRUE(thread
                    .Start(
                        {},
                        [&](void*) {
                            pthread_getname_np(pthread_self(), osName, sizeof(osName));
                            // On Linux an id of 0 here means the calling thread, so this gives the
                            // worker's own value. The initial -100 lies outside the possible range
                            // of -20 to 19.
                            nice = ::getpriority(PRIO_PROCESS, 0);
                            named = true;
                            return 0;
                        },
                        {}, nullptr, 10, "Socket Reader Thread", 1, 6)
                    .ok);
    // Index 6 gives the same size as index 2, and 9, which is out of range, gives 0.
    EXPECT_EQ(Win32Thread::StackSize(6), Win32Thread::StackSize(2));
    EXPECT_EQ(Win32Thread::StackSize(9), 0u);
    ASSERT_TRUE(thread.SetPriority(-1).ok);
    int32_t priority = 0;
    ASSERT_TRUE(thread.GetPriority(priority).ok);
    EXPECT_EQ(priority, -1);
    ASSERT_TRUE(thread.Resume().ok);
    while (!named.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_STREQ(osName, "Socket Reader T") << "the OS keeps 15 bytes";
    EXPECT_EQ(nice.load(), ::getpriority(PRIO_PROCESS, 0) + 5) << "a lower priority is a nicer thread";
    EXPECT_TRUE(thread.Stop(0).ok);
    EXPECT_STREQ(thread.SetPriority(1).message, "Not Initialized");
}

// A thread started from an already nice thread (a client run under `nice`) gets its lower
// priority on top of the nice value it inherits: an absolute value would make it less nice
// than its creator (and, with the right to, raise it above the rest of the program).
TEST(OmbrelLiveThread, ALowerPriorityCountsFromTheInheritedNiceValue)
{
    // Plain variables are enough, since they are read only after the creator has stopped its
    // worker and been joined.
    int creatorNice = -100;
    int workerNice = -100;
    bool ok = false;
    std::thread creator([&] {
        // Only this helper thread is made nicer; the test's own threads keep theirs.
        const int start = ::getpriority(PRIO_PROCESS, 0);
        // Starting from 0 the creator goes to 7 and its worker should reach 12; an absolute value
        // would leave the worker at 5.
        if (::setpriority(PRIO_PROCESS, 0, std::min(19, start + 7)) != 0)
            return;
        creatorNice = ::getpriority(PRIO_PROCESS, 0);
        std::atomic<bool> done{false};
        Win32Thread thread;
        ok = thread
                 .Start(
                     {},
                     [&](void*) {
                         workerNice = ::getpriority(PRIO_PROCESS, 0);
                         done = true;
                         return 0;
                     },
                     {}, nullptr, 10, "Nice Worker", 1, 2)
                 .ok &&
             thread.SetPriority(-1).ok && thread.Resume().ok;
        // Checking ok first avoids an endless wait for a worker that never started or was never
        // resumed.
        while (ok && !done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread.Stop(0);
    });
    creator.join();
    ASSERT_TRUE(ok);
    // Nice values end at 19: a creator at 17 gives a worker at 19, not 22.
    EXPECT_EQ(workerNice, std::min(19, creatorNice + 5));
}

TEST(OmbrelLiveThread, ProcessDefaultsAndFactory)
{
    SetThreadAffinity(0);
    // 65 is above the largest accepted mask, so the 0 set before stays; 64 is the limit itself and
    // is taken.
    SetThreadAffinity(65);
    EXPECT_EQ(GetThreadAffinity(), 0u);
    SetThreadAffinity(64);
    EXPECT_EQ(GetThreadAffinity(), 64u);
    // One CPU this process may use, among those a mask of at most 64 can name.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int cpu = 0;
    // Finds the lowest permitted CPU from 0 to 5, and 6 means none was found. If only CPUs 2 and 3
    // are permitted, the mask becomes 1 << 2 = 4.
    while (cpu < 6 && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    SetThreadAffinity(cpu < 6 ? uint64_t(1) << cpu : 0);
    // The setter returns the value it replaces: first 0, then the -2 just set, which also puts the
    // default back.
    EXPECT_EQ(SetThreadPriority(-2), 0);
    EXPECT_EQ(SetThreadPriority(0), -2);

    std::atomic<int> workers{0};
    std::atomic<int> cpus{0};
    std::shared_ptr<Win32Thread> thread;
    const Result started = StartWorkerThread(
        [&](void*) {
            cpu_set_t own;
            // An id of 0 asks for the calling thread's own mask, which must hold a single CPU if
            // the default was applied.
            sched_getaffinity(0, sizeof(own), &own);
            cpus = CPU_COUNT(&own);
            return ++workers == 3 ? 9 : 0;
        },
        nullptr, thread, 10, "Factory Thread", 0, 0);
    // Comes before the ASSERT lines, which may leave the test early, so the process-wide mask is
    // cleared in either case.
    SetThreadAffinity(0);
    ASSERT_TRUE(started.ok) << started.message;
    ASSERT_TRUE(thread);
    ASSERT_TRUE(WaitEnded(*thread));
    int32_t code = 0;
    ASSERT_TRUE(thread->GetExitCode(code).ok);
    EXPECT_EQ(code, 9);
    if (cpu < 6)
    {
        EXPECT_EQ(cpus.load(), 1) << "the process-wide affinity was applied";
    }

    std::shared_ptr<Win32Thread> none;
    // A refused start must leave the caller's pointer empty, so it can't be mistaken for a usable
    // thread.
    EXPECT_STREQ(StartWorkerThread({}, nullptr, none, 10, "Empty", 0, 0).message, "Invalid Param; NULL workerFunction");
    EXPECT_FALSE(none);
}

// The destructor stops and joins a running thread, and releases one never resumed without
// running its worker; the sanitizers see any use of the freed object.
TEST(OmbrelLiveThread, DestroyingARunningThreadJoinsIt)
{
    OmbrelLiveTest::LogCapture log;
    std::atomic<int> workers{0};
    std::atomic<int> exits{0};
    {
        // Kept on the heap so that the reset below runs the destructor at a known moment and its
        // time can be measured.
        auto thread = std::make_unique<Win32Thread>();
        ASSERT_TRUE(
            thread
                ->Start(
                    {}, [&](void*) { return ++workers, 0; }, [&](void*) { ++exits; }, nullptr, 50000, "Doomed", 0, 0)
                .ok);
        // The pause after the first call is free, so two calls mean that the thread is entering
        // its 50-second one.
        while (workers.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = Clock::now();
        thread.reset();
        EXPECT_LT(MsSince(start), 1000) << "woken, not left to its 50-second pause";
    }
    EXPECT_EQ(exits.load(), 1) << "the exit function ran before the object went";
    EXPECT_EQ(log->Count("Thread \"Doomed\" (ID:0x"), 3u) << "started, still running, destroyed";
    EXPECT_EQ(log->Count("is still running, you may have issues!"), 1u);
    // The first thread is joined by now, so a change in this number could come only from the one
    // below.
    const int before = workers.load();
    {
        Win32Thread held;
        // Started suspended and never resumed, so the end of the block has to release a thread
        // still waiting at the gate.
        ASSERT_TRUE(held.Start(
                            {}, [&](void*) { return ++workers, 0; }, {}, nullptr, 10, "Never", 1, 0)
                        .ok);
    }
    EXPECT_EQ(workers.load(), before) << "released through the gate without running the worker";
}
