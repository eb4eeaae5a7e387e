#include "App/Network/NetworkManager.h"

#include "App/GameCoreSupport/ApplicationServices.h"
#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "App/GameCoreSupport/ConfigurationKeys.h"
#include "App/GameCoreSupport/ConfigurationKeyFilter.h"
#include "Events/Systems/SerialPayloads.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetSessionCallbacks.h"
#include "App/Network/NetworkPendingLoad.h"
#include "AppHost/Config.h"
#include "AutoVariable/FAutoArchiveFactory.h"
#include "App/GameCoreSupport/GameCore_Serializer.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"
#include "Store/Matchmaking.h"
#include "Store/Steam.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace
{
NetworkManager* g_networkManager = nullptr;
}

namespace
{
FNetSession* LiveSession()
{
    const NetworkManager* manager = NetworkManager::Get();
    return manager ? manager->GetNetSession() : nullptr;
}
} // namespace

NetworkManager::NetworkManager() : m_fModStatusTimerStart(Platform::GetSeconds()) {}

NetworkManager::~NetworkManager()
{
    // Events outlive the manager; a destroyed manager must not be called.
    if (m_bSubscribed)
    {
        Events::Unsubscribe<SerialEvent::MultiplayerGameInvite>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnGameInvite>(this));
        Events::Unsubscribe<SerialEvent::BeginMainMenu>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnBeginMainMenu>(this));
        Events::Unsubscribe<LocalMachineEvent::MultiplayerPlayerConnected>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnPlayerConnected>(this));
        Events::Unsubscribe<SerialEvent::FinishedGameplayContentConfigure>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnContentConfigured>(this));
        Events::Unsubscribe<SerialEvent::SubscriptionDownloadStatus>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnModDownloadStatus>(this));
        Events::Unsubscribe<SequenceEvent::LoadScreenClose>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnLoadScreenClose>(this));
        Events::Unsubscribe<SerialEvent::MapMaxMajorPlayersChanged>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnMapMaxPlayersChanged>(this));
        Events::Unsubscribe<LocalMachineEvent::PlayerInfoChanged>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnPlayerInfoChanged>(this));
    }
    if (m_pNetlace)
        DestroySession();
    if (m_pNetlace)
        ShutdownLobby();
}

NetworkManager* NetworkManager::Get()
{
    return g_networkManager;
}

NetworkManager* NetworkManager::Create()
{
    if (!g_networkManager)
        g_networkManager = new NetworkManager();
    return g_networkManager;
}

void NetworkManager::Destroy()
{
    if (g_networkManager && g_networkManager->m_iSteamState == 1)
        SteamAPI_Shutdown();
    delete g_networkManager;
    g_networkManager = nullptr;
}

bool NetworkManager::InitSteamAPI()
{
    if (m_iSteamState < 0)
        m_iSteamState = SteamAPI_Init() ? 1 : 0;
    Platform::StandInTrace::Record("NetworkManager", m_iSteamState == 1 ? "InitSteamAPI ok" : "InitSteamAPI failed");
    return m_iSteamState == 1;
}

void NetworkManager::Initialize()
{
    Platform::StandInTrace::Record("NetworkManager", "Initialize");
    if (!m_pNetlace)
        m_pNetlace = std::make_unique<NetlaceMgr>();
    RegisterNetAppMessages();
    FGameSyncManager* sync = FGameSyncManager::CreateInstance();
    sync->SetCheckStreamReserve(kCheckStreamReserve);
    sync->SetAutoArchiveFactory(GetAutoArchiveFactory());
    // Peers compare this text in the handshake.
    if (const App::ApplicationServices* app = App::ApplicationServices::Get())
    {
        char version[128] = {};
        app->GetVersionString(version, sizeof version);
        if (version[0])
            NetRegister::SetVersion(version);
    }
}

void NetworkManager::SetMessageLogging()
{
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        FNetMessage::SetLogging(app->GetUserOptions().GetInt(AppHost::Config::SectionId("Logging"),
                                                             AppHost::Config::KeyId("NetMessageLogs")) != 0);
}

void NetworkManager::RegisterCallbacks()
{
    Platform::StandInTrace::Record("NetworkManager", "RegisterCallbacks");
    if (m_bSubscribed)
        return;
    Events::Subscribe<SerialEvent::MultiplayerGameInvite, &NetworkManager::OnGameInvite>(this);
    Events::Subscribe<SerialEvent::BeginMainMenu, &NetworkManager::OnBeginMainMenu>(this);
    Events::Subscribe<SerialEvent::FinishedGameplayContentConfigure, &NetworkManager::OnContentConfigured>(this);
    Events::Subscribe<SerialEvent::SubscriptionDownloadStatus, &NetworkManager::OnModDownloadStatus>(this);
    Events::Subscribe<LocalMachineEvent::MultiplayerPlayerConnected, &NetworkManager::OnPlayerConnected>(this);
    Events::Subscribe<SerialEvent::MapMaxMajorPlayersChanged, &NetworkManager::OnMapMaxPlayersChanged>(this);
    Events::Subscribe<LocalMachineEvent::PlayerInfoChanged, &NetworkManager::OnPlayerInfoChanged>(this);
    Events::Subscribe<SequenceEvent::LoadScreenClose, &NetworkManager::OnLoadScreenClose>(this);
    m_bSubscribed = true;
}

void NetworkManager::OnMapMaxPlayersChanged(const void*)
{
    if (m_pNetLobby)
        UpdateMapMetaData();
}

void NetworkManager::OnPlayerInfoChanged(const void*)
{
    SyncPauseState();
    if (m_pNetLobby && m_pNetSession && m_pNetSession->IsHost())
        UpdateMapMetaData();
}

void NetworkManager::SyncPauseState()
{
    // The host alone decides (a store game server is always host).
    if (!m_pNetSession || !m_pNetSession->IsHost())
        return;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return;
    const bool wanted = configuration->PlayersWantPause();
    if (configuration->IsPaused() == wanted)
        return;
    configuration->SetPaused(wanted);
    if (auto record = Events::Queue<LocalMachineEvent::GamePauseStateChanged>())
        record->m_bValue = wanted ? 1 : 0;
    ConfigurationKeyFilter game;
    game.Add(ConfigKey::GAME_ROOT);
    NetGameConfig message(game);
    m_pNetSession->BroadcastMessage(message, true);
}

void NetworkManager::OnPlayerConnected(const void* payload)
{
    FNetSession* session = m_pNetSession;
    if (!session || !session->IsHost())
        return;
    const int32_t playerID = static_cast<const LocalMachineEvent::Int32Data*>(payload)->m_iValue;
    // A newcomer gets the whole configuration before the registration that completes its join.
    if (playerID != session->GetLocalPlayerID())
    {
        NetGameConfig configuration(true);
        session->SendToPlayer(configuration, playerID, true);
    }
    NetAppRegister registered(playerID, false);
    session->BroadcastMessage(registered, true);
}

namespace
{
// A plain decimal number: no sign, no trailing characters, no overflow.
bool ParseLobbyNumber(const char* text, uint64_t& value)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno == ERANGE || *end != '\0')
        return false;
    value = parsed;
    return true;
}
} // namespace

void NetworkManager::CheckBootInvite(int32_t argumentCount, char** arguments)
{
    Platform::StandInTrace::Record("NetworkManager", "CheckBootInvite");
    for (int32_t i = 0; arguments && i + 1 < argumentCount; ++i)
    {
        if (!arguments[i] || strcasecmp(arguments[i], "+connect_lobby") != 0)
            continue;
        uint64_t lobby = 0;
        if (ParseLobbyNumber(arguments[i + 1], lobby))
        {
            m_uInviteLobbyID = lobby;
            m_uInviterID = 0;
            NetLog::Connection(" Steam boot invite received (Lobby: %llu)\r\n", static_cast<unsigned long long>(lobby));
        }
        ++i;
    }
}

void NetworkManager::Update(float seconds)
{
    if (m_pNetSession)
        m_pNetSession->UpdateHostMigration(seconds);
    if (m_pNetLobby)
        m_pNetLobby->Update();
    if (m_pNetSession && m_pNetSession->PingTimesChanged())
        Events::Queue<LocalMachineEvent::MultiplayerPingTimesChanged>();
}

void NetworkManager::RefreshUserSettings()
{
    Platform::StandInTrace::Record("NetworkManager", "RefreshUserSettings");
}

int32_t NetworkManager::LeaveGame()
{
    Platform::StandInTrace::Record("NetworkManager", "LeaveGame");
    if (NetworkManager* real = Get(); real && real->UsesNetlace())
        return real->LeaveNetGame();
    Events::Raise<LocalMachineEvent::LeaveGameComplete>();
    const NetworkManager* manager = Get();
    return manager ? manager->m_Results[static_cast<int32_t>(Call::LeaveGame)] : NETRESULT_FAILED;
}

namespace
{
std::vector<NetMessageRecord>& SentMessages()
{
    static std::vector<NetMessageRecord> s_Messages;
    return s_Messages;
}

void RecordSent(NetMessageRecord record)
{
    SentMessages().push_back(std::move(record));
}
} // namespace

void NetworkManager::BroadcastMessage(NetPlayerInfo& message)
{
    Platform::StandInTrace::Record("NetworkManager", "BroadcastMessage");
    NetMessageRecord record;
    record.kind = "PlayerInfo";
    record.player = message.GetPlayerID();
    RecordSent(std::move(record));
    if (FNetSession* session = LiveSession())
        session->BroadcastMessage(message, true);
}

namespace
{
std::string& StandInPlayerName()
{
    static std::string s_Name = "Player";
    return s_Name;
}
} // namespace

void NetworkManager::GetPlayerName(std::string& text, bool lanForm)
{
    // The networking library's name once the manager runs on it: the store persona, the
    // "LANPlayerName" option or the user at the computer.
    if (const NetworkManager* manager = Get(); manager && manager->m_pNetlace)
    {
        manager->m_pNetlace->GetPlayerName(text, false, lanForm);
        return;
    }
    text = StandInPlayerName();
}

void NetworkManager::SetPlayerNameForTests(const char* name)
{
    StandInPlayerName() = name ? name : "Player";
}

namespace
{
std::atomic<int32_t>& StandInHostPlayerId()
{
    static std::atomic<int32_t> id{-1};
    return id;
}
} // namespace

int32_t NetworkManager::GetHostPlayerID()
{
    if (const FNetSession* session = LiveSession())
        return session->GetHostPlayerID();
    return StandInHostPlayerId().load();
}

void NetworkManager::SetHostPlayerIDForTests(int32_t playerId)
{
    StandInHostPlayerId().store(playerId);
}

void NetworkManager::HostGame(int32_t serverType)
{
    Platform::StandInTrace::Record("NetworkManager", serverType == 0 ? "HostGame 0" : "HostGame");
}

namespace
{
std::atomic<bool>& StandInIsHost()
{
    static std::atomic<bool> host{true};
    return host;
}

std::atomic<int32_t>& StandInLocalPlayerId()
{
    static std::atomic<int32_t> id{-1};
    return id;
}

// "<what> <peer> <payload bytes in hex>".
void RecordMessage(const char* what, int32_t peer, const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = std::string(what) + " " + std::to_string(peer) + " ";
    for (uint8_t c : bytes)
    {
        line += kDigits[c >> 4];
        line += kDigits[c & 15];
    }
    Platform::StandInTrace::Record("NetworkManager", line.c_str());
}
} // namespace

bool NetworkManager::IsHost()
{
    if (const FNetSession* session = LiveSession())
        return session->IsHost();
    return StandInIsHost().load(std::memory_order_relaxed);
}

void NetworkManager::SetHostForTests(bool host)
{
    StandInIsHost().store(host);
}

int32_t NetworkManager::GetLocalPlayerID()
{
    if (const FNetSession* session = LiveSession())
        return session->GetLocalPlayerID();
    return StandInLocalPlayerId().load(std::memory_order_relaxed);
}

void NetworkManager::SetLocalPlayerIDForTests(int32_t playerId)
{
    StandInLocalPlayerId().store(playerId);
}

void NetworkManager::BroadcastMessage(NetGameCoreMessage& message)
{
    RecordMessage("BroadcastMessage", -1, message.GetPayload());
    if (FNetSession* session = LiveSession())
        session->BroadcastMessage(message, true);
}

void NetSessionStandIn::SendToPlayer(NetGameCoreMessage& message, int32_t playerNetworkId, int32_t flag)
{
    (void)flag;
    RecordMessage("SendToPlayer", playerNetworkId, message.GetPayload());
    // To the local player's own id the session hands the message back to this machine.
    if (FNetSession* session = LiveSession())
        session->SendToPlayer(message, playerNetworkId, true);
}

FAutoArchiveFactory* NetworkManager::GetAutoArchiveFactory()
{
    static FAutoArchiveFactory factory;
    return &factory;
}

namespace
{
constinit std::atomic<bool> s_bSessionForTests{false};
}

NetSessionStandIn* NetworkManager::GetSession()
{
    static NetSessionStandIn session;
    return s_bSessionForTests.load() ? &session : nullptr;
}

void NetworkManager::SetSessionForTests(bool exists)
{
    s_bSessionForTests.store(exists);
}

void NetSessionStandIn::AbandonGame(int32_t reason)
{
    Platform::LogLinePrintf(u"Net.log", " Abandoning game. Reason: %i\r\n", reason);
    Platform::StandInTrace::Record("NetSessionStandIn", ("AbandonGame " + std::to_string(reason)).c_str());
}

NetChatStandIn::NetChatStandIn(int32_t sender, const char* text, int32_t targetType, int32_t targetId)
    : m_iSender(sender), m_Text(text ? text : ""), m_iTargetType(targetType), m_iTargetId(targetId)
{
}

int32_t NetSessionStandIn::GetPingTime(int32_t playerId) const
{
    for (const PlayerRecord& player : m_Players)
        if (player.id == playerId)
            return player.pingTime;
    return -1;
}

bool NetSessionStandIn::GetChangePlayerID(int32_t playerId, int32_t& changeId) const
{
    for (const PlayerRecord& player : m_Players)
        if (player.id == playerId)
        {
            changeId = player.changeId;
            return true;
        }
    return false;
}

void NetSessionStandIn::SendKicked(NetPlayerManagerStandIn*, int32_t playerId, int32_t reason)
{
    NetMessageRecord record;
    record.kind = "Kicked";
    record.player = playerId;
    record.targetType = reason;
    RecordSent(std::move(record));
}

void NetSessionStandIn::SetStatesForTests(bool closeState, bool active, bool closing)
{
    m_bCloseState = closeState;
    m_bActive = active;
    m_bClosing = closing;
}

void NetSessionStandIn::AddPlayerForTests(int32_t playerId, int32_t pingTime, int32_t changeId)
{
    m_Players.push_back({playerId, pingTime, changeId});
}

void NetSessionStandIn::ResetForTests()
{
    SetStatesForTests(false, false, false);
    m_iTransportType = 0;
    m_Players.clear();
}

const NetLobby::Server* NetLobby::Find(int32_t serverId) const
{
    for (const Server& server : m_Servers)
        if (server.id == serverId)
            return &server;
    return nullptr;
}

int32_t NetLobby::GetServerId(int32_t position) const
{
    if (position < 0 || position >= GetServerCount())
        return -1;
    return m_Servers[static_cast<size_t>(position)].id;
}

bool NetLobby::HasServer(int32_t serverId) const
{
    return Find(serverId) != nullptr;
}

const char* NetLobby::GetServerName(int32_t serverId) const
{
    const Server* server = Find(serverId);
    return server && server->hasName ? server->name.c_str() : nullptr;
}

int32_t NetLobby::GetNumPlayers(int32_t serverId) const
{
    const Server* server = Find(serverId);
    return server ? server->numPlayers : 0;
}

int32_t NetLobby::GetMaxPlayers(int32_t serverId) const
{
    const Server* server = Find(serverId);
    return server ? server->maxPlayers : 0;
}

const char* NetLobby::GetTextMetadata(int32_t serverId, const char* key) const
{
    if (const Server* server = key ? Find(serverId) : nullptr)
        for (const auto& [name, value] : server->text)
            if (name == key)
                return value.c_str();
    return "";
}

int32_t NetLobby::GetIntMetadata(int32_t serverId, const char* key) const
{
    if (const Server* server = key ? Find(serverId) : nullptr)
        for (const auto& [name, value] : server->integers)
            if (name == key)
                return value;
    return 0;
}

void NetLobby::SetListType(int32_t listType, int32_t listKind)
{
    m_iListType = listType;
    m_iListKind = listKind;
}

bool NetworkManager::InitLobby(int32_t lobbyType)
{
    Platform::StandInTrace::Record("NetworkManager", ("InitLobby " + std::to_string(lobbyType)).c_str());
    if (UsesNetlace())
        return InitNetLobby(lobbyType);
    if (!m_bInitLobbyResult)
        return false;
    if (!m_pLobby || m_pLobby->GetLobbyType() != lobbyType)
        m_pLobby = std::make_unique<NetLobby>(lobbyType);
    return true;
}

int32_t NetworkManager::RefreshLANGameList()
{
    if (UsesNetlace())
        return RefreshGameList(1, "lan");
    return m_Results[static_cast<int32_t>(Call::RefreshLANGameList)];
}

int32_t NetworkManager::RefreshInternetGameList()
{
    if (UsesNetlace())
        return RefreshGameList(2, "internet");
    return m_Results[static_cast<int32_t>(Call::RefreshInternetGameList)];
}

bool NetworkManager::Answer(Query query, int32_t playerId) const
{
    for (const auto& [which, player] : m_PlayerQueries)
        if (which == query && player == playerId)
            return true;
    return false;
}

bool NetworkManager::IsInSession() const
{
    if (UsesNetlace())
        return m_pNetSession != nullptr;
    return m_Queries[static_cast<int32_t>(Query::InSession)];
}

bool NetworkManager::IsEveryoneConnected() const
{
    if (UsesNetlace())
        return m_pNetSession && m_pNetSession->GetPlayerManager()->AllPlayersVersionRegistered() &&
               m_pNetSession->GetPlayerManager()->AllPlayersAppRegistered();
    return m_Queries[static_cast<int32_t>(Query::EveryoneConnected)];
}

bool NetworkManager::IsGameCoreActive() const
{
    if (UsesNetlace())
        return NetAppGameLink::Get().IsGameRunning();
    return m_Queries[static_cast<int32_t>(Query::GameCoreActive)];
}

bool NetworkManager::IsInternetLobbyServiceAvailable() const
{
    // The store's matchmaking exists only while its lobby service is reachable.
    if (UsesNetlace())
        return SteamMatchmaking() != nullptr;
    return m_Queries[static_cast<int32_t>(Query::InternetLobbyServiceAvailable)];
}

bool NetworkManager::IsPlayerKicked(int32_t playerId) const
{
    if (UsesNetlace())
        return m_pNetSession && playerId >= 0 && playerId < kNetMaxPlayers && m_pNetSession->GetKickedFlag(playerId);
    return Answer(Query::PlayerKicked, playerId);
}

bool NetworkManager::IsPlayerConnected(int32_t playerId) const
{
    if (UsesNetlace())
        return m_pNetSession && m_pNetSession->FindPlayer(playerId);
    return Answer(Query::PlayerConnected, playerId);
}

bool NetworkManager::IsPlayerHotJoining(int32_t playerId) const
{
    if (UsesNetlace())
    {
        const FNetPlayer* player = m_pNetSession ? m_pNetSession->FindPlayer(playerId) : nullptr;
        return player && player->m_bSnapshotPending && !player->m_bSnapshotDone;
    }
    return Answer(Query::PlayerHotJoining, playerId);
}

void NetworkManager::BroadcastMessage(NetGameConfig& message)
{
    NetMessageRecord record;
    record.kind = "GameConfig";
    record.flag = message.GetSections().Contains(ConfigurationKeys::GetPlayerRoot(0).m_uHash);
    RecordSent(std::move(record));
    if (FNetSession* session = LiveSession())
        session->BroadcastMessage(message, true);
}

void NetworkManager::BroadcastMessage(const NetChatStandIn& message)
{
    NetMessageRecord record;
    record.kind = "Chat";
    record.player = message.m_iSender;
    record.text = message.m_Text;
    record.targetType = message.m_iTargetType;
    record.targetId = message.m_iTargetId;
    RecordSent(std::move(record));
    if (FNetSession* session = LiveSession())
    {
        NetChat chat(message.m_iSender, message.m_Text, message.m_iTargetType, message.m_iTargetId);
        session->BroadcastMessage(chat, true);
    }
}

void NetworkManager::RequestPlayerIDChange(int32_t playerId)
{
    NetMessageRecord record;
    record.kind = "PlayerIDChange";
    record.player = playerId;
    RecordSent(std::move(record));
    if (m_pNetSession)
    {
        NetSetPlayerDesiredSlot wish(playerId, m_pNetSession->GetLocalPlayerID());
        m_pNetSession->BroadcastMessage(wish, true);
    }
}

void NetworkManager::RequestSnapshot(const NetSnapshotRequestStandIn& message, int32_t hostPlayerId)
{
    NetMessageRecord record;
    record.kind = "Snapshot";
    record.player = hostPlayerId;
    record.targetId = message.m_iRequester;
    RecordSent(std::move(record));
    if (m_pNetSession)
    {
        NetSnapshotRequest request;
        m_pNetSession->SendToPlayer(request, hostPlayerId, true);
    }
}

void NetworkManager::SetResultForTests(Call call, int32_t result)
{
    m_Results[static_cast<int32_t>(call)] = result;
}

void NetworkManager::SetQueryForTests(Query query, bool value)
{
    m_Queries[static_cast<int32_t>(query)] = value;
}

void NetworkManager::SetPlayerQueryForTests(Query query, int32_t playerId, bool value)
{
    std::erase(m_PlayerQueries, std::pair<Query, int32_t>(query, playerId));
    if (value)
        m_PlayerQueries.emplace_back(query, playerId);
}

const std::vector<NetMessageRecord>& NetworkManager::GetMessagesForTests()
{
    return SentMessages();
}

void NetworkManager::ClearMessagesForTests()
{
    SentMessages().clear();
}
