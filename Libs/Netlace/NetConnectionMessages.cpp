/*
 * Builds, serializes and carries out the messages by which players join a session and link up with
 * each other. NetWelcome gives a joiner its ids, and the peer infos start connection attempts to
 * other players. An attempt can end when the peer's introduction arrives, or when a NetPeerFailure
 * makes the host broadcast a NetRelay or answer with a NetPeerFailureResonse. Write and Read of a
 * message must keep the same field order, since nothing here marks which field comes next. Player
 * ids are judged in Handle, not in Read.
 */
#include "Netlace/NetConnectionMessages.h"

#include "Netlace/NetlaceMgr.h"
#include "Netlace/Steam/FNetSteamServer.h"

#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetAddress.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetWire.h"

#include <cstring>

using namespace NetWire;

namespace
{
bool IsPlayerID(int32_t id)
{
    // The upper bound is exclusive, so ids run from 0 to kNetMaxPlayers - 1; -1, which stands for
    // no id yet, fails too.
    return id >= 0 && id < kNetMaxPlayers;
}

// Individual (1), console user (9) and game-server (3, 4) accounts of a known universe.
bool IsPeerSteamID(uint64_t id)
{
    // The id holds the account in its low 32 bits, the type in bits 52 to 55 and the universe in
    // the top 8. For example 0x0110000100000001 splits into universe 1, type 1 and account 1, and
    // passes; the 20 bits between account and type are not looked at.
    const uint32_t type = static_cast<uint32_t>(id >> 52) & 0xF;
    const uint32_t universe = static_cast<uint32_t>(id >> 56);
    const uint32_t account = static_cast<uint32_t>(id);
    if (universe == 0 || universe > 4)
        return false;
    // User accounts need a non-zero number; game-server ids pass with account 0 as well.
    if (type == 1 || type == 9)
        return account != 0;
    return type == 3 || type == 4;
}

template <typename Message> Message& System(Message& message)
{
    message.m_bSystem = true;
    return message;
}
} // namespace

// --- identity record ---
void FNetCarriedIdentity::CopyFrom(const FNetIdentity* identity)
{
    m_identity = identity ? *identity : FNetIdentity();
}
bool FNetCarriedIdentity::Write(Serialization::OutputStream& stream) const
{
    // The name goes out as its whole array, without a length, so both ends must agree on the
    // array's size.
    return WriteI32(stream, m_identity.m_iID) &&
           NetWire::WriteBytes(stream, m_identity.m_szName, sizeof m_identity.m_szName);
}
void FNetCarriedIdentity::Read(Serialization::InputStream& stream)
{
    // Reset first: a body too short for the record leaves a default identity, not the one held
    // before. The callers are not told, so a message without a full record is still accepted.
    m_identity = FNetIdentity();
    if (!Fits(stream, kNetIdentityBytes))
        return;
    ReadI32(stream, m_identity.m_iID);
    std::vector<uint8_t> name;
    if (ReadBytes(stream, sizeof m_identity.m_szName, name))
        std::memcpy(m_identity.m_szName, name.data(), sizeof m_identity.m_szName);
    // The sender may fill every byte, so the last one is forced to zero to keep the name a C
    // string, at the cost of a character in that position.
    m_identity.m_szName[sizeof m_identity.m_szName - 1] = '\0';
}

// --- NetWelcome ---
NetWelcome::NetWelcome(uint32_t key, uint32_t numPlayers, int32_t hostID, int32_t playerID)
    : FNetMessage(1200, 0), m_uiKey(key), m_uiNumPlayers(numPlayers), m_iHostID(hostID), m_iPlayerID(playerID)
{
    System(*this);
}
int32_t NetWelcome::ToString(char* buffer, uint32_t capacity) const
{
    // The casts match %d, so a key from 0x80000000 up is logged as negative: 0xFFFFFFFF appears as
    // -1.
    return Format(buffer, capacity, "NetWelcome : m_uiKey=%d, m_uiNumPlayers=%d, m_iHostID=%d, m_iPlayerID=%d",
                  static_cast<int32_t>(m_uiKey), static_cast<int32_t>(m_uiNumPlayers), m_iHostID, m_iPlayerID);
}
bool NetWelcome::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteU32(stream, m_uiKey) && WriteU32(stream, m_uiNumPlayers) &&
           WriteI32(stream, m_iHostID) && WriteI32(stream, m_iPlayerID);
}
bool NetWelcome::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadU32(stream, m_uiKey);
    ReadU32(stream, m_uiNumPlayers);
    ReadI32(stream, m_iHostID);
    ReadI32(stream, m_iPlayerID);
    // Returned without testing the reads; Handle decides whether the ids and the count can be
    // used.
    return true;
}
void NetWelcome::Handle(FNetSession* session)
{
    if (!session)
        return;
    FNetPlayerManager* players = session->GetPlayerManager();
    // A joiner is welcomed once, with ids it can hold.
    if (session->GetLocalPlayerID() != -1 || !IsPlayerID(m_iPlayerID) || !IsPlayerID(m_iHostID) ||
        m_iHostID == m_iPlayerID || m_uiNumPlayers > static_cast<uint32_t>(kNetMaxPlayers))
    {
        // Nothing has been changed at this point, so a refused welcome leaves the session's key
        // and ids as they were. A count equal to kNetMaxPlayers is still accepted.
        session->LogRefused(*this);
        return;
    }
    session->SetSessionKey(m_uiKey);
    players->m_iExpectedPlayers = static_cast<int32_t>(m_uiNumPlayers);
    players->SetLocalPlayerID(m_iPlayerID);
    players->m_iHostPlayerID = m_iHostID;
    // Silent until now: the host learns who this machine is.
    if (session->GetJoinConnection() > 0)
        session->IntroduceToConnection(session->GetJoinConnection());
}

// --- NetPeerInfo ---
NetPeerInfo::NetPeerInfo(int32_t playerID, std::string publicAddress, std::string privateAddress,
                         const FNetIdentity* identity)
    : FNetMessage(1201, 0), m_iPlayerID(playerID), m_szPublicAddress(std::move(publicAddress)),
      m_szPrivateAddress(std::move(privateAddress))
{
    System(*this).m_bNoRecord = true;
    m_identity.CopyFrom(identity);
}
int32_t NetPeerInfo::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetPeerInfo : m_iPlayerID=%d, m_szPublicAddress=\"%s\", m_szPrivateAddress=\"%s\"",
                  m_iPlayerID, m_szPublicAddress.c_str(), m_szPrivateAddress.c_str());
}
bool NetPeerInfo::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) && WriteString(stream, m_szPublicAddress) &&
           WriteString(stream, m_szPrivateAddress) && m_identity.Write(stream);
}
bool NetPeerInfo::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    // The strings vary in length, so after a failed one there is no telling where the next field
    // starts, and the message is rejected.
    if (!ReadString(stream, m_szPublicAddress) || !ReadString(stream, m_szPrivateAddress))
        return false;
    m_identity.Read(stream);
    return true;
}
void NetPeerInfo::Handle(FNetSession* session)
{
    if (!session || !IsPlayerID(m_iPlayerID) || m_iPlayerID == session->GetLocalPlayerID())
        return;
    // The link that brought the message leads to the host, and its addresses stand in for what the
    // host could not tell. If the link is not found, both stay empty.
    const FNetConnectionInfo* arrival = session->FindConnectionInfo(m_iConnectionID);
    const std::string arrivalPublic = arrival ? arrival->m_szPublicAddress : std::string();
    const std::string arrivalPrivate = arrival ? arrival->m_szPrivateAddress : std::string();
    const std::string publicAddress =
        NetAddress::ResolvePeerPublic(m_szPublicAddress, m_szPrivateAddress, arrivalPublic);
    const std::string privateAddress = NetAddress::ResolvePeerPrivate(m_szPrivateAddress, arrivalPrivate);
    // Only an attempt starts here. The player is added when its own introduction is handled, not
    // from the identity in this message.
    session->GetPendingConnections()->ConnectToPeer(m_iPlayerID, publicAddress, privateAddress);
}

// --- NetPeerInfoSteam ---
NetPeerInfoSteam::NetPeerInfoSteam(int32_t playerID, uint64_t steamID, const FNetIdentity* identity)
    : FNetMessage(1202, 0), m_iPlayerID(playerID), m_steamID(steamID)
{
    System(*this).m_bNoRecord = true;
    m_identity.CopyFrom(identity);
}
int32_t NetPeerInfoSteam::ToString(char* buffer, uint32_t capacity) const
{
    // The cast keeps the low 32 bits, so the log shows the account number as a signed value and
    // not the whole id.
    return Format(buffer, capacity, "NetPeerInfoSteam : m_iPlayerID=%d, m_steamID=%d", m_iPlayerID,
                  static_cast<int32_t>(m_steamID));
}
bool NetPeerInfoSteam::Write(Serialization::OutputStream& stream) const
{
    // The 64-bit id travels as two 32-bit words, low word first; Read takes them in the same
    // order.
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) &&
           WriteU32(stream, static_cast<uint32_t>(m_steamID)) &&
           WriteU32(stream, static_cast<uint32_t>(m_steamID >> 32)) && m_identity.Write(stream);
}
bool NetPeerInfoSteam::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    uint32_t low = static_cast<uint32_t>(m_steamID), high = static_cast<uint32_t>(m_steamID >> 32);
    ReadU32(stream, low);
    ReadU32(stream, high);
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 0x01100001 and low 5 give 0x0110000100000005.
    m_steamID = static_cast<uint64_t>(high) << 32 | low;
    m_identity.Read(stream);
    return true;
}
void NetPeerInfoSteam::Handle(FNetSession* session)
{
    // The id is checked for its form before an attempt is spent on it; whether such an account
    // exists is not known here.
    if (!session || !IsPlayerID(m_iPlayerID) || m_iPlayerID == session->GetLocalPlayerID() || !IsPeerSteamID(m_steamID))
        return;
    session->GetPendingConnections()->ConnectToSteamPeer(m_iPlayerID, m_steamID);
}

// --- NetPeerFailure ---
NetPeerFailure::NetPeerFailure(int32_t playerID) : FNetMessage(1203, 0), m_iPlayerID(playerID)
{
    System(*this).m_bNoRecord = true;
}
int32_t NetPeerFailure::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetPeerFailure : m_iPlayerID=%d", m_iPlayerID);
}
bool NetPeerFailure::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_iPlayerID);
}
bool NetPeerFailure::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_iPlayerID);
}
void NetPeerFailure::Handle(FNetSession* session)
{
    // Only the host arranges a relay, and it needs a valid sender because that id becomes one end
    // of the pair or the receiver of the answer.
    if (!session || !session->IsHost() || !IsPlayerID(m_iSenderID))
        return;
    if (IsPlayerID(m_iPlayerID) && m_iPlayerID != m_iSenderID && session->FindPlayer(m_iPlayerID))
    {
        // If player 3 reports player 2 and the host knows player 2, the host broadcasts
        // NetRelay(3, 2). Handling that message ends player 3's attempt to player 2, so no
        // separate answer is sent.
        NetRelay relay(m_iSenderID, m_iPlayerID);
        session->BroadcastMessage(relay, true);
        return;
    }
    // The reported player is unknown, out of range or the sender itself, so there is nobody to
    // relay to; the answer true lets the sender drop this attempt without failing its join.
    NetPeerFailureResonse answer(true);
    session->SendToPlayer(answer, m_iSenderID, true);
}

// --- NetPeerFailureResonse ---
NetPeerFailureResonse::NetPeerFailureResonse(bool ok) : FNetMessage(1204, 0), m_bOK(ok ? 1 : 0)
{
    System(*this).m_bNoRecord = true;
}
int32_t NetPeerFailureResonse::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetPeerFailureResonse : m_bOK=%s", m_bOK ? "true" : "false");
}
bool NetPeerFailureResonse::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteU8(stream, m_bOK);
}
bool NetPeerFailureResonse::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadU8(stream, m_bOK);
    return true;
}
void NetPeerFailureResonse::Handle(FNetSession* session)
{
    if (!session)
        return;
    // Any non-zero byte counts as true. True ends only the current attempt, with false where the
    // introductions pass true, while a zero byte fails the whole join.
    if (m_bOK)
        session->GetPendingConnections()->FinishCurrentAttempt(false);
    else
        session->OnJoinFailed();
}

// --- NetRelay ---
NetRelay::NetRelay(int32_t newPeer, int32_t existingPeer)
    : FNetMessage(1205, 0), m_iNewPeer(newPeer), m_iExistingPeer(existingPeer)
{
    System(*this).m_bNoRecord = true;
}
int32_t NetRelay::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetRelay : m_iNewPeer=%d, m_iExistingPeer=%d", m_iNewPeer, m_iExistingPeer);
}
bool NetRelay::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iNewPeer) && WriteI32(stream, m_iExistingPeer);
}
bool NetRelay::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iNewPeer);
    ReadI32(stream, m_iExistingPeer);
    return true;
}
void NetRelay::Handle(FNetSession* session)
{
    // The host reaches both ends directly; it only carries their traffic.
    if (!session || session->IsHost() || !IsPlayerID(m_iNewPeer) || !IsPlayerID(m_iExistingPeer) ||
        m_iNewPeer == m_iExistingPeer)
        return;
    // Recorded by each client that handles the message, also when it is neither end, and before
    // the introduction below is sent.
    session->GetRelayManager()->AddRelayPair(m_iNewPeer, m_iExistingPeer);
    const int32_t local = session->GetLocalPlayerID();
    if (local == m_iNewPeer || local == m_iExistingPeer)
    {
        const int32_t other = local == m_iNewPeer ? m_iExistingPeer : m_iNewPeer;
        // The direct attempt to that peer is over: the host carries the traffic now.
        FPendingConnections* pending = session->GetPendingConnections();
        if (pending->GetCurrentAttempt() && pending->GetCurrentAttempt()->m_iPlayerID == other)
            pending->FinishCurrentAttempt(true);
        session->IntroduceToPlayer(other);
    }
}

// --- NetIntroduction ---
NetIntroduction::NetIntroduction(int32_t playerID, std::string privateAddress, const FNetIdentity* identity)
    : FNetMessage(1206, 0), m_iPlayerID(playerID), m_szPrivateAddress(std::move(privateAddress))
{
    System(*this);
    m_identity.CopyFrom(identity);
}
int32_t NetIntroduction::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetIntroduction : m_iPlayerID=%d, m_szPrivateAddress=\"%s\"", m_iPlayerID,
                  m_szPrivateAddress.c_str());
}
bool NetIntroduction::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) && WriteString(stream, m_szPrivateAddress) &&
           m_identity.Write(stream);
}
bool NetIntroduction::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    if (!ReadString(stream, m_szPrivateAddress))
        return false;
    m_identity.Read(stream);
    return true;
}
void NetIntroduction::Handle(FNetSession* session)
{
    if (!session || !IsPlayerID(m_iPlayerID) || m_iPlayerID == session->GetLocalPlayerID())
        return;
    // A relayed introduction comes over the host's link, so the peer's addresses must not be
    // recorded there, nor an attempt looked up by that connection.
    const bool relayed = session->GetRelayManager()->IsRelayed(m_iPlayerID);
    if (!relayed)
    {
        FPendingConnections* pending = session->GetPendingConnections();
        // Null when this machine has no attempt on the connection, for instance because the peer
        // opened it; then only the announced private address is recorded.
        FPendingAttempt* attempt = pending->FindAttemptByConnection(m_iConnectionID);
        if (attempt)
        {
            session->RecordAddress(m_iConnectionID, attempt->m_szPublicAddress);
            session->RecordAddress(m_iConnectionID, attempt->m_szPrivateAddress);
            // The addresses are taken from the attempt before it is finished, and the pointer is
            // not used after that call. An attempt that is not the current one is not finished
            // here.
            if (attempt == pending->GetCurrentAttempt())
                pending->FinishCurrentAttempt(true);
        }
        session->RecordAddress(m_iConnectionID, m_szPrivateAddress);
    }
    // A repeated introduction finds the player present and does not add it twice.
    if (!session->FindPlayer(m_iPlayerID))
        session->GetPlayerManager()->AddPlayer(m_iConnectionID, &m_identity.m_identity, m_iPlayerID);
}

// --- NetIntroductionSteam ---
NetIntroductionSteam::NetIntroductionSteam(int32_t playerID, uint64_t steamID, const FNetIdentity* identity)
    : FNetMessage(1207, 0), m_iPlayerID(playerID), m_steamID(steamID)
{
    System(*this);
    m_identity.CopyFrom(identity);
}
int32_t NetIntroductionSteam::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetIntroductionSteam : m_iPlayerID=%d, m_steamID=%d", m_iPlayerID,
                  static_cast<int32_t>(m_steamID));
}
bool NetIntroductionSteam::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) &&
           WriteU32(stream, static_cast<uint32_t>(m_steamID)) &&
           WriteU32(stream, static_cast<uint32_t>(m_steamID >> 32)) && m_identity.Write(stream);
}
bool NetIntroductionSteam::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    uint32_t low = static_cast<uint32_t>(m_steamID), high = static_cast<uint32_t>(m_steamID >> 32);
    ReadU32(stream, low);
    ReadU32(stream, high);
    m_steamID = static_cast<uint64_t>(high) << 32 | low;
    m_identity.Read(stream);
    return true;
}
void NetIntroductionSteam::Handle(FNetSession* session)
{
    if (!session || !IsPlayerID(m_iPlayerID) || m_iPlayerID == session->GetLocalPlayerID())
        return;
    const bool relayed = session->GetRelayManager()->IsRelayed(m_iPlayerID);
    if (!relayed)
    {
        // Only the attempt made over this link answers here; another peer's introduction
        // must not finish it or lend it its id.
        FPendingConnections* pending = session->GetPendingConnections();
        if (FPendingAttempt* attempt = pending->FindAttemptByConnection(m_iConnectionID))
        {
            FNetConnectionInfo& link = session->GetConnectionInfo(m_iConnectionID);
            // The attempt's id only fills a gap: a link that already has a valid id keeps it, and
            // an invalid id in the attempt is not copied.
            if (!IsPeerSteamID(link.m_steamID) && IsPeerSteamID(attempt->m_steamID))
                link.m_steamID = attempt->m_steamID;
            if (attempt == pending->GetCurrentAttempt())
                pending->FinishCurrentAttempt(true);
        }
        // An id the peer claims counts only where the store confirms it.
        if (IsPeerSteamID(m_steamID))
            session->RecordClaimedSteamID(m_iConnectionID, m_steamID);
    }
    // Also reached for a relayed player, which has no direct link here but still has to be in the
    // player list.
    if (!session->FindPlayer(m_iPlayerID))
        session->GetPlayerManager()->AddPlayer(m_iConnectionID, &m_identity.m_identity, m_iPlayerID);
}

// --- NetAppRegister ---
NetAppRegister::NetAppRegister(int32_t playerID, bool infoOnly)
    : FNetMessage(1209, 0), m_iPlayerID(playerID), m_bInfoOnly(infoOnly ? 1 : 0)
{
    System(*this);
}
int32_t NetAppRegister::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetAppRegister : PlayerID=%d, m_bInfoOnly=%i", m_iPlayerID, m_bInfoOnly);
}
bool NetAppRegister::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) && WriteU8(stream, m_bInfoOnly);
}
bool NetAppRegister::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    ReadU8(stream, m_bInfoOnly);
    return true;
}
void NetAppRegister::Handle(FNetSession* session)
{
    // The flag arrives as a byte, and any non-zero value counts as info only.
    if (session && IsPlayerID(m_iPlayerID))
        session->OnAppRegister(m_iPlayerID, m_bInfoOnly != 0);
}

// --- NetJoinRefused ---
NetJoinRefused::NetJoinRefused(int32_t reason) : FNetMessage(1210, 0), m_eReason(reason)
{
    System(*this);
}
int32_t NetJoinRefused::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetJoinRefused : m_eReason=%d", m_eReason);
}
bool NetJoinRefused::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_eReason);
}
bool NetJoinRefused::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_eReason);
}
void NetJoinRefused::Handle(FNetSession* session)
{
    if (session)
        session->AbandonGame(m_eReason);
}

// --- NetAuthorizationRequestSteam ---
NetAuthorizationRequestSteam::NetAuthorizationRequestSteam(uint64_t steamID, const void* ticket, uint32_t length)
    : FNetMessage(1211, 0), m_steamID(steamID)
{
    System(*this);
    // A missing ticket or one over the limit leaves m_ticket empty, and the message can still be
    // written with length 0; a ticket of exactly kNetMaxTicketBytes fits.
    if (ticket && length && length <= kNetMaxTicketBytes)
        m_ticket.assign(static_cast<const uint8_t*>(ticket), static_cast<const uint8_t*>(ticket) + length);
}
int32_t NetAuthorizationRequestSteam::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetAuthorizationRequestSteam : m_steamID=%d", static_cast<int32_t>(m_steamID));
}
bool NetAuthorizationRequestSteam::Write(Serialization::OutputStream& stream) const
{
    // The ticket's length goes before its bytes, because Read has to know how much to take or
    // skip.
    return FNetMessage::Write(stream) && WriteU32(stream, static_cast<uint32_t>(m_steamID)) &&
           WriteU32(stream, static_cast<uint32_t>(m_steamID >> 32)) &&
           WriteU32(stream, static_cast<uint32_t>(m_ticket.size())) &&
           NetWire::WriteBytes(stream, m_ticket.data(), m_ticket.size());
}
bool NetAuthorizationRequestSteam::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    uint32_t low = 0, high = 0, length = 0;
    ReadU32(stream, low);
    ReadU32(stream, high);
    m_steamID = static_cast<uint64_t>(high) << 32 | low;
    ReadU32(stream, length);
    // The length comes from the sender, so it is compared with the limit before a buffer is sized
    // by it.
    if (length > kNetMaxTicketBytes)
    {
        // Too long for the ticket buffer: skipped over, read as empty.
        m_ticket.clear();
        // Skipping leaves the stream just after the ticket, so what follows can still be read; the
        // message is rejected when the stream holds fewer bytes than claimed.
        return Fits(stream, length) && stream.Skip(length);
    }
    return ReadBytes(stream, length, m_ticket);
}
void NetAuthorizationRequestSteam::Handle(FNetSession* session)
{
    // Only a dedicated store server checks tickets.
    if (!session)
        return;
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    // The cast yields null for a lobby of another class and for no lobby at all, so both end in
    // the log line below, as does a missing manager.
    auto* server = manager ? dynamic_cast<FNetSteamServer*>(manager->FindLobby(session->m_iLobbyID)) : nullptr;
    if (!server)
    {
        NetLog::Connection(" Ignoring a store authentication request on connection %d\r\n", m_iConnectionID);
        return;
    }
    // The ticket bytes stay owned by this message, so the pointer is good only while the message
    // lives and keeps its ticket.
    server->OnAuthorizationRequest(m_iConnectionID, m_ticket.data(), uint32_t(m_ticket.size()));
}

// --- NetAuthorizationResponseSteam ---
NetAuthorizationResponseSteam::NetAuthorizationResponseSteam(int32_t response)
    : FNetMessage(1212, 0), m_uiResponse(response)
{
    System(*this);
}
int32_t NetAuthorizationResponseSteam::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetAuthorizationResponseSteam : m_uiResponse=%d", m_uiResponse);
}
bool NetAuthorizationResponseSteam::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_uiResponse);
}
bool NetAuthorizationResponseSteam::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_uiResponse);
}
// The refusal is only logged; no session state changes here.
void NetAuthorizationResponseSteam::Handle(FNetSession* session)
{
    // Only a refusal is ever answered; the server closes the link after it.
    if (session)
        NetLog::Connection(" STEAM: The game server refused our authentication (%i)\r\n", m_uiResponse);
}
