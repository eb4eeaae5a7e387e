#pragma once
// The application's front of multiplayer. Initialize makes the networking library's manager;
// hosting, joining, launching and leaving then run on its sessions (LAN over UDP, hot-seat
// without a transport) and lobbies, and the queries answer from them. Until Initialize every
// call gives the answer of a manager without a session or lobby.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class NetlaceMgr;
class NetGameConfig;
class NetGameCoreMessage;
class NetPlayerInfo;
class FAutoArchiveFactory;
class FNetSession;
class FNetLobbyIFace;
class FNetMessage;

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
    // Sends the message to the other players of the live session; nothing without one.
    static void BroadcastMessage(NetPlayerInfo& message);
    static void BroadcastMessage(NetGameCoreMessage& message);
    static void BroadcastMessage(NetGameConfig& message);
    // To one player of the live session (the local player's own id comes back to this machine).
    static void SendToPlayer(FNetMessage& message, int32_t playerId);
    // The live session's answer; false without a session (every game of this machine alone
    // is hosted on one when its load is done).
    static bool IsHost();
    // The local player's network id, -1 without a session.
    static int32_t GetLocalPlayerID();
    // Leaves the network game and raises LeaveGameComplete; 1 (4 without the manager).
    static int32_t LeaveGame();
    // The local player's network name (the LAN form when asked): the store persona, the
    // "LANPlayerName" option or the user at the computer; empty before Initialize.
    static void GetPlayerName(std::string& text, bool lanForm);
    // The host player's id, -1 without a network game.
    static int32_t GetHostPlayerID();
    // Hosts a local game of the server type after a load (the saving layer asks from the load's
    // worker). The host runs on the main thread once the load is done, keeps the loaded mode
    // and seats and announces nothing; a session that exists by then stays.
    static void HostGame(int32_t serverType);
    // The server type of the local game waiting for the load's end; -1 for none.
    int32_t GetHostAfterLoad() const { return m_iHostAfterLoad.load(); }
    // Leaves the live session's game for the reason (a kick reason); nothing without one.
    static void AbandonGame(int32_t reason);

    // Lobby type 1 LAN, 2 internet, 3 store game server: the networking library's lobby of
    // that type (a lobby of another type goes first); false before Initialize.
    bool InitLobby(int32_t lobbyType);
    int32_t RefreshLANGameList();
    int32_t RefreshInternetGameList();
    // Hosts a game of the server type on a new session (and lobby); 4 before Initialize.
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
    // The kept saved game's file name; empty without one.
    std::u16string GetPendingLoadFile() const;
    bool IsInSession() const;
    bool IsEveryoneConnected() const;
    bool IsGameCoreActive() const;
    bool IsInternetLobbyServiceAvailable() const;
    bool IsPlayerKicked(int32_t playerId) const;
    bool IsPlayerConnected(int32_t playerId) const;
    bool IsPlayerHotJoining(int32_t playerId) const;
    // Over the live session, nothing without one: the wish for another slot to all, the
    // snapshot request to the host.
    void RequestPlayerIDChange(int32_t playerId);
    void RequestSnapshot(int32_t hostPlayerId);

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
    // The load is done (its worker has finished): the local game asked for is hosted now, and
    // so is a new game of this machine alone (single player, hot-seat) without a session.
    void OnPostLoadBegin(const void* payload);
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
    bool UsesNetlace() const { return m_pNetlace != nullptr; }
    void CreateSession();
    // A joining session starts with voice chat.
    void ApplyJoinSetup();
    void DestroySession();
    bool InitNetLobby(int32_t lobbyType);
    void ShutdownLobby();
    int32_t HostOnSession(int32_t serverType);
    // keepConfiguration: a loaded game's mode and seats stay as they are.
    int32_t HostGame(int32_t serverType, bool announce, bool keepConfiguration);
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
    // The server type of a local game to host after the load, -1 for none; written from the
    // load's worker.
    std::atomic<int32_t> m_iHostAfterLoad{-1};
};
