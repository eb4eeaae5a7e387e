// The lobby's public metadata, kept in step with the game configuration: what the game-list
// entries of other machines show before they join.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetworkManager.h"

#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/NetLog.h"

#include <string>

namespace
{
// The size of a file name buffer.
constexpr size_t kMapScriptCapacity = 260;

// Turns a null text into an empty one, so the metadata setters are not handed a null pointer when
// the configuration has no name to give.
const char* OrEmpty(const char* text)
{
    return text ? text : "";
}
} // namespace

// Each part checks the lobby and the configuration for itself, so a part can also run alone, as
// the map part does when the player limit changes. Without a lobby a full update logs three
// messages and writes nothing.
void NetworkManager::UpdateLobbyMetaData()
{
    UpdateGameSettingsMetaData();
    UpdateMapMetaData();
    UpdateModMetaData();
}

void NetworkManager::UpdateGameSettingsMetaData()
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // A missing configuration ends here too, with the same message.
    if (!m_pNetLobby || !configuration)
    {
        NetLog::Connection(" Tried to update game settings information in the game lobby's meta data without a "
                           "lobby!\r\n");
        return;
    }
    m_pNetLobby->SetMetaDataInt("Initialized", 1);
    m_pNetLobby->SetMetaDataInt("GameSpeed", static_cast<int32_t>(configuration->GetGameSpeedType()));
    m_pNetLobby->SetMetaDataString("GameSpeedName", OrEmpty(configuration->GetGameSpeedName()));
    m_pNetLobby->SetGameName(OrEmpty(configuration->GetGameName()));
    m_pNetLobby->SetPrivate(configuration->IsPrivateGame());
}

void NetworkManager::UpdateMapMetaData()
{
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!m_pNetLobby || !configuration)
    {
        NetLog::Connection(" Tried to update map information in the game lobby's meta data without a lobby!\r\n");
        return;
    }
    const MapConfiguration& map = configuration->GetMapConfiguration();
    // Zero-filled, so the script reads as an empty string if GetScript writes nothing.
    char script[kMapScriptCapacity] = {};
    map.GetScript(script, sizeof script);
    m_pNetLobby->SetMetaDataString("MapName", script);
    // A map without a display name is listed under its script name.
    m_pNetLobby->SetMetaDataString("MapDisplayName", map.GetMapName() ? map.GetMapName() : script);
    m_pNetLobby->SetMetaDataInt("MapSize", static_cast<int32_t>(map.GetMapSize()));
    const int32_t players = configuration->GetParticipatingPlayerCount(false, false, false);
    // The limit is at least 1. The test comes before the cast, since a negative count would turn
    // into a huge unsigned one: 8 stays 8, 0 and -1 become 1.
    m_pNetLobby->SetMaxMembers(static_cast<uint32_t>(players > 0 ? players : 1));
}

void NetworkManager::UpdateModMetaData()
{
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!m_pNetLobby || !configuration)
    {
        NetLog::Connection(" Tried to update mod information in the game lobby's meta data without a lobby!\r\n");
        return;
    }
    m_pNetLobby->SetMetaDataString("RuleSet", OrEmpty(configuration->GetRuleset()));
    m_pNetLobby->SetMetaDataString("RuleSetName", OrEmpty(configuration->GetRulesetName()));
    // The text lives in this local string, so the pointer passed below holds only until the
    // function returns.
    std::string mods;
    configuration->GetEnabledModsJson(mods);
    m_pNetLobby->SetMetaDataString("EnabledMods", mods.c_str());
}
