/*
 * Sends malformed, oversized, nested, replayed and random bytes into the receive path and checks
 * that they are dropped without leaving a half-built message behind. Valid messages are serialised
 * first and then damaged at fixed offsets, so a test depends on the wire layout: a 28-byte header
 * with the chunk count at offset 8, then the payload. Some tests call FNetMessage::ReceiveChunk
 * directly, others go through a session to see what happens to the player. Reassembly state is
 * static, so the test class clears it around each test.
 */
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace HostileInputTests
{
using NetTest::SessionFixture;

// Overwrites four bytes in little-endian order, lowest first: 100000 (0x000186A0) becomes A0 86 01
// 00. The vector is not grown, so at + 4 must lie within it.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutShort(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Takes an rvalue so that a temporary can be passed directly; inside, the named parameter is an
// lvalue that can be handed on.
std::vector<uint8_t> Bytes(FNetMessage&& message)
{
    return NetTest::SerializeToBytes(message);
}

// Clears reassembly before and after a test, since a message left half received would take the
// next test's packet on the same connection as its continuation.
class HostileInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSystemMessages::RegisterAll();
        FNetMessage::ClearReassembly();
    }
    void TearDown() override { FNetMessage::ClearReassembly(); }
};

// Each packet is malformed in one way: no message, one "Bad Message!" line, no record left.
TEST_F(HostileInput, MalformedPacketsAreDroppedAsBad)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool badConnection;
    };
    std::vector<Case> cases;
    const auto chat = Bytes(NetChat(1, "hello", kChatTargetAll, -1));
    cases.push_back({"empty packet", {}, false});
    // One byte short of the 28-byte header.
    cases.push_back({"27-byte header", std::vector<uint8_t>(chat.begin(), chat.begin() + 27), false});
    {
        auto bytes = chat;
        PutWord(bytes, 8, 0xFFFFFFFFu);
        cases.push_back({"chunk count 0xFFFFFFFF", bytes, true});
    }
    {
        auto bytes = chat;
        PutWord(bytes, 32, 0x7FFFFFFFu); // the text's byte count
        cases.push_back({"string longer than the packet", bytes, false});
    }
    {
        auto bytes = Bytes(NetMigrationInfo("\x01\x02\x03", 3));
        // The data size is the first payload field; it now claims 500 bytes where 3 follow.
        PutShort(bytes, 28, 500);
        cases.push_back({"migration data longer than the packet", bytes, false});
    }
    {
        static const uint8_t data[4] = {1, 2, 3, 4};
        static const uint16_t ids[1] = {1};
        static const uint8_t flags[1] = {0};
        static const uint16_t lengths[1] = {4};
        static const uint8_t* const pointers[1] = {data};
        auto bytes = Bytes(NetVoice(1, ids, flags, lengths, pointers, 0, 0.0));
        // Skips the header (28), the source count (2) and the first source's id and flag (2 + 1)
        // to reach its data length, which claims 60000 for 4 bytes.
        PutShort(bytes, 28 + 2 + 3, 60000);
        cases.push_back({"voice data longer than the packet", bytes, false});
        auto many = Bytes(NetVoice());
        PutShort(many, 28, 65);
        // Adds five zero bytes per claimed source, 325 in all, so that the packet does not simply
        // run out of source entries.
        many.resize(many.size() + 65 * 5, 0);
        cases.push_back({"65 voice sources", many, false});
    }
    {
        NetMessageBundle bundle;
        NetMuted inner(true);
        bundle.Add(inner);
        auto bytes = Bytes(std::move(bundle));
        PutWord(bytes, 32, 100000);
        cases.push_back({"bundle size longer than the packet", bytes, false});
    }

    for (const Case& c : cases)
    {
        NetTest::LogCapture log;
        bool bad = false;
        auto message = FNetMessage::ReceiveChunk(c.bytes.data(), c.bytes.size(), 9, 4, &bad);
        EXPECT_EQ(message, nullptr) << c.name;
        EXPECT_EQ(log.CountContaining(": Bad Message!\r\n"), 1u) << c.name;
        // A false length inside the payload costs only the message. In this table only the
        // impossible chunk count also condemns the connection.
        EXPECT_EQ(bad, c.badConnection) << c.name;
        EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u) << c.name;
    }
}

TEST_F(HostileInput, ReassemblyPastTheCapDropsAndClosesTheConnection)
{
    SessionFixture f;
    f.AddRemote(1);
    NetTest::LogCapture log;
    // A count just under the cap is taken; the slices may still not grow the buffer past it.
    const uint32_t count = NetTest::kMaxChunksUnderCap;
    auto first = Bytes(NetChat(1, "big", kChatTargetAll, -1));
    PutWord(first, 8, count);
    bool bad = false;
    EXPECT_EQ(FNetMessage::ReceiveChunk(first.data(), first.size(), 101, 1, &bad), nullptr);
    EXPECT_FALSE(bad);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 1u);
    const std::vector<uint8_t> slice(4u << 20, 0x5A);
    std::unique_ptr<FNetMessage> result;
    int slices = 0;
    // The limit of 20 ends the loop even if the cap never takes effect.
    while (!bad && slices < 20)
    {
        result = FNetMessage::ReceiveChunk(slice.data(), slice.size(), 101, 1, &bad);
        ++slices;
    }
    EXPECT_TRUE(bad);
    EXPECT_EQ(result, nullptr);
    // Seven slices make 28 MiB and still fit. The eighth makes 32 MiB, and the bytes of the first
    // packet push the total over.
    EXPECT_EQ(slices, 8) << "the eighth 4 MiB slice passes 32 MiB";
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
    EXPECT_EQ(log.CountContaining("Bad Message!"), 1u);

    // Through the session the lying player is closed.
    auto lying = Bytes(NetChat(1, "x", kChatTargetAll, -1));
    PutWord(lying, 8, 0xFFFFFFFFu);
    f.m_pSession->ReceivePacket(lying.data(), static_cast<uint32_t>(lying.size()), 101, true);
    EXPECT_EQ(f.Players().FindPlayer(1), nullptr);
}

TEST_F(HostileInput, BundlesNestNoFurtherAndStopAtTheirEnd)
{
    SessionFixture f(false);
    f.Players().AddPlayer(0, nullptr, 2);
    f.AddRemote(3);
    NetMessageBundle outer;
    NetChat first(3, "first", kChatTargetAll, -1);
    outer.Add(first);
    NetMessageBundle nested;
    NetChat hidden(3, "hidden", kChatTargetAll, -1);
    nested.Add(hidden);
    outer.Add(nested);
    NetChat last(3, "last", kChatTargetAll, -1);
    outer.Add(last);
    // The reader has to stop at the end of the bytes, not at the count. The chat after the nested
    // bundle must still arrive, while the one inside it must not.
    outer.m_uiMessageCount = 50; // more than the bytes hold
    NetTest::LogCapture log;
    f.ReceiveFrom(103, outer);
    const auto& events = f.m_pCallbacks->m_events;
    EXPECT_EQ(std::count(events.begin(), events.end(), "chat 3 -2 -1 first"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "chat 3 -2 -1 last"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "chat 3 -2 -1 hidden"), 0);
    EXPECT_EQ(log.CountContaining("Bad Message!"), 1u);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
}

TEST_F(HostileInput, ReplayedChunksAreAbsorbedWithoutHarm)
{
    FNetMessage::SetChunkSize(64);
    const auto bytes = Bytes(NetChat(1, std::string(120, 'q'), kChatTargetAll, -1));
    const auto packets = NetTest::CutIntoPackets(bytes);
    ASSERT_EQ(packets.size(), 3u);
    // The first slice sent twice: the replay counts as the second slice.
    EXPECT_EQ(FNetMessage::ReceiveChunk(packets[0].data(), packets[0].size(), 2, 1), nullptr);
    EXPECT_EQ(FNetMessage::ReceiveChunk(packets[0].data(), packets[0].size(), 2, 1), nullptr);
    // Decoded regardless: whatever comes out is a message object or nothing, never a fault.
    FNetMessage::ReceiveChunk(packets[1].data(), packets[1].size(), 2, 1);
    EXPECT_EQ(FNetMessage::GetReassemblyCount(), 0u);
    // The connection is idle again: the next whole message decodes.
    FNetMessage::ResetChunkSize();
    const auto again = Bytes(NetChat(1, std::string(120, 'q'), kChatTargetAll, -1));
    auto whole = FNetMessage::ReceiveChunk(again.data(), again.size(), 2, 1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(static_cast<NetChat&>(*whole).m_strText, std::string(120, 'q'));
}

TEST_F(HostileInput, RandomPacketsNeverCrash)
{
    SessionFixture f;
    f.AddRemote(1);
    // A fixed seed gives the same packets on each run, so a failure can be repeated.
    std::mt19937 random(20261219);
    const uint32_t ids[] = {1001, 1004, 1005, 1006, 1008, 1009, 1011, 1208, 1262, 5, 0xFFFFFFFF};
    std::vector<uint8_t> packet;
    for (int n = 0; n < 10000; ++n)
    {
        packet.resize(random() % 96);
        for (auto& b : packet)
            b = static_cast<uint8_t>(random());
        // The two words end at byte 12, hence the minimum size. About one large enough packet in
        // four keeps its random header.
        if (packet.size() >= 12 && random() % 4 != 0)
        {
            // Mostly plausible headers, so the payload readers see the bytes.
            PutWord(packet, 0, ids[random() % std::size(ids)]);
            // Gives 0, 1 or 2 chunks; a count of 2 can leave a message open that later packets
            // then continue.
            PutWord(packet, 8, random() % 3);
        }
        f.m_pSession->ReceivePacket(packet.data(), static_cast<uint32_t>(packet.size()), 101 + (n % 2), n % 2);
        // A random message may remove a player. Putting both back keeps later packets from meeting
        // an emptied session.
        if (!f.Players().FindPlayer(1))
            f.AddRemote(1);
        if (!f.Players().FindPlayer(0))
            f.Players().AddPlayer(0, nullptr, 0);
    }
    FNetMessage::ClearReassembly();
    // Reaching this point is the result; what the packets decoded to is not checked.
    SUCCEED();
}
} // namespace HostileInputTests
