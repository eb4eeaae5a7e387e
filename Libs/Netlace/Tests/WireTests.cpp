/*
 * Pins down the byte layout of the system messages and how damaged input is read. A table of
 * sample messages is serialized and compared with fixed hex, read back through
 * FNetMessage::ReceiveChunk, and also decoded by a separate Python script, so a mistake shared by
 * writer and reader still shows. The remaining tests build packets by hand or by cutting real
 * ones, to fix what a reader keeps, defaults, skips or refuses. The fixture registers the system
 * messages before each test body, ahead of any reading.
 */
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetGameSyncMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

namespace WireTests
{
// Two lower-case digits per byte in wire order, with no separators, which is the form of the
// golden strings and of the decoder's arguments. The buffer holds the two digits and the
// terminator, enough for the highest value, ff.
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
    // The path is joined by the preprocessor from string literals, so NETLACE_TOOLS_DIR has to be
    // defined as a quoted string. The arguments go through a shell unquoted, which works because
    // they hold only hex digits.
    std::string command = "python3 " NETLACE_TOOLS_DIR "/netlace_decode.py";
    for (const auto& hex : hexes)
        command += " " + hex;
    // If no pipe can be opened, the answer is an empty list, which the callers' comparisons then
    // report as a failure.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char chunk[512];
    // Reads until fread returns 0. A block may end in the middle of a line, so the splitting waits
    // until all output is gathered.
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    pclose(pipe);
    std::vector<std::string> lines;
    size_t start = 0;
    // A line counts once its newline is found; text after the last newline is dropped. An empty
    // line is kept, so positions still match the arguments.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// Takes ownership of the message and gives it distinct header values, so that swapped fields would
// show in the hex. They are the 02000000, 07000000 and 03000000 near the start of every golden
// string. The sender is left alone and goes out as ffffffff, which the decoder prints as from=-1.
std::unique_ptr<FNetMessage> Stamped(FNetMessage* message)
{
    message->m_iCommTurn = 7;
    message->m_iSequence = 3;
    message->m_iToPlayerID = 2;
    return std::unique_ptr<FNetMessage>(message);
}

// One message with its three expected forms. make returns a new message that the caller must own.
// hex covers the header and payload as stamped by Stamped, while decoded leaves the header out and
// is empty for a message with no payload.
struct WireCase
{
    std::function<FNetMessage*()> make;
    const char* hex;
    const char* decoded; // payload fields as the independent decoder prints them
    const char* text;    // ToString
};

// The name is written into a fixed array, and the record goes out at full length: the golden
// strings have 05000000, then 416e6e, then zeros to the end of the field.
FNetIdentity Ann()
{
    FNetIdentity identity;
    identity.m_iID = 5;
    std::snprintf(identity.m_szName, sizeof identity.m_szName, "Ann");
    return identity;
}

// A new message type needs an entry here to be covered by the round trip. To work out its hex,
// write the 28 header bytes and then the fields in order, low byte first, with a count ahead of
// text or data: "hi" in NetChat becomes 02000000 6869.
std::vector<WireCase> Cases()
{
    // These are static because the lambdas run after this function has returned and, capturing
    // nothing, can name only static data.
    static const FNetIdentity ann = Ann();
    static const uint8_t ticket[3] = {0x10, 0x20, 0x30};
    static const uint8_t launchData[2] = {0xAB, 0xCD};
    static const uint8_t voiceData[3] = {0xAA, 0xBB, 0xCC};
    static const uint16_t voiceIDs[1] = {5};
    static const uint8_t voiceFlags[1] = {1};
    static const uint16_t voiceLengths[1] = {3};
    static const uint8_t* const voicePointers[1] = {voiceData};
    return {
        {[] { return new NetEndTurn(42); }, "e9030000010000000100000002000000ffffffff07000000030000002a000000",
         "syncCheck=42", "NetEndTurn : m_iSyncCheck=42"},
        {[] { return new NetForceCommTurn(12); }, "ea030000010000000100000002000000ffffffff07000000030000000c000000",
         "forcedTurn=12", "NetForceCommTurn : m_uiForcedTurn=12"},
        {[] { return new NetForcePlayerCommTurn(4, 9); },
         "eb030000010000000100000002000000ffffffff07000000030000000400000009000000", "player=4 forcedTurn=9",
         "NetForcePlayerCommTurn : m_iPlayerID=4, m_uiForcedTurn=9"},
        {[] { return new NetKicked(kNetKickVersionMismatch, 3); },
         "ec030000010000000100000002000000ffffffff07000000030000000700000003000000", "reason=7 kicked=3",
         "NetKicked : m_eReason=7 m_iKickedPlayerID=3"},
        {[] { return new NetCloseConnection(6); }, "ed030000010000000100000002000000ffffffff070000000300000006000000",
         "player=6", "NetCloseConnection : m_iPlayerID=6"},
        {[] { return new NetMigrationInfo("\x01\x02", 2); },
         "ee030000010000000100000002000000ffffffff070000000300000002000102", "data=0102", "NetMigrationInfo :"},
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
        {[] { return new NetMuted(true); }, "f2030000010000000100000002000000ffffffff070000000300000001", "muted=1",
         "NetMuted : m_bMuted=true"},
        {[] {
             // The inner message is added without going through Stamped, so its own header shows
             // receiver and sender as ffffffff and turn and sequence as 0. It takes 28 header
             // bytes and one for the bool, which is the size=29 expected here.
             auto* bundle = new NetMessageBundle();
             NetMuted inner(false);
             bundle->Add(inner);
             return bundle;
         },

         "f3030000010000000100000002000000ffffffff0700000003000000010000001d000000f20300000100000000000000fff"
         "fffffffffffff000000000000000000",
         "count=1 size=29 inner0=1010", "NetMessageBundle : m_uiMessageCount=1, size=29"},
        {[] { return new NetWelcome(0xBEEF, 3, 0, 2); },
         "b0040000010000000100000002000000ffffffff0700000003000000efbe0000030000000000000002000000",
         "key=48879 players=3 host=0 player=2",
         "NetWelcome : m_uiKey=48879, m_uiNumPlayers=3, m_iHostID=0, m_iPlayerID=2"},
        {[] { return new NetPeerInfo(4, "1.2.3.4:5", "10.0.0.9:6", &ann); },
         "b1040000010000000100000002000000ffffffff07000000030000000400000009000000312e322e332e343a350a0000"
         "0031302e302e302e393a3605000000416e6e000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000",
         "player=4 public=1.2.3.4:5 private=10.0.0.9:6 identity=5:Ann",
         "NetPeerInfo : m_iPlayerID=4, m_szPublicAddress=\"1.2.3.4:5\", m_szPrivateAddress=\"10.0.0.9:6\""},
        {[] { return new NetPeerInfoSteam(4, 0x0110000100000007ull, nullptr); },
         "b2040000010000000100000002000000ffffffff0700000003000000040000000700000001001001ffffffff00000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000",
         "player=4 steam=76561197960265735 identity=-1:", "NetPeerInfoSteam : m_iPlayerID=4, m_steamID=7"},
        {[] { return new NetPeerFailure(6); }, "b3040000010000000100000002000000ffffffff070000000300000006000000",
         "player=6", "NetPeerFailure : m_iPlayerID=6"},
        {[] { return new NetPeerFailureResonse(true); }, "b4040000010000000100000002000000ffffffff070000000300000001",
         "ok=1", "NetPeerFailureResonse : m_bOK=true"},
        {[] { return new NetRelay(2, 3); }, "b5040000010000000100000002000000ffffffff07000000030000000200000003000000",
         "newPeer=2 existingPeer=3", "NetRelay : m_iNewPeer=2, m_iExistingPeer=3"},
        {[] { return new NetIntroduction(2, "192.168.0.2:62056", &ann); },
         "b6040000010000000100000002000000ffffffff070000000300000002000000110000003139322e3136382e302e323a"
         "363230353605000000416e6e000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000",
         "player=2 private=192.168.0.2:62056 identity=5:Ann",
         "NetIntroduction : m_iPlayerID=2, m_szPrivateAddress=\"192.168.0.2:62056\""},
        {[] { return new NetIntroductionSteam(2, 9, &ann); },
         "b7040000010000000100000002000000ffffffff070000000300000002000000090000000000000005000000416e6e00"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000",
         "player=2 steam=9 identity=5:Ann", "NetIntroductionSteam : m_iPlayerID=2, m_steamID=9"},
        {[] { return new NetRegister("1.0 "); },
         "b8040000010000000100000002000000ffffffff070000000300000004000000312e3020", "version=1.0 ",
         "NetRegister : Version=1.0 , My Version=UNKNOWN VERSION, From=-1"},
        {[] { return new NetAppRegister(3, true); },
         "b9040000010000000100000002000000ffffffff07000000030000000300000001", "player=3 infoOnly=1",
         "NetAppRegister : PlayerID=3, m_bInfoOnly=1"},
        {[] { return new NetJoinRefused(6); }, "ba040000010000000100000002000000ffffffff070000000300000006000000",
         "reason=6", "NetJoinRefused : m_eReason=6"},
        {[] { return new NetAuthorizationRequestSteam(9, ticket, 3); },
         "bb040000010000000100000002000000ffffffff0700000003000000090000000000000003000000102030",
         "steam=9 ticket=102030", "NetAuthorizationRequestSteam : m_steamID=9"},
        {[] { return new NetAuthorizationResponseSteam(5); },
         "bc040000010000000100000002000000ffffffff070000000300000005000000", "response=5",
         "NetAuthorizationResponseSteam : m_uiResponse=5"},
        {[] { return new NetLaunchValidate(launchData, 2); },
         "e2040000010000000100000002000000ffffffff070000000300000002000000abcd", "data=abcd",
         "NetLaunchValidate : m_uiDataLen=2"},
        {[] { return new NetLaunchValidationResponse(launchData, 1); },
         "e3040000010000000100000002000000ffffffff070000000300000001000000ab", "data=ab",
         "NetLaunchValidationResponse : m_uiDataLen=1"},
        {[] { return new NetInvalidLaunch(3); }, "e4040000010000000100000002000000ffffffff070000000300000003000000",
         "invalidPeer=3", "NetInvalidLaunch : m_iInvalidPeer=3"},
        {[] { return new NetLaunchGame(); }, "e5040000010000000100000002000000ffffffff0700000003000000", "",
         "NetLaunchGame"},
        {[] { return new NetGameOver(); }, "e6040000010000000100000002000000ffffffff0700000003000000", "",
         "NetGameOver :"},
        {[] { return new NetSnapshotRequest(); }, "e7040000010000000100000002000000ffffffff0700000003000000", "",
         "NetSnapshotRequest"},
        {[] { return new NetSnapshot(kNetSnapshotDuringSyncCheck, launchData, 2); },
         "e8040000010000000100000002000000ffffffff07000000030000008000000002000000abcd", "flags=128 data=abcd",
         "NetSnapshot : m_snapShotDataSize=2"},
        {[] { return new NetSnapshotProcessed(4, false); },
         "e9040000010000000100000002000000ffffffff07000000030000000400000000", "player=4 infoOnly=0",
         "NetSnapshotProcessed : m_iPlayerID=4, m_bInfoOnly=0"},
        {[] {
             // The key has different halves to show their order: the low word 3 goes first, then
             // 5, and the decoder joins them as 5 * 4294967296 + 3 = 21474836483. The checksum
             // follows as efbeadde, then the count 2 and the values 1 and 4.
             auto* check = new NetGameSyncCheck();
             check->m_archives[0x0000000500000003ull] = FGameSyncCheckEntry{0xDEADBEEF, {1, 4}};
             return check;
         },
         "ea040000010000000100000002000000ffffffff0700000003000000"
         "010000000300000005000000efbeadde020000000100000004000000",
         "archives=1 archives0=21474836483:deadbeef/1,4", "NetGameSyncCheck : numAutoArchives=1"},
        {[] { return new NetGameSyncProcessed(5); }, "eb040000010000000100000002000000ffffffff070000000300000005000000",
         "player=5", "NetGameSyncProcessed: m_playerID=5"},
        {[] {
             // Each map goes out as a count and then its entries, with 8-byte keys. The delete
             // part is left empty to show that it still takes its four count bytes. The call stack
             // pairs "a" with an empty string, which goes out as a bare zero length, and a
             // priority takes a single byte.
             auto* snapshot = new NetSyncSnapshot();
             snapshot->m_deltaData[3] = {0xAB, 0xCD};
             snapshot->m_createData[9] = {0x01};
             snapshot->m_callStacks[3] = {{"a", ""}};
             snapshot->m_priorities[9] = 2;
             snapshot->m_bUnitTest = true;
             return snapshot;
         },
         "ec040000010000000100000002000000ffffffff0700000003000000"
         "01000000030000000000000002000000abcd" // delta
         "00000000"                             // delete
         "0100000009000000000000000100000001"   // create
         "010000000300000000000000010000000100000061"
         "00000000"                   // call stacks
         "01000000090000000000000002" // priorities
         "01",                        // unitTest
         "delta=1 delta0=3:abcd delete=0 create=1 create0=9:01 callstacks=1 callstacks0=3:a| priorities=1 "
         "priorities0=9:2 unitTest=1",
         "NetSyncSnapshot : numDeltaArchives=1, numCallstacks=1, numDeleteArchives=0, numCreateArchives=1, "
         "numPriorities=1, unitTest=1"},
        {[] { return new NetSetPlayerDesiredSlot(5, 2); },
         "ed040000010000000100000002000000ffffffff07000000030000000500000002000000", "desired=5 current=2",
         "NetSetPlayerDesiredSlot(curID=2, desiredID=5)"},
        {[] { return new NetChangePlayerId(5, 2); },
         "ee040000010000000100000002000000ffffffff07000000030000000500000002000000", "newID=5 oldID=2",
         "NetChangePlayerId(newID=5, oldID=2"},
    };
}

class Wire : public ::testing::Test
{
protected:
    // Runs again before each test of the fixture, so RegisterAll has to bear being called
    // repeatedly in one process.
    void SetUp() override { FSystemMessages::RegisterAll(); }
};

// Takes each case from object to bytes and back. Descriptions and flags are checked on the
// received copy, not on the one sent, so they also prove that the fields survived the trip.
TEST_F(Wire, GoldenBytesDecodeIndependentlyAndRoundTrip)
{
    const auto cases = Cases();
    std::vector<std::string> hexes, expectedDecodes;
    for (const WireCase& c : cases)
    {
        auto sent = Stamped(c.make());
        const auto bytes = NetTest::SerializeToBytes(*sent);
        const std::string hex = ToHex(bytes);
        // Names the message in any failure below, since the checks themselves show only hex and
        // numbers.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex, c.hex);
        hexes.push_back(hex);
        // The common header as the script prints it, with the values from Stamped; only the ID
        // differs between cases.
        std::string decoded =
            "id=" + std::to_string(sent->m_uiMessageID) + " version=1 chunks=1 to=2 from=-1 turn=7 sequence=3";
        // A message with no payload, such as NetLaunchGame, gets no trailing space, because whole
        // lines are compared.
        if (*c.decoded)
            decoded += std::string(" ") + c.decoded;
        expectedDecodes.push_back(decoded);

        auto received = FNetMessage::ReceiveChunk(bytes.data(), bytes.size(), 5, 1);
        ASSERT_NE(received, nullptr);
        // Serializing the received copy must give the same bytes, which covers fields that
        // ToString does not print, such as the identity in NetPeerInfo.
        EXPECT_EQ(NetTest::SerializeToBytes(*received), bytes);
        char text[256];
        // The returned length leaves out the terminator. The buffer must stay longer than the
        // longest text in the table, as ToString answers -1 for a text that does not fit.
        EXPECT_EQ(received->ToString(text, sizeof text), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        EXPECT_TRUE(received->m_bSystem);
        // The received message must carry the same flag as the registry's entry for its ID.
        EXPECT_EQ(received->m_bNoRecord, FSystemMessages::Find(received->m_uiMessageID)->m_bNoRecord);
    }
    // The decoder is started once, after the loop, with lines in the order of the cases. An ASSERT
    // that fails in the loop ends the test before this comparison.
    EXPECT_EQ(RunDecoder(hexes), expectedDecodes);
}

// Records cut short and tickets too long for their buffer, read the same way by the
// decoder and by the classes.
TEST_F(Wire, IdentityCutShortAndOverlongTicket)
{
    const FNetIdentity ann = Ann();
    NetIntroduction whole(2, "10.0.0.2:1", &ann);
    std::vector<uint8_t> cut = NetTest::SerializeToBytes(whole);
    // The identity is the last field, so the player ID and the address ahead of it remain whole.
    cut.resize(cut.size() - 1); // one byte short of the identity record

    NetAuthorizationRequestSteam request(9);
    std::vector<uint8_t> overlong = NetTest::SerializeToBytes(request);
    // With no ticket given, the message ends in a four-byte count of 0. Those four bytes are taken
    // off and replaced by D0 07 00 00, which is 0x07D0 = 2000, and as many bytes follow, so the
    // count is truthful and only the size is too much.
    overlong.resize(overlong.size() - 4);
    for (const uint8_t b : {0xD0, 0x07, 0x00, 0x00}) // length 2000
        overlong.push_back(b);
    overlong.insert(overlong.end(), 2000, 0x77);

    auto introduced = FNetMessage::ReceiveChunk(cut.data(), cut.size(), 5, 1);
    ASSERT_NE(introduced, nullptr);
    const auto& intro = static_cast<const NetIntroduction&>(*introduced);
    EXPECT_EQ(intro.m_iPlayerID, 2);
    EXPECT_EQ(intro.m_szPrivateAddress, "10.0.0.2:1");
    // An incomplete record is not used in part: though its ID bytes did arrive, the identity keeps
    // its defaults, -1 and an empty name.
    EXPECT_EQ(intro.m_identity.m_identity.m_iID, -1);
    EXPECT_STREQ(intro.m_identity.m_identity.m_szName, "");

    auto ticketed = FNetMessage::ReceiveChunk(overlong.data(), overlong.size(), 5, 1);
    ASSERT_NE(ticketed, nullptr) << "an overlong ticket is skipped, not a bad message";
    EXPECT_TRUE(static_cast<const NetAuthorizationRequestSteam&>(*ticketed).m_ticket.empty());
    // The message covers all 2040 bytes: 28 of header, 8 of ID, 4 of count and the 2000 skipped.
    EXPECT_EQ(ticketed->m_iSize, static_cast<int32_t>(overlong.size())) << "the ticket bytes are skipped over";

    const auto decoded = RunDecoder({ToHex(cut), ToHex(overlong)});
    // Stops here if the script gave fewer or more lines, since both are indexed below.
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_NE(decoded[0].find("player=2 private=10.0.0.2:1 identity=unset"), std::string::npos) << decoded[0];
    EXPECT_NE(decoded[1].find("steam=9 ticket="), std::string::npos) << decoded[1];
    // The line must end right after the equals sign. The search above would also succeed with
    // ticket bytes printed behind it.
    EXPECT_EQ(decoded[1].substr(decoded[1].size() - 7), "ticket=") << decoded[1];
}

TEST_F(Wire, DescriptionsOfEveryVariant)
{
    struct Case
    {
        FNetMessage* message;
        const char* text;
    };
    // Covers wordings that the table of golden messages leaves out: the other chat targets, a
    // false mute and the sync check of a turn built without one, which is -1.
    const Case cases[] = {
        {new NetChat(2, "all", kChatTargetAll, -1), "NetChat : GLOBAL, Player 2 said \"all\""},
        {new NetChat(2, "you", kChatTargetPlayer, 2), "NetChat : PLAYER(2), Player 2 said \"you\""},
        {new NetChat(2, "?", kNoChatTarget, 0), "NetChat : UNKNOWN TARGET, Player 2 said \"?\""},
        {new NetMuted(false), "NetMuted : m_bMuted=false"},
        {new NetEndTurn(), "NetEndTurn : m_iSyncCheck=-1"},
    };
    for (const Case& c : cases)
    {
        // The array holds plain pointers, and each message passes to its owner here, at the start
        // of its own round.
        std::unique_ptr<FNetMessage> owned(c.message);
        char text[128];
        EXPECT_GT(owned->ToString(text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
        // A size of 8 leaves room for seven characters and the terminator, and each text here is
        // longer than that.
        EXPECT_EQ(owned->ToString(text, 8), -1) << "a text that does not fit answers -1";
    }
    EXPECT_EQ(FormatPlayerIdList({1, 2, 3}), "( 1, 2, 3 )");
}
// Chat lines as they arrive one after another on one thread: each reads its own fields,
// whatever text an earlier line left in the thread's reused buffer, and a line still held
// keeps its text while later ones are read.
TEST_F(Wire, ChatLinesReadOnlyTheirOwnFields)
{
    // Borrows a valid chat header from a real message. Its 28 bytes are the seven four-byte words
    // ahead of the payload, so the tests below vary only the chat fields.
    const auto header = [] {
        NetChat empty(0, "", kChatTargetAll, -1);
        const auto bytes = NetTest::SerializeToBytes(empty);
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + 28);
    }();
    // Appends a value as four bytes, low byte first: 12 becomes 0c 00 00 00. Negative numbers are
    // cast to unsigned first, so -1 becomes ff ff ff ff.
    const auto put = [](std::vector<uint8_t>& bytes, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // A packet of the given fields; cut drops that many bytes from its end, length (when not
    // 0) replaces the text's count.
    const auto chat = [&](int32_t speaker, const std::string& text, int32_t type, int32_t id, size_t cut = 0,
                          uint32_t length = 0) {
        std::vector<uint8_t> bytes = header;
        put(bytes, static_cast<uint32_t>(speaker));
        put(bytes, length ? length : static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        put(bytes, static_cast<uint32_t>(type));
        put(bytes, static_cast<uint32_t>(id));
        // The cut comes last, so 4 takes off the target ID, 8 takes the target type as well, and 2
        // leaves half an ID.
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
        int32_t speaker;
        std::string text;
        int32_t type;
        int32_t id;
        size_t unread = 0; // bytes of a field cut short stay unread
    };
    // The long line stands first so that leftovers in the buffer would show behind the "hi" after
    // it. Of 300 characters 255 are kept, yet the other 45 are read past, or the target fields
    // would be misread. A missing target falls back to kChatTargetAll and ID -1. The last two are
    // refused because the count exceeds what remains: 12 against 3 + 4 + 4 = 11 bytes, and 4
    // against 3.
    const Case cases[] = {
        {"long line first", chat(3, std::string(200, 'L'), kChatTargetTeam, 4), true, 3, std::string(200, 'L'),
         kChatTargetTeam, 4},
        {"short after long", chat(2, "hi", kChatTargetPlayer, 1), true, 2, "hi", kChatTargetPlayer, 1},
        {"empty text", chat(5, "", kChatTargetAll, -1), true, 5, "", kChatTargetAll, -1},
        {"300 characters arrive as 255", chat(1, std::string(300, 'x'), kChatTargetAll, -1), true, 1,
         std::string(255, 'x'), kChatTargetAll, -1},
        {"target id missing", chat(4, "abc", kChatTargetTeam, 9, 4), true, 4, "abc", kChatTargetTeam, -1},
        {"target id half there", chat(4, "abc", kChatTargetTeam, 9, 2), true, 4, "abc", kChatTargetTeam, -1, 2},
        {"both targets missing", chat(6, "abcd", kChatTargetPlayer, 2, 8), true, 6, "abcd", kChatTargetAll, -1},
        {"count past the bytes", chat(1, "abc", kChatTargetAll, -1, 0, 12), false, 0, "", 0, 0},
        {"count past the end", chat(1, "abc", kChatTargetAll, -1, 8, 4), false, 0, "", 0, 0},
    };
    // Read before the loop and kept through it, so every later line has the chance to overwrite
    // its text.
    std::unique_ptr<FNetMessage> held = FNetMessage::ReceiveChunk(cases[0].bytes.data(), cases[0].bytes.size(), 5, 1);
    ASSERT_NE(held, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto received = FNetMessage::ReceiveChunk(c.bytes.data(), c.bytes.size(), 5, 1);
        // Checked before the null test below, so a refused line is passed over only where the case
        // expects it.
        ASSERT_EQ(received != nullptr, c.read);
        if (!received)
            continue;
        const auto& line = static_cast<const NetChat&>(*received);
        EXPECT_EQ(line.m_iSpeakingPlayerID, c.speaker);
        EXPECT_EQ(line.m_strText, c.text);
        EXPECT_EQ(line.m_iTargetType, c.type);
        EXPECT_EQ(line.m_iTargetID, c.id);
        // Half an ID is not consumed: that packet has 45 bytes and the message reports 43. In the
        // other cases that are read, unread is 0 and the sizes agree.
        EXPECT_EQ(received->m_iSize, static_cast<int32_t>(c.bytes.size() - c.unread));
    }
    // The held line must own its text; a view into the shared buffer would by now show a later
    // line.
    EXPECT_EQ(static_cast<const NetChat&>(*held).m_strText, std::string(200, 'L'));
}

} // namespace WireTests
