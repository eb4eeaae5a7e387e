/*
 * Feeds net messages into a session and checks what the handlers leave behind: player records,
 * kick flags, the abandon state, callback events, sent packets and log lines. Messages enter
 * through ReceiveFrom, where connection 100 + n belongs to player n, so the connection and not the
 * message tells who really sent it. Callbacks are recorded as text such as "kicked 3", which the
 * tests match whole or by prefix. Chunk size and version are process-wide, so a test that changes
 * one resets it at its end or sooner.
 */
#include "Netlace/NetLogRepeated.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Platform/Crash/BugReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace HandlerTests
{
using NetTest::SessionFixture;

// This machine is player 2, a client; the host is player 1; player 3 is another client.
class ClientSession : public ::testing::Test
{
protected:
    ClientSession() : f(false)
    {
        // The local player sits on connection 0; players 1 and 3 are reached through connections
        // 101 and 103.
        f.Players().AddPlayer(0, nullptr, 2);
        f.AddRemote(1);
        f.AddRemote(3);
        f.Players().m_iHostPlayerID = 1;
        // Building the session may record events of its own. Clearing them last leaves a test with
        // only those it causes.
        f.m_pCallbacks->m_events.clear();
    }
    // Compares the full text, so "kicked 3" does not match "kicked 30".
    bool Saw(const std::string& event) const
    {
        const auto& events = f.m_pCallbacks->m_events;
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    size_t Chats() const
    {
        const auto& events = f.m_pCallbacks->m_events;
        // rfind from position 0 can match only at the start, so this counts the events that begin
        // with "chat", whatever speaker, target or text follows.
        return std::count_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.rfind("chat", 0) == 0; });
    }
    SessionFixture f;
};

TEST_F(ClientSession, EndTurnOnlyRaisesTheSendersTurn)
{
    f.Players().FindPlayer(3)->m_iLastEndedCommTurn = 5;
    struct Case
    {
        int32_t turn, expected;
    };
    // The cases share one session and depend on their order: 3 leaves the 5 alone, 8 raises it,
    // and 6 then arrives late and must not undo the 8.
    for (const Case c : {Case{3, 5}, Case{8, 8}, Case{6, 8}})
    {
        NetEndTurn end;
        end.m_iCommTurn = c.turn;
        f.ReceiveFrom(103, end);
        EXPECT_EQ(f.Players().FindPlayer(3)->m_iLastEndedCommTurn, c.expected) << c.turn;
    }
    EXPECT_EQ(f.Players().FindPlayer(1)->m_iLastEndedCommTurn, 0);
}

TEST_F(ClientSession, KicksFromTheHost)
{
    NetKicked other(kNetKickHost, 3);
    f.ReceiveFrom(101, other);
    EXPECT_EQ(f.m_pSession->GetKickedFlag(3), 1);
    EXPECT_TRUE(Saw("kicked 3"));
    EXPECT_FALSE(f.m_pSession->HasAbandoned());

    NetKicked absent(kNetKickHost, 40);
    f.ReceiveFrom(101, absent);
    EXPECT_EQ(f.m_pSession->GetKickedFlag(40), 1) << "recorded for an id without a record";

    // Comes last because it ends the session for this machine. The reason reaches the callback as
    // a number, 7.
    NetKicked me(kNetKickVersionMismatch, 2);
    f.ReceiveFrom(101, me);
    EXPECT_TRUE(f.m_pSession->HasAbandoned());
    EXPECT_EQ(f.m_pSession->GetAbandonReason(), kNetKickVersionMismatch);
    EXPECT_TRUE(Saw("abandoned 7"));
}

TEST_F(ClientSession, HostOnlyMessagesFromOthersAreRefusedAndLoggedOncePerSender)
{
    NetTest::LogCapture log;
    // Player 3 tries five host powers in a row: a kick, two forced turns, closing player 1 and an
    // id change. The checks that follow look for the traces these would have left.
    NetKicked kick(kNetKickHost, 2);
    f.ReceiveFrom(103, kick);
    NetForceCommTurn force(40);
    f.ReceiveFrom(103, force);
    NetForcePlayerCommTurn forcePlayer(1, 40);
    f.ReceiveFrom(103, forcePlayer);
    NetCloseConnection closeOther(1);
    f.ReceiveFrom(103, closeOther);
    NetChangePlayerId move(9, 1);
    f.ReceiveFrom(103, move);
    EXPECT_FALSE(f.m_pSession->HasAbandoned());
    EXPECT_EQ(f.m_pSession->GetTurnManager()->GetCurrentTurn(), 0u);
    EXPECT_EQ(f.Players().FindPlayer(1)->m_iLastEndedCommTurn, 0);
    EXPECT_NE(f.Players().FindPlayer(1), nullptr);
    // Only the first refusal, the kick, is written. The four after it come from the same sender
    // and add no line.
    EXPECT_EQ(log.CountContaining(" Net RECV (103) : refused NetKicked from player 3\r\n"), 1u);
    EXPECT_EQ(log.CountContaining("refused"), 1u) << "once per sender";

    // The same from the host is acted on.
    f.ReceiveFrom(101, force);
    EXPECT_EQ(f.m_pSession->GetTurnManager()->GetCurrentTurn(), 40u);
    f.ReceiveFrom(101, forcePlayer);
    EXPECT_EQ(f.Players().FindPlayer(1)->m_iLastEndedCommTurn, 40);
}

TEST_F(ClientSession, AcceptedMessagesGetOneReceiveLineEach)
{
    const std::string chat = "hello";
    NetChat sized(3, chat, -2, 0);
    // The expected sizes are measured from equal messages, so a change of the wire layout does not
    // upset the checks on the wording.
    const std::string size = std::to_string(NetTest::SerializeToBytes(sized).size());
    NetForceCommTurn force(40);
    const std::string forceSize = std::to_string(NetTest::SerializeToBytes(force).size());
    struct Case
    {
        const char* name;
        int32_t connectionID;
        // Returns the base type, so one table can hold different kinds of message.
        std::function<std::unique_ptr<FNetMessage>()> make;
        bool logging;
        std::string expected; // the one receive line; empty: none
    } cases[] = {
        {"from the host", 101, [] { return std::make_unique<NetForceCommTurn>(40); }, true,
         " Net RECV (1): size=" + forceSize + ": NetForceCommTurn : m_uiForcedTurn=40\r\n"},
        {"from another client", 103, [&] { return std::make_unique<NetChat>(3, chat, -2, 0); }, true,
         " Net RECV (3): size=" + size + ": NetChat : GLOBAL, Player 3 said \"hello\"\r\n"},
        {"refused", 103, [] { return std::make_unique<NetForceCommTurn>(41); }, true,
         " Net RECV (103) : refused NetForceCommTurn from player 3\r\n"},
        {"logging off", 101, [] { return std::make_unique<NetForceCommTurn>(43); }, false, ""},
    };
    for (const Case& c : cases)
    {
        NetTest::LogCapture log;
        NetLog::SetMessageLogging(c.logging);
        auto message = c.make();
        f.ReceiveFrom(c.connectionID, *message);
        // Accepted and refused lines share this prefix, so the count would also catch a message
        // that logs both.
        EXPECT_EQ(log.CountContaining(" Net RECV ("), c.expected.empty() ? 0u : 1u) << c.name;
        if (!c.expected.empty())
        {
            EXPECT_EQ(log.CountContaining(c.expected), 1u) << c.name;
        }
    }
}

TEST_F(ClientSession, ReceiveLinesOfAPeerStayWholeAndBounded)
{
    NetTest::LogCapture log;
    // The text tries to end its own log line and begin a second one that seems to come from player
    // 1.
    NetChat forged(3, "hi\r\n[2027-01-01 00:00:00]\t Net RECV (1): forged\x7f", -2, 0);
    f.ReceiveFrom(103, forged);
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    // The first CR, LF or 0x7F must be the line's own closing CR LF, two characters from the end.
    EXPECT_EQ(line.find_first_of("\r\n\x7f"), line.size() - 2) << line;
    EXPECT_NE(line.find("said \"hi??[2027-01-01 00:00:00]? Net RECV (1): forged?\""), std::string::npos) << line;

    // A long message arrives in chunks and says so.
    FNetMessage::SetChunkSize(40);
    NetChat longer(3, std::string(100, 'x'), -2, 0);
    f.ReceiveFrom(103, longer);
    FNetMessage::ResetChunkSize();
    EXPECT_EQ(log.CountContaining(": chunks=4: NetChat : GLOBAL, Player 3 said \"xxx"), 1u);

    // A flood of accepted messages writes its allowance, then holds the rest back.
    log.Lines().clear();
    // The repeat counters are static and may already hold the chats above; without the reset the
    // allowance could start partly used.
    NetLog::ResetRepeated();
    NetChat chat(3, "spam", -2, 0);
    for (size_t i = 0; i < 3 * NetLog::kReceivedFirstLines; ++i)
        f.ReceiveFrom(103, chat);
    EXPECT_EQ(log.CountContaining(" Net RECV (3): "), NetLog::kReceivedFirstLines);
    EXPECT_EQ(NetLog::CountRepeated(NetLog::Repeated::ReceivedMessage), 3 * NetLog::kReceivedFirstLines);
    // The extra 2 are the forged and the long chat from earlier in this test, as the events are
    // not cleared in between.
    EXPECT_EQ(Chats(), 3 * NetLog::kReceivedFirstLines + 2) << "the log bounds lines, not messages";
}

TEST_F(ClientSession, ForgedForwardingKeepsTheRealSender)
{
    NetKicked kick(kNetKickHost, 2);
    kick.m_iFromPlayerID = 1; // claims to be forwarded for the host
    f.ReceiveFrom(103, kick);
    EXPECT_FALSE(f.m_pSession->HasAbandoned());

    NetChat chat(1, "I am the host", kChatTargetAll, -1);
    f.ReceiveFrom(103, chat);
    EXPECT_EQ(Chats(), 0u) << "a speaker other than the sender drops the line";

    NetChat forwarded(3, "via host", kChatTargetAll, -1);
    // The same field did not help player 3 above. It counts here because connection 101 belongs to
    // the host, and it agrees with the speaker named in the chat.
    forwarded.m_iFromPlayerID = 3;
    f.ReceiveFrom(101, forwarded);
    EXPECT_TRUE(Saw("chat 3 -2 -1 via host")) << "the host forwards on a player's behalf";
}

TEST_F(ClientSession, CloseConnection)
{
    // From the host about player 3: passed on to 3, then 3 is disconnected.
    NetCloseConnection close(3);
    f.ReceiveFrom(101, close);
    EXPECT_EQ(f.Players().FindPlayer(3), nullptr);
    ASSERT_FALSE(f.m_observer.m_packets.empty());
    // The last packet went to player 3's own connection, although its record is gone by now.
    EXPECT_EQ(f.m_observer.m_packets.back().m_iConnectionID, 103);
    EXPECT_TRUE(Saw("removed 3"));

    // From a player about itself.
    f.AddRemote(4);
    NetCloseConnection self(4);
    f.ReceiveFrom(104, self);
    EXPECT_EQ(f.Players().FindPlayer(4), nullptr);

    // About this machine from another player: that player is disconnected.
    NetCloseConnection aboutMe(2);
    // The close names player 2, but this machine keeps its own record and drops the sender, here
    // the host.
    f.ReceiveFrom(101, aboutMe);
    EXPECT_EQ(f.Players().FindPlayer(1), nullptr);
    EXPECT_NE(f.Players().FindPlayer(2), nullptr);
}

TEST_F(ClientSession, CloseDuringTheJoinCompletesTheList)
{
    // Setup may already have broadcast 1208, so the test compares with this starting count.
    const size_t announcements = f.m_observer.CountBroadcasts(1208);
    f.Players().m_iExpectedPlayers = 4; // three records, player 5 still expected
    // Player 5 has no record to remove; what changes is the wait. One fewer than 4 expected equals
    // the three records, so the list is complete and the expected count returns to 0.
    NetCloseConnection close(5);
    f.ReceiveFrom(101, close);
    EXPECT_EQ(f.Players().m_iExpectedPlayers, 0);
    EXPECT_TRUE(Saw("registered"));
    EXPECT_TRUE(Saw("removed 5"));
    EXPECT_EQ(f.m_observer.CountBroadcasts(1208), announcements + 1);
}

TEST_F(ClientSession, ChatReachesOnlyItsTargets)
{
    // This machine is player 2 on team 3, so the team and player kinds get one matching and one
    // foreign target each: 3 and 4, then 2 and 1.
    f.m_pCallbacks->m_iTeam = 3;
    struct Case
    {
        int32_t type, target;
        bool shown;
    };
    for (const Case c :
         {Case{kChatTargetAll, -1, true}, Case{kChatTargetTeam, 3, true}, Case{kChatTargetTeam, 4, false},
          Case{kChatTargetPlayer, 2, true}, Case{kChatTargetPlayer, 1, false}, Case{kNoChatTarget, 0, false}})
    {
        f.m_pCallbacks->m_events.clear();
        NetChat chat(3, "x", c.type, c.target);
        f.ReceiveFrom(103, chat);
        EXPECT_EQ(Chats(), c.shown ? 1u : 0u) << c.type << " " << c.target;
    }
    // The speaker always sees its own line; a long line arrives cut to 255 characters.
    f.m_pCallbacks->m_events.clear();
    // Team 9 is not this machine's team, so the line can show only because player 2 is the
    // speaker.
    NetChat own(2, std::string(300, 'a'), kChatTargetTeam, 9);
    f.m_pSession->SendToPlayer(own, 2, true);
    EXPECT_TRUE(Saw("chat 2 -3 9 " + std::string(255, 'a')));
}

TEST_F(ClientSession, BundleOfThreeDeliversThree)
{
    NetMessageBundle bundle;
    for (const char* text : {"one", "two", "three"})
    {
        NetChat chat(3, text, kChatTargetAll, -1);
        ASSERT_TRUE(bundle.Add(chat));
    }
    FNetMessage::SetChunkSize(40); // the bundle itself travels in chunks
    f.ReceiveFrom(103, bundle);
    FNetMessage::ResetChunkSize();
    EXPECT_EQ(Chats(), 3u);
    EXPECT_TRUE(Saw("chat 3 -2 -1 three"));
}

TEST_F(ClientSession, MigrationVoiceAndMuteTakeTheirNoneBranches)
{
    NetRequestHostMigration request(3);
    f.ReceiveFrom(103, request);
    // Only the request has a counter to check. The migration data, mute and voice messages just
    // have to pass without creating a voice object or ending the session.
    EXPECT_EQ(f.m_pSession->GetHostMigrationRequests(), 1);
    const uint8_t bytes[2] = {1, 2};
    NetMigrationInfo info(bytes, 2);
    f.ReceiveFrom(101, info);
    NetMuted muted(true);
    f.ReceiveFrom(103, muted);
    NetVoice voice;
    f.ReceiveFrom(103, voice);
    EXPECT_EQ(f.m_pSession->GetVoice(), nullptr);
    EXPECT_FALSE(f.m_pSession->HasAbandoned());
}

// Versions compare byte for byte; only a host kicks (reason 7), and the mismatch is
// reported where the host is involved.
TEST(VersionRegister, MismatchIsKickedByTheHostAndReportedWhereTheHostIsInvolved)
{
    NetRegister::SetVersion("1.0");
    struct Case
    {
        bool localIsHost;
        int32_t sender;
        const char* version;
        bool kicked;
        const char* report;
    };
    // "1.0 " and the empty string both differ from "1.0", so a host kicks for either. A client
    // kicks nobody: it reports a mismatch with player 1, the host, and stays silent about player
    // 3, another client.
    const Case cases[] = {
        {true, 3, "1.0", false, nullptr},
        {true, 3, "1.0 ", true, "mismatch 3 Nine host"},
        {true, 3, "", true, "mismatch 3 Nine host"},
        {false, 1, "1.1", false, "mismatch 1 Nine client"},
        {false, 3, "1.1", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SessionFixture f(false);
        FNetIdentity nine;
        std::snprintf(nine.m_szName, sizeof nine.m_szName, "Nine");
        f.Players().AddPlayer(0, nullptr, c.localIsHost ? 0 : 2);
        f.Players().AddPlayer(101, &nine, 1);
        f.Players().AddPlayer(103, &nine, 3);
        // The fixture is built the same way for both roles. The local id decides: it equals the
        // host id (0 and 0) for a host and differs (2 and 1) for a client.
        f.Players().m_iHostPlayerID = c.localIsHost ? 0 : 1;
        f.m_pCallbacks->m_events.clear();
        f.m_observer.m_broadcasts.clear();
        NetRegister announce(c.version);
        f.ReceiveFrom(100 + c.sender, announce);
        // Looked up after the receive, because a kick removes the record.
        const FNetPlayer* sender = f.m_pSession->FindPlayer(c.sender);
        if (c.kicked)
            EXPECT_EQ(sender, nullptr) << "the host drops whom it kicks";
        else
            EXPECT_TRUE(sender && sender->m_bVersionRegistered) << c.version;
        const auto& events = f.m_pCallbacks->m_events;
        const bool reported = c.report && std::find(events.begin(), events.end(), c.report) != events.end();
        EXPECT_EQ(reported, c.report != nullptr) << c.sender << " '" << c.version << "'";
        // The search above finds the expected report; this count also catches a second one, or one
        // where none was due.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("mismatch", 0) == 0; }),
                  c.report ? 1 : 0);
        EXPECT_EQ(f.m_observer.CountBroadcasts(1004), c.kicked ? 1u : 0u) << "'" << c.version << "'";
        EXPECT_EQ(f.m_pSession->GetKickedFlag(c.sender), c.kicked ? 1 : 0);
    }
    NetRegister::SetVersion("UNKNOWN VERSION");
}

TEST(SessionSends, KickBroadcastsKickThenCloseAndTheHostActsOnIt)
{
    SessionFixture f;
    f.AddRemote(1);
    f.m_pSession->SendKicked(1, kNetKickHost);
    // With 1005 last and a single 1004 in the list, the kick went out before the close.
    EXPECT_EQ(f.m_observer.m_broadcasts.back(), 1005u);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1004), 1u);
    EXPECT_EQ(f.m_pSession->GetKickedFlag(1), 1);
    EXPECT_EQ(f.Players().FindPlayer(1), nullptr) << "the host's own close disconnects the player";
    // Broadcasts are stamped with the turn and a running sequence.
    NetEndTurn end;
    // A turn other than the starting 0 makes the stamp recognisable. BroadcastMessage writes into
    // the caller's message, so turn and sequence can be read from it afterwards.
    f.m_pSession->GetTurnManager()->ForceCommTurn(6);
    f.m_pSession->BroadcastMessage(end, true);
    EXPECT_EQ(end.m_iCommTurn, 6);
    EXPECT_GT(end.m_iSequence, 0);
}

TEST(SessionSends, SessionKeyIsACrashReportProperty)
{
    SessionFixture f;
    // The key is above 2147483647, the largest signed 32-bit value; printed as signed it would
    // read -294967296.
    f.m_pSession->SetSessionKey(4000000000u);
    EXPECT_EQ(f.m_pSession->GetSessionKey(), 4000000000u);
    ASSERT_NE(Platform::GetBugProperty("#session"), nullptr);
    EXPECT_STREQ(Platform::GetBugProperty("#session"), "4000000000");
}
} // namespace HandlerTests
