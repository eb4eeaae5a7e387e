/*
 * Owns the program's one network manager and ties the networking library, the current session and
 * lobby, the event system and the game configuration together. Creation, Initialize and
 * RegisterCallbacks are separate steps, and no event reaches the manager before the last of them.
 * The static senders and queries look up the live session on each call and fall back to doing
 * nothing, -1 or false when there is none. Work that can't be done at once is parked in members: a
 * boot invitation until the main menu begins, a server type until the next load begins.
 */
#include "App/Network/NetworkManager.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetSessionCallbacks.h"
#include "App/Network/NetworkPendingLoad.h"
#include "AppHost/Config.h"
#include "AutoVariable/FAutoArchiveFactory.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Systems/SerialPayloads.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"
#include "Store/Matchmaking.h"
#include "Store/Steam.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace
{
// Set by Create and cleared by Destroy; outside that span Get returns null, so callers have to
// test it.
NetworkManager* g_networkManager = nullptr;
}

namespace
{
// The static functions below reach the session through here. Null covers both a missing manager
// and a manager without a session, so one test is enough for them, and a message sent in either
// state is dropped without a report.
FNetSession* LiveSession()
{
    const NetworkManager* manager = NetworkManager::Get();
    return manager ? manager->GetNetSession() : nullptr;
}
} // namespace

// The timer starts at construction, so the first download progress message goes out a full second
// later at the earliest.
NetworkManager::NetworkManager() : m_fModStatusTimerStart(Platform::GetSeconds())
{
}

NetworkManager::~NetworkManager()
{
    // Events outlive the manager; a destroyed manager must not be called.
    if (m_bSubscribed)
    {
        // Each delegate has to name the same method and object as its Subscribe call in
        // RegisterCallbacks. An event added there needs its counterpart here, or it would keep
        // calling a deleted manager.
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
        Events::Unsubscribe<SequenceEvent::PostLoadBegin>(
            Events::ListenerDelegate::Bind<&NetworkManager::OnPostLoadBegin>(this));
    }
    // The session is taken down before the lobby, and both while m_pNetlace still exists: members
    // are destroyed only after this body has ended.
    if (m_pNetlace)
        DestroySession();
    if (m_pNetlace)
        ShutdownLobby();
}

NetworkManager* NetworkManager::Get()
{
    return g_networkManager;
}

// Only constructs the manager; Initialize and RegisterCallbacks remain for the caller. Repeated
// calls return the same object. There is no lock around the test and the creation.
NetworkManager* NetworkManager::Create()
{
    if (!g_networkManager)
        g_networkManager = new NetworkManager();
    return g_networkManager;
}

void NetworkManager::Destroy()
{
    // Only state 1, an init that succeeded, is matched by a shutdown.
    if (g_networkManager && g_networkManager->m_iSteamState == 1)
        SteamAPI_Shutdown();
    delete g_networkManager;
    g_networkManager = nullptr;
}

bool NetworkManager::InitSteamAPI()
{
    // A negative state means not tried yet, 0 failed, 1 running. The store API is therefore
    // started at most once per manager: after a failure later calls return false without another
    // try.
    if (m_iSteamState < 0)
        m_iSteamState = SteamAPI_Init() ? 1 : 0;
    Platform::StandInTrace::Record("NetworkManager", m_iSteamState == 1 ? "InitSteamAPI ok" : "InitSteamAPI failed");
    return m_iSteamState == 1;
}

void NetworkManager::Initialize()
{
    Platform::StandInTrace::Record("NetworkManager", "Initialize");
    // A second call keeps the existing library object, while the steps below run again.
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
        // An empty version text leaves the registered version as it was.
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
    // A second round of subscriptions would call each handler twice per event, while the
    // destructor removes each one only once.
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
    Events::Subscribe<SequenceEvent::PostLoadBegin, &NetworkManager::OnPostLoadBegin>(this);
    m_bSubscribed = true;
}

void NetworkManager::OnMapMaxPlayersChanged(const void*)
{
    if (m_pNetLobby)
        UpdateMapMetaData();
}

void NetworkManager::OnPlayerInfoChanged(const void*)
{
    // Comes first and outside the lobby test: the pause state matters in a session without a lobby
    // too, and SyncPauseState makes its own host check.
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
    // Only a change is passed on. If a pause is wanted and the game runs, the state is set, the
    // event carries 1 and the configuration is broadcast; the next call finds both equal and stops
    // here, so repeated player changes cause no traffic.
    if (configuration->IsPaused() == wanted)
        return;
    configuration->SetPaused(wanted);
    if (auto record = Events::Queue<LocalMachineEvent::GamePauseStateChanged>())
        record->m_bValue = wanted ? 1 : 0;
    // The filter holds the game's root key alone, which limits the message to that part of the
    // configuration.
    ConfigurationKeyFilter game;
    game.Add(ConfigKey::GAME_ROOT);
    NetGameConfig message(game);
    m_pNetSession->BroadcastMessage(message, true);
}

void NetworkManager::OnPlayerConnected(const void* payload)
{
    FNetSession* session = m_pNetSession;
    // Only the host answers a connection; otherwise each machine in the session would send the
    // newcomer its own copy.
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
    // Testing the first character rejects null, empty text, signs and leading spaces. strtoull
    // would accept the last two, and would turn "-1" into 18446744073709551615.
    if (!text || *text < '0' || *text > '9')
        return false;
    // strtoull sets errno on overflow but doesn't clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // "18446744073709551616" is one too large for 64 bits and fails by ERANGE; "12x" fails because
    // parsing stops at the x. The caller's value is untouched in both cases.
    if (errno == ERANGE || *end != '\0')
        return false;
    value = parsed;
    return true;
}
} // namespace

void NetworkManager::CheckBootInvite(int32_t argumentCount, char** arguments)
{
    Platform::StandInTrace::Record("NetworkManager", "CheckBootInvite");
    // The bound i + 1 leaves room for the value, so an option that comes last without one is
    // ignored. With "game +connect_lobby 123" the match is at i = 1 and the number is read from
    // index 2.
    for (int32_t i = 0; arguments && i + 1 < argumentCount; ++i)
    {
        if (!arguments[i] || strcasecmp(arguments[i], "+connect_lobby") != 0)
            continue;
        uint64_t lobby = 0;
        if (ParseLobbyNumber(arguments[i + 1], lobby))
        {
            // Only stored here; OnBeginMainMenu makes the join. The command line names no inviter,
            // hence 0. If the option is given more than once, the last valid number wins.
            m_uInviteLobbyID = lobby;
            m_uInviterID = 0;
            NetLog::Connection(" Steam boot invite received (Lobby: %llu)\r\n", static_cast<unsigned long long>(lobby));
        }
        // Steps over the value, valid or not, so it is not itself examined as an option.
        ++i;
    }
}

void NetworkManager::Update(float seconds)
{
    if (m_pNetSession)
        m_pNetSession->UpdateHostMigration(seconds);
    if (m_pNetLobby)
        m_pNetLobby->Update();
    // The session pointer is read again instead of being carried over from above, so a session
    // that ended during the two updates is not used.
    if (m_pNetSession && m_pNetSession->PingTimesChanged())
        Events::Queue<LocalMachineEvent::MultiplayerPingTimesChanged>();
}

void NetworkManager::RefreshUserSettings()
{
    Platform::StandInTrace::Record("NetworkManager", "RefreshUserSettings");
}

// With the networking library in use, LeaveNetGame does the whole job. Otherwise the completion
// event is raised right here, even without a manager, so that listeners waiting for the end of the
// game are not left hanging; only the result then tells that there was no manager.
int32_t NetworkManager::LeaveGame()
{
    NetworkManager* manager = Get();
    if (manager && manager->UsesNetlace())
        return manager->LeaveNetGame();
    // Withdraws a hosting request that HostGame parked, so that the next load doesn't act on it.
    if (manager)
        manager->m_iHostAfterLoad.store(-1);
    Events::Raise<LocalMachineEvent::LeaveGameComplete>();
    return manager ? NETRESULT_OK : NETRESULT_FAILED;
}

void NetworkManager::BroadcastMessage(NetPlayerInfo& message)
{
    if (FNetSession* session = LiveSession())
        session->BroadcastMessage(message, true);
}

void NetworkManager::BroadcastMessage(NetGameCoreMessage& message)
{
    if (FNetSession* session = LiveSession())
        session->BroadcastMessage(message, true);
}

void NetworkManager::BroadcastMessage(NetGameConfig& message)
{
    if (FNetSession* session = LiveSession())
        session->BroadcastMessage(message, true);
}

void NetworkManager::SendToPlayer(FNetMessage& message, int32_t playerId)
{
    if (FNetSession* session = LiveSession())
        session->SendToPlayer(message, playerId, true);
}

void NetworkManager::GetPlayerName(std::string& text, bool lanForm)
{
    if (const NetworkManager* manager = Get(); manager && manager->m_pNetlace)
    {
        manager->m_pNetlace->GetPlayerName(text, false, lanForm);
        return;
    }
    text.clear(); // no network name before the networking library runs
}

// Returns -1 without a session, which is no valid player ID; callers must not use the result as an
// index untested.
int32_t NetworkManager::GetHostPlayerID()
{
    const FNetSession* session = LiveSession();
    return session ? session->GetHostPlayerID() : -1;
}

// Hosts nothing yet: it parks the server type for OnPostLoadBegin, and the overload with three
// arguments does the hosting. Zero is a real type, so "none" is -1, and negative input is folded
// to it: 2 stays 2, -5 becomes -1.
void NetworkManager::HostGame(int32_t serverType)
{
    if (NetworkManager* manager = Get())
        manager->m_iHostAfterLoad.store(serverType < 0 ? -1 : serverType);
}

void NetworkManager::OnPostLoadBegin(const void*)
{
    // Read and cleared in one step, ahead of every early return, so a request serves one load at
    // most. Cleared later, it could survive a return below and host some unrelated load.
    int32_t serverType = m_iHostAfterLoad.exchange(-1);
    if (m_pNetSession || !UsesNetlace())
        return;
    // A late report of a load that was given up finds the program elsewhere.
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (app && !app->IsLoadGameViewCurrent())
        return;
    if (serverType < 0)
    {
        // A new game of this machine alone is hosted too, so that every game runs on a session
        // (a network game has one from its lobby; one that lost it gets none here).
        const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        if (!configuration || configuration->IsNetworkMultiplayer())
            return;
        serverType = 0;
    }
    // A parked type arrives here unchanged; a local game without a request arrives with 0.
    HostGame(serverType, false, true);
}

void NetworkManager::AbandonGame(int32_t reason)
{
    if (FNetSession* session = LiveSession())
        session->AbandonGame(reason);
}

bool NetworkManager::IsHost()
{
    const FNetSession* session = LiveSession();
    return session && session->IsHost();
}

int32_t NetworkManager::GetLocalPlayerID()
{
    const FNetSession* session = LiveSession();
    return session ? session->GetLocalPlayerID() : -1;
}

// The factory is built on the first call and lives until the program ends, so the pointer given to
// the sync manager in Initialize stays valid after this manager is destroyed. Callers must not
// delete it.
FAutoArchiveFactory* NetworkManager::GetAutoArchiveFactory()
{
    static FAutoArchiveFactory factory;
    return &factory;
}

bool NetworkManager::InitLobby(int32_t lobbyType)
{
    return UsesNetlace() && InitNetLobby(lobbyType);
}

int32_t NetworkManager::RefreshLANGameList()
{
    return UsesNetlace() ? RefreshGameList(1, "lan") : NETRESULT_FAILED;
}

int32_t NetworkManager::RefreshInternetGameList()
{
    return UsesNetlace() ? RefreshGameList(2, "internet") : NETRESULT_FAILED;
}

bool NetworkManager::IsInSession() const
{
    return m_pNetSession != nullptr;
}

bool NetworkManager::IsEveryoneConnected() const
{
    // Two registrations are needed from each player: the version and the application's own, which
    // the host broadcasts in OnPlayerConnected. Without a session the answer is false.
    return m_pNetSession && m_pNetSession->GetPlayerManager()->AllPlayersVersionRegistered() &&
           m_pNetSession->GetPlayerManager()->AllPlayersAppRegistered();
}

bool NetworkManager::IsGameCoreActive() const
{
    return UsesNetlace() && NetAppGameLink::Get().IsGameRunning();
}

bool NetworkManager::IsInternetLobbyServiceAvailable() const
{
    // The store's matchmaking exists only while its lobby service is reachable.
    return UsesNetlace() && SteamMatchmaking() != nullptr;
}

bool NetworkManager::IsPlayerKicked(int32_t playerId) const
{
    // The range test has to come before the lookup, which takes the ID as given: 0 to
    // kNetMaxPlayers - 1 pass, while -1 and kNetMaxPlayers simply count as not kicked.
    return m_pNetSession && playerId >= 0 && playerId < kNetMaxPlayers && m_pNetSession->GetKickedFlag(playerId);
}

bool NetworkManager::IsPlayerConnected(int32_t playerId) const
{
    return m_pNetSession && m_pNetSession->FindPlayer(playerId);
}

bool NetworkManager::IsPlayerHotJoining(int32_t playerId) const
{
    const FNetPlayer* player = m_pNetSession ? m_pNetSession->FindPlayer(playerId) : nullptr;
    // True only between the two flags: a snapshot is pending and not yet done. An unknown player,
    // or no session, gives false.
    return player && player->m_bSnapshotPending && !player->m_bSnapshotDone;
}

// Changes no ID by itself. It broadcasts the wish of the local player for the given slot, so the
// local ID is still the old one when this returns.
void NetworkManager::RequestPlayerIDChange(int32_t playerId)
{
    if (m_pNetSession)
    {
        NetSetPlayerDesiredSlot wish(playerId, m_pNetSession->GetLocalPlayerID());
        m_pNetSession->BroadcastMessage(wish, true);
    }
}

// Sends the request and returns at once; the snapshot does not come back through this call.
// Without a session nothing is sent, and the caller isn't told.
void NetworkManager::RequestSnapshot(int32_t hostPlayerId)
{
    if (m_pNetSession)
    {
        NetSnapshotRequest request;
        m_pNetSession->SendToPlayer(request, hostPlayerId, true);
    }
}
