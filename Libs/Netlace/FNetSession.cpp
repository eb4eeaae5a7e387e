/*
 * Runs one network session: it hosts or joins over a transport, admits players, and moves messages
 * between the local machine, its peers and the application. Outgoing messages are stamped,
 * serialised and cut into chunks, and those for the local player loop back through ReceivePacket
 * as connection 0. Incoming chunks become messages, get a resolved sender, and are then forwarded,
 * handed to the application or checked and handled by the message itself. Link events drive joins,
 * departures and host migration. Handlers can run inside a send, so players and connections may
 * change during a broadcast.
 */
#include "Netlace/FNetSession.h"

#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FNetVoiceBase.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetAddress.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetLogRepeated.h"
#include "Netlace/NetMessageLogLine.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Transport/FNetTransport.h"
#include "Netlace/Transport/NetHello.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Allocator.h"
#include "Platform/Crash/BugReport.h"
#include "Platform/Time.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <cstdio>

namespace
{
// The local player's own connection: loop-back packets arrive on it.
constexpr int32_t kLoopbackConnectionID = 0;
// A message with this id is a container; ReceivePacket unpacks it and never hands it on whole.
constexpr uint32_t kBundleID = 1011;
// Ids below this belong to the application and go to its callback.
constexpr uint32_t kFirstLibraryID = 1000;

const char* ClassNameOf(const FNetMessage& message)
{
    const FSystemMessageInfo* row = FSystemMessages::Find(message.m_uiMessageID);
    return row ? row->m_pszClassName : "message";
}
} // namespace

FNetSession::FNetSession(int32_t sessionID, FNetSessionCallbacks* callbacks)
    : FNetSessionIFace(sessionID, callbacks), m_players(sessionID)
{
}

// The chunk size belongs to FNetMessage and not to this session, so a session on the store
// transport puts it back when it ends.
FNetSession::~FNetSession()
{
    if (m_bStoreTransport)
        FNetMessage::ResetChunkSize();
}

void FNetSession::SetLocalIdentity(const std::string& name)
{
    m_pLocalIdentity = std::make_unique<FNetIdentity>();
    // Copies at most 63 bytes and adds no terminator itself; the zeroed array of the new identity
    // supplies it. Longer names are cut.
    name.copy(m_pLocalIdentity->m_szName, sizeof m_pLocalIdentity->m_szName - 1);
}

std::string FNetSession::GetPrivateAddress() const
{
    return m_pTransport ? m_pTransport->GetPrivateAddress() : std::string();
}

// Any transport held before is destroyed by the assignment.
void FNetSession::SetTransport(std::unique_ptr<FNetTransport> transport)
{
    m_pTransport = std::move(transport);
}

namespace
{
// Needs the local identity to be set already, as it is written into the record. Without callbacks
// the join data is empty, and outside the store transport the store id is written as 0.
std::string BuildJoinRecord(FNetSession& session)
{
    std::vector<uint8_t> joinData;
    if (FNetSessionCallbacks* callbacks = session.GetCallbacks())
    {
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 256);
        callbacks->WriteJoinData(stream);
        joinData.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    }
    return NetHello::Write(session.GetLocalIdentity(), joinData,
                           session.IsStoreTransport() ? session.GetLocalSteamID() : 0);
}

uint32_t NewSessionKey()
{
    // Tells one hosted game from the next in crash reports; not a secret.
    const auto ticks = static_cast<uint64_t>(Platform::GetSeconds() * 1000000.0);
    // Folds the upper half of the tick count into the lower, so the bits that the cast drops still
    // affect the key.
    return static_cast<uint32_t>(ticks ^ (ticks >> 32)) ^ 0x5A17C0DEu;
}
} // namespace

// Returns 1 when hosting and 0 on failure. A session that already has a transport is refused
// before the new link is started.
int32_t FNetSession::Host(uint16_t port)
{
    auto link = std::make_unique<FNetLinkFactoryENet>(*this);
    if (m_pTransport || !link->Start(Netlace::GetTransportSettings().m_strBindAddress, port))
        return 0;
    m_pTransport = std::move(link);
    if (!m_pLocalIdentity)
    {
        std::string name;
        if (FNetSessionCallbacks* callbacks = GetCallbacks())
            callbacks->GetLocalPlayerName(name);
        SetLocalIdentity(name);
    }
    m_strJoinRecord = BuildJoinRecord(*this);
    // A local player who is already in the table is kept; otherwise the application chooses a slot
    // for one.
    if (GetLocalPlayerID() < 0 && m_players.AddPlayer(0, GetLocalIdentity(), -1) < 0)
        return 0;
    // AddPlayer makes the local player host only when it chose the slot, so this line covers a
    // player who was added earlier under a requested id.
    m_players.m_iHostPlayerID = GetLocalPlayerID();
    SetSessionKey(NewSessionKey());
    NetLog::Connection(" Hosting session %d at %s\r\n", m_iSessionID, GetPrivateAddress().c_str());
    return 1;
}

// Returns 0 on failure and 2 when the attempt is under way. A 2 does not mean the host has
// accepted: the local id is still unset, and a link that closes before it is set ends in
// OnJoinFailed.
int32_t FNetSession::Join(const std::string& hostAddress)
{
    auto link = std::make_unique<FNetLinkFactoryENet>(*this);
    if (m_pTransport || !link->Start(Netlace::GetTransportSettings().m_strBindAddress, 0))
        return 0;
    if (!m_pLocalIdentity)
    {
        std::string name;
        if (FNetSessionCallbacks* callbacks = GetCallbacks())
            callbacks->GetLocalPlayerName(name);
        SetLocalIdentity(name);
    }
    m_strJoinRecord = BuildJoinRecord(*this);
    const int32_t connectionID = link->Connect(hostAddress, m_strJoinRecord);
    if (connectionID < 0)
        return 0;
    // The link is kept only once the connect has started, so a failed attempt leaves the session
    // without a transport and Join can be called again.
    m_pTransport = std::move(link);
    m_iJoinConnectionID = connectionID;
    NetLog::Connection(" Joining the session at %s on connection %d\r\n", hostAddress.c_str(), connectionID);
    return 2;
}

// The host test is made on every call, because migration can turn this machine into the host in
// the middle of a game.
void FNetSession::Update()
{
    if (m_pTransport)
        m_pTransport->Service();
    if (m_bStoreTransport)
        UpdateStoreAuthentication();
    m_pending.Update(Platform::GetSeconds());
    // The host grants the slots players wish for and serves waiting players.
    if (IsHost())
    {
        m_players.UpdatePlayers();
        HandleSnapshots();
    }
}

// Asks the application for one snapshot when at least one remote player is ready and has not been
// sent any. The asked flag stops further requests until OnSnapshotReceived brings the data and
// clears it.
void FNetSession::HandleSnapshots()
{
    FNetSessionCallbacks* callbacks = GetCallbacks();
    if (!IsHost() || m_bSnapshotAsked || !callbacks || !callbacks->CanSendSnapshots() || !callbacks->IsGameLaunched())
        return;
    bool waiting = false;
    for (const auto& [id, player] : m_players.GetPlayers())
        waiting = waiting || (player && id != GetLocalPlayerID() && player->m_bSnapshotPending &&
                              !player->m_bSnapshotReceived && callbacks->IsPlayerReadyForSnapshot(id));
    // A refusing application is asked again once a second, not every frame.
    const double now = Platform::GetSeconds();
    // A negative time means no request has been made yet. After a refusal at 10.0 seconds the next
    // request is made at 11.0 or later.
    if (!waiting || (m_fSnapshotAskedAt >= 0.0 && now - m_fSnapshotAskedAt < 1.0))
        return;
    m_fSnapshotAskedAt = now;
    NetLog::Connection(" Requesting snapshot data from the app.\r\n");
    if (callbacks->RequestSnapshotData())
        m_bSnapshotAsked = true;
    else
        NetLog::Connection(" HandleSnapshots(): Failed to request snapshot from app when we needed to send one.\r\n");
}

void FNetSession::OnLinkUp(int32_t connectionID)
{
    if (m_pTransport)
        m_connections[connectionID].m_szPublicAddress = m_pTransport->GetRemoteAddress(connectionID);
    if (connectionID != m_iJoinConnectionID)
        OnPeerConnected(connectionID);
}

// Decides what a newly introduced link is. On the host it is a join request, which the application
// may refuse; on a machine that has a local player it is a peer. A record that cannot be read
// closes the link before any of it is used.
void FNetSession::OnLinkHello(int32_t connectionID, const uint8_t* record, size_t size)
{
    NetHello::Record hello;
    if (!NetHello::Read(record, size, hello))
    {
        NetLog::Repeating(NetLog::Repeated::MalformedRecord,
                          " Closing connection %d: a malformed join record of %zu bytes\r\n", connectionID, size);
        if (m_pTransport)
            m_pTransport->Disconnect(connectionID);
        return;
    }
    if (m_pTransport)
        m_connections[connectionID].m_szPublicAddress = m_pTransport->GetRemoteAddress(connectionID);
    // Zero means the sender gave no store id. Otherwise the id is only a claim at this point and
    // is recorded as such.
    if (hello.m_steamID != 0)
        RecordClaimedSteamID(connectionID, hello.m_steamID);
    if (IsHost())
    {
        FNetSessionCallbacks* callbacks = GetCallbacks();
        if (callbacks && !callbacks->AcceptConnection(&hello.m_joinData))
        {
            NetLog::Repeating(NetLog::Repeated::RefusedJoin, " Closing connection %d: the application refused it\r\n",
                              connectionID);
            m_pTransport->Disconnect(connectionID);
            return;
        }
        OnJoinRequest(connectionID, &hello.m_identity);
    }
    else if (GetLocalPlayerID() >= 0)
        OnPeerConnected(connectionID);
    else if (m_pTransport)
        m_pTransport->Disconnect(connectionID); // nobody joins a machine that has not joined
}

void FNetSession::OnLinkPacket(int32_t connectionID, const uint8_t* data, uint32_t size, bool reliable)
{
    ReceivePacket(data, size, connectionID, reliable);
}

// A link that was up may belong to a player, who then leaves; one that never came up can only fail
// a join or a pending attempt. Store authentication is released first, before OnConnectionClosed
// erases the connection's entry.
void FNetSession::OnLinkClosed(int32_t connectionID, bool wasUp)
{
    NetLog::Repeating(NetLog::Repeated::ClosedLink, " Connection %d closed%s\r\n", connectionID,
                      wasUp ? "" : " before it came up");
    if (m_bStoreTransport)
        ReleaseStoreAuthentication(connectionID);
    if (wasUp)
        OnConnectionClosed(connectionID);
    else
        OnConnectFailed(connectionID);
}

// The result points into m_connections, so it must not be kept across DropConnection or
// OnConnectionClosed, which erase the entry.
const FNetConnectionInfo* FNetSession::FindConnectionInfo(int32_t connectionID) const
{
    const auto found = m_connections.find(connectionID);
    return found == m_connections.end() ? nullptr : &found->second;
}

// Files an address under private or public by its own range. The first one recorded of each kind
// stays, and connection 0, text that does not parse and a zero host are ignored.
void FNetSession::RecordAddress(int32_t connectionID, const std::string& address)
{
    NetAddress::Parsed parsed;
    if (connectionID <= 0 || !NetAddress::Parse(address, parsed) || parsed.m_uiHost == 0)
        return;
    FNetConnectionInfo& link = m_connections[connectionID];
    std::string& slot = NetAddress::IsPrivate(parsed.m_uiHost) ? link.m_szPrivateAddress : link.m_szPublicAddress;
    if (slot.empty())
        slot = address;
}

// Before a join both ids are -1 and would compare equal, so the host id is tested on its own
// first.
bool FNetSession::IsHost() const
{
    return IsGameServer() || (GetHostPlayerID() != -1 && GetHostPlayerID() == GetLocalPlayerID());
}

void FNetSession::SetSessionKey(uint32_t key)
{
    m_uiSessionKey = key;
    // A 32-bit value has at most ten digits, so it fits with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u", key);
    Platform::SetBugProperty("session", text);
}

// False means the message was held back or could not be serialised. True does not promise
// delivery: without a transport, or for connection 0, nothing leaves the machine and only the
// observer sees the chunks.
bool FNetSession::SendMessage(FNetMessage& message, int32_t connectionID, bool reliable)
{
    FNetPlayer* target = m_players.FindPlayerByConnection(connectionID);
    // A player on hold receives system messages only.
    if (target && target->IsOnHold() && !message.m_bSystem)
        return false;
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    const int32_t size = FNetMessage::Serialize(message, stream);
    if (size < 0)
        return false;
    if (NetLog::IsMessageLogging() && !(message.m_uiFlags & kNetFlagNoLog))
    {
        char description[NetLog::kDescriptionCapacity];
        NetLog::DescribeMessage(message, description, sizeof description);
        const int32_t player = target ? target->m_iPlayerID : -1;
        if (message.m_uiNumChunks > 1)
            NetLog::Message("Net SEND (%d): size=%d: chunks=%u: %s\r\n", player, size, message.m_uiNumChunks,
                            description);
        else
            NetLog::Message("Net SEND (%d): size=%d: %s\r\n", player, size, description);
    }
    // A lost slice of an unreliable message would shift every later message of the link
    // out of step: anything longer than one chunk goes reliably.
    const bool whole = reliable || message.m_uiNumChunks > 1;
    const uint32_t chunk = FNetMessage::GetChunkSize();
    // Cuts the serialised bytes into pieces of at most one chunk. With a chunk of 1000 and a size
    // of 2500 the pieces are 1000, 1000 and 500 bytes.
    for (uint32_t at = 0; at < static_cast<uint32_t>(size); at += chunk)
    {
        const uint32_t length = static_cast<uint32_t>(size) - at < chunk ? static_cast<uint32_t>(size) - at : chunk;
        if (m_pObserver)
            m_pObserver->OnPacket(connectionID, target ? target->m_iPlayerID : -1, stream.GetData() + at, length,
                                  whole);
        if (m_pTransport && connectionID > 0)
            m_pTransport->Send(connectionID, stream.GetData() + at, length, whole);
    }
    return true;
}

// Serialises the message and feeds it to the receiving side, so local handlers work on a decoded
// copy exactly as a remote machine would. They run before this returns, and the caller must expect
// players or session state to have changed.
void FNetSession::LoopBack(FNetMessage& message, bool reliable)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    const int32_t size = FNetMessage::Serialize(message, stream);
    if (size < 0)
        return;
    const uint32_t chunk = FNetMessage::GetChunkSize();
    for (uint32_t at = 0; at < static_cast<uint32_t>(size); at += chunk)
    {
        const uint32_t length = static_cast<uint32_t>(size) - at < chunk ? static_cast<uint32_t>(size) - at : chunk;
        ReceivePacket(stream.GetData() + at, length, kLoopbackConnectionID, reliable);
    }
}

void FNetSession::SendToConnection(FNetMessage& message, int32_t connectionID, bool reliable)
{
    // Stamping happens here and in BroadcastMessage, not in SendToPlayer, which sends the message
    // with the stamp it already carries.
    m_turns.StampMessage(message);
    SendMessage(message, connectionID, reliable);
}

// Takes one of three routes: loop-back for the local player, the host's link for a relayed player,
// or the player's own link. The host itself never takes the relay route. An unknown player is
// skipped silently.
void FNetSession::SendToPlayer(FNetMessage& message, int32_t playerID, bool reliable)
{
    if (playerID != -1 && playerID == GetLocalPlayerID())
    {
        LoopBack(message, reliable);
        return;
    }
    if (!IsHost() && m_relay.IsRelayed(playerID))
    {
        // Through the host, known to this machine yet or not: the destination word names
        // the final player.
        FNetPlayer* relaying = FindPlayer(GetHostPlayerID());
        if (!relaying || relaying->m_iConnectionID == 0)
        {
            NetLog::Message(" NET SEND (%i): Failed due to disconnected relaying player(%i)\r\n", playerID,
                            GetHostPlayerID());
            return;
        }
        message.m_iToPlayerID = playerID;
        SendMessage(message, relaying->m_iConnectionID, reliable);
        // The destination is cleared again because BroadcastMessage passes the same object on to
        // the next player, who would otherwise appear to be reached through the relay too.
        message.m_iToPlayerID = -1;
        return;
    }
    FNetPlayer* player = FindPlayer(playerID);
    if (!player)
        return;
    SendMessage(message, player->m_iConnectionID, reliable);
}

void FNetSession::BroadcastMessage(FNetMessage& message, bool reliable, bool /*flag*/)
{
    // Stamped once before the loop, so every player gets the same turn and sequence number.
    m_turns.StampMessage(message);
    if (m_pObserver)
        m_pObserver->OnBroadcast(message, reliable);
    // Such a message goes from a client to the host alone. The client's own handlers are skipped
    // as well, since its id is not the host's.
    const bool hostOnly = (message.m_uiFlags & kNetFlagRouteThroughHost) && !IsHost();
    // Walks ids and looks each one up again instead of iterating over the table, because a handler
    // run by the loop-back may add, move or remove players.
    for (int32_t id = 0; id < kNetMaxPlayers; ++id)
    {
        // This machine is one of the players: its own handlers see the message too.
        if (!FindPlayer(id))
            continue;
        if (hostOnly && id != GetHostPlayerID())
            continue;
        SendToPlayer(message, id, reliable);
    }
}

void FNetSession::OnPlayerAdded(int32_t playerID, const FNetIdentity* identity)
{
    // The precision limits the read to the 64 bytes of the name array, which need not be
    // terminated.
    NetLog::Connection(" Player %d \"%.64s\" is in the session\r\n", playerID, identity ? identity->m_szName : "");
}

void FNetSession::OnPlayerRemoved(int32_t playerID)
{
    NetLog::Connection(" Player %d left the session\r\n", playerID);
    // A sync check may have waited only for the player who left.
    if (FGameSyncManager* sync = FGameSyncManager::FindForSession(m_iSessionID))
        sync->CheckGameSyncComplete();
    // The record is already erased here, so a count of one that is the local player means everyone
    // else has gone.
    if (m_players.GetPlayerCount() == 1 && m_players.FindPlayer(GetLocalPlayerID()) && !IsClosing())
        if (FNetSessionCallbacks* callbacks = GetCallbacks())
            callbacks->OnLastPlayer();
}

// The reason is sent before the close, so the kicked player can learn it while the connection
// still exists. Everyone gets both messages, this machine included.
void FNetSession::SendKicked(int32_t playerID, int32_t reason)
{
    NetLog::Connection(" Kicking player %d, reason %d\r\n", playerID, reason);
    NetKicked kicked(reason, playerID);
    BroadcastMessage(kicked, true);
    NetCloseConnection close(playerID);
    BroadcastMessage(close, true);
}

// Finds the player a message really comes from, or -1 for a link without a player. With player 0
// as host, a message naming source 3 counts as from 3 when it arrives on the host's link, but as
// from 2 when it arrives on player 2's link. Loop-back counts as the local player.
int32_t FNetSession::ResolveSender(const FNetMessage& message) const
{
    if (message.m_iConnectionID == kLoopbackConnectionID)
        return GetLocalPlayerID();
    const FNetPlayer* arrival = m_players.FindPlayerByConnection(message.m_iConnectionID);
    const int32_t arrivalID = arrival ? arrival->m_iPlayerID : -1;
    // Only the host forwards on a player's behalf; anyone else's source word is ignored.
    if (message.m_iFromPlayerID != -1 && arrivalID != -1 && arrivalID == GetHostPlayerID())
        return message.m_iFromPlayerID;
    return arrivalID;
}

// Applies the accept rule of the message's table row; a message without a row is accepted. It
// reads m_iSenderID, so ResolveSender must have run before.
bool FNetSession::IsAcceptedFrom(const FNetMessage& message) const
{
    const FSystemMessageInfo* row = FSystemMessages::Find(message.m_uiMessageID);
    if (!row || row->m_eAcceptFrom == ENetAcceptFrom::Anyone)
        return true;
    const int32_t sender = message.m_iSenderID;
    // Until the welcome names the host, the link this machine joined through speaks for it.
    if (GetHostPlayerID() == -1 && m_iJoinConnectionID > 0 && message.m_iConnectionID == m_iJoinConnectionID)
        return true;
    // Must come before the comparison with the host id, which can also be -1 and would then match
    // an unknown sender.
    if (sender == -1)
        return false;
    if (sender == GetHostPlayerID() || sender == GetLocalPlayerID())
        return true;
    // A player may send such a message about itself, but not about another player.
    return row->m_eAcceptFrom == ENetAcceptFrom::HostOrSubject && sender == message.GetSubjectPlayerID();
}

// Logs the first refusal for each sender id and drops the rest, so repeated messages cannot fill
// the log.
void FNetSession::LogRefused(const FNetMessage& message)
{
    if (!m_refusedSenders.insert(message.m_iSenderID).second)
        return;
    NetLog::Message(" Net RECV (%d) : refused %s from player %d\r\n", message.m_iConnectionID, ClassNameOf(message),
                    message.m_iSenderID);
}

// True means the message is not for this machine and must not be handled here, even when the
// target is gone or the sender unknown and it is dropped. Only the host forwards, and never its
// own loop-back messages.
bool FNetSession::ForwardForOthers(FNetMessage& message, bool reliable)
{
    const int32_t to = message.m_iToPlayerID;
    if (to < 0 || to >= kNetMaxPlayers || to == GetLocalPlayerID() || !IsHost() ||
        message.m_iConnectionID == kLoopbackConnectionID)
        return false;
    // This machine relays: the message goes on to its player, naming who really sent it.
    const FNetPlayer* target = FindPlayer(to);
    if (target && target->m_iConnectionID > 0 && message.m_iSenderID != -1)
    {
        // The receiver sees the host's link as the arrival link, so ResolveSender there needs this
        // word to find the true source.
        message.m_iFromPlayerID = message.m_iSenderID;
        SendMessage(message, target->m_iConnectionID, reliable);
    }
    return true;
}

// The sender is resolved first because forwarding, the accept check and the handlers all read it.
// Forwarding comes next, so a message for someone else never reaches this machine's handlers. The
// accept rules are consulted for library ids only; application messages go to the callback with
// their sender filled in.
void FNetSession::ReceiveMessage(FNetMessage& message, bool reliable)
{
    message.m_iSenderID = ResolveSender(message);
    if (ForwardForOthers(message, reliable))
        return;
    if (message.m_uiMessageID < kFirstLibraryID)
    {
        NetLog::LogReceived(message);
        if (FNetSessionCallbacks* callbacks = GetCallbacks())
            callbacks->OnApplicationMessage(message);
        return;
    }
    if (!IsAcceptedFrom(message))
    {
        LogRefused(message);
        return;
    }
    NetLog::LogReceived(message);
    message.HandleOnce(this);
}

// Takes one chunk and handles the message once it is complete. A bundle is opened and each part
// goes through ReceiveMessage as if it had arrived alone on the same connection.
void FNetSession::ReceivePacket(const void* data, uint32_t size, int32_t connectionID, bool reliable)
{
    const FNetPlayer* arrival = connectionID == kLoopbackConnectionID ? FindPlayer(GetLocalPlayerID())
                                                                      : m_players.FindPlayerByConnection(connectionID);
    const int32_t playerID = arrival ? arrival->m_iPlayerID : -1;
    bool bad = false;
    std::unique_ptr<FNetMessage> message = FNetMessage::ReceiveChunk(data, size, connectionID, playerID, &bad);
    if (bad)
    {
        NetLog::Repeating(NetLog::Repeated::OversizedMessage,
                          " Closing connection %d: it sent more than a message may hold\r\n", connectionID);
        // The link goes first, together with its partly received message, and then its player if
        // it has one. Loop-back has no link to close, and the local player is not removed.
        DropConnection(connectionID);
        if (arrival && connectionID != kLoopbackConnectionID)
            DisconnectPlayer(arrival->m_iPlayerID);
        return;
    }
    // No complete message came out of this chunk, and nothing is wrong with the link.
    if (!message)
        return;
    if (message->m_uiMessageID != kBundleID)
    {
        ReceiveMessage(*message, reliable);
        return;
    }
    // The cast rests on the id alone, so this id must always be created as a NetMessageBundle.
    auto& bundle = static_cast<NetMessageBundle&>(*message);
    Serialization::PackageMemoryStream inner(bundle.m_bytes.data(), bundle.m_bytes.size());
    // Ends at the declared count or at the end of the bytes, whichever comes first: a count of 5
    // over the bytes of three messages handles three.
    for (uint32_t i = 0; i < bundle.m_uiMessageCount && inner.GetPosition() < inner.GetSize(); ++i)
    {
        const uint64_t before = inner.GetPosition();
        std::unique_ptr<FNetMessage> part = FNetMessage::ReceiveChunk(inner, connectionID, playerID);
        // A part that consumes no bytes also ends the loop, as the next pass would read the same
        // position again.
        if (!part || inner.GetPosition() <= before)
        {
            // A message inside a bundle is whole; anything else ends the bundle.
            FNetMessage::DropReassembly(connectionID);
            break;
        }
        // A bundle within a bundle is skipped and the following parts are still read, so unpacking
        // never goes deeper than one level.
        if (part->m_uiMessageID == kBundleID)
        {
            NetLog::Repeating(NetLog::Repeated::BadMessage, " Net RECV (%ip, %dc) : size=%u: Bad Message!\r\n",
                              playerID, connectionID, static_cast<uint32_t>(part->m_iSize));
            continue;
        }
        ReceiveMessage(*part, reliable);
    }
}

// Forgets everything kept for a link and closes it, but leaves the player record alone. Callers
// that want the player gone use DisconnectPlayer or RemovePlayer.
void FNetSession::DropConnection(int32_t connectionID)
{
    if (connectionID == kLoopbackConnectionID)
        return;
    FNetMessage::DropReassembly(connectionID);
    m_connections.erase(connectionID);
    if (m_pTransport && connectionID > 0)
        m_pTransport->Disconnect(connectionID);
}

// Host side of a join: adds the player, welcomes it, introduces the host and names the other
// players. A second request on a connection that already has a player is ignored, so a repeated
// join record cannot take another slot.
void FNetSession::OnJoinRequest(int32_t connectionID, const FNetIdentity* identity)
{
    if (!IsHost() || m_players.FindPlayerByConnection(connectionID))
        return;
    const int32_t id = m_players.AddPlayer(connectionID, identity, -1);
    if (id < 0)
    {
        // The refused machine has no player id, so the answer is addressed to its connection.
        NetJoinRefused refused(kNetKickNoRoom);
        SendToConnection(refused, connectionID, true);
        NetLog::Repeating(NetLog::Repeated::RefusedJoin, " Refused the join on connection %d: no room\r\n",
                          connectionID);
        return;
    }
    // The welcome goes first because it carries the joiner's own id and the host's, which the
    // joiner needs to judge what follows. The new player is already counted: with the host and one
    // other present, it reads 3.
    NetWelcome welcome(m_uiSessionKey, static_cast<uint32_t>(m_players.GetPlayerCount()), GetHostPlayerID(), id);
    SendToPlayer(welcome, id, true);
    IntroduceToConnection(connectionID);
    for (const auto& [otherID, other] : m_players.GetPlayers())
    {
        // The joiner needs no entry for itself, and the host has just introduced itself.
        if (otherID == id || otherID == GetLocalPlayerID() || !other)
            continue;
        const FNetConnectionInfo* link = FindConnectionInfo(other->m_iConnectionID);
        // Over the store a peer is named by its store id; one whose id the store did not
        // confirm is named by its addresses, so the joiner can still reach it.
        if (GetTransportType() == 2 && link && link->m_steamID != 0)
        {
            NetPeerInfoSteam peer(otherID, link->m_steamID, other->m_pIdentity.get());
            SendToPlayer(peer, id, true);
            continue;
        }
        NetPeerInfo peer(otherID, link ? link->m_szPublicAddress : std::string(),
                         link ? link->m_szPrivateAddress : std::string(), other->m_pIdentity.get());
        SendToPlayer(peer, id, true);
    }
}

void FNetSession::OnPeerConnected(int32_t connectionID)
{
    // A joiner speaks once it has its id; the host introduces itself after the welcome.
    if (GetLocalPlayerID() >= 0 && connectionID != m_iJoinConnectionID)
        IntroduceToConnection(connectionID);
}

// Cleans up after a link that had been up. If it was the link to the host and no local id had been
// assigned, the join has failed; otherwise the player behind it, if any, is removed.
void FNetSession::OnConnectionClosed(int32_t connectionID)
{
    FNetMessage::DropReassembly(connectionID);
    if (FPendingAttempt* attempt = m_pending.FindAttemptByConnection(connectionID))
    {
        // Only the current attempt is reported as failed; a closed link of any other attempt
        // changes nothing here.
        if (attempt == m_pending.GetCurrentAttempt())
            m_pending.OnAttemptFailed();
    }
    const FNetPlayer* player = m_players.FindPlayerByConnection(connectionID);
    m_connections.erase(connectionID);
    if (connectionID == m_iJoinConnectionID && GetLocalPlayerID() == -1)
    {
        OnJoinFailed();
        return;
    }
    if (player)
        m_players.RemovePlayer(player->m_iPlayerID);
}

// The link never came up, so there is no player to remove: either the join fails or the current
// attempt does.
void FNetSession::OnConnectFailed(int32_t connectionID)
{
    if (connectionID == m_iJoinConnectionID && GetLocalPlayerID() == -1)
    {
        OnJoinFailed();
        return;
    }
    if (FPendingAttempt* attempt = m_pending.FindAttemptByConnection(connectionID))
        if (attempt == m_pending.GetCurrentAttempt())
            m_pending.OnAttemptFailed();
}

namespace
{
// The introduction sequence, sent by one function to one link or one player.
template <typename Send> void SendIntroduction(FNetSession& session, Send send)
{
    // Nothing is sent until the local player has both an id and a record.
    const int32_t local = session.GetLocalPlayerID();
    const FNetPlayer* record = session.FindPlayer(local);
    if (local < 0 || !record)
        return;
    if (session.GetTransportType() == 2)
    {
        NetIntroductionSteam introduction(local, session.GetLocalSteamID(), session.GetLocalIdentity());
        send(introduction);
    }
    else
    {
        NetIntroduction introduction(local, session.GetPrivateAddress(), session.GetLocalIdentity());
        send(introduction);
    }
    // The new peer missed the broadcasts made before it arrived, so each registration step already
    // reached is sent again. Without them its checks over all players would keep waiting for this
    // one.
    if (record->m_bVersionRegistered)
    {
        NetRegister version(NetRegister::GetVersion());
        send(version);
    }
    if (record->m_bAppRegistered)
    {
        NetAppRegister registered(local, true);
        send(registered);
    }
    if (!record->m_bSnapshotPending)
    {
        NetSnapshotProcessed processed(local, true);
        send(processed);
    }
}
} // namespace

// Addressed by connection, so it also works while the link has no player record yet.
void FNetSession::IntroduceToConnection(int32_t connectionID)
{
    SendIntroduction(*this, [&](FNetMessage& message) { SendToConnection(message, connectionID, true); });
}

// Addressed by player, so a relayed player is reached through the host.
void FNetSession::IntroduceToPlayer(int32_t playerID)
{
    SendIntroduction(*this, [&](FNetMessage& message) { SendToPlayer(message, playerID, true); });
}

// Marks a player's application as ready and decides whether it needs a snapshot. Repeated calls
// set the same flags but notify the application each time.
void FNetSession::OnAppRegister(int32_t playerID, bool infoOnly)
{
    FNetPlayer* player = FindPlayer(playerID);
    if (!player)
        return;
    player->m_bAppRegistered = true;
    FNetSessionCallbacks* callbacks = GetCallbacks();
    // Before the launch there is no running game to catch up with, and the host is the source of
    // the state, so neither waits for a snapshot. Anyone registering after the launch stays
    // pending.
    if ((callbacks && !callbacks->IsGameLaunched()) || playerID == GetHostPlayerID())
        player->SetSnapshotPending(false);
    // Voice settings are applied when the local player registers, and only with a transport in
    // use.
    if (playerID == GetLocalPlayerID() && GetTransportType() != 0 && m_pVoice && callbacks)
        m_pVoice->SetLocalState(callbacks->IsVoiceChatWanted(), callbacks->IsVoiceChatMuted());
    if (callbacks)
        callbacks->OnPlayerAppRegistered(playerID, infoOnly);
}

void FNetSession::ApplySetup(const FSessionSetup& setup)
{
    // No secure-session component exists to file, so the flag can only be reported.
    if (setup.m_bSecureSession)
        NetLog::Connection(" A secure session was asked for; none is built, so peers are not authenticated\r\n");
    // A second setup keeps the existing voice object.
    if (setup.m_bVoiceChat && !m_pVoice)
        m_pVoice = std::make_unique<FNetVoiceBase>(*this);
}

void FNetSession::SetPlayerMuted(int32_t playerID, bool muted)
{
    if (m_pVoice)
        m_pVoice->SetPlayerMuted(playerID, muted);
}

void FNetSession::ReceiveVoice(int32_t senderID, uint16_t count, const uint16_t* ids, const uint8_t* flags,
                               const uint16_t* lengths, const uint8_t* const* data, uint16_t, double)
{
    if (m_pVoice)
        m_pVoice->Receive(senderID, count, ids, flags, lengths, data);
}

// Both a closed and a failed join link can end here, so the flag makes the application hear of it
// once. It is told through the same callback as an abandoned game.
void FNetSession::OnJoinFailed()
{
    if (m_bJoinFailed)
        return;
    m_bJoinFailed = true;
    NetLog::Connection(" Network session join failed.\r\n");
    if (FNetSessionCallbacks* callbacks = GetCallbacks())
        callbacks->OnGameAbandoned(kNetKickNoHost);
}

// Clearing every state, the local one included, lets the next CheckLaunchValidation succeed unless
// a player joins in between with the initial state 2.
int32_t FNetSession::StartLaunchValidation()
{
    // No secure session asks for validation: every player counts as validated.
    for (const auto& [id, player] : m_players.GetPlayers())
        if (player)
            player->m_iState = 0;
    return 3;
}

// Returns false while a remote player is still pending, so it can be called repeatedly. On a
// client it can return true without sending anything, because BroadcastLaunchGame acts only on the
// host.
bool FNetSession::CheckLaunchValidation()
{
    if (!m_players.OnlyLocalPlayerPending())
        return false;
    BroadcastLaunchGame();
    return true;
}

void FNetSession::BroadcastLaunchGame()
{
    if (!IsHost())
        return;
    NetLaunchGame launch;
    BroadcastMessage(launch, true);
}

void FNetSession::BroadcastGameOver()
{
    if (!IsHost())
        return;
    NetGameOver over;
    BroadcastMessage(over, true);
}

// The flag is set before the callback here and cleared after it in OnGameOver, so the session
// counts as launched during both callbacks.
void FNetSession::OnLaunchGame()
{
    m_bLaunched = true;
    if (FNetSessionCallbacks* callbacks = GetCallbacks())
        callbacks->OnGameLaunched();
}

void FNetSession::OnGameOver()
{
    if (FNetSessionCallbacks* callbacks = GetCallbacks())
        callbacks->OnGameEnded();
    m_bLaunched = false;
}

void FNetSession::OnSnapshotRequested(int32_t playerID)
{
    if (FNetSessionCallbacks* callbacks = GetCallbacks())
        callbacks->NotifyPlayerStatus(playerID);
}

// Takes the snapshot the application produced and sends it to the waiting players. Empty data is
// ignored.
void FNetSession::OnSnapshotReceived(const uint8_t* data, uint32_t length, uint32_t loadFlags)
{
    if (!data || length == 0)
        return;
    // Lets HandleSnapshots ask again for players who are not served by this one.
    m_bSnapshotAsked = false;
    FNetSessionCallbacks* callbacks = GetCallbacks();
    NetSnapshot snapshot(loadFlags, data, length);
    for (int32_t id = 0; id < kNetMaxPlayers; ++id)
    {
        FNetPlayer* player = FindPlayer(id);
        if (!player || id == GetLocalPlayerID() || !player->m_bSnapshotPending || player->m_bSnapshotReceived)
            continue;
        // A player who is not ready keeps its flags and is served by a later snapshot.
        if (callbacks && !callbacks->IsPlayerReadyForSnapshot(id))
            continue;
        SendToPlayer(snapshot, id, true);
        // Set when the snapshot is sent, so the next one skips this player; the pending flag stays
        // until it is cleared elsewhere.
        player->m_bSnapshotReceived = true;
        if (FGameSyncManager* sync = FGameSyncManager::FindForSession(m_iSessionID))
            sync->OnSnapshotSentToPlayer(id);
    }
}

// An id without a record is still reported to the application as removed, so it can clear its own
// state for that player.
void FNetSession::DisconnectPlayer(int32_t playerID)
{
    if (!FindPlayer(playerID))
    {
        if (FNetSessionCallbacks* callbacks = GetCallbacks())
            callbacks->OnPlayerRemoved(playerID);
        return;
    }
    // Without a transport the closed connection is handled at once.
    m_players.RemovePlayer(playerID);
}

void FNetSession::AbandonGame(int32_t reason)
{
    // Once per game: the content layer and the network manager both leave on a failed configure.
    if (m_bAbandoned)
        return;
    m_bAbandoned = true;
    // The first reason is the one kept.
    m_iAbandonReason = reason;
    NetLog::Connection(" Abandoning game. Reason: %i\r\n", reason);
    if (FNetSessionCallbacks* callbacks = GetCallbacks())
        callbacks->OnGameAbandoned(reason);
}

// True once this session is closing and no other player's record remains, so a closing session can
// wait for its peers to leave.
bool FNetSession::IsInCloseState() const
{
    if (!IsClosing())
        return false;
    for (const auto& [id, player] : m_players.GetPlayers())
        if (player && id != GetLocalPlayerID())
            return false;
    return true;
}

// Returns 0 for the local player or without a transport, and -1 when the player is unknown or has
// no link to measure.
int32_t FNetSession::GetPingTime(int32_t playerID) const
{
    const FNetPlayer* player = FindPlayer(playerID);
    if (!player)
        return -1;
    if (playerID == GetLocalPlayerID() || !m_pTransport)
        return 0;
    if (!IsHost() && m_relay.IsRelayed(playerID))
    {
        // Everything to it goes over the host's link.
        const FNetPlayer* host = FindPlayer(GetHostPlayerID());
        return host && host->m_iConnectionID > 0 ? m_pTransport->GetPingTime(host->m_iConnectionID) : -1;
    }
    return player->m_iConnectionID > 0 ? m_pTransport->GetPingTime(player->m_iConnectionID) : -1;
}

// Several machines may ask for the same migration. The first request installs a new host, and the
// later ones then find that host's record and only raise the counter.
void FNetSession::StartOrUpdateHostMigration(int32_t requestID, int32_t senderID)
{
    ++m_iMigrationRequests;
    NetLog::Connection(" Host migration requested by player %d (request %d)\r\n", senderID, requestID);
    if (FindPlayer(GetHostPlayerID()) || IsClosing())
        return; // the host is still here, or this machine is leaving anyway
    // Every machine picks the same: the lowest remaining id the application accepts.
    FNetSessionCallbacks* callbacks = GetCallbacks();
    // With players 1, 2 and 4 left and 1 refused by the application, 2 is chosen. The machines
    // agree only if they hold the same players and their applications give the same answers.
    int32_t chosen = -1;
    for (int32_t id = 0; id < kNetMaxPlayers && chosen < 0; ++id)
        if (FindPlayer(id) && (!callbacks || callbacks->CanPlayerBecomeHost(id)))
            chosen = id;
    if (chosen < 0)
    {
        AbandonGame(kNetKickNoHost);
        return;
    }
    // Called before SetHost, which itself reports the finished migration, so the application sees
    // the start first.
    if (callbacks)
        callbacks->OnHostMigrationStarted(chosen);
    // SetHost has already abandoned the game when it fails, so nothing more is done here.
    if (!m_players.SetHost(chosen))
        return;
    NetLog::Connection(" Host migrated to player %d\r\n", chosen);
    // A check that was under way starts again towards the new host.
    if (FGameSyncManager* sync = FGameSyncManager::FindForSession(m_iSessionID))
        sync->RestartGameSyncCheck();
}
