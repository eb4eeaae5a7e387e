#include "Netlace/FNetSession.h"

#include "Netlace/FNetMessage.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetTurnMessages.h"
#include "Platform/Allocator.h"
#include "Platform/Crash/BugReport.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <cstdio>

namespace
{
// The local player's own connection: loop-back packets arrive on it.
constexpr int32_t kLoopbackConnectionID = 0;
constexpr uint32_t kBundleID = 1011;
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

FNetSession::~FNetSession() = default;

bool FNetSession::IsHost() const
{
    return IsGameServer() || (GetHostPlayerID() != -1 && GetHostPlayerID() == GetLocalPlayerID());
}

void FNetSession::SetSessionKey(uint32_t key)
{
    m_uiSessionKey = key;
    char text[16];
    std::snprintf(text, sizeof text, "%u", key);
    Platform::SetBugProperty("session", text);
}

bool FNetSession::SendMessage(FNetMessage& message, int32_t connectionID, bool reliable)
{
    FNetPlayer* target = m_players.FindPlayerByConnection(connectionID);
    if (target && target->IsOnHold() && !message.m_bSystem)
        return false;
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    const int32_t size = FNetMessage::Serialize(message, stream);
    if (size < 0)
        return false;
    if (NetLog::IsMessageLogging() && !(message.m_uiFlags & kNetFlagNoLog))
    {
        char description[512];
        if (message.ToString(description, sizeof description) < 0)
            description[0] = '\0';
        const int32_t player = target ? target->m_iPlayerID : -1;
        if (message.m_uiNumChunks > 1)
            NetLog::Message("Net SEND (%d): size=%d: chunks=%u: %s\r\n", player, size, message.m_uiNumChunks,
                            description);
        else
            NetLog::Message("Net SEND (%d): size=%d: %s\r\n", player, size, description);
    }
    if (m_pObserver)
    {
        const uint32_t chunk = FNetMessage::GetChunkSize();
        for (uint32_t at = 0; at < static_cast<uint32_t>(size); at += chunk)
        {
            const uint32_t length =
                static_cast<uint32_t>(size) - at < chunk ? static_cast<uint32_t>(size) - at : chunk;
            m_pObserver->OnPacket(connectionID, target ? target->m_iPlayerID : -1, stream.GetData() + at,
                                  length, reliable);
        }
    }
    return true;
}

void FNetSession::LoopBack(FNetMessage& message, bool reliable)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    const int32_t size = FNetMessage::Serialize(message, stream);
    if (size < 0)
        return;
    const uint32_t chunk = FNetMessage::GetChunkSize();
    for (uint32_t at = 0; at < static_cast<uint32_t>(size); at += chunk)
    {
        const uint32_t length =
            static_cast<uint32_t>(size) - at < chunk ? static_cast<uint32_t>(size) - at : chunk;
        ReceivePacket(stream.GetData() + at, length, kLoopbackConnectionID, reliable);
    }
}

void FNetSession::SendToConnection(FNetMessage& message, int32_t connectionID, bool reliable)
{
    m_turns.StampMessage(message);
    SendMessage(message, connectionID, reliable);
}

void FNetSession::SendToPlayer(FNetMessage& message, int32_t playerID, bool reliable)
{
    if (playerID != -1 && playerID == GetLocalPlayerID())
    {
        LoopBack(message, reliable);
        return;
    }
    FNetPlayer* player = FindPlayer(playerID);
    if (!player)
        return;
    if (m_relay.IsRelayed(playerID))
    {
        // Through the host: the destination word names the final player.
        FNetPlayer* relaying = FindPlayer(GetHostPlayerID());
        if (!relaying || relaying->m_iConnectionID == 0)
        {
            NetLog::Message(" NET SEND (%i): Failed due to disconnected relaying player(%i)\r\n", playerID,
                            GetHostPlayerID());
            return;
        }
        message.m_iToPlayerID = playerID;
        SendMessage(message, relaying->m_iConnectionID, reliable);
        message.m_iToPlayerID = -1;
        return;
    }
    SendMessage(message, player->m_iConnectionID, reliable);
}

void FNetSession::BroadcastMessage(FNetMessage& message, bool reliable, bool /*flag*/)
{
    m_turns.StampMessage(message);
    if (m_pObserver)
        m_pObserver->OnBroadcast(message, reliable);
    const bool hostOnly = (message.m_uiFlags & kNetFlagRouteThroughHost) && !IsHost();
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

void FNetSession::SendKicked(int32_t playerID, int32_t reason)
{
    NetKicked kicked(reason, playerID);
    BroadcastMessage(kicked, true);
    NetCloseConnection close(playerID);
    BroadcastMessage(close, true);
}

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

bool FNetSession::IsAcceptedFrom(const FNetMessage& message) const
{
    const FSystemMessageInfo* row = FSystemMessages::Find(message.m_uiMessageID);
    if (!row || row->m_eAcceptFrom == ENetAcceptFrom::Anyone)
        return true;
    const int32_t sender = message.m_iSenderID;
    if (sender == -1)
        return false;
    if (sender == GetHostPlayerID() || sender == GetLocalPlayerID())
        return true;
    return row->m_eAcceptFrom == ENetAcceptFrom::HostOrSubject && sender == message.GetSubjectPlayerID();
}

void FNetSession::LogRefused(const FNetMessage& message)
{
    if (!m_refusedSenders.insert(message.m_iSenderID).second)
        return;
    NetLog::Message(" Net RECV (%d) : refused %s from player %d\r\n", message.m_iConnectionID,
                    ClassNameOf(message), message.m_iSenderID);
}

void FNetSession::ReceiveMessage(FNetMessage& message, bool /*reliable*/)
{
    message.m_iSenderID = ResolveSender(message);
    if (message.m_uiMessageID < kFirstLibraryID)
    {
        if (FNetSessionCallbacks* callbacks = GetCallbacks())
            callbacks->OnApplicationMessage(message);
        return;
    }
    if (!IsAcceptedFrom(message))
    {
        LogRefused(message);
        return;
    }
    message.HandleOnce(this);
}

void FNetSession::ReceivePacket(const void* data, uint32_t size, int32_t connectionID, bool reliable)
{
    const FNetPlayer* arrival = connectionID == kLoopbackConnectionID
                                    ? FindPlayer(GetLocalPlayerID())
                                    : m_players.FindPlayerByConnection(connectionID);
    const int32_t playerID = arrival ? arrival->m_iPlayerID : -1;
    bool bad = false;
    std::unique_ptr<FNetMessage> message =
        FNetMessage::ReceiveChunk(data, size, connectionID, playerID, &bad);
    if (bad)
    {
        NetLog::Connection(" Closing connection %d: it sent more than a message may hold\r\n", connectionID);
        DropConnection(connectionID);
        if (arrival && connectionID != kLoopbackConnectionID)
            DisconnectPlayer(arrival->m_iPlayerID);
        return;
    }
    if (!message)
        return;
    if (message->m_uiMessageID != kBundleID)
    {
        ReceiveMessage(*message, reliable);
        return;
    }
    auto& bundle = static_cast<NetMessageBundle&>(*message);
    Serialization::PackageMemoryStream inner(bundle.m_bytes.data(), bundle.m_bytes.size());
    for (uint32_t i = 0; i < bundle.m_uiMessageCount && inner.GetPosition() < inner.GetSize(); ++i)
    {
        const uint64_t before = inner.GetPosition();
        std::unique_ptr<FNetMessage> part = FNetMessage::ReceiveChunk(inner, connectionID, playerID);
        if (!part || inner.GetPosition() <= before)
        {
            // A message inside a bundle is whole; anything else ends the bundle.
            FNetMessage::DropReassembly(connectionID);
            break;
        }
        if (part->m_uiMessageID == kBundleID)
        {
            NetLog::Message(" Net RECV (%ip, %dc) : size=%u: Bad Message!\r\n", playerID, connectionID,
                            static_cast<uint32_t>(part->m_iSize));
            continue;
        }
        ReceiveMessage(*part, reliable);
    }
}

void FNetSession::DropConnection(int32_t connectionID)
{
    if (connectionID != kLoopbackConnectionID)
        FNetMessage::DropReassembly(connectionID);
}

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
    m_bAbandoned = true;
    m_iAbandonReason = reason;
    NetLog::Connection(" Abandoning game. Reason: %i\r\n", reason);
    if (FNetSessionCallbacks* callbacks = GetCallbacks())
        callbacks->OnGameAbandoned(reason);
}

void FNetSession::StartOrUpdateHostMigration(int32_t requestID, int32_t senderID)
{
    // Choosing the new host comes with the mesh; the core counts the requests.
    ++m_iMigrationRequests;
    NetLog::Connection(" Host migration requested by player %d (request %d)\r\n", senderID, requestID);
}
