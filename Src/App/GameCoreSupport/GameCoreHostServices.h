#pragma once
// Stand-in for the host services, replaced by the host services for the gameplay library.
// Identity (0), Release (1), the log-file set (3), the GC-lock and busy forwards (5 to
// 10) and the message positions (16 to 18) answer as they will; every other position answers 0, false or null and does nothing.
#include <atomic>
#include <cstdint>

#include "GameCore/HostServices.h"

class GameCoreHostServices final : public GameCore::IHostServices
{
public:
    // The one object of the process, created on first use with the log-file set (count 1,
    // the program's own reference).
    static GameCoreHostServices* Get();

    void* Query(const GameCore::InterfaceId& id) override;
    // At count 1 destroys the object; the next Get creates a new one.
    void Release() override;
    void* GetScriptSystem() override { return nullptr; }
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
    int32_t PostCacheUpdate(int32_t, GameCore::ComponentRef) override { return 0; }
    int32_t PostCacheUpdateExtra(int32_t, int32_t, GameCore::ComponentRef) override { return 0; }
    int32_t PostStatusMessage(int32_t, int32_t, Data::TypedVariantMap*) override { return 0; }
    int32_t Unused23() override { return 0; }
    int32_t GetLocalNetworkPlayerId() override { return 0; }
    int32_t GetContentFiles(const char*, void*) override { return 0; }
    int32_t Echo(int32_t) override { return 0; }
    const char* GetPlayerColorTypeName(uint32_t) override { return nullptr; }
    void* GetGameSyncManager() override { return nullptr; }
    void* GetAutoArchiveFactory() override { return nullptr; }
    void Acknowledge(uint32_t) override {}
    bool IsPresentationBlocked() override { return false; }
    void SetGameConfiguration(Data::TypedVariantMap*) override {}
    bool AnswerConfigurationRequest(uint32_t, Data::TypedVariantMap*, Data::TypedVariantMap*) override
    {
        return false;
    }
    const char* GetGameplayDatabaseUri() override { return nullptr; }
    bool IsModFileReference(const char16_t*) override { return false; }
    bool ResolveModFileReference(const char16_t*, char16_t*) override { return false; }

    uint32_t GetReferenceCount() const { return m_uReferences.load(); }

private:
    GameCoreHostServices() = default;
    ~GameCoreHostServices() = default;

    std::atomic<uint32_t> m_uReferences{1};
};
