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

#include <cstdint>
#include <set>
#include <vector>

class FNetMessage;
class FNetVoiceBase;
struct FNetIdentity;

// Sees every packet the session sends and every broadcast; the transport plugs in here.
class FNetSendObserver
{
public:
    virtual ~FNetSendObserver() = default;
    virtual void OnBroadcast(const FNetMessage& /*message*/, bool /*reliable*/) {}
    virtual void OnPacket(int32_t /*connectionID*/, int32_t /*playerID*/, const uint8_t* /*data*/,
                          uint32_t /*size*/, bool /*reliable*/)
    {
    }
};

class FNetSession final : public FNetSessionIFace
{
public:
    FNetSession(int32_t sessionID, FNetSessionCallbacks* callbacks);
    ~FNetSession() override;

    FNetPlayerManager* GetPlayerManager() { return &m_players; }
    FNetMessageSync* GetTurnManager() { return &m_turns; }
    FNetRelayMgr* GetRelayManager() { return &m_relay; }
    FNetVoiceBase* GetVoice() const { return nullptr; }
    const FNetIdentity* GetLocalIdentity() const { return nullptr; }
    int32_t GetTransportType() const { return 0; }
    bool IsGameServer() const { return false; }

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

    void DisconnectPlayer(int32_t playerID);
    void AbandonGame(int32_t reason);
    bool HasAbandoned() const { return m_bAbandoned; }
    int32_t GetAbandonReason() const { return m_iAbandonReason; }
    bool IsClosing() const { return m_bAbandoned || m_bJoinFailed; }

    // What the player manager and the handlers call.
    bool AcceptIdentity(const FNetIdentity* /*identity*/) const { return true; }
    void OnPlayerAdded(int32_t /*playerID*/, const FNetIdentity* /*identity*/) {}
    void DropConnection(int32_t connectionID);
    void OnPlayerRemoving(int32_t /*playerID*/, int32_t /*connectionID*/) {}
    void OnPlayerRemoved(int32_t /*playerID*/) {}
    void StartOrUpdateHostMigration(int32_t requestID, int32_t senderID);
    void OnMigrationInfo(const uint8_t* /*data*/, uint16_t /*length*/) {}
    void SetPlayerMuted(int32_t /*playerID*/, bool /*muted*/) {}
    void ReceiveVoice(int32_t /*senderID*/, uint16_t /*count*/, const uint16_t* /*ids*/,
                      const uint8_t* /*flags*/, const uint16_t* /*lengths*/, const uint8_t* const* /*data*/,
                      uint16_t /*frame*/, double /*volume*/)
    {
    }
    int32_t GetHostMigrationRequests() const { return m_iMigrationRequests; }

private:
    bool IsAcceptedFrom(const FNetMessage& message) const;
    int32_t ResolveSender(const FNetMessage& message) const;
    void LoopBack(FNetMessage& message, bool reliable);

    FNetPlayerManager m_players;
    FNetMessageSync m_turns;
    FNetRelayMgr m_relay;
    FNetSendObserver* m_pObserver = nullptr;
    uint32_t m_uiSessionKey = 0;
    bool m_bAbandoned = false;
    bool m_bJoinFailed = false;
    int32_t m_iAbandonReason = 0;
    int32_t m_iMigrationRequests = 0;
    std::set<int32_t> m_refusedSenders;
};
