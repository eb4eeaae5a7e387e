#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "../GameCoreSupport/GameCoreTestSupport.h"
#include "LeaveReports.h"

#include "App/AppUIManager.h"
#include "App/Audio/GameSoundTriggers.h"
#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/UnitCombatArt.h"
#include "App/UIPreview.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "AppHost/Devices.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/UnitPreview/UnitPreviewRenderer.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "App/GameViewState/GameViewWorldAnchors.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "KilnUI/Manager/WorldViewState.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Lighting/Lighting.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "Serialization/Reflection/TypeInfo.h"
#include "Serialization/TypeRegistry.h"
#include "Serialization/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace GameViewStateTests
{
struct Recorder
{
    std::vector<LocalMachineEvent::CursorHexPositionChanged::Data> hexes;
    std::vector<LocalMachineEvent::CursorWorldPositionChanged::Data> worlds;
    std::vector<int32_t> renderViews;
    int32_t gameViewDone = 0;
    int32_t confirmedCloses = 0;

    void OnHex(const void* p)
    {
        hexes.push_back(*static_cast<const LocalMachineEvent::CursorHexPositionChanged::Data*>(p));
    }
    void OnWorld(const void* p)
    {
        worlds.push_back(*static_cast<const LocalMachineEvent::CursorWorldPositionChanged::Data*>(p));
    }
    void OnRenderView(const void* p) { renderViews.push_back(*static_cast<const int32_t*>(p)); }
    void OnGameViewDone(const void*) { ++gameViewDone; }
    void OnConfirmedClose(const void*) { ++confirmedCloses; }
};

// A plot-visibility record as the library posts it.
struct PlotRecord
{
    int32_t words[12] = {};
    PlotRecord(int32_t x, int32_t y, int32_t state, int32_t sourceX, int32_t sourceY, int32_t radius)
    {
        words[2] = x;
        words[3] = y;
        words[4] = state;
        words[5] = sourceX;
        words[6] = sourceY;
        words[7] = radius;
    }
};

class GameViewTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameCoreFixture::SetUp();
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        GameCoreController::Get()->BeginGame();
        Events::Subscribe<LocalMachineEvent::CursorHexPositionChanged, &Recorder::OnHex>(&m_Recorder);
        Events::Subscribe<LocalMachineEvent::CursorWorldPositionChanged, &Recorder::OnWorld>(&m_Recorder);
        Events::Subscribe<LocalMachineEvent::WorldRenderViewChanged, &Recorder::OnRenderView>(&m_Recorder);
        Events::Subscribe<SequenceEvent::GameViewStateDone, &Recorder::OnGameViewDone>(&m_Recorder);
        Events::Subscribe<LocalMachineEvent::UserConfirmedClose, &Recorder::OnConfirmedClose>(&m_Recorder);
        SetQuickMovement(false);
        App::AppUIManager::SetCursorPosition(0.5f, 0.5f);
        // The strategic view's calls join the trace the order checks read.
        StrategicView_SetCallObserver(
            [](const char* entry) { Platform::StandInTrace::Record("StrategicView", entry); });
    }
    void TearDown() override
    {
        m_pView.reset();
        StrategicView_SetCallObserver(nullptr);
        // The world view's and strategic view's systems are process-wide: each test starts
        // without them.
        StrategicView_ReleaseGame();
        StrategicView_Shutdown();
        WorldView_Unload();
        PlotVisibilityMap::Get().Release();
        UserConfiguration::Get()->ResetForTests();
        App::AppUIManager::SetCursorPosition(0.5f, 0.5f);
        // A frame the test left open names sets of the view just destroyed: the next test's
        // frame end must not read them.
        Graphics::SubmissionList::RemoveEntries([](const Graphics::SubmissionEntry&) { return true; });
        // What the case's ticks queued and never published (a cursor report of each tick) is
        // its own: a later case counting the reports must not hear it.
        EventSystem_LocalMachine::Discard();
        GameCoreTest::GameCoreFixture::TearDown();
    }

    // The user options as the application loads them, with QuickMovement set.
    static void SetQuickMovement(bool on)
    {
        AppHost::Config store;
        UserConfiguration::DeclareUserOptions(store);
        store.SetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("QuickMovement"), on ? 1 : 0);
        UserConfiguration::Get()->Initialize();
        UserConfiguration::Get()->LoadOptions(store);
    }

    App::GameViewState& StartGame(int32_t setupFlags = 0)
    {
        m_pView = std::make_unique<App::GameViewState>();
        m_pView->SetupGameView(0, 1.0f, nullptr);
        m_pView->SetupWorldView(0, setupFlags);
        return *m_pView;
    }

    static void PublishAll()
    {
        EventSystem_LocalMachine::Publish();
        EventSystem_Sequence::Publish();
    }

    static std::vector<std::string> TraceOf(const char* who)
    {
        std::vector<std::string> lines;
        for (const std::string& line : Platform::StandInTrace::Take())
            if (line.rfind(who, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    GameCore::GameContext* m_pContext = nullptr;
    std::unique_ptr<App::GameViewState> m_pView;
    Recorder m_Recorder;
};

TEST_F(GameViewTest, SetUpTakesTheGamesMapAndRevealsNothing)
{
    App::GameViewState& view = StartGame();
    EXPECT_TRUE(view.IsRunning());
    EXPECT_EQ(view.GetWorldGrid().columns, 80u);
    EXPECT_EQ(view.GetWorldGrid().rows, 50u);
    EXPECT_EQ(view.GetWorldGrid().wraps, 1u);
    EXPECT_EQ(view.GetLastCursorHex(), (TZhqInt2{-1, -1}));
    EXPECT_EQ(PlotVisibilityMap::Get().GetWidth(), 80);
    const WorldGrid& grid = view.GetWorldGrid();
    EXPECT_EQ(view.ComputeRevealedBounds(),
              (ZhqVector4{grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y}));
}

namespace GameViewStateTests
{
class StateBytesOut final : public GameCore::IStateOutput
{
public:
    bool Write(const void* data, uint64_t size) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return true;
    }
    std::vector<uint8_t> bytes;
};
class StateBytesIn final : public GameCore::IStateInput
{
public:
    explicit StateBytesIn(const std::vector<uint8_t>& from) : bytes(from) {}
    uint64_t Read(void* data, uint64_t size) override
    {
        const uint64_t n = std::min<uint64_t>(size, bytes.size() - at);
        std::memcpy(data, bytes.data() + at, n);
        at += n;
        return n;
    }
    const std::vector<uint8_t>& bytes;
    uint64_t at = 0;
};
} // namespace GameViewStateTests

// The fog map starts from what the local player has seen: a game saved and loaded shows the
// plots revealed before the save from its set-up on, before any event reveals them again.
TEST_F(GameViewTest, ALoadedGameShowsThePlotsRevealedBeforeTheSave)
{
    m_pContext->OnGameStarted(false);
    GameCore::IVisibility* visibility = m_pContext->GetVisibility();
    ASSERT_NE(visibility, nullptr);
    const int32_t local = GameCore::GetLocalPlayerID();
    ASSERT_GE(local, 0);
    visibility->ChangeVisibility(local, 12 + 7 * 80, 1);
    visibility->ChangeVisibility(local, 13 + 7 * 80, 1);
    visibility->ChangeVisibility(local, 13 + 7 * 80, -1);
    visibility->ChangeVisibility(1 - local, 20 + 7 * 80, 1);
    GameViewStateTests::StateBytesOut saved;
    ASSERT_EQ(m_pContext->WriteState(&saved), 0);

    // Another game sees nothing; the save read back sees what it saw.
    m_pContext->OnGameStarted(false);
    StartGame();
    EXPECT_EQ(PlotVisibilityMap::Get().GetStates()[12 + 7 * 80] & PlotVisibilityMap::kStateMask, 0);
    m_pView.reset();
    WorldView_Unload();
    GameViewStateTests::StateBytesIn input(saved.bytes);
    ASSERT_EQ(m_pContext->ReadState(&input), 0);
    m_pContext->OnGameStarted(true);
    StartGame();
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    size_t seen = 0;
    for (int32_t i = 0; i < 80 * 50; ++i)
        seen += (map.GetStates()[i] & PlotVisibilityMap::kStateMask) != 0 ? 1 : 0;
    EXPECT_EQ(seen, 2u) << "only the local player's plots";
    EXPECT_EQ(map.GetStates()[12 + 7 * 80] & PlotVisibilityMap::kStateMask, 2) << "seen now";
    EXPECT_EQ(map.GetStates()[13 + 7 * 80] & PlotVisibilityMap::kStateMask, 1) << "seen once";
    visibility->Release();
}

// The unit simulation reads the game through the host the game view installs: the player range,
// the watching player, the movement option and the game's type hashes; without a game view the
// built-in answers come back.
TEST_F(GameViewTest, TheSimulationReadsTheGameThroughTheGameViewsHost)
{
    const AppSimulation::SimulationHost* builtIn = &AppSimulation::GetSimulationHost();
    StartGame();
    const AppSimulation::SimulationHost& host = AppSimulation::GetSimulationHost();
    EXPECT_NE(&host, builtIn);
    EXPECT_EQ(host.GetMaxPlayers(), 64);
    EXPECT_EQ(host.GetLocalPlayerId(), GameCore::GetLocalObserverID());
    EXPECT_FALSE(host.IsQuickMovement());
    SetQuickMovement(true);
    EXPECT_TRUE(host.IsQuickMovement());
    EXPECT_EQ(host.GetGameplayTypeHash(GameCore::kGameplayBuildings, 2), GameCore::MakeHash("BUILDING_WALLS"));
    EXPECT_EQ(host.GetGameplayTypeHash(GameCore::kGameplayBuildings, 100000), 0u);
    m_pView->ShutdownWorldView();
    EXPECT_EQ(&AppSimulation::GetSimulationHost(), builtIn);
}

TEST_F(GameViewTest, PlotVisibilityFadesRippleFromTheSource)
{
    const struct
    {
        const char* name;
        bool quick;
        uint8_t before;
        PlotRecord record;
        float delay1, delay2, duration1, duration2;
        uint8_t secondActive;
    } cases[] = {
        {"visible at distance 3", false, 0, {13, 10, 2, 10, 10, 5}, 2.0f, 2.5f, 1.0f, 2.0f, 1},
        {"quick movement", true, 0, {13, 10, 2, 10, 10, 5}, 0.2f, 0.25f, 0.1f, 0.2f, 1},
        {"no source", false, 0, {13, 10, 2, -9999, -9999, 5}, 0.0f, 0.0f, 0.0f, 0.0f, 1},
        {"hide at distance 1, radius 3", false, 2, {11, 10, 1, 10, 10, 3}, 1.5f, 1.0f, 1.0f, 2.0f, 0},
        {"from revealed to visible", false, 1, {13, 10, 2, 10, 10, 5}, 2.0f, 2.5f, 1.0f, 2.0f, 0},
        // distance counted across the seam of the wrapping map
        {"across the seam", false, 0, {78, 10, 2, 1, 10, 5}, 2.0f, 2.5f, 1.0f, 2.0f, 1},
    };
    App::GameViewState& view = StartGame();
    PlotVisibilityMap& map = PlotVisibilityMap::Get();
    for (const auto& c : cases)
    {
        SetQuickMovement(c.quick);
        const int32_t x = c.record.words[2], y = c.record.words[3];
        uint8_t& state = map.GetStates()[y * 80 + x];
        state = static_cast<uint8_t>(0xA0 | c.before);
        view.OnPlotVisibilityChanged(&c.record);
        EXPECT_EQ(state, 0xA0 | c.record.words[4]) << c.name;
        const PlotFadeRecord& first = map.GetFade(0, x, y);
        const PlotFadeRecord& second = map.GetFade(1, x, y);
        EXPECT_EQ(first.active, 1) << c.name;
        EXPECT_EQ(first.previousState, c.before) << c.name;
        EXPECT_FLOAT_EQ(first.delay, c.delay1) << c.name;
        EXPECT_FLOAT_EQ(first.duration, c.duration1) << c.name;
        EXPECT_EQ(second.active, c.secondActive) << c.name;
        EXPECT_FLOAT_EQ(second.delay, c.delay2) << c.name;
        EXPECT_FLOAT_EQ(second.duration, c.duration2) << c.name;
    }
}

TEST_F(GameViewTest, BadPlotVisibilityRecordsChangeNothing)
{
    App::GameViewState& view = StartGame();
    PlotVisibilityMap& map = PlotVisibilityMap::Get();
    const std::vector<uint8_t> before(map.GetStates(), map.GetStates() + 80 * 50);
    const PlotRecord records[] = {
        {5, 5, 3, 10, 10, 5},  {5, 5, -1, 10, 10, 5}, {80, 5, 2, 10, 10, 5},
        {-1, 5, 2, 10, 10, 5}, {5, 50, 2, 10, 10, 5}, {INT32_MIN, INT32_MAX, 2, 0, 0, INT32_MAX},
    };
    for (const PlotRecord& r : records)
        view.OnPlotVisibilityChanged(&r);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), map.GetStates()));
    EXPECT_EQ(map.GetFade(0, 5, 5).active, 0);

    // A change of local player hides every plot and keeps the other bits.
    map.GetStates()[7] = 0xF2;
    view.OnLocalPlayerChanged(nullptr);
    EXPECT_EQ(map.GetStates()[7], 0xF0);
}

TEST_F(GameViewTest, RenderViewRequestsAreLimitedToTheAvailableViews)
{
    const struct
    {
        int32_t requested;
        int32_t available;
        int32_t setupFlags;
        int32_t expected;
    } cases[] = {
        {7, App::GameViewState::kBothViews, 0, 1},
        {2, App::GameViewState::kBothViews, 0, 1},
        {0, App::GameViewState::kBothViews, 0, 0},
        {1, App::GameViewState::kWorldOnly, 0, 0},
        {0, App::GameViewState::kStrategicOnly, 0, 1},
        {0, App::GameViewState::kBothViews, App::GameViewState::kSetupWorldViewDisabled, 1},
    };
    UserConfiguration::DeclareUserOptions(m_pApp->GetUserOptions());
    for (const auto& c : cases)
    {
        App::GameViewState& view = StartGame(c.setupFlags);
        view.SetAvailableViews(c.available);
        m_Recorder.renderViews.clear();
        view.OnSetWorldRenderView(&c.requested);
        PublishAll();
        EXPECT_EQ(view.GetRenderViewSelection(), c.expected) << c.requested << " of " << c.available;
        EXPECT_EQ(m_Recorder.renderViews, std::vector<int32_t>{c.expected});
    }
}

TEST_F(GameViewTest, CursorLeavingTheMapReportsTheLastHexOnItOnce)
{
    App::GameViewState& view = StartGame();
    // The camera starts looking at the map's centre.
    view.UpdateCursor();
    PublishAll();
    ASSERT_EQ(m_Recorder.hexes.size(), 1u);
    const LocalMachineEvent::CursorHexPositionChanged::Data centre = m_Recorder.hexes[0];
    EXPECT_EQ(centre.m_bOnMap, 1);
    EXPECT_EQ(centre.m_iX, 40);
    EXPECT_EQ(centre.m_iY, 25);
    EXPECT_EQ(centre.m_iPlot, 25 * 80 + 40);
    ASSERT_EQ(m_Recorder.worlds.size(), 1u);
    // The first report on the map leaves the world position to the next frame (it is the
    // origin only to within rounding).
    view.UpdateCursor();
    PublishAll();
    const size_t base = m_Recorder.worlds.size();
    ASSERT_GE(base, 1u);

    // Resting: nothing new.
    view.UpdateCursor();
    PublishAll();
    EXPECT_EQ(m_Recorder.hexes.size(), 1u);
    EXPECT_EQ(m_Recorder.worlds.size(), base);

    // Off the top of the map (rows never wrap): one hex event with the last hex on the map.
    App::AppUIManager::SetCursorPosition(0.5f, 0.0f);
    // The camera jumps to the map's top edge: the top of the screen looks past it.
    LocalMachineEvent::CameraSetPositionData jump{};
    jump.m_uFlags = LocalMachineEvent::CameraSetPositionData::POSITION |
                    LocalMachineEvent::CameraSetPositionData::WORLD_POSITION |
                    LocalMachineEvent::CameraSetPositionData::JUMP;
    jump.m_fWorldY = 1.0e6f;
    view.GetCamera().OnSetPosition(&jump);
    view.GetCamera().Update(16.0f / 9.0f, 0.01f, false);
    view.UpdateCursor();
    PublishAll();
    ASSERT_EQ(m_Recorder.hexes.size(), 2u);
    EXPECT_EQ(m_Recorder.hexes[1].m_bOnMap, 0);
    EXPECT_EQ(m_Recorder.hexes[1].m_iX, 40);
    EXPECT_EQ(m_Recorder.hexes[1].m_iY, 25);
    ASSERT_EQ(m_Recorder.worlds.size(), base + 1);
    EXPECT_EQ(m_Recorder.worlds[base].m_bOnMap, 0);
    EXPECT_EQ(m_Recorder.worlds[base].m_fX, m_Recorder.worlds[base - 1].m_fX);
    EXPECT_EQ(m_Recorder.worlds[base].m_fY, m_Recorder.worlds[base - 1].m_fY);

    // Resting off the map: no hex event; the world position catches up once.
    view.UpdateCursor();
    view.UpdateCursor();
    PublishAll();
    EXPECT_EQ(m_Recorder.hexes.size(), 2u);
    ASSERT_EQ(m_Recorder.worlds.size(), base + 2);
    EXPECT_EQ(m_Recorder.worlds[base + 1].m_bOnMap, 0);
    EXPECT_GT(m_Recorder.worlds[base + 1].m_fY, m_Recorder.worlds[base - 1].m_fY);
    // Moving to another hex off the map: one event, still naming the last hex on it.
    App::AppUIManager::SetCursorPosition(0.6f, 0.0f);
    view.UpdateCursor();
    PublishAll();
    ASSERT_EQ(m_Recorder.hexes.size(), 3u);
    EXPECT_EQ(m_Recorder.hexes[2].m_iX, 40);
    EXPECT_EQ(m_Recorder.hexes[2].m_bOnMap, 0);
    EXPECT_EQ(m_Recorder.worlds.size(), base + 3);
}

TEST_F(GameViewTest, TicksDrawWhatTheStateAndOptionsAsk)
{
    const struct
    {
        const char* name;
        bool loadRequest;
        bool uiOnly;
        int32_t setupFlags;
        std::vector<std::string> expected;
    } cases[] = {
        {"strategic view",
         false,
         false,
         0,
         {"StrategicView Update", "StrategicView RefreshRenderContext", "StrategicView Render"}},
        {"UI only", false, true, 0, {"StrategicView Update", "StrategicView RefreshRenderContext"}},
        {"world view disabled",
         false,
         false,
         App::GameViewState::kSetupWorldViewDisabled,
         {"StrategicView Update", "StrategicView RefreshRenderContext", "StrategicView Render"}},
        // Last: taking the load ends the game.
        {"load request taken", true, false, 0, {}},
    };
    // Requests wait for the frame's call, as in the game view.
    GameCoreSerializer::SetViewQueriesForTests([] { return true; }, [] { return false; });
    for (const auto& c : cases)
    {
        App::GameViewState& view = StartGame(c.setupFlags);
        view.SetUIOnlyRendering(c.uiOnly);
        SaveRequest request;
        request.m_iType = SAVE_TYPE_SINGLE_PLAYER;
        request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
        if (c.loadRequest)
        {
            ASSERT_TRUE(GameCoreSerializer::RequestLoad(u"Elsewhere", request, nullptr));
        }
        Platform::StandInTrace::Take();
        App::GameViewFrameInfo frame{};
        frame.frameTime = 0.25f;
        view.Tick(frame);
        std::vector<std::string> drawn;
        for (const std::string& line : Platform::StandInTrace::Take())
            for (const char* who :
                 {"CombatVis", "UnitSim", "UnitContext", "WorldView", "StrategicView", "LeaderScreen"})
                if (line.rfind(who, 0) == 0)
                    drawn.push_back(line);
        EXPECT_EQ(drawn, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(view.GetTotalTime(), 0.25) << c.name;
        EXPECT_EQ(GameCoreSerializer::GetActiveRequestType(),
                  c.loadRequest ? GameCoreSerializer::REQUEST_LOAD : GameCoreSerializer::REQUEST_NONE)
            << c.name;
    }
    GameCoreSerializer::Reset();
    GameCoreSerializer::SetViewQueriesForTests(nullptr, nullptr);
}

TEST_F(GameViewTest, ExitCloseAndShutdown)
{
    App::GameViewState& view = StartGame();
    // Not the current view state: exit queues nothing.
    view.OnExitToMainMenu(nullptr);
    PublishAll();
    EXPECT_EQ(m_Recorder.gameViewDone, 0);

    // A close request queued in the frame the game ends still arrives.
    Events::Queue<LocalMachineEvent::UserConfirmedClose>();
    {
        LeaveReports left;
        view.Shutdown();
        EXPECT_FALSE(view.IsRunning());
        EXPECT_EQ(left.count, 1) << "no load request is pending: the network game is left";
    }
    EXPECT_EQ(PlotVisibilityMap::Get().GetStates(), nullptr);
    PublishAll();
    EXPECT_EQ(m_Recorder.confirmedCloses, 1);
    EXPECT_TRUE(view.IsQuitRequested());
    Platform::StandInTrace::Take();
    view.Shutdown();
    const std::vector<std::string> again = Platform::StandInTrace::Take();
    EXPECT_EQ(std::count(again.begin(), again.end(), "NetworkManager LeaveGame"), 0);
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const std::string& line) { return line.rfind("WorldView", 0) == 0; }),
              0);

    // The quit flag asks the application to quit even without a game.
    App::GameViewFrameInfo frame{};
    view.Tick(frame);
    EXPECT_NE(m_pApp->GetFlags() & App::Vlq6App::kFlagQuit, 0u);
}
} // namespace GameViewStateTests

namespace GameViewStateTests
{
// The views come from the graphics options once their keys are declared; the start view
// from them and [Gameplay] "StartInStrategicView".
TEST_F(GameViewTest, StartViewFollowsTheOptions)
{
    const struct
    {
        int32_t available;
        int startInStrategicView;
        int32_t uiOnly;
        int32_t setupFlags;
        int32_t expected;
    } cases[] = {
        {App::GameViewState::kBothViews, 1, 0, 0, App::GameViewState::kStrategicView},
        {App::GameViewState::kBothViews, 0, 1, 0, App::GameViewState::kWorldView},
        {App::GameViewState::kWorldOnly, 1, 0, 0, App::GameViewState::kWorldView},
        {App::GameViewState::kWorldOnly, 0, 1, 0, App::GameViewState::kWorldView},
        {App::GameViewState::kStrategicOnly, 0, 0, 0, App::GameViewState::kStrategicView},
        {App::GameViewState::kStrategicOnly, 1, 0, 0, App::GameViewState::kStrategicView},
        {App::GameViewState::kBothViews, 0, 0, 3, App::GameViewState::kStrategicView},
    };
    UserConfiguration::DeclareUserOptions(m_pApp->GetUserOptions());
    AppHost::Config& graphics = m_pApp->GetGraphicsOptions();
    GraphicsOptions().Register(&graphics);
    for (const auto& c : cases)
    {
        graphics.SetInt(AppHost::Config::SectionId("General"), AppHost::Config::KeyId("AvailableViews"), c.available);
        graphics.SetInt(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId("UIOnlyRendering"), c.uiOnly);
        m_pApp->GetUserOptions().SetInt(AppHost::Config::SectionId("Gameplay"),
                                        AppHost::Config::KeyId("StartInStrategicView"), c.startInStrategicView);
        App::GameViewState& view = StartGame(c.setupFlags);
        EXPECT_EQ(view.GetAvailableViews(), c.available);
        EXPECT_EQ(view.IsUIOnlyRendering(), c.uiOnly == 1);
        view.CreateUIRoots();
        EXPECT_EQ(view.GetRenderViewSelection(), c.expected) << c.available << " " << c.startInStrategicView;
    }
}

// The world view learns through the game view's host whether the 3D view shows: only the
// strategic view leaves the effects' update to the world view's frame.
TEST_F(GameViewTest, WorldViewUpdatesEffectsOnlyUnderTheStrategicView)
{
    UserConfiguration::DeclareUserOptions(m_pApp->GetUserOptions());
    for (const int strategic : {0, 1})
    {
        SCOPED_TRACE(strategic);
        m_pApp->GetUserOptions().SetInt(AppHost::Config::SectionId("Gameplay"),
                                        AppHost::Config::KeyId("StartInStrategicView"), strategic);
        App::GameViewState& view = StartGame();
        view.CreateUIRoots();
        EXPECT_TRUE(WorldView_GetHost().HasGameView());
        EXPECT_EQ(WorldView_GetHost().IsStrategicViewShown(), strategic == 1);
        Platform::StandInTrace::Take();
        // A queued sound request shows that the effects' frame step ran.
        const ZhqMatrixRow here = ZhqMatrixRow::Identity();
        Graphics::VisualEffectSystem& effects = WorldView_GetVisualEffectSystem();
        effects.PlaySoundVFX(&here.mRow0.x, 1, false);
        const uint32_t applied = effects.GetStats().requestsApplied;
        App::GameViewFrameInfo frame{};
        frame.frameTime = 0.25f;
        view.Tick(frame);
        // The update steps the effects under the strategic view, the 3D view's render otherwise:
        // once a frame either way.
        EXPECT_EQ(effects.GetPendingRequests(), 0u);
        EXPECT_EQ(effects.GetStats().requestsApplied, applied + 1);
        // The frame ends while the streams it names live.
        Graphics::EndCommandFrame();
        view.ShutdownWorldView();
        EXPECT_FALSE(WorldView_GetHost().HasGameView());
        EXPECT_FALSE(WorldView_IsLoaded());
    }
}

// The sample library's national park (AUREVANT_SAMPLE_PARK_PLOTS plots along the first row)
// reaches the national-parks border at create; once its build is taken over, a frame of the 3D
// view draws the border's line in the overlay pass.
TEST_F(GameViewTest, TheNationalParkBorderIsDrawnInTheWorldViewFrame)
{
    UserConfiguration::DeclareUserOptions(m_pApp->GetUserOptions());
    m_pApp->GetUserOptions().SetInt(AppHost::Config::SectionId("Gameplay"),
                                    AppHost::Config::KeyId("StartInStrategicView"), 0);
    setenv("AUREVANT_SAMPLE_PARK_PLOTS", "5", 1);
    App::GameViewState& view = StartGame();
    unsetenv("AUREVANT_SAMPLE_PARK_PLOTS");
    view.CreateUIRoots();
    ASSERT_FALSE(WorldView_GetHost().IsStrategicViewShown());
    const ::OneTurnBorderOverlay& parks = WorldViewInternal::GetWorldViewState().nationalParksBorder;
    size_t inside = 0;
    for (const auto& cell : parks.GetCells())
        inside += cell.owner == 0;
    EXPECT_EQ(inside, 5u);
    App::GameViewFrameInfo frame{};
    frame.frameTime = 0.25f;
    uint32_t lineDraws = 0;
    // The first frame starts the build; a later one takes it over and draws it.
    for (int tick = 0; tick < 4 && lineDraws == 0; ++tick)
    {
        Graphics::EndCommandFrame();
        view.Tick(frame);
        WorldView_FlushAsyncUpdates(0);
        for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
            if (set.name == "WorldView OneTurnBorder")
                for (const auto& range : set.ranges)
                    lineDraws += static_cast<uint32_t>(range.draws.size());
    }
    EXPECT_GT(lineDraws, 0u);
    Graphics::EndCommandFrame();
}

// The renderer's handle-set table holds 64 sets: a game left without its shutdown (a failed
// start-up) must give back every set it took, or a later game's terrain cannot start.
TEST_F(GameViewTest, AStateDroppedWithoutShutdownGivesItsHandleSetsBack)
{
    const auto liveSets = [] {
        uint32_t live = 0;
        Graphics::Renderer::HandleSetRecord record;
        for (uint16_t set = 1; set <= 64; ++set)
            live += Graphics::Renderer::GetHandleSetInfo(set, record) ? 1u : 0u;
        return live;
    };
    // The world view keeps some sets from one game to the next; a second game must take no more.
    uint32_t afterGame[2] = {};
    for (uint32_t& live : afterGame)
    {
        StartGame();
        m_pView.reset();
        StrategicView_ReleaseGame();
        StrategicView_Shutdown();
        WorldView_Unload();
        live = liveSets();
    }
    EXPECT_EQ(afterGame[1], afterGame[0]);
}

// One frame of the 3D view: the world view's passes reach the frame's submission in its fixed
// order (the order with every switch on; the game's options leave some steps out).
TEST_F(GameViewTest, WorldViewFrameSubmitsItsPassesInTheFixedOrder)
{
    UserConfiguration::DeclareUserOptions(m_pApp->GetUserOptions());
    m_pApp->GetUserOptions().SetInt(AppHost::Config::SectionId("Gameplay"),
                                    AppHost::Config::KeyId("StartInStrategicView"), 0);
    App::GameViewState& view = StartGame();
    view.CreateUIRoots();
    ASSERT_FALSE(WorldView_GetHost().IsStrategicViewShown());
    Graphics::SubmissionList::EndFrame();
    App::GameViewFrameInfo frame{};
    frame.frameTime = 0.25f;
    view.Tick(frame);
    std::vector<std::string> passes;
    uint32_t fogMeshSets = 0;
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    // The terrain renderer submits its passes from a stream of its own, once per cascade.
    for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
    {
        if (entries[i].set->Kind() != Graphics::CommandKind::SurfaceSet || entries[i].set->name == nullptr)
            continue;
        // The fog-of-war mesh passes (numbers 57 to 65) record per view copy inside their steps;
        // their order there is the fog-of-war mesh tests'.
        if (const uint16_t number = entries[i].set->surface.pipelineTemplate; number >= 57 && number <= 65)
        {
            ++fogMeshSets;
            continue;
        }
        // The model passes record a set per row and view: one name for a run of them.
        std::string name = entries[i].set->name;
        // The particles draw in each of the effects' steps; the world view's tests check which.
        if (name == "Particles")
            continue;
        if (name.rfind("Models Blend", 0) == 0)
            name = "Models Blend";
        const bool terrain = name.rfind("Terrain ", 0) == 0;
        const bool models = name.rfind("Models ", 0) == 0;
        const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
        const bool ownStream = entries[i].stream == own.mainStream ||
                               entries[i].stream == own.depthResolver.GetStream() ||
                               entries[i].stream == Sky::Get().GetRenderer().GetStream();
        if ((ownStream || terrain) && (passes.empty() || !(terrain || models) || passes.back() != name))
            passes.push_back(name);
    }
    Graphics::SubmissionList::EndFrame();
    static const std::vector<std::string> kOrder = {"Terrain AO Depth Pass",
                                                    "Models AO Depth",
                                                    "Terrain Shadow Pass",
                                                    "Models Shadow",
                                                    "Models OSM",
                                                    "Water Overlay",
                                                    "Terrain Overlay Render",
                                                    "Models Visual",
                                                    "Terrain Cell Render",
                                                    "SkyPlane",
                                                    "Linear Depth Resolve",
                                                    "Water",
                                                    "Waves",
                                                    "Models Blend",
                                                    "WorldView RangedArrow",
                                                    "WorldView RangedArrowHead",
                                                    "Bloom Downsample",
                                                    "Bloom Upsample",
                                                    "Fullscreen Blit To sRGB",
                                                    "ColorKey Bend",
                                                    "ColorKey"};
    auto next = kOrder.begin();
    for (const std::string& pass : passes)
    {
        next = std::find(next, kOrder.end(), pass);
        ASSERT_NE(next, kOrder.end()) << pass << " out of order";
        ++next;
    }
    EXPECT_GT(fogMeshSets, 0u) << "the fog-of-war mesh passes";
    // (No water art: the map's water draws nothing.)
    for (const char* mainPass : {"Models Visual", "Terrain Cell Render", "SkyPlane", "Linear Depth Resolve"})
        EXPECT_NE(std::find(passes.begin(), passes.end(), mainPass), passes.end()) << mainPass;
    view.ShutdownWorldView();
}

// Undeclared keys leave the state's own values (both views, UI-only rendering off).
TEST_F(GameViewTest, UndeclaredViewOptionsKeepTheDefaults)
{
    App::GameViewState& view = StartGame();
    EXPECT_EQ(view.GetAvailableViews(), App::GameViewState::kBothViews);
    EXPECT_FALSE(view.IsUIOnlyRendering());
    AppHost::Config declared;
    GraphicsOptions().Register(&declared);
    EXPECT_EQ(declared.GetInt(AppHost::Config::SectionId("General"), AppHost::Config::KeyId("AvailableViews")), 2);
    EXPECT_EQ(declared.GetInt(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId("UIOnlyRendering")), 0);
}

TEST_F(GameViewTest, PostLoadRunsTheWorldViewUpdatesThenSixteenFrames)
{
    App::GameViewFrameInfo frame{};
    frame.frameTime = 0.016f;
    {
        App::GameViewState& view = StartGame();
        ASSERT_TRUE(WorldView_IsCreated());
        // A border overlay with work pending keeps the post-load updates going; once it has
        // settled, one more update ends them. The terrain's bakes wait.
        WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
        state.debugSwitches[WorldViewInternal::kSwitchTerrainUpdate] = 0;
        // The one-turn border has no owners, so no build of its own can be running.
        std::atomic<int32_t>& inFlight = state.oneTurnBorder.GetBuilder()->inFlight;
        inFlight.store(1);
        int frames = 0;
        while (view.PostLoadStep(frame) && frames < 100)
        {
            if (++frames == 2)
                inFlight.store(0);
        }
        EXPECT_EQ(frames, 3 + App::GameViewState::kPostLoadFrames);
        state.debugSwitches[WorldViewInternal::kSwitchTerrainUpdate] = 1;
    }
    {
        // With the terrain's update on, the load screen stays until every cell has its first
        // bake, a few cells a step.
        App::GameViewState& view = StartGame();
        WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
        ASSERT_TRUE(state.terrain.IsBuilt());
        const uint32_t cells = state.terrain.GetCellGrid().GetCellCount();
        int frames = 0;
        while (view.PostLoadStep(frame) && frames < 1000)
            ++frames;
        const uint32_t steps =
            (cells + state.terrain.GetMaxBakesPerPostLoad() - 1) / state.terrain.GetMaxBakesPerPostLoad();
        EXPECT_GE(frames, static_cast<int>(steps));
        EXPECT_LT(frames, 1000);
        for (uint32_t i = 0; i < cells; ++i)
            EXPECT_FALSE(state.terrain.GetCellGrid().GetCells()[i].flags & kTerrainCellBakeNeeded) << i;
    }
    App::GameViewState& disabled = StartGame(App::GameViewState::kSetupWorldViewDisabled);
    EXPECT_FALSE(disabled.PostLoadStep(frame));
    EXPECT_EQ(disabled.GetRenderViewSelection(), App::GameViewState::kStrategicView);
}

// The world view's era order and plot types come from the library's era interface and type
// catalogue: names hashed, a nameless era kept as its catalogue index.
TEST_F(GameViewTest, WorldViewReadsTheLibrarysErasAndPlotTypes)
{
    const uint32_t ancient = Platform::HashString("ERA_ANCIENT");
    for (const char* order : {"", "reverse"})
    {
        SCOPED_TRACE(order);
        setenv("AUREVANT_SAMPLE_ERA_ORDER", order, 1);
        StartGame();
        ASSERT_TRUE(WorldView_IsCreated());
        const CultureVariantTable& table = WorldView_GetCultureVariantTable();
        ASSERT_EQ(table.count, 7u);
        const bool reverse = *order != 0;
        EXPECT_EQ(table.hashes[0], reverse ? 6u : ancient);
        EXPECT_EQ(table.hashes[6], reverse ? ancient : 6u);
        EXPECT_EQ(table.hashes[1], Platform::HashString(reverse ? "ERA_MODERN" : "ERA_CLASSICAL"));
    }
    unsetenv("AUREVANT_SAMPLE_ERA_ORDER");

    uint32_t terrain = 0, feature = 0, improvement = 0;
    WorldView_GetPlotTypeHashes(2, 3, terrain, feature, improvement);
    EXPECT_EQ(terrain, Platform::HashString("TERRAIN_GRASS"));
    EXPECT_EQ(feature, Platform::HashString("FEATURE_MARSH"));
    EXPECT_EQ(improvement, Platform::HashString("IMPROVEMENT_FARM"));
    // Off the map: the names of index -1, which the catalogue does not have.
    WorldView_GetPlotTypeHashes(-5, 100000, terrain, feature, improvement);
    EXPECT_EQ(terrain + feature + improvement, 0u);

    // The library's park list reaches the world view with its owner and every plot.
    std::vector<WorldViewNationalPark> parks;
    WorldView_GetHost().GetNationalParks(parks);
    EXPECT_TRUE(parks.empty());
    setenv("AUREVANT_SAMPLE_PARK_PLOTS", "40", 1);
    WorldView_GetHost().GetNationalParks(parks);
    unsetenv("AUREVANT_SAMPLE_PARK_PLOTS");
    ASSERT_EQ(parks.size(), 1u);
    EXPECT_EQ(parks[0].owner, 1);
    ASSERT_EQ(parks[0].plotIndices.size(), 40u);
    EXPECT_EQ(parks[0].plotIndices[39], 39);
}

TEST_F(GameViewTest, WorldCreationBuildsThePlotDataFromTheLibrarysMap)
{
    StartGame();
    ASSERT_TRUE(WorldView_IsCreated());
    const WorldViewHost& host = WorldView_GetHost();
    const std::unique_ptr<WorldViewTypeCatalog> catalog = host.AcquireGameplayTypes();
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->GetTypeCount(GameCore::kGameplayResources), 4);
    EXPECT_EQ(catalog->GetTypeHash(GameCore::kGameplayBuildings, 2), GameCore::MakeHash("BUILDING_WALLS"));

    // The sample's plots: a river on edge B of row 3 with its crossing, a cliff on edge A of
    // column 4, a lake at (0, 0).
    WorldViewPlotInfo river, cliff, lake;
    ASSERT_TRUE(host.GetPlotInfo(1, 3, river));
    ASSERT_TRUE(host.GetPlotInfo(4, 1, cliff));
    ASSERT_TRUE(host.GetPlotInfo(0, 0, lake));
    EXPECT_TRUE(river.river[1]);
    EXPECT_EQ(river.flow[1], 4);
    EXPECT_TRUE(river.crossing[2]);
    EXPECT_TRUE(cliff.cliff[0]);
    EXPECT_TRUE(lake.lake);
    EXPECT_EQ(river.feature, 1);
    WorldViewPlotInfo none;
    EXPECT_FALSE(host.GetPlotInfo(3, 100000, none));

    const WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    const PlotLandmarkGrid& grid = state.plotLandmarks;
    ASSERT_EQ(grid.Width(), state.createInfo.mapWidth);
    ASSERT_EQ(grid.Height(), state.createInfo.mapHeight);
    EXPECT_EQ(grid.At(2, 3)->featureType, 2);
    EXPECT_EQ(grid.At(2, 3)->terrainType, 0);
    // The shipped gameplay database has no terrain facts: every plot is neither water nor
    // mountain; the lake has fresh water.
    const size_t plots = static_cast<size_t>(grid.Width()) * static_cast<size_t>(grid.Height());
    ASSERT_EQ(state.featureGridFlags.words.size(), plots);
    EXPECT_EQ((state.featureGridFlags.words[0] >> 24) & 3u, 2u);
    EXPECT_NE(state.featureGridFlags.words[0] & (1u << 26), 0u);
    EXPECT_EQ(state.featureGridFlags.words[static_cast<size_t>(3 * grid.Width() + 1)] & 0x3Fu, 1u << 5);
    ASSERT_NE(state.waterPlots.At(0, 0), nullptr);
    EXPECT_EQ(state.waterPlots.At(0, 0)->waterClass, kWaterLake);

    // The sea west of the map's centre: ocean inside a ring of coast, neither with a feature,
    // and a cliff on each edge where its water meets the land; the land beside it is grass.
    const struct
    {
        int32_t x, y, terrain, feature, waterClass;
    } plotsOfTheSea[] = {{28, 25, 16, -1, kWaterOcean},
                         {33, 25, 15, -1, kWaterShallows},
                         {22, 14, 15, -1, kWaterShallows},
                         {34, 25, 0, 1, kWaterNone}};
    for (const auto& p : plotsOfTheSea)
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(grid.At(p.x, p.y)->terrainType, p.terrain);
        EXPECT_EQ(grid.At(p.x, p.y)->featureType, p.feature);
        ASSERT_NE(state.waterPlots.At(p.x, p.y), nullptr);
        EXPECT_EQ(state.waterPlots.At(p.x, p.y)->waterClass, p.waterClass);
    }
    WorldViewPlotInfo shore, open, north;
    ASSERT_TRUE(host.GetPlotInfo(33, 25, shore));
    ASSERT_TRUE(host.GetPlotInfo(30, 25, open));
    ASSERT_TRUE(host.GetPlotInfo(30, 37, north));
    EXPECT_TRUE(shore.cliff[0]) << "the edge toward the land of column 34";
    EXPECT_TRUE(north.cliff[1] && north.cliff[2]) << "the land's edges toward the sea's last row";
    EXPECT_FALSE(north.cliff[0]) << "its neighbour along the row is land";
    EXPECT_FALSE(open.cliff[0] || open.cliff[1] || open.cliff[2]) << "open water has no cliff";
    EXPECT_FALSE(open.lake);
}

Database::IDatabaseConnection1* g_pRecordColors = nullptr;
Database::IDatabaseConnection1* RecordColorsConnection()
{
    return g_pRecordColors;
}

// The world view is created from the players' colours, their level and the game's colour
// list, all converted to linear colour; a Python reading of the same colour rows agrees.
TEST_F(GameViewTest, WorldViewCreationRecordMatchesAPythonReadingOfTheColours)
{
    const std::string fixtures = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/";
    const std::string database = m_Home + "/record_colors.sqlite";
    ASSERT_TRUE(Database::Initialize());
    g_pRecordColors = Database::CreateConnection(database.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
    ASSERT_NE(g_pRecordColors, nullptr);
    std::ifstream script(fixtures + "colors_edge.sql");
    std::stringstream sql;
    sql << script.rdbuf();
    ASSERT_TRUE(g_pRecordColors->ExecuteScript(sql.str().c_str()));
    Colors::Initialize(&RecordColorsConnection);
    PlayerColors::Initialize(&RecordColorsConnection);

    GameCoreConfiguration& configuration = *GameCoreConfiguration::Get();
    // Earlier tests of the run may have left players configured (a hosted game's levels).
    configuration.Reset();
    configuration.GetPlayer(0)->SetColor(int32_t(GameCore::MakeHash("PLAYERCOLOR_AMBER")));
    configuration.GetPlayer(1)->SetColor(int32_t(GameCore::MakeHash("PLAYERCOLOR_BIRCH")));
    configuration.GetPlayer(1)->GetMap()->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID,
                                                  GameCore::MakeHash("AUREVANT_LEVEL_FULL_VLQ"));
    // A slot that the game does not have keeps white whatever its configuration says.
    configuration.GetPlayer(5)->SetColor(int32_t(GameCore::MakeHash("PLAYERCOLOR_AMBER")));
    configuration.GetPlayer(5)->GetMap()->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID,
                                                  GameCore::MakeHash("AUREVANT_LEVEL_FULL_VLQ"));
    App::GameViewState& view = StartGame();

    // The world view keeps the record of the game and its own copy of the colour list.
    const WorldViewInternal::WorldViewState& world = WorldViewInternal::GetWorldViewState();
    ASSERT_TRUE(WorldView_IsCreated());
    const WorldViewCreateInfo& info = world.createInfo;
    EXPECT_EQ(std::memcmp(&info.grid, &view.GetWorldGrid(), sizeof info.grid), 0);
    const uint32_t colorCount = info.colorCount;
    const float* colors = info.colors;
    const std::string record = m_Home + "/record.txt";
    {
        std::FILE* out = std::fopen(record.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fprintf(out, "lighting %08X\nwater %08X\nmask %016llX\ncount %u\n", unsigned(info.lightingHash),
                     unsigned(info.waterHash), static_cast<unsigned long long>(info.fullLevelMask),
                     unsigned(info.playerCount));
        std::fprintf(out, "hash TURNTIMER_NONE %08X\n", unsigned(GameCore::MakeHash("TURNTIMER_NONE")));
        for (uint32_t id = 0; id < WorldViewCreateInfo::kPlayerCount; ++id)
        {
            std::fprintf(out, "player %u", unsigned(id));
            for (const float* values : {info.primaryColors[id], info.secondaryColors[id]})
                for (int c = 0; c < 4; ++c)
                    std::fprintf(out, " %.9g", double(values[c]));
            std::fprintf(out, "\n");
        }
        for (uint32_t i = 0; i < colorCount; ++i)
            std::fprintf(out, "color %.9g %.9g %.9g %.9g\n", double(colors[i * 4]), double(colors[i * 4 + 1]),
                         double(colors[i * 4 + 2]), double(colors[i * 4 + 3]));
        std::fclose(out);
    }
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(fixtures + "world_view_record.py") + " " +
                                      GameCoreTest::Quote(database) + " " + GameCoreTest::Quote(record)),
              0);
    EXPECT_EQ(GameCore::MakeHash("TURNTIMER_NONE"), 0xA5196DABu);

    m_pView.reset();
    configuration.Reset();
    Colors::Shutdown();
    PlayerColors::Shutdown();
    g_pRecordColors->Release();
    g_pRecordColors = nullptr;
    Database::Shutdown();
}

TEST_F(GameViewTest, BloomChainFollowsTheGraphicsOption)
{
    // No renderer runs here, so the chain's textures cannot be made: every request the option
    // makes leaves the chain empty, never half made (the chain itself is tested with a renderer
    // in the scene's tests).
    GraphicsOptions on = GraphicsOptions::LowProfile();
    on.bloomEnabled = true;
    GraphicsOptions off = GraphicsOptions::LowProfile();
    App::GameViewState view;
    view.SetupGameView(0, 1.0f, &on);
    const auto empty = [](const BloomMipChain& chain) {
        for (uint32_t i = 0; i < BloomMipChain::kLevels; ++i)
            if (chain.down[i] != 0 || chain.up[i] != 0)
                return false;
        return chain.created == 0;
    };
    EXPECT_TRUE(empty(view.GetBloomChain()));
    view.OnGraphicsOptionsChanged(&on, &off);
    view.OnGraphicsOptionsChanged(&off, &on);
    EXPECT_TRUE(empty(view.GetBloomChain()));
    LocalMachineEvent::ResolutionChanged::Data resized{};
    resized.m_iWidth = 1280;
    resized.m_iHeight = 720;
    view.OnResolutionChanged(&resized);
    EXPECT_TRUE(empty(view.GetBloomChain()));
    view.ShutdownWorldView();
    EXPECT_TRUE(empty(view.GetBloomChain()));
}

// With a renderer the chain is made at the screen's (the back buffer's) size, its first level
// a quarter of each side, when the game view sets up with bloom on; switching the option off
// releases every texture, on makes the chain again at the screen's size.
TEST_F(GameViewTest, BloomOffReleasesTheChainAndOnMakesItAtTheScreensSize)
{
    WorldViewTestRenderer renderer;
    renderer.Start();
    Graphics::Renderer::ViewResized(256, 128);
    ASSERT_EQ(Graphics::Renderer::GetBackBufferWidth(), 256u);
    ASSERT_EQ(Graphics::Renderer::GetBackBufferHeight(), 128u);
    GraphicsOptions on = GraphicsOptions::LowProfile();
    on.bloomEnabled = true;
    GraphicsOptions off = GraphicsOptions::LowProfile();
    off.bloomEnabled = false;
    {
        App::GameViewState view;
        const auto madeAtTheScreensSize = [&view] {
            const BloomMipChain& chain = view.GetBloomChain();
            Graphics::TextureRecord first, last;
            return chain.created == 1 && Graphics::Renderer::GetTextureRecord(chain.down[0], first) &&
                   Graphics::Renderer::GetTextureRecord(chain.up[BloomMipChain::kLevels - 1], last) &&
                   first.width == 64u && first.height == 32u && last.width == 4u && last.height == 2u;
        };
        view.SetupGameView(0, 1.0f, &on);
        EXPECT_TRUE(madeAtTheScreensSize());
        const uint32_t withChain = Graphics::Renderer::GetLiveHandleCount();
        view.OnGraphicsOptionsChanged(&on, &off);
        const BloomMipChain& chain = view.GetBloomChain();
        EXPECT_EQ(chain.created, 0);
        for (uint32_t i = 0; i < BloomMipChain::kLevels; ++i)
            EXPECT_TRUE(chain.down[i] == 0 && chain.up[i] == 0) << i;
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), withChain - 2 * BloomMipChain::kLevels);
        view.OnGraphicsOptionsChanged(&off, &off);
        EXPECT_EQ(chain.created, 0);
        view.OnGraphicsOptionsChanged(&off, &on);
        EXPECT_TRUE(madeAtTheScreensSize());
        view.ShutdownWorldView();
        EXPECT_EQ(chain.created, 0);
    }
    renderer.Stop();
}

TEST_F(GameViewTest, FrameSetUpBuildsTheWorldViewAndTheFogColour)
{
    App::GameViewState& view = StartGame();
    App::GameViewFrameInfo frame{};
    frame.frameTime = 0.1f;
    view.PreAsyncSetup(frame);
    const RenderView& rendered = view.GetRenderView();
    EXPECT_EQ(rendered.GetViewIndex(), RenderView::kWorldViewId);
    EXPECT_EQ(rendered.view, view.GetCamera().GetView());
    EXPECT_EQ(rendered.viewProjection, view.GetCamera().GetView() * view.GetCamera().GetProjection());
    EXPECT_EQ(rendered.sceneMax.x, view.GetWorldGrid().boundsMax.x);
    EXPECT_EQ(rendered.lightViewEnabled, 1);

    // The fog's background colour reaches the render view each tick (black until configured).
    view.Tick(frame);
    EXPECT_EQ(view.GetRenderView().lighting.fogOfWarTint.x, 0.0f);
    view.GetFogBackground().Configure(255, 51, 0);
    view.Tick(frame);
    EXPECT_FLOAT_EQ(view.GetRenderView().lighting.fogOfWarTint.x, 1.0f);
    EXPECT_FLOAT_EQ(view.GetRenderView().lighting.fogOfWarTint.y, 0.2f);
    EXPECT_FLOAT_EQ(view.GetRenderView().lighting.fogOfWarTint.z, 0.0f);
    // The ticks opened a command frame: close it while its streams still exist.
    Graphics::EndCommandFrame();
}

// The UI's world anchors project with the game view's copies of the map: each frame's set-up
// publishes them before the UI update from the frame's shadow cascades, which the render
// globals get too, and the end of the game view clears them.
TEST_F(GameViewTest, TheFrameSetUpPublishesTheWorldAnchorsCopiesOfTheMap)
{
    // A view across the seam of a map 100 wide: copies -1 and 0.
    RenderView across;
    across.firstCopy = -1;
    across.lastCopy = 0;
    across.wrapWidth = 100.0f;
    across.view.mRow0 = {0.0f, 1.0f, 0.0f, 0.0f};
    across.view.mRow1 = {1.0f, 0.0f, 0.5f, 0.0f};
    across.view.mRow2 = {0.0f, 0.0f, 1.0f, 0.0f};
    across.view.mRow3 = {3.0f, 4.0f, 5.0f, 1.0f};
    across.projection.mRow0 = {2.0f, 0.0f, 0.0f, 0.0f};
    App::PublishWorldAnchorState(across.GetShadowCascades());
    const KilnUI::WorldViewState& state = KilnUI::GetWorldViewState();
    ASSERT_EQ(state.copyCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // (p + offset) x view: the view's rows, its last row moved by offset x its first.
        const float offset = (static_cast<float>(i) - 1.0f) * 100.0f;
        EXPECT_EQ(state.copyOffsets[i].x, offset) << i;
        EXPECT_EQ(state.copyOffsets[i].y, 0.0f) << i;
        ZhqMatrixRow expected = across.view;
        expected.mRow3 = {across.view.mRow3.x + offset * across.view.mRow0.x,
                          across.view.mRow3.y + offset * across.view.mRow0.y,
                          across.view.mRow3.z + offset * across.view.mRow0.z, 1.0f};
        EXPECT_EQ(state.copyViews[i], expected) << i;
    }
    EXPECT_EQ(state.projection, across.projection);

    App::GameViewState& view = StartGame();
    App::GameViewFrameInfo frame{};
    frame.frameTime = 0.1f;
    view.PreAsyncSetup(frame);
    const RenderView& rendered = view.GetRenderView();
    EXPECT_EQ(state.copyCount, std::min(rendered.GetWrapCopyCount(), KilnUI::WorldViewState::kMaxCopies));
    EXPECT_GE(state.copyCount, 1u);
    EXPECT_EQ(state.projection, rendered.projection);
    const RenderGlobalsShadowCascades cascades = RenderGlobals::GetShadowCascades();
    ASSERT_EQ(cascades.count, state.copyCount);
    for (uint32_t i = 0; i < state.copyCount; ++i)
    {
        EXPECT_EQ(state.copyOffsets[i].x, cascades.splits[i].distance) << i;
        EXPECT_EQ(state.copyViews[i], cascades.matrices[i]) << i;
    }
    view.Shutdown();
    EXPECT_EQ(state.copyCount, 0u) << "no anchor shows once the game view has ended";
}

TEST_F(GameViewTest, RenderViewTakesTheCameraConfigurationsValuesAtTheZoom)
{
    // Fog curves 10 i + zoom percent; a flat field of view of 60 degrees.
    static const ValueCurve::Point kFog[3][2] = {
        {{0.0f, 0.0f}, {100.0f, 100.0f}}, {{0.0f, 10.0f}, {100.0f, 110.0f}}, {{0.0f, 20.0f}, {100.0f, 120.0f}}};
    static const ValueCurve::Point kFov[1] = {{0.0f, 60.0f}};
    CameraSettings settings;
    settings.name = "TEST_CAMERA";
    settings.defaultZoom = 30.0f;
    settings.fov = {1, kFov};
    settings.fogDensity = {2, kFog[0]};
    settings.fogStart = {2, kFog[1]};
    settings.fogRadialWeight = {2, kFog[2]};
    settings.bloomStrength = 0.5f;
    settings.bloomWidth = 1.5f;
    settings.bloomThreshold = 2.5f;
    const struct
    {
        float exposure;
        float power;
    } cases[] = {{3.0f, 8.0f}, {0.0f, 1.0f}, {-2.0f, 1.0f}};
    for (const auto& c : cases)
    {
        settings.extraExposureRange = c.exposure;
        App::GameViewState& view = StartGame();
        view.GetCamera().Setup(&settings, view.GetWorldGrid(), 16.0f / 9.0f);
        App::GameViewFrameInfo frame{};
        // The world view: the projection with the configuration's field of view.
        const int32_t worldView = App::GameViewState::kWorldView;
        view.OnSetWorldRenderView(&worldView);
        // No time passes: the matrices and the zoom are those of the set-up.
        view.PreAsyncSetup(frame);
        const RenderView& rendered = view.GetRenderView();
        const float zoom = view.GetCamera().GetZoom();
        EXPECT_NEAR(zoom, 0.3f, 1e-6f);
        EXPECT_EQ(rendered.zoom, zoom);
        // The fog's three curves at the zoom, then no saturation; the bloom's three values.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rendered.fogParams[i], 10.0f * float(i) + zoom * 100.0f, 1e-3f) << i;
        EXPECT_EQ(rendered.fogParams[3], 0.0f);
        EXPECT_EQ(rendered.GetBloomStrength(), 0.5f);
        EXPECT_EQ(rendered.GetBloomWidth(), 1.5f);
        EXPECT_EQ(rendered.GetBloomThreshold(), 2.5f);
        EXPECT_EQ(rendered.GetExposureScale(), c.power) << c.exposure;
    }
}

// The console's fog saturation and extra exposure are the render globals' values the frame's
// view reads: the fourth fog parameter (the fog colours saturate with it) and the exposure.
TEST_F(GameViewTest, TheConsolesFogSaturationAndExtraExposureReachTheFramesView)
{
    App::GameViewState& view = StartGame();
    App::GameViewFrameInfo frame{};
    RenderDebugSettings& debug = GetRenderDebugSettings();
    const struct
    {
        float saturation, extra;
    } cases[] = {{0.0f, 0.0f}, {-0.5f, 2.0f}, {0.75f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.saturation);
        debug.fogSaturation = c.saturation;
        debug.extraExposure = c.extra;
        view.PreAsyncSetup(frame);
        const RenderView& rendered = view.GetRenderView();
        EXPECT_EQ(rendered.fogParams[3], c.saturation);
        EXPECT_EQ(view.GetSceneConstants().g_vFogParams[3], c.saturation);
        float bloom[4];
        view.GetCamera().GetBloomValues(bloom);
        EXPECT_EQ(rendered.GetExposureScale(), std::exp2(std::max(0.0f, bloom[3] + c.extra)));
        // The same set-up published the frame's cascades, one per map copy the view sees.
        const RenderGlobalsShadowCascades cascades = RenderGlobals::GetShadowCascades();
        EXPECT_EQ(cascades.count, std::min(rendered.GetWrapCopyCount(), 4u));
        EXPECT_EQ(std::memcmp(&cascades.projection, &rendered.projection, sizeof rendered.projection), 0);
    }
    debug.fogSaturation = debug.extraExposure = 0.0f;
}

TEST_F(GameViewTest, SceneConstantsFollowTheRenderView)
{
    App::GameViewState& view = StartGame();
    App::GameViewFrameInfo frame{};
    frame.frameTime = 0.125f;
    view.Tick(frame);
    view.PreAsyncSetup(frame);
    const RenderView& rendered = view.GetRenderView();
    const SceneConstants& block = view.GetSceneConstants();
    EXPECT_EQ(block.g_ViewProjMatrix, rendered.viewProjection);
    EXPECT_EQ(block.g_ViewMatrix, rendered.camera);
    EXPECT_EQ(block.g_NDCToWorld, rendered.textureToWorld);
    EXPECT_EQ(block.g_vEyePosition[2], rendered.GetEyePosition().z);
    // The view's clip distances are the camera's, the ones its projection was built with.
    EXPECT_EQ(block.g_vNearFar[0], view.GetCamera().GetNearClip());
    EXPECT_EQ(block.g_vNearFar[1], view.GetCamera().GetFarClip());
    EXPECT_EQ(block.g_vFogParams[0], rendered.fogParams[0]);
    EXPECT_EQ(block.g_InvIntermediateExposure, rendered.GetExposureScale());
}
} // namespace GameViewStateTests

namespace GameViewStateTests
{
// The trace lines of the presentation systems the game view sets up and shuts down, in order
// (the application's own stand-ins and queues are left out).
std::vector<std::string> PresentationTrace()
{
    static const char* const kSystems[] = {"GameCamera",   "ColorKey",     "UnitSim",
                                           "GameLighting", "LeaderScreen", "StrategicView",
                                           "CombatVis",    "Audio",        "Automation OnGameEnded"};
    std::vector<std::string> lines;
    for (const std::string& line : Platform::StandInTrace::Take())
        for (const char* system : kSystems)
            if (line.rfind(system, 0) == 0 && (line.size() == std::strlen(system) || line[std::strlen(system)] == ' '))
            {
                // The lighting's and bloom chain's values are checked elsewhere.
                const bool valuesElsewhere = line.rfind("GameLighting", 0) == 0 || line.rfind("BloomChain", 0) == 0;
                lines.push_back(valuesElsewhere ? line.substr(0, line.find(' ', line.find(' ') + 1)) : line);
                break;
            }
    return lines;
}

class GameViewSetupTest : public GameViewTest
{
protected:
    void SetUp() override
    {
        GameViewTest::SetUp();
        if (!ArtDefManager::Get())
        {
            ArtDefManager::Setup(nullptr);
            m_bOwnsArt = true;
        }
        GameSoundTriggers::Test::Reset();
        m_pApp->GetGraphicsOptions().AddInt("Leaders", "Quality", 3, "");
    }
    void TearDown() override
    {
        GameSoundTriggers::Test::Reset();
        m_pView.reset();
        if (m_bOwnsArt)
            ArtDefManager::Shutdown();
        GameViewTest::TearDown();
    }

    static std::vector<std::string> ConsumerNames()
    {
        std::vector<std::string> names;
        const ArtDefManager* art = ArtDefManager::Get();
        for (uint32_t i = 0; i < art->GetConsumerCount(); ++i)
            names.push_back(art->GetConsumerName(i));
        return names;
    }

    bool m_bOwnsArt = false;
};

// Program start-up and exit, with both views and with the 3D view alone: the strategic
// view's set-up, render context and art consumers and the minimap's exist only with both.
TEST_F(GameViewSetupTest, ProgramSetUpAndExitGoInOrder)
{
    const std::vector<std::string> strategicConsumers = {"StrategicView_Properties",
                                                         "StrategicView_Sprite",
                                                         "StrategicView_Route",
                                                         "StrategicView_TerrainType",
                                                         "StrategicView_TerrainBlendCorners",
                                                         "StrategicView_TerrainBlend",
                                                         "StrategicView_Translate",
                                                         "Overlay",
                                                         "Minimap"};
    for (const int32_t views : {App::GameViewState::kBothViews, App::GameViewState::kWorldOnly})
    {
        SCOPED_TRACE(views);
        const bool both = views == App::GameViewState::kBothViews;
        const uint32_t consumersBefore = ArtDefManager::Get()->GetConsumerCount();
        const std::vector<std::string> known = ConsumerNames();
        GraphicsOptions bloom = GraphicsOptions::LowProfile();
        bloom.bloomEnabled = true;
        App::GameViewState view;
        view.SetAvailableViews(views);
        Platform::StandInTrace::Take();
        view.SetupGameView(0, 2.5f, &bloom);
        view.SetupCamera();
        for (const char* graphType : {"DDT::StateGraph::Root", "DDT::AnimationGraph::Root"})
            EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(graphType)), nullptr)
                << graphType;
        // The leader screen shares the game lighting's shadow map and its depth target.
        const Lighting::GameLighting& lighting = Lighting::GameLighting::Get();
        EXPECT_GE(lighting.GetShadowMapSize(), 1u);
        EXPECT_EQ(lighting.GetShadowMapFormat(), 40u);
        const LeaderSharedResources& leaderShared = LeaderScene_GetSharedResources();
        EXPECT_EQ(leaderShared.shadowTexture, lighting.GetShadowMapTexture());
        EXPECT_EQ(leaderShared.shadowDepth, lighting.GetShadowDepthTarget());
        EXPECT_FALSE(leaderShared.ownShadowMap);
        EXPECT_EQ(LeaderScreen_GetView().quality, 3);
        EXPECT_NE(LeaderScreen_GetView().renderer, nullptr);
        std::vector<std::string> expected;
        if (both)
            expected.push_back("StrategicView Init");
        if (both)
            expected.push_back("StrategicView RegisterArtDefConsumers");
        EXPECT_EQ(PresentationTrace(), expected);
        EXPECT_EQ(StrategicView_IsDisabled(), !both);
        // The minimap is set up after the strategic view, off with the 3D view alone.
        EXPECT_TRUE(Minimap_GetStats().setUp);
        EXPECT_EQ(Minimap_GetStats().disabled, !both);
        // The sky is set up with the view and registered as the "SkyBox" consumer.
        EXPECT_TRUE(Sky::Get().IsEnabled());
        EXPECT_NE(Sky::Get().GetRenderer().GetStream(), nullptr);
        // The graphics package types are known by name before any art is loaded.
        for (const char* type : {"WonderMoviePackageEntry", "ModelPackageEntry", "VFXPackage", "LeaderHeadPackageEntry",
                                 "Leader_LightRig_PackageEntry", "LeaderFallbackPackage_Entry"})
        {
            const Reflection::TypeInfo* info =
                Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(type));
            ASSERT_NE(info, nullptr) << type;
            EXPECT_STREQ(info->name.m_sz, type);
        }
        EXPECT_TRUE(WorldView_IsLoaded());
        EXPECT_NE(view.GetCommandStream(), nullptr);
        EXPECT_TRUE(view.GetFogSystem().loaded);
        EXPECT_EQ(view.GetStrategicContext().m_pStream != nullptr, both);

        std::vector<std::string> consumers = {"ColorKeys", "LeaderFallback"};
        if (both)
            consumers.insert(consumers.end(), strategicConsumers.begin(), strategicConsumers.end());
        // The previewer listens to "Units" without registering it again; the world view listens
        // to "FOW" without registering it. The combat art's "Units" comes with the cultures.
        consumers.insert(consumers.end(), {"Cultures",
                                           "UnitSimulation",
                                           "Units",
                                           "Audio",
                                           "Units",
                                           "Clutter",
                                           "Landmarks",
                                           "Farms",
                                           "WonderMovie",
                                           "Terrain",
                                           "Water",
                                           "Wave",
                                           "GameLighting",
                                           "Overlay",
                                           "UILensAsset",
                                           "VFX",
                                           "WorldViewRoutes",
                                           "IndirectGrid",
                                           "DynamicGeometry",
                                           "RangeArrows",
                                           "AOSystem",
                                           "GenericObject",
                                           "WorldView_Translate",
                                           "UIPreview"});
        // Every system but the game view's own (camera, fog, sky box) registers objects of the
        // process: registered once, by the first game view. Without the in-game UI there are no
        // lenses.
        for (const std::string& name : known)
            std::erase(consumers, name);
        consumers.insert(consumers.end(), {"Camera", "FOW", "FOW", "SkyBox"});
        std::vector<std::string> names = ConsumerNames();
        names.erase(names.begin(), names.begin() + consumersBefore);
        EXPECT_EQ(names, consumers);

        view.ShutdownWorldView();
        expected.clear();
        if (both)
            expected.push_back("StrategicView Shutdown");
        EXPECT_EQ(PresentationTrace(), expected);
        EXPECT_EQ(view.GetCamera().GetConfigCount(), 0u) << "the camera's art goes with the world view";
        EXPECT_FALSE(Minimap_GetStats().setUp);
        EXPECT_FALSE(Sky::Get().IsEnabled());
        EXPECT_EQ(LeaderScreen_GetView().renderer, nullptr);
        EXPECT_EQ(LeaderScene_GetSharedResources().shadowTexture, 0u);
        EXPECT_EQ(Lighting::GameLighting::Get().GetShadowMapSize(), 0u);
        EXPECT_EQ(view.GetCommandStream(), nullptr);
        EXPECT_FALSE(WorldView_IsLoaded());
        EXPECT_FALSE(view.GetFogSystem().loaded);
        EXPECT_EQ(view.GetStrategicContext().m_pStream, nullptr);
    }
}

// A game set up and shut down, with the full presentation and with the library's reduced one
// (no leader quality, no world view).
TEST_F(GameViewSetupTest, GameSetUpAndShutdownGoInOrder)
{
    const struct
    {
        int32_t flags;
        std::vector<std::string> setup;
        std::vector<std::string> shutdown;
    } cases[] = {
        {0,
         {"StrategicView Load", "Audio OnGameViewSetup"},
         {"Automation OnGameEnded", "Audio OnGameViewShutdown", "StrategicView ReleaseGame"}},
        {3,
         {"StrategicView Load", "Audio OnGameViewSetup"},
         {"Automation OnGameEnded", "Audio OnGameViewShutdown", "StrategicView ReleaseGame"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        m_pView = std::make_unique<App::GameViewState>();
        m_pView->SetupGameView(0, 1.0f, nullptr);
        Platform::StandInTrace::Take();
        LeaderScreen_UpdateQuality(1);
        m_pView->SetupWorldView(0, c.flags);
        EXPECT_EQ(PresentationTrace(), c.setup);
        // The minimap is sized for the 80 x 50 map, as tall as the world rectangle is.
        const WorldGrid& grid = m_pView->GetWorldGrid();
        // The camera is set up over the map's world rectangle.
        EXPECT_EQ(m_pView->GetCamera().GetGrid().boundsMax.x, grid.boundsMax.x);
        EXPECT_EQ(Minimap_GetStats().textureHeight,
                  uint32_t((grid.boundsMax.y - grid.boundsMin.y) / (grid.boundsMax.x - grid.boundsMin.x) * 256.0f));
        // The library's reduced presentation keeps the leader quality it had.
        EXPECT_EQ(LeaderScreen_GetView().quality, c.flags == 0 ? 3 : 1);
        EXPECT_EQ(WorldView_IsCreated(), c.flags == 0);
        m_pView->Shutdown();
        EXPECT_EQ(PresentationTrace(), c.shutdown);
        EXPECT_EQ(m_pView->GetCamera().GetConfig(), nullptr) << "the game's camera configuration is cleared";
        EXPECT_FALSE(Minimap_GetStats().hasMapPicture);
        EXPECT_EQ(Minimap_GetStats().blips, 0u);
        EXPECT_FALSE(WorldView_IsCreated());
        m_pView->Shutdown();
        EXPECT_TRUE(PresentationTrace().empty());
        m_pView->ShutdownWorldView();
    }
}

// The lenses are the in-game UI's lens manager: a game view with that UI registers it as
// "Lenses", one without it registers no "Lenses" consumer at all.
TEST_F(GameViewSetupTest, TheLensesConsumerIsTheInGameUIsLensManager)
{
    for (const bool withUI : {false, true})
    {
        SCOPED_TRACE(withUI);
        if (withUI)
            App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
        const uint32_t before = ArtDefManager::Get()->GetConsumerCount();
        App::GameViewState& view = StartGame();
        view.SetupCamera();
        std::vector<std::string> names = ConsumerNames();
        names.erase(names.begin(), names.begin() + before);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Lenses"), withUI ? 1 : 0);
        if (withUI)
            App::GameCoreUIManager::SetInstance(nullptr);
        m_pView.reset();
    }
}

// The fog's background colour comes from the art definitions when the manager issues the
// consumers' loads; the content hot-load hooks reach the world view unless it is disabled;
// the previewer draws only while the game view is current.
TEST_F(GameViewSetupTest, ArtLoadsHotLoadsAndThePreviewer)
{
    ArtTest::TempFolder folder;
    const std::string fog = folder.Write(
        "FOW.artdef", "<AssetObjects::ArtDefSet><m_TemplateName text=\"FOW\"/><m_RootCollections><Element>"
                      "<m_CollectionName text=\"FOWConfig\"/><Element><m_Name text=\"Default\"/><m_Fields><m_Values>"
                      "<Element class=\"AssetObjects::RGBValue\"><m_r>255</m_r><m_g>51</m_g><m_b>0</m_b>"
                      "<m_ParamName text=\"BackgroundColor\"/></Element></m_Values></m_Fields></Element></Element>"
                      "</m_RootCollections></AssetObjects::ArtDefSet>");
    const std::string empty = folder.Write("Empty.artdef", ArtTest::ArtDefText("FOW", "FOWConfig", {}));
    ArtTest::MemoryProvider provider;
    provider.Consumer("FOW", {"FOW.artdef"}, {});
    provider.ArtDefFiles("FOW.artdef", {Platform::Utf8ToUtf16(fog)});
    ArtDefManager* art = ArtDefManager::Get();
    art->SetProvider(&provider);
    App::GameViewState& view = StartGame();
    view.SetupCamera();
    EXPECT_EQ(view.GetFogBackground().rgb[0], 0.0f);
    art->IssueAllLoads();
    art->WaitForLoads();
    EXPECT_FLOAT_EQ(view.GetFogBackground().rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(view.GetFogBackground().rgb[1], 0.2f);
    EXPECT_FLOAT_EQ(view.GetFogBackground().rgb[2], 0.0f);
    // Missing values: black.
    provider.ArtDefFiles("FOW.artdef", {Platform::Utf8ToUtf16(empty)});
    art->IssueLoadByConsumer("FOW");
    EXPECT_EQ(view.GetFogBackground().rgb[0], 0.0f);

    const uint32_t flushes = WorldViewInternal::GetWorldViewState().asyncUpdates.GetFlushCount();
    view.OnBeginContentHotload();
    EXPECT_EQ(WorldViewInternal::GetWorldViewState().asyncUpdates.GetFlushCount(), flushes + 1)
        << "a hot load begins with the world view's asynchronous work done";
    // The end of a hot load applies what both model vis systems were sent meanwhile.
    WorldViewInternal::WorldViewState& world = WorldViewInternal::GetWorldViewState();
    Graphics::ModelVisSystem* systems[2] = {&world.worldVis, &world.effectVis};
    uint32_t applied[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
    {
        Graphics::VisHandle* vis = systems[i]->CreateVis(0, 16, nullptr, {}, nullptr);
        ASSERT_NE(vis, nullptr);
        void* payload =
            systems[i]->PostToRecord(0, vis,
                                     Graphics::MakeVisCallbacks(+[](uint32_t, void*, void* message, uint32_t,
                                                                    const Graphics::VisSourceLocation*) {
                                         uint32_t* counter;
                                         std::memcpy(&counter, message, sizeof counter);
                                         ++*counter;
                                     }),
                                     sizeof(uint32_t*), VIS_SOURCE_LOCATION);
        ASSERT_NE(payload, nullptr);
        uint32_t* counter = &applied[i];
        std::memcpy(payload, &counter, sizeof counter);
    }
    view.OnEndContentHotload();
    EXPECT_EQ(applied[0], 1u);
    EXPECT_EQ(applied[1], 1u);
    view.ShutdownWorldView();
    // The state's consumers went with it: loads issued now reach nobody.
    provider.ArtDefFiles("FOW.artdef", {Platform::Utf8ToUtf16(fog)});
    art->IssueLoadByConsumer("FOW");
    EXPECT_EQ(view.GetFogBackground().rgb[0], 0.0f);
    art->SetProvider(nullptr);

    App::GameViewState& disabled = StartGame(App::GameViewState::kSetupWorldViewDisabled);
    Platform::StandInTrace::Take();
    disabled.OnBeginContentHotload();
    disabled.OnEndContentHotload();
    EXPECT_TRUE(PresentationTrace().empty());

    disabled.Begin();
    EXPECT_TRUE(App::UIPreview::IsGameViewActive());
    EXPECT_TRUE(Graphics::UnitPreviewRenderer::Get().IsEnabled());
    disabled.End();
    EXPECT_FALSE(App::UIPreview::IsGameViewActive());
    EXPECT_FALSE(Graphics::UnitPreviewRenderer::Get().IsEnabled());
}
} // namespace GameViewStateTests

namespace GameViewStateTests
{
std::string LedCall(uint32_t rgb)
{
    char call[64];
    std::snprintf(call, sizeof call, "LogiLedSetLighting(%u,%u,%u)", (rgb & 0xFF) * 100 / 256,
                  ((rgb >> 8) & 0xFF) * 100 / 256, ((rgb >> 16) & 0xFF) * 100 / 256);
    return call;
}

// A game starts with the keyboard in the local player's colour, or in the alert colour while
// he is at war; leaving the game view puts the default colour back.
TEST_F(GameViewSetupTest, KeyboardLightFollowsWarAndTheGameViewsEnd)
{
    Lighting::Fake::Options options;
    options.led = true;
    Lighting::Fake::Install(options);
    AppHost::ProbeDeviceLighting();
    std::vector<std::string> playerColour;
    const int32_t local = GameCore::GetLocalPlayerOrObserverID();
    if (PlayerConfiguration* slot = GameCoreConfiguration::Get()->GetPlayer(local))
        playerColour.push_back(LedCall(Colors::FindPlayerColor(slot->GetColor()).m_uPrimary));
    for (const bool atWar : {false, true})
    {
        SCOPED_TRACE(atWar);
        GameSoundTriggers::Test::SetLocalPlayerAtWar(atWar);
        Lighting::Fake::ClearCalls();
        App::GameViewState& view = StartGame();
        EXPECT_EQ(Lighting::Fake::GetCalls(), atWar ? std::vector<std::string>{LedCall(0x0000B3)} : playerColour);
        Lighting::Fake::ClearCalls();
        view.End();
        EXPECT_EQ(Lighting::Fake::GetCalls(), std::vector<std::string>{LedCall(0x945C1A)});
    }
    AppHost::ReleaseDeviceLighting();
    Lighting::Fake::Remove();
}
// The unit visuals' handler set joins the unit simulation while the world view holds a game:
// member requests about a unit then reach its visual, and none is left once the game ends.
TEST_F(GameViewSetupTest, UnitVisualsAnswerTheSimulationWhileTheWorldViewHoldsAGame)
{
    namespace Sim = AppSimulation::SimUnitSystem;
    const std::string units = std::string(AUREVANT_SOURCE_DIR) + "/Data/Base/ArtDefs/Units.artdef";
    ArtTest::MemoryProvider provider;
    provider.Consumer("Units", {"Units.artdef"}, {});
    provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(units)});
    ArtDefManager* art = ArtDefManager::Get();
    art->SetProvider(&provider);
    // The "Units" art read here fills the process's unit and combat tables, which outlive the
    // manager: later games (the headless run's ranged combat among them) start without any.
    struct UnitsArtRestored
    {
        ArtDefManager* art;
        ~UnitsArtRestored()
        {
            art->SetProvider(nullptr);
            UnitArtDefinitions::Get().Clear();
            AppSimulation::UnitCombatArt::Get().Clear();
        }
    } restored{art};
    for (const int32_t flags : {0, static_cast<int32_t>(App::GameViewState::kSetupWorldViewDisabled)})
    {
        SCOPED_TRACE(flags);
        App::GameViewState& view = StartGame(flags);
        view.SetupCamera();
        art->IssueAllLoads();
        art->WaitForLoads();
        const bool worldView = flags == 0;
        ASSERT_EQ(Sim::Handlers().size(), worldView ? 1u : 0u);
        Sim::AddUnit(0, 0x51, Sim::MakePlotKey(1, 1), 0);
        EXPECT_EQ(Sim::GetMemberCount(0, 0x51), 0u) << "no visual, no members";
        if (worldView)
        {
            // The base art's warrior has four soldiers.
            ASSERT_NE(WorldViewInternal::GetWorldViewState().units.AddUnit(
                          0, 0x51, Sim::MakePlotKey(1, 1), Platform::HashString("UNIT_WARRIOR"), 0, 0, 0, 0, 0, 0),
                      -1);
            EXPECT_EQ(Sim::GetMemberCount(0, 0x51), 4u);
        }
        view.Shutdown();
        m_pView.reset();
        WorldView_Unload();
        EXPECT_TRUE(Sim::Handlers().empty());
        EXPECT_EQ(Sim::GetMemberCount(0, 0x51), 0u);
    }
}
} // namespace GameViewStateTests
