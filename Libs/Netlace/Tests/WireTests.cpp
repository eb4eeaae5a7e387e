#include "Netlace/FSystemMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

namespace WireTests
{
std::string ToHex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[3];
    for (const uint8_t b : bytes)
    {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// One decoder run for all messages: one output line per argument.
std::vector<std::string> RunDecoder(const std::vector<std::string>& hexes)
{
    std::string command = "python3 " NETLACE_TOOLS_DIR "/netlace_decode.py";
    for (const auto& hex : hexes)
        command += " " + hex;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    pclose(pipe);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

std::unique_ptr<FNetMessage> Stamped(FNetMessage* message)
{
    message->m_iCommTurn = 7;
    message->m_iSequence = 3;
    message->m_iToPlayerID = 2;
    return std::unique_ptr<FNetMessage>(message);
}

struct WireCase
{
    std::function<FNetMessage*()> make;
    const char* hex;
    const char* decoded; // payload fields as the independent decoder prints them
    const char* text;    // ToString
};

std::vector<WireCase> Cases()
{
    static const uint8_t voiceData[3] = {0xAA, 0xBB, 0xCC};
    static const uint16_t voiceIDs[1] = {5};
    static const uint8_t voiceFlags[1] = {1};
    static const uint16_t voiceLengths[1] = {3};
    static const uint8_t* const voicePointers[1] = {voiceData};
    return {
        {[] { return new NetEndTurn(42); },
         "e9030000010000000100000002000000ffffffff07000000030000002a000000", "syncCheck=42",
         "NetEndTurn : m_iSyncCheck=42"},
        {[] { return new NetForceCommTurn(12); },
         "ea030000010000000100000002000000ffffffff07000000030000000c000000", "forcedTurn=12",
         "NetForceCommTurn : m_uiForcedTurn=12"},
        {[] { return new NetForcePlayerCommTurn(4, 9); },
         "eb030000010000000100000002000000ffffffff07000000030000000400000009000000", "player=4 forcedTurn=9",
         "NetForcePlayerCommTurn : m_iPlayerID=4, m_uiForcedTurn=9"},
        {[] { return new NetKicked(kNetKickVersionMismatch, 3); },
         "ec030000010000000100000002000000ffffffff07000000030000000700000003000000", "reason=7 kicked=3",
         "NetKicked : m_eReason=7 m_iKickedPlayerID=3"},
        {[] { return new NetCloseConnection(6); },
         "ed030000010000000100000002000000ffffffff070000000300000006000000", "player=6",
         "NetCloseConnection : m_iPlayerID=6"},
        {[] { return new NetMigrationInfo("\x01\x02", 2); },
         "ee030000010000000100000002000000ffffffff070000000300000002000102", "data=0102",
         "NetMigrationInfo :"},
        {[] { return new NetRequestHostMigration(1); },
         "ef030000010000000100000002000000ffffffff070000000300000001000000", "request=1",
         "NetRequestHostMigration : m_iRequestID=1"},
        {[] { return new NetVoice(1, voiceIDs, voiceFlags, voiceLengths, voicePointers, 2, 0.5); },
         "f0030000010000000100000002000000ffffffff070000000300000001000500010300aabbcc0200000000000000e03f",
         "sources=1 source0=5 flag0=1 data0=aabbcc frame=2 volume=0.5",
         "NetVoice : m_usNumSources=1, m_usFrame=2, m_fVolume=0.500000"},
        {[] { return new NetChat(1, "hi", kChatTargetTeam, 3); },
         "f1030000010000000100000002000000ffffffff070000000300000001000000020000006869fdffffff03000000",
         "speaker=1 text=hi target=-3 targetID=3", "NetChat : TEAM(3), Player 1 said \"hi\""},
        {[] { return new NetMuted(true); }, "f2030000010000000100000002000000ffffffff070000000300000001",
         "muted=1", "NetMuted : m_bMuted=true"},
        {[]
         {
             auto* bundle = new NetMessageBundle();
             NetMuted inner(false);
             bundle->Add(inner);
             return bundle;
         },

         "f3030000010000000100000002000000ffffffff0700000003000000010000001d000000f20300000100000000000000fff"
         "fffffffffffff000000000000000000",
         "count=1 size=29 inner0=1010", "NetMessageBundle : m_uiMessageCount=1, size=29"},
    };
}

class Wire : public ::testing::Test
{
protected:
    void SetUp() override { FSystemMessages::RegisterAll(); }
};

TEST_F(Wire, GoldenBytesDecodeIndependentlyAndRoundTrip)
{
    const auto cases = Cases();
    std::vector<std::string> hexes, expectedDecodes;
    for (const WireCase& c : cases)
    {
        auto sent = Stamped(c.make());
        const auto bytes = NetTest::SerializeToBytes(*sent);
        const std::string hex = ToHex(bytes);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex, c.hex);
        hexes.push_back(hex);
        expectedDecodes.push_back("id=" + std::to_string(sent->m_uiMessageID) +
                                  " version=1 chunks=1 to=2 from=-1 turn=7 sequence=3 " + c.decoded);

        auto received = FNetMessage::ReceiveChunk(bytes.data(), bytes.size(), 5, 1);
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(NetTest::SerializeToBytes(*received), bytes);
        char text[256];
        EXPECT_EQ(received->ToString(text, sizeof text), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        EXPECT_TRUE(received->m_bSystem);
        EXPECT_EQ(received->m_bNoRecord, received->m_uiMessageID == 1008);
    }
    EXPECT_EQ(RunDecoder(hexes), expectedDecodes);
}

TEST_F(Wire, DescriptionsOfEveryVariant)
{
    struct Case
    {
        FNetMessage* message;
        const char* text;
    };
    const Case cases[] = {
        {new NetChat(2, "all", kChatTargetAll, -1), "NetChat : GLOBAL, Player 2 said \"all\""},
        {new NetChat(2, "you", kChatTargetPlayer, 2), "NetChat : PLAYER(2), Player 2 said \"you\""},
        {new NetChat(2, "?", kNoChatTarget, 0), "NetChat : UNKNOWN TARGET, Player 2 said \"?\""},
        {new NetMuted(false), "NetMuted : m_bMuted=false"},
        {new NetEndTurn(), "NetEndTurn : m_iSyncCheck=-1"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<FNetMessage> owned(c.message);
        char text[128];
        EXPECT_GT(owned->ToString(text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(owned->ToString(text, 8), -1) << "a text that does not fit answers -1";
    }
    EXPECT_EQ(FormatPlayerIdList({1, 2, 3}), "( 1, 2, 3 )");
}
} // namespace WireTests
