/*
 * Runs GameViewState::UpdateGameCore frame by frame against the loaded sample library and checks
 * what it sends, steps, refreshes and releases. Start loads the library, begins the game and sets
 * the view up. A test then arranges the controller, the configuration and the library's shared
 * stats, calls the view, and compares counters with values read just before. Events posted to the
 * game-core queue stay there until a publish, and a hold on the controller keeps them back even
 * then. The last test checks which world view and terrain go when a view is destroyed.
 */
#include "../GameCoreSupport/GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/Tests/NetTestSession.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/StandInTrace.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GameViewGameCoreTests
{
// Counts the publish-complete events, which the view sends once per visibility refresh, including
// a refresh that had nothing to request.
struct PublishCounter
{
    int32_t completes = 0;
    void OnComplete(const void*) { ++completes; }
};

// Posts one record into the game-core queue, as the library's bridge would.
void PostTurnBegin()
{
    GameCoreEvent::TurnBegin::Data payload;
    GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> posted(g_EventSystemGameCore.CurrentQueue(), payload);
}

// Publishes until nothing of the game-core queue is left.
void DrainGameCoreQueue()
{
    // The cap of four rounds matters while events are held: a publish then leaves the queue as it
    // is, and an open loop would never end.
    for (int i = 0; i < 4 && GameCoreEventQueue::HasPendingEvents(g_EventSystemGameCore.CurrentQueue()); ++i)
        EventSystem_GameCore::Publish();
}

// Loading is left to Start instead of SetUp, because the library's switches have to be in the
// environment first and they differ between tests.
class GameCoreStepTest : public GameCoreTest::GameCoreFixture
{
protected:
    // Sample switches set before the library is loaded.
    void Start(const std::vector<std::pair<const char*, const char*>>& switches = {})
    {
        for (const auto& [name, value] : switches)
            setenv(name, value, 1);
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        m_pStats = Stats(m_pContext);
        GameCoreController::Get()->BeginGame();
        m_pView = std::make_unique<App::GameViewState>();
        m_pView->SetupGameView(0, 1.0f, nullptr);
        m_pView->SetupWorldView(0, 0);
        // Start can run several times in one test, so the count begins again here. Subscribing
        // after the view's set-up keeps events published during that set-up out of the count.
        m_Counter = PublishCounter{};
        Events::Subscribe<SerialEvent::GameCoreEventPublishComplete, &PublishCounter::OnComplete>(&m_Counter);
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // The view is destroyed first, so its own clean-up runs before the network manager goes
        // and the base fixture clears up.
        m_pView.reset();
        NetworkManager::Destroy();
        GameCoreTest::GameCoreFixture::TearDown();
    }

    GameCore::GameContext* m_pContext = nullptr;
    GameCoreSample::SampleStats* m_pStats = nullptr;
    std::unique_ptr<App::GameViewState> m_pView;
    PublishCounter m_Counter;
};

TEST_F(GameCoreStepTest, ReadinessDecidesTheTurnReadySent)
{
    // The host of the game sends it: a game of this machine alone is hosted on its own session.
    NetTestSession::SentMessages hostSends;
    ASSERT_NE(NetTestSession::HostHotSeat(hostSends), nullptr);
    Start();
    GameCoreController* controller = GameCoreController::Get();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // One UpdateGameCore call is made per row. The traced line ends in 1 when a pending turn start
    // is sent and in 0 when the turn start was not pending; an empty list means nothing may be
    // sent.
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> sent;
        // Whether the turn start is still pending after the call. A paused game sends nothing and
        // keeps it for later; in row 1 sending it clears it.
        bool advancePendingAfter;
    } cases[] = {
        {"advance expected, nothing pending", [] {}, {"ctx 54 b186b9fb 0 1"}, false},
        {"advance expected, game paused", [&] { configuration->SetPaused(true); }, {}, true},
        {"library has work",
         [&] {
             controller->SetTurnStartPending(false);
             m_pStats->hasWork = true;
         },
         {"ctx 54 b186b9fb 0 0"},
         false},
        {"deciding player", [&] { controller->SetTurnStartPending(false); }, {"ctx 54 b186b9fb 0 0"}, false},
        {"hot seat, player wants a pause",
         [&] {
             // Nothing is sent when the hot seat mode, a hot seat turn and the player's wish to
             // pause come together. The next row drops just the wish, and the line is sent.
             controller->SetTurnStartPending(false);
             m_pStats->entryHotseatTurn = true;
             configuration->SetGameMode(ConfigKey::HOTSEAT);
             configuration->GetPlayer(0)->SetWantsPause(true);
         },
         {},
         false},
        {"hot seat, no pause wanted",
         [&] {
             controller->SetTurnStartPending(false);
             m_pStats->entryHotseatTurn = true;
             configuration->SetGameMode(ConfigKey::HOTSEAT);
         },
         {"ctx 54 b186b9fb 0 0"},
         false},
        {"nobody deciding",
         [&] {
             controller->SetTurnStartPending(false);
             m_pStats->entryDeciding = false;
         },
         {},
         false},
    };
    for (const auto& c : cases)
    {
        // All rows share one view and one library, so every switch is put back before the row
        // arranges its own. Initialize leaves a turn start pending, which the first two rows rely
        // on and the others clear.
        controller->Initialize();
        configuration->SetPaused(false);
        configuration->SetGameMode(0);
        configuration->GetPlayer(0)->SetWantsPause(false);
        m_pStats->hasWork = false;
        m_pStats->entryDeciding = true;
        m_pStats->entryHotseatTurn = false;
        c.arrange();
        // Read after arrange, so the differences below come from UpdateGameCore alone.
        const int32_t stepsBefore = m_pStats->hostSteps.load();
        const int32_t referencesBefore = m_pStats->liveReferences.load();
        ClearTrace();
        m_pView->UpdateGameCore(0.1f);
        std::vector<std::string> sent;
        for (const std::string& line : Trace())
            if (line.rfind("ctx 54 b186b9fb", 0) == 0)
                sent.push_back(line);
        EXPECT_EQ(sent, c.sent) << c.name;
        // The host is stepped once in every row, also when the game is paused or nothing is sent.
        EXPECT_EQ(m_pStats->hostSteps.load(), stepsBefore + 1) << c.name;
        EXPECT_EQ(controller->IsTurnStartPending(), c.advancePendingAfter) << c.name;
        // Every entry and the update object went back.
        EXPECT_EQ(m_pStats->liveReferences.load(), referencesBefore) << c.name;
    }
}

TEST_F(GameCoreStepTest, PendingEventsOnlyMarkTheCacheDirtyUntilTheyAreOut)
{
    Start();
    GameCoreController* controller = GameCoreController::Get();
    // With no turn start pending and nobody deciding, no turn-ready message is due, which leaves
    // the posted event as the one thing the update has to react to.
    controller->SetTurnStartPending(false);
    m_pStats->entryDeciding = false;
    PostTurnBegin();
    const int32_t refreshesBefore = m_pStats->refreshCacheCalls.load();
    // The queue still holds TurnBegin, so this update marks the cache dirty and neither refreshes
    // it nor reports completion. The update after the drain does both and clears the mark.
    m_pView->UpdateGameCore(0.1f);
    EXPECT_TRUE(m_pView->IsVisibilityCacheDirty());
    EXPECT_EQ(m_Counter.completes, 0);
    DrainGameCoreQueue();
    m_pView->UpdateGameCore(0.1f);
    EXPECT_FALSE(m_pView->IsVisibilityCacheDirty());
    EXPECT_EQ(m_Counter.completes, 1);
    // The version moved from 0 (after set-up) to the library's: the whole cache.
    EXPECT_EQ(m_pStats->refreshCacheCalls.load(), refreshesBefore + 1);
}

TEST_F(GameCoreStepTest, VisibilityCacheRefreshes)
{
    // The first refresh finds a new version and takes the whole cache. The second then makes a
    // request for the local player, giving 1 and 1; an observer or nobody gets no such request,
    // giving 1 and 0. With the cache check on, both refreshes take the whole cache, giving 2 and
    // 0.
    const struct
    {
        const char* name;
        const char* localPlayer;
        const char* observer;
        bool cacheCheck;
        int32_t wholeRefreshes; // over two refreshes
        int32_t playerRequests; // over two refreshes
    } cases[] = {
        {"local player", "0", "-1", false, 1, 1},
        {"cache check", "0", "-1", true, 2, 0},
        {"observer", "-1", "1000", false, 1, 0},
        {"nobody", "-1", "-1", false, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The switches count when the library is loaded, so each row needs a new load. Tearing
        // down first and setting up second keeps the calls paired with the framework's own SetUp
        // before the test and TearDown after it.
        TearDown();
        SetUp();
        Start({{"AUREVANT_SAMPLE_LOCAL_PLAYER", c.localPlayer}, {"AUREVANT_SAMPLE_OBSERVER", c.observer}});
        m_pView->SetCacheCheck(c.cacheCheck);
        // Loading and set-up may already have refreshed the cache, so differences are compared and
        // not totals.
        const int32_t refreshes = m_pStats->refreshCacheCalls.load();
        const int32_t requests = m_pStats->visibilityCacheCalls.load();
        m_pView->UpdateVisibilityCache();
        m_pView->UpdateVisibilityCache();
        EXPECT_EQ(m_pStats->refreshCacheCalls.load() - refreshes, c.wholeRefreshes);
        EXPECT_EQ(m_pStats->visibilityCacheCalls.load() - requests, c.playerRequests);
        EXPECT_EQ(m_Counter.completes, 2);
    }
}

TEST_F(GameCoreStepTest, BusyGameCoreIsNotTouchedButTheUIAndReleaseWait)
{
    // The slow update keeps the game-core thread running while the checks below are made; the
    // assertion on IsGameCoreBusy stops the test if it has already finished.
    Start({{"AUREVANT_SAMPLE_UPDATE_MS", "200"}});
    GameCoreController* controller = GameCoreController::Get();
    // Set before the update starts, so that events of this update are held from the beginning.
    controller->HoldGameCoreEvents(true);
    controller->Update();
    ASSERT_TRUE(controller->IsGameCoreBusy());
    const int32_t steps = m_pStats->hostSteps.load();
    const int32_t updateObjects = m_pStats->updateObjectRequests.load();
    // The UI's frame runs even so: it sends the end-turn refresh it was asked for.
    App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
    App::GameCoreUIManager::GetInstance()->SetFlags(App::GameCoreUIManager::kEndTurnDirty);
    // With the thread busy the view neither steps the host nor asks for an update object, and it
    // leaves the hold in place. The end-turn flag is still cleared, which shows that the UI's
    // frame ran.
    m_pView->UpdateGameCore(0.1f);
    EXPECT_EQ(m_pStats->hostSteps.load(), steps);
    EXPECT_EQ(m_pStats->updateObjectRequests.load(), updateObjects);
    EXPECT_FALSE(App::GameCoreUIManager::GetInstance()->GetFlags() & App::GameCoreUIManager::kEndTurnDirty);
    App::GameCoreUIManager::SetInstance(nullptr);
    EXPECT_TRUE(controller->IsEventHoldActive());

    // Once the thread is done, the next step waits for it and lets the events out.
    controller->WaitForGameCoreIdle();
    m_pView->UpdateGameCore(0.1f);
    EXPECT_FALSE(controller->IsEventHoldActive());
    EXPECT_EQ(m_pStats->hostSteps.load(), steps + 1);
}

TEST_F(GameCoreStepTest, WorldBuilderAndPausedGamesReleaseTheHoldWithoutStepping)
{
    Start();
    GameCoreController* controller = GameCoreController::Get();
    // This flag alone keeps the host from being stepped. The thread is idle here, so the hold is
    // released in the same call, unlike in the busy case.
    m_pStats->worldBuilder = true;
    controller->HoldGameCoreEvents(true);
    const int32_t steps = m_pStats->hostSteps.load();
    m_pView->UpdateGameCore(0.1f);
    EXPECT_EQ(m_pStats->hostSteps.load(), steps);
    EXPECT_FALSE(controller->IsEventHoldActive());
}
} // namespace GameViewGameCoreTests

namespace GameViewGameCoreTests
{
// Both handlers write to one list, so the order between the two event types can be checked and not
// just their number.
struct OrderRecorder
{
    std::vector<std::string> order;
    void OnTurnBegin(const void*) { order.push_back("TurnBegin"); }
    void OnQueueFlushed(const void*) { order.push_back("QueueFlushed"); }
};

TEST_F(GameCoreStepTest, EventsOfAHeldUpdateGoOutOnlyAfterTheReleaseThenQueueFlushed)
{
    Start({{"AUREVANT_SAMPLE_UPDATE_MS", "100"}});
    OrderRecorder recorder;
    Events::Subscribe<GameCoreEvent::TurnBegin, &OrderRecorder::OnTurnBegin>(&recorder);
    Events::Subscribe<GameCoreEvent::QueueFlushed, &OrderRecorder::OnQueueFlushed>(&recorder);
    GameCoreController* controller = GameCoreController::Get();
    controller->HoldGameCoreEvents(true);
    controller->Update();
    ASSERT_TRUE(controller->IsGameCoreBusy());
    // Posted while the update runs, as the library's bridge would from its thread.
    PostTurnBegin();
    // Published twice before the release: here with the update still running, and again once it is
    // idle. Neither call delivers TurnBegin or a QueueFlushed, so the hold alone is enough to keep
    // both back.
    EventSystem_GameCore::Publish();
    EXPECT_TRUE(recorder.order.empty());
    controller->WaitForGameCoreIdle();
    EventSystem_GameCore::Publish();
    EXPECT_TRUE(recorder.order.empty()) << "published while held";
    m_pView->UpdateGameCore(0.1f);
    EXPECT_FALSE(controller->IsEventHoldActive());
    // The loop stops as soon as the queue is empty, so it adds no publish of its own if the update
    // has already sent everything.
    DrainGameCoreQueue();
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"TurnBegin", "QueueFlushed"}));
}
// A game view dropped without its shut-down (a failed start, a test's end) takes its world view
// and terrain down with it, so no renderer resource outlives it in the process-wide terrain
// context; a view that has handed the world view on to a newer one leaves that one running.
TEST_F(GameCoreStepTest, ADroppedGameViewTakesItsOwnWorldViewDown)
{
    Start();
    // Makes sure there is a world view and a terrain to take down; without them the checks after
    // the reset would pass for no reason.
    ASSERT_TRUE(WorldView_IsCreated());
    ASSERT_TRUE(TerrainContext::Get().IsBuilt()) << "the sample map has a terrain";
    m_pView.reset();
    EXPECT_FALSE(WorldView_IsCreated());
    EXPECT_FALSE(TerrainContext::Get().IsBuilt());

    // Both views are alive at once, and the newer one sets up the world view last and so owns it.
    // Destroying the older one must therefore leave the world view and terrain alone, while
    // destroying the newer one takes the terrain down.
    auto older = std::make_unique<App::GameViewState>();
    older->SetupGameView(0, 1.0f, nullptr);
    older->SetupWorldView(0, 0);
    m_pView = std::make_unique<App::GameViewState>();
    m_pView->SetupGameView(0, 1.0f, nullptr);
    m_pView->SetupWorldView(0, 0);
    older.reset();
    EXPECT_TRUE(WorldView_IsCreated()) << "the newer view's world view stays";
    EXPECT_TRUE(TerrainContext::Get().IsBuilt());
    m_pView.reset();
    EXPECT_FALSE(TerrainContext::Get().IsBuilt());
}
} // namespace GameViewGameCoreTests
