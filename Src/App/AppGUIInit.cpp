// Vlq6App: GUIInit and its steps, the asynchronous "AppInitialInit" job, audio and model
// start-up.
#include "App/Modding/AppModdingFramework.h"
#include "App/Vlq6App.h"

#include "App/AppJobs.h"
#include "App/AppUI.h"
#include "App/AppUIManager.h"
#include "App/Applet/ArxApplet.h"
#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameViewState/GameViewState.h"
#include "App/InitScreenState.h"
#include "App/Input/DefaultBindings.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/Network/NetworkManager.h"
#include "App/Options/AppOptions.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Store/SteamControllerInput.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/StartupState.h"
#include "App/Tuner/GameCore_TunerScripts.h"
#include "App/Tuner/Kitvault_Listener.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Tuner/TunerPeerPolicy.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/WorldView/GraphicsRegistrations.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"
#include "Window/Display.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace App
{
namespace
{
// Brings the application from a created window to a running first state, then leaves the slower
// loading to a job. GUIInit runs the steps in a fixed order on the calling thread: graphics, UI,
// game states and a first frame come before input, scripting, modding and the tuner. Its last act
// is to queue the job that ends up in AppInitialInit on a worker, where audio, model start-up, the
// game view and art loads follow. The two sides share the Vlq6App object and its AppJobs block,
// and the job reports back through the initDone flag and an AppInitComplete event.
void StartupLine(const char* text)
{
    // The text is passed as an argument to "%s" rather than as the format, so a percent sign in it
    // is printed as it stands.
    Platform::LogLinePrintf(u"Startup.log", "%s", text);
}

// Takes a callable whose result converts to bool. The name is logged before the call, so if the
// process stops inside a step, the last "Running" line tells which one. It only logs and returns
// the result; whether a failure ends the start-up is up to the caller.
template <typename Step> bool RunStep(const char* name, Step step)
{
    Platform::LogLinePrintf(u"Startup.log", " Running %s ...\r\n", name);
    if (step())
        return true;
    Platform::LogLinePrintf(u"Startup.log", " %s failed.\r\n", name);
    return false;
}

int32_t Option(const AppHost::Config& store, const char* section, const char* key)
{
    return store.GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}

// Handed to the colour tables as a function pointer, so the connection is looked up when they call
// it. Gives null when there is no application object.
Database::IDatabaseConnection1* GameplayConnection()
{
    Vlq6App* app = Vlq6App::Get();
    return app ? app->GetGameplayDatabaseConnection() : nullptr;
}
} // namespace

// Returns 0 on success and 1 when graphics, input or the tuner fails. The results of the other
// steps are logged but not acted on. On a return of 1 the job has not been queued and initSpawned
// is untouched.
int32_t Vlq6App::GUIInit()
{
    StartupLine(" Vlq6App::GUIInit start.\r\n");
    // The graphics modules' entries in the message factory and the strategic view's tables,
    // before anything can read them.
    Graphics_RegisterStartupEntries();
    if (!RunStep("SetupGraphics()", [this] { return SetupGraphics(); }))
        return 1;
    // SetupArtManager's result is not used: the lambda returns true, so this step can never be
    // logged as failed.
    RunStep("SetupArtManager()", [this] {
        SetupArtManager();
        return true;
    });
    RunStep("SetupUI()", [this] { return SetupUI(); });
    RunStep("SubscribeToEvents()", [this] { return SubscribeToEvents(); });
    RunStep("SetupGameStates()", [this] { return SetupGameStates(); });
    // Needs the render targets from SetupGraphics, the UI from SetupUI and the current state begun
    // by SetupGameStates, so it cannot move above them.
    RenderFirstFrame();
    if (!RunStep("SetupInput()", [this] { return SetupInput(); }))
        return 1;
    StartupLine(" Starting search engine.\r\n");
    StartSearchEngine();
    StartupLine(" Setting up achievements.\r\n");
    SetupAchievements();
    StartupLine(" Setting up scripting.\r\n");
    AppLuaScriptSystem::Create();
    StartupLine(" Setting up modding.\r\n");
    AppModdingFramework::CreateInstance();
    if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        configuration->RebuildModLists();
    LoadModDependencyFiles();
    // Player colours resolve their colour names through the colour table: it loads first.
    Colors::Initialize(&GameplayConnection);
    PlayerColors::Initialize(&GameplayConnection);
    if (!RunStep("SetupTuner()", [this] { return SetupTuner(); }))
        return 1;
    Automation::ParseCommandLine(m_machine.argumentCount, m_machine.argumentVector);

    StartupLine(" Spawning async init job.\r\n");
    // The job's fields must be filled before AddJob, because a worker may begin Execute at once.
    // The name also replaces the placeholder set by the job's constructor, and the descriptor
    // holding it is passed to AddJob.
    m_pJobs->initJob.app = this;
    m_pJobs->initJob.systemInitFlags = m_uSystemInitFlags;
    m_pJobs->initJob.m_descriptor.name = "AppInitialInit";
    // The job loads the world view; the debug overlays keep off it until the job gives it back.
    WorldView_LendToJob();
    Platform::JobManager::AddJob(&m_pJobs->initJob, &m_pJobs->initSet, m_pJobs->initJob.m_descriptor);
    m_pJobs->initSpawned = true;
    StartupLine(" Vlq6App::GUIInit end.\r\n");
    return 0;
}

// The option holds the enlargement above normal size, so 0 gives a scale of 1.0, 0.5 gives 1.5 and
// -0.25 gives 0.75. A value of -1 or less, an infinity or a NaN is logged and gives 1.0.
float Vlq6App::GetUIScaleOption(const AppHost::Config& store) const
{
    const double value = store.GetFloat(AppHost::Config::SectionId("Video"), AppHost::Config::KeyId("UIUpscale"));
    if (!std::isfinite(value) || value <= -1.0)
    {
        // A hand-edited value that would give a scale of 0 or below is taken as 0.
        Platform::LogLinePrintf(u"Startup.log", " UIUpscale %f is out of range; using 0.\r\n", value);
        return 1.0f;
    }
    return static_cast<float>(value + 1.0);
}

// Multiplies the user's scale by the window's drawable scale: an option of 0.5 on a window with
// drawable scale 2 gives 3.0.
float Vlq6App::GetUIScaleOfWindow(const AppHost::Config& store) const
{
    return GetUIScaleOption(store) * Window::GetDrawableScale(m_machine.mainWindow);
}

bool Vlq6App::SetupUI()
{
    // The size of the render targets is preferred; the configured size stands in while a target
    // dimension is not positive. Width and height are chosen independently.
    const int32_t width = m_Targets.width > 0 ? m_Targets.width : m_settings.renderWidth;
    const int32_t height = m_Targets.height > 0 ? m_Targets.height : m_settings.renderHeight;
    float scale = GetUIScaleOfWindow(m_AppOptions);
    // A scale too large or small for this size is dropped altogether for 1.0, not reduced to the
    // nearest one that fits.
    if (!IsUIResolutionSupported(width, height, scale))
        scale = 1.0f;
    CreateUI(width, height, scale, m_machine.maximumTouchPoints, m_machine.inputDeviceFlags, m_machine.mainWindow);
    AppUIManager::ApplyAppOptions(Option(m_AppOptions, "Language", "EnableSubtitles"));
    RegisterUIArt();

    // The options are declared first, then read from the file into the store, and only then taken
    // over by UserConfiguration. The network manager refreshes its user settings after that.
    UserConfiguration::DeclareUserOptions(m_UserOptions);
    LoadOptionsFile(m_UserOptions, GetProductFolder(), "UserOptions.txt", &m_machine);
    UserConfiguration::Get()->Initialize();
    UserConfiguration::Get()->LoadOptions(m_UserOptions);
    if (NetworkManager* manager = NetworkManager::Get())
    {
        manager->RefreshUserSettings();
        manager->SetMessageLogging();
    }
    if (m_UserOptions.GetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("ClipCursor ")) == 2)
        SetUICursorClip(true);
    // The levels add up: 1 turns on the event log, 2 or more turns on its detail as well, and 0 or
    // less leaves both calls out.
    const int32_t eventLog = Option(m_AppOptions, "Debug", "EnableGameCoreEventLog");
    if (eventLog > 0)
        EventSystem_GameCore::SetEventLog(true);
    if (eventLog > 1)
        EventSystem_GameCore::SetEventLogDetail(true);

    // The states' scripts are queued to the UI's debug console from now on.
    static const ViewState::ConsoleSink sink{
        [](const char* line, uint32_t length, void*) { QueueConsoleCommand(line, length); },
        [](const char* text, void*) { PostUILogLine(text); }, nullptr};
    // Only the address of the sink is handed over, which is why it is a static and outlives this
    // call.
    ViewState::SetConsoleSink(&sink);
    return true;
}

// Creates the states and makes the init screen current. Begin comes last, so the other state
// objects already exist when the first state starts running.
bool Vlq6App::SetupGameStates()
{
    m_pInitScreenState = new InitScreenState();
    // Adds the flag to those the state already has instead of replacing them.
    m_pInitScreenState->SetFlags(m_pInitScreenState->GetFlags() | ViewState::kFlagOwnsUIContext);
    m_pStartupState = new StartupState(*this);
    m_pMainMenuState = new MainMenuState(*this);
    m_pLoadGameState = new LoadGameViewState(*this);
    m_pGameViewState = new GameViewState();
    m_pCurrentState = m_pInitScreenState;
    m_pPendingState = nullptr;
    GetCurrentState()->Begin();
    return true;
}

void Vlq6App::RenderFirstFrame()
{
    UIUpdateJob(0.0f, true, m_Targets);
    UIPostRender();
    RenderFrame();
    // A failed present does not stop GUIInit, as this method returns nothing. It is recorded in
    // m_uFlags with the quit flag, and the renderer's frame still advances.
    if (!PresentFrame())
    {
        m_uFlags |= kFlagDisplayFailed | kFlagQuit;
        SendPresentFailTelemetry();
    }
    AdvanceRendererFrame();
}

bool Vlq6App::SetupInput()
{
    // The bindings are set up before the controller input is constructed on them.
    SetupInputBindings(m_InputBindings, Platform::Utf8ToUtf16(GetProductFolder()));
    m_pControllerInput = std::make_unique<SteamControllerInput>(m_InputBindings);
    return true;
}

bool Vlq6App::SetupAchievements()
{
    m_pAchievements = std::make_unique<SteamStats>();
    return true;
}

// Both listeners are prepared and the Lua callbacks installed whatever the option says;
// EnableTuner only decides whether they start on an address.
bool Vlq6App::SetupTuner()
{
    StartupLine(" Setting up tuner.\r\n");
    Tuner2Listener::Get()->Prepare();
    KitvaultListener::Get()->Prepare();
    Tuner2Listener::Get()->InstallLuaCallbacks();
    if (Option(m_AppOptions, "Debug", "EnableTuner") != 0)
    {
        const char* host = "localhost";
        // Starts at 1 to pass over the program name. The first "-TunerIP" ends the search, and if
        // it is the last argument, with no value after it, the host stays "localhost".
        for (int32_t i = 1; i < m_machine.argumentCount; ++i)
        {
            if (std::strcmp(m_machine.argumentVector[i], "-TunerIP") == 0)
            {
                if (i + 1 < m_machine.argumentCount)
                    host = m_machine.argumentVector[i + 1];
                break;
            }
        }
        // Another host than loopback only with the remote-access token.
        std::string reason;
        const std::string bound = TunerPeerPolicy::FromEnvironment().BindHost(host, reason);
        if (!reason.empty())
            StartupLine((" " + reason + "\r\n").c_str());
        // Points into the string named bound, which must therefore live until both addresses below
        // are formatted.
        host = bound.c_str();
        char address[300];
        std::snprintf(address, sizeof address, "%s:%d", host, 4318);
        Tuner2Listener::Get()->Start(address);
        std::snprintf(address, sizeof address, "%s:%d", host, 4319);
        KitvaultListener::Get()->Start(address);
    }
    GameCore::NotifyTunerEnabled();
    return true;
}

void AppInitialInitJob::Execute(int32_t workerIndex)
{
    Vlq6App::AppInitialInit(app, static_cast<uint32_t>(workerIndex), systemInitFlags);
}

// Runs on a worker thread. A failure in audio or serialization does not cut the job short: the
// remaining steps still run, the world view is still given back, and the result travels only in
// the event at the end.
void Vlq6App::AppInitialInit(Vlq6App* app, uint32_t workerIndex, uint32_t systemInitFlags)
{
    LoadDebugContext();
    const bool success = app->SetupAudioAndSerialization(systemInitFlags);
    app->StartMovies();
    BenchmarkSystem::ParseCommandLine(app->m_machine.argumentCount, app->m_machine.argumentVector);
    if (GameViewState* game = app->m_pGameViewState)
    {
        const double option = app->m_UserOptions.GetFloat(AppHost::Config::SectionId("Gameplay"),
                                                          AppHost::Config::KeyId("CameraLookAtTimeScale"));
        // Caps the value at 50: 12.5 passes through, 80 becomes 50. The comparison is written so
        // that a NaN, for which it is false, also gives 50.
        const float lookAt = option <= 50.0 ? Platform::NarrowToFloat(option) : 50.0f;
        game->SetupGameView(workerIndex, lookAt, app->m_pRenderSettings.get());
        game->RunCommandLineScript(app->m_machine.argumentCount, app->m_machine.argumentVector);
        game->SetupCamera();
    }
    // The argument is the inverse of the option: true when background art loading is switched off.
    app->IssueArtLoads(Option(app->m_AppOptions, "Debug", "EnableBackgroundArtLoading") == 0);
    WorldView_GiveBack();
    // Set after the last use of the UI and the world view. The release order makes the job's
    // earlier writes visible to a thread that reads true with acquire order.
    app->m_pJobs->initDone.store(true, std::memory_order_release);
    // Queued under the Sequencer's lock word, which the reservation holds until it commits.
    if (auto done = Events::Queue<SequenceEvent::AppInitComplete>())
        done->m_bSucceeded = success ? 1 : 0;
}

// Stops at the first failure, so the model kit is not started without audio, nor serialization set
// up without the model kit.
bool Vlq6App::SetupAudioAndSerialization(uint32_t systemInitFlags)
{
    if (!RunStep("SetupAudio(uiSystemInitFlags)", [this, systemInitFlags] { return SetupAudio(systemInitFlags); }))
        return false;
    if (!RunStep("Granny::Initialize()", [this] { return StartModelKit(); }))
        return false;
    return RunStep("SetupBinarySerialization()", [this] { return SetupModelSerialization(); });
}
} // namespace App
