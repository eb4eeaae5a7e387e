#pragma once
// The program's services to the gameplay library: one object per process, handed to every new
// game context. The host keeps its creation reference for the whole run and drops it at
// application-support shut-down; the library's references are those it takes through Query
// and drops through Release.
//
// Not wired yet (answer 0, false or null and do nothing): the
// achievements (4), turn-unready requests (11), network sends and objects (12, 14, 28, 29),
// content files (25), configuration exchange (32, 33) and mod file resolution (36).
#include <atomic>
#include <cstdint>

#include "GameCore/HostServices.h"

class GameCoreHostServices final : public GameCore::IHostServices
{
public:
    // The one object of the process, created on first use with the log-file set (count 1,
    // the program's own reference).
    static GameCoreHostServices* Get();
    // The same object; named for the library loader, which creates it on the first load.
    static GameCoreHostServices* Create() { return Get(); }
    // Drops the host's own reference after the last library unload: the object is destroyed
    // whatever the library still claims to hold. The next Get creates a new one.
    static void Destroy();

    void* Query(const GameCore::InterfaceId& id) override;
    // Lowers the count; a release that would drop the host's own reference is ignored (logged
    // once), so the next context never receives a freed object.
    void Release() override;
    // 2: created with this object and destroyed with it.
    GameCore::IGameCoreScriptSystem* GetScriptSystem() override;
    GameCore::ILogFileSet* GetLogFileSet() override;
    GameCore::IAchievements* GetAchievements() override { return nullptr; }
    bool IsGameCoreLockedByCurrentThread() override;
    void UnlockGameCore() override;
    void LockGameCore() override;
    bool TryLockGameCore() override;
    bool IsGameCoreThreadActive() override;
    bool IsGameCoreBusy() override;
    bool RequestTurnUnready(int32_t, uint32_t, int32_t) override { return false; }
    int32_t BroadcastPayload(void*, int32_t) override { return 0; }
    int32_t Unused13() override { return 0; }
    int32_t SendPayloadToLocal(void*, int32_t) override { return 0; }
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
    // No network session exists yet.
    int32_t GetLocalNetworkPlayerId() override { return -1; }
    int32_t GetContentFiles(const char*, void*) override { return 0; }
    int32_t Echo(int32_t value) override { return value; }
    const char* GetPlayerColorTypeName(uint32_t colorType) override;
    void* GetGameSyncManager() override { return nullptr; }
    void* GetAutoArchiveFactory() override { return nullptr; }
    void Acknowledge(uint32_t messageType) override;
    bool IsPresentationBlocked() override;
    void SetGameConfiguration(Data::TypedVariantMap*) override {}
    bool AnswerConfigurationRequest(uint32_t, Data::TypedVariantMap*, Data::TypedVariantMap*) override
    {
        return false;
    }
    const char* GetGameplayDatabaseUri() override;
    bool IsModFileReference(const char16_t* text) override { return text && text[0] == u'{'; }
    bool ResolveModFileReference(const char16_t*, char16_t*) override { return false; }

    uint32_t GetReferenceCount() const { return m_uReferences.load(); }

    // The acknowledged message type that clears the controller's ready-message flag.
    static constexpr uint32_t kReadyAcknowledgement = 0xB186B9FBu;

private:
    GameCoreHostServices() = default;
    ~GameCoreHostServices() = default;

    std::atomic<uint32_t> m_uReferences{1};
    std::atomic<bool> m_bExtraReleaseLogged{false};
};
