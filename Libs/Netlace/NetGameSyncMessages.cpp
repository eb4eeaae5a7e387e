/*
 * Turns the three game-sync messages into bytes and back, and passes what arrives to the
 * FGameSyncManager found by the session's id. The payload has no field tags, so each Read must
 * take the fields in exactly the order its Write put them. Reading follows one rule: a count or
 * fixed-size field is compared with the bytes left before it is used, and a message that falls
 * short makes Read return false. Tables read before such a failure stay partly filled, so a
 * message is usable only after Read returned true.
 */
#include "Netlace/NetGameSyncMessages.h"

#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetWire.h"

using namespace NetWire;

namespace
{
constexpr uint32_t kSyncCheckID = 1258, kSyncProcessedID = 1259, kSyncSnapshotID = 1260;

// The least bytes one entry of each table takes on the wire.
constexpr uint64_t kCheckEntryBytes = 8 + 4 + 4;
// An id and a block length. An empty block adds nothing, so 12 bytes is the smallest entry.
constexpr uint64_t kBlockEntryBytes = 8 + 4;
constexpr uint64_t kCallStackEntryBytes = 8 + 4;
// Two text lengths, both of which may be 0, so a record takes at least 8 bytes.
constexpr uint64_t kCallStackRecordBytes = 4 + 4;
// Exact, not just a minimum: an id and one priority byte make 9 bytes each time.
constexpr uint64_t kPriorityEntryBytes = 8 + 1;

// Takes the low half first, as WriteU64 puts it. A low word of 5 and a high word of 1 give
// 4294967296 + 5 = 4294967301. Both halves are checked for at once, so value is left alone when
// fewer than 8 bytes remain.
bool ReadU64(Serialization::InputStream& stream, uint64_t& value)
{
    uint32_t low = 0, high = 0;
    if (!Fits(stream, 8))
        return false;
    ReadU32(stream, low);
    ReadU32(stream, high);
    // The cast must come before the shift: shifting a 32-bit value by 32 is undefined.
    value = static_cast<uint64_t>(high) << 32 | low;
    return true;
}

bool WriteU64(Serialization::OutputStream& stream, uint64_t value)
{
    return WriteU32(stream, static_cast<uint32_t>(value)) && WriteU32(stream, static_cast<uint32_t>(value >> 32));
}

// A count of entries of at least entryBytes each; a count the bytes left cannot hold makes
// the message bad before anything is allocated for it.
bool ReadCount(Serialization::InputStream& stream, uint64_t entryBytes, uint32_t& count)
{
    if (!Fits(stream, 4))
        return false;
    ReadU32(stream, count);
    // entryBytes is 64 bits wide, so the product cannot wrap. A count of 4294967295 with 16-byte
    // entries asks for about 68 billion bytes and is refused, where a 32-bit product would have
    // come out small.
    return Fits(stream, count * entryBytes);
}

// A block is a uint32 length and then the bytes, so three bytes of data take seven on the wire.
bool ReadBlock(Serialization::InputStream& stream, std::vector<uint8_t>& bytes)
{
    uint32_t length = 0;
    if (!Fits(stream, 4))
        return false;
    ReadU32(stream, length);
    return ReadBytes(stream, length, bytes);
}

bool WriteBlock(Serialization::OutputStream& stream, const void* data, size_t size)
{
    return WriteU32(stream, static_cast<uint32_t>(size)) && NetWire::WriteBytes(stream, data, size);
}

// The text travels as a block with its length in front, not with a terminator, so zero bytes
// inside it survive. On failure the target string keeps its old value.
bool ReadText(Serialization::InputStream& stream, std::string& text)
{
    std::vector<uint8_t> bytes;
    if (!ReadBlock(stream, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool ReadByteTable(Serialization::InputStream& stream, NetSyncSnapshot::ByteTable& table)
{
    // Cleared first, so a message object that is read twice does not mix old entries with new
    // ones.
    table.clear();
    uint32_t count = 0;
    // This proves room for the smallest entries only: a count of 2 needs 24 bytes. The blocks may
    // be longer, so the loop still checks each entry as it goes.
    if (!ReadCount(stream, kBlockEntryBytes, count))
        return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint64_t id = 0;
        std::vector<uint8_t> bytes;
        if (!ReadU64(stream, id) || !ReadBlock(stream, bytes))
            return false;
        table.emplace(id, std::move(bytes)); // a repeated id keeps the first
    }
    return true;
}

bool WriteByteTable(Serialization::OutputStream& stream, const NetSyncSnapshot::ByteTable& table)
{
    if (!WriteU32(stream, static_cast<uint32_t>(table.size())))
        return false;
    // A std::map iterates in ascending key order, so equal tables give equal bytes.
    for (const auto& [id, bytes] : table)
        if (!WriteU64(stream, id) || !WriteBlock(stream, bytes.data(), bytes.size()))
            return false;
    return true;
}
} // namespace

// --- NetGameSyncCheck ---
NetGameSyncCheck::NetGameSyncCheck() : FNetMessage(kSyncCheckID, 0)
{
    m_bSystem = true;
}
int32_t NetGameSyncCheck::ToString(char* buffer, uint32_t capacity) const
{
    // The %i conversion takes an int while size() gives a size_t, hence the cast.
    return Format(buffer, capacity, "NetGameSyncCheck : numAutoArchives=%i", static_cast<int32_t>(m_archives.size()));
}
bool NetGameSyncCheck::Write(Serialization::OutputStream& stream) const
{
    if (!FNetMessage::Write(stream) || !WriteU32(stream, static_cast<uint32_t>(m_archives.size())))
        return false;
    for (const auto& [id, entry] : m_archives)
    {
        // The fixed part of an entry is id, hash and index count, the 16 bytes that
        // kCheckEntryBytes counts.
        if (!WriteU64(stream, id) || !WriteU32(stream, entry.m_uiDataHash) ||
            !WriteU32(stream, static_cast<uint32_t>(entry.m_changedIndices.size())))
            return false;
        for (const uint32_t index : entry.m_changedIndices)
            if (!WriteU32(stream, index))
                return false;
    }
    return true;
}
bool NetGameSyncCheck::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    m_archives.clear();
    uint32_t count = 0;
    if (!ReadCount(stream, kCheckEntryBytes, count))
        return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint64_t id = 0;
        // Made anew in each round, because its contents are moved into the map at the end.
        FGameSyncCheckEntry entry;
        uint32_t indices = 0;
        if (!ReadU64(stream, id) || !Fits(stream, 4))
            return false;
        ReadU32(stream, entry.m_uiDataHash);
        // The index count gets its own check, since the outer one assumed entries without indices.
        // Once it passes, resize is bounded by the bytes left and the loop below can read without
        // further checks: 10 indices need 40 bytes.
        if (!ReadCount(stream, 4, indices))
            return false;
        entry.m_changedIndices.resize(indices);
        for (uint32_t& index : entry.m_changedIndices)
            ReadU32(stream, index);
        // As in the byte tables, emplace ignores an id that is already present.
        m_archives.emplace(id, std::move(entry));
    }
    return true;
}
void NetGameSyncCheck::Handle(FNetSession* session)
{
    // The manager checks the side itself.
    if (FGameSyncManager* manager = session ? FGameSyncManager::FindForSession(session->m_iSessionID) : nullptr)
        manager->HandleNetGameSyncCheck(*this);
}

// --- NetGameSyncProcessed ---
NetGameSyncProcessed::NetGameSyncProcessed(int32_t playerID) : FNetMessage(kSyncProcessedID, 0), m_playerID(playerID)
{
    m_bSystem = true;
}
int32_t NetGameSyncProcessed::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetGameSyncProcessed: m_playerID=%i", m_playerID);
}
bool NetGameSyncProcessed::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_playerID);
}
bool NetGameSyncProcessed::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_playerID);
}
void NetGameSyncProcessed::Handle(FNetSession* session)
{
    // -1 is the constructor's default and means that no player was named, so nothing is done.
    if (!session || m_playerID == -1)
        return;
    // The range check keeps other odd ids away from the player lookup. Such an id, say -2, marks
    // no player but still leads to the completion check below.
    if (m_playerID >= 0 && m_playerID < kNetMaxPlayers)
        if (FNetPlayer* player = session->FindPlayer(m_playerID))
            player->m_bSyncProcessed = true;
    // Also for an id without a record: the check may be complete without it.
    if (FGameSyncManager* manager = FGameSyncManager::FindForSession(session->m_iSessionID))
        manager->CheckGameSyncComplete();
}

// --- NetSyncSnapshot ---
NetSyncSnapshot::NetSyncSnapshot() : FNetMessage(kSyncSnapshotID, 0)
{
    m_bSystem = true;
}
int32_t NetSyncSnapshot::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity,
                  "NetSyncSnapshot : numDeltaArchives=%i, numCallstacks=%i, numDeleteArchives=%i, "
                  "numCreateArchives=%i, numPriorities=%i, unitTest=%i",
                  static_cast<int32_t>(m_deltaData.size()), static_cast<int32_t>(m_callStacks.size()),
                  static_cast<int32_t>(m_deleteData.size()), static_cast<int32_t>(m_createData.size()),
                  static_cast<int32_t>(m_priorities.size()), m_bUnitTest ? 1 : 0);
}
bool NetSyncSnapshot::Write(Serialization::OutputStream& stream) const
{
    // The three byte tables look alike on the wire, so their order of delta, delete, create is all
    // that tells them apart. If it were changed in Write alone, the reader would take deletions
    // for creations.
    if (!FNetMessage::Write(stream) || !WriteByteTable(stream, m_deltaData) || !WriteByteTable(stream, m_deleteData) ||
        !WriteByteTable(stream, m_createData) || !WriteU32(stream, static_cast<uint32_t>(m_callStacks.size())))
        return false;
    for (const auto& [id, records] : m_callStacks)
    {
        if (!WriteU64(stream, id) || !WriteU32(stream, static_cast<uint32_t>(records.size())))
            return false;
        for (const FAutoCallStack& record : records)
            if (!WriteBlock(stream, record.m_first.data(), record.m_first.size()) ||
                !WriteBlock(stream, record.m_second.data(), record.m_second.size()))
                return false;
    }
    if (!WriteU32(stream, static_cast<uint32_t>(m_priorities.size())))
        return false;
    for (const auto& [id, priority] : m_priorities)
        if (!WriteU64(stream, id) || !WriteU8(stream, priority))
            return false;
    return WriteU8(stream, m_bUnitTest ? 1 : 0);
}
bool NetSyncSnapshot::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    // Only these two are cleared here, because ReadByteTable empties the other three tables
    // itself.
    m_callStacks.clear();
    m_priorities.clear();
    if (!ReadByteTable(stream, m_deltaData) || !ReadByteTable(stream, m_deleteData) ||
        !ReadByteTable(stream, m_createData))
        return false;
    uint32_t count = 0;
    if (!ReadCount(stream, kCallStackEntryBytes, count))
        return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint64_t id = 0;
        uint32_t records = 0;
        // The record count is checked before the list is built from it: 1000 records need at least
        // 8000 bytes left.
        if (!ReadU64(stream, id) || !ReadCount(stream, kCallStackRecordBytes, records))
            return false;
        // Built at its full length and then filled in place. It enters the map only after both
        // texts of every record were read.
        FAutoCallStackList list(records);
        for (FAutoCallStack& record : list)
            if (!ReadText(stream, record.m_first) || !ReadText(stream, record.m_second))
                return false;
        m_callStacks.emplace(id, std::move(list));
    }
    if (!ReadCount(stream, kPriorityEntryBytes, count))
        return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint64_t id = 0;
        uint8_t priority = 0;
        // No result is checked here: entries have a fixed size, so the count check already proved
        // that all of them fit. For 3 entries that was 27 bytes.
        ReadU64(stream, id);
        ReadU8(stream, priority);
        m_priorities.emplace(id, priority);
    }
    uint8_t unitTest = 0;
    // The count check above did not include this last byte, so it needs its own.
    if (!Fits(stream, 1))
        return false;
    ReadU8(stream, unitTest);
    // Write sends 0 or 1, but any nonzero byte reads as true.
    m_bUnitTest = unitTest != 0;
    return true;
}
void NetSyncSnapshot::Handle(FNetSession* session)
{
    // Without a session or a manager for its id, the snapshot is dropped silently.
    if (FGameSyncManager* manager = session ? FGameSyncManager::FindForSession(session->m_iSessionID) : nullptr)
        manager->HandleNetGameSyncSnapshot(*this);
}
