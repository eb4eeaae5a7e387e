#pragma once
// The interface options of the people at this computer: one set of options per local player
// id (a hot-seat game passes the computer round), locked values that override them for the
// current game, and one checkpoint that undoes an options screen. Its persistent part is
// "UserOptions.txt"; the whole state also travels in saved games.
//
// Main thread only (Lua, start-up, option handling, the save layer and the queued event
// handlers); no lock.
#include <cstdint>
#include <list>
#include <string>

#include "DataVariant/Data_TypedVariantMap.h"

namespace AppHost
{
class Config;
}

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

class UserConfiguration
{
public:
    static constexpr uint32_t kStreamVersion = 1;
    // The tag the Lua library puts on its UserOptionChanged events.
    static constexpr uint32_t kOptionChangedTag = 0xf9ad8627u;
    // Read results: the block was written by a newer program, or it cannot be read.
    static constexpr int kReadNewerVersion = 2;
    static constexpr int kReadDamaged = 5;
    // Write result: the stream did not take the whole block.
    static constexpr int kWriteFailed = 4;
    // A saved block holds a handful of local players; more is a damaged or hostile block.
    static constexpr uint32_t kMaxStreamEntries = 256;

    static UserConfiguration* Get();

    // Declares every entry of "UserOptions.txt" in file order, then sets the store's version.
    static void DeclareUserOptions(AppHost::Config& store);
    // One entry for player 0 with the built-in defaults, no locked values; the listeners are
    // subscribed the first time.
    void Initialize();
    // The loaded entries of the store into the current player's options (missing: 0).
    void LoadOptions(const AppHost::Config& store);
    // The current player's value of one loaded entry into the store; nothing during a game
    // unless the current player is the local player.
    void WriteOption(AppHost::Config& store, uint32_t key);
    void CommitToOptions(AppHost::Config& store);

    // Read straight from the application's options store, whoever is current.
    static int32_t GetAutoSaveFrequency();
    static int32_t GetAutoSaveKeepCount();
    static std::string GetLANPlayerName();
    static bool IsNetMessageLoggingEnabled();

    int Write(Serialization::OutputStream& stream) const;
    // 0, kReadNewerVersion, or kReadDamaged; on anything but 0 nothing has changed.
    int Read(Serialization::InputStream& stream, bool merge);

    void SwitchToPlayer(int32_t playerId);
    void ReloadOptionsUnlessHotseat(uint32_t gameMode);
    void ClearLockedValues(uint32_t gameMode);

    // The locked cell, else the current player's, else null.
    const Data::TypedVariant* GetValue(uint32_t key) const;
    void SetValue(uint32_t key, const Data::TypedVariant& cell);
    void LockValue(uint32_t key, bool lock);
    void SetLockedValue(uint32_t key, const Data::TypedVariant& cell);
    void SetLockedText(uint32_t key, const char* text);
    bool IsValueLocked(uint32_t key) const;
    void SaveCheckpoint();
    void RestoreCheckpoint();

#define USER_GETTER(rule, getter, key) Rule##rule##Type getter() const;
#define USER_SETTER(kind, setter, key) void setter(Kind##kind##Type value);
    using RuleFlagType = bool;
    using RuleNumberType = uint32_t;
    using RuleTextType = const char*;
    using KindBoolType = bool;
    using KindIntType = int32_t;
    using KindTextType = const char*;
#include "App/GameCoreSupport/Configuration/UserConfigurationValues.def"
#undef USER_GETTER
#undef USER_SETTER
    float GetPlotTooltipDelay() const;

    void OnUserOptionChanged(const void* payload);
    void OnLocalPlayerChanged(const void* payload);
    void OnLoadComplete(const void* payload);

    size_t GetEntryCount() const
    {
        return m_Entries.size();
    }
    // -1 with no current entry.
    int32_t GetCurrentPlayerId() const
    {
        return m_pCurrent ? m_pCurrent->playerId : -1;
    }
    const Data::TypedVariantMap* GetCurrentOptions() const
    {
        return m_pCurrent ? &m_pCurrent->options : nullptr;
    }
    const Data::TypedVariantMap& GetLockedValues() const
    {
        return m_Locked;
    }

    // Where the options store of SwitchToPlayer, the reload and the event handlers comes
    // from (the application's), and whether a game is running (the game view is current).
    using StoreSource = AppHost::Config* (*)();
    using GameRunningQuery = bool (*)();
    static void SetStoreSourceForTests(StoreSource source);
    // The options store those come from (null when there is none).
    static AppHost::Config* GetOptionsStore();
    static void SetGameRunningQueryForTests(GameRunningQuery query);
    // Back to the state at program start: no entries, nothing locked, not subscribed.
    void ResetForTests();

private:
    struct Entry
    {
        int32_t playerId = 0;
        Data::TypedVariantMap options;
    };

    const Data::TypedVariant& Lookup(uint32_t key) const;
    Data::TypedVariantMap* CurrentOptions()
    {
        return m_pCurrent ? &m_pCurrent->options : nullptr;
    }
    void LoadFromApplicationStore();

    Entry* m_pCurrent = nullptr;
    std::list<Entry> m_Entries;
    Data::TypedVariantMap m_Locked;
    bool m_bListenersRegistered = false;
    bool m_bHasCheckpoint = false;
    Data::TypedVariantMap m_Checkpoint;
};
