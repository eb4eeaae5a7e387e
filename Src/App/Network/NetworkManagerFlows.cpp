// Hosting, joining, launching and leaving on the networking library's session and lobby.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Network/NetSessionCallbacks.h"
#include "App/Network/NetworkManager.h"

#include "Events/Events_Base.h"
#include "Netlace/FLANLobby.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Store/Steam.h"

#include <iterator>
#include <optional>

namespace
{
struct ServerTypeRow
{
    int32_t lobbyType;
    int32_t transportType; // 0 none, 1 UDP, 2 store
    uint32_t gameMode;
};

// By server type: none, LAN, internet, store, store dedicated, hot-seat.
constexpr ServerTypeRow kServerTypes[] = {
    {0, 0, 0xE9685EE7u}, {1, 1, 0x0138409Au}, {2, 2, 0x453F23E2u},
    {3, 2, 0x453F23E2u}, {3, 2, 0x453F23E2u}, {0, 0, 0x0C67CEE3u},
};

constexpr int32_t kSlotOpen = 0;
constexpr int32_t kSlotClosed = 2;

const ServerTypeRow* FindServerType(int32_t serverType)
{
    if (serverType < 0 || serverType >= static_cast<int32_t>(std::size(kServerTypes)))
        return nullptr;
    return &kServerTypes[serverType];
}

// Open slots close and the game mode follows the server type. What it changed is kept, so
// that a host that fails leaves the configuration as it found it.
class ServerTypeApplied
{
public:
    ServerTypeApplied(GameCoreConfiguration* configuration, uint32_t gameMode) : m_pConfiguration(configuration)
    {
        if (!m_pConfiguration)
            return;
        m_uPreviousMode = m_pConfiguration->GetGameMode();
        for (int32_t slot = 0; slot < kNetMaxPlayers; ++slot)
            if (PlayerConfiguration* player = m_pConfiguration->GetPlayer(slot))
                if (player->GetSlotStatus() == kSlotOpen)
                {
                    player->SetSlotStatus(kSlotClosed);
                    m_uClosedSlots |= uint64_t(1) << slot;
                }
        m_pConfiguration->SetGameMode(gameMode);
    }
    void Undo()
    {
        if (!m_pConfiguration)
            return;
        for (int32_t slot = 0; slot < kNetMaxPlayers; ++slot)
            if (m_uClosedSlots & (uint64_t(1) << slot))
                m_pConfiguration->GetPlayer(slot)->SetSlotStatus(kSlotOpen);
        m_pConfiguration->SetGameMode(m_uPreviousMode);
    }

private:
    GameCoreConfiguration* m_pConfiguration;
    uint32_t m_uPreviousMode = 0;
    uint64_t m_uClosedSlots = 0;
};
static_assert(kNetMaxPlayers <= 64, "one bit a slot");
} // namespace

void NetworkManager::ApplyJoinSetup()
{
    FSessionSetup setup;
    setup.m_bVoiceChat = 1;
    m_pNetSession->ApplySetup(setup);
}

void NetworkManager::CreateSession()
{
    FNetMessage::ClearReassembly();
    const int32_t id = m_pNetlace->CreateSession(new NetSessionCallbacks());
    m_pNetSession = m_pNetlace->FindNetSession(id);
    if (!m_pNetSession)
        return;
    if (m_pNetLobby)
    {
        m_pNetLobby->m_iSessionID = m_pNetSession->m_iSessionID;
        m_pNetSession->m_iLobbyID = m_pNetLobby->m_iLobbyID;
    }
    m_pNetSession->SetMessageSyncFlag(false);
    // The store lobby hands its ownership by this id.
    if (ISteamUser* user = SteamUser())
        m_pNetSession->SetLocalSteamID(user->GetSteamID().ConvertToUint64());
    // The network name the peers see: the store persona, else user@computer.
    std::string name;
    m_pNetlace->GetPlayerName(name, false, true);
    m_pNetSession->SetLocalIdentity(name);
}

void NetworkManager::DestroySession()
{
    if (m_pNetLobby)
    {
        m_pNetLobby->LeaveRoom();
        m_pNetLobby->m_iSessionID = -1;
    }
    if (m_pNetSession)
        m_pNetlace->DestroySession(m_pNetSession->m_iSessionID);
    m_pNetSession = nullptr;
    FNetMessage::ClearReassembly();
}

void NetworkManager::ShutdownLobby()
{
    if (m_pNetSession)
        m_pNetSession->m_iLobbyID = -1;
    m_pNetlace->DestroyLobby(m_pNetLobby ? m_pNetLobby->m_iLobbyID : -1);
    m_pNetLobby = nullptr;
}

bool NetworkManager::InitNetLobby(int32_t lobbyType)
{
    if (m_pNetLobby && m_pNetLobby->m_iLobbyType != lobbyType)
        ShutdownLobby();
    if (lobbyType == 0 || m_pNetLobby)
        return true;
    const int32_t id = m_pNetlace->CreateLobby(new NetLobbyCallbacks(), lobbyType);
    m_pNetLobby = m_pNetlace->FindLobby(id);
    if (m_pNetLobby)
    {
        if (m_pNetSession)
        {
            m_pNetLobby->m_iSessionID = m_pNetSession->m_iSessionID;
            m_pNetSession->m_iLobbyID = m_pNetLobby->m_iLobbyID;
        }
        // A store game-server lobby starts with its default settings (ports 8766, 27015, 27016).
        m_pNetLobby->Initialize(lobbyType == 1);
        if (m_pNetLobby->Start())
            return true;
    }
    ShutdownLobby();
    return false;
}

int32_t NetworkManager::RefreshGameList(int32_t lobbyType, const char* word)
{
    if (m_pNetSession)
    {
        NetLog::Connection(" Can't find %s games.  Already in network session.\r\n", word);
        return NETRESULT_FAILED;
    }
    if (!InitNetLobby(lobbyType))
    {
        NetLog::Connection(" Can't find %s games.  Failed to initialize Netlace lan lobby.\r\n", word);
        return NETRESULT_FAILED;
    }
    return m_pNetLobby->RefreshGameList(FSessionSetup(), 0);
}

// The session's own hosting: UDP for LAN; without a transport (single machine, hot-seat) the
// local player is the host at once; the store transport does not exist on this platform.
int32_t NetworkManager::HostOnSession(int32_t serverType)
{
    const ServerTypeRow& row = kServerTypes[serverType];
    if (row.transportType == 1)
        return m_pNetSession->Host(Netlace::GetTransportSettings().m_usGamePort) == 1 ? NETRESULT_OK : NETRESULT_FAILED;
    if (row.transportType == 2)
        return HostOverStore();
    if (row.transportType != 0)
        return NETRESULT_FAILED;
    FNetPlayerManager* players = m_pNetSession->GetPlayerManager();
    if (players->m_iLocalPlayerID < 0 && players->AddPlayer(0, m_pNetSession->GetLocalIdentity(), -1) < 0)
        return NETRESULT_FAILED;
    players->m_iHostPlayerID = players->m_iLocalPlayerID;
    return NETRESULT_OK;
}

// An internet game: the session over the store transport (any free port: peers find it by
// store id) and a store lobby with the game's name, player limit and privacy; or a store
// game server.
int32_t NetworkManager::HostOverStore()
{
    // A store game server has no store lobby: players find it in the server lists.
    if (m_pNetLobby && m_pNetLobby->m_iLobbyType == 3)
        return m_pNetSession->HostStore(0) == 1 ? NETRESULT_OK : NETRESULT_FAILED;
    if (!m_pNetLobby || m_pNetLobby->m_iLobbyType != 2)
    {
        NetLog::Connection(" Can't host an internet game.  No internet lobby service.\r\n");
        return NETRESULT_FAILED;
    }
    if (m_pNetSession->HostStore(0) != 1)
        return NETRESULT_FAILED;
    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const char* name = configuration ? configuration->GetGameName() : "";
    const int32_t players = configuration ? configuration->GetParticipatingPlayerCount(false, false, false) : 0;
    const bool isPrivate = configuration && configuration->IsPrivateGame();
    const int32_t created = m_pNetLobby->CreateLobby(name ? name : "", uint32_t(players > 0 ? players : 1), isPrivate);
    if (created != kNetResultUnderWay)
    {
        NetLog::Connection(" Can't host an internet game.  The store lobby was not created (%i).\r\n", created);
        return NETRESULT_FAILED;
    }
    return NETRESULT_OK;
}

int32_t NetworkManager::HostGame(int32_t serverType, bool announce)
{
    return HostGame(serverType, announce, false);
}

int32_t NetworkManager::HostGame(int32_t serverType, bool announce, bool keepConfiguration)
{
    NetLog::Connection(" Attempting to host game.  ServerType: %i\r\n", serverType);
    if (!UsesNetlace())
        return NETRESULT_FAILED;
    const ServerTypeRow* row = FindServerType(serverType);
    if (!row || m_pNetSession)
        return NETRESULT_FAILED;
    CreateSession();
    if (!m_pNetSession)
        return NETRESULT_FAILED;
    if (row->lobbyType != 0)
        InitNetLobby(row->lobbyType);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // A game that is already loaded keeps its own mode and seats.
    std::optional<ServerTypeApplied> applied;
    if (!keepConfiguration)
        applied.emplace(configuration, row->gameMode);

    const int32_t result = HostOnSession(serverType);
    if (result == NETRESULT_OK)
    {
        const int32_t local = m_pNetSession->GetLocalPlayerID();
        if (PlayerConfiguration* player = configuration ? configuration->GetPlayer(local) : nullptr)
            player->SetModReady(true);
        if (auto* lan = dynamic_cast<FLANLobby*>(m_pNetLobby))
        {
            lan->SetGameName(configuration ? configuration->GetGameName() : "");
            lan->HostGame(m_pNetSession->m_iSessionID);
        }
        if (announce && serverType != 0)
            Events::Queue<LocalMachineEvent::MultiplayerJoinRoomAttempt>();
        else if (announce)
        {
            NetLaunchGame launch;
            m_pNetSession->BroadcastMessage(launch, true);
        }
        return result;
    }
    if (applied)
        applied->Undo();
    DestroySession();
    if (row->lobbyType != 0)
        ShutdownLobby();
    return result;
}

int32_t NetworkManager::JoinGame(int32_t serverId)
{
    NetLog::Connection(" Attempting to join multiplayer game at lobby serverID (%i).\r\n", serverId);
    if (!UsesNetlace())
        return NETRESULT_FAILED;
    if (!m_pNetLobby)
    {
        NetLog::Connection(" Multiplayer Join Failed. Tried to join game by server ID but we don't have a lobby "
                           "system to have servers associated with.\r\n");
        return NETRESULT_FAILED;
    }
    if (m_pNetSession)
    {
        NetLog::Connection(" Multiplayer Join Failed. Already in a network session.\r\n");
        return NETRESULT_FAILED;
    }
    CreateSession();
    if (!m_pNetSession)
    {
        NetLog::Connection(" Multiplayer Join Failed. Failed to initialize network session.\r\n");
        return NETRESULT_FAILED;
    }
    ApplyJoinSetup();
    // The LAN lobby's server ids are the positions of its list; the store lobby's are its
    // game handles, joined once the lobby is entered.
    const int32_t joined = m_pNetLobby->JoinGame(serverId);
    const int32_t result = joined == 2 ? NETRESULT_JOIN_ACCEPTED : NETRESULT_FAILED;
    if (result == NETRESULT_JOIN_ACCEPTED)
        Events::Queue<LocalMachineEvent::MultiplayerJoinRoomAttempt>();
    else
        NetLog::Connection(" Multiplayer Join Failed. Network session failed to join game.  NetResult: %i\r\n", result);
    return result;
}

int32_t NetworkManager::LaunchGame(int32_t flag)
{
    (void)flag;
    if (!m_pNetSession)
        return NETRESULT_FAILED;
    if (HasPendingLoad())
    {
        // The host of a saved game: the joiners load it from the snapshot it becomes.
        if (!SendPendingLoadToSession())
            return NETRESULT_FAILED;
    }
    else
    {
        NetLaunchGame launch;
        m_pNetSession->BroadcastMessage(launch, true);
    }
    if (m_pNetLobby)
        m_pNetLobby->OnGameLaunched();
    return NETRESULT_OK;
}

int32_t NetworkManager::LeaveNetGame()
{
    if (m_pNetSession)
    {
        NetCloseConnection close(m_pNetSession->GetLocalPlayerID());
        m_pNetSession->BroadcastMessage(close, true);
        m_pNetSession->m_iLobbyID = -1;
    }
    m_pNetlace->DestroyLobby(m_pNetLobby ? m_pNetLobby->m_iLobbyID : -1);
    m_pNetLobby = nullptr;
    if (m_pNetSession)
        m_pNetlace->DestroySession(m_pNetSession->m_iSessionID);
    m_pNetSession = nullptr;
    FNetMessage::ClearReassembly();
    ClearPendingLoad();
    m_iHostAfterLoad.store(-1);
    Events::Raise<LocalMachineEvent::LeaveGameComplete>();
    return NETRESULT_OK;
}
