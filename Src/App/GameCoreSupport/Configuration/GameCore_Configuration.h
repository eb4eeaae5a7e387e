#pragma once
// The description of the game being set up or played: one tree of typed variant maps under a
// root (game settings under GAME_ROOT, map settings under MAP_ROOT, the 64 player slots with
// their map pins, the mod lists), the key-name registry that names its keys and the change
// listener that logs and announces every change. There is one live configuration (Get);
// short-lived ones are made over a saved or the gameplay library's tree.
//
// No lock of its own: the main thread and the gameplay library's host-service calls (made
// under the GC lock) take turns.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "App/GameCoreSupport/Configuration/ConfigurationChangeListener.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Map.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "DataVariant/Data_TypedVariantManager.h"

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

class ConfigurationKeyFilter;
class NetGameConfig;

class GameCoreConfiguration
{
public:
    static constexpr uint32_t kStreamVersion = 1;

    // The live configuration, created on first use (null when it cannot be allocated; the
    // next call tries again). Never destroyed.
    static GameCoreConfiguration* Get();
    // Registers the container types, game keys, mod-record keys and the player roots.
    static void RegisterKeyNames(Data::TypedVariantManager& registry);
    // Fills the message with the configuration's player sections (when flag), map and game
    // sections; without a configuration the message is left empty.
    static void WriteNetGameConfig(const GameCoreConfiguration* configuration, NetGameConfig& payload, bool flag);

    GameCoreConfiguration();
    // Works on an existing tree; destroys it at the end only when owned.
    GameCoreConfiguration(Data::TypedVariantMap* root, bool ownsRoot);
    GameCoreConfiguration(const GameCoreConfiguration&) = delete;
    GameCoreConfiguration& operator=(const GameCoreConfiguration&) = delete;
    ~GameCoreConfiguration();

    void Reset();
    void Rebind();
    void BindGameRoot();

    Data::TypedVariantMap* GetRoot() const { return m_pRoot; }
    Data::TypedVariantMap* GetGameMap() const { return m_pGame; }
    Data::TypedVariantManager& GetRegistry() { return m_Registry; }
    ConfigurationChangeListener* GetListener() const { return m_pListener.get(); }
    MapConfiguration& GetMapConfiguration() { return m_Map; }
    // Null outside 0 to 63.
    PlayerConfiguration* GetPlayer(int slot);

    // Whole-tree operations.
    void SetFromMap(const Data::TypedVariantMap& source);
    // SetFromMap on the live configuration, then GameConfigChanged, PlayerInfoChanged for each
    // slot in order, and GamePauseStateChanged when the paused flag changed.
    static void ApplyLoadedConfiguration(const Data::TypedVariantMap& source);
    void ApplyFromMap(const Data::TypedVariantMap& source, ConfigurationKeyFilter* filter);
    void CopyToMap(Data::TypedVariantMap& target, ConfigurationKeyFilter* filter) const;
    void BuildKeyFilter(ConfigurationKeyFilter& filter, bool includePlayers) const;
    bool WriteGameConfiguration(Serialization::OutputStream& stream) const;
    // The tree is read aside first: a damaged stream returns false and leaves the live tree,
    // its listener and the bindings as they were.
    bool ReadGameConfiguration(Serialization::InputStream& stream);
    ChangeTrackingSuspension SuspendChangeTracking();
    // PlayerInfoChanged for every slot, or with a non-empty filter for the slots it names.
    void PostPlayerInfoChanged(const ConfigurationKeyFilter* filter) const;
    // The gameplay library reports a player update in its own tree (root); the slot's values
    // are copied into the live configuration. Returns null.
    static void* OnGameplayConfigurationMessage(uint32_t kind, const Data::TypedVariantMap* message,
                                                Data::TypedVariantMap* root);

    // Game settings.
    // Players without a colour get one from the colour tables.
    void AssignPlayerColors();
    uint32_t GetGameMode() const;
    void SetGameMode(uint32_t mode);
    bool IsPaused() const;
    void SetPaused(bool paused);
    // True unless GAME_MODE is the single-player hash (absent counts as multiplayer).
    bool IsAnyMultiplayer() const;
    bool IsHotseat() const;
    bool IsLANMultiplayer() const;
    bool IsInternetMultiplayer() const;
    // LAN, internet or network multiplayer.
    bool IsNetworkMultiplayer() const;

    // Game settings (GameCore_Configuration_Settings.cpp). Type values (speed, difficulty,
    // era, turn timer) are stored as the gameplay library converts them.
    uint32_t GetGameState() const;
    void SetGameState(uint32_t state);
    // True unless GAME_STATE is the pre-game hash (absent counts as started).
    bool IsGameStarted() const;
    // "Game Name" when absent.
    const char* GetGameName() const;
    uint32_t GetGameSpeedType() const;
    void SetGameSpeedType(uint32_t speed);
    const char* GetGameSpeedName() const;
    uint32_t GetHandicapType() const;
    void SetHandicapType(uint32_t handicap);
    uint32_t GetStartEra() const;
    void SetStartEra(uint32_t era);
    uint32_t GetTurnTimerType() const;
    void SetTurnTimerType(uint32_t timer);
    uint32_t GetTurnTimerTime() const;
    uint32_t GetTurnLimitType() const;
    void SetTurnLimitType(uint32_t limit);
    // Start turn and maximum turns are written only above 0, the start year from 0.
    int32_t GetStartTurn() const;
    void SetStartTurn(int32_t turn);
    int32_t GetStartYear() const;
    void SetStartYear(int32_t year);
    int32_t GetMaxTurns() const;
    void SetMaxTurns(int32_t turns);
    int32_t GetCalendarType() const;
    void SetCalendarType(int32_t calendar);
    uint32_t GetSyncRandomSeed() const;
    bool IsPrivateGame() const;
    bool IsSavedGame() const;
    void SetSavedGame(bool saved);
    bool IsWorldBuilder() const;
    void SetWorldBuilder(bool worldBuilder);
    bool IsSavingDisabled() const;
    const char* GetRuleset() const;
    const char* GetRulesetName() const;
    // 32 lowercase hex digits: GAME_GUID_HI then GAME_GUID_LO.
    std::string GetGameGuid() const;

    // A complete new game of that mode (speed, era, ruleset, timer, seeds, GUID, map, six
    // computer slots, mod lists, game name), announced once with GameConfigurationRebuilt.
    void SetDefaults(uint32_t gameMode);
    void RegenerateSeeds();
    // GAME_NAME from the local player's name (the LAN name option in a LAN game).
    void SetDefaultGameName();
    // The system time that seeds are made from (UTC, 100-ns units since 1601) and the 16
    // bytes of a new game GUID; tests fix them.
    using ClockSource = int64_t (*)();
    using GuidSource = void (*)(uint8_t bytes[16]);
    static void SetClockForTests(ClockSource clock);
    static void SetGuidSourceForTests(GuidSource source);

    // Mod lists (GameCore_Configuration_Mods.cpp): ENABLED_MODS and REQUIRED_MODS hold mod
    // records; the adders take a mod row id of the application's modding framework.
    void ClearEnabledMods();
    void ClearRequiredMods();
    void AddEnabledMod(int64_t modRowId);
    void AddRequiredMod(int64_t modRowId);
    uint32_t GetEnabledModCount() const;
    const char* GetEnabledModId(uint32_t index) const;
    const char* GetEnabledModSubscriptionId(uint32_t index) const;
    const char* GetEnabledModTitleKey(uint32_t index) const;
    uint32_t GetRequiredModCount() const;
    const char* GetRequiredModId(uint32_t index) const;
    const char* GetRequiredModTitleKey(uint32_t index) const;
    void GetEnabledModsJson(std::string& text) const;
    // ENABLED_MODS = the framework's enabled mods; the content must be configured again.
    void RebuildModLists();
    // ENABLED_MODS = the installed subset of REQUIRED_MODS, in their order.
    void ResolveRequiredMods();

    // Player slots (GameCore_Configuration_Slots.cpp), walked in slot order.
    int32_t GetAIPlayerCount() const;
    int32_t GetAvailablePlayerCount() const;
    int32_t GetHiddenPlayerCount() const;
    int32_t GetHumanPlayerCount() const;
    int32_t GetInUsePlayerCount() const;
    int32_t GetObserverCount() const;
    // -1 when none.
    int32_t GetFirstAvailablePlayer() const;
    int32_t GetPausePlayer() const;
    bool WantsPause(int32_t slot) const;
    // Some taken slot wants a pause.
    bool PlayersWantPause() const;
    // The first unlocked slot from `from` on; the slot count when none.
    int32_t GetFirstUnlockedSlot(int32_t from) const;
    int32_t GetParticipatingPlayerCount(bool fullOnly, bool aliveOnly, bool unlockedOnly) const;
    int32_t GetTeamPlayerCount(int32_t team, bool humansOnly) const;
    // Seats still free for joining players.
    int32_t GetOpenSlotCount() const;
    // "No Team" for -1, else "Team n", localized.
    std::string GetTeamName(int32_t team) const;
    // Brings the participants to count; returns the net number of slots turned into (+) or
    // out of (-) play. Only existing records change.
    int32_t SetParticipatingPlayerCount(int32_t count);
    // Frees the seat; with compact the players behind it move up past locked seats. False
    // for a locked or out-of-range slot.
    bool RemovePlayer(int32_t slot, bool compact);
    void ClearReadyFlags();

private:
    void CreateOwnedRoot();
    void ReplaceRoot(Data::TypedVariantMap& source);

    Data::TypedVariantMap* m_pRoot = nullptr;
    Data::TypedVariantManager m_Registry;
    Data::TypedVariantMap* m_pGame = nullptr;
    std::shared_ptr<ConfigurationChangeListener> m_pListener;
    bool m_bOwnsRoot = false;
    MapConfiguration m_Map;
    std::array<PlayerConfiguration, 64> m_Players;
};
