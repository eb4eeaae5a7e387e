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
class IGameCoreScriptSystem;

// The store's achievements and statistics (host services 4). The host owns it; position 0
// is an explicit destroy, not a destructor. Names are the store's API names.
class IAchievements
{
public:
    // 0: the host's own teardown (free: also release the memory).
    virtual void Destroy(bool free) = 0;
    // 1 to 3: reads.
    virtual bool IsAchievementUnlocked(const char* name) = 0;
    virtual bool GetStatFloat(const char* name, float* value) = 0;
    virtual bool GetStatInt(const char* name, int32_t* value) = 0;
    // 4: unlocks and stores.
    virtual bool UnlockAchievement(const char* name) = 0;
    // 5: shows progress towards an achievement.
    virtual bool SetAchievementProgress(const char* name, uint32_t current, uint32_t maximum) = 0;
    // 6 to 8: update a statistic and store.
    virtual bool UpdateAverageRateStat(const char* name, float count, double seconds) = 0;
    virtual bool AddToStatFloat(const char* name, float delta) = 0;
    virtual bool AddToStatInt(const char* name, int32_t delta) = 0;
    // 9: the name's hash; 10: the achievement whose name has that hash, "" when none.
    virtual uint32_t GetAchievementHash(const char* name) = 0;
    virtual const char* GetAchievementName(uint32_t hash) = 0;
    // 11, 12: the display attributes "name" and "desc".
    virtual const char* GetAchievementDisplayName(const char* name) = 0;
    virtual const char* GetAchievementDescription(const char* name) = 0;

protected:
    ~IAchievements() = default;
};

// A payload the library sends to the network (positions 12 and 14): the host copies size
// bytes from data.
struct NetPayload
{
    const void* data;
    uint32_t size;
};

// The file list of a content set (position 25). The host sets count to 0, then appends one
// path per entry (260 units, terminated); when an entry does not fit it grows the entries to
// the larger of the needed count and twice the capacity. The entries live on the C heap
// (malloc/realloc/free), so either side may grow or free them.
struct ContentFileList
{
    static constexpr uint32_t kPathUnits = 260;
    uint32_t count;
    uint32_t capacity;
    char16_t (*entries)[kPathUnits];
};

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
    // 11: the player's turn is to be made unready; the reason is the library's own hash.
    virtual bool RequestTurnUnready(int32_t playerId, uint32_t reason, int32_t data) = 0;
    // 12: sends a payload to every peer.
    virtual int32_t BroadcastPayload(const NetPayload* payload, int32_t value) = 0;
    // 13
    virtual int32_t Unused13() = 0;
    // 14: sends a payload to the local player's network id.
    virtual int32_t SendPayloadToLocal(const NetPayload* payload, int32_t value) = 0;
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
    virtual int32_t GetContentFiles(const char* contentSet, ContentFileList* result) = 0;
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
