// The application's four messages: their bytes on the wire, what reading refuses, and what
// handling one received over a session does to the live configuration and the queued events,
// from senders that may and may not speak for it.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetAppMessages.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetPacketStream.h"
#include "Netlace/Tests/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace NetAppMessagesTests
{
using NetTest::SerializeToBytes;

// What reached the gameplay library.
class RecordingLink final : public NetAppGameLink
{
public:
    // False until a test sets the flag, which lets one test cover messages with and without a
    // running game.
    bool IsGameRunning() override { return m_bRunning; }
    void SetGameConfiguration(const Data::TypedVariantMap*) override { ++m_iConfigurations; }
    // Records sender and bytes as one text, so "hash" from player 2 becomes "2:hash". The size is
    // passed on, so zero bytes inside the data are kept.
    void ReceiveNetMessage(int32_t senderId, const uint8_t* data, uint32_t size) override
    {
        m_received.push_back(std::to_string(senderId) + ":" + std::string(reinterpret_cast<const char*>(data), size));
    }
    bool m_bRunning = false;
    int m_iConfigurations = 0;
    std::vector<std::string> m_received;
};

// Counts or stores what the subscribed events deliver. The subscriptions hold the address of the
// fixture's object, so a test can clear it by assigning a fresh SeenEvents without subscribing
// again.
struct SeenEvents
{
    int configChanged = 0;
    int timerUpdates = 0;
    std::vector<int32_t> playersChanged;
    std::vector<int> pauses;
    std::vector<LocalMachineEvent::ModStatusUpdatedData> modStatus;
    void OnConfig(const void*) { ++configChanged; }
    void OnTimer(const void*) { ++timerUpdates; }
    // The payload arrives untyped, so each handler must be subscribed to an event whose record has
    // the type it casts to.
    void OnPlayer(const void* payload)
    {
        playersChanged.push_back(static_cast<const LocalMachineEvent::Int32Data*>(payload)->m_iValue);
    }
    void OnPause(const void* payload)
    {
        pauses.push_back(static_cast<const LocalMachineEvent::FlagData*>(payload)->m_bValue);
    }
    void OnModStatus(const void* payload)
    {
        // The record is copied so the test can read it after publishing has finished.
        modStatus.push_back(*static_cast<const LocalMachineEvent::ModStatusUpdatedData*>(payload));
    }
};

// The bytes of a serialised message after its id word, as the factory's reader sees them.
std::unique_ptr<FNetMessage> ReadBack(const std::vector<uint8_t>& bytes, bool* ok)
{
    uint32_t id = 0;
    // The first four bytes are the message id and choose the class to create; the reader is given
    // the rest. Callers must pass at least four bytes, because that length is subtracted from the
    // size.
    std::memcpy(&id, bytes.data(), 4);
    std::unique_ptr<FNetMessage> message = FNetMessageFactory::CreateMessage(id);
    NetPacketStream stream(bytes.data() + 4, bytes.size() - 4);
    *ok = message && message->Read(stream);
    return message;
}

// Overwrites four bytes in place, lowest byte first: 1000 is 0x3e8 and becomes e8 03 00 00. The
// vector is not grown, so all four positions must already exist.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

class NetAppMessagesTest : public ::testing::Test
{
protected:
    // Event types are registered before anything subscribes to them. Loading the network defaults
    // may queue events of its own, so these are published and the record is cleared before the
    // test body starts.
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        RegisterNetAppMessages();
        Events::Subscribe<LocalMachineEvent::GameConfigChanged, &SeenEvents::OnConfig>(&m_seen);
        Events::Subscribe<LocalMachineEvent::TurnTimerUpdated, &SeenEvents::OnTimer>(&m_seen);
        Events::Subscribe<LocalMachineEvent::PlayerInfoChanged, &SeenEvents::OnPlayer>(&m_seen);
        Events::Subscribe<LocalMachineEvent::GamePauseStateChanged, &SeenEvents::OnPause>(&m_seen);
        Events::Subscribe<LocalMachineEvent::ModStatusUpdated, &SeenEvents::OnModStatus>(&m_seen);
        NetAppGameLink::Install(&m_link);
        m_pLive = GameCoreConfiguration::Get();
        ASSERT_NE(m_pLive, nullptr);
        m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        Publish();
        m_seen = SeenEvents();
    }
    // The link is a member of this fixture, so it is uninstalled before the fixture goes away.
    void TearDown() override
    {
        NetAppGameLink::Install(nullptr);
        Events::DestroySystems();
    }
    // The second call delivers anything still queued after the first, so that checks see the
    // complete result.
    void Publish()
    {
        EventSystem_LocalMachine::Publish();
        EventSystem_LocalMachine::Publish();
    }
    // This machine is player 0 and a client; the host is player 1, player 2 another client.
    void JoinAsClient()
    {
        m_session.AddRemote(1);
        m_session.AddRemote(2);
        m_session.Players().m_iHostPlayerID = 1;
    }
    // Remote machines are addressed by 100 plus their player id, so player 2 sends as 102.
    void ReceiveFrom(int32_t player, FNetMessage& message) { m_session.ReceiveFrom(100 + player, message); }

    SeenEvents m_seen;
    RecordingLink m_link;
    GameCoreConfiguration* m_pLive = nullptr;
    NetTest::SessionFixture m_session;
};

// Each message is serialised, compared with its expected layout and read back. The first 28 bytes
// are the common header, so payload offsets in this file start at 28.
TEST_F(NetAppMessagesTest, WireFormsAndTheirReaders)
{
    // Mod status: a fixed 56 bytes, the 64-bit counts split into little-endian words.
    NetModStatus status(1, 0x0000000500000007ull, 900, 2, 3);
    const std::vector<uint8_t> statusBytes = SerializeToBytes(status);
    ASSERT_EQ(statusBytes.size(), NetModStatus::kWireBytes);
    // 28 bytes follow the header: the state 1, the low word 7 and high word 5 of the downloaded
    // count, then 900 as 84 03 (0x384) with an empty high word. The constructor takes remaining
    // mods before total mods, but the wire has the total, 3, ahead of the remaining 2.
    const uint8_t statusPayload[] = {1, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 0x84, 3,
                                     0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0,    0};
    EXPECT_EQ(std::vector<uint8_t>(statusBytes.begin() + 28, statusBytes.end()),
              std::vector<uint8_t>(std::begin(statusPayload), std::end(statusPayload)));
    bool ok = false;
    auto status2 = ReadBack(statusBytes, &ok);
    ASSERT_TRUE(ok);
    auto* readStatus = static_cast<NetModStatus*>(status2.get());
    EXPECT_EQ(readStatus->m_uiBytesDownloaded, 0x0000000500000007ull);
    EXPECT_EQ(readStatus->m_iModsTotal, 3);
    EXPECT_EQ(readStatus->m_iModsRemaining, 2);

    // Game-core message: length, then the bytes; routed through the host, never logged.
    NetGameCoreMessage core("\x2a\x00\x00\x00xyz", 7);
    EXPECT_EQ(core.m_uiFlags, kNetFlagRouteThroughHost | kNetFlagNoLog);
    const std::vector<uint8_t> coreBytes = SerializeToBytes(core);
    // 28 header bytes, a 4-byte length and 7 payload bytes make 39; the length's low byte
    // therefore sits at offset 28.
    ASSERT_EQ(coreBytes.size(), 28u + 4u + 7u);
    EXPECT_EQ(coreBytes[28], 7);
    auto core2 = ReadBack(coreBytes, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<NetGameCoreMessage*>(core2.get())->GetPayload(), core.GetPayload());
    char text[128];
    ASSERT_GT(core.ToString(text, sizeof text), 0);
    // The hash shown is the first four payload bytes read as a little-endian number: 2a 00 00 00
    // is 42. An empty message has no such bytes, hence its separate wording below.
    EXPECT_STREQ(text, "NetGameCoreMessage : MsgHash(42) Size(7)");
    NetGameCoreMessage empty;
    ASSERT_GT(empty.ToString(text, sizeof text), 0);
    EXPECT_STREQ(text, "NetGameCoreMessage : empty payload");

    // Game configuration: the map, then the section list; a repeated key reads back once.
    m_pLive->SetMaxTurns(321);
    NetGameConfig config(false);
    ASSERT_EQ(config.GetSections().GetCount(), 2u);
    // MAP_ROOT is already in the list, so this adds a repeat; reading must give back two sections
    // with MAP_ROOT still first.
    config.GetSections().Add(ConfigKey::MAP_ROOT, 0);
    auto config2 = ReadBack(SerializeToBytes(config), &ok);
    ASSERT_TRUE(ok);
    const ConfigurationKeyFilter& sections = static_cast<NetGameConfig*>(config2.get())->GetSections();
    ASSERT_EQ(sections.GetCount(), 2u);
    EXPECT_EQ(sections[0].m_uKey, ConfigKey::MAP_ROOT);
    EXPECT_EQ(sections[1].m_uKey, ConfigKey::GAME_ROOT);

    // Player information: the id, then the section.
    m_pLive->GetPlayer(4)->SetNickName("Fourth");
    NetPlayerInfo info(4);
    auto info2 = ReadBack(SerializeToBytes(info), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<NetPlayerInfo*>(info2.get())->GetPlayerID(), 4);
    EXPECT_EQ(static_cast<NetPlayerInfo*>(info2.get())->GetPlayerConfig().GetCount(),
              m_pLive->GetPlayer(4)->GetMap()->GetCount());
    // A description longer than the buffer is refused, not cut.
    EXPECT_EQ(info.ToString(text, sizeof text), -1);
    // A whole configuration, too long for a log line, is described by what it holds.
    NetGameConfig whole(true);
    ASSERT_GT(whole.ToString(text, sizeof text), 0);
    // 66 sections are the map and game sections plus one for each of the 64 players. Searching
    // backwards from position 0 can match only at the start, so this is a prefix test that leaves
    // the number of values open.
    EXPECT_EQ(std::string(text).rfind("NetGameConfig : sections(66) player sections(64) values(", 0), 0u) << text;
    // The description refused for the 128-byte buffer must succeed unchanged when there is room
    // for it.
    std::vector<char> wide(16384);
    ASSERT_GT(info.ToString(wide.data(), static_cast<uint32_t>(wide.size())), 0);
    EXPECT_EQ(std::string(wide.data()).rfind("NetPlayerInfo : m_playerID(4), ", 0), 0u) << wide.data();
    EXPECT_NE(std::string(wide.data()).find("Fourth"), std::string::npos) << wide.data();
}

// The cases that patch or cut bytes start from a properly serialised message, so the one altered
// length is the reason the read fails.
TEST_F(NetAppMessagesTest, LyingLengthsMakeTheMessageBad)
{
    bool ok = true;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // A payload length past the bytes there are.
        {"game-core length",
         [] {
             NetGameCoreMessage core("abcd", 4);
             std::vector<uint8_t> bytes = SerializeToBytes(core);
             // Offset 28 is the first payload word, which for this message is the byte count.
             PutU32(bytes, 28, 0x7fffffff);
             return bytes;
         }()},
        // A map that claims more entries than could follow.
        {"player map count",
         [] {
             NetPlayerInfo info(2);
             std::vector<uint8_t> bytes = SerializeToBytes(info);
             // The player id fills offsets 28 to 31, so the map's entry count is at 32.
             PutU32(bytes, 32, 100000);
             return bytes;
         }()},
        // A section count past the bytes left.
        {"section count",
         [] {
             NetGameConfig config(false);
             std::vector<uint8_t> bytes = SerializeToBytes(config);
             // Counted from the end: two sections of five bytes each, with the 4-byte count in
             // front of them, make 14.
             PutU32(bytes, bytes.size() - 14, 1000);
             return bytes;
         }()},
        // Seventy distinct sections: more than a configuration has.
        {"seventy sections",
         [] {
             NetGameConfig config;
             // Keys 1 to 70 are all different, so dropping repeats cannot bring the list down to
             // the 66 sections a whole configuration has.
             for (uint32_t key = 1; key <= 70; ++key)
                 config.GetSections().Add(key, 0);
             return SerializeToBytes(config);
         }()},
        // A mod status cut short.
        {"short mod status",
         [] {
             NetModStatus status(1, 2, 3, 4, 5);
             std::vector<uint8_t> bytes = SerializeToBytes(status);
             // The full message has 56 bytes; ending at 50 cuts through the total-mods word, which
             // occupies offsets 48 to 51.
             bytes.resize(50);
             return bytes;
         }()},
    };
    for (const auto& entry : cases)
    {
        ReadBack(entry.bytes, &ok);
        EXPECT_FALSE(ok) << entry.name;
    }
    // Seventy entries that repeat 66 keys are a list of 66.
    NetGameConfig repeated;
    // Keys 1 to 66 go in once, and the last four rounds add key 1 again: 70 entries, 66 different
    // keys. The limit therefore applies to distinct sections, not to entries.
    for (uint32_t key = 0; key < 70; ++key)
        repeated.GetSections().Add(key < 66 ? key + 1 : 1, 0);
    auto back = ReadBack(SerializeToBytes(repeated), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<NetGameConfig*>(back.get())->GetSections().GetCount(), 66u);
}

// The message takes its values from the live configuration when it is constructed. The live values
// are then changed, so an applied message shows as 321 turns and paused, and a refused one as 100
// and running.
TEST_F(NetAppMessagesTest, ConfigurationAppliesFromTheHostOnly)
{
    JoinAsClient();
    m_pLive->SetMaxTurns(321);
    m_pLive->SetPaused(true);
    m_pLive->SetTurnTimerType(ConfigKey::TURNTIMER_NONE);
    NetGameConfig fromHost(false);
    m_pLive->SetMaxTurns(100);
    m_pLive->SetPaused(false);

    // Another client's configuration changes nothing and is logged once for that sender.
    NetTest::LogCapture logs;
    ReceiveFrom(2, fromHost);
    // Sent twice on purpose: the refusal must be logged a single time for this sender.
    ReceiveFrom(2, fromHost);
    Publish();
    EXPECT_EQ(m_pLive->GetMaxTurns(), 100);
    EXPECT_EQ(m_seen.configChanged, 0);
    EXPECT_EQ(logs.CountContaining("refused message from player 2"), 1u);

    // The host's: the game section applied, its events, the pause change, no player sections.
    m_link.m_bRunning = true;
    ReceiveFrom(1, fromHost);
    Publish();
    EXPECT_EQ(m_pLive->GetMaxTurns(), 321);
    EXPECT_TRUE(m_pLive->IsPaused());
    EXPECT_EQ(m_seen.configChanged, 1);
    EXPECT_EQ(m_seen.timerUpdates, 1);
    EXPECT_EQ(m_seen.pauses, std::vector<int>{1});
    EXPECT_TRUE(m_seen.playersChanged.empty());
    EXPECT_EQ(m_link.m_iConfigurations, 1);

    // An empty list is the whole configuration: every player reported.
    m_pLive->GetPlayer(5)->SetNickName("Host's five");
    NetGameConfig whole;
    // A null filter copies everything. The name is captured here and changed locally on the next
    // line, so the host's version can be recognised once applied.
    m_pLive->CopyToMap(whole.GetConfig(), nullptr);
    m_pLive->GetPlayer(5)->SetNickName("Local five");
    m_seen = SeenEvents();
    ReceiveFrom(1, whole);
    Publish();
    EXPECT_STREQ(m_pLive->GetPlayer(5)->GetNickName(), "Host's five");
    // One event for each of the 64 slots, in order from 0 to 63.
    ASSERT_EQ(m_seen.playersChanged.size(), 64u);
    EXPECT_EQ(m_seen.playersChanged.front(), 0);
    EXPECT_EQ(m_seen.playersChanged.back(), 63);
}

TEST_F(NetAppMessagesTest, PlayerInformationFromItsPlayerOrTheHost)
{
    JoinAsClient();
    const struct
    {
        const char* name;
        int32_t sender;
        int32_t player;
        bool applied;
    } cases[] = {
        {"its own player", 2, 2, true},
        {"the host for another", 1, 3, true},
        {"a client for another", 2, 3, false},
        {"a slot past the table", 1, 70, false},
    };
    for (const auto& entry : cases)
    {
        // Slot 70 lies past the 64-player table and yields null, which is why the name is touched
        // only behind a check.
        PlayerConfiguration* player = m_pLive->GetPlayer(entry.player);
        if (player)
            player->SetNickName("Sent");
        // The message captures "Sent"; the live name then becomes "Before", so the name left
        // afterwards tells whether the message was applied.
        NetPlayerInfo message(entry.player);
        if (player)
            player->SetNickName("Before");
        m_seen = SeenEvents();
        ReceiveFrom(entry.sender, message);
        Publish();
        if (player)
        {
            EXPECT_STREQ(player->GetNickName(), entry.applied ? "Sent" : "Before") << entry.name;
        }
        // A refused message must also leave no event behind, not just leave the name alone.
        EXPECT_EQ(m_seen.playersChanged, entry.applied ? std::vector<int32_t>{entry.player} : std::vector<int32_t>{})
            << entry.name;
    }

    // Never filled: nothing changes.
    m_pLive->GetPlayer(0)->SetNickName("Kept");
    // An unfilled message carries player id -1. It is sent as the host, so the sender's rights are
    // not what stops it.
    NetPlayerInfo unfilled;
    m_seen = SeenEvents();
    ReceiveFrom(1, unfilled);
    Publish();
    EXPECT_STREQ(m_pLive->GetPlayer(0)->GetNickName(), "Kept");
    EXPECT_TRUE(m_seen.playersChanged.empty());
}

TEST_F(NetAppMessagesTest, GameCoreMessagesAndModStatus)
{
    JoinAsClient();
    NetGameCoreMessage core("hash", 4);
    NetGameCoreMessage empty;
    // No game: dropped.
    ReceiveFrom(2, core);
    m_link.m_bRunning = true;
    ReceiveFrom(2, empty);
    ReceiveFrom(2, core);
    // Of the three messages sent, the first arrives with no game running and the second is empty,
    // so one delivery remains.
    EXPECT_EQ(m_link.m_received, std::vector<std::string>{"2:hash"});

    NetModStatus status(1, 0x100000002ull, 9000000000ull, 4, 6);
    ReceiveFrom(2, status);
    Publish();
    ASSERT_EQ(m_seen.modStatus.size(), 1u);
    const LocalMachineEvent::ModStatusUpdatedData& record = m_seen.modStatus[0];
    // The record starts with the sender, 2, and the mod state, 1. The downloaded count goes into a
    // 32-bit field, which keeps the low word: 0x100000002 leaves 2. The total stays 64-bit,
    // followed by 4 remaining mods and 6 in all.
    EXPECT_EQ(record.m_iValueA, 2);
    EXPECT_EQ(record.m_iValueB, 1);
    EXPECT_EQ(record.m_iValueC, 2);
    EXPECT_EQ(record.m_uValueD, 9000000000ull);
    EXPECT_EQ(record.m_iValueE, 4);
    EXPECT_EQ(record.m_iValueF, 6);
}
} // namespace NetAppMessagesTests

namespace NetAppMessagesTests
{
// The independent decoder's reading of each message, one line per hex argument.
std::vector<std::string> Decode(const std::vector<std::vector<uint8_t>>& messages)
{
    // The tools directory is a string literal supplied by the build and joined to its neighbours
    // at compile time. Each message is appended as a separate argument of plain hex digits.
    std::string command = "python3 " NETLACE_TOOLS_DIR "/netlace_decode.py";
    for (const auto& bytes : messages)
    {
        command += ' ';
        char pair[3];
        for (const uint8_t b : bytes)
        {
            std::snprintf(pair, sizeof pair, "%02x", b);
            command += pair;
        }
    }
    FILE* pipe = popen(command.c_str(), "r");
    // If the command cannot be started the list is empty, so the caller's comparison fails instead
    // of reading a null stream.
    if (!pipe)
        return {};
    std::string output;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    pclose(pipe);
    std::vector<std::string> lines;
    size_t start = 0;
    // Keeps lines that end in a newline; a last piece without one is dropped.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// Gives the header fields distinct, known values, so a decoder that mixed up two of them would
// show it. The message passed in is changed; its sender id is left at the default, which the
// decoder prints as -1.
std::vector<uint8_t> Stamped(FNetMessage& message)
{
    message.m_iCommTurn = 7;
    message.m_iSequence = 3;
    message.m_iToPlayerID = 2;
    return SerializeToBytes(message);
}

// Checks the wire format against a second implementation, so that an error made alike in writing
// and reading here would still be noticed.
TEST_F(NetAppMessagesTest, GoldenBytesReadByTheIndependentDecoder)
{
    NetGameConfig config;
    config.GetSections().Add(ConfigKey::MAP_ROOT, 0);
    config.GetSections().Add(ConfigKey::GAME_ROOT, 0);
    NetPlayerInfo info;
    NetModStatus status(1, 0x100000002ull, 9000000000ull, 4, 6);
    NetGameCoreMessage core("\x01\x02\x03\x04\x05", 5);
    const std::vector<std::string> lines = Decode({Stamped(config), Stamped(info), Stamped(status), Stamped(core)});

    const std::string header = " version=1 chunks=1 to=2 from=-1 turn=7 sequence=3";
    char sections[64];
    std::snprintf(sections, sizeof sections, "section0=%08x:0 section1=%08x:0", ConfigKey::MAP_ROOT,
                  ConfigKey::GAME_ROOT);
    const std::vector<std::string> expected = {
        "id=0" + header + " map=0 sections=2 " + sections,
        "id=1" + header + " player=-1 map=0",
        "id=2" + header + " state=1 downloaded=4294967298 total=9000000000 modsTotal=6 modsRemaining=4",
        "id=3" + header + " payload=0102030405",
    };
    EXPECT_EQ(lines, expected);

    char text[160];
    ASSERT_GT(status.ToString(text, sizeof text), 0);
    EXPECT_STREQ(text, "NetModStatus : m_modState=1, BytesDownloaded=4294967298/9000000000, ModsRemaining=4/6");
    ASSERT_GT(config.ToString(text, sizeof text), 0);
    // The configuration's map is empty, so nothing follows the colon even though two sections are
    // listed.
    EXPECT_STREQ(text, "NetGameConfig : ");
}
} // namespace NetAppMessagesTests
