// SDK threads hold their role while run() lasts; the pumping thread takes the dispatch
// role; settings that cannot be applied keep the thread from running.
#include <condition_variable>
#include <sys/resource.h>
#include <unistd.h>

#include "Tamber/Framework/Thread.h"
#include "Tamber/Framework/ThreadManager.h"
#include "TamberTestSupport.h"

namespace ThreadTests {

using tamber::ThreadManager;

// Records what it sees of the role table, then waits to be let go.
class RoleProbe : public tamber::Thread {
public:
    // Asks the role table from inside the thread, where its own role must be visible, then holds
    // the thread so that the test can look around while the role is taken. The results are written
    // before ready is raised under the mutex, so whoever has seen ready may read them.
    void run() override
    {
        ownRole = ThreadManager::isOfType(getType());
        anyRole = ThreadManager::isOfType(tamber::TT_SearchAll);
        // Picks a role this thread does not hold: the command thread asks for the timer role, the
        // others for the command role.
        otherRole = ThreadManager::isOfType(getType() == tamber::TT_ThreadCommand ? tamber::TT_TimerCommand
                                                                                  : tamber::TT_ThreadCommand);
        tag = ThreadManager::currentThreadTag();
        // Linux limits a thread name to 16 bytes with its terminator, so longer names arrive cut.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        osName = name;
        // On Linux the nice value belongs to each thread, so passing the thread id reads this
        // thread's own.
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        cpu = sched_getcpu();
        std::unique_lock<std::mutex> hold(mutex);
        ready = true;
        changed.notify_all();
        changed.wait(hold, [this] { return released; });
    }
    void waitReady()
    {
        std::unique_lock<std::mutex> hold(mutex);
        // The condition is checked before waiting, so a notification sent before this call is not
        // missed.
        changed.wait(hold, [this] { return ready; });
    }
    void finish()
    {
        {
            // The inner block gives up the mutex before join(). run() needs it to wake from its
            // wait, so joining while holding it would never end.
            std::lock_guard<std::mutex> hold(mutex);
            released = true;
            changed.notify_all();
        }
        join();
    }

    // otherRole starts as true, against the expected value, so a probe that never ran fails the
    // check too.
    bool ownRole = false, anyRole = false, otherRole = true;
    std::string tag, osName;
    int nice = 0;
    int cpu = -1;
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false, released = false;
};

TEST(TamberThread, WorkersAndThePumpSeeTheirOwnRoles)
{
    EXPECT_FALSE(ThreadManager::isOfType(tamber::TT_SearchAll));
    EXPECT_STREQ(ThreadManager::currentThreadTag(), "NA ");
    RoleProbe command, timer;
    ASSERT_TRUE(command.start(tamber::TT_ThreadCommand));
    ASSERT_TRUE(timer.start(tamber::TT_TimerCommand));
    command.waitReady();
    timer.waitReady();
    EXPECT_FALSE(ThreadManager::isOfType(tamber::TT_SearchAll)); // the main thread holds none

    // isOfType asks about the calling thread. The main thread saw no role while both workers held
    // theirs, and sees one only after registering itself.
    ThreadManager::registerCurrentThread(tamber::TT_CurrentDispatchHandler);
    EXPECT_TRUE(ThreadManager::isOfType(tamber::TT_CurrentDispatchHandler));
    EXPECT_TRUE(ThreadManager::isOfType(tamber::TT_SearchAll));
    EXPECT_STREQ(ThreadManager::currentThreadTag(), "DSP");
    ThreadManager::unregisterThread(tamber::TT_CurrentDispatchHandler);

    // The probes' fields are read after both threads have been joined.
    command.finish();
    timer.finish();
    for (RoleProbe* probe : {&command, &timer}) {
        EXPECT_TRUE(probe->ownRole);
        EXPECT_TRUE(probe->anyRole);
        EXPECT_FALSE(probe->otherRole);
    }
    EXPECT_EQ(command.tag, "CMD");
    EXPECT_EQ(timer.tag, "TIM");
    // "MyZeph-ThreadCommand" is cut to its first 15 characters.
    EXPECT_EQ(command.osName, "MyZeph-ThreadCo");
    // run() has returned: the slots are free again.
    RoleProbe later;
    ASSERT_TRUE(later.start(tamber::TT_Normal));
    later.waitReady();
    EXPECT_FALSE(ThreadManager::isOfType(tamber::TT_ThreadCommand));
    later.finish();
    EXPECT_EQ(later.tag, "NML");
    EXPECT_FALSE(ThreadManager::isOfType(tamber::TT_SearchAll));
}

TEST(TamberThread, NamesSettingsAndSleep)
{
    // Types 0 to 3 have names of their own, a negative type is unknown, and a number above the
    // known roles falls back to the default name.
    const std::pair<int32_t, const char*> names[] = {
        {0, "MyZeph-Normal"},       {1, "MyZeph-ThreadCommand"},
        {2, "MyZeph-TimerCommand"}, {3, "MyZeph-CurrentDispatchHandler"},
        {-1, "MyZeph-Unknown"},     {7, "MyZeph-Default"},
    };
    for (auto [type, name] : names)
        EXPECT_STREQ(ThreadManager::threadName(type), name);
    EXPECT_TRUE(ThreadManager::setThreadAffinityMask(0xFFFFFFFF00000001ull));
    // The getter returns all 64 bits as given, although only the low half is applied to a thread.
    EXPECT_EQ(ThreadManager::getThreadAffinityMask(), 0xFFFFFFFF00000001ull);
    EXPECT_FALSE(ThreadManager::isThreadPrioritySet());
    EXPECT_TRUE(ThreadManager::setThreadPriority(-2));
    EXPECT_EQ(ThreadManager::getThreadPriority(), -2);

    // The low 32 bits (CPU 0) apply; the priority lowers the thread by two steps.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // Without CPU 0 the mask could not be applied and the thread would not start, so there would
    // be nothing to measure.
    if (!CPU_ISSET(0, &allowed))
        GTEST_SKIP() << "CPU 0 is not ours here";
    RoleProbe pinned;
    // A new thread inherits the nice value of the one that starts it, so the expectation is
    // relative to it. A priority of -2 adds 2, up to Linux's highest nice value of 19: 0 becomes
    // 2, and 18 becomes 19.
    const int baseNice = getpriority(PRIO_PROCESS, 0);
    ASSERT_TRUE(pinned.start(tamber::TT_Normal));
    pinned.waitReady();
    pinned.finish();
    EXPECT_EQ(pinned.nice, std::min(19, baseNice + 2));
    EXPECT_EQ(pinned.cpu, 0);

    const auto before = std::chrono::steady_clock::now();
    // Zero returns without a real wait; the 50 ms bound only allows for a busy machine.
    EXPECT_EQ(tamber::Thread::sleep(0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    EXPECT_EQ(tamber::Thread::sleep(2), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2));
}

class NeverRun : public tamber::Thread {
public:
    void run() override { ran = true; }
    bool ran = false;
};

TEST(TamberThread, AnAffinityThatCannotApplyKeepsTheThreadFromRunning)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // The test depends on a CPU that this process may not use; where CPU 31 is allowed, the thread
    // would start normally.
    if (CPU_ISSET(31, &allowed))
        GTEST_SKIP() << "CPU 31 exists here";
    // Bit 31 is the highest bit of the half that gets applied. The 64-bit 1 keeps the shift out of
    // the sign bit of an int.
    ThreadManager::setThreadAffinityMask(uint64_t{1} << 31);
    NeverRun thread;
    // start() itself reports the failed setting, so the caller learns that run() will not be
    // called and that no role was taken.
    EXPECT_FALSE(thread.start(tamber::TT_ThreadCommand));
    EXPECT_FALSE(thread.ran);
    EXPECT_FALSE(ThreadManager::isOfType(tamber::TT_SearchAll));
}

} // namespace ThreadTests
