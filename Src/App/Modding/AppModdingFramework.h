#pragma once
// The application's side of modding: one object per process that embeds the modding framework,
// gives it the application's logger and services, prepares the mods folders, repairs the
// enabled set at start-up and loads the gameplay library for the first time.
//
// The content runs (ConfigureGameContent, UpdateGameContent) are still a stand-in: there are no
// content handlers yet, so configuring succeeds and updating keeps the library loaded at
// start-up. Tests can script failures and rounds of pending mod downloads. The runs are
// recorded in Platform::StandInTrace.
#include <cstdint>
#include <memory>
#include <vector>

class GameCoreConfiguration;

namespace Modding
{
class Framework;
}

class AppModdingFramework
{
public:
    // Start-up never fails as a whole: each failed step skips only what depends on it.
    static bool CreateInstance();
    static void DestroyInstance();
    static AppModdingFramework* GetInstance();

    // The instance's framework (or the one a test installed), or null.
    static Modding::Framework* GetFramework();
    static void SetFrameworkForTests(Modding::Framework* framework);

    // The enabled mods changed: the content configuration needs a new run.
    static void SetConfigurationDirty();
    static bool IsConfigurationDirty();
    static void ClearConfigurationDirty();

    bool BootstrapGameContent();
    static bool GetGameplayLibraryName(char16_t* buffer, uint32_t capacity);
    // The library file: against the working folder first, then beside the executable.
    static bool ResolveGameplayLibraryPath(const char16_t* fileName, char16_t* buffer, uint32_t capacity);
    bool ReloadGameplayLibrary(bool force);
    void InitializeGameplayLibrary();

    const std::vector<uint32_t>& GetActiveMods() const { return m_activeMods; }

    // Result bits of the content runs.
    static constexpr uint32_t kSucceeded = 0x1;
    static constexpr uint32_t kDownloadsPending = 0x4;
    static uint32_t ConfigureGameContent(GameCoreConfiguration* configuration);
    static uint32_t UpdateGameContent();

    struct Script
    {
        int32_t pendingRounds = 0; // ConfigureGameContent reports downloads this many times
        bool failConfigure = false;
        bool failUpdate = false;
    };
    static void ScriptForTests(const Script& script);
    // ConfigureGameContent calls since the last script.
    static int32_t GetConfigureCountForTests();

    AppModdingFramework(const AppModdingFramework&) = delete;
    AppModdingFramework& operator=(const AppModdingFramework&) = delete;

private:
    AppModdingFramework();
    ~AppModdingFramework();
    void RepairEnabledMods();

    std::unique_ptr<Modding::Framework> m_framework;
    std::vector<uint32_t> m_currentMods;
    std::vector<uint32_t> m_activeMods;
    std::vector<uint32_t> m_appliedComponents;
    std::vector<uint32_t> m_appliedSettings;
};
