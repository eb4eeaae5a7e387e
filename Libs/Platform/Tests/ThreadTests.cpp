/*
 * Exercises the platform's threads, critical section and event with real threads, the real clock
 * and the kernel's task list. Most thread cases pass a Ticker's callback to Thread::Create, then
 * watch its atomic fields from the test thread through Eventually. The lifecycle cases are plain
 * functions, listed in a table that one parameterised test runs by name. Where a Ticker and its
 * Thread are both locals, the Ticker is declared first, so it is destroyed last and the callback's
 * pointer stays valid.
 */
#include <gtest/gtest.h>

#include "Platform/CriticalSection.h"
#include "Platform/Event.h"
#include "Platform/Thread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace Platform;
using namespace std::chrono_literals;

namespace
{

// Polls a condition with a generous bound, so slow CI machines pass and a hang fails.
template <typename Condition> bool Eventually(Condition condition, std::chrono::milliseconds limit = 5000ms)
{
    // The steady clock keeps the bound right when the wall clock is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        // The deadline is tested only after the condition failed, so a condition that becomes true
        // during the last sleep still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Linux lists each thread of a process as a directory under /proc/self/task, named by its kernel
// id, so a successful stat means the task is still there.
bool OsThreadExists(uint32_t tid)
{
    struct stat info;
    return stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &info) == 0;
}

struct Ticker
{
    std::atomic<int> ticks{0};
    // Tick numbers start at 1, so the default 0 matches none and the callback does not end the
    // loop.
    std::atomic<int> exitAt{0};    // tick number that returns 5
    std::atomic<bool> hold{false}; // a tick waits here while set
    // Set only inside the hold loop and not cleared again; once true, a tick is known to have got
    // that far.
    std::atomic<bool> holding{false};
    Thread* deleteSelf = nullptr; // deleted from its own first tick
    std::atomic<bool> deleted{false};
    // 16 bytes is the Linux limit for a thread name with its terminator. The array is not atomic,
    // so read it only after the thread has stopped.
    char osName[16] = {};

    static int32_t Tick(void* object, void*)
    {
        Ticker* self = static_cast<Ticker*>(object);
        // fetch_add returns the old value, hence the + 1. The count rises when a tick begins, so a
        // test can see it before that tick has finished.
        int tick = self->ticks.fetch_add(1) + 1;
        if (self->deleteSelf != nullptr && tick == 1)
        {
            delete self->deleteSelf;
            self->deleted.store(true); // the ticker is the test's, not the thread's
            return 0;
        }
        if (tick == 1)
            pthread_getname_np(pthread_self(), self->osName, sizeof(self->osName));
        while (self->hold.load())
        {
            self->holding.store(true);
            std::this_thread::sleep_for(1ms);
        }
        // A non-zero result ends the thread's loop. With exitAt at 3, ticks 1 and 2 return 0 and
        // tick 3 returns 5, which becomes the exit code.
        return tick == self->exitAt.load() ? 5 : 0;
    }

    // The delegate carries a raw pointer to this ticker, which must therefore outlive the thread's
    // last tick.
    ThreadDelegate Delegate() { return {this, &Ticker::Tick}; }
};

// The name becomes part of the gtest test name, so it must be unique and hold only letters, digits
// or underscores.
struct LifecycleCase
{
    const char* name;
    void (*run)();
};

void StartPausedRunsNoTickUntilResume()
{
    Ticker ticker;
    Thread thread;
    ASSERT_TRUE(thread.Create(ticker.Delegate(), nullptr, "Paused", 1, kThreadStartPaused));
    // Gives a thread that wrongly started time to show a tick. A slow machine cannot make this
    // check fail falsely.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticker.ticks.load(), 0);
    EXPECT_FALSE(thread.IsActive());
    EXPECT_TRUE(thread.Resume());
    EXPECT_TRUE(Eventually([&] { return ticker.ticks.load() > 0; }));
    EXPECT_TRUE(thread.Stop(5000));
}

void TicksRepeatedlyAndWakeRunsNextTick()
{
    Ticker fast;
    Thread fastThread;
    ASSERT_TRUE(fastThread.Create(fast.Delegate(), nullptr, "Fast", 1, 0));
    EXPECT_TRUE(Eventually([&] { return fast.ticks.load() >= 5; }));
    EXPECT_TRUE(fastThread.Stop(5000));

    // The wake event starts signalled, so two ticks run before the long sleep.
    Ticker slow;
    Thread slowThread;
    ASSERT_TRUE(slowThread.Create(slow.Delegate(), nullptr, "Slow", 60000, 0));
    ASSERT_TRUE(Eventually([&] { return slow.ticks.load() == 2; }));
    // Leaves time for an unwanted third tick before the count is checked again.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(slow.ticks.load(), 2);
    // The result is no success flag here: false is expected, although the next check needs the
    // wake to take effect.
    EXPECT_FALSE(slowThread.Wake());
    // The 2000 ms bound is far below the 60000 passed to Create, so the third tick has to come
    // from Wake and not from the wait running out.
    EXPECT_TRUE(Eventually([&] { return slow.ticks.load() == 3; }, 2000ms));
    EXPECT_TRUE(slowThread.Stop(5000));
}

void NegativeWaitSleepsUntilWoken()
{
    // -1 is the Windows INFINITE: after the two ticks the signalled wake event allows, the
    // thread sleeps until woken instead of ticking without a pause.
    Ticker ticker;
    Thread thread;
    ASSERT_TRUE(thread.Create(ticker.Delegate(), nullptr, "Sleeper", -1, 0));
    // Uses >= so that a thread ticking without a pause gets past this line and fails the exact
    // check below.
    ASSERT_TRUE(Eventually([&] { return ticker.ticks.load() >= 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticker.ticks.load(), 2);
    thread.Wake();
    EXPECT_TRUE(Eventually([&] { return ticker.ticks.load() == 3; }, 2000ms));
    EXPECT_TRUE(thread.Stop(5000));
}

void NonZeroTickEndsLoop()
{
    Ticker ticker;
    ticker.exitAt = 3;
    Thread thread;
    int32_t code = 0;
    // Before Create there is no exit code to report, so the call is refused.
    EXPECT_FALSE(thread.GetExitCode(&code));
    ASSERT_TRUE(thread.Create(ticker.Delegate(), nullptr, "Exits", 1, 0));
    EXPECT_TRUE(Eventually([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(ticker.ticks.load(), 3);
    EXPECT_TRUE(thread.GetExitCode(&code));
    EXPECT_EQ(code, 5);
    // Stop also succeeds on a thread that has already ended by itself.
    EXPECT_TRUE(thread.Stop(1000));
}

void StopEndsPausedThread()
{
    Ticker ticker;
    Thread thread;
    ASSERT_TRUE(thread.Create(ticker.Delegate(), nullptr, "Pausing", 1, 0));
    ASSERT_TRUE(Eventually([&] { return ticker.ticks.load() > 0; }));
    EXPECT_TRUE(thread.Pause());
    // A second Pause reports false because the thread is already paused.
    EXPECT_FALSE(thread.Pause());
    uint32_t tid = thread.GetThreadId();
    EXPECT_TRUE(thread.Stop(5000));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(OsThreadExists(tid));
}

void TimedOutStopCanBeRetried()
{
    Ticker ticker;
    // Set before Create, so the very first tick is caught.
    ticker.hold = true;
    Thread thread;
    ASSERT_TRUE(thread.Create(ticker.Delegate(), nullptr, "LongTick", 1, 0));
    ASSERT_TRUE(Eventually([&] { return ticker.holding.load(); }));
    // The held tick cannot return, so a 10 ms wait must time out and leave the thread running.
    EXPECT_FALSE(thread.Stop(10));
    EXPECT_TRUE(thread.IsRunning());
    ticker.hold = false;
    EXPECT_TRUE(thread.Stop(5000));
    // The count stays at 1 only if the timed-out Stop left its request in force; otherwise another
    // tick could start between the release and the retry.
    EXPECT_EQ(ticker.ticks.load(), 1);
    EXPECT_TRUE(thread.Stop(0));
}

void CreateTwiceFails()
{
    Ticker ticker;
    Thread thread;
    ASSERT_TRUE(thread.Create(ticker.Delegate(), nullptr, "Once", 1, kThreadStack256K));
    // The refused call must leave the first thread untouched, so the name is still "Once"
    // afterwards.
    EXPECT_FALSE(thread.Create(ticker.Delegate(), nullptr, "Twice", 1, 0));
    EXPECT_STREQ(thread.GetName(), "Once");
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_NE(thread.GetThreadId(), GetCurrentThreadId());
    EXPECT_FALSE(thread.IsCurrentThread());
    EXPECT_TRUE(thread.Stop(5000));
}

void LongNamesAreCut()
{
    std::string hundred(100, 'n');
    Ticker longName;
    Thread first;
    ASSERT_TRUE(first.Create(longName.Delegate(), nullptr, hundred.c_str(), 1, 0));
    // The object keeps 63 of the 100 characters, while the name given to the system is cut to 15.
    EXPECT_EQ(std::strlen(first.GetName()), 63u);
    ASSERT_TRUE(Eventually([&] { return longName.ticks.load() > 0; }));
    // The tick count rises before the tick reads its name, so Stop must let that tick finish
    // before osName is compared.
    EXPECT_TRUE(first.Stop(5000));
    EXPECT_STREQ(longName.osName, std::string(15, 'n').c_str());

    Ticker numbered;
    Thread second;
    ASSERT_TRUE(second.Create(numbered.Delegate(), nullptr, "TBB Worker Thread 12", 1, 0));
    EXPECT_STREQ(second.GetName(), "TBB Worker Thread 12");
    ASSERT_TRUE(Eventually([&] { return numbered.ticks.load() > 0; }));
    EXPECT_TRUE(second.Stop(5000));
    // The trailing number survives the cut: 13 leading characters plus "12" make 15.
    EXPECT_STREQ(numbered.osName, "TBB Worker Th12");
}

void DeletingObjectEndsThread()
{
    for (bool paused : {false, true})
    {
        Ticker ticker;
        Thread* thread = CreateThread(ticker.Delegate(), nullptr, "Deleted", 1, 0);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(Eventually([&] { return ticker.ticks.load() > 0; }));
        if (paused)
        {
            EXPECT_TRUE(thread->Pause());
        }
        // Read before the delete, because the object is gone when the id is needed.
        uint32_t tid = thread->GetThreadId();
        delete thread;
        // Joined at once; on a loaded machine the kernel may list the finished task a moment longer.
        EXPECT_TRUE(Eventually([tid] { return !OsThreadExists(tid); }, 1000ms)) << (paused ? "paused" : "running");
    }

    // Deleted from its own tick: the loop ends on memory that is still alive.
    Ticker ticker;
    Thread* thread = new Thread;
    ticker.deleteSelf = thread;
    // Starting paused lets the id be read before the first tick deletes the object.
    ASSERT_TRUE(thread->Create(ticker.Delegate(), nullptr, "DeletesSelf", 1, kThreadStartPaused));
    uint32_t tid = thread->GetThreadId();
    thread->Resume();
    // From here on the object may be gone, so only the ticker and the saved id are used.
    EXPECT_TRUE(Eventually([&] { return ticker.deleted.load(); }));
    EXPECT_TRUE(Eventually([&] { return !OsThreadExists(tid); }));
    // The tick returned 0, which would normally continue the loop, so a count of 1 shows that the
    // deletion ended it.
    EXPECT_EQ(ticker.ticks.load(), 1);
}

void DeletingWhileTickPausesItself()
{
    // An update thread pauses itself at the end of each step. Deleting its object meanwhile
    // must not deadlock: the delete waits for the end without holding the pause lock.
    struct SelfPausing
    {
        Thread* thread = nullptr;
        std::atomic<bool> inTick{false};
        // Keeps the tick from reaching Pause until the delete is under way.
        std::atomic<bool> release{false};
        static int32_t Tick(void* object, void*)
        {
            SelfPausing* self = static_cast<SelfPausing*>(object);
            self->inTick.store(true);
            while (!self->release.load())
                std::this_thread::sleep_for(1ms);
            self->thread->Thread::Pause(); // not through the vtable, which the destructor rewrites
            return 0;
        }
    };
    auto* self = new SelfPausing; // left behind if the delete hangs
    self->thread = new Thread;
    ASSERT_TRUE(self->thread->Create({self, &SelfPausing::Tick}, nullptr, "SelfPausing", 1, 0));
    ASSERT_TRUE(Eventually([&] { return self->inTick.load(); }));
    // Shared ownership and capture by value keep the flag alive for a detached deleter that
    // outlasts this function.
    auto deleted = std::make_shared<std::atomic<bool>>(false);
    // The delete runs on its own thread, so a deadlock blocks that thread and the test can still
    // report it.
    std::thread deleter([self, deleted] {
        delete self->thread;
        deleted->store(true);
    });
    std::this_thread::sleep_for(20ms); // let the delete reach its wait
    self->release.store(true);
    if (!Eventually([&] { return deleted->load(); }))
    {
        // Joining would hang as well, and destroying a joinable std::thread terminates the
        // process.
        deleter.detach();
        FAIL() << "deleting the object deadlocked with the tick's Pause";
    }
    deleter.join();
    delete self;
}

// A lifecycle function runs only if it is listed here.
const LifecycleCase kLifecycleCases[] = {
    {"StartPausedRunsNoTickUntilResume", &StartPausedRunsNoTickUntilResume},
    {"TicksRepeatedlyAndWakeRunsNextTick", &TicksRepeatedlyAndWakeRunsNextTick},
    {"NegativeWaitSleepsUntilWoken", &NegativeWaitSleepsUntilWoken},
    {"NonZeroTickEndsLoop", &NonZeroTickEndsLoop},
    {"StopEndsPausedThread", &StopEndsPausedThread},
    {"TimedOutStopCanBeRetried", &TimedOutStopCanBeRetried},
    {"CreateTwiceFails", &CreateTwiceFails},
    {"LongNamesAreCut", &LongNamesAreCut},
    {"DeletingObjectEndsThread", &DeletingObjectEndsThread},
    {"DeletingWhileTickPausesItself", &DeletingWhileTickPausesItself},
};

class ThreadLifecycle : public testing::TestWithParam<LifecycleCase>
{
};

TEST_P(ThreadLifecycle, Behaves)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadLifecycle, testing::ValuesIn(kLifecycleCases),
                         [](const testing::TestParamInfo<LifecycleCase>& info) {
                             // Yields names such as
                             // Cases/ThreadLifecycle.Behaves/NonZeroTickEndsLoop.
                             return std::string(info.param.name);
                         });

TEST(ThreadTest, StopOnOwnThreadSetsFlagWithoutWaiting)
{
    struct Self
    {
        Thread thread;
        // -1 means no tick has called Stop yet, 0 that Stop returned false, 1 that it returned
        // true.
        std::atomic<int> result{-1};
        static int32_t Tick(void* object, void*)
        {
            Self* self = static_cast<Self*>(object);
            // A thread cannot wait for its own end, so false is expected at once, yet the stop
            // request must still take hold.
            self->result = self->thread.Stop(1000) ? 1 : 0;
            return 0;
        }
    } self;
    ASSERT_TRUE(self.thread.Create({&self, &Self::Tick}, nullptr, "StopsSelf", 1, 0));
    // The tick returns 0, so the loop can end only through the flag that Stop set.
    ASSERT_TRUE(Eventually([&] { return !self.thread.IsRunning(); }));
    EXPECT_EQ(self.result.load(), 0);
    EXPECT_TRUE(self.thread.Stop(5000));
}

TEST(ThreadTest, UncreatedThreadRefusesEverything)
{
    Thread thread;
    EXPECT_FALSE(thread.IsCreated());
    EXPECT_FALSE(thread.Resume());
    EXPECT_FALSE(thread.Pause());
    // Unlike a thread that has ended, one that was never created makes Stop return false.
    EXPECT_FALSE(thread.Stop(0));
    EXPECT_STREQ(thread.GetName(), "Thread");
}

TEST(ThreadTest, OsNameKeepsTrailingNumberAndUtf8)
{
    struct Case
    {
        const char* name;
        const char* os;
    };
    // The limit is 15 bytes. "TBB Worker Thread 3" keeps 14 characters plus its digit; eight
    // 2-byte characters become seven, 14 bytes, as half a character would not be valid UTF-8. A
    // name of digits only is simply cut.
    const Case cases[] = {
        {"Network Thread", "Network Thread"},
        {"TBB Worker Thread 3", "TBB Worker Thr3"},
        {"TBB Worker Thread 12", "TBB Worker Th12"},
        {"Game Core Worker", "Game Core Worke"},
        // 2-byte characters are not split.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 7",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "7"},
        {"1234567890123456789", "123456789012345"},
    };
    for (const Case& c : cases)
    {
        char os[16];
        MakeOsThreadName(c.name, os);
        EXPECT_STREQ(os, c.os) << c.name;
    }
    SetThreadName(nullptr); // does nothing
}

TEST(CriticalSectionTest, ReentersOnOneThreadAndExcludesOthers)
{
    CriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    section.Enter();

    // Needs a second thread, since the owner's own TryEnter would succeed by re-entering.
    auto tryFromOther = [&] {
        bool entered = false;
        std::thread other([&] {
            entered = section.TryEnter();
            if (entered)
                section.Leave();
        });
        other.join();
        return entered;
    };
    EXPECT_FALSE(tryFromOther());
    section.Leave();
    section.Leave();
    // The section was entered three times and left twice, so it is still held; the third Leave
    // frees it.
    EXPECT_FALSE(tryFromOther());
    section.Leave();
    EXPECT_TRUE(tryFromOther());
}

TEST(EventTest, AutoResetLetsOneWaitThroughAndManualStays)
{
    Event autoReset(false, true);
    EXPECT_TRUE(autoReset.Wait(0));
    // The first wait consumed the signal, so this one finds none.
    EXPECT_FALSE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(5));

    Event manual(true, false);
    std::thread setter([&] {
        std::this_thread::sleep_for(5ms);
        manual.Set();
    });
    EXPECT_TRUE(manual.Wait());
    EXPECT_TRUE(manual.Wait(0));
    // Joined before Reset, so the setter has finished with the event.
    setter.join();
    manual.Reset();
    EXPECT_FALSE(manual.Wait(1));
}

} // namespace
