#pragma once
// Recording fakes of the faces the libraries above fill, for tests of this library alone: each
// installs itself while alive, answers what a test set, and writes every call as one line.
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Context/ScriptingServices.h"
#include "App/Input/InputBindings.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "Graphics/Common/GraphicsHardware.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace FaceFakes
{
// The application as tests set it: folders and stores of its own, no databases, no view
// state current, the tools idle unless a test says otherwise.
class FakeApplicationServices final : public App::ApplicationServices
{
public:
    // The members have their defaults before this body runs, so the object is complete by the time
    // Install makes it reachable.
    FakeApplicationServices() { Install(this); }
    // The body runs before the members are destroyed, so the slot is empty before the strings and
    // stores behind it go away.
    ~FakeApplicationServices() { Install(nullptr); }

    uint32_t GetMainThreadId() const override { return mainThreadId; }
    const AppHost::MachineInfo& GetMachine() const override { return machine; }
    // A short buffer gets a cut text: "0.0.0" into a capacity of 4 arrives as "0.0" and its
    // terminator.
    void GetVersionString(char* out, uint32_t capacity) const override { Copy(version, out, capacity); }
    void GetDocumentsFolder(char16_t* buffer, uint32_t capacity) const override { Copy(documents, buffer, capacity); }
    bool GetAppRootFullPath(char* buffer, uint32_t capacity) const override
    {
        // The buffer is filled before the answer is worked out, so with no root set the caller
        // gets false and an empty string. The answer tells only whether a root is set, not whether
        // it fitted.
        Copy(root, buffer, capacity);
        return !root.empty();
    }
    std::string GetProductFolder() const override { return productFolder; }
    // The four stores are separate objects handed out by reference: what the tested code writes
    // into one stays there for the test to read, and does not show in the others.
    AppHost::Config& GetUserOptions() override { return userOptions; }
    AppHost::Config& GetAppOptions() override { return appOptions; }
    AppHost::Config& GetGraphicsOptions() override { return graphicsOptions; }
    AppHost::Config& GetSoundOptions() override { return soundOptions; }
    // Reports success without touching the stores, so a test of changed options looks at the
    // stores themselves.
    bool ApplyOptionChanges() override { return true; }
    void ReloadOptions() override {}
    bool IsUIResolutionSupported(int32_t, int32_t, float) const override { return true; }
    GraphicsOptions* GetRenderSettings() const override { return nullptr; }
    const SelectedGraphicsAdapter& GetGraphicsAdapter() const override
    {
        // The reference has to outlive the call, so the empty adapter is a static, shared by every
        // instance of the fake.
        static const SelectedGraphicsAdapter none{};
        return none;
    }
    App::InputBindings& GetInputBindings() override { return inputBindings; }
    FullTextSearch* GetSearchEngine() const override { return nullptr; }
    // The search engine, databases, connections and achievements are fixed to null, so tested code
    // runs its branch for an absent one.
    ConfigurationDatabase* GetConfigurationDatabase() const override { return nullptr; }
    GameplayDatabase* GetGameplayDatabase() const override { return nullptr; }
    LocalizationDatabase* GetLocalizationDatabase() const override { return nullptr; }
    Database::IDatabaseConnection1* GetConfigurationDatabaseConnection() const override { return nullptr; }
    Database::IDatabaseConnection1* GetGameplayDatabaseConnection() const override { return nullptr; }
    Database::IDatabaseConnection1* GetLocalizationDatabaseConnection() const override { return nullptr; }
    App::SteamStats* GetAchievements() const override { return nullptr; }
    const App::SelectedAdapter& GetSelectedAdapter() const override { return adapter; }
    const App::DeviceFindings& GetDeviceFindings() const override { return findings; }
    // Only the upper bound counts and the second argument is ignored: with findings.maxMsaaCount
    // at 4, 4 samples pass and 8 fail.
    bool ValidateMSAA(int32_t samples, int32_t) const override { return samples <= findings.maxMsaaCount; }
    void SetExitOnClose(bool on) override { exitOnClose = on; }
    void RequestQuitWithExitCode(int32_t code) override { exitCode = code; }
    // Fixed to false together with the null GetGameView below, so the answers agree: a caller that
    // checks first does not go on to use a view. Only the load view and the main menu can be
    // switched on by a test.
    bool IsGameViewCurrent() const override { return false; }
    bool IsLoadGameViewCurrent() const override { return loadGameViewCurrent; }
    bool IsInGameView() const override { return false; }
    bool IsInGameOrLoading() const override { return false; }
    bool IsInMainMenu() const override { return inMainMenu; }
    App::GameViewServices* GetGameView() const override { return nullptr; }
    double GetUITime() const override { return uiTime; }
    bool IsUserSetupWarningSet() const override { return userSetupWarning; }
    bool IsAutomationPaused() const override { return automationPaused; }
    bool IsAutomationActive() const override { return automationActive; }
    void RegisterAutomationLuaFunctions(lua_State*) override {}
    void UnloadAutomationScripts() override {}
    bool IsBenchmarkMeasuring() const override { return benchmarkMeasuring; }
    void RegisterBenchmarkLua(lua_State*, lua_State*) override {}
    bool IsTunerActive() const override { return tunerActive; }
    // Written to the field that IsTunerActive reads, so a change made by the tested code is seen
    // by its next query.
    void SetTunerActive(bool active) override { tunerActive = active; }

    uint32_t mainThreadId = 0;
    AppHost::MachineInfo machine{};
    std::string version = "0.0.0";
    std::u16string documents;
    std::string root;
    std::string productFolder;
    AppHost::Config userOptions, appOptions, graphicsOptions, soundOptions;
    App::InputBindings inputBindings;
    App::SelectedAdapter adapter;
    App::DeviceFindings findings;
    bool exitOnClose = false;
    // Starts at -1 so that a quit with code 0 can be told from no quit at all.
    int32_t exitCode = -1;
    bool inMainMenu = false;
    bool loadGameViewCurrent = false;
    double uiTime = 0.0;
    bool userSetupWarning = false;
    bool automationPaused = false;
    bool automationActive = false;
    bool benchmarkMeasuring = false;
    bool tunerActive = false;

private:
    // Bounded copy for both char and char16_t buffers. What it writes is always terminated, and a
    // text that is too long is cut without a report.
    template <class Char, class Text> static void Copy(const Text& text, Char* out, uint32_t capacity)
    {
        // The zero check must come first: capacity is unsigned, so capacity - 1 would wrap to the
        // largest value and remove the bound.
        if (!out || capacity == 0)
            return;
        // One place is kept for the terminator: 10 characters into a capacity of 8 copy 7, and the
        // terminator lands at index 7, the last valid one.
        const size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), out);
        out[length] = Char(0);
    }
};

// Records what would go out to other players or change the session; the host flag, ids, names and
// opaque objects are answered without a line. By default it is the host, with both ids at -1.
class FakeNetworkServices final : public App::NetworkServices
{
public:
    FakeNetworkServices() { Install(this); }
    ~FakeNetworkServices() { Install(nullptr); }

    void BroadcastPlayerInfo(int32_t slot) override { Record("BroadcastPlayerInfo " + std::to_string(slot)); }
    void BroadcastGameCoreMessage(const void* data, uint32_t size) override
    {
        // The payload is logged as hex, so tests compare content and not the pointer. An empty
        // payload still leaves the space after the name.
        Record("BroadcastGameCoreMessage " + Bytes(data, size));
    }
    void SendGameCoreMessage(const void* data, uint32_t size, int32_t player, int32_t flag) override
    {
        // Player, flag, then bytes: player 2, flag 1 and the bytes 0A FF give "SendGameCoreMessage
        // 2 1 0aff".
        Record("SendGameCoreMessage " + std::to_string(player) + " " + std::to_string(flag) + " " + Bytes(data, size));
    }
    bool IsHost() override { return host; }
    int32_t GetLocalPlayerID() override { return localPlayer; }
    int32_t GetHostPlayerID() override { return hostPlayer; }
    void GetPlayerName(std::string& text, bool lanForm) override { text = lanForm ? lanName : name; }
    void HostGame(int32_t serverType) override { Record("HostGame " + std::to_string(serverType)); }
    int32_t LeaveGame() override
    {
        Record("LeaveGame");
        return leaveResult;
    }
    void StartGameSyncCheck() override { Record("StartGameSyncCheck"); }
    // The address of a member serves as the opaque object: non-null, different from the archive
    // factory's, and valid as long as the fake lives.
    void* GetGameSyncManager() override { return &syncManager; }
    void* GetAutoArchiveFactory() override { return &archiveFactory; }

    bool host = true;
    int32_t localPlayer = -1;
    int32_t hostPlayer = -1;
    std::string name = "Player";
    // Same default as `name`; a test that checks which form was asked for must make the two
    // differ.
    std::string lanName = "Player";
    // 4 is the failure result of the face, so leaving fails unless a test sets another value.
    int32_t leaveResult = 4;
    int syncManager = 0;
    int archiveFactory = 0;
    std::vector<std::string> calls;

private:
    // Two lower-case hex digits per byte, in memory order with no separators. Null data gives an
    // empty text whatever the size.
    static std::string Bytes(const void* data, uint32_t size)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (uint32_t i = 0; data && i < size; ++i)
        {
            // Read as unsigned so the shift gives an index from 0 to 15: A5 splits into 10 and 5
            // and becomes "a5". A signed char could give a negative index.
            const unsigned char c = static_cast<const unsigned char*>(data)[i];
            text += kDigits[c >> 4];
            text += kDigits[c & 15];
        }
        return text;
    }
    void Record(std::string line) { calls.push_back(std::move(line)); }
};

// Logs each raise as its kind and the event name; the arguments are not looked at. Event names
// must be non-null, since they are appended to a std::string.
class FakeScriptingServices final : public App::ScriptingServices
{
public:
    FakeScriptingServices() { Install(this); }
    ~FakeScriptingServices() { Install(nullptr); }

    lua_State* GetMainState() override { return mainState; }
    LuaSystem::LuaThread* CreateGameplayContext() override
    {
        // The attempt is logged and null returned, the face's answer for a failed creation, so
        // callers take their failure path.
        calls.push_back("CreateGameplayContext");
        return nullptr;
    }
    void InstallGameplayContext(LuaSystem::LuaThread*) override { calls.push_back("InstallGameplayContext"); }
    bool CallGameEvent(const char* event, TypedDataVariantParameters*, bool* result) override
    {
        return Raise("Call", event, result);
    }
    bool AccumulateGameEvent(const char* event, TypedDataVariantParameters*, float* result) override
    {
        calls.push_back(std::string("Accumulate ") + event);
        // Adds to the caller's value and does not replace it: a start of 2.5 ends at 3.5, which
        // shows that the starting value was passed through. `answers` decides only the return
        // value here.
        if (result)
            *result += 1.0f;
        return answers;
    }
    bool AccumulateGameEventInt(const char* event, TypedDataVariantParameters*, int32_t* result) override
    {
        // The kind is spelled "AccumulateINT" in the log, which tells it from the float raise;
        // expected lines must match that case.
        calls.push_back(std::string("AccumulateINT ") + event);
        if (result)
            *result += 1;
        return answers;
    }
    bool TestAllGameEvent(const char* event, TypedDataVariantParameters*, bool* result) override
    {
        return Raise("TestAll", event, result);
    }
    bool TestAnyGameEvent(const char* event, TypedDataVariantParameters*, bool* result) override
    {
        return Raise("TestAny", event, result);
    }
    void RebuildGameInfo() override { calls.push_back("RebuildGameInfo"); }
    void ReleaseGameData() override { calls.push_back("ReleaseGameData"); }

    lua_State* mainState = nullptr;
    bool answers = true; // whether a handler ran; its answer is true
    std::vector<std::string> calls;

private:
    // Shared by the three raises with a bool result. The result is written only when `answers` is
    // set; otherwise the caller's own default stays, so a test can check that it is kept.
    bool Raise(const char* method, const char* event, bool* result)
    {
        calls.push_back(std::string(method) + " " + event);
        if (answers && result)
            *result = true;
        return answers;
    }
};

// Acts as modding with no framework: GetFramework is null while the lock, file lists and scripts
// still work from the fields.
class FakeModdingServices final : public App::ModdingServices
{
public:
    FakeModdingServices() { Install(this); }
    ~FakeModdingServices() { Install(nullptr); }

    // Returns a lock that already owns the mutex; it is released when the caller's object goes, so
    // a discarded result locks nothing for the code after it. The mutex is recursive, so a thread
    // that holds it may call again.
    ScopedLock Lock() override { return ScopedLock(mutex); }
    Modding::Framework* GetFramework() override { return nullptr; }
    void SetConfigurationDirty() override { calls.push_back("SetConfigurationDirty"); }
    uint32_t ListContentFiles(const char* name, std::vector<std::u16string>& files) override
    {
        calls.push_back(std::string("ListContentFiles ") + name);
        // Replaces whatever the caller's vector held, and gives the same list for every name; the
        // log shows which name was asked for.
        files = contentFiles;
        return static_cast<uint32_t>(files.size());
    }
    uint32_t GetGameplayScriptCount() override { return static_cast<uint32_t>(scripts.size()); }
    const char16_t* GetGameplayScriptPath(uint32_t index) override
    {
        // Null past the end. The pointer refers into `scripts`, so a test must not change that
        // vector while the pointer is in use.
        return index < scripts.size() ? scripts[index].c_str() : nullptr;
    }
    uint32_t GetModRecord(Data::TypedVariantMap&, uint32_t, int64_t modRowId) override
    {
        // Only the row id is logged. The map stays untouched, and the count of 0 matches a list to
        // which nothing was added.
        calls.push_back("GetModRecord " + std::to_string(modRowId));
        return 0;
    }
    void WriteModListJson(std::string& out, const Data::TypedVariantMap&, const Data::TypedVariant&) override
    {
        out = json;
    }

    std::recursive_mutex mutex;
    std::vector<std::u16string> contentFiles;
    std::vector<std::u16string> scripts;
    std::string json;
    std::vector<std::string> calls;
};
} // namespace FaceFakes
