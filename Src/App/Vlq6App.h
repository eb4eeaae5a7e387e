#pragma once
// The application object: the one IApplication the program hands to the app host. It owns
// the application-level systems (view states, option stores, databases, search engine, the
// per-frame jobs) and runs the ordered start-up, the per-frame update, the view-state
// switches and the ordered shut-down. Its members are defined in files by job:
// Vlq6App.cpp (object, getters, folders), AppStartup.cpp, AppGUIInit.cpp, AppFrame.cpp,
// AppStates.cpp, AppShutdown.cpp, AppGraphics.cpp, AppDatabase.cpp, Options/AppRuntimeOptions.cpp.
#include "App/Audio/SoundOptionsHost.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Input/InputBindings.h"
#include "App/ViewState.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace AppHost
{
struct HostEvent;
}
namespace Database
{
class IDatabaseConnection1;
}
namespace Platform
{
class JobSet;
struct ExceptionPointers;
} // namespace Platform
class ArtDefManager;
class ArtDefProvider;
class ConfigurationDatabase;
class GameplayDatabase;
class LocalizationDatabase;
class FullTextSearch;
struct GraphicsOptions;
struct SelectedGraphicsAdapter;
struct GameRichPresenceJoinRequested_t;
struct GameLobbyJoinRequested_t;
struct EncryptedAppTicketResponse_t;
namespace SequenceEvent
{
struct SuccessData;
struct StateResultData;
} // namespace SequenceEvent
namespace LocalMachineEvent
{
struct ScreenShotRequestedData;
struct FlagData;
struct UInt32Data;
} // namespace LocalMachineEvent

namespace App
{
class InitScreenState;
class StartupState;
class MainMenuState;
class LoadGameViewState;
class GameViewState;
class AppJobs;
class SteamCallbacks;
class SteamControllerInput;
class SteamStats;
struct TicketCallResult;
struct SystemReport;

// The screenshot a LocalMachineEvent::ScreenShotRequested asked for.
struct ScreenshotRequest
{
    static constexpr uint32_t kNameCapacity = 127; // 126 characters and a terminator
    uint8_t hideUI = 0;
    uint8_t colorKey = 0;
    bool requested = false;
    bool nameTruncated = false;
    char16_t name[kNameCapacity] = {};
};

class Vlq6App final : public AppHost::IApplication, public SoundOptionsHost
{
    friend struct ConsoleCommands;

public:
    enum Flags : uint32_t
    {
        kFlagQuit = 0x1,
        kFlagInitComplete = 0x2,
        kFlagMemoryTracker = 0x40,
        // The user's set-up needs a warning (scripts' CheckUserSetup posts it once).
        kFlagUserSetupWarning = 0x400,
        kFlagDisplayFailed = 0x800,
    };
    static constexpr uint32_t kSystemInitAudio = 0x1;

    Vlq6App();
    ~Vlq6App() override;
    Vlq6App(const Vlq6App&) = delete;
    Vlq6App& operator=(const Vlq6App&) = delete;

    // The one application (null before construction and after destruction).
    static Vlq6App* Get();

    // ---- Program-wide statics and the crash report (AppStatics.cpp, AppCrash.cpp).
    // Creates, in order, what must exist before start-up; calling it again does nothing.
    static void RegisterStatics();
    // Releases them in reverse order (the last thing the program does).
    static void ReleaseStatics();
    static int32_t WriteCrashDumpWithReport(Platform::ExceptionPointers* pointers);
    static char* BuildSystemReport(SystemReport& report);

    // ---- The application interface.
    int32_t PreInit() override;
    int32_t InitialInit() override;
    int32_t GUIInit() override;
    bool HandleEvent(AppHost::HostEvent& event) override;
    void Update(const AppHost::TickInfo& tick) override;
    int32_t GUIShutdown() override;
    void FinalShutdown(int32_t reason) override;
    void ReportError(const char16_t* text, const AppHost::ErrorInfo& error) override;

    // ---- Folders and options (Vlq6App.cpp, Options/AppRuntimeOptions.cpp).
    // "<documents>/My Games/Aurevant VI" (wide, cut to capacity - 1).
    void GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const;
    std::string GetProductFolder() const;
    bool SaveOptionsFile(AppHost::Config& store, const char* fileName);
    bool SaveAppOptions();
    bool SaveSoundOptions() override;
    bool LoadSoundOptions() override;
    bool LoadGraphicsOptions(AppHost::Config& store, bool save);
    void GetVersionString(char* out, uint32_t capacity) const;
    bool GetAppRootFullPath(char* buffer, uint32_t capacity) const;
    bool ApplyOptionChanges();
    void ReloadOptions();
    void ApplyUserOptions();
    // "UIUpscale" + 1, with a non-finite or -1-or-less value taken as 0 (one log line).
    float GetUIScaleOption(const AppHost::Config& store) const;
    // The option's scale times the drawable pixels a window point holds (high DPI).
    float GetUIScaleOfWindow(const AppHost::Config& store) const;

    AppHost::Config& GetAppOptions() { return m_AppOptions; }
    // The process-wide art-definition manager and art provider (null before SetupArtManager).
    static ArtDefManager* GetArtDefManager();
    static ArtDefProvider* GetArtDefProvider();
    AppHost::Config& GetGraphicsOptions() { return m_GraphicsOptions; }
    AppHost::Config& GetSoundOptions() override { return m_SoundOptions; }
    AppHost::Config& GetUserOptions() { return m_UserOptions; }

    // ---- Start-up steps (AppStartup.cpp, AppGraphics.cpp, AppDatabase.cpp).
    bool SetupErrorHandling();
    // Creates "<product>/Dumps" (owner only) and points the crash dumps at it.
    bool UseUserDumpFolder();
    bool DoGraphicsDeviceSelection();
    bool RegisterEvents();
    bool SetupNetworkLobbyService();
    bool SetupFileSystem();
    bool SetupNetwork();
    bool SetupDatabase();
    bool SetupLocalization();
    void SyncStoreLanguage();
    void ReleaseDatabases();
    void RequestAppTicket();
    void OnAppTicketReceived(EncryptedAppTicketResponse_t* response, bool ioFailure);
    const std::string& GetAppTicket() const { return m_AppTicket; }

    // ---- GUI start-up (AppGUIInit.cpp).
    bool SetupGraphics();
    bool SetupUI();
    bool SetupGameStates();
    void RenderFirstFrame();
    bool SetupInput();
    bool SetupAchievements();
    bool LoadModDependencyFiles();
    bool SetupTuner();
    bool SetupAudioAndSerialization(uint32_t systemInitFlags);
    static void AppInitialInit(Vlq6App* app, uint32_t workerIndex, uint32_t systemInitFlags);

    // ---- Frames (AppFrame.cpp).
    void UpdateFrame(float scaledTime, float doublyScaledTime);
    void PublishEvents();
    void LockEventQueues();
    void UnlockEventQueues();
    void ScheduleLuaGarbageCollect();
    // The audio step of a frame (run by the audio job).
    void RunAudioUpdate(float frameTime, float scaledFrameTime);
    bool IsRenderingSuspended() const { return !m_bRendering.load(); }
    // Returns the previous rendering state (true: frames were being rendered).
    bool SetRenderingSuspended(bool suspended) { return m_bRendering.exchange(!suspended); }
    uint64_t GetFrameNumber() const { return m_uFrameNumber; }
    // Screenshot file name for the request: a plain name, or the next free numbered one.
    std::string ChooseScreenshotPath(const std::string& folder, const char16_t* requested);
    void TakeScreenshot();

    // ---- View states and events (AppStates.cpp).
    void HandleGameStateSwap();
    bool SubscribeToEvents();
    void UnsubscribeFromEvents();
    void RequestQuit();
    // Quits with this process exit code (a scripted run's result); the first code given stays.
    void RequestQuitWithExitCode(int32_t exitCode);
    int32_t GetExitCode() const { return m_iExitCode.load(); }
    void GoToMainMenu();
    bool IsInGameView() const;
    // The current state is the load-game state (a game is being loaded).
    bool IsLoadGameViewCurrent() const;
    bool IsInGameOrLoading() const;
    bool IsInMainMenu() const;
    void SetExitOnClose(bool on) { m_bExitOnClose = on; }
    bool GetExitOnClose() const { return m_bExitOnClose; }
    void ExecuteConsoleCommand(const void* consoleInput);
    // What the console's commands set (AppConsole.cpp).
    float GetDebugTimeScale() const { return m_fTimeScale[1]; }
    // Screenshot width, height, MSAA count and quality; 0 keeps the current value.
    const int32_t* GetScreenshotOverrides() const { return m_iScreenshotOverrides; }
    bool IsCommandSetListRequested() const { return m_bDumpCommandSets; }
    bool IsCommandSetLogRequested() const { return m_bRendererDebug; }

    void OnAppInitComplete(const SequenceEvent::SuccessData* data);
    void OnMainMenuStateDone(const SequenceEvent::StateResultData* data);
    void OnLoadGameViewStateDone(const SequenceEvent::StateResultData* data);
    void OnGameViewStateDone(const SequenceEvent::StateResultData* data);
    void OnLoadScreenClose(const void* data);
    void OnStartLoadRequest(const void* data);
    void OnUserConfirmedClose(const void* data);
    void OnScreenShotRequested(const LocalMachineEvent::ScreenShotRequestedData* data);
    void OnArtDefHotload(const LocalMachineEvent::UInt32Data* data);
    void OnArtDefConsumerHotload(const LocalMachineEvent::UInt32Data* data);
    void OnBLPHotload(const LocalMachineEvent::UInt32Data* data);
    void OnUIBLPHotload(const LocalMachineEvent::UInt32Data* data);
    void OnBatchedHotLoad(const void* data);
    void OnSteamOverlayStatusUpdated(const LocalMachineEvent::FlagData* data);
    void OnConsoleInput(const void* data);

    // Store callbacks (delivered by SteamAPI_RunCallbacks).
    static void OnLobbyJoinRequested(GameLobbyJoinRequested_t* callback);
    static void OnRichPresenceJoinRequested(GameRichPresenceJoinRequested_t* callback);
    // "+connect_lobby <1..20 digits>" naming a lobby id; false otherwise.
    static bool ParseConnectLobby(const char* text, uint64_t& lobbyId);

    // ---- Graphics (AppGraphics.cpp).
    void CreateRenderTargets();
    void ReleaseRenderTargets();
    void OnResize(int32_t width, int32_t height);
    // A UI resolution a resize during the init job left for after it.
    void ApplyPendingUIResolution();
    void ApplyUIResolution(bool fullScreen, int32_t width, int32_t height);
    bool IsUIResolutionSupported(int32_t width, int32_t height, float scale) const;
    bool ValidateMSAA(int32_t samples, int32_t quality) const;
    // Alt+Enter and F11: full screen on the desktop's size and back, written to the options.
    void ToggleFullScreen();
    // The options' display mode against the new one; false after a double failure (quit 1).
    bool ApplyResolutionChange(AppHost::Config& currentOptions, AppHost::Config& newOptions,
                               AppHost::Config& currentGraphics, AppHost::Config& newGraphics);
    void StoreResolution(int32_t width, int32_t height, int32_t refreshRate, int32_t windowMode, int32_t currentWidth,
                         int32_t currentHeight, AppHost::Config& options, AppHost::Config& graphics);
    bool HasAdapterFlag400() const { return (m_Adapter.flags & 0x400) != 0; }
    const SelectedAdapter& GetSelectedAdapter() const { return m_Adapter; }
    using DeviceFindings = App::DeviceFindings;
    const DeviceFindings& GetDeviceFindings() const { return m_DeviceFindings; }
    // Tests: the adapter and the findings as graphics set-up would record them.
    void SetDeviceForTests(const SelectedAdapter& adapter, const DeviceFindings& findings)
    {
        m_Adapter = adapter;
        m_DeviceFindings = findings;
    }
    const RenderTargetBlock& GetRenderTargets() const { return m_Targets; }

    // ---- Shut-down (AppShutdown.cpp).
    void ShutdownViewStates();
    bool ShutdownAudio();

    // ---- Getters.
    ConfigurationDatabase* GetConfigurationDatabase() const { return m_pConfigurationDatabase; }
    GameplayDatabase* GetGameplayDatabase() const { return m_pGameplayDatabase; }
    LocalizationDatabase* GetLocalizationDatabase() const { return m_pLocalizationDatabase; }
    Database::IDatabaseConnection1* GetConfigurationDatabaseConnection() const;
    Database::IDatabaseConnection1* GetGameplayDatabaseConnection() const;
    Database::IDatabaseConnection1* GetLocalizationDatabaseConnection() const;
    ViewState* GetCurrentState() const { return m_pCurrentState.load(std::memory_order_acquire); }
    // The thread that runs the frame (the one that constructed the application until
    // InitialInit records it again).
    uint32_t GetMainThreadId() const { return m_uMainThreadId; }
    ViewState* GetPendingState() const { return m_pPendingState; }
    InitScreenState* GetInitScreenState() const { return m_pInitScreenState; }
    StartupState* GetStartupState() const { return m_pStartupState; }
    MainMenuState* GetMainMenuState() const { return m_pMainMenuState; }
    LoadGameViewState* GetLoadGameState() const { return m_pLoadGameState; }
    GameViewState* GetGameViewState() const { return m_pGameViewState; }
    // Tests: a game view state and the current state, neither owned; the test sets both back
    // to null before it destroys them.
    void SetGameViewForTests(GameViewState* game, ViewState* current)
    {
        m_pGameViewState = game;
        m_pCurrentState = current;
    }
    // The store's achievements and statistics object, null before GUI start-up made it.
    SteamStats* GetAchievements() const { return m_pAchievements.get(); }
    // The full-text search engine that scripts fill and query, null before GUI start-up made it.
    FullTextSearch* GetSearchEngine() const { return m_pSearch; }
    void StartSearchEngine();
    void StopSearchEngine();
    uint32_t GetFlags() const { return m_uFlags.load(); }
    void SetUserSetupWarning(bool on)
    {
        if (on)
            m_uFlags |= kFlagUserSetupWarning;
        else
            m_uFlags &= ~uint32_t(kFlagUserSetupWarning);
    }
    uint32_t GetSystemInitFlags() const { return m_uSystemInitFlags; }
    uint32_t GetLoadGameTickInterval() const { return m_uLoadGameTickInterval; }
    bool IsKeyboardSwallowed() const { return m_bSwallowKeyboard; }
    InputBindings& GetInputBindings() { return m_InputBindings; }
    const ScreenshotRequest& GetScreenshotRequest() const { return m_Screenshot; }
    GraphicsOptions* GetRenderSettings() const { return m_pRenderSettings.get(); }
    // The selected adapter's rated record (all zero before device selection).
    const SelectedGraphicsAdapter& GetGraphicsAdapter() const;
    // "-AcceptEULA" was on the command line.
    bool IsEULAAcceptedOnCommandLine() const { return m_bAcceptEULA; }

private:
    void RunLuaGarbageCollect();
    void UpdateNoRenderStatistics(float scaledTime);
    bool IsArgumentPresent(const char* argument) const;
    void ApplyHotload(int kind, uint32_t id);
    bool MountCatalogs(const char* assetRoot);
    // Renderer glue (AppGraphics.cpp).
    void RendererSyncStep();
    void RenderFrame();
    bool PresentFrame();
    void AdvanceRendererFrame();
    bool IsRendererFullScreen() const;
    // The "Screenshot" target as a TGA file image (alpha 255); false when nothing was read.
    bool EncodeScreenshot(std::string& tga, bool gradingTable);
    void PrepareScreenshotTargets();
    void ReleaseScreenshotTargets();
    void SendGraphicsOptionsTelemetry();
    void SendPresentFailTelemetry();
    // The renderer takes the host's mode changes, resizes and activation changes while it runs.
    void InstallDisplayHooks(bool installed);
    void SceneSupportFrameStep();
    void SetRefreshRateSetting(int32_t refreshRate);
    void DumpCommandSets();
    void RunRendererDebugAction();
    void MovieTick();
    // Art, search, modding, movies and models.
    void SetupArtManager();
    void RegisterUIArt();
    void IssueArtLoads(bool wait);
    void ShutdownArt();
    void FinishArtLoads();
    void ReleaseSceneResources();
    void ShutdownRenderer();
    void StartMovies();
    void StopMovies();
    bool StartModelKit();
    bool SetupModelSerialization();
    // Audio glue.
    bool SetupAudio(uint32_t systemInitFlags);
    void StopAudio();
    void AudioFocus(bool gained);
    void AddCatalogRoot(const char* root, uint32_t mode, const char16_t* exclusions);

    bool m_bExitOnClose = false;
    StartupState* m_pStartupState = nullptr;
    InitScreenState* m_pInitScreenState = nullptr;
    MainMenuState* m_pMainMenuState = nullptr;
    LoadGameViewState* m_pLoadGameState = nullptr;
    GameViewState* m_pGameViewState = nullptr;
    std::unique_ptr<GraphicsOptions> m_pRenderSettings;
    std::atomic<uint32_t> m_uFlags{0};
    std::atomic<int32_t> m_iExitCode{0};
    std::atomic<bool> m_bExitCodeSet{false};
    uint32_t m_uSystemInitFlags = 0xFFFFFFFFu;
    uint32_t m_uMainThreadId = 0;
    uint32_t m_uLoadGameTickInterval = 0;
    std::atomic<bool> m_bRendering{false};
    bool m_bSwallowKeyboard = false;
    int32_t m_iOverlayCountdown = 0;
    bool m_bAcceptEULA = false;
    AppHost::Config m_AppOptions;
    AppHost::Config m_GraphicsOptions;
    struct WindowedMode
    {
        int32_t mode = 0;
        int32_t width = 0;
        int32_t height = 0;
    } m_windowedBeforeFullScreen;
    AppHost::Config m_SoundOptions;
    AppHost::Config m_UserOptions;
    ViewState* m_pPendingState = nullptr;
    InputBindings m_InputBindings;
    std::unique_ptr<SteamControllerInput> m_pControllerInput;
    std::unique_ptr<SteamStats> m_pAchievements;
    // Swapped by the main thread; jobs (the audio update) ask whether the game view is current.
    std::atomic<ViewState*> m_pCurrentState{nullptr};
    std::string m_AppTicket;
    std::unique_ptr<SteamCallbacks> m_pStoreCallbacks;
    std::unique_ptr<TicketCallResult> m_pTicketResult;
    bool m_bEventsRegistered = false;
    bool m_bFileSystemStarted = false;
    ConfigurationDatabase* m_pConfigurationDatabase = nullptr;
    GameplayDatabase* m_pGameplayDatabase = nullptr;
    LocalizationDatabase* m_pLocalizationDatabase = nullptr;
    FullTextSearch* m_pSearch = nullptr;
    float m_fTimeScale[2] = {1.0f, 1.0f};
    float m_fNoRenderCount = 0.0f;
    float m_fNoRenderMin = 4000000.0f;
    float m_fNoRenderMax = -4000000.0f;
    float m_fNoRenderTime = 0.0f;
    bool m_bDumpCommandSets = false;
    bool m_bRendererDebug = false;
    int32_t m_iScreenshotOverrides[4] = {};
    RenderTargetBlock m_Targets{};
    ScreenshotRequest m_Screenshot;
    uint32_t m_uScreenshotCounter = 0;
    uint32_t m_uChangelist = 0;
    uint64_t m_uFrameNumber = 0;
    SelectedAdapter m_Adapter;
    std::unique_ptr<SelectedGraphicsAdapter> m_pGraphicsAdapter; // the rated record of m_Adapter
    int32_t m_iCurrentWidth = 0;                                 // the resolution in use
    int32_t m_iCurrentHeight = 0;
    std::unique_ptr<AppJobs> m_pJobs;
    DeviceFindings m_DeviceFindings;
};
} // namespace App
