// Vlq6App: GUIShutdown and FinalShutdown, each the reverse of what start-up brought up.
#include "App/Modding/AppModdingFramework.h"
#include "App/Vlq6App.h"

#include "App/AppJobs.h"
#include "App/AppUI.h"
#include "App/Applet/ArxApplet.h"
#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Saves/GameCore_ApplicationSupport.h"
#include "App/GameViewState/GameViewState.h"
#include "App/InitScreenState.h"
#include "App/LoadGameViewState/LoadGameViewState.h"
#include "App/MainMenuState.h"
#include "App/Network/NetworkManager.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Store/SteamControllerInput.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/StartupState.h"
#include "App/SteamCallbacks.h"
#include "App/Tuner/GameCore_TunerScripts.h"
#include "App/Tuner/Kitvault_Listener.h"
#include "App/Tuner/Tuner2Listener.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Localization/Localization.h"
#include "Network/SocketRegistry.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

namespace App
{
int32_t Vlq6App::GUIShutdown()
{
    StopMovies();
    // A game still loading unloads and loads the automation scripts and the benchmark on the load
    // state's job: that job ends before they shut down.
    if (m_pLoadGameState)
        m_pLoadGameState->WaitForJob();
    Automation::Shutdown();
    // A benchmark the run did not see to its end (a script done first) still has its panels.
    BenchmarkSystem::Shutdown();
    GameCore::UnloadAllTunerScripts();
    if (m_AppOptions.GetInt(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId("EnableTuner")) != 0)
    {
        Tuner2Listener::Get()->Shutdown();
        KitvaultListener::Get()->Shutdown();
    }
    m_pControllerInput.reset();
    if (m_pJobs->audioSpawned)
        Platform::JobManager::Wait(&m_pJobs->audioSet);
    if (m_pJobs->initSpawned)
        Platform::JobManager::Wait(&m_pJobs->initSet);
    if (m_pJobs->luaSpawned)
        Platform::JobManager::Wait(&m_pJobs->luaSet);
    m_pJobs->audioSpawned = m_pJobs->initSpawned = m_pJobs->luaSpawned = false;
    Platform::StandInTrace::Record("Vlq6App", "WaitJobSets");
    FinishArtLoads();
    ShutdownViewStates();
    Platform::StandInTrace::Record("Vlq6App", "ShutdownViewStates");
    ShutdownAudio();
    UnsubscribeFromEvents();
    Platform::StandInTrace::Record("Vlq6App", "UnsubscribeFromEvents");
    if (HasUI())
    {
        UnloadDebugContext();
        DestroyUI();
    }
    ViewState::SetConsoleSink(nullptr);
    ReleaseUITextures();
    ShutdownArt();
    ReleaseSceneResources();
    ReleaseRenderTargets();
    m_Targets.colorFormat = m_Targets.depthFormat = m_Targets.width = m_Targets.height = 0;
    m_Targets.msaaSamples = m_Targets.msaaQuality = 0;
    ShutdownRenderer();
    PlayerColors::Shutdown();
    Platform::StandInTrace::Record("PlayerColors", "Shutdown");
    Colors::Shutdown();
    Platform::StandInTrace::Record("Colors", "Shutdown");
    AppModdingFramework::DestroyInstance();
    AppLuaScriptSystem::Delete();
    StopSearchEngine();
    if (m_uFlags.load() & kFlagDisplayFailed)
        AppHost::ShowErrorMessage(
            u"Display device has failed. Please ensure your display drivers are up to date. Exiting.");
    return 0;
}

void Vlq6App::ShutdownViewStates()
{
    // A game still loading sets the world view up on the load state's job: the job ends first,
    // or it would set the world view (and its effects' particle definitions, which lie in the
    // art's packages) up again after the world view was shut down, to outlive the art.
    if (m_pLoadGameState)
        m_pLoadGameState->WaitForJob();
    if (m_pGameViewState)
    {
        m_pGameViewState->Shutdown();
        m_pGameViewState->ShutdownWorldView();
    }
    delete m_pInitScreenState;
    m_pInitScreenState = nullptr;
    delete m_pStartupState;
    m_pStartupState = nullptr;
    delete m_pMainMenuState;
    m_pMainMenuState = nullptr;
    delete m_pLoadGameState;
    m_pLoadGameState = nullptr;
    delete m_pGameViewState;
    m_pGameViewState = nullptr;
    m_pCurrentState = nullptr;
    m_pPendingState = nullptr;
}

bool Vlq6App::ShutdownAudio()
{
    // Events queued while audio stops go to instance 0.
    uint32_t* instances[4] = {&g_EventSystemSequencer.m_uCurrentInstance, &g_EventSystemNonSerial.m_uCurrentInstance,
                              &g_EventSystemSerial.m_uCurrentInstance, &g_EventSystemLocalMachine.m_uCurrentInstance};
    uint32_t saved[4];
    for (int i = 0; i < 4; ++i)
    {
        saved[i] = *instances[i];
        *instances[i] = 0;
    }
    if (m_uSystemInitFlags & kSystemInitAudio)
        StopAudio();
    ArxApplet::Get()->Reset();
    for (int i = 0; i < 4; ++i)
        *instances[i] = saved[i];
    return true;
}

void Vlq6App::FinalShutdown(int32_t reason)
{
    if (reason != 0)
        ShutdownArt();
    GameCore::ShutdownApplicationSupport();
    // The platform layers keep no trace of their own; the steps are recorded here so the
    // whole shut-down order shows in one trace.
    Localization::Shutdown();
    Platform::StandInTrace::Record("Vlq6App", "ShutdownLocalization");
    ReleaseDatabases();
    OmbrelLiveClient::Shutdown();
    if (m_bEventsRegistered)
    {
        Platform::LogLinePrintf(u"Startup.log", "Max size of g_EventSystemSerial's publish queue = %d\r\n",
                                static_cast<int>(g_EventSystemSerial.m_Queue.m_uLargest));
        Platform::LogLinePrintf(u"Startup.log", "Max size of g_EventSystemGameCore's publish queue = %d\r\n",
                                static_cast<int>(g_EventSystemGameCore.m_Queue.m_uLargest));
        Platform::LogLinePrintf(u"Startup.log", "Max size of g_EventSystemLocalMachine's publish queue = %d\r\n",
                                static_cast<int>(g_EventSystemLocalMachine.m_Queue.m_uLargest));
    }
    Network::Shutdown();
    Platform::StandInTrace::Record("Vlq6App", "StopSockets");
    if (m_bFileSystemStarted)
    {
        FileSystem::CatalogManager::Shutdown();
        FileSystem::CatalogManager::ShutdownNameTables();
        m_bFileSystemStarted = false;
        Platform::StandInTrace::Record("Vlq6App", "ReleaseFileSystem");
    }
    // Nothing of the application is left after this: the store, its callbacks and the
    // event systems' tables go too.
    m_pTicketResult.reset();
    m_pStoreCallbacks.reset();
    NetworkManager::Destroy();
    if (m_bEventsRegistered)
    {
        Events::DestroySystems();
        m_bEventsRegistered = false;
    }
    Platform::StandInTrace::Record("Vlq6App", reason == 0   ? "FinalShutdown 0"
                                              : reason == 1 ? "FinalShutdown 1"
                                              : reason == 2 ? "FinalShutdown 2"
                                                            : "FinalShutdown 3");
}
} // namespace App
