/*
 * Drives the GameCoreController against the sample library and checks how the main thread and the
 * Game Core thread share work. Update requests a step, which runs on the other thread unless
 * threaded mode is off, and WaitForGameCoreIdle returns once it has ended; the library's counters
 * and trace then tell what happened. Further tests cover the GC lock, the hold on events with its
 * flush record, the turn flags changed by listeners, and the console commands. The sample is
 * steered through environment variables, some of which stretch a step or a lock long enough to be
 * observed.
 */
#include "GameCoreTestSupport.h"

#include "App/AppUI.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/Network/NetReceiveGate.h"
#include "App/Tests/ConsoleOutput.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Queues/EventRecord.h"
#include "GameCore/GameCore_Hash.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/UILog.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Thread.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

namespace
{
using GameCoreTest::GameCoreFixture;
using Clock = std::chrono::steady_clock;

class ControllerTest : public GameCoreFixture
{
protected:
    GameCore::GameContext* Load()
    {
        GameCore::GameContext* context = LoadSample();
        m_pStats = Stats(context);
        return context;
    }

    // One frame as the frame and the game view drive it.
    void Frame()
    {
        // The hold spans the whole step, so events from the Game Core thread are not published
        // until that thread is idle. Releasing the hold posts the flush record, and Publish has to
        // come after that to deliver it in the same frame.
        m_pController->HoldGameCoreEvents(true);
        m_pController->Update();
        m_pController->WaitForGameCoreIdle();
        m_pController->HoldGameCoreEvents(false);
        EventSystem_GameCore::Publish();
    }

    size_t TraceCount(const std::string& what) const
    {
        const std::vector<std::string> lines = Trace();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), what));
    }

    GameCoreController* m_pController = GameCoreController::Get();
    GameCoreSample::SampleStats* m_pStats = nullptr;
};

TEST_F(ControllerTest, HundredThreadedFramesRunHundredStepsOnTheGameCoreThread)
{
    ASSERT_NE(Load(), nullptr);
    m_pController->Initialize();
    // Each Frame waits for idle, so no request can fall into a step that is still running; that is
    // why 100 frames give exactly 100 steps.
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(m_pStats->updateCalls.load(), 100);
    EXPECT_EQ(m_pStats->updateCallsOnGameCoreThread.load(), 100);
    EXPECT_NE(m_pStats->lastUpdateThreadId.load(), static_cast<uint32_t>(gettid()));
    EXPECT_EQ(m_pStats->lastUpdateThreadId.load(), m_pController->GetGameCoreThreadId());
    EXPECT_FALSE(m_pController->IsGameCoreBusy());
    EXPECT_TRUE(m_pController->IsQueueFlushComplete());
}

TEST_F(ControllerTest, LongUpdateIsBusyUntilItEndsAndIsResumedOnce)
{
    setenv("AUREVANT_SAMPLE_UPDATE_MS", "50", 1);
    ASSERT_NE(Load(), nullptr);
    const Clock::time_point start = Clock::now();
    m_pController->Update();
    EXPECT_TRUE(m_pController->IsGameCoreBusy());
    EXPECT_FALSE(m_pController->IsGameCoreThreadActive()); // not asked from the thread
    m_pController->Update();                               // the same frame again: nothing new is requested
    m_pController->WaitForGameCoreIdle();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_FALSE(m_pController->IsGameCoreBusy());
    // A single end line shows that the second Update was not queued behind the running step. The
    // sleep below gives a late step time to show itself.
    EXPECT_EQ(TraceCount("ctx 62 end"), 1u);
    // No second step comes later either.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_pStats->updateCalls.load(), 1);
}

// In lockstep a frame's update has run to its end when Update returns, however long it takes.
TEST_F(ControllerTest, ALockstepUpdateHasEndedWhenUpdateReturns)
{
    setenv("AUREVANT_SAMPLE_UPDATE_MS", "50", 1);
    ASSERT_NE(Load(), nullptr);
    m_pController->SetUpdateLockstep(true);
    for (int frame = 1; frame <= 2; ++frame)
    {
        // There is no WaitForGameCoreIdle here on purpose: Update itself has to do the waiting, so
        // the checks follow it directly.
        m_pController->Update();
        EXPECT_FALSE(m_pController->IsGameCoreBusy()) << "frame " << frame;
        EXPECT_EQ(m_pStats->updateCalls.load(), frame);
        EXPECT_EQ(TraceCount("ctx 62 end"), static_cast<size_t>(frame));
    }
    m_pController->SetUpdateLockstep(false);
}

// The session holds incoming messages while the Game Core thread runs an update or the
// library's game reports that it is busy.
TEST_F(ControllerTest, TheReceiveGateClosesWhileTheGameCoreOrItsGameIsBusy)
{
    setenv("AUREVANT_SAMPLE_UPDATE_MS", "50", 1);
    ASSERT_NE(Load(), nullptr);
    m_pController->Initialize();
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kCanReceive);
    m_pController->Update();
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kAIProcessing) << "an update runs";
    m_pController->WaitForGameCoreIdle();
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kCanReceive);
    // The answer changes with no Update in between, so the gate looks at the game's state when it
    // is read and does not rely on a result stored by the last update.
    setenv("AUREVANT_SAMPLE_GAME_BUSY", "1", 1);
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kAIProcessing) << "the game is busy";
    unsetenv("AUREVANT_SAMPLE_GAME_BUSY");
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kCanReceive);
}

TEST_F(ControllerTest, PausedUpdateRunsTheBodyWithoutTheStep)
{
    ASSERT_NE(Load(), nullptr);
    const int32_t references = m_pStats->liveReferences.load();
    m_pController->SetUpdatePaused(true);
    EXPECT_TRUE(m_pController->IsUpdatePaused());
    m_pController->Update();
    m_pController->WaitForGameCoreIdle();
    EXPECT_EQ(m_pStats->updateCalls.load(), 0);
    EXPECT_EQ(m_pStats->liveReferences.load(), references); // the game object was taken and given back
    m_pController->SetUpdatePaused(false);
    EXPECT_FALSE(m_pController->IsUpdatePaused());
    m_pController->Update();
    m_pController->WaitForGameCoreIdle();
    EXPECT_EQ(m_pStats->updateCalls.load(), 1);
}

TEST_F(ControllerTest, MainThreadModeStepsUnderTheGcLock)
{
    ASSERT_NE(Load(), nullptr);
    // Without threading, Update runs the step through a different library entry: stepCalls rises
    // while updateCalls stays 0. The step has ended and the lock is free again when Update
    // returns, so no wait follows.
    m_pController->SetThreadedMode(false);
    m_pController->Update();
    EXPECT_EQ(m_pStats->stepCalls.load(), 1);
    EXPECT_EQ(m_pStats->stepCallsUnderLock.load(), 1);
    EXPECT_EQ(m_pStats->updateCalls.load(), 0);
    EXPECT_FALSE(m_pController->IsGameCoreBusy());
    EXPECT_EQ(m_pController->GetGameCoreLockOwner(), 0u);
}

TEST_F(ControllerTest, UnloadDuringAnUpdateWaitsForItToEnd)
{
    setenv("AUREVANT_SAMPLE_UPDATE_MS", "50", 1);
    ASSERT_NE(Load(), nullptr);
    ClearTrace();
    m_pController->Update();
    // No wait is made before this call. The unload has to let the running step finish before the
    // context is destroyed, or the step would go on working in a destroyed context; the order of
    // the two trace lines shows it.
    EXPECT_TRUE(GameCore::UnloadGameplayDll());
    const std::vector<std::string> lines = Trace();
    const auto end = std::find(lines.begin(), lines.end(), "ctx 62 end");
    const auto destroy = std::find(lines.begin(), lines.end(), "destroy");
    ASSERT_NE(end, lines.end());
    ASSERT_NE(destroy, lines.end());
    EXPECT_LT(end - lines.begin(), destroy - lines.begin());
    EXPECT_EQ(m_pController->GetHeldContext(), nullptr);
    EXPECT_FALSE(m_pController->IsGameCoreBusy());
}

TEST_F(ControllerTest, GcLockIsRecursiveAndOnlyItsOwnerReleasesIt)
{
    for (int i = 0; i < 3; ++i)
        m_pController->LockGameCore();
    EXPECT_TRUE(m_pController->IsGameCoreLockedByCurrentThread());
    // Starts true so that a false below can only come from the other thread's failed try. The join
    // orders that write before the read, so a plain bool is enough.
    bool otherTook = true;
    std::thread([&] {
        m_pController->UnlockGameCore(); // not the owner: nothing
        otherTook = m_pController->TryLockGameCore();
    }).join();
    EXPECT_FALSE(otherTook);
    EXPECT_TRUE(m_pController->IsGameCoreLockedByCurrentThread());
    for (int i = 0; i < 3; ++i)
        m_pController->UnlockGameCore();
    EXPECT_EQ(m_pController->GetGameCoreLockOwner(), 0u);
    EXPECT_FALSE(m_pController->IsGameCoreLockedByCurrentThread());
    std::thread([&] {
        otherTook = m_pController->TryLockGameCore();
        // The thread gives back what it took; otherwise the lock would stay with a thread that has
        // ended, and the owner check below would fail.
        if (otherTook)
            m_pController->UnlockGameCore();
    }).join();
    EXPECT_TRUE(otherTook);
    EXPECT_EQ(m_pController->GetGameCoreLockOwner(), 0u);
}

TEST(GcLockStall, OnlyWaitsOverTwentyMillisecondsEarnALineAndAtMostFiveHundred)
{
    // One wait put to TakeStallLine, with the counter before and after it. The limit is strict:
    // 20.0 ms neither counts nor earns a line, 20.01 does both. Past the maximum the counter still
    // rises while the lines stop: 499 gives a line and becomes 500, 500 gives none and becomes
    // 501.
    struct StallCase
    {
        double waitMs;
        uint32_t counter;
        bool line;
        uint32_t counterAfter;
    };
    const StallCase cases[] = {
        {0.0, 0, false, 0},     {20.0, 0, false, 0},      {20.01, 0, true, 1},
        {75.5, 499, true, 500}, {20.01, 500, false, 501}, {1000.0, 7000, false, 7001},
    };
    for (const StallCase& c : cases)
    {
        std::atomic<uint32_t> counter{c.counter};
        EXPECT_EQ(GameCoreController::TakeStallLine(c.waitMs, counter), c.line) << c.waitMs << " " << c.counter;
        EXPECT_EQ(counter.load(), c.counterAfter) << c.waitMs << " " << c.counter;
    }
}

TEST_F(ControllerTest, WaitsOnALockHeldByTheLibraryAreWrittenToProfileByThread)
{
    setenv("AUREVANT_SAMPLE_LOCK_MS", "60", 1);
    ASSERT_NE(Load(), nullptr);
    GameCoreTest::SinkCapture profile(u"Profile.csv");
    m_pController->Update();
    const uint32_t gameCoreThread = m_pController->GetGameCoreThreadId();
    // Spins until the step holds the lock. The busy check ends the loop if the step finishes
    // first, and the assertion below then fails instead of the test hanging.
    while (m_pController->GetGameCoreLockOwner() != gameCoreThread && m_pController->IsGameCoreBusy())
        sched_yield();
    ASSERT_EQ(m_pController->GetGameCoreLockOwner(), gameCoreThread);

    uint32_t helperId = 0;
    std::thread helper([&] {
        helperId = static_cast<uint32_t>(gettid());
        m_pController->LockGameCore();
        m_pController->UnlockGameCore();
    });
    // Gives the helper time to reach the lock first. Of the 60 ms hold roughly 55 are then left
    // for the main thread, so both waits are well over the 20 ms limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_pController->LockGameCore();
    m_pController->UnlockGameCore();
    helper.join();
    m_pController->WaitForGameCoreIdle();

    const std::string prefix = R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\t , \*\*\*\* )";
    const std::regex mainLine(prefix + R"(MAIN THREAD stalled on GC lock for \d+\.\d\d ms\r$)");
    const std::regex helperLine(prefix + "Thread: " + std::to_string(helperId) +
                                R"( stalled on GC lock for \d+\.\d\d ms\r$)");
    int mainLines = 0, helperLines = 0;
    const std::vector<std::string> lines = profile.Lines();
    for (const std::string& text : lines)
    {
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\n');
        // A captured line ends in a carriage return and a newline. The newline is cut off so that
        // the carriage return closing each pattern is the last character to match.
        const std::string line = text.substr(0, text.size() - 1);
        mainLines += std::regex_match(line, mainLine);
        helperLines += std::regex_match(line, helperLine);
    }
    EXPECT_EQ(mainLines, 1);
    EXPECT_EQ(helperLines, 1);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(ControllerTest, EventHoldPostsOneQueueFlushedAndItsListenerOneEndTurnDirty)
{
    m_pController->Initialize();
    m_pController->HoldGameCoreEvents(true);
    // A second hold while one is active adds nothing: the pending count stays 1, and the single
    // release below ends the hold.
    m_pController->HoldGameCoreEvents(true);
    EXPECT_EQ(m_pController->GetPendingFlushCount(), 1);
    EXPECT_TRUE(m_pController->IsEventHoldActive());
    EXPECT_TRUE(Events::IsPublishLockTaken(g_EventSystemGameCore.m_uPublishLock));

    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    // Finds the last record in the write buffer by stepping from header to header, with m_uSize as
    // the distance to the next one. The buffer must hold at least one record, or stale bytes are
    // read, and no record of size 0, or the walk never ends. Bytes are copied out with memcpy, so
    // the alignment of the records does not matter.
    const auto lastRecord = [&queue](uint32_t& type, uint32_t& size, uint32_t& sequence, uint32_t& firstWord) {
        Events::QueueBuffer& buffer = queue.WriteBuffer();
        uint32_t offset = 0, last = 0;
        while (offset + GameCoreEventQueue::kPayloadOffset <= buffer.m_uSize)
        {
            Events::EventRecordHeader header;
            std::memcpy(&header, buffer.m_pData + offset, sizeof header);
            last = offset;
            offset += header.m_uSize;
        }
        Events::EventRecordHeader header;
        std::memcpy(&header, buffer.m_pData + last, sizeof header);
        type = header.m_uType;
        size = header.m_uSize;
        sequence = header.m_uSequence;
        std::memcpy(&firstWord, buffer.m_pData + last + GameCoreEventQueue::kPayloadOffset, sizeof firstWord);
    };

    const uint32_t before = queue.WriteBuffer().m_uSize;
    m_pController->HoldGameCoreEvents(false);
    EXPECT_FALSE(m_pController->IsEventHoldActive());
    EXPECT_FALSE(Events::IsPublishLockTaken(g_EventSystemGameCore.m_uPublishLock));
    EXPECT_EQ(queue.WriteBuffer().m_uSize, before + 96);
    uint32_t type = 0, size = 0, sequence = 0, firstWord = 0;
    lastRecord(type, size, sequence, firstWord);
    EXPECT_EQ(type, 187u);
    EXPECT_EQ(size, 96u);
    EXPECT_EQ(firstWord, sequence);

    // Publishing delivers the flush record. Its listener brings the pending count to 0 and posts
    // one record of its own, so the write buffer then holds exactly 96 bytes.
    EventSystem_GameCore::Publish();
    EXPECT_EQ(m_pController->GetPendingFlushCount(), 0);
    EXPECT_TRUE(m_pController->IsQueueFlushComplete());
    ASSERT_EQ(queue.WriteBuffer().m_uSize, 96u);
    lastRecord(type, size, sequence, firstWord);
    EXPECT_EQ(type, 1u); // EndTurnDirty
    EXPECT_EQ(firstWord, sequence);

    m_pController->HoldGameCoreEvents(false); // no hold: nothing
    EXPECT_EQ(queue.WriteBuffer().m_uSize, 96u);
}

using Flags = GameCoreController::TurnFlags;

Flags AllSet()
{
    return Flags{true, true, true, true, true, true, true};
}

TEST_F(ControllerTest, ListenersChangeTheTurnFlags)
{
    // One event with the flags before and after it, given by position. TurnEnd, for example, sets
    // the fourth and clears the seventh. GameSyncComplete clears the fifth in both rows, but only
    // when the fourth was set does it also clear that one and set the third.
    struct ListenerCase
    {
        const char* name;
        void (*raise)();
        Flags before;
        Flags after;
    };
    const ListenerCase cases[] = {
        {"TurnBegin", [] { Events::Raise<GameCoreEvent::TurnBegin>(); }, AllSet(),
         Flags{false, true, true, true, true, true, true}},
        {"PhaseBegin", [] { Events::Raise<GameCoreEvent::PhaseBegin>(); }, AllSet(),
         Flags{false, true, true, true, true, true, true}},
        {"LocalPlayerChanged", [] { Events::Raise<GameCoreEvent::LocalPlayerChanged>(); }, AllSet(),
         Flags{false, true, true, true, true, true, true}},
        {"MultiplayerHostMigrated", [] { Events::Raise<LocalMachineEvent::MultiplayerHostMigrated>(); }, AllSet(),
         Flags{false, true, true, true, true, true, true}},
        {"TurnEnd", [] { Events::Raise<GameCoreEvent::TurnEnd>(); }, Flags{true, true, false, false, true, true, true},
         Flags{true, true, false, true, true, true, false}},
        {"GameSyncComplete awaiting", [] { Events::Raise<LocalMachineEvent::GameSyncComplete>(); },
         Flags{true, true, false, true, true, true, true}, Flags{true, true, true, false, false, true, true}},
        {"GameSyncComplete not awaiting", [] { Events::Raise<LocalMachineEvent::GameSyncComplete>(); },
         Flags{true, true, false, false, true, true, true}, Flags{true, true, false, false, false, true, true}},
    };
    // Compares flag by flag. A flag added to TurnFlags has to be added here and to the rows above,
    // since a row with too few values still compiles and this comparison would not notice the new
    // flag.
    const auto same = [](const Flags& a, const Flags& b) {
        return a.turnCompleteSent == b.turnCompleteSent && a.readyMessageOutstanding == b.readyMessageOutstanding &&
               a.turnStartPending == b.turnStartPending && a.awaitingTurnSync == b.awaitingTurnSync &&
               a.syncBarrierSent == b.syncBarrierSent && a.presentationBlock == b.presentationBlock &&
               a.turnTimerSuppressed == b.turnTimerSuppressed;
    };
    m_pController->Initialize();
    const Flags initial = m_pController->GetTurnFlags();
    EXPECT_TRUE(same(initial, (Flags{false, false, true, false, false, false, true})));
    for (const ListenerCase& c : cases)
    {
        m_pController->SetTurnFlags(c.before);
        c.raise();
        EXPECT_TRUE(same(m_pController->GetTurnFlags(), c.after)) << c.name;
    }

    // After Shutdown the listeners are gone.
    m_pController->Shutdown();
    // These flags are chosen so that either event would change them if its listener were still
    // there: TurnEnd would set the fourth and clear the seventh, TurnBegin would clear the first.
    m_pController->SetTurnFlags(Flags{true, true, false, false, true, true, true});
    Events::Raise<GameCoreEvent::TurnEnd>();
    Events::Raise<GameCoreEvent::TurnBegin>();
    EXPECT_TRUE(same(m_pController->GetTurnFlags(), (Flags{true, true, false, false, true, true, true})));
}

TEST_F(ControllerTest, ShutdownBeforeInitializeDoesNothing)
{
    GameCore::GameContext* context = Load();
    ASSERT_NE(context, nullptr);
    m_pController->BeginGame();
    ClearTrace();
    m_pController->Shutdown();
    EXPECT_EQ(m_pController->GetHeldContext(), context);
    EXPECT_TRUE(m_pController->IsStarted() == false); // not initialised
    EXPECT_TRUE(Trace().empty());

    m_pController->Initialize();
    EXPECT_TRUE(m_pController->IsStarted());
    m_pController->Shutdown();
    EXPECT_EQ(m_pController->GetHeldContext(), nullptr);
    EXPECT_FALSE(m_pController->IsStarted());
    std::vector<std::string> lines = Trace();
    // Lines reading "ctx 1" may come any number of times, so they are taken out. What remains of
    // Initialize and Shutdown together must be exactly one line.
    lines.erase(std::remove(lines.begin(), lines.end(), "ctx 1"), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"ctx 47 0"}));
}

TEST_F(ControllerTest, ForwardsIntoTheContextOnlyWhileIdle)
{
    setenv("AUREVANT_SAMPLE_UPDATE_MS", "50", 1);
    ASSERT_NE(Load(), nullptr);
    m_pController->BeginGame();
    m_pController->Update(); // busy for 50 ms
    // Calls made while a step runs are dropped, not queued: the counters are still 0 after the
    // wait. The same three calls made when idle reach the library once each. The step has to
    // outlast the first three, hence the 50 ms.
    m_pController->UpdateCaches(true);
    m_pController->UpdateVisibilityCache({1000, GameCore::kComponentObserver, 0}, 0);
    m_pController->RestoreVisualState();
    m_pController->WaitForGameCoreIdle();
    EXPECT_EQ(m_pStats->refreshCacheCalls.load(), 0);
    EXPECT_EQ(m_pStats->visibilityCacheCalls.load(), 0);
    EXPECT_EQ(m_pStats->restoreVisualStateCalls.load(), 0);
    m_pController->UpdateCaches(true);
    m_pController->UpdateVisibilityCache({1000, GameCore::kComponentObserver, 0}, 0);
    m_pController->RestoreVisualState();
    EXPECT_EQ(m_pStats->refreshCacheCalls.load(), 1);
    EXPECT_EQ(m_pStats->visibilityCacheCalls.load(), 1);
    EXPECT_EQ(m_pStats->restoreVisualStateCalls.load(), 1);
}

TEST_F(ControllerTest, NetworkGameFollowsTheGameMode)
{
    struct ModeCase
    {
        const char* mode;
        bool network;
    };
    for (const ModeCase& c : {ModeCase{"LAN", true}, ModeCase{"INTERNET", true}, ModeCase{"NETWORKMULTIPLAYER", true},
                              ModeCase{"HOTSEAT", false}, ModeCase{"SINGLEPLAYER", false}})
    {
        GameCoreConfiguration::Get()->SetGameMode(GameCore::MakeHash(c.mode));
        EXPECT_EQ(m_pController->IsNetworkGame(), c.network) << c.mode;
    }
    GameCoreConfiguration::Get()->SetGameMode(0);
    EXPECT_FALSE(m_pController->IsNetworkGame());
}

// One console line, the players it is run for and what it must cause. The player ids are text
// because they go into environment variables; the observer is used when the local player is -1,
// and an id of 1000 is refused for either. The call counts come from 4000 plots: reveal makes one
// call a plot, explore makes two, hence 8000.
struct ConsoleCase
{
    const char* name;
    const char* line;
    const char* localPlayer;
    const char* observer;
    int helpLines;
    int visibilityCalls;
    bool exploreOnly;
};

TEST_F(ControllerTest, ConsoleCommands)
{
    const ConsoleCase cases[] = {
        {"help", "help", "0", "-1", 5, 0, false},
        {"reveal in capitals", "REVEAL ALL", "0", "-1", 0, 4000, false},
        {"explore", "explore all", "1", "-1", 0, 8000, true},
        {"observer reveals", "reveal all", "-1", "3", 0, 4000, false},
        {"no player, observer 1000", "reveal all", "-1", "1000", 0, 0, false},
        {"local player 1000", "reveal all", "1000", "-1", 0, 0, false},
        {"no player, no observer", "explore all", "-1", "-1", 0, 0, false},
        {"extra word", "reveal all x", "0", "-1", 0, 0, false},
    };
    for (const ConsoleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        setenv("AUREVANT_SAMPLE_LOCAL_PLAYER", c.localPlayer, 1);
        setenv("AUREVANT_SAMPLE_OBSERVER", c.observer, 1);
        // Drops the previous case's context and listeners before the library is loaded with the
        // new player settings. In the first case nothing is initialised yet and the call does
        // nothing.
        m_pController->Shutdown();
        GameCore::GameContext* context = Load();
        ASSERT_NE(context, nullptr);
        m_pController->Initialize();
        m_pController->BeginGame();
        AppTest::TakeConsoleOutput();
        App::QueueConsoleCommand(c.line, static_cast<uint32_t>(std::strlen(c.line)));
        KilnUI::UIEventSystem::Publish();

        const std::vector<std::string> log = AppTest::TakeConsoleOutput();
        EXPECT_EQ(static_cast<int>(log.size()), c.helpLines);
        if (c.helpLines == 5)
        {
            EXPECT_EQ(log[1], "GameCoreController CONSOLE COMMANDS");
            EXPECT_EQ(log[0], std::string(70, '-'));
            EXPECT_EQ(log[2], std::string(70, '-'));
            EXPECT_EQ(log[3], "   explore all -- mark all terrain as explored.\n");
            EXPECT_EQ(log[4], "   reveal all -- mark all terrain as revealed.\n");
        }
        // This has to stop the test on a mismatch, since the loop below reads as many recorded
        // calls as the case expects.
        ASSERT_EQ(m_pStats->visibilityCallCount.load(), c.visibilityCalls);
        // The same choice the controller has to make: the local player unless negative, else the
        // observer. Where both are refused, no calls are expected and the value goes unused.
        const int32_t player = std::atoi(c.localPlayer) >= 0 ? std::atoi(c.localPlayer) : std::atoi(c.observer);
        bool inOrder = true;
        for (int32_t i = 0; i < c.visibilityCalls; ++i)
        {
            const GameCoreSample::VisibilityCall& call = m_pStats->visibilityCalls[i];
            // Explore raises and then lowers each plot, so calls 10 and 11 both belong to plot 5,
            // with deltas 1 and -1. Reveal makes one call a plot with delta 1 and does not take it
            // back.
            const int32_t plot = c.exploreOnly ? i / 2 : i;
            const int32_t delta = c.exploreOnly && (i & 1) ? -1 : 1;
            inOrder = inOrder && call.playerId == player && call.plotIndex == plot && call.delta == delta;
        }
        EXPECT_TRUE(inOrder);
    }
}
} // namespace

namespace
{
// A raise from the Game Core thread takes the UI lock and then the Lua lock, so a wait for
// that thread under either would deadlock: test builds stop such a wait at once.
TEST_F(ControllerTest, WaitingForTheGameCoreThreadUnderTheUIOrLuaLockStops)
{
    // This process has other threads, which a plain fork would not carry into the child. The
    // threadsafe style starts the test program anew and runs this test again up to the death
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NE(Load(), nullptr);
    m_pController->Initialize();
    Frame();
    // The lock is taken inside the statement, so only the child process holds it; this process
    // goes on without it and can still wait at the end.
    EXPECT_DEATH(
        {
            KilnUI::ScopedUILock ui;
            m_pController->WaitForGameCoreIdle();
        },
        "holding the UI or Lua lock");
    EXPECT_DEATH(
        {
            LuaSystem::ScopedLock lua;
            m_pController->WaitForGameCoreIdle();
        },
        "holding the UI or Lua lock");
    m_pController->WaitForGameCoreIdle(); // neither held: returns
}
} // namespace
