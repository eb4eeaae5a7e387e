#pragma once
// The application's side of modding: one object per process that embeds the modding framework,
// gives it the application's logger and services, prepares the mods folders, repairs the
// enabled set at start-up and loads the gameplay library for the first time.
//
// The content runs (ConfigureGameContent, UpdateGameContent) are still a stand-in: there are no
// content handlers yet, so configuring succeeds and updating keeps the library loaded at
// start-up. Tests can script failures and rounds of pending mod downloads. The runs are
// recorded in Platform::StandInTrace.
#include "Modding/FilePath.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GameCoreConfiguration;

namespace Modding
{
class Framework;
}

// A gameplay script a mod's component asked for (full path).
struct GameplayScriptEntry
{
    uint32_t componentRowId = 0;
    Modding::FilePath scriptPath;
};

// A user-interface context a mod's component adds.
struct UserInterfaceEntry
{
    uint32_t componentRowId = 0;
    std::string context;
    Modding::FilePath filePath;
    std::string contextPath; // full path without the extension
};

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
    const std::vector<GameplayScriptEntry>& GetGameplayScripts() const { return m_gameplayScripts; }
    const std::vector<UserInterfaceEntry>& GetUserInterfaces() const { return m_userInterfaces; }
    void AddGameplayScript(uint32_t componentRowId, const Modding::FilePath& path);
    void AddUserInterface(uint32_t componentRowId, const char* context, const Modding::FilePath& filePath,
                          const char* contextPath);

    // The full paths of a resource's content files, in the file finder's order; only
    // "WorldBuilder/SerializationSchema" (any letter case) has any. Returns the count.
    static uint32_t ListContentFiles(const char* name, std::vector<std::u16string>& files);

    // Content runs may happen on a worker while the main thread reads the framework: every
    // user of the framework outside the runs holds this lock.
    using ScopedLock = std::unique_lock<std::recursive_mutex>;
    static ScopedLock Lock();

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
    std::vector<GameplayScriptEntry> m_gameplayScripts;
    std::vector<UserInterfaceEntry> m_userInterfaces;
};
