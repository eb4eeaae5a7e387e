/*
 * Writes and reads the message header, counts the chunks a serialised message needs, and rebuilds
 * messages from the packets of each connection. A first packet announcing two or more chunks opens
 * a record in a table; later packets of that connection are appended as they come, until the
 * expected count runs out and the joined bytes are read as one message. Slices carry no index, so
 * packets must arrive complete and in order. The table, its last-record cache, the record count
 * and the spare buffer are static state without a lock.
 */
#include "Netlace/FNetMessage.h"

#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetLogRepeated.h"
#include "Netlace/NetPacketStream.h"
#include "Netlace/NetWire.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstring>
#include <new>
#include <unordered_map>

namespace
{
constexpr uint32_t kNetFormatVersion = 1;
constexpr uint64_t kScratchGrowth = 4096;

// Room taken up front for a message under reassembly; more only as slices arrive.
constexpr uint64_t kMaxInitialReassembly = 8u << 20;

// The buffer of the last finished message, kept when its last reader lets go of it: a
// stream of large messages then reuses warm memory instead of fresh pages.
constexpr uint64_t kMaxSpareReassembly = kMaxInitialReassembly;

struct SpareBuffer
{
    uint8_t* m_pData = nullptr;
    uint64_t m_uiCapacity = 0;
};

SpareBuffer& Spare()
{
    static SpareBuffer spare;
    return spare;
}

void ReleaseSpare()
{
    delete[] Spare().m_pData;
    Spare() = SpareBuffer();
}

// Deleter of the shared buffers: it runs when the last holder, a record or a message with a view,
// lets go. That must happen on the thread that reassembles, since the spare has no lock.
struct ReturnToSpare
{
    uint64_t m_uiCapacity;
    void operator()(uint8_t* data) const
    {
        SpareBuffer& spare = Spare();
        // The larger buffer is kept, up to 8 MiB. With a 1 MiB spare, a returned 512 KiB buffer is
        // freed, a 4 MiB one replaces the spare, and a 9 MiB one is freed.
        if (m_uiCapacity > kMaxSpareReassembly || m_uiCapacity <= spare.m_uiCapacity)
        {
            delete[] data;
            return;
        }
        delete[] spare.m_pData;
        spare = SpareBuffer{data, m_uiCapacity};
    }
};

// At least capacity bytes, not zero-filled; null when there is no memory.
std::shared_ptr<uint8_t[]> AllocateReassembly(uint64_t capacity)
{
    SpareBuffer& spare = Spare();
    uint8_t* data = nullptr;
    // A spare of 3000 bytes serves requests for 1500 to 3000 bytes; a smaller request gets its own
    // block, so a small message does not tie up a large buffer.
    if (spare.m_pData && spare.m_uiCapacity >= capacity && spare.m_uiCapacity <= 2 * capacity)
    {
        data = spare.m_pData;
        capacity = spare.m_uiCapacity;
        spare = SpareBuffer();
    }
    else
    {
        data = new (std::nothrow) uint8_t[capacity];
        if (!data)
            return nullptr;
    }
    return std::shared_ptr<uint8_t[]>(data, ReturnToSpare{capacity});
}

// The bytes of a message under reassembly. Not a vector: growing one zero-fills what the
// next slice overwrites anyway.
struct Reassembly
{
    std::shared_ptr<uint8_t[]> m_data; // shared with a message that keeps a view of it
    uint64_t m_uiSize = 0;
    uint64_t m_uiCapacity = 0;
    // Chunks still to come; a record at rest in the table has at least one.
    uint32_t m_uiExpected = 0;

    // Room for count more bytes (never past the cap); null when there is none.
    uint8_t* Extend(uint64_t count)
    {
        // Callers compare with kMaxNetMessageBytes first: the cap below limits the room taken, it
        // does not refuse a count that passes it.
        const uint64_t needed = m_uiSize + count;
        if (needed > m_uiCapacity)
        {
            // Doubling keeps copying low: when 8 MiB are full, a 1450-byte slice moves the record
            // to 16 MiB, and the next slices need no copy.
            uint64_t capacity = m_uiCapacity * 2 > needed ? m_uiCapacity * 2 : needed;
            if (capacity > kMaxNetMessageBytes)
                capacity = kMaxNetMessageBytes;
            std::shared_ptr<uint8_t[]> grown = AllocateReassembly(capacity);
            if (!grown)
                return nullptr;
            if (m_uiSize)
                std::memcpy(grown.get(), m_data.get(), m_uiSize);
            m_data = std::move(grown);
            m_uiCapacity = capacity;
        }
        uint8_t* at = m_data.get() + m_uiSize;
        m_uiSize = needed;
        return at;
    }
};

// Main thread only: the chunk size and the reassembly table have no lock.
constinit uint32_t g_uiChunkSize = kDefaultNetChunkSize;

// The table's size, kept beside it: a whole message on an idle link, the common case,
// then needs no look at the table itself.
constinit size_t g_uiRecords = 0;

std::unordered_map<int32_t, Reassembly>& ReassemblyTable()
{
    static std::unordered_map<int32_t, Reassembly> table;
    return table;
}

// The record the last chunk went to: a message's chunks arrive back to back, and a node
// of the table stays where it is until it is erased.
struct LastRecord
{
    int32_t m_iConnectionID = 0;
    Reassembly* m_pRecord = nullptr;
};

LastRecord& Last()
{
    static LastRecord last;
    return last;
}

Reassembly* FindRecord(int32_t connectionID)
{
    if (g_uiRecords == 0)
        return nullptr;
    LastRecord& last = Last();
    if (last.m_pRecord && last.m_iConnectionID == connectionID)
        return last.m_pRecord;
    auto& table = ReassemblyTable();
    const auto found = table.find(connectionID);
    if (found == table.end())
        return nullptr;
    last = LastRecord{connectionID, &found->second};
    return last.m_pRecord;
}

void EraseRecord(int32_t connectionID)
{
    // The cache is dropped along with the node, as its pointer would otherwise dangle and the
    // connection's next packet would be appended to freed memory.
    if (Last().m_iConnectionID == connectionID)
        Last() = LastRecord();
    ReassemblyTable().erase(connectionID);
    g_uiRecords = ReassemblyTable().size();
}

bool ReadWordAt(Serialization::InputStream& stream, uint64_t offset, uint32_t& word)
{
    if (NetPacketStream* packet = NetWire::AsPacket(stream))
    {
        if (packet->GetSize() < offset + 4)
            return false;
        word = NetWire::DecodeLittle<uint32_t>(packet->GetData() + offset);
        return true;
    }
    uint8_t bytes[4];
    if (stream.ReadInto(Serialization::ReadRequest(sizeof bytes, static_cast<int64_t>(offset)), bytes, sizeof bytes) !=
        sizeof bytes)
        return false;
    word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

void LogBadMessage(int32_t playerID, int32_t connectionID, uint64_t size)
{
    NetLog::Repeating(NetLog::Repeated::BadMessage, " Net RECV (%ip, %dc) : size=%u: Bad Message!\r\n", playerID,
                      connectionID, static_cast<uint32_t>(size));
}

void PatchWord(uint8_t* data, uint32_t offset, uint32_t value)
{
    for (uint32_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

FNetMessage::FNetMessage(uint32_t id, uint32_t flags) : m_uiFlags(flags), m_uiMessageID(id)
{
}

FNetMessage::~FNetMessage() = default;

bool FNetMessage::Write(Serialization::OutputStream& stream) const
{
    // The words must keep the order of FNetMessageHeaderLayout, as Serialize and RewriteHeader
    // patch them by offset. The chunk count written here is provisional until Serialize knows the
    // size.
    return NetWire::WriteU32(stream, m_uiMessageID) && NetWire::WriteU32(stream, kNetFormatVersion) &&
           NetWire::WriteU32(stream, m_uiNumChunks) && NetWire::WriteI32(stream, m_iToPlayerID) &&
           NetWire::WriteI32(stream, m_iFromPlayerID) && NetWire::WriteI32(stream, m_iCommTurn) &&
           NetWire::WriteI32(stream, m_iSequence);
}

bool FNetMessage::Read(Serialization::InputStream& stream)
{
    // A received packet holds the whole header: six words in one step.
    NetPacketStream* packet = NetWire::AsPacket(stream);
    if (packet && packet->GetLeft() >= kNetMessageHeaderBytes - 4)
    {
        // The caller has consumed the id, so the cursor stands on the version word; that word is
        // passed over, and the chunk count follows at + 4.
        const uint8_t* at = packet->GetCursor();
        m_uiNumChunks = NetWire::DecodeLittle<uint32_t>(at + 4);
        m_iToPlayerID = NetWire::DecodeLittle<int32_t>(at + 8);
        m_iFromPlayerID = NetWire::DecodeLittle<int32_t>(at + 12);
        m_iCommTurn = NetWire::DecodeLittle<int32_t>(at + 16);
        m_iSequence = NetWire::DecodeLittle<int32_t>(at + 20);
        packet->Advance(kNetMessageHeaderBytes - 4);
        return true;
    }
    uint32_t version = 0;
    NetWire::ReadU32(stream, version);
    NetWire::ReadU32(stream, m_uiNumChunks);
    NetWire::ReadI32(stream, m_iToPlayerID);
    NetWire::ReadI32(stream, m_iFromPlayerID);
    NetWire::ReadI32(stream, m_iCommTurn);
    NetWire::ReadI32(stream, m_iSequence);
    return true;
}

bool FNetMessage::WriteIntPayload(Serialization::OutputStream& stream, int32_t value) const
{
    // The qualified call bypasses virtual dispatch, so a derived Write can use this helper without
    // calling itself again.
    return FNetMessage::Write(stream) && NetWire::WriteI32(stream, value);
}

bool FNetMessage::ReadIntPayload(Serialization::InputStream& stream, int32_t& value)
{
    if (!FNetMessage::Read(stream))
        return false;
    NetWire::ReadI32(stream, value);
    return true;
}

int32_t FNetMessage::Serialize(FNetMessage& message, Serialization::MemoryOutputStream& stream)
{
    const uint64_t start = stream.GetPosition();
    if (!message.Write(stream))
        return -1;
    const uint64_t size = stream.GetPosition() - start;
    if (size < kNetMessageHeaderBytes || size > INT32_MAX)
        return -1;
    message.m_iSize = static_cast<int32_t>(size);
    // Rounds up: with chunks of 1450 bytes, 1450 bytes give 1 chunk and 1451 give 2. The count
    // depends on the full size, so it is patched into the header after writing.
    message.m_uiNumChunks = static_cast<uint32_t>((size - 1) / g_uiChunkSize + 1);
    PatchWord(stream.GetBuffer().Data() + start, offsetof(FNetMessageHeaderLayout, m_uiNumChunks),
              message.m_uiNumChunks);
    return message.m_iSize;
}

int32_t FNetMessage::GetSize()
{
    // Zero or less means not measured yet. The result is kept, so later payload changes do not
    // alter it until Serialize measures again.
    if (m_iSize >= 1)
        return m_iSize;
    Serialization::MemoryOutputStream scratch(Platform::GetDefaultAllocator(), 0, kScratchGrowth);
    if (Write(scratch))
        m_iSize = static_cast<int32_t>(scratch.GetSize());
    return m_iSize;
}

bool FNetMessage::RewriteHeader(Serialization::MemoryOutputStream& stream, const int32_t* id, const int32_t* version,
                                const int32_t* numChunks, const int32_t* toPlayer, const int32_t* fromPlayer,
                                const int32_t* commTurn, const int32_t* sequence)
{
    if (stream.GetSize() < kNetMessageHeaderBytes)
        return false;
    // The bytes are patched in place, so the write position and everything behind the
    // header stay as they are.
    const int32_t* words[7] = {id, version, numChunks, toPlayer, fromPlayer, commTurn, sequence};
    uint8_t* data = stream.GetBuffer().Data();
    // A null pointer leaves its word alone. The index gives the offset: the sequence, index 6,
    // goes to byte 24.
    for (uint32_t i = 0; i < 7; ++i)
        if (words[i])
            PatchWord(data, i * 4, static_cast<uint32_t>(*words[i]));
    return true;
}

void FNetMessage::HandleOnce(FNetSession* session)
{
    if (!session || m_bHandled)
        return;
    Handle(session);
    m_bHandled = true;
}

uint32_t FNetMessage::GetChunkSize()
{
    return g_uiChunkSize;
}

void FNetMessage::SetChunkSize(uint32_t size)
{
    // Zero selects the default and the rest is clamped: 5 becomes 16, 1000 stays, 9000 becomes
    // 1450. ReceiveChunk also uses this size, to bound an announced message.
    if (size == 0 || size >= kDefaultNetChunkSize)
        g_uiChunkSize = kDefaultNetChunkSize;
    else if (size < kMinNetChunkSize)
        g_uiChunkSize = kMinNetChunkSize;
    else
        g_uiChunkSize = size;
}

void FNetMessage::ResetChunkSize()
{
    g_uiChunkSize = kDefaultNetChunkSize;
}

void FNetMessage::SetLogging(bool enabled)
{
    NetLog::SetMessageLogging(enabled);
}

// Without a record, the packet must begin with a header, whose chunk count decides between reading
// it at once and opening a record; with one, the packet is the next slice whatever it holds. Null
// means that more chunks are due or that the packet was dropped.
std::unique_ptr<FNetMessage> FNetMessage::ReceiveChunk(Serialization::InputStream& packet, int32_t connectionID,
                                                       int32_t playerID, bool* badConnection)
{
    auto& table = ReassemblyTable();
    const uint64_t packetSize = packet.GetSize();
    if (packetSize == Serialization::InputStream::kUnknownSize)
    {
        LogBadMessage(playerID, connectionID, 0);
        return nullptr;
    }

    NetPacketStream assembled;
    Serialization::InputStream* reader = &packet;
    Reassembly* pending = FindRecord(connectionID);
    const bool completing = pending != nullptr;
    if (completing)
    {
        Reassembly& record = *pending;
        const uint64_t used = record.m_uiSize;
        // A record never holds more than the limit, so this subtraction cannot wrap.
        if (packetSize > kMaxNetMessageBytes - used)
        {
            LogBadMessage(playerID, connectionID, used + packetSize);
            EraseRecord(connectionID);
            if (badConnection)
                *badConnection = true;
            return nullptr;
        }
        uint8_t* slice = record.Extend(packetSize);
        if (!slice)
        {
            LogBadMessage(playerID, connectionID, used + packetSize);
            EraseRecord(connectionID);
            if (badConnection)
                *badConnection = true;
            return nullptr;
        }
        // An empty packet still counts as a slice. A failed read drops the record, as a gap would
        // shift all later bytes.
        if (packetSize != 0 &&
            packet.ReadInto(Serialization::ReadRequest(packetSize, 0), slice, packetSize) != packetSize)
        {
            LogBadMessage(playerID, connectionID, packetSize);
            EraseRecord(connectionID);
            return nullptr;
        }
        if (--record.m_uiExpected > 0)
            return nullptr;
        assembled.SetData(record.m_data.get(), record.m_uiSize);
        // A message may keep a view into the joined bytes; the shared owner keeps them alive after
        // the record is erased below.
        assembled.SetOwner(record.m_data);
        reader = &assembled;
    }
    else
    {
        const uint64_t position = packet.GetPosition();
        uint32_t count = 0;
        uint32_t id = 0;
        const bool whole = packetSize >= kNetMessageHeaderBytes && ReadWordAt(packet, 0, id) &&
                           ReadWordAt(packet, offsetof(FNetMessageHeaderLayout, m_uiNumChunks), count);
        packet.SetPosition(position);
        if (!whole)
        {
            LogBadMessage(playerID, connectionID, packetSize);
            return nullptr;
        }
        if (count >= 2)
        {
            // Multiplied in 64 bits, so a huge count cannot wrap. With 1450-byte chunks, 23140
            // chunks (33553000 bytes) pass, while 23141 (33554450) exceed the 32 MiB limit.
            const uint64_t bound = static_cast<uint64_t>(count) * g_uiChunkSize;
            if (bound > kMaxNetMessageBytes || packetSize > kMaxNetMessageBytes)
            {
                LogBadMessage(playerID, connectionID, packetSize);
                if (badConnection)
                    *badConnection = true;
                return nullptr;
            }
            Reassembly record;
            // The announced size is only a claim, so at most 8 MiB are taken on it, unless the
            // packet itself is larger: 1000 chunks reserve 1450000 bytes, 10000 chunks reserve 8
            // MiB and grow later.
            const uint64_t room = bound < kMaxInitialReassembly ? bound : kMaxInitialReassembly;
            uint8_t* first = record.Extend(room >= packetSize ? room : packetSize);
            // Extend counted the whole room as filled; only the packet's bytes are, and the next
            // slice must follow them directly.
            record.m_uiSize = packetSize;
            if (!first || packet.ReadInto(Serialization::ReadRequest(packetSize, 0), first, packetSize) != packetSize)
            {
                packet.SetPosition(position);
                LogBadMessage(playerID, connectionID, packetSize);
                return nullptr;
            }
            packet.SetPosition(position);
            record.m_uiExpected = count - 1;
            table[connectionID] = std::move(record);
            g_uiRecords = table.size();
            NetLog::Message(" Net RECV (%ip, %dc) : size=%u: Started receiving message chunks for type %u\r\n",
                            playerID, connectionID, static_cast<uint32_t>(packetSize), id);
            return nullptr;
        }
    }

    std::unique_ptr<FNetMessage> message;
    const uint64_t start = reader->GetPosition();
    uint32_t id = 0;
    if (!NetWire::Fits(*reader, sizeof id))
    {
        LogBadMessage(playerID, connectionID, reader->GetSize());
    }
    else
    {
        NetWire::ReadU32(*reader, id);
        message = FNetMessageFactory::CreateMessage(id);
        if (!message)
        {
            NetLog::Repeating(NetLog::Repeated::UnknownMessage,
                              " Net RECV (%d) : Could not create message type (%u)! Verify you have registered your "
                              "NetMessage correctly\r\n",
                              connectionID, id);
        }
        else if (!message->Read(*reader))
        {
            LogBadMessage(playerID, connectionID, reader->GetSize());
            message.reset();
        }
        else
        {
            message->m_iConnectionID = connectionID;
            message->m_iSize = static_cast<int32_t>(reader->GetPosition() - start);
        }
    }
    // Erased even when no message could be built; otherwise the connection's next packet would be
    // taken for another slice and the expected count, already 0, would wrap.
    if (completing)
    {
        EraseRecord(connectionID);
    }
    return message;
}

std::unique_ptr<FNetMessage> FNetMessage::ReceiveChunk(const void* data, uint64_t size, int32_t connectionID,
                                                       int32_t playerID, bool* badConnection)
{
    // The common cases are taken in place: a middle slice of a message under way is
    // appended, a whole message in one packet of an idle link is read. Anything else,
    // failures included, takes the general path below.
    Reassembly* pending = data ? FindRecord(connectionID) : nullptr;
    // With 4 chunks announced, m_uiExpected is 3 after the first: the second and third end here
    // and leave 1, and the last goes to the general path, where the message is built.
    if (pending && pending->m_uiExpected > 1 && size <= kMaxNetMessageBytes - pending->m_uiSize)
    {
        // A failed Extend leaves the record unchanged, so the general path can try the same slice
        // again and report the failure.
        if (uint8_t* slice = pending->Extend(size))
        {
            if (size)
                std::memcpy(slice, data, static_cast<size_t>(size));
            --pending->m_uiExpected;
            return nullptr;
        }
    }
    if (data && !pending && size >= kNetMessageHeaderBytes && size <= kMaxNetMessageBytes)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (NetWire::DecodeLittle<uint32_t>(bytes + offsetof(FNetMessageHeaderLayout, m_uiNumChunks)) < 2)
        {
            std::unique_ptr<FNetMessage> message =
                FNetMessageFactory::CreateMessage(NetWire::DecodeLittle<uint32_t>(bytes));
            NetPacketStream packet(bytes, size);
            packet.Advance(4);
            // When creation or Read fails, this object is discarded and the general path parses
            // the packet afresh, so the failure is logged there.
            if (message && message->Read(packet))
            {
                message->m_iConnectionID = connectionID;
                message->m_iSize = static_cast<int32_t>(packet.GetPosition());
                return message;
            }
        }
    }
    static const uint8_t empty = 0;
    NetPacketStream packet(data ? data : &empty, data ? size : 0);
    return ReceiveChunk(packet, connectionID, playerID, badConnection);
}

void FNetMessage::DropReassembly(int32_t connectionID)
{
    // Must run before a connection id is used again, or the new connection's first packet would be
    // appended to the old message. An id without a record changes nothing.
    EraseRecord(connectionID);
}

void FNetMessage::ClearReassembly()
{
    Last() = LastRecord();
    ReassemblyTable().clear();
    g_uiRecords = 0;
    // Comes last, because clearing the table runs the deleters, which may put a buffer back as the
    // spare. A buffer still held by a message can return later.
    ReleaseSpare();
}

size_t FNetMessage::GetReassemblyCount()
{
    return ReassemblyTable().size();
}
