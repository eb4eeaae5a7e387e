/*
 * Implements the built-in session messages: turn control, kicks and disconnects, host migration,
 * voice, chat, muting and bundles. Each constructor sets the message id and the system flag. Write
 * and Read must keep the same field order, since nothing in the payload names its fields. Handle
 * then applies the received values to the session and does nothing without one. Chat messages also
 * share a per-thread spare string, which their destructor fills and their Read takes.
 */
#include "Netlace/NetTurnMessages.h"

#include "Netlace/FNetMessageSync.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FNetVoiceBase.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetWire.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstring>

using namespace NetWire;

namespace
{
constexpr uint32_t kEndTurnID = 1001, kForceCommTurnID = 1002, kForcePlayerCommTurnID = 1003, kKickedID = 1004,
                   kCloseConnectionID = 1005, kMigrationInfoID = 1006, kRequestHostMigrationID = 1007, kVoiceID = 1008,
                   kChatID = 1009, kMutedID = 1010, kBundleID = 1011;

// Called from the constructor bodies because a derived class cannot name a base class's member in
// its initializer list.
FNetMessage& System(FNetMessage& message)
{
    message.m_bSystem = true;
    return message;
}
} // namespace

// --- NetEndTurn ---
NetEndTurn::NetEndTurn(int32_t syncCheck) : FNetMessage(kEndTurnID, 0), m_iSyncCheck(syncCheck)
{
    System(*this);
}
int32_t NetEndTurn::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetEndTurn : m_iSyncCheck=%d", m_iSyncCheck);
}
bool NetEndTurn::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_iSyncCheck);
}
bool NetEndTurn::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_iSyncCheck);
}
void NetEndTurn::Handle(FNetSession* session)
{
    if (!session)
        return;
    // The recorded turn only rises: a late message for turn 7 after turn 9 leaves 9 in place. The
    // comparison is unsigned, so a turn with the top bit set ranks above every non-negative one.
    if (FNetPlayer* player = session->FindPlayer(m_iSenderID))
        if (static_cast<uint32_t>(m_iCommTurn) > static_cast<uint32_t>(player->m_iLastEndedCommTurn))
            player->m_iLastEndedCommTurn = m_iCommTurn;
}

// --- NetForceCommTurn ---
NetForceCommTurn::NetForceCommTurn(int32_t forcedTurn) : FNetMessage(kForceCommTurnID, 0), m_uiForcedTurn(forcedTurn)
{
    System(*this);
}
int32_t NetForceCommTurn::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetForceCommTurn : m_uiForcedTurn=%d", m_uiForcedTurn);
}
bool NetForceCommTurn::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_uiForcedTurn);
}
bool NetForceCommTurn::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_uiForcedTurn);
}
void NetForceCommTurn::Handle(FNetSession* session)
{
    if (session)
        if (FNetMessageSync* turns = session->GetTurnManager())
            turns->ForceCommTurn(static_cast<uint32_t>(m_uiForcedTurn));
}

// --- NetForcePlayerCommTurn ---
NetForcePlayerCommTurn::NetForcePlayerCommTurn(int32_t playerID, int32_t forcedTurn)
    : FNetMessage(kForcePlayerCommTurnID, 0), m_iPlayerID(playerID), m_uiForcedTurn(forcedTurn)
{
    System(*this);
}
int32_t NetForcePlayerCommTurn::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetForcePlayerCommTurn : m_iPlayerID=%d, m_uiForcedTurn=%d", m_iPlayerID,
                  m_uiForcedTurn);
}
bool NetForcePlayerCommTurn::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) && WriteI32(stream, m_uiForcedTurn);
}
bool NetForcePlayerCommTurn::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    ReadI32(stream, m_uiForcedTurn);
    return true;
}
void NetForcePlayerCommTurn::Handle(FNetSession* session)
{
    if (!session)
        return;
    // Acts on the player named in the payload, not on the sender. Unlike NetEndTurn there is no
    // ordering test, so the recorded turn can also go down, for example from 9 to 7.
    if (FNetPlayer* player = session->FindPlayer(m_iPlayerID))
        player->m_iLastEndedCommTurn = m_uiForcedTurn;
}

// --- NetKicked ---
NetKicked::NetKicked(int32_t reason, int32_t kickedPlayerID)
    : FNetMessage(kKickedID, 0), m_eReason(reason), m_iKickedPlayerID(kickedPlayerID)
{
    System(*this);
}
int32_t NetKicked::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetKicked : m_eReason=%d m_iKickedPlayerID=%i", m_eReason, m_iKickedPlayerID);
}
bool NetKicked::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_eReason) && WriteI32(stream, m_iKickedPlayerID);
}
bool NetKicked::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_eReason);
    ReadI32(stream, m_iKickedPlayerID);
    return true;
}
void NetKicked::Handle(FNetSession* session)
{
    // An id of -1 names no player, so there is no flag to set and nobody to report.
    if (!session || m_iKickedPlayerID == -1)
        return;
    session->GetKickedFlag(m_iKickedPlayerID) = 1;
    if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
        callbacks->OnPlayerKicked(m_iKickedPlayerID);
    // Every machine that handles the message marks and reports the kick, but only the kicked
    // player's own machine leaves the game. That comes last, after the flag is set and the
    // application has been told.
    if (m_iKickedPlayerID == session->GetLocalPlayerID())
        session->AbandonGame(m_eReason);
}

// --- NetCloseConnection ---
NetCloseConnection::NetCloseConnection(int32_t playerID) : FNetMessage(kCloseConnectionID, 0), m_iPlayerID(playerID)
{
    System(*this);
}
int32_t NetCloseConnection::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetCloseConnection : m_iPlayerID=%d", m_iPlayerID);
}
bool NetCloseConnection::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_iPlayerID);
}
bool NetCloseConnection::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_iPlayerID);
}
void NetCloseConnection::Handle(FNetSession* session)
{
    if (!session)
        return;
    const int32_t local = session->GetLocalPlayerID();
    // Three cases follow. A message about another player drops that player here; one that names
    // the local player but came from elsewhere drops the sender; one the local player sent about
    // itself does nothing.
    if (m_iPlayerID != local)
    {
        // The relay has to go out before the disconnect below, while the player can still be
        // reached. Suppose machine 1 gets a request from 0 to close 3: it relays to 3 and then
        // drops 3. Player 3 finds its own id in the relay and drops its link to 1. A request that
        // started on this machine is not relayed.
        if (m_iSenderID != local)
        {
            NetCloseConnection relay(m_iPlayerID);
            session->SendToPlayer(relay, m_iPlayerID, true);
        }
        session->DisconnectPlayer(m_iPlayerID);
        FNetPlayerManager* players = session->GetPlayerManager();
        // A player who leaves while others are still awaited must not hold up the join. With 4
        // expected, the count falls to 3, and if the manager now holds 3 players the wait is over.
        // Zero or less means that no wait is running.
        if (players && players->m_iExpectedPlayers >= 1)
        {
            --players->m_iExpectedPlayers;
            if (players->m_iExpectedPlayers == static_cast<int32_t>(players->GetPlayerCount()))
            {
                NetRegister announce(NetRegister::GetVersion());
                session->BroadcastMessage(announce, true);
                // Cleared before the callback, so the application sees the wait as finished, and
                // an expected count it sets there is not overwritten.
                players->m_iExpectedPlayers = 0;
                if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
                    callbacks->OnAllPlayersRegistered();
            }
        }
    }
    else if (m_iSenderID != local)
    {
        session->DisconnectPlayer(m_iSenderID);
    }
}

// --- NetMigrationInfo ---
NetMigrationInfo::NetMigrationInfo() : FNetMessage(kMigrationInfoID, 0)
{
    System(*this);
}
NetMigrationInfo::NetMigrationInfo(const void* data, uint16_t length) : NetMigrationInfo()
{
    // Null data or a zero length leaves the message with an empty block, which is still valid to
    // send.
    if (data && length)
        m_data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
}
int32_t NetMigrationInfo::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetMigrationInfo :");
}
bool NetMigrationInfo::Write(Serialization::OutputStream& stream) const
{
    // The length travels in 16 bits. Data from the constructor or from Read fits, because both
    // take a 16-bit length themselves.
    return FNetMessage::Write(stream) && WriteU16(stream, static_cast<uint16_t>(m_data.size())) &&
           NetWire::WriteBytes(stream, m_data.data(), m_data.size());
}
bool NetMigrationInfo::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    uint16_t length = 0;
    ReadU16(stream, length);
    return ReadBytes(stream, length, m_data);
}
void NetMigrationInfo::Handle(FNetSession* session)
{
    // The session gets a pointer into this message's own vector, which is valid only as long as
    // the message lives.
    if (session)
        session->OnMigrationInfo(m_data.data(), static_cast<uint16_t>(m_data.size()));
}

// --- NetRequestHostMigration ---
NetRequestHostMigration::NetRequestHostMigration(int32_t requestID)
    : FNetMessage(kRequestHostMigrationID, 0), m_iRequestID(requestID)
{
    System(*this);
}
int32_t NetRequestHostMigration::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetRequestHostMigration : m_iRequestID=%i", m_iRequestID);
}
bool NetRequestHostMigration::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_iRequestID);
}
bool NetRequestHostMigration::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_iRequestID);
}
void NetRequestHostMigration::Handle(FNetSession* session)
{
    if (session)
        session->StartOrUpdateHostMigration(m_iRequestID, m_iSenderID);
}

// --- NetVoice ---
NetVoice::NetVoice() : FNetMessage(kVoiceID, 0)
{
    System(*this);
    m_bNoRecord = true;
}
NetVoice::NetVoice(uint16_t numSources, const uint16_t* sourceIDs, const uint8_t* sourceFlags, const uint16_t* lengths,
                   const uint8_t* const* data, uint16_t frame, double volume)
    : NetVoice()
{
    // Sources beyond kNetMaxVoiceSources are dropped, because the per-source arrays have a fixed
    // size.
    m_usNumSources = numSources < kNetMaxVoiceSources ? numSources : kNetMaxVoiceSources;
    for (uint16_t i = 0; i < m_usNumSources; ++i)
    {
        m_sourceIDs[i] = sourceIDs ? sourceIDs[i] : 0;
        m_sourceFlags[i] = sourceFlags ? sourceFlags[i] : 0;
        // A source without data gets length 0 whatever its stated length, so Write never reads
        // through a null pointer. The other optional arrays fall back to 0 in the same way.
        m_dataLengths[i] = lengths && data && data[i] ? lengths[i] : 0;
        if (m_dataLengths[i])
        {
            // The samples are copied, so the caller's buffers may be reused as soon as the
            // constructor returns.
            m_data[i] = std::make_unique<uint8_t[]>(m_dataLengths[i]);
            std::memcpy(m_data[i].get(), data[i], m_dataLengths[i]);
        }
    }
    m_usFrame = frame;
    m_fVolume = volume;
}
int32_t NetVoice::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetVoice : m_usNumSources=%d, m_usFrame=%d, m_fVolume=%f", m_usNumSources,
                  m_usFrame, m_fVolume);
}
bool NetVoice::Write(Serialization::OutputStream& stream) const
{
    if (!FNetMessage::Write(stream) || !WriteU16(stream, m_usNumSources))
        return false;
    for (uint16_t i = 0; i < m_usNumSources && i < kNetMaxVoiceSources; ++i)
        if (!WriteU16(stream, m_sourceIDs[i]) || !WriteU8(stream, m_sourceFlags[i]) ||
            !WriteU16(stream, m_dataLengths[i]) || !NetWire::WriteBytes(stream, m_data[i].get(), m_dataLengths[i]))
            return false;
    return WriteU16(stream, m_usFrame) && WriteF64(stream, m_fVolume);
}
bool NetVoice::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    uint16_t count = 0;
    ReadU16(stream, count);
    // Too many sources fail the read instead of being cut: the bytes of the skipped sources would
    // otherwise be taken for the frame and volume that follow.
    if (count > kNetMaxVoiceSources)
        return false; // the fixed arrays hold 64
    for (uint16_t i = 0; i < count; ++i)
    {
        ReadU16(stream, m_sourceIDs[i]);
        ReadU8(stream, m_sourceFlags[i]);
        uint16_t length = 0;
        ReadU16(stream, length);
        // Checked before the allocation, so a length the stream cannot supply does not reserve
        // memory.
        if (!Fits(stream, length))
            return false;
        m_dataLengths[i] = length;
        // Raised source by source, so a failed read leaves a count that matches the entries filled
        // in. If the third source does not fit, the count stays at 2.
        m_usNumSources = static_cast<uint16_t>(i + 1);
        if (length)
        {
            m_data[i] = std::make_unique<uint8_t[]>(length);
            if (!stream.ReadExact(m_data[i].get(), length))
                return false;
        }
    }
    // Matters when count is 0: the loop did not run, and an earlier value would remain.
    m_usNumSources = count;
    ReadU16(stream, m_usFrame);
    ReadF64(stream, m_fVolume);
    return true;
}
void NetVoice::Handle(FNetSession* session)
{
    if (!session)
        return;
    FNetVoiceBase* voice = session->GetVoice();
    // The local player's own voice is played back only when loopback is on.
    if (!voice || (m_iSenderID == session->GetLocalPlayerID() && !voice->m_bLoopback))
        return;
    const uint8_t* data[kNetMaxVoiceSources];
    // ReceiveVoice takes plain pointers, so the owning ones are unpacked into a local table. A
    // source without samples gives null with length 0. The table lasts only for the call, and the
    // samples only as long as this message.
    for (uint32_t i = 0; i < kNetMaxVoiceSources; ++i)
        data[i] = m_data[i].get();
    session->ReceiveVoice(m_iSenderID, m_usNumSources, m_sourceIDs.data(), m_sourceFlags.data(), m_dataLengths.data(),
                          data, m_usFrame, m_fVolume);
}

// --- NetChat ---
namespace
{
// A received chat reads its text into the buffer the thread's last chat left behind, so a
// stream of chat lines costs no heap allocation for the text. Buffers larger than a line
// can hold are not kept.
constexpr size_t kLargestSpareText = 1024;

struct SpareChatText
{
    std::string text;
    ~SpareChatText();
};
// The spare is made by a thread's first read; a chat destroyed on a thread that never read
// one, or late in the thread's exit once the spare is gone, frees its own text.
enum class SpareTextState : uint8_t
{
    None,
    Live,
    Gone,
};
// Kept apart from the string because an enum has no destructor: it can still be read late in the
// thread's exit, after t_spareText has been destroyed. Testing it also does not create the string
// on a thread that never reads a chat.
thread_local constinit SpareTextState t_eSpareText = SpareTextState::None;
thread_local SpareChatText t_spareText;

SpareChatText::~SpareChatText()
{
    // Runs before the text member itself is destroyed, so a chat destroyed later on this thread
    // finds Gone and leaves the string alone.
    t_eSpareText = SpareTextState::Gone;
}

// The thread's spare, made on first use; null once it is gone.
std::string* SpareTextForReading()
{
    // Only None turns into Live. Gone is final, so an exiting thread cannot return to a destroyed
    // string.
    if (t_eSpareText == SpareTextState::None)
        t_eSpareText = SpareTextState::Live;
    return t_eSpareText == SpareTextState::Live ? &t_spareText.text : nullptr;
}
} // namespace

NetChat::NetChat() : FNetMessage(kChatID, 0)
{
    System(*this);
}
NetChat::NetChat(int32_t speakingPlayerID, const std::string& text, int32_t targetType, int32_t targetID) : NetChat()
{
    m_iSpeakingPlayerID = speakingPlayerID;
    // The limit counts bytes. Read cuts at the same length, so both ends hold the same text.
    m_strText = text.substr(0, kNetMaxChatLength);
    m_iTargetType = targetType;
    m_iTargetID = targetID;
}
NetChat::~NetChat()
{
    // The state is tested before t_spareText is touched, for the cases described at
    // SpareTextState.
    if (t_eSpareText != SpareTextState::Live || m_strText.capacity() > kLargestSpareText)
        return;
    std::string& spare = t_spareText.text;
    // The larger buffer wins. With a spare of capacity 60, a chat of capacity 200 replaces it,
    // while one of capacity 40 is simply freed. Capacities above 1024 were turned away above,
    // which limits what each thread holds on to.
    if (m_strText.capacity() > spare.capacity())
        spare = std::move(m_strText);
}
int32_t NetChat::ToString(char* buffer, uint32_t capacity) const
{
    // The longest text, "PLAYER(-2147483648)", needs 20 bytes with its terminator.
    char target[32];
    switch (m_iTargetType)
    {
    case kChatTargetAll:
        std::snprintf(target, sizeof target, "GLOBAL");
        break;
    case kChatTargetTeam:
        std::snprintf(target, sizeof target, "TEAM(%d)", m_iTargetID);
        break;
    case kChatTargetPlayer:
        std::snprintf(target, sizeof target, "PLAYER(%d)", m_iTargetID);
        break;
    default:
        std::snprintf(target, sizeof target, "UNKNOWN TARGET");
        break;
    }
    return Format(buffer, capacity, "NetChat : %s, Player %d said \"%s\"", target, m_iSpeakingPlayerID,
                  m_strText.c_str());
}
bool NetChat::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteI32(stream, m_iSpeakingPlayerID) && WriteString(stream, m_strText) &&
           WriteI32(stream, m_iTargetType) && WriteI32(stream, m_iTargetID);
}
bool NetChat::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    // The buffer is moved out, not shared, so two chats alive on one thread never use the same
    // storage. It can come back when this chat is destroyed.
    if (std::string* spare = SpareTextForReading(); spare && spare->capacity() > m_strText.capacity())
        m_strText = std::move(*spare);
    // A received packet that holds every field is read in one step: speaker, counted text,
    // target type and target id.
    if (NetPacketStream* packet = AsPacket(stream); packet && packet->GetLeft() >= 16)
    {
        // The four fixed fields take 4 bytes each, which is the 16 tested above. For "hello" the
        // speaker is at 0, the length 5 at 4, the text at 8, the target type at 13 and the target
        // id at 17, and the stream advances by 21.
        const uint8_t* at = packet->GetCursor();
        const uint64_t length = DecodeLittle<uint32_t>(at + 4);
        // The test above guarantees at least 16 bytes, so the subtraction cannot wrap. The length
        // is held in 64 bits, so the sums below cannot wrap either.
        if (length <= packet->GetLeft() - 16)
        {
            m_iSpeakingPlayerID = DecodeLittle<int32_t>(at);
            // Appended whole, then cut: a copy bounded by the cut is inlined as a rep movs,
            // which is slow to start for lines this short; the library copy is not.
            m_strText.clear();
            m_strText.append(reinterpret_cast<const char*>(at + 8), static_cast<size_t>(length));
            if (m_strText.size() > kNetMaxChatLength)
                m_strText.resize(kNetMaxChatLength);
            // These offsets use the length as sent, not the cut one, so the target fields are
            // found and the whole text is skipped even when it was shortened.
            m_iTargetType = DecodeLittle<int32_t>(at + 8 + length);
            m_iTargetID = DecodeLittle<int32_t>(at + 12 + length);
            packet->Advance(16 + length);
            return true;
        }
    }
    // Reached by other kinds of stream and by packets too short for the quick path. That path
    // advances only when it succeeds, so this one starts again at the speaker field.
    ReadI32(stream, m_iSpeakingPlayerID);
    if (!ReadString(stream, m_strText))
        return false;
    if (m_strText.size() > kNetMaxChatLength)
        m_strText.resize(kNetMaxChatLength);
    ReadI32(stream, m_iTargetType);
    ReadI32(stream, m_iTargetID);
    return true;
}
void NetChat::Handle(FNetSession* session)
{
    if (!session)
        return;
    // The speaker is whoever really sent the line.
    if (m_iSpeakingPlayerID != m_iSenderID)
    {
        session->LogRefused(*this);
        return;
    }
    FNetSessionCallbacks* callbacks = session->GetCallbacks();
    if (!callbacks)
        return;
    const int32_t local = session->GetLocalPlayerID();
    // Speakers see their own lines whatever the target. A line from player 1 to player 3 is shown
    // on machines 1 and 3 but not on 4. A team line needs the local player's team to equal the
    // target id, and an unknown target type is shown to the speaker alone.
    const bool shown = m_iSpeakingPlayerID == local || m_iTargetType == kChatTargetAll ||
                       (m_iTargetType == kChatTargetTeam && callbacks->GetPlayerTeam(local) == m_iTargetID) ||
                       (m_iTargetType == kChatTargetPlayer && m_iTargetID == local);
    if (shown)
        callbacks->OnChatReceived(m_iSpeakingPlayerID, m_iTargetType, m_iTargetID, m_strText);
}

// --- NetMuted ---
NetMuted::NetMuted(bool muted) : FNetMessage(kMutedID, 0), m_bMuted(muted ? 1 : 0)
{
    System(*this);
}
int32_t NetMuted::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetMuted : m_bMuted=%s", m_bMuted ? "true" : "false");
}
bool NetMuted::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteU8(stream, m_bMuted);
}
bool NetMuted::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadU8(stream, m_bMuted);
    return true;
}
void NetMuted::Handle(FNetSession* session)
{
    // The sender's id decides who is muted, so a message changes only its sender's state, and the
    // local player's own message is ignored. Any non-zero byte counts as muted.
    if (session && m_iSenderID != session->GetLocalPlayerID())
        session->SetPlayerMuted(m_iSenderID, m_bMuted != 0);
}

// --- NetMessageBundle ---
NetMessageBundle::NetMessageBundle() : FNetMessage(kBundleID, 0)
{
    System(*this);
}
bool NetMessageBundle::Add(FNetMessage& message)
{
    // Serialized into a stream of its own first, so a message that fails leaves the bundle's bytes
    // and count as they were.
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    if (FNetMessage::Serialize(message, stream) < 0)
        return false;
    const int32_t whole = 0;
    // The header is rewritten in the temporary stream before the copy, so the bundle stores the
    // rewritten form.
    FNetMessage::RewriteHeader(stream, nullptr, nullptr, &whole, nullptr, nullptr, nullptr, nullptr);
    m_bytes.Append(stream.GetData(), stream.GetSize());
    // Must change together with m_bytes, since Write sends the count ahead of the bytes.
    ++m_uiMessageCount;
    return true;
}
int32_t NetMessageBundle::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetMessageBundle : m_uiMessageCount=%u, size=%u", m_uiMessageCount,
                  static_cast<uint32_t>(m_bytes.size()));
}
bool NetMessageBundle::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteU32(stream, m_uiMessageCount) &&
           WriteU32(stream, static_cast<uint32_t>(m_bytes.size())) &&
           NetWire::WriteBytes(stream, m_bytes.data(), m_bytes.size());
}
bool NetMessageBundle::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadU32(stream, m_uiMessageCount);
    uint32_t size = 0;
    ReadU32(stream, size);
    // The contained messages stay serialized in m_bytes; this only restores the block and its
    // count.
    return ReadBytes(stream, size, m_bytes);
}

// Ids 1, 2 and 3 give "( 1, 2, 3 )". An empty list gives the two brackets with two blanks between
// them.
std::string FormatPlayerIdList(const std::vector<int32_t>& ids)
{
    std::string text = "( ";
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i)
            text += ", ";
        text += std::to_string(ids[i]);
    }
    return text + " )";
}
