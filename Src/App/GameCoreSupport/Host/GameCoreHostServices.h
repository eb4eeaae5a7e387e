#pragma once
// The program's services to the gameplay library: one object per loaded library, handed to
// its game contexts. The host keeps its creation reference while the library is loaded and
// drops it when the library is unloaded (or at application-support shut-down), destroying
// the object and the script system with it; the library's references are those it takes
// through Query and drops through Release.
//
// Not wired yet (answer 0, false or null and do nothing): the configuration exchange (32, 33).
#include <atomic>
#include <cstdint>

#include "GameCore/HostServices.h"

// The achievements interface (host services 4): forwards to the application's achievements
// object; without one every call answers false, 0 or "". Once the remote tuner has been used
// in this run, the four operations that change the player's record refuse.
class HostAchievements final : public GameCore::IAchievements
{
public:
    void Destroy(bool free) override;
    bool IsAchievementUnlocked(const char* name) override;
    bool GetStatFloat(const char* name, float* value) override;
    bool GetStatInt(const char* name, int32_t* value) override;
    bool UnlockAchievement(const char* name) override;
    bool SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum) override;
    bool UpdateAverageRateStat(const char* name, float count, double seconds) override;
    bool AddToStatFloat(const char* name, float delta) override;
    bool AddToStatInt(const char* name, int32_t delta) override;
    uint32_t GetAchievementHash(const char* name) override;
    const char* GetAchievementName(uint32_t hash) override;
    const char* GetAchievementDisplayName(const char* name) override;
    const char* GetAchievementDescription(const char* name) override;

private:
    friend class GameCoreHostServices;
    HostAchievements() = default;
    ~HostAchievements() = default;
};

class GameCoreHostServices final : public GameCore::IHostServices
{
public:
    // The object of the loaded library, created on first use with the log-file set and the
    // script system (count 1, the program's own reference).
    static GameCoreHostServices* Get();
    // The same object; named for the library loader, which creates it on the first load.
    static GameCoreHostServices* Create() { return Get(); }
    // Drops the host's own reference once the library is unloaded: the object and the script
    // system are destroyed whatever the library still claims to hold. The next Get creates
    // new ones.
    static void Destroy();

    void* Query(const GameCore::InterfaceId& id) override;
    // Lowers the count; a release that would drop the host's own reference is ignored (logged
    // once), so the next context never receives a freed object.
    void Release() override;
    // 2: created with this object and destroyed with it.
    GameCore::IGameCoreScriptSystem* GetScriptSystem() override;
    GameCore::ILogFileSet* GetLogFileSet() override;
    GameCore::IAchievements* GetAchievements() override { return m_pAchievements; }
    bool IsGameCoreLockedByCurrentThread() override;
    void UnlockGameCore() override;
    void LockGameCore() override;
    bool TryLockGameCore() override;
    bool IsGameCoreThreadActive() override;
    bool IsGameCoreBusy() override;
    // Logs the request to "net_message_debug.log"; the local player's turn may be ended
    // again, and two reasons hold the presentation back. Always true.
    bool RequestTurnUnready(int32_t playerId, uint32_t reason, int32_t data) override;
    // The payload's bytes go to every peer (12) or to the local player's network id (14,
    // nothing without a session).
    int32_t BroadcastPayload(const GameCore::NetPayload* payload, int32_t value) override;
    int32_t Unused13() override { return 0; }
    int32_t SendPayloadToLocal(const GameCore::NetPayload* payload, int32_t value) override;
    int32_t Unused15() override { return 0; }
    void RegisterDirtyMessageType(uint32_t messageType) override;
    void SetDirtyKey(uint32_t messageType, uint32_t key, uint32_t flag) override;
    int32_t ReceiveGameMessage(uint32_t messageType, Data::TypedVariantMap* data) override;
    int32_t Unused19() override { return 0; }
    // Queue a CacheUpdate record {sequence, value, extra, reference low, reference high}; the
    // message bridge hands it back to the context on the main thread.
    int32_t PostCacheUpdate(int32_t value, GameCore::ComponentRef component) override
    {
        return PostCacheUpdateExtra(value, 0, component);
    }
    int32_t PostCacheUpdateExtra(int32_t value, int32_t extra, GameCore::ComponentRef component) override;
    int32_t PostStatusMessage(int32_t value, int32_t playerId, Data::TypedVariantMap* data) override;
    int32_t Unused23() override { return 0; }
    // -1 without a network session.
    int32_t GetLocalNetworkPlayerId() override;
    // The content side's files of the set; the count, or -1 when the list cannot grow.
    int32_t GetContentFiles(const char* contentSet, GameCore::ContentFileList* result) override;
    int32_t Echo(int32_t value) override { return value; }
    const char* GetPlayerColorTypeName(uint32_t colorType) override;
    void* GetGameSyncManager() override;
    void* GetAutoArchiveFactory() override;
    void Acknowledge(uint32_t messageType) override;
    bool IsPresentationBlocked() override;
    void SetGameConfiguration(Data::TypedVariantMap*) override {}
    bool AnswerConfigurationRequest(uint32_t, Data::TypedVariantMap*, Data::TypedVariantMap*) override { return false; }
    const char* GetGameplayDatabaseUri() override;
    bool IsModFileReference(const char16_t* text) override { return text && text[0] == u'{'; }
    // "{mod id}relative/path" to the file's full path (260 units with the terminator), under
    // the modding framework's lock; false for other texts, unknown mods, paths leaving the
    // mod's folder and paths that do not fit.
    bool ResolveModFileReference(const char16_t* text, char16_t* path) override;

    uint32_t GetReferenceCount() const { return m_uReferences.load(); }

    // The acknowledged message type that clears the controller's ready-message flag.
    static constexpr uint32_t kReadyAcknowledgement = 0xB186B9FBu;

private:
    GameCoreHostServices();
    ~GameCoreHostServices();

    HostAchievements* m_pAchievements;

    std::atomic<uint32_t> m_uReferences{1};
    std::atomic<bool> m_bExtraReleaseLogged{false};
};
