#pragma once
// What the libraries below the application read of it: its folders, version, options,
// databases, main thread and which view state is current. The application installs its
// filler for its whole life, so Get() is non-null exactly while the application exists and
// code that runs without it (tools, tests) answers as it does with no application.
#include <cstdint>
#include <string>

namespace AppHost
{
class Config;
struct MachineInfo;
} // namespace AppHost
namespace Database
{
class IDatabaseConnection1;
} // namespace Database
class ConfigurationDatabase;
class FullTextSearch;
class GameplayDatabase;
class LocalizationDatabase;
struct GraphicsOptions;
struct SelectedGraphicsAdapter;
struct lua_State;

namespace App
{
class GameViewServices;
class InputBindings;
class SteamStats;

// The adapter the application runs on (a copy of the scene-support layer's record).
struct SelectedAdapter
{
    std::string description;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t flags = 0; // 0x80 limited display, 0x100 frame-capped, 0x200, 0x400
    uint64_t index = 0; // enumeration index, 0 = the primary adapter
    std::string driverVersion;
};

// What graphics set-up found about the device, as scripts read it.
struct DeviceFindings
{
    int32_t maxMsaaCount = 0; // the highest MSAA sample count recorded
    bool unknownDevice = false;
    bool outdatedDriver = false;
};

class ApplicationServices
{
public:
    // The installed filler, or null.
    static ApplicationServices* Get();
    // Installs `services` (null removes the one installed); the caller keeps it alive.
    static void Install(ApplicationServices* services);

    // The thread that runs the frame.
    virtual uint32_t GetMainThreadId() const = 0;
    // What the host found of the machine (folders, file version, ...).
    virtual const AppHost::MachineInfo& GetMachine() const = 0;
    virtual void GetVersionString(char* out, uint32_t capacity) const = 0;
    virtual void GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const = 0;
    virtual bool GetAppRootFullPath(char* buffer, uint32_t capacity) const = 0;
    // The product folder below the documents folder ("" before the host found it).
    virtual std::string GetProductFolder() const = 0;
    virtual AppHost::Config& GetUserOptions() = 0;
    virtual AppHost::Config& GetAppOptions() = 0;
    virtual AppHost::Config& GetGraphicsOptions() = 0;
    virtual AppHost::Config& GetSoundOptions() = 0;
    // Applies the changed options (false when a change could not be applied).
    virtual bool ApplyOptionChanges() = 0;
    virtual void ReloadOptions() = 0;
    virtual bool IsUIResolutionSupported(int32_t width, int32_t height, float scale) const = 0;
    // The renderer's settings, null before the renderer started.
    virtual GraphicsOptions* GetRenderSettings() const = 0;
    // The selected adapter's rated record, which the graphics options are read against.
    virtual const SelectedGraphicsAdapter& GetGraphicsAdapter() const = 0;
    virtual InputBindings& GetInputBindings() = 0;
    // The full-text search engine, null without one.
    virtual FullTextSearch* GetSearchEngine() const = 0;
    virtual ConfigurationDatabase* GetConfigurationDatabase() const = 0;
    virtual GameplayDatabase* GetGameplayDatabase() const = 0;
    virtual LocalizationDatabase* GetLocalizationDatabase() const = 0;
    virtual Database::IDatabaseConnection1* GetConfigurationDatabaseConnection() const = 0;
    virtual Database::IDatabaseConnection1* GetGameplayDatabaseConnection() const = 0;
    virtual Database::IDatabaseConnection1* GetLocalizationDatabaseConnection() const = 0;
    virtual SteamStats* GetAchievements() const = 0;
    virtual const SelectedAdapter& GetSelectedAdapter() const = 0;
    virtual const DeviceFindings& GetDeviceFindings() const = 0;
    virtual bool ValidateMSAA(int32_t samples, int32_t quality) const = 0;
    virtual void SetExitOnClose(bool on) = 0;
    // Ends the program at the next frame with that exit code (the first code asked for stays).
    virtual void RequestQuitWithExitCode(int32_t exitCode) = 0;

    // The game view exists and is the current state (not merely a game that is loading).
    virtual bool IsGameViewCurrent() const = 0;
    virtual bool IsLoadGameViewCurrent() const = 0;
    // The game view is current, or the load-game state is and its game has started.
    virtual bool IsInGameView() const = 0;
    // The game view or the load-game state is current.
    virtual bool IsInGameOrLoading() const = 0;
    virtual bool IsInMainMenu() const = 0;
    // The game view state (whether or not it is current), or null before it exists.
    virtual GameViewServices* GetGameView() const = 0;
    // Seconds the application's UI manager has been updated for; 0 without one.
    virtual double GetUITime() const = 0;
    // The start found something wrong with the user's set-up that the UI should show.
    virtual bool IsUserSetupWarningSet() const = 0;

    // The tools: automation, the benchmark and the tuner.
    // An automation script holds the game-core updates.
    virtual bool IsAutomationPaused() const = 0;
    // The automation harness runs (it seats players itself).
    virtual bool IsAutomationActive() const { return false; }
    // Fills the table on top of the stack with the automation functions.
    virtual void RegisterAutomationLuaFunctions(lua_State* state) = 0;
    virtual void UnloadAutomationScripts() = 0;
    // A benchmark run is measuring (saving is off meanwhile).
    virtual bool IsBenchmarkMeasuring() const = 0;
    virtual void RegisterBenchmarkLua(lua_State* mainState, lua_State* thread) = 0;
    virtual bool IsTunerActive() const = 0;
    virtual void SetTunerActive(bool active) = 0;

protected:
    ~ApplicationServices() = default;
};
} // namespace App
