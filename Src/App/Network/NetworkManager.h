#pragma once
// The application's front of multiplayer. Once Initialize has made the networking library's
// manager, hosting, joining, launching and leaving run on a real session (LAN over UDP,
// hot-seat without a transport) and the session queries answer from it. A manager that was
// never initialised keeps the older scripted answers that the script-library tests drive;
// those switches go when their tests run against real sessions.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NetlaceMgr;
class NetGameConfig;
class NetGameCoreMessage;
class NetPlayerInfo;
class FAutoArchiveFactory;
class FNetSession;
class FNetLobbyIFace;

struct SaveRequest;
namespace GameCoreSerializer
{
class LoadedStream;
}


// Results of the network manager's calls.
enum NetResult : int32_t
{
    NETRESULT_OK = 1,
    NETRESULT_JOIN_ACCEPTED = 2, // the session accepted a join request
    NETRESULT_FAILED = 4,        // also the answer without a network manager
    NETRESULT_BUSY = 6,
};

// Stand-in for the chat message, replaced by multiplayer networking.
class NetChatStandIn
{
public:
    NetChatStandIn(int32_t sender, const char* text, int32_t targetType, int32_t targetId);
    int32_t m_iSender;
    std::string m_Text;
    int32_t m_iTargetType;
    int32_t m_iTargetId;
};

// Stand-in for the snapshot request message, replaced by multiplayer networking.
class NetSnapshotRequestStandIn
{
public:
    int32_t m_iRequester = -1;
};

// What the stand-ins sent, in order, for tests: kind "PlayerInfo" (player), "GameConfig"
// (flag), "Chat" (player = sender, text, target type and id), "PlayerIDChange" (player),
// "Snapshot" (player = host addressed), "Kicked" (player, reason in targetType).
struct NetMessageRecord
{
    std::string kind;
    int32_t player = -1;
    std::string text;
    int32_t targetType = 0;
    int32_t targetId = 0;
    bool flag = false;
};

// Stand-in for the session's player manager, replaced by multiplayer networking.
class NetPlayerManagerStandIn
{
};

// Stand-in for the network session, replaced by multiplayer networking: sends are recorded;
// abandoning a running network game logs the reason and records the call. Tests script its
// states, ping times, transport type and player records.
class NetSessionStandIn
{
public:
    // Recorded, and sent to that player over the live session when there is one.
    static void SendToPlayer(NetGameCoreMessage& message, int32_t playerNetworkId, int32_t flag);
    void AbandonGame(int32_t reason);

    bool IsInCloseState() const { return m_bCloseState; }
    bool IsActive() const { return m_bActive; }
    bool IsClosing() const { return m_bClosing; }
    // Milliseconds; -1 for a player the session does not know.
    int32_t GetPingTime(int32_t playerId) const;
    // 0 none, 1 ENet, 2 store peer-to-peer.
    int32_t GetTransportType() const { return m_iTransportType; }
    // The player-id change value of the player's record; false when there is no such record.
    bool GetChangePlayerID(int32_t playerId, int32_t& changeId) const;
    NetPlayerManagerStandIn* GetPlayerManager() { return &m_PlayerManager; }
    // Recorded as a "Kicked" message.
    void SendKicked(NetPlayerManagerStandIn* manager, int32_t playerId, int32_t reason);

    // Test scripting; ResetForTests clears everything.
    void SetStatesForTests(bool closeState, bool active, bool closing);
    void SetTransportTypeForTests(int32_t type) { m_iTransportType = type; }
    void AddPlayerForTests(int32_t playerId, int32_t pingTime, int32_t changeId);
    void ResetForTests();

private:
    struct PlayerRecord
    {
        int32_t id;
        int32_t pingTime;
        int32_t changeId;
    };
    bool m_bCloseState = false;
    bool m_bActive = false;
    bool m_bClosing = false;
    int32_t m_iTransportType = 0;
    std::vector<PlayerRecord> m_Players;
    NetPlayerManagerStandIn m_PlayerManager;
};

// Stand-in for the lobby of the networking library, replaced by multiplayer networking: a
// list of servers with their published metadata that tests fill; nothing is fetched.
class NetLobby
{
public:
    struct Server
    {
        int32_t id = 0;
        bool hasName = true;
        std::string name;
        int32_t numPlayers = 0;
        int32_t maxPlayers = 0;
        std::vector<std::pair<std::string, std::string>> text;
        std::vector<std::pair<std::string, int32_t>> integers;
    };

    explicit NetLobby(int32_t lobbyType) : m_iLobbyType(lobbyType) {}
    // 1 LAN, 2 internet.
    int32_t GetLobbyType() const { return m_iLobbyType; }
    int32_t GetServerCount() const { return static_cast<int32_t>(m_Servers.size()); }
    // -1 outside the list.
    int32_t GetServerId(int32_t position) const;
    bool HasServer(int32_t serverId) const;
    // Null when the server has no name or does not exist.
    const char* GetServerName(int32_t serverId) const;
    int32_t GetNumPlayers(int32_t serverId) const;
    int32_t GetMaxPlayers(int32_t serverId) const;
    // "" and 0 when the key is not published.
    const char* GetTextMetadata(int32_t serverId, const char* key) const;
    int32_t GetIntMetadata(int32_t serverId, const char* key) const;
    bool IsRefreshing() const { return m_bRefreshing; }
    void StopRefreshing() { m_bRefreshing = false; }
    // Which server list the next refresh of an internet lobby fetches.
    void SetListType(int32_t listType, int32_t listKind);
    int32_t GetListType() const { return m_iListType; }
    int32_t GetListKind() const { return m_iListKind; }

    void AddServerForTests(Server server) { m_Servers.push_back(std::move(server)); }
    void SetRefreshingForTests(bool refreshing) { m_bRefreshing = refreshing; }

private:
    const Server* Find(int32_t serverId) const;
    int32_t m_iLobbyType;
    bool m_bRefreshing = false;
    int32_t m_iListType = 0;
    int32_t m_iListKind = 0;
    std::vector<Server> m_Servers;
};

class NetworkManager
{
public:
    NetworkManager();
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    static NetworkManager* Get();    // null until created
    static NetworkManager* Create(); // the global, created once
    static void Destroy();

    // The process's auto-archive type table, which the gameplay library fills; made on first
    // use, and handed to the game-sync manager by Initialize.
    static FAutoArchiveFactory* GetAutoArchiveFactory();
    // The game-sync manager's check stream keeps this much room from the start of each check.
    static constexpr uint64_t kCheckStreamReserve = 204800;

    // SteamAPI_Init once; the result is kept.
    bool InitSteamAPI();
    void Initialize();
    void RegisterCallbacks();
    void CheckBootInvite(int32_t argumentCount, char** arguments);
    void Update(float seconds);
    void RefreshUserSettings();
    // The message log follows the user option "NetMessageLogs" of "Logging".
    void SetMessageLogging();
    // Sends the message to the other players of the live session; each send is also recorded
    // for the tests that script a manager without one.
    static void BroadcastMessage(NetPlayerInfo& message);
    static void BroadcastMessage(NetGameCoreMessage& message);
    // The live session's answer; before Initialize the stand-in's: this machine hosts every
    // game unless tests say otherwise.
    static bool IsHost();
    static void SetHostForTests(bool host);
    // The local player's network id, -1 without a session. Before Initialize: the id tests set.
    static int32_t GetLocalPlayerID();
    static void SetLocalPlayerIDForTests(int32_t playerId);
    // Leaves the network game and raises LeaveGameComplete; 1. Before Initialize: the result
    // tests set (4 until then, and without the manager).
    static int32_t LeaveGame();
    // The local player's network name (the LAN form when asked) once Initialize has run.
    // Stand-in before: the name tests set, "Player" until then, for both forms.
    static void GetPlayerName(std::string& text, bool lanForm);
    static void SetPlayerNameForTests(const char* name);
    // The host player's id, -1 without a network game. Before Initialize: the id tests set.
    static int32_t GetHostPlayerID();
    static void SetHostPlayerIDForTests(int32_t playerId);
    // Hosts a local game after a load. Stand-in: recorded.
    static void HostGame(int32_t serverType);
    // The session of the network game, null without one. Stand-in: tests switch one on.
    static NetSessionStandIn* GetSession();
    static void SetSessionForTests(bool exists);

    // Calls whose NetResult tests script; each answers 4 until set.
    enum class Call : int32_t
    {
        HostGame,
        JoinGame,
        LoadGame,
        LaunchGame,
        LeaveGame,
        RefreshLANGameList,
        RefreshInternetGameList,
        Count
    };
    // Boolean queries tests script; each answers false until set (player queries per player).
    enum class Query : int32_t
    {
        InSession,
        EveryoneConnected,
        GameCoreActive,
        InternetLobbyServiceAvailable,
        PlayerKicked,
        PlayerConnected,
        PlayerHotJoining,
        Count
    };

    // The lobby, null until InitLobby succeeds (tests let it by SetInitLobbyResultForTests).
    NetLobby* GetLobby() const { return m_pLobby.get(); }
    // Lobby type 1 LAN, 2 internet, 3 store game server: the networking library's lobby of
    // that type once Initialize has run (a lobby of another type goes first). Stand-in
    // before: an empty lobby of that type when tests allow it, else false.
    bool InitLobby(int32_t lobbyType);
    int32_t RefreshLANGameList();
    int32_t RefreshInternetGameList();
    // Hosts a game of the server type on a new session (and lobby). Before Initialize:
    // records "HostGame <type> <announce>" and returns the scripted result.
    int32_t HostGame(int32_t serverType, bool announce);
    int32_t JoinGame(int32_t serverId);
    int32_t LaunchGame(int32_t flag);
    // Server type 0 asks the saving layer for the load. Any other type hosts the saved game:
    // the request is kept and processed at the main menu (the program goes there first when
    // it is elsewhere), LaunchGame then hands the game to the joining players.
    int32_t LoadGame(const char16_t* fileName, const SaveRequest& description, int32_t serverType);
    // Reads the kept saved game's header into the configuration and hosts it; 1 without one.
    int32_t ProcessPendingLoad();
    bool HasPendingLoad() const { return m_pPendingLoad != nullptr; }
    bool IsInSession() const;
    bool IsEveryoneConnected() const;
    bool IsGameCoreActive() const;
    bool IsInternetLobbyServiceAvailable() const;
    bool IsPlayerKicked(int32_t playerId) const;
    bool IsPlayerConnected(int32_t playerId) const;
    bool IsPlayerHotJoining(int32_t playerId) const;
    static void BroadcastMessage(NetGameConfig& message);
    // Each is recorded, and sent over the live session when there is one: the chat to all,
    // the wish for another slot to all, the snapshot request to the host.
    static void BroadcastMessage(const NetChatStandIn& message);
    void RequestPlayerIDChange(int32_t playerId);
    void RequestSnapshot(const NetSnapshotRequestStandIn& message, int32_t hostPlayerId);

    void SetResultForTests(Call call, int32_t result);
    void SetQueryForTests(Query query, bool value);
    void SetPlayerQueryForTests(Query query, int32_t playerId, bool value);
    void SetInitLobbyResultForTests(bool result) { m_bInitLobbyResult = result; }
    // Every message the stand-ins sent since the last clear (kept across managers).
    static const std::vector<NetMessageRecord>& GetMessagesForTests();
    static void ClearMessagesForTests();
    // LoadGame's file names (UTF-8) since the manager was made.
    const std::vector<std::string>& GetLoadedFilesForTests() const { return m_LoadedFiles; }

    // The networking library's session and lobby; null outside a network game and before
    // Initialize.
    FNetSession* GetNetSession() const { return m_pNetSession; }
    FNetLobbyIFace* GetNetLobby() const { return m_pNetLobby; }
    // The store lobby of a pending invitation, 0 without one.
    uint64_t GetInviteLobbyID() const { return m_uInviteLobbyID; }
    // The store lobby id of the current lobby: 0 for any lobby but a store lobby.
    uint64_t GetSteamLobbyID() const;
    // Joins the pending invitation when it names a store lobby; the invitation is consumed.
    void JoinPendingInvite();
    int32_t JoinSteamLobby(uint64_t lobbyId);
    // Hosts an internet game over the store transport with its store lobby.
    int32_t HostOverStore();
    // An invitation while the program runs (lobby id, inviter id).
    void OnGameInvite(const void* payload);
    void OnBeginMainMenu(const void* payload);
    // On the host: a newcomer gets the whole configuration, then everyone its registration.
    void OnPlayerConnected(const void* payload);
    void OnMapMaxPlayersChanged(const void* payload);
    // Content configured: a failure leaves the game; else the local player's mods are
    // ready, which the others hear once.
    void OnContentConfigured(const void* payload);
    // Download progress to the others, at most once a second.
    void OnModDownloadStatus(const void* payload);
    void OnLoadScreenClose(const void* payload);
    // The pause follows the players' requests; the host's lobby shows the new player count.
    void OnPlayerInfoChanged(const void* payload);

    // The lobby's public metadata from the game configuration: the game settings, the map
    // and the mods, in this order. Without a lobby each logs its line and writes nothing.
    void UpdateLobbyMetaData();
    void UpdateGameSettingsMetaData();
    void UpdateMapMetaData();
    void UpdateModMetaData();
    // On the host: GAME_PAUSED follows whether any player asks for a pause; a change is
    // announced here and sent to the others with the game section.
    void SyncPauseState();

private:
    bool Answer(Query query, int32_t playerId) const;
    bool UsesNetlace() const { return m_pNetlace != nullptr; }
    void CreateSession();
    void DestroySession();
    bool InitNetLobby(int32_t lobbyType);
    void ShutdownLobby();
    int32_t HostOnSession(int32_t serverType);
    int32_t RefreshGameList(int32_t lobbyType, const char* word);
    int32_t LeaveNetGame();
    void ClearPendingLoad();
    // Opens the kept saved game and hands it to the session as the joiners' snapshot; false
    // when it cannot be opened (the pending load is then cleared).
    bool SendPendingLoadToSession();
    static int OnSaveOpened(void* user, GameCoreSerializer::LoadedStream* stream, int32_t type, int result,
                            bool* accepted);

    std::unique_ptr<NetlaceMgr> m_pNetlace;
    FNetSession* m_pNetSession = nullptr;
    FNetLobbyIFace* m_pNetLobby = nullptr;
    uint64_t m_uInviteLobbyID = 0;
    uint64_t m_uInviterID = 0;
    bool m_bSubscribed = false;
    double m_fModStatusTimerStart = 0.0;
    // A saved game waiting to be hosted: its name, where it lies and the server type.
    struct PendingLoad;
    std::unique_ptr<PendingLoad> m_pPendingLoad;

    int32_t m_iSteamState = -1; // -1 not tried, 0 failed, 1 running
    std::unique_ptr<NetLobby> m_pLobby;
    bool m_bInitLobbyResult = false;
    int32_t m_Results[static_cast<int32_t>(Call::Count)] = {4, 4, 4, 4, 4, 4, 4};
    bool m_Queries[static_cast<int32_t>(Query::Count)] = {};
    std::vector<std::pair<Query, int32_t>> m_PlayerQueries;
    std::vector<std::string> m_LoadedFiles;
};
