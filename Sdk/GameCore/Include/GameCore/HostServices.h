#pragma once
// The program's services to the gameplay library: one object, handed to every new game
// context (context position 10). The library calls it by position from the Game Core thread
// and the main thread.
#include <cstdint>

#include "GameCore/InterfaceId.h"
#include "GameCore/Records.h"

namespace Data
{
class TypedVariantMap;
}

namespace GameCore
{
class ILogFileSet;
class IAchievements;
class IGameCoreScriptSystem;

inline constexpr InterfaceId kHostServicesId{0x41D578A827CE99C2ull, 0xAF473E087C56A291ull};

class IHostServices : public IObject
{
public:
    // 2: the gameplay script system (owned by the program; no reference added).
    virtual IGameCoreScriptSystem* GetScriptSystem() = 0;
    // 3: the log-file set (owned by the program; no reference added).
    virtual ILogFileSet* GetLogFileSet() = 0;
    // 4: the achievements and statistics interface.
    virtual IAchievements* GetAchievements() = 0;
    // 5 to 10: the GC lock and the busy tests.
    virtual bool IsGameCoreLockedByCurrentThread() = 0;
    virtual void UnlockGameCore() = 0;
    virtual void LockGameCore() = 0;
    virtual bool TryLockGameCore() = 0;
    virtual bool IsGameCoreThreadActive() = 0;
    virtual bool IsGameCoreBusy() = 0;
    // 11
    virtual bool RequestTurnUnready(int32_t playerId, uint32_t reason, int32_t data) = 0;
    // 12: sends a payload to every peer.
    virtual int32_t BroadcastPayload(void* payload, int32_t value) = 0;
    // 13
    virtual int32_t Unused13() = 0;
    // 14: sends a payload to the local player's network id.
    virtual int32_t SendPayloadToLocal(void* payload, int32_t value) = 0;
    // 15
    virtual int32_t Unused15() = 0;
    // 16, 17: dirty-component tracking of message types.
    virtual void RegisterDirtyMessageType(uint32_t messageType) = 0;
    virtual void SetDirtyKey(uint32_t messageType, uint32_t key, uint32_t flag) = 0;
    // 18: a message from the library.
    virtual int32_t ReceiveGameMessage(uint32_t messageType, Data::TypedVariantMap* data) = 0;
    // 19
    virtual int32_t Unused19() = 0;
    // 20, 21: posts a cache update.
    virtual int32_t PostCacheUpdate(int32_t value, ComponentRef component) = 0;
    virtual int32_t PostCacheUpdateExtra(int32_t value, int32_t extra, ComponentRef component) = 0;
    // 22: a status message for a player.
    virtual int32_t PostStatusMessage(int32_t value, int32_t playerId, Data::TypedVariantMap* data) = 0;
    // 23
    virtual int32_t Unused23() = 0;
    // 24: -1 without a network session.
    virtual int32_t GetLocalNetworkPlayerId() = 0;
    // 25: the file list of a named content set; returns the count.
    virtual int32_t GetContentFiles(const char* contentSet, void* result) = 0;
    // 26: returns the value.
    virtual int32_t Echo(int32_t value) = 0;
    // 27: the type name of a player colour, or "".
    virtual const char* GetPlayerColorTypeName(uint32_t colorType) = 0;
    // 28, 29: network objects.
    virtual void* GetGameSyncManager() = 0;
    virtual void* GetAutoArchiveFactory() = 0;
    // 30: a message acknowledgement.
    virtual void Acknowledge(uint32_t messageType) = 0;
    // 31
    virtual bool IsPresentationBlocked() = 0;
    // 32, 33: the game configuration.
    virtual void SetGameConfiguration(Data::TypedVariantMap* configuration) = 0;
    virtual bool AnswerConfigurationRequest(uint32_t request, Data::TypedVariantMap* arguments,
                                            Data::TypedVariantMap* result) = 0;
    // 34: the gameplay database's URI.
    virtual const char* GetGameplayDatabaseUri() = 0;
    // 35, 36: mod file references ("{mod id}relative/path"); path holds 260 characters.
    virtual bool IsModFileReference(const char16_t* text) = 0;
    virtual bool ResolveModFileReference(const char16_t* text, char16_t* path) = 0;

protected:
    ~IHostServices() = default;
};
} // namespace GameCore
