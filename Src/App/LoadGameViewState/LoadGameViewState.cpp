/*
 * Runs the loading of a new or saved game as a step machine in a background job while a load
 * screen is shown. Begin and the app-init event start the job between them, and it calls StartGame
 * until m_iStep reaches an end value. A new game goes through content, log levels and game start;
 * a saved one first reads its stream and configuration, then takes the same content steps. Both
 * end with art and the world view. Tick, outside the job, watches m_iStep and m_iStatus, runs the
 * post-load phase and reports the result. Those two values are how the job and Tick tell each
 * other of progress, failure and exit.
 */
#include "App/LoadGameViewState/LoadGameViewState.h"

#include "App/AppUIManager.h"
#include "App/Audio/AudioApp.h"
#include "App/Audio/AudioMusic.h"
#include "App/Automation/Automation.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Network/NetworkManager.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Context.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Telemetry/Telemetry.h"

#include <time.h>

#include <atomic>

namespace App
{
namespace
{
constexpr const char16_t* kLogName = u"LoadGameViewState.log";

// Sleeps for the full time even when signals interrupt it: nanosleep writes the time left back
// into delay, and the loop goes on with that. 1500 ms becomes 1 s and 500000000 ns, so the
// nanosecond part stays below one second.
void RealSleep(uint32_t milliseconds)
{
    timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0)
    {
    }
}

// Atomic because the job reads it in its waiting steps while SetSleepForTests may swap it from
// elsewhere.
constinit std::atomic<LoadGameViewState::SleepFunction> s_pSleep{&RealSleep};

// Leaves the timer running, so a caller may read it at any point and call Start again to time the
// next stretch.
double SecondsSince(const Platform::Timer& timer)
{
    return Platform::GetSeconds() - timer.m_dStartSeconds;
}

// The gameplay logs whose level comes from the user options.
struct LogLevelOption
{
    // Looked up in the "Gameplay" section of the user options; the value serves as both on/off
    // switch and level.
    const char* key;
    const char* logName; // hashed into the log id; null: fixed id
    uint32_t fixedId;
};
constexpr LogLevelOption kLogLevelOptions[] = {
    {"GameHistoryLogLevel", "HISTORY_LOGGING_ID", 0},
    {"GameHistorySequentialLogLevel", "HISTORY_LOGGING_SEQUENTIAL_ID", 0},
    {"AI_MasterLogging", "AI_MASTER_LOGGING", 0},
    {"AICityBuildPlotLog", "CITY_PLOT_ANALYSIS_LOG_ID", 0},
    {"AISettlementEvaluationLog", "PLAYER_SETTLEMENT_ANALYSIS_LOG_ID", 0},
    {"AiDiplomaticActionLog", "DIPLOMATIC_ACTION_LOG_ID", 0},
    {"GameEffectsLogLevel", nullptr, 0xC95E0BC4u},
};

// Posts the library's "end turn dirty" request; returns its sequence number.
uint32_t QueueGameCoreRequest()
{
    GameCoreEvent::EndTurnDirty::Data payload{};
    GameCoreEventQueue::Posted<GameCoreEvent::EndTurnDirty> posted(g_EventSystemGameCore.CurrentQueue(), payload);
    // 0 means that nothing was posted. Both start paths ignore the number.
    return posted ? posted->m_uSequence : 0;
}

// Both start paths call this after OnGameStarted. It sends two references that differ only in
// type, 4 and 71, with player -1 and id 0.
void RequestVisibilityForAll(GameCoreController& controller)
{
    for (const int16_t request : {int16_t{4}, int16_t{71}})
    {
        GameCore::ComponentRef component{};
        component.playerId = -1;
        component.type = request;
        component.id = 0;
        controller.UpdateVisibilityCache(component, 0);
    }
}
} // namespace

// Subscribes to the two sequence events for the whole life of the object, whereas the exit
// listener exists only between Begin and End. The timer started here is started again when a
// post-load phase begins.
LoadGameViewState::LoadGameViewState(Vlq6App& app) : m_App(app), m_Job(*this)
{
    m_Job.m_descriptor = {"<Null Job Name>", 0};
    m_PostLoadTimer.Start();
    Events::Subscribe<SequenceEvent::AppInitComplete, &LoadGameViewState::OnAppInitComplete>(this);
    Events::Subscribe<SequenceEvent::PostLoadBegin, &LoadGameViewState::OnPostLoadBegin>(this);
}

LoadGameViewState::~LoadGameViewState()
{
    // The job works on this object through the reference it was built with, so it must be over
    // before anything is torn down. The job set is destroyed only after this wait.
    Platform::JobManager::Wait(&m_JobSet);
    if (m_bExitListener)
        Events::Unsubscribe<LocalMachineEvent::ExitToMainMenu>(
            Events::ListenerDelegate::Bind<&LoadGameViewState::OnExitToMainMenu>(this));
    Events::Unsubscribe<SequenceEvent::AppInitComplete>(
        Events::ListenerDelegate::Bind<&LoadGameViewState::OnAppInitComplete>(this));
    Events::Unsubscribe<SequenceEvent::PostLoadBegin>(
        Events::ListenerDelegate::Bind<&LoadGameViewState::OnPostLoadBegin>(this));
    Platform::JobManager::DestroyJobSet(&m_JobSet);
    if (m_pLoadScreen)
        UnloadUI();
}

// Resets what an earlier load left behind, then starts the job only if the app has finished its
// initialization. Otherwise m_bBegun is already set and OnAppInitComplete starts it.
void LoadGameViewState::Begin()
{
    Platform::LogLinePrintf(kLogName, " LoadGameViewState::Begin()\r\n");
    WriteProfileMark("LoadGameViewState", "Begin");
    m_bBegun = true;
    m_bGameStarted = false;
    m_iStatus = kRunning;
    m_iStep = kTunerFlag;
    // A post-load phase left from an earlier load must not run for this one.
    m_bPostLoadRunning = false;
    m_bWaitLogged = false;
    m_iStepTraceCount = 0;
    // The flag keeps a second Begin without an End from subscribing twice; End and the destructor
    // use it to unsubscribe only when there is a listener.
    if (!m_bExitListener)
    {
        Events::Subscribe<LocalMachineEvent::ExitToMainMenu, &LoadGameViewState::OnExitToMainMenu>(this);
        m_bExitListener = true;
    }
    LoadUI();
    // The loading interval holds until End puts back the one from the app settings.
    AppHost::SetTickInterval(static_cast<int32_t>(m_App.GetLoadGameTickInterval()));
    AudioMusic::PlayMenuMusic();
    if (m_bInitComplete)
        StartLoadJob();
}

void LoadGameViewState::End()
{
    Platform::LogLinePrintf(kLogName, " LoadGameViewState::End()\r\n");
    WriteProfileMark("LoadGameViewState", "End");
    // The job must be done before the load screen and the listener go, since it still uses this
    // object and the world view.
    Platform::JobManager::Wait(&m_JobSet);
    UnloadUI();
    if (m_bExitListener)
    {
        Events::Unsubscribe<LocalMachineEvent::ExitToMainMenu>(
            Events::ListenerDelegate::Bind<&LoadGameViewState::OnExitToMainMenu>(this));
        m_bExitListener = false;
    }
    AppHost::SetTickInterval(m_App.m_settings.tickInterval);
    AudioApp::OnLoadGameEnd();
    // With m_bBegun cleared, a PostLoadBegin event that arrives late is ignored although the step
    // reads kFinished.
    m_bBegun = false;
    m_iStep = kFinished;
}

void LoadGameViewState::StartLoadJob()
{
    // Runs before the job is added, so the script and the job's steps do not overlap.
    RunScript();
    // The job creates the game's world in the world view; the debug overlays keep off it until
    // the job gives it back.
    WorldView_LendToJob();
    Platform::JobManager::AddJob(&m_Job, &m_JobSet, {"LoadGameViewInitJob", 0});
}

void LoadGameViewState::WaitForJob()
{
    Platform::JobManager::Wait(&m_JobSet);
}

void LoadGameViewState::OnAppInitComplete(const void* payload)
{
    (void)payload;
    // Remembered for good: any later Begin starts its job directly.
    m_bInitComplete = true;
    if (m_bBegun)
        StartLoadJob();
}

void LoadGameViewState::OnPostLoadBegin(const void* payload)
{
    (void)payload;
    // Only for the load this state is running, once its job has finished.
    if (!m_bBegun || m_iStep.load() != kFinished)
        return;
    AppUIManager::ResetTurnTimingTotal();
    m_bPostLoadRunning = true;
    m_PostLoadTimer.Start();
}

void LoadGameViewState::OnExitToMainMenu(const void* payload)
{
    (void)payload;
    // Only marks the load. The job is not interrupted and runs on to its end; Tick then sees a
    // status other than kRunning, shuts the game view down and reports 0.
    m_iStatus = kAborted;
}

// Without a UI manager or a context the load goes on with no screen: m_pLoadScreen stays null, and
// UnloadUI copes with that.
void LoadGameViewState::LoadUI()
{
    Platform::LogLinePrintf(kLogName, " LoadGameViewState::LoadUI()\r\n");
    if (m_pLoadScreen)
        UnloadUI();
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    // No world is drawn behind the load screen: the UI clears the screen itself.
    manager->SetClearPrimaryTarget(true);
    KilnUI::ContextBase* context = AppUIManager::CreateContext();
    if (!context)
        return;
    manager->GetTutorialManager().SetState(0);
    manager->GetTutorialManager().AddActiveContext(context);
    manager->AddRootContext(context);
    static_cast<KilnUI::LuaContext*>(context)->InitializeFromFile(u"LoadScreen");
    m_pLoadScreen = context;
    AppUIManager::SetUICursor(AppUIManager::kCursorWait);
}

void LoadGameViewState::UnloadUI()
{
    Platform::LogLinePrintf(kLogName, " LoadGameViewState::UnloadUI()\r\n");
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    // Done before the test for a screen, because LoadUI sets this flag even when it then fails to
    // create a context.
    if (manager)
        manager->SetClearPrimaryTarget(false);
    if (!m_pLoadScreen)
        return;
    // The manager has to let go of the context before it is shut down and destroyed, or it would
    // keep a root that no longer exists.
    if (manager)
        manager->RemoveRootContext(m_pLoadScreen);
    m_pLoadScreen->Shutdown();
    m_pLoadScreen->DestroyControl();
    m_pLoadScreen = nullptr;
    AppUIManager::SetUICursor(AppUIManager::kCursorNormal);
}

// Body of the background job. The event queues stay locked across all steps, waits included, and
// are unlocked only after the world view has been given back.
void LoadGameViewState::LoadGameViewInitJob(int32_t workerIndex)
{
    m_App.LockEventQueues();
    for (;;)
    {
        const int32_t step = m_iStep.load();
        // The three end values. Any other step leads to one more StartGame call, so a step that
        // leaves m_iStep unchanged is simply repeated.
        if (step == kFinished || step == kFailed || step == kAbandoned)
            break;
        const int32_t count = m_iStepTraceCount.load();
        // A repeated waiting step takes an entry on each pass. When the array is full, further
        // steps go unrecorded but still run.
        if (count < kStepTraceCapacity)
        {
            m_aStepTrace[count] = step;
            // Raised after the entry is written, so CopyStepTrace never counts an entry that is
            // not filled yet.
            m_iStepTraceCount = count + 1;
        }
        StartGame(workerIndex);
    }
    WorldView_GiveBack();
    // Posted only on success; after a failure Tick acts on kFailed instead. The world view is
    // already back by now, so the post-load phase can use it.
    if (m_iStep.load() == kFinished)
        Events::Queue<SequenceEvent::PostLoadBegin>();
    m_App.UnlockEventQueues();
}

// Copies the smaller of the two counts, oldest first: with 5 steps recorded and a capacity of 3 it
// writes 3 and returns 3. It may be called while the job runs.
int32_t LoadGameViewState::CopyStepTrace(int32_t* steps, int32_t capacity) const
{
    const int32_t count = m_iStepTraceCount.load();
    int32_t i = 0;
    for (; i < count && i < capacity; ++i)
        steps[i] = m_aStepTrace[i];
    return i;
}

void LoadGameViewState::SetSleepForTests(SleepFunction sleep)
{
    // Null brings back the real sleep, so the pointer that the waiting steps call is never null.
    s_pSleep.store(sleep ? sleep : &RealSleep);
}

void LoadGameViewState::Fail()
{
    // Status first, step second: kFailed is what ends the job loop and wakes the clean-up in Tick,
    // so the status must already be right when it appears.
    m_iStatus = kStatusFailed;
    m_iStep = kFailed;
}

// Carries out exactly one step, and that step picks its successor by storing m_iStep. End values
// fall to the default and do nothing.
void LoadGameViewState::StartGame(int32_t workerIndex)
{
    switch (m_iStep.load())
    {
    case kTunerFlag:
        m_iStep = kChoosePath;
        if (!Tuner2Listener::IsPeerConnected())
            Tuner2Listener::SetTunerActive(false);
        break;
    case kChoosePath:
        // A load request taken by the saving layer stays active until its stream is opened.
        m_iStep =
            GameCoreSerializer::GetActiveRequestType() == GameCoreSerializer::REQUEST_LOAD ? kBeginReadSave : kContent;
        break;
    case kContent:
        StepContent();
        break;
    case kLogLevels:
        StepLogLevels();
        break;
    case kBeginReadSave:
    {
        const int result = GameCoreSerializer::StartLoad();
        // Only results above kResultPending count as failure here. The final verdict on the stream
        // is read in StepWaitReadSave.
        if (result > GameCoreSerializer::kResultPending)
            FailLoad("could not be opened", result);
        else
            m_iStep = kWaitReadSave;
        break;
    }
    case kWaitReadSave:
        StepWaitReadSave();
        break;
    case kNewGame:
        StepNewGame();
        break;
    case kLoadSavedGame:
        StepLoadSavedGame();
        break;
    case kWaitForArt:
        StepWaitForArt();
        break;
    case kSetupWorldView:
        StepSetupWorldView(workerIndex);
        break;
    default:
        break;
    }
}

// Shared by both paths. A saved game gets here after its configuration was loaded, so the content
// is set up with that configuration in place.
void LoadGameViewState::StepContent()
{
    Automation::UnloadScripts();
    AppModdingFramework* modding = AppModdingFramework::GetInstance();
    if (!modding)
    {
        Fail();
        return;
    }
    GameplayContentConfigureResult configured;
    modding->ConfigureGameContent(configured);
    // Tested before the pending flag: a wait for downloads needs both bits, while a result without
    // success fails at once even if downloads are pending.
    if (!(configured.flags & GameplayContentConfigureResult::kSucceeded))
    {
        Fail();
        return;
    }
    if (configured.flags & GameplayContentConfigureResult::kDownloadsPending)
    {
        // The job comes back to this step; wait a little instead of spinning with the
        // publish locks held.
        if (!m_bWaitLogged)
        {
            m_bWaitLogged = true;
            Platform::LogLinePrintf(kLogName, " Waiting for mod downloads\r\n");
        }
        // m_iStep is still kContent, so the next pass unloads the scripts and configures the
        // content again from the start.
        s_pSleep.load()(kDownloadWaitMs);
        return;
    }
    GameplayContentConfigureResult updated;
    if (modding->UpdateGameContent(updated).flags & GameplayContentConfigureResult::kSucceeded)
        m_iStep = kLogLevels;
    else
        Fail();
}

void LoadGameViewState::StepLogLevels()
{
    const AppHost::Config& options = m_App.GetUserOptions();
    const uint32_t section = AppHost::Config::SectionId("Gameplay");
    if (LogFileSet* logs = LogFileSet::Get())
    {
        for (const LogLevelOption& option : kLogLevelOptions)
        {
            const int32_t value = options.GetInt(section, AppHost::Config::KeyId(option.key));
            const uint32_t id = option.logName ? GameCore::MakeHash(option.logName) : option.fixedId;
            // An option of 0 turns the log off; 2, for example, turns it on at level 2.
            logs->SetFileEnabled(id, value != 0);
            logs->SetFileLevel(id, static_cast<uint32_t>(value));
        }
    }
    m_bGameStarted = true;
    // The loaded stream decides the path, not the request type seen in kChoosePath. A stream left
    // over from an earlier load would therefore send a new game down the saved-game path.
    m_iStep = GameCoreSerializer::GetLoadedStream() ? kLoadSavedGame : kNewGame;
}

void LoadGameViewState::StepNewGame()
{
    Platform::Timer timer;
    timer.Start();
    GameCoreSerializer::ReleaseLoadedStream();
    GameCoreSerializer::Reset();
    FinishGameStart();
    const double seconds = SecondsSince(timer);
    Platform::LogLinePrintf(kLogName, " InitializeNewGame took %.4f seconds\r\n", seconds);
    SendTiming("InitializeNewGame", seconds);
    m_iStep = kWaitForArt;
}

// Order matters: the context is disconnected, configured from the store, handed to the controller,
// started and connected again. The context taken at the top is released at the end; the early exit
// has none to release.
void LoadGameViewState::FinishGameStart()
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    GameCoreController* controller = GameCoreController::Get();
    if (!context)
    {
        Fail();
        return;
    }
    context->Connect(false);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    Data::TypedVariantMap* store = configuration ? configuration->GetRoot() : nullptr;
    // The library's hand-overs are not changes of the players' configuration: change tracking
    // stays off until the game has started.
    ChangeTrackingSuspension hold;
    if (configuration)
        hold = configuration->SuspendChangeTracking();
    // Without a configuration the seed is 0 and the calls below receive a null store.
    context->SetSyncRandomSeed(configuration ? configuration->GetSyncRandomSeed() : 0);
    context->ConfigureGame(store);
    context->ConfigureMap(store);
    context->ConfigurePlayers(store);
    // Sits between ConfigurePlayers and ConfigureFinal, so the final hand-over already includes
    // the assigned colours.
    if (configuration)
        configuration->AssignPlayerColors();
    Events::Queue<SequenceEvent::LoadScreenContentReady>();
    context->ConfigureFinal(store);
    controller->SetGameContext(context);
    GameCoreSerializer::ResetCurrentHeader(u"");
    controller->BeginGame();
    Automation::OnPostGameInitialization(false);
    context->OnGameStarted(false);
    RequestVisibilityForAll(*controller);
    context->Connect(true);
    context->StartGame();
    QueueGameCoreRequest();
    // Ends the suspension explicitly, after the start request is queued, so none of the hand-overs
    // above is tracked as a change.
    hold.Restore();
    context->Release();
}

void LoadGameViewState::StepWaitReadSave()
{
    const uint32_t result = GameCoreSerializer::GetLastResult();
    if (result == GameCoreSerializer::kResultPending)
    {
        // The stream is still on its way: wait a little instead of spinning with the publish
        // locks held.
        s_pSleep.load()(kDownloadWaitMs);
        // The step is unchanged, so the job loop asks again after the sleep.
        return;
    }
    if (result != GameCoreSerializer::kResultOk)
    {
        FailLoad("could not be read", static_cast<int>(result));
        return;
    }
    // Must come before kContent, which configures the mods and content for the game being loaded.
    const int configured = GameCoreSerializer::LoadGameConfiguration(nullptr);
    if (configured != GameCoreSerializer::kResultOk)
    {
        FailLoad("has a damaged configuration", configured);
        return;
    }
    m_iStep = kContent;
}

void LoadGameViewState::FailLoad(const char* what, int result)
{
    Platform::LogLinePrintf(kLogName, " The saved game %s (result %d)\r\n", what, result);
    Fail();
}

void LoadGameViewState::StepLoadSavedGame()
{
    GameCoreController* controller = GameCoreController::Get();
    // Goes through the controller, since the context itself is fetched only once Unserialize has
    // succeeded.
    controller->SetContextConnected(false);
    const int result = GameCoreSerializer::Unserialize(0, nullptr);
    if (result != GameCoreSerializer::kResultOk)
    {
        FailLoad("could not be loaded into the game", result);
        // Each way out of this step releases the stream, because a stream that stayed would steer
        // the next StepLogLevels. Tick can notice kFailed already, but it waits for the job before
        // it releases the stream itself.
        GameCoreSerializer::ReleaseLoadedStream();
        return;
    }
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
    {
        Fail();
        GameCoreSerializer::ReleaseLoadedStream();
        return;
    }
    // A save from before a player had a colour gives him one now, as a new game does.
    if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        configuration->AssignPlayerColors();
    controller->SetGameContext(context);
    controller->BeginGame();
    Automation::OnPostGameInitialization(true);
    // True marks a loaded game; FinishGameStart passes false here and to Automation.
    context->OnGameStarted(true);
    RequestVisibilityForAll(*controller);
    controller->RestoreVisualState();
    controller->SetContextConnected(true);
    QueueGameCoreRequest();
    m_iStep = kWaitForArt;
    GameCoreSerializer::SetAutosaveHousekeepingDone(true);
    context->Release();
    GameCoreSerializer::ReleaseLoadedStream();
}

// Waits twice: first for loads already under way, then for those issued once the art is switched
// to in-game. Without an art manager both waits are skipped, and the times are still logged. Of
// the three timings only the second goes to telemetry.
void LoadGameViewState::StepWaitForArt()
{
    ArtDefManager* art = ArtDefManager::Get();
    Platform::Timer timer;
    timer.Start();
    if (art)
        art->WaitForLoads();
    Platform::LogLinePrintf(kLogName, " Block on asset load took %.4f seconds\r\n", SecondsSince(timer));
    timer.Start();
    if (art)
    {
        art->SetInGame(true);
        art->IssueAllLoads();
        art->WaitForLoads();
    }
    const double assets = SecondsSince(timer);
    Platform::LogLinePrintf(kLogName, " Post-GameCore load took %.4f seconds\r\n", assets);
    SendTiming("Post-GameCore asset load", assets);
    timer.Start();
    if (GameViewState* game = m_App.GetGameViewState())
        game->CreateUIRoots();
    Platform::LogLinePrintf(kLogName, " LoadUI took %.4f seconds\r\n", SecondsSince(timer));
    m_iStep = kSetupWorldView;
}

void LoadGameViewState::StepSetupWorldView(int32_t workerIndex)
{
    Platform::Timer timer;
    timer.Start();
    bool reduced = false;
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        // The context is needed for this one question only and is released at once, before the
        // long set-up.
        reduced = context->WantsReducedPresentation();
        context->Release();
    }
    if (GameViewState* game = m_App.GetGameViewState())
        game->SetupWorldView(static_cast<uint32_t>(workerIndex < 0 ? 0 : workerIndex), reduced ? 3 : 0);
    const double seconds = SecondsSince(timer);
    Platform::LogLinePrintf(kLogName, " GVSStartupGame took %.4f seconds\r\n", seconds);
    SendTiming("GVSStartupGame", seconds);
    m_iStep = kFinished;
}

// All timings share one event name; the stage is told apart by the name of the float field, and
// the session hash ties the events of one run together.
void LoadGameViewState::SendTiming(const char* name, double seconds)
{
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetName(record, "StartupGameTimings");
    Telemetry::EventRecord::SetCategory(record, "Timings");
    Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
    Telemetry::EventRecord::AddFloat(record, name, static_cast<float>(seconds));
    Telemetry::QueueEvent(record);
}

// Tick passes 1 for a completed load and 0 for a failed or aborted one. If the event cannot be
// queued, nothing is reported.
void LoadGameViewState::ReportDone(int32_t result)
{
    if (auto done = Events::Queue<SequenceEvent::LoadGameViewStateDone>())
        done->m_iResult = result;
}

// Drives the post-load phase and the endings. Each unsuccessful ending moves m_iStep to
// kAbandoned, so the next Tick does not report it again.
void LoadGameViewState::Tick(const GameViewFrameInfo& frame)
{
    GameViewState* game = m_App.GetGameViewState();
    if (m_bPostLoadRunning)
    {
        // One slice per Tick. The phase also ends when there is no game view.
        m_bPostLoadRunning = game && game->PostLoadStep(frame);
        if (m_bPostLoadRunning)
            return;
        const double seconds = SecondsSince(m_PostLoadTimer);
        Platform::LogLinePrintf(kLogName, " PostLoadTime: %.4f seconds\r\n", seconds);
        SendTiming("PostLoad", seconds);
        // An exit to the main menu during the phase takes effect only here, after the last
        // post-load step.
        const bool ok = m_iStatus.load() == kRunning;
        if (!ok && game)
            game->Shutdown();
        ReportDone(ok ? 1 : 0);
        if (!ok)
            m_iStep = kAbandoned;
        return;
    }
    const int32_t step = m_iStep.load();
    if (step == kFailed)
    {
        // kFailed is stored while the job is still inside its loop. Waiting lets it give back the
        // world view and unlock the queues before the saved stream and the network game are
        // dropped.
        Platform::JobManager::Wait(&m_JobSet);
        m_iStep = kAbandoned;
        ReportDone(0);
        GameCoreSerializer::ReleaseLoadedStream();
        GameCoreSerializer::Reset();
        NetworkManager::LeaveGame();
    }
    else if (step == kFinished && m_iStatus.load() != kRunning)
    {
        if (game)
            game->Shutdown();
        ReportDone(0);
        m_iStep = kAbandoned;
    }
}
} // namespace App
