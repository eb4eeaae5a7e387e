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

#include "App/GameCoreSupport/ConfigurationChangeListener.h"
#include "App/GameCoreSupport/GameCore_Configuration_Map.h"
#include "App/GameCoreSupport/GameCore_Configuration_Player.h"
#include "DataVariant/Data_TypedVariantManager.h"

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

class ConfigurationKeyFilter;

class GameCoreConfiguration
{
public:
    static constexpr uint32_t kStreamVersion = 1;

    // The live configuration, created on first use (null when it cannot be allocated; the
    // next call tries again). Never destroyed.
    static GameCoreConfiguration* Get();
    // Registers the container types, game keys, mod-record keys and the player roots.
    static void RegisterKeyNames(Data::TypedVariantManager& registry);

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
    // "GAME_SYNC_RANDOM_SEED", 0 when unset.
    uint32_t GetSyncRandomSeed() const;
    // Players without a colour get one (stand-in until the colour tables: records the call).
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

    // Stand-in until the mod lists are built: records its call in the stand-in trace.
    void RebuildModLists();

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
