/*
 * Checks that a change in a watched folder reaches the watcher's handler, and that closing a
 * watcher is sound at awkward moments. Attach stores a pointer to a Probe in the watcher's handler
 * data before Open; a file change then makes the watcher's thread call OnChange, which finds the
 * Probe again and records the call. The test thread waits on the Probe's condition variable
 * instead of sleeping for a result. The same Probe can hold the handler in mid-call or make it
 * close its own watcher, which sets up the cases around Close and a full kernel queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "FilesTestSupport.h"
#include "Platform/DirectoryWatcher.h"

using namespace Platform;
using namespace std::chrono_literals;

namespace
{

// What one watcher's handler saw; reached through the handler data.
struct Probe
{
    // Guards the counters and the blocking flags, which the handler's thread and the test thread
    // share. m_bBlock and m_bCloseInside are set before Open and not changed afterwards.
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_iCalls = 0;
    std::thread::id m_Thread;
    // For the blocking handler.
    bool m_bBlock = false;
    bool m_bEntered = false;
    bool m_bRelease = false;
    bool m_bReturned = false;
    bool m_bCloseInside = false;
    int m_iCloseResult = -1;

    bool WaitCalls(int calls)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate is tested before waiting, so a call that came earlier is not missed. It
        // uses >= because one file change may cause several calls. After 10 s without enough calls
        // the result is false.
        return m_Changed.wait_for(lock, 10s, [&] { return m_iCalls >= calls; });
    }
};

Probe* ProbeOf(DirectoryWatcher* watcher)
{
    Probe* probe;
    // The handler data holds the bytes of a pointer, not the Probe itself; memcpy reads them
    // without relying on the alignment or type of that storage.
    std::memcpy(&probe, watcher->m_HandlerData, sizeof(probe));
    return probe;
}

void OnChange(DirectoryWatcher* watcher)
{
    Probe* probe = ProbeOf(watcher);
    // Runs before the lock is taken and before the call is counted. A test that has seen the count
    // through WaitCalls therefore also sees m_iCloseResult.
    if (probe->m_bCloseInside)
        probe->m_iCloseResult = watcher->Close();
    std::unique_lock<std::mutex> lock(probe->m_Mutex);
    ++probe->m_iCalls;
    probe->m_Thread = std::this_thread::get_id();
    if (probe->m_bBlock)
    {
        probe->m_bEntered = true;
        probe->m_Changed.notify_all();
        // Waiting gives up the mutex, so the test can set m_bRelease. The flag stays set, so later
        // calls pass straight through.
        probe->m_Changed.wait(lock, [&] { return probe->m_bRelease; });
        probe->m_bReturned = true;
    }
    probe->m_Changed.notify_all();
}

// Must come before Open, so that the first event already finds its handler. Only the address is
// stored: the tests declare the Probe before the watcher so that it is destroyed after it.
void Attach(DirectoryWatcher& watcher, Probe& probe)
{
    watcher.m_pfnHandler = OnChange;
    Probe* pointer = &probe;
    std::memcpy(watcher.m_HandlerData, &pointer, sizeof(pointer));
}

class DirectoryWatcherTest : public FilesTest::TempFolderTest
{
protected:
    void Touch(const std::string& name) { FilesTest::WriteText(Path(name), "changed"); }
};

TEST_F(DirectoryWatcherTest, WriteCallsHandlerOnTheReaderThread)
{
    Probe probe;
    DirectoryWatcher watcher;
    Attach(watcher, probe);
    ASSERT_EQ(0, watcher.Open(m_Folder.c_str()));
    EXPECT_EQ(1, watcher.Open(m_Folder.c_str())) << "already open";
    EXPECT_EQ(0, watcher.Rearm());
    Touch("a.txt");
    ASSERT_TRUE(probe.WaitCalls(1));
    {
        std::lock_guard<std::mutex> lock(probe.m_Mutex);
        EXPECT_NE(std::this_thread::get_id(), probe.m_Thread);
    }
    EXPECT_EQ(0, watcher.Close());
    EXPECT_EQ(-1, watcher.m_hWait);
    // Close also clears the handler, so the watcher would need Attach again before another use.
    EXPECT_EQ(nullptr, watcher.m_pfnHandler);
    EXPECT_EQ(1, watcher.Close()) << "not open";

    DirectoryWatcher missing;
    EXPECT_EQ(1, missing.Open(WidePath("absent").c_str()));
}

TEST_F(DirectoryWatcherTest, TwoWatchersOnOneFolder)
{
    Probe first, second;
    DirectoryWatcher a, b;
    Attach(a, first);
    Attach(b, second);
    ASSERT_EQ(0, a.Open(m_Folder.c_str()));
    ASSERT_EQ(0, b.Open(FilesTest::Wide(m_Folder).c_str()));
    EXPECT_EQ(a.m_hChange, b.m_hChange) << "the kernel shares one watch";
    Touch("one.txt");
    ASSERT_TRUE(first.WaitCalls(1));
    ASSERT_TRUE(second.WaitCalls(1));

    EXPECT_EQ(0, a.Close());
    // Taken after Close and compared with a later count, since the number of calls caused by
    // one.txt is not fixed.
    const int firstCalls = [&] {
        std::lock_guard<std::mutex> lock(first.m_Mutex);
        return first.m_iCalls;
    }();
    Touch("two.txt");
    ASSERT_TRUE(second.WaitCalls(2)) << "closing one watcher keeps the other";
    {
        std::lock_guard<std::mutex> lock(first.m_Mutex);
        EXPECT_EQ(firstCalls, first.m_iCalls);
    }
    EXPECT_EQ(0, b.Close());
}

TEST_F(DirectoryWatcherTest, CloseWaitsForARunningHandler)
{
    Probe probe;
    probe.m_bBlock = true;
    DirectoryWatcher watcher;
    Attach(watcher, probe);
    ASSERT_EQ(0, watcher.Open(m_Folder.c_str()));
    Touch("block.txt");
    {
        std::unique_lock<std::mutex> lock(probe.m_Mutex);
        ASSERT_TRUE(probe.m_Changed.wait_for(lock, 10s, [&] { return probe.m_bEntered; }));
    }
    // Atomic because the test thread reads it while closer may write it. returnedBeforeClose needs
    // no such care, as it is read only after join.
    std::atomic<bool> closed{false};
    bool returnedBeforeClose = false;
    std::thread closer([&] {
        watcher.Close();
        std::lock_guard<std::mutex> lock(probe.m_Mutex);
        returnedBeforeClose = probe.m_bReturned;
        closed = true;
    });
    // Gives the other thread time to enter Close, which must still be waiting for the blocked
    // handler.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(closed.load()) << "Close returned while the handler still ran";
    {
        std::lock_guard<std::mutex> lock(probe.m_Mutex);
        probe.m_bRelease = true;
    }
    probe.m_Changed.notify_all();
    closer.join();
    EXPECT_TRUE(returnedBeforeClose);
}

TEST_F(DirectoryWatcherTest, CloseFromInsideTheHandlerReturns)
{
    Probe probe;
    probe.m_bCloseInside = true;
    DirectoryWatcher watcher;
    Attach(watcher, probe);
    ASSERT_EQ(0, watcher.Open(m_Folder.c_str()));
    Touch("self.txt");
    ASSERT_TRUE(probe.WaitCalls(1));
    // Here Close runs on the thread that runs the handler, so waiting for the handler to finish
    // would never end.
    EXPECT_EQ(0, probe.m_iCloseResult);
    EXPECT_FALSE(watcher.IsOpen());
}

TEST_F(DirectoryWatcherTest, DeletedFolderEndsQuietly)
{
    Probe probe;
    DirectoryWatcher watcher;
    Attach(watcher, probe);
    const std::string sub = Path("sub");
    ASSERT_EQ(0, ::mkdir(sub.c_str(), 0777));
    ASSERT_EQ(0, watcher.Open(sub.c_str()));
    // The kernel drops the watch along with the folder, yet closing the watcher later must still
    // return 0.
    ASSERT_EQ(0, ::rmdir(sub.c_str()));
    // A second folder's watcher still works afterwards.
    Probe other;
    DirectoryWatcher watcher2;
    Attach(watcher2, other);
    ASSERT_EQ(0, watcher2.Open(m_Folder.c_str()));
    Touch("after.txt");
    ASSERT_TRUE(other.WaitCalls(1));
    EXPECT_EQ(0, watcher.Close());
    EXPECT_EQ(0, watcher2.Close());
}

TEST_F(DirectoryWatcherTest, OverflowedQueueReachesEveryWatcher)
{
    // When the kernel queue overflows, the dropped events may have been anyone's: every
    // watcher hears of that batch instead of missing its change for good.
    long limit = 0;
    if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r"))
    {
        if (std::fscanf(f, "%ld", &limit) != 1)
            limit = 0;
        std::fclose(f);
    }
    // An unreadable limit leaves 0 and skips the test, as does one so large that filling the queue
    // would take too long.
    if (limit <= 0 || limit > 200000)
        GTEST_SKIP() << "queue limit " << limit;
    ASSERT_EQ(0, ::mkdir(Path("busy").c_str(), 0777));
    ASSERT_EQ(0, ::mkdir(Path("quiet").c_str(), 0777));
    Probe busy, quiet;
    busy.m_bBlock = true;
    DirectoryWatcher busyWatcher, quietWatcher;
    Attach(busyWatcher, busy);
    Attach(quietWatcher, quiet);
    ASSERT_EQ(0, busyWatcher.Open(Path("busy").c_str()));
    ASSERT_EQ(0, quietWatcher.Open(Path("quiet").c_str()));

    // Hold the reader inside a handler while the queue fills up.
    Touch("busy/x");
    Touch("busy/y");
    {
        std::unique_lock<std::mutex> lock(busy.m_Mutex);
        ASSERT_TRUE(busy.m_Changed.wait_for(lock, 10s, [&] { return busy.m_bEntered; }));
    }
    // Alternating names: the kernel merges an event only with an identical one before it.
    const std::string x = Path("busy/x"), y = Path("busy/y");
    // Goes 64 past the limit to be sure of an overflow: a limit of 16384 gives 16448 calls, on y,
    // x, y and so on.
    for (long i = 0; i < limit + 64; ++i)
        ASSERT_EQ(0, ::chmod((i & 1) ? x.c_str() : y.c_str(), 0644));
    Touch("quiet/lost.txt"); // dropped by the full queue
    {
        std::lock_guard<std::mutex> lock(busy.m_Mutex);
        busy.m_bRelease = true;
    }
    busy.m_Changed.notify_all();
    // The event for lost.txt found no room in the queue, so this call has to come from the
    // handling of the overflow.
    EXPECT_TRUE(quiet.WaitCalls(1)) << "the quiet folder's change was lost with the overflow";
    EXPECT_EQ(0, busyWatcher.Close());
    EXPECT_EQ(0, quietWatcher.Close());
}

} // namespace
