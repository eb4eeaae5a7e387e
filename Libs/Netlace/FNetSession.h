#pragma once
// The session core: one machine's view of a session without a transport yet. It keeps the
// player table, the turn manager and the relay pairs, stamps and sends messages (a send to
// the local player's own id is serialised and comes back through reassembly to this
// machine's handlers), receives packets and dispatches messages, refusing host-only
// messages from anyone else.
#include "Netlace/FNetMessageSync.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetRelayMgr.h"
#include "Netlace/FNetSessionIFace.h"
#include "Netlace/FPendingConnections.h"
#include "Netlace/Transport/FNetLinkFactoryENet.h"
#include "Netlace/Transport/FNetTransport.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class FNetMessage;
class FNetTransport;
class FNetVoiceBase;
class FSessionSetup;
struct FNetIdentity;

// What this machine knows of a link's far end: addresses "a.b.c.d:port" and a store id.
struct FNetConnectionInfo
{
    std::string m_szPublicAddress;
    std::string m_szPrivateAddress;
    uint64_t m_steamID = 0;
};

// Sees every packet the session sends and every broadcast; the transport plugs in here.
class FNetSendObserver
{
public:
    virtual ~FNetSendObserver() = default;
    virtual void OnBroadcast(const FNetMessage& /*message*/, bool /*reliable*/) {}
    virtual void OnPacket(int32_t /*connectionID*/, int32_t /*playerID*/, const uint8_t* /*data*/, uint32_t /*size*/,
                          bool /*reliable*/)
    {
    }
};

class FNetSession final : public FNetSessionIFace, public FNetLinkListener
{
public:
    FNetSession(int32_t sessionID, FNetSessionCallbacks* callbacks);
    ~FNetSession() override;

    FNetPlayerManager* GetPlayerManager() { return &m_players; }
    FNetMessageSync* GetTurnManager() { return &m_turns; }
    FNetRelayMgr* GetRelayManager() { return &m_relay; }
    FNetVoiceBase* GetVoice() const { return m_pVoice.get(); }
    FPendingConnections* GetPendingConnections() { return &m_pending; }
    const FNetIdentity* GetLocalIdentity() const { return m_pLocalIdentity.get(); }
    void SetLocalIdentity(const std::string& name);
    // 0 none, 1 UDP, 2 the store's peer-to-peer transport.
    int32_t GetTransportType() const { return m_pTransport ? (m_bStoreTransport ? 2 : 1) : 0; }
    bool IsStoreTransport() const { return m_bStoreTransport; }
    bool IsGameServer() const { return false; }
    // The store id of this machine's user; 0 until the store lobby's owner sets it.
    uint64_t GetLocalSteamID() const { return m_uiLocalSteamID; }
    void SetLocalSteamID(uint64_t id) { m_uiLocalSteamID = id; }
    // The store id of a link's far end; 0 for a link it does not know.
    uint64_t GetConnectionSteamID(int32_t connectionID) const
    {
        const FNetConnectionInfo* info = FindConnectionInfo(connectionID);
        return info ? info->m_steamID : 0;
    }
    std::string GetPrivateAddress() const;

    // Over UDP: hosting binds the transport's address at the port (0: any free port) and
    // makes this machine player and host; 1 hosted, 0 failed. Joining opens a link to the
    // host's "address:port"; 2 under way, 0 failed.
    int32_t Host(uint16_t port);
    int32_t Join(const std::string& hostAddress);
    // Over the store transport: the same UDP links, reached by store id. Hosting registers
    // this machine's address with the store; joining looks the host's up by its id. Chunks
    // are 1200 bytes. Same results as Host and Join.
    int32_t HostStore(uint16_t port);
    int32_t JoinStore(uint64_t hostSteamID);
    // Joins the game of a store lobby: files the id with the lobby and joins through the
    // returned handle; 2 under way, 4 failed.
    int32_t JoinViaLobby(uint64_t steamLobbyID);
    // The lobby's room events: an entered store lobby or game server is joined over the
    // store transport.
    void ConnectToSession(int32_t lobbyID, int32_t event, int32_t result);
    // Keeps a store id a link claims only when the store has that id registered at the
    // link's address.
    void RecordClaimedSteamID(int32_t connectionID, uint64_t steamID);
    // A joiner accepted by a store game server sends it its ticket once; a closed link
    // releases the ticket.
    void UpdateStoreAuthentication();
    void ReleaseStoreAuthentication(int32_t connectionID);
    // The per-frame update: the transport, the pending peer connections, slot wishes and
    // the snapshots waiting players need.
    void Update();
    void UpdateHostMigration(double /*frameTime*/) { Update(); }
    bool PingTimesChanged() { return m_pTransport && m_pTransport->PingTimesChanged(); }
    // On the host: asks the application for a snapshot when a ready player waits for one.
    void HandleSnapshots();
    const std::string& GetJoinRecord() const { return m_strJoinRecord; }
    // The record a session starts with, given before hosting or joining: its voice-chat
    // flag creates the voice component.
    void ApplySetup(const FSessionSetup& setup);

    // The transport's link events.
    void OnLinkUp(int32_t connectionID) override;
    void OnLinkHello(int32_t connectionID, const uint8_t* record, size_t size) override;
    void OnLinkPacket(int32_t connectionID, const uint8_t* data, uint32_t size, bool reliable) override;
    void OnLinkClosed(int32_t connectionID, bool wasUp) override;

    // The transport the session sends through (owned); null for a session without one.
    void SetTransport(std::unique_ptr<FNetTransport> transport);
    FNetTransport* GetTransport() const { return m_pTransport.get(); }
    // The link this machine joined the host through; -1 on the host. Before the host is
    // known, host-only messages are taken from it alone.
    void SetJoinConnection(int32_t connectionID) { m_iJoinConnectionID = connectionID; }
    int32_t GetJoinConnection() const { return m_iJoinConnectionID; }
    FNetConnectionInfo& GetConnectionInfo(int32_t connectionID) { return m_connections[connectionID]; }
    const FNetConnectionInfo* FindConnectionInfo(int32_t connectionID) const;
    // Fills the private or the public address of the link by the kind of address, each
    // only while it is empty.
    void RecordAddress(int32_t connectionID, const std::string& address);

    int32_t GetLocalPlayerID() const { return m_players.m_iLocalPlayerID; }
    int32_t GetHostPlayerID() const { return m_players.m_iHostPlayerID; }
    FNetPlayer* FindPlayer(int32_t playerID) const { return m_players.FindPlayer(playerID); }
    bool IsHost() const;
    bool IsPlayerKnown(int32_t playerID) const { return FindPlayer(playerID) != nullptr; }
    uint8_t& GetKickedFlag(int32_t playerID) { return m_players.GetKickedFlag(playerID); }

    void SetSessionKey(uint32_t key);
    uint32_t GetSessionKey() const { return m_uiSessionKey; }
    void SetMessageSyncFlag(bool enabled) { m_turns.SetSyncFlag(enabled); }

    // Sending. Without a transport the packets go to the observer only; to the local
    // player's own id they come back to this machine.
    bool SendMessage(FNetMessage& message, int32_t connectionID, bool reliable);
    void SendToConnection(FNetMessage& message, int32_t connectionID, bool reliable);
    void SendToPlayer(FNetMessage& message, int32_t playerID, bool reliable);
    void BroadcastMessage(FNetMessage& message, bool reliable, bool flag = false);
    void SendKicked(int32_t playerID, int32_t reason);
    void SetSendObserver(FNetSendObserver* observer) { m_pObserver = observer; }

    // Receiving: one packet of a connection (bundles unpacked), or one whole message.
    void ReceivePacket(const void* data, uint32_t size, int32_t connectionID, bool reliable);
    void ReceiveMessage(FNetMessage& message, bool reliable);
    // Logs a refused message once per sender.
    void LogRefused(const FNetMessage& message);

    // Connection events of the transport.
    // The host side of a join: a player for the link, then the welcome, the introduction
    // and the peer list; a full session refuses with reason 6.
    void OnJoinRequest(int32_t connectionID, const FNetIdentity* identity);
    // A link this machine opened to a peer is up.
    void OnPeerConnected(int32_t connectionID);
    void OnConnectionClosed(int32_t connectionID);
    void OnConnectFailed(int32_t connectionID);

    // The introduction sequence over one link or to one player.
    void IntroduceToConnection(int32_t connectionID);
    void IntroduceToPlayer(int32_t playerID);
    void OnAppRegister(int32_t playerID, bool infoOnly);
    void OnJoinFailed();
    bool HasJoinFailed() const { return m_bJoinFailed; }

    // Launch and snapshots; without a secure session every launch counts as validated.
    int32_t StartLaunchValidation();
    bool CheckLaunchValidation();
    void BroadcastLaunchGame();
    void BroadcastGameOver();
    void OnLaunchValidate(uint32_t /*length*/, const uint8_t* /*data*/) {}
    void OnLaunchValidationResponse(int32_t /*playerID*/, uint32_t /*length*/, const uint8_t* /*data*/) {}
    void OnLaunchGame();
    void OnGameOver();
    bool IsLaunched() const { return m_bLaunched; }
    void OnSnapshotRequested(int32_t playerID);
    // The application's snapshot, sent to every player that waits for one and is ready.
    void OnSnapshotReceived(const uint8_t* data, uint32_t length, uint32_t loadFlags);

    void DisconnectPlayer(int32_t playerID);
    void AbandonGame(int32_t reason);
    bool HasAbandoned() const { return m_bAbandoned; }
    int32_t GetAbandonReason() const { return m_iAbandonReason; }
    bool IsClosing() const { return m_bAbandoned || m_bJoinFailed; }
    // Seated (hosted, or welcomed by the host) and not closing.
    bool IsActive() const { return GetLocalPlayerID() >= 0 && !IsClosing(); }
    // Closed for good: closing, and no other player is still linked to this machine.
    bool IsInCloseState() const;
    // Milliseconds to the player: 0 for this machine's player and in a session without a
    // transport; a player reached through the host counts the host's link; -1 for a player
    // the session does not know or whose link is not up.
    int32_t GetPingTime(int32_t playerID) const;

    // What the player manager and the handlers call.
    bool AcceptIdentity(const FNetIdentity* /*identity*/) const { return true; }
    void OnPlayerAdded(int32_t playerID, const FNetIdentity* identity);
    void DropConnection(int32_t connectionID);
    void OnPlayerRemoving(int32_t /*playerID*/, int32_t /*connectionID*/) {}
    void OnPlayerRemoved(int32_t playerID);
    void StartOrUpdateHostMigration(int32_t requestID, int32_t senderID);
    void OnMigrationInfo(const uint8_t* /*data*/, uint16_t /*length*/) {}
    void SetPlayerMuted(int32_t playerID, bool muted);
    // Frame and volume are carried on the wire; the voice component has no use for them.
    void ReceiveVoice(int32_t senderID, uint16_t count, const uint16_t* ids, const uint8_t* flags,
                      const uint16_t* lengths, const uint8_t* const* data, uint16_t frame, double volume);
    int32_t GetHostMigrationRequests() const { return m_iMigrationRequests; }

private:
    bool IsAcceptedFrom(const FNetMessage& message) const;
    int32_t ResolveSender(const FNetMessage& message) const;
    void LoopBack(FNetMessage& message, bool reliable);
    bool ForwardForOthers(FNetMessage& message, bool reliable);

    FNetPlayerManager m_players;
    FNetMessageSync m_turns;
    FNetRelayMgr m_relay;
    FPendingConnections m_pending{*this};
    std::unique_ptr<FNetTransport> m_pTransport;
    std::unique_ptr<FNetIdentity> m_pLocalIdentity;
    std::unique_ptr<FNetVoiceBase> m_pVoice;
    std::unordered_map<int32_t, FNetConnectionInfo> m_connections;
    int32_t m_iJoinConnectionID = -1;
    std::string m_strJoinRecord;
    bool m_bLaunched = false;
    bool m_bSnapshotAsked = false; // asked the application, its snapshot not yet here
    double m_fSnapshotAskedAt = -1.0;
    FNetSendObserver* m_pObserver = nullptr;
    uint32_t m_uiSessionKey = 0;
    uint64_t m_uiLocalSteamID = 0;
    bool m_bStoreTransport = false;
    bool m_bAuthenticationSent = false;
    bool m_bAbandoned = false;
    bool m_bJoinFailed = false;
    int32_t m_iAbandonReason = 0;
    int32_t m_iMigrationRequests = 0;
    std::set<int32_t> m_refusedSenders;
};
