#pragma once
// The application's side of modding: one object per process that embeds the modding framework,
// gives it the application's logger and services, prepares the mods folders, repairs the
// enabled set at start-up and loads the gameplay library for the first time.
//
// From then on the two content runs bring the program's content into line with the game
// configuration's enabled mods: configure applies the mods' settings (and starts downloads of
// missing mods), update applies their components and reloads the gameplay library.
#include "Modding/FilePath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GameCoreConfiguration;

namespace Modding
{
class Framework;
}

namespace FileSystem
{
class Catalog;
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

// What a content run reports; the caller hands it in zeroed.
struct GameplayContentConfigureResult
{
    static constexpr uint8_t kSucceeded = 0x1;
    static constexpr uint8_t kContentChanged = 0x2;
    static constexpr uint8_t kDownloadsPending = 0x4;
    static constexpr uint8_t kRolledBack = 0x8; // to a clean configuration (no mods)

    static constexpr int32_t kNoError = 0;
    static constexpr int32_t kMissingMods = 1;  // configure: missing mods cannot be obtained
    static constexpr int32_t kApplyFailed = 2;  // update: applying components failed
    static constexpr int32_t kReloadFailed = 3; // update: reloading the gameplay library failed

    uint8_t flags = 0;
    int32_t code = 0;
};

// Posts the download status while mod downloads are pending.
class ModDownloadWaitTimer
{
public:
    static constexpr int64_t kSecond = 1000000;
    void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    void ClearCallback() { m_callback = nullptr; }
    // Counts the frame down; on expiry reloads from the period and calls the callback.
    void Advance(int64_t elapsedMicroseconds);
    void SetPeriod(int64_t microseconds) { m_period = microseconds; }
    int64_t GetPeriod() const { return m_period; }

private:
    int64_t m_period = kSecond;
    int64_t m_remaining = kSecond;
    std::function<void()> m_callback;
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
    // Test seam: the mods a content run would have made active.
    void SetActiveModsForTests(std::vector<uint32_t> mods) { m_activeMods = std::move(mods); }
    const std::vector<GameplayScriptEntry>& GetGameplayScripts() const { return m_gameplayScripts; }
    const std::vector<UserInterfaceEntry>& GetUserInterfaces() const { return m_userInterfaces; }
    void AddGameplayScript(uint32_t componentRowId, const Modding::FilePath& path);
    void AddUserInterface(uint32_t componentRowId, const char* context, const Modding::FilePath& filePath,
                          const char* contextPath);

    // Adds a mod's file (a '*' in the name adds every match) to the import catalog, which file
    // lookups try before the shipped files, until the next content change.
    bool AddImportFile(const char16_t* path);

    // Scripts the tuner had the library run; run again after every reload. A path already
    // listed (in any letter case) is neither listed nor run again.
    void AddTunerScript(const char16_t* path);
    void ReloadTunerScripts();
    const std::vector<std::u16string>& GetTunerScripts() const { return m_tunerScripts; }

    // The full paths of a resource's content files, in the file finder's order; only
    // "WorldBuilder/SerializationSchema" (any letter case) has any. Returns the count.
    static uint32_t ListContentFiles(const char* name, std::vector<std::u16string>& files);

    // Content runs may happen on a worker while the main thread reads the framework: every
    // user of the framework outside the runs holds this lock.
    using ScopedLock = std::unique_lock<std::recursive_mutex>;
    static ScopedLock Lock();
    // The lock when it is free now (owns_lock() tells).
    static ScopedLock TryLock();

    // The content runs; each takes the lock for its whole length.
    GameplayContentConfigureResult& ConfigureGameContent(GameplayContentConfigureResult& result);
    GameplayContentConfigureResult& UpdateGameContent(GameplayContentConfigureResult& result);
    // Keeps only the installed enabled mods that contribute a component, in row-id order.
    bool NormalizeEnabledMods(GameCoreConfiguration& configuration);
    // Rewrites the configuration's required mods when the components' mods differ from them.
    bool UpdateRequiredMods(const std::vector<uint32_t>& components);
    // Sorted distinct mod ids of the components' mods.
    void GetModIdsOfComponents(const std::vector<uint32_t>& components, std::vector<std::string>& ids);
    void LogModConfiguration(const std::vector<uint32_t>& mods);
    void LogComponentConfiguration(const std::vector<uint32_t>& components);
    // Before the library goes: listeners hear of it, the handler-filled lists are emptied.
    void PreContentChange();

    // Frame listener: runs configure when it is wanted and waits for downloads.
    void OnAppUpdate(const void* data);
    void PostDownloadStatus();
    // A configure run that failed ends a running network game.
    static void OnConfigureFinished(const void* data);
    const std::vector<uint64_t>& GetPendingDownloads() const { return m_pendingDownloads; }
    uint16_t GetQueuedDownloadCount() const { return m_queuedDownloads; }

    AppModdingFramework(const AppModdingFramework&) = delete;
    AppModdingFramework& operator=(const AppModdingFramework&) = delete;

private:
    AppModdingFramework();
    ~AppModdingFramework();
    void RepairEnabledMods();
    void RegisterHandlers();
    void DestroyImportCatalog();
    void StartDownloads(const std::vector<uint32_t>& missing, GameplayContentConfigureResult& result);
    bool DiscoverComponents(const std::vector<uint32_t>& mods, std::vector<uint32_t>& components);

    std::vector<std::u16string> m_tunerScripts;
    std::unique_ptr<Modding::Framework> m_framework;
    std::vector<uint32_t> m_currentMods;
    std::vector<uint32_t> m_activeMods;
    std::vector<uint32_t> m_appliedComponents;
    std::vector<uint32_t> m_appliedSettings;
    std::vector<GameplayScriptEntry> m_gameplayScripts;
    std::vector<UserInterfaceEntry> m_userInterfaces;
    int32_t m_configureLocalizationStamp = 0;
    int32_t m_updateLocalizationStamp = 0;
    std::vector<uint64_t> m_pendingDownloads;
    FileSystem::Catalog* m_importCatalog = nullptr;
    uint16_t m_queuedDownloads = 0;
    ModDownloadWaitTimer m_downloadWait;
};
