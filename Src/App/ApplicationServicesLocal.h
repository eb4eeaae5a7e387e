/*
 * Declares the concrete services object through which shared code reaches the application without
 * including its class. Install and Remove bound the time in which the object may be used. In
 * between, callers go through the base interface, and each override answers from the application
 * or from a static tool class. A new service needs a member in the base class, an override here
 * and its forwarding body.
 */
#pragma once
// The application's filler of ApplicationServices: forwards each member to Vlq6App, and the
// tool hooks to Automation, BenchmarkSystem and Tuner2Listener.
#include "App/GameCoreSupport/Context/ApplicationServices.h"

namespace App
{
// A forward declaration is enough because only a pointer is held here; the full class is needed
// just where the calls are forwarded.
class Vlq6App;

class ApplicationServicesLocal final : public ApplicationServices
{
public:
    // Installed by the application's constructor, removed by its destructor.
    static void Install(Vlq6App* app);
    // Does nothing unless app is the one currently installed, so an application that has been
    // replaced cannot withdraw its successor.
    static void Remove(Vlq6App* app);

    uint32_t GetMainThreadId() const override;
    const AppHost::MachineInfo& GetMachine() const override;
    void GetVersionString(char* out, uint32_t capacity) const override;
    void GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const override;
    bool GetAppRootFullPath(char* buffer, uint32_t capacity) const override;
    std::string GetProductFolder() const override;
    // The four option getters are not const because they give out objects the caller may change.
    AppHost::Config& GetUserOptions() override;
    AppHost::Config& GetAppOptions() override;
    AppHost::Config& GetGraphicsOptions() override;
    AppHost::Config& GetSoundOptions() override;
    bool ApplyOptionChanges() override;
    void ReloadOptions() override;
    bool IsUIResolutionSupported(int32_t width, int32_t height, float scale) const override;
    GraphicsOptions* GetRenderSettings() const override;
    const SelectedGraphicsAdapter& GetGraphicsAdapter() const override;
    InputBindings& GetInputBindings() override;
    // Const covers this services object only; what the returned pointer leads to can still be
    // changed.
    FullTextSearch* GetSearchEngine() const override;
    ConfigurationDatabase* GetConfigurationDatabase() const override;
    GameplayDatabase* GetGameplayDatabase() const override;
    LocalizationDatabase* GetLocalizationDatabase() const override;
    Database::IDatabaseConnection1* GetConfigurationDatabaseConnection() const override;
    Database::IDatabaseConnection1* GetGameplayDatabaseConnection() const override;
    Database::IDatabaseConnection1* GetLocalizationDatabaseConnection() const override;
    SteamStats* GetAchievements() const override;
    const SelectedAdapter& GetSelectedAdapter() const override;
    const DeviceFindings& GetDeviceFindings() const override;
    bool ValidateMSAA(int32_t samples, int32_t quality) const override;
    void SetExitOnClose(bool on) override;
    void RequestQuitWithExitCode(int32_t exitCode) override;
    bool IsGameViewCurrent() const override;
    bool IsLoadGameViewCurrent() const override;
    bool IsInGameView() const override;
    bool IsInGameOrLoading() const override;
    bool IsInMainMenu() const override;
    GameViewServices* GetGameView() const override;
    // Seconds summed by the UI manager, or 0.0 without one.
    double GetUITime() const override;
    bool IsUserSetupWarningSet() const override;
    bool IsAutomationPaused() const override;
    bool IsAutomationActive() const override;
    void RegisterAutomationLuaFunctions(lua_State* state) override;
    void UnloadAutomationScripts() override;
    bool IsBenchmarkMeasuring() const override;
    void RegisterBenchmarkLua(lua_State* mainState, lua_State* thread) override;
    bool IsTunerActive() const override;
    void SetTunerActive(bool active) override;

private:
    // Not owned. Null before Install and after Remove, and most overrides use it unchecked.
    Vlq6App* m_pApp = nullptr;
};
} // namespace App
