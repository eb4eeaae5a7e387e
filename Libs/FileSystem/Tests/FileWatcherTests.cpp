/*
 * Changes real files and checks which delegates FileWatcher calls. Changes are noticed in the
 * background and wait in a pending queue; the delegates run when a test calls Update. Since the
 * moment of arrival is unknown, the tests poll with a time limit, either on the pending count or
 * by calling Update repeatedly. Recorder objects collect the reported paths and can run extra code
 * from inside a call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileSystem/FileWatcher.h"
#include "TestSupport.h"

using namespace FileSystem;
using namespace FileSystemTests;
using namespace std::chrono_literals;

namespace
{

// Records the delegate calls of one watch.
struct Recorder
{
    std::vector<std::string> calls;
    // Runs after the path is recorded, so a test can change the watches from within a delegate.
    std::function<void()> onCall;
    void OnChanged(const char16_t* path)
    {
        calls.push_back(U8(path));
        if (onCall)
            onCall();
    }
    // The delegate is bound to this object, so the recorder must stay in place until its watch is
    // removed or the watcher is gone.
    FileChangedDelegate Delegate() { return FileChangedDelegate::Bind<&Recorder::OnChanged>(this); }
};

// The stream is a temporary, so the file is written and closed again before the function returns.
void Append(const std::string& path, const std::string& text = "more\n")
{
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// Polls until done() or 5 s have passed.
bool WaitFor(const std::function<bool()>& done)
{
    // The condition is tested before the clock, so it is checked at least once. A steady clock
    // keeps the limit independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Calls Update before each check, so the condition may depend on delegates having run. Use WaitFor
// alone where changes must stay pending.
bool UpdateUntil(FileWatcher& watcher, const std::function<bool()>& done)
{
    return WaitFor([&] {
        watcher.Update();
        return done();
    });
}

TEST(FileWatcher, OneWriteGivesOneCallWithTheFullPath)
{
    TempFolder temp;
    const std::string file = temp.Write("watched.txt");
    Recorder recorder;
    FileWatcher watcher;
    watcher.AddWatch(U16(temp.Path() + "/./watched.txt").c_str(), recorder.Delegate());
    ASSERT_EQ(watcher.GetWatchCount(), 1u);

    // Adding a watch must not count as a change.
    watcher.Update();
    EXPECT_TRUE(recorder.calls.empty());
    Append(file);
    ASSERT_TRUE(UpdateUntil(watcher, [&] { return !recorder.calls.empty(); }));
    // Leaves time for a further notification of the same write, which must not cause a second
    // call.
    std::this_thread::sleep_for(50ms);
    watcher.Update();
    ASSERT_EQ(recorder.calls.size(), 1u);
    // The "/./" given to AddWatch is gone from the reported path.
    EXPECT_EQ(recorder.calls[0], file);

    // Two writes with different times before one Update: two calls.
    recorder.calls.clear();
    Append(file);
    // Waiting for the first change to be queued keeps the two writes from being noticed as one.
    ASSERT_TRUE(WaitFor([&] { return watcher.GetPendingCount() == 1; }));
    std::this_thread::sleep_for(2ms); // a later mtime even on coarse clocks
    Append(file);
    ASSERT_TRUE(WaitFor([&] { return watcher.GetPendingCount() == 2; }));
    watcher.Update();
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST(FileWatcher, CountsUsersAndTheLastRemovalDropsPendingChanges)
{
    TempFolder temp;
    const std::string file = temp.Write("a.txt");
    const std::u16string path = U16(file);
    Recorder first, second;
    FileWatcher watcher;
    watcher.AddWatch(path.c_str(), first.Delegate());
    watcher.AddWatch(path.c_str(), second.Delegate()); // counted; the first delegate stays
    // Takes the count from two to one, so the file is still watched.
    watcher.RemoveWatch(path.c_str());
    ASSERT_EQ(watcher.GetWatchCount(), 1u);

    Append(file);
    ASSERT_TRUE(UpdateUntil(watcher, [&] { return !first.calls.empty(); }));
    EXPECT_TRUE(second.calls.empty());

    Append(file);
    ASSERT_TRUE(WaitFor([&] { return watcher.GetPendingCount() == 1; }));
    // The last user leaves while a change is queued. The queue must be emptied with it, which is
    // why Update below adds no call to the one already recorded.
    watcher.RemoveWatch(path.c_str());
    EXPECT_EQ(watcher.GetWatchCount(), 0u);
    EXPECT_EQ(watcher.GetPendingCount(), 0u);
    watcher.Update();
    EXPECT_EQ(first.calls.size(), 1u);
    watcher.RemoveWatch(path.c_str()); // nothing left: no effect
}

TEST(FileWatcher, PathsAreKeysAsWrittenAndMissingFilesAreNotWatched)
{
    TempFolder temp;
    const std::string file = temp.Write("Same.txt");
    temp.Write("same.txt");
    Recorder plain, doubled, otherCase, missing;
    FileWatcher watcher;
    watcher.AddWatch(U16(file).c_str(), plain.Delegate());
    // The doubled separator makes this a key of its own, hence three watches, but the delegate
    // still gets the normalised path.
    watcher.AddWatch(U16(temp.Path() + "//Same.txt").c_str(), doubled.Delegate());
    watcher.AddWatch(U16(temp.Path() + "/same.txt").c_str(), otherCase.Delegate());
    watcher.AddWatch(U16(temp.Path() + "/missing.txt").c_str(), missing.Delegate());
    EXPECT_EQ(watcher.GetWatchCount(), 3u);

    // Creating the file afterwards does not bring the refused watch to life.
    temp.Write("missing.txt", "created later");
    Append(temp.Path() + "/missing.txt");
    Append(file);
    // Both watches on the same file must report. By then the earlier write to missing.txt has had
    // its chance to be noticed too.
    ASSERT_TRUE(UpdateUntil(watcher, [&] { return !plain.calls.empty() && !doubled.calls.empty(); }));
    EXPECT_EQ(doubled.calls[0], file);
    EXPECT_TRUE(otherCase.calls.empty());
    EXPECT_TRUE(missing.calls.empty());
}

TEST(FileWatcher, ADeletedFileIsLoggedAndCausesNoCall)
{
    // Sets the log root before the watcher can write its first line.
    const std::string& logs = LogFolder();
    TempFolder temp;
    const std::string file = temp.Write("gone.txt");
    Recorder recorder;
    FileWatcher watcher;
    watcher.AddWatch(U16(file).c_str(), recorder.Delegate());
    ASSERT_EQ(watcher.GetWatchCount(), 1u);
    std::remove(file.c_str());

    const std::string line = " During change notification, failed to obtain information for file [" + file + "]\r\n";
    // Waits without calling Update, so the line must be logged when the deletion is noticed.
    ASSERT_TRUE(WaitFor([&] { return ReadText(logs + "/FileSystem.log").find(line) != std::string::npos; }));
    watcher.Update();
    EXPECT_TRUE(recorder.calls.empty());

    // Written again under the same name, it is seen by its new time.
    temp.Write("gone.txt", "back");
    // No new AddWatch is needed: the watch outlives the deletion of its file.
    ASSERT_TRUE(UpdateUntil(watcher, [&] { return !recorder.calls.empty(); }));
}

// A delegate removes its own watch and another one while a second thread keeps writing
// both files: Update must neither deadlock with the notification thread nor run a
// delegate of a removed watch.
TEST(FileWatcher, DelegatesMayRemoveWatchesDuringUpdate)
{
    TempFolder temp;
    const std::string a = temp.Write("a.txt");
    const std::string b = temp.Write("b.txt");
    const std::u16string pathA = U16(a), pathB = U16(b);

    // Atomic because the writer thread reads it while this one sets it.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop)
        {
            Append(a, "a");
            Append(b, "b");
            std::this_thread::sleep_for(200us);
        }
    });

    FileWatcher watcher;
    int violations = 0;
    for (int round = 0; round < 10; ++round)
    {
        bool removed = false;
        // These recorders die at the end of the round while the watcher lives on, so both watches
        // must be gone by then, as checked below.
        Recorder recorderA, recorderB;
        recorderA.onCall = [&] {
            if (removed)
                ++violations;
            watcher.RemoveWatch(pathA.c_str());
            watcher.RemoveWatch(pathB.c_str());
            removed = true;
        };
        // B may be called before A in the same Update. Only a call after A has removed both
        // watches is a violation.
        recorderB.onCall = [&] {
            if (removed)
                ++violations;
        };
        watcher.AddWatch(pathA.c_str(), recorderA.Delegate());
        watcher.AddWatch(pathB.c_str(), recorderB.Delegate());
        ASSERT_EQ(watcher.GetWatchCount(), 2u);
        ASSERT_TRUE(UpdateUntil(watcher, [&] { return removed; })) << "round " << round;
        EXPECT_EQ(watcher.GetWatchCount(), 0u);
        watcher.Update();
        // The writer goes on all the time, yet A gets one call: its own removal takes effect at
        // once, even for changes already queued.
        EXPECT_EQ(recorderA.calls.size(), 1u);
    }
    // The writer loops until this is set, so join would never return without it.
    stop = true;
    writer.join();
    EXPECT_EQ(violations, 0);
}

TEST(FileWatcher, DestructorStopsEveryWatchWhateverItsCount)
{
    TempFolder temp;
    const std::string file = temp.Write("x.txt");
    Recorder recorder;
    {
        // The inner scope ends the watcher's life with two users counted and at least one change
        // pending.
        FileWatcher watcher;
        watcher.AddWatch(U16(file).c_str(), recorder.Delegate());
        watcher.AddWatch(U16(file).c_str(), recorder.Delegate());
        Append(file);
        ASSERT_TRUE(WaitFor([&] { return watcher.GetPendingCount() >= 1; }));
    }
    // A write after destruction must not reach the recorder, which still exists.
    Append(file);
    EXPECT_TRUE(recorder.calls.empty());
}

} // namespace
