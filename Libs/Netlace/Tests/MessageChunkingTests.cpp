/*
 * Checks how a network message is laid out in bytes, cut into packets and rebuilt on the receiving
 * side. A blob message is serialised, sliced by CutIntoPackets and fed to ReceiveChunk, which
 * returns null until the last slice completes the message. The chunk size and the reassembly
 * records are static state of FNetMessage, so the fixture resets both around each test, and a test
 * must set its chunk size before it serialises.
 */
#include "Netlace/Tests/NetTestSupport.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>

namespace MessageChunkingTests
{
using NetTest::BlobMessage;

class MessageChunking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetTest::RegisterBlob();
        FNetMessage::ClearReassembly();
        FNetMessage::ResetChunkSize();
    }
    void TearDown() override
    {
        FNetMessage::ClearReassembly();
        FNetMessage::ResetChunkSize();
    }
};

TEST_F(MessageChunking, HeaderIsSevenLittleEndianWords)
{
    BlobMessage message("ab");
    message.m_iToPlayerID = 5;
    message.m_iFromPlayerID = -1;
    message.m_iCommTurn = 0x01020304;
    message.m_iSequence = 9;
    const auto bytes = NetTest::SerializeToBytes(message);
    // Seven four-byte words make the 28-byte header: the id 777 is 0x0309 and goes out as 09 03 00
    // 00, the sender -1 as four ff bytes. The blob adds a count of 2 and two characters, so 28 + 4
    // + 2 = 34.
    const std::vector<uint8_t> expected = {0x09, 0x03, 0,    0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0,   0xff,
                                           0xff, 0xff, 0xff, 4, 3, 2, 1, 9, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(message.m_iSize, 34);
    EXPECT_EQ(message.GetSize(), 34);
}

TEST_F(MessageChunking, ChunkSizeSettings)
{
    struct Case
    {
        uint32_t given, taken;
    };
    // Zero and values above 1450 become 1450, values under 16 are raised to 16, and those between
    // are taken as given.
    for (const Case c : {Case{0, 1450}, Case{1450, 1450}, Case{5000, 1450}, Case{10, 16}, Case{16, 16},
                         Case{1200, 1200}, Case{1449, 1449}})
    {
        FNetMessage::SetChunkSize(c.given);
        EXPECT_EQ(FNetMessage::GetChunkSize(), c.taken) << c.given;
    }
    FNetMessage::ResetChunkSize();
    EXPECT_EQ(FNetMessage::GetChunkSize(), 1450u);
}

// Cuts a message of the given size into packets and feeds them one by one: the message
// appears only with the last packet, whole.
TEST_F(MessageChunking, SplitAndReassemble)
{
    struct Case
    {
        uint32_t chunkSize, total, packets;
    };
    // The packet count is total / chunkSize rounded up: 65536 / 1200 is 54.6, so 55. A total of 32
    // is a blob with no payload, and a chunk size of 28 leaves the first packet with the header
    // alone.
    for (const Case c :
         {Case{1450, 1450, 1}, Case{1450, 1451, 2}, Case{1450, 32, 1}, Case{1200, 65536, 55}, Case{28, 100, 4}})
    {
        FNetMessage::SetChunkSize(c.chunkSize);
        BlobMessage sent(NetTest::BlobOfTotalSize(c.total));
        const auto bytes = NetTest::SerializeToBytes(sent);
        ASSERT_EQ(bytes.size(), c.total);
        EXPECT_EQ(sent.m_uiNumChunks, c.packets);
        const auto packets = NetTest::CutIntoPackets(bytes);
        ASSERT_EQ(packets.size(), c.packets);
        if (c.packets == 2 && c.chunkSize == 1450)
        {
            EXPECT_EQ(packets[1].size(), 1u);
        }
        std::unique_ptr<FNetMessage> received;
        for (size_t i = 0; i < packets.size(); ++i)
        {
            received = FNetMessage::ReceiveChunk(packets[i].data(), packets[i].size(), 3, 1);
            if (i + 1 < packets.size())
            {
                ASSERT_EQ(received, nullptr) << c.total << " packet " << i;
            }
        }
        ASSERT_NE(received, nullptr) << c.total;
        auto& blob = static_cast<BlobMessage&>(*received);
        EXPECT_EQ(blob.m_bytes, sent.m_bytes);
        EXPECT_EQ(blob.m_iConnectionID, 3);
        EXPECT_EQ(blob.m_iSize, static_cast<int32_t>(c.total));
        // The finished message must free its record, or the next case would start on a connection
        // that is still collecting.
        EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
    }
}

TEST_F(MessageChunking, CountPatchedToZeroDecodesWhole)
{
    FNetMessage::SetChunkSize(100);
    BlobMessage sent(NetTest::BlobOfTotalSize(1000));
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    ASSERT_EQ(FNetMessage::Serialize(sent, stream), 1000);
    ASSERT_EQ(sent.m_uiNumChunks, 10u);
    const int32_t zero = 0;
    const int32_t toPlayer = 6;
    // Only the chunk count and the receiving player are passed. The write position must end at
    // 1000 again, although the header lies at the start.
    ASSERT_TRUE(FNetMessage::RewriteHeader(stream, nullptr, nullptr, &zero, &toPlayer, nullptr, nullptr, nullptr));
    EXPECT_EQ(stream.GetPosition(), 1000u);
    // All 1000 bytes arrive as one packet, ten times the chunk size. A count of zero makes the
    // receiver decode them at once, where a count of 10 would mean more packets to come.
    auto received = FNetMessage::ReceiveChunk(stream.GetData(), stream.GetSize(), 1, 0);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(static_cast<BlobMessage&>(*received).m_bytes, sent.m_bytes);
    EXPECT_EQ(received->m_iToPlayerID, 6);
    EXPECT_EQ(received->m_uiNumChunks, 0u);
}

TEST_F(MessageChunking, ShortPacketIsDroppedAndConnectionStaysIdle)
{
    NetTest::LogCapture log;
    BlobMessage sent("hello");
    const auto bytes = NetTest::SerializeToBytes(sent);
    // One byte less than the 28-byte header, so no record may be opened; the full packet below
    // then decodes on the same connection.
    EXPECT_EQ(FNetMessage::ReceiveChunk(bytes.data(), 27, 4, 2), nullptr);
    EXPECT_EQ(log.CountContaining(" Net RECV (2p, 4c) : size=27: Bad Message!\r\n"), 1u);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
    auto received = FNetMessage::ReceiveChunk(bytes.data(), bytes.size(), 4, 2);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(static_cast<BlobMessage&>(*received).m_bytes, "hello");
}

TEST_F(MessageChunking, UnknownIdInReassembledMessageFreesTheRecord)
{
    NetTest::LogCapture log;
    FNetMessage::SetChunkSize(100);
    BlobMessage sent(NetTest::BlobOfTotalSize(250));
    auto bytes = NetTest::SerializeToBytes(sent);
    bytes[0] = 0x39; // id 0x339 = 825, never registered
    const auto packets = NetTest::CutIntoPackets(bytes);
    ASSERT_EQ(packets.size(), 3u);
    // An unregistered id does not stop the collecting: the record opens here, and creation fails
    // only when the third packet completes the message.
    EXPECT_EQ(FNetMessage::ReceiveChunk(packets[0].data(), packets[0].size(), 8, 1), nullptr);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 1u);
    EXPECT_EQ(log.CountContaining("Started receiving message chunks for type 825\r\n"), 1u);
    EXPECT_EQ(FNetMessage::ReceiveChunk(packets[1].data(), packets[1].size(), 8, 1), nullptr);
    EXPECT_EQ(FNetMessage::ReceiveChunk(packets[2].data(), packets[2].size(), 8, 1), nullptr);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
    EXPECT_EQ(log.CountContaining(" Net RECV (8) : Could not create message type (825)! Verify you have registered "
                                  "your NetMessage correctly\r\n"),
              1u);
}

TEST_F(MessageChunking, ConnectionsReassembleApartAndDropOnClose)
{
    FNetMessage::SetChunkSize(64);
    BlobMessage first(NetTest::BlobOfTotalSize(100));
    BlobMessage second(NetTest::BlobOfTotalSize(120));
    const auto a = NetTest::CutIntoPackets(NetTest::SerializeToBytes(first));
    const auto b = NetTest::CutIntoPackets(NetTest::SerializeToBytes(second));
    // With 64 bytes per packet the messages split into 64 + 36 and 64 + 56. Connection 2 finishes
    // while connection 1 is half done, so each needs its own record.
    EXPECT_EQ(FNetMessage::ReceiveChunk(a[0].data(), a[0].size(), 1, -1), nullptr);
    EXPECT_EQ(FNetMessage::ReceiveChunk(b[0].data(), b[0].size(), 2, -1), nullptr);
    auto gotB = FNetMessage::ReceiveChunk(b[1].data(), b[1].size(), 2, -1);
    ASSERT_NE(gotB, nullptr);
    EXPECT_EQ(static_cast<BlobMessage&>(*gotB).m_bytes, second.m_bytes);
    FNetMessage::DropReassembly(1);
    // After the drop, the tail of the first message is a fresh (short) packet.
    EXPECT_EQ(FNetMessage::ReceiveChunk(a[1].data(), a[1].size(), 1, -1), nullptr);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
}

TEST_F(MessageChunking, HandleOnceRunsHandleOnce)
{
    BlobMessage message("x");
    int sessionStandIn = 0;
    // BlobMessage::Handle only compares the pointer with null, so the address of an int will do as
    // long as nothing reads through it.
    auto* session = reinterpret_cast<FNetSession*>(&sessionStandIn);
    // A null session must not use up the single run: the message stays unhandled, and the next
    // call with a session still counts.
    message.HandleOnce(nullptr);
    EXPECT_EQ(message.m_iHandled, 0);
    EXPECT_FALSE(message.m_bHandled);
    message.HandleOnce(session);
    message.HandleOnce(session);
    EXPECT_EQ(message.m_iHandled, 1);
    EXPECT_TRUE(message.m_bHandled);
}
} // namespace MessageChunkingTests
