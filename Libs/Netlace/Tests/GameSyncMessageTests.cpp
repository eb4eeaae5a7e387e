// The three game-sync messages on the wire: their least sizes, tables that repeat an id,
// raw call-stack texts, and counts a packet cannot hold refused before any allocation.
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetGameSyncMessages.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

namespace GameSyncMessageTests
{
using Bytes = std::vector<uint8_t>;

// Overwrites four bytes in place, lowest byte first: 0x11223344 becomes 44 33 22 11. The buffer is
// not grown, so at + 4 must not exceed its size.
void PutWord(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The buffer grows first because PutWord writes only into bytes that exist.
void AppendWord(Bytes& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    PutWord(bytes, bytes.size() - 4, value);
}

// Low half first, which makes the whole id eight bytes in little-endian order: 7 is 07 followed by
// seven zero bytes.
void AppendID(Bytes& bytes, uint64_t id)
{
    AppendWord(bytes, static_cast<uint32_t>(id));
    AppendWord(bytes, static_cast<uint32_t>(id >> 32));
}

// The cast is unchecked, so Message must be the type that the id in the bytes stands for. A
// refused packet comes back as null.
template <typename Message> std::unique_ptr<Message> Receive(const Bytes& bytes)
{
    auto message = FNetMessage::ReceiveChunk(bytes.data(), bytes.size(), 5, 1);
    return std::unique_ptr<Message>(static_cast<Message*>(message.release()));
}

// Reassembly state is shared by the whole process. Clearing it on both sides keeps a partial
// message of one test out of the next.
class GameSyncWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSystemMessages::RegisterAll();
        FNetMessage::ClearReassembly();
    }
    void TearDown() override { FNetMessage::ClearReassembly(); }
};

TEST_F(GameSyncWire, EmptyMessagesHaveTheirLeastSizes)
{
    NetGameSyncCheck check;
    NetSyncSnapshot snapshot;
    NetGameSyncProcessed processed;
    // 28 bytes of header and one count make 32. The snapshot has five counts and a flag byte: 28 +
    // 20 + 1 = 49.
    EXPECT_EQ(32u, NetTest::SerializeToBytes(check).size());
    EXPECT_EQ(49u, NetTest::SerializeToBytes(snapshot).size());
    EXPECT_EQ(-1, processed.m_playerID);
    const Bytes empty = NetTest::SerializeToBytes(snapshot);
    auto received = Receive<NetSyncSnapshot>(empty);
    ASSERT_NE(nullptr, received);
    EXPECT_FALSE(received->m_bUnitTest);
    EXPECT_TRUE(received->m_deltaData.empty() && received->m_priorities.empty());
}

TEST_F(GameSyncWire, RepeatedIdsKeepTheFirstAndEmptyTextsStayEmpty)
{
    // A check naming archive 7 twice.
    NetGameSyncCheck check;
    Bytes bytes = NetTest::SerializeToBytes(check);
    // The entry count of an empty check is its last word, at offset 28. Raising it to 2 announces
    // the two entries appended next, each of 8 + 4 + 4 = 16 bytes.
    PutWord(bytes, 28, 2);
    for (const uint32_t hash : {0x11111111u, 0x22222222u})
    {
        AppendID(bytes, 7);
        AppendWord(bytes, hash);
        // No indices follow in this entry.
        AppendWord(bytes, 0);
    }
    auto received = Receive<NetGameSyncCheck>(bytes);
    ASSERT_NE(nullptr, received);
    ASSERT_EQ(1u, received->m_archives.size());
    EXPECT_EQ(0x11111111u, received->m_archives.at(7).m_uiDataHash);

    // A snapshot whose delta table names archive 3 twice, and a record of two empty texts.
    Bytes snapshot = NetTest::SerializeToBytes(check); // header and a first count
    // 1260 is 0x04EC. Changing the low byte is enough because the check's id has the same second
    // byte; the rest of the header and the first count are reused as they are.
    snapshot[0] = 0xEC;                                // id 1260
    PutWord(snapshot, 28, 2);
    // Each delta entry takes 13 bytes: the id in 8, the length 1 in 4, and one byte of data. The
    // two differ in that byte, which shows which of them was kept.
    for (const uint8_t value : {0xA1, 0xB2})
    {
        AppendID(snapshot, 3);
        AppendWord(snapshot, 1);
        snapshot.push_back(value);
    }
    AppendWord(snapshot, 0); // delete
    AppendWord(snapshot, 0); // create
    AppendWord(snapshot, 1); // call stacks: archive 3, one record of two empty texts
    AppendID(snapshot, 3);
    AppendWord(snapshot, 1);
    AppendWord(snapshot, 0);
    AppendWord(snapshot, 0);
    AppendWord(snapshot, 0); // priorities
    snapshot.push_back(0);   // unitTest
    auto repaired = Receive<NetSyncSnapshot>(snapshot);
    ASSERT_NE(nullptr, repaired);
    ASSERT_EQ(1u, repaired->m_deltaData.size());
    EXPECT_EQ(Bytes{0xA1}, repaired->m_deltaData.at(3));
    ASSERT_EQ(1u, repaired->m_callStacks.at(3).size());
    EXPECT_EQ("", repaired->m_callStacks.at(3)[0].m_first);
    EXPECT_EQ("", repaired->m_callStacks.at(3)[0].m_second);
    // The repeated entry was dropped on reading, so the message written again is one 13-byte entry
    // shorter.
    EXPECT_EQ(NetTest::SerializeToBytes(*repaired).size(), snapshot.size() - 13) << "written back once";
}

// Every count and length a packet cannot hold makes the message bad; nothing is built.
TEST_F(GameSyncWire, LyingCountsAndCutBlocksAreBadMessages)
{
    NetSyncSnapshot empty;
    const Bytes emptySnapshot = NetTest::SerializeToBytes(empty);
    NetGameSyncCheck oneEntry;
    // A default entry is enough: it puts a hash and an index count of 0 on the wire, for 48 bytes
    // in all.
    oneEntry.m_archives[4] = {};
    const Bytes check = NetTest::SerializeToBytes(oneEntry);
    NetSyncSnapshot withRecordTable;
    withRecordTable.m_callStacks[4] = {};
    withRecordTable.m_deltaData[4] = {1, 2, 3};
    const Bytes records = NetTest::SerializeToBytes(withRecordTable);

    // A case writes value at offset at; offset 0 means the bytes are already bad and go in
    // unchanged.
    struct Case
    {
        const char* name;
        Bytes bytes;
        size_t at;
        uint32_t value;
    };
    // Offsets are summed field by field. In the check, 28 + 4 + 8 + 4 = 44 skips header, count, id
    // and hash. In the 76-byte records message the delta length is at 40 and its block starts at
    // 44, so 32 bytes are left and the case claims 33. The record count lies at 67.
    std::vector<Case> cases = {
        {"check entry count", check, 28, 0xFFFFFFFFu},
        {"check index count", check, 28 + 4 + 8 + 4, 0xFFFFFFFFu},
        {"delta count", emptySnapshot, 28, 0xFFFFFFFFu},
        {"delete count", emptySnapshot, 32, 0xFFFFFFFFu},
        {"create count", emptySnapshot, 36, 0xFFFFFFFFu},
        {"call-stack count", emptySnapshot, 40, 0xFFFFFFFFu},
        {"priority count", emptySnapshot, 44, 0xFFFFFFFFu},
        {"delta block length", records, 28 + 4 + 8, 0xFFFFFFFFu},
        {"delta block one byte longer than left", records, 28 + 4 + 8,
         static_cast<uint32_t>(records.size() - (28 + 4 + 8 + 4) + 1)},
        {"call-stack record count", records, 28 + 4 + 8 + 4 + 3 + 4 + 4 + 4 + 8, 0xFFFFFFFFu},
    };
    Bytes noFlag = emptySnapshot;
    noFlag.pop_back();
    cases.push_back({"snapshot without its flag", noFlag, 0, 0});
    // The entry ends with its index count, so two bytes less leave that word half there.
    cases.push_back({"check cut inside its entry", Bytes(check.begin(), check.end() - 2), 0, 0});

    NetTest::LogCapture log;
    for (Case& c : cases)
    {
        if (c.at)
            PutWord(c.bytes, c.at, c.value);
        // Counted whether or not the line was written: past the first few, they are held back.
        const size_t before = NetLog::CountRepeated(NetLog::Repeated::BadMessage);
        EXPECT_EQ(nullptr, FNetMessage::ReceiveChunk(c.bytes.data(), c.bytes.size(), 5, 1)) << c.name;
        // Exactly one more bad message per case: a second count would mean the same packet was
        // reported twice.
        EXPECT_EQ(before + 1, NetLog::CountRepeated(NetLog::Repeated::BadMessage)) << c.name;
        // A refused packet must not leave a part waiting for further chunks.
        EXPECT_EQ(0u, FNetMessage::GetReassemblyCount()) << c.name;
    }
}
} // namespace GameSyncMessageTests
