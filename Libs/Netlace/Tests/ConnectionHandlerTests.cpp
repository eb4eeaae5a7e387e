/*
 * Drives the session's handshake, relay, snapshot and slot handlers by feeding in messages as
 * though they came over a numbered link. The results are read from the player records, the message
 * ids captured by the observer and the event strings captured by the callbacks. Both captures
 * accumulate, so a test clears them before a step whose own output matters. SessionFixture plays
 * the host by default and a client when given false; a player added by AddRemote(n) speaks over
 * link 100 + n.
 */
#include "Netlace/NetAddress.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Store/Steam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ConnectionHandlerTests
{
using NetTest::SessionFixture;

// Compares the whole event string and ignores its position. The log keeps earlier events until it
// is cleared, so a match may stem from an earlier step.
bool Saw(const SessionFixture& f, const std::string& event)
{
    const auto& events = f.m_pCallbacks->m_events;
    return std::find(events.begin(), events.end(), event) != events.end();
}

TEST(NetAddressText, ParsesOnlyIPv4WithAnOptionalPort)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t host;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.2:62056", true, 0x7F000002, 62056},
        {"10.1.2.3", true, 0x0A010203, 0},
        {"256.0.0.1:1", false, 0, 0},
        {"1.2.3:4", false, 0, 0},
        {"1.2.3.4:65536", false, 0, 0},
        {"1.2.3.4:", false, 0, 0},
        {"example.org:80", false, 0, 0},
        {"", false, 0, 0},
        {"1.2.3.4:5 ", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        NetAddress::Parsed parsed;
        EXPECT_EQ(NetAddress::Parse(c.text, parsed), c.ok) << c.text;
        // The parsed fields are checked only on success, so their content after a refusal is left
        // open.
        if (c.ok)
        {
            EXPECT_EQ(parsed.m_uiHost, c.host) << c.text;
            EXPECT_EQ(parsed.m_usPort, c.port) << c.text;
        }
    }
    NetAddress::Parsed parsed;
    // The text has 9 + 60 = 69 characters.
    EXPECT_FALSE(NetAddress::Parse("1.2.3.4:5" + std::string(60, '0'), parsed)) << "longer than 64 bytes";
    for (const char* priv :
         {"10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.1", "169.254.0.9", "127.0.0.3", "0.1.2.3"})
        EXPECT_TRUE(NetAddress::Parse(priv, parsed) && NetAddress::IsPrivate(parsed.m_uiHost)) << priv;
    for (const char* pub : {"172.32.0.1", "8.8.8.8", "192.169.0.1"})
        EXPECT_FALSE(NetAddress::Parse(pub, parsed) && NetAddress::IsPrivate(parsed.m_uiHost)) << pub;
}

// This machine is player 2, a client that joined over link 1 to the host, player 0.
class Joined : public ::testing::Test
{
protected:
    Joined() : f(false)
    {
        f.m_pSession->SetJoinConnection(1);
        // AddPlayer takes the link first and the player id last: link 0 stands for this machine
        // and link 1 leads to the host.
        f.Players().AddPlayer(0, nullptr, 2);
        f.Players().AddPlayer(1, nullptr, 0);
        f.Players().m_iHostPlayerID = 0;
        FNetConnectionInfo& host = f.m_pSession->GetConnectionInfo(1);
        // These two addresses are what the rewriting test expects to see substituted into unusable
        // peer addresses.
        host.m_szPublicAddress = "203.0.113.9:62056";
        host.m_szPrivateAddress = "192.168.1.5:62056";
        // Drops the events of this set-up, so that tests see only their own.
        f.m_pCallbacks->m_events.clear();
    }
    SessionFixture f;
};

TEST_F(Joined, PeerListAddressesAreRewrittenForTheHostsLink)
{
    struct Case
    {
        const char* announcedPublic;
        const char* announcedPrivate;
        const char* publicAddress;
        const char* privateAddress;
    };
    const Case cases[] = {
        {"198.51.100.4:7000", "127.0.0.1:7000", "198.51.100.4:7000", "192.168.1.5:7000"},
        {"", "10.0.0.4:7001", "203.0.113.9:7001", "10.0.0.4:7001"},
        {"0.0.0.0", "10.0.0.4:7002", "203.0.113.9:7002", "10.0.0.4:7002"},
        {"0.0.0.0:9", "10.0.0.4:7003", "0.0.0.0:9", "10.0.0.4:7003"},
    };
    int32_t peer = 3;
    for (const Case& c : cases)
    {
        NetPeerInfo info(peer, c.announcedPublic, c.announcedPrivate, nullptr);
        f.ReceiveFrom(1, info);
        FPendingAttempt* attempt = f.m_pSession->GetPendingConnections()->GetCurrentAttempt();
        ASSERT_NE(attempt, nullptr) << c.announcedPublic;
        EXPECT_EQ(attempt->m_iPlayerID, peer);
        EXPECT_EQ(attempt->m_szPublicAddress, c.publicAddress) << c.announcedPublic;
        EXPECT_EQ(attempt->m_szPrivateAddress, c.privateAddress) << c.announcedPrivate;
        // Without a transport both ways fail at once and the host hears of it.
        EXPECT_EQ(f.m_observer.SentOn(1).back(), 1203u);
        // Ends this attempt so that the next case's entry becomes the current one; the new peer id
        // keeps the cases apart.
        f.m_pSession->GetPendingConnections()->FinishCurrentAttempt(true);
        ++peer;
    }
}

// A peer named by store id is tried by that id; this machine itself, ids outside 0-63 and
// store ids that are no player's or server's are not.
TEST_F(Joined, StorePeerListEntriesAreTriedByTheirStoreIDOnly)
{
    struct Case
    {
        int32_t player;
        uint64_t steamID;
        bool tried;
    };
    // Two of the refused ids fail on one part alone: the lobby id has a nonzero account number but
    // a chat type, and the last id has an individual type but account number 0.
    const Case cases[] = {
        {3, CSteamID(3003, 1, 1, k_EAccountTypeIndividual).ConvertToUint64(), true},
        {4, CSteamID(4004, 1, 1, k_EAccountTypeGameServer).ConvertToUint64(), true},
        {2, CSteamID(2002, 1, 1, k_EAccountTypeIndividual).ConvertToUint64(), false}, // this machine
        {70, CSteamID(7007, 1, 1, k_EAccountTypeIndividual).ConvertToUint64(), false},
        {5, 0, false},
        {6, CSteamID(6006, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat).ConvertToUint64(), false},
        {7, CSteamID(0, 1, 1, k_EAccountTypeIndividual).ConvertToUint64(), false},
    };
    FPendingConnections* pending = f.m_pSession->GetPendingConnections();
    for (const Case& c : cases)
    {
        NetPeerInfoSteam info(c.player, c.steamID, nullptr);
        f.ReceiveFrom(1, info);
        // The expected count is 0 or 1 only because every attempt that was made is finished at the
        // end of its round.
        ASSERT_EQ(pending->GetCount(), c.tried ? 1u : 0u) << c.player;
        if (!c.tried)
            continue;
        EXPECT_EQ(pending->GetCurrentAttempt()->m_iPlayerID, c.player);
        EXPECT_EQ(pending->GetCurrentAttempt()->m_steamID, c.steamID);
        // Without the store the id has no address: the host hears of the failure at once.
        EXPECT_EQ(f.m_observer.SentOn(1).back(), 1203u);
        pending->FinishCurrentAttempt(true);
    }
}

TEST_F(Joined, HostOnlyHandshakeMessagesFromAnotherPeerAreRefused)
{
    // Link 7 becomes player 3, a known peer that is not the host.
    f.Players().AddPlayer(7, nullptr, 3);
    NetTest::LogCapture log;
    NetPeerInfo forged(5, "1.2.3.4:1", "10.0.0.1:1", nullptr);
    f.ReceiveFrom(7, forged);
    NetJoinRefused refused(6);
    f.ReceiveFrom(7, refused);
    NetLaunchGame launch;
    f.ReceiveFrom(7, launch);
    // Each forged message has its own trace to look for: a pending attempt from the peer info, an
    // abandoned session from the refusal and a launched one from the launch.
    EXPECT_EQ(f.m_pSession->GetPendingConnections()->GetCount(), 0u);
    EXPECT_FALSE(f.m_pSession->HasAbandoned());
    EXPECT_FALSE(f.m_pSession->IsLaunched());
    EXPECT_EQ(log.CountContaining("refused NetPeerInfo from player 3"), 1u);

    // The very same launch message now takes effect, which shows that the sending link decides and
    // not the content.
    f.ReceiveFrom(1, launch);
    EXPECT_TRUE(f.m_pSession->IsLaunched());
    EXPECT_TRUE(Saw(f, "launched"));
    NetGameOver over;
    f.ReceiveFrom(1, over);
    EXPECT_FALSE(f.m_pSession->IsLaunched());
    EXPECT_TRUE(Saw(f, "ended"));
}

TEST_F(Joined, RelayIntroducesThroughTheHost)
{
    // The message names the two ends of the relayed pair. This machine is player 2, so it marks
    // the other end, player 3.
    NetRelay relay(2, 3);
    f.ReceiveFrom(1, relay);
    EXPECT_TRUE(f.m_pSession->GetRelayManager()->IsRelayed(3));
    // Player 3 is not known yet, so nothing can go to it; once it is, the host carries it.
    NetIntroduction throughHost(3, "10.0.0.3:1", nullptr);
    // The message arrives on the host's link but names player 3 as its sender. The record must be
    // created for that player and not for the owner of the link.
    throughHost.m_iFromPlayerID = 3;
    f.ReceiveFrom(1, throughHost);
    ASSERT_NE(f.m_pSession->FindPlayer(3), nullptr);
    // Needed so that the front packet below is the one IntroduceToPlayer sends.
    f.m_observer.m_packets.clear();
    f.m_pSession->IntroduceToPlayer(3);
    const auto sent = f.m_observer.SentOn(1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), 1206u);
    // Offset 12 is the first byte of the destination word, and an id below 64 fits in it when the
    // word is stored low byte first.
    EXPECT_EQ(f.m_observer.m_packets.front().m_bytes[12], 3) << "the destination word names player 3";

    NetRelay outside(2, 70);
    f.ReceiveFrom(1, outside);
    EXPECT_FALSE(f.m_pSession->GetRelayManager()->IsRelayed(70)) << "ids outside 0-63 are ignored";
}

TEST(JoinerWelcome, SilentUntilWelcomedAndWelcomedOnce)
{
    SessionFixture f(false);
    f.m_pSession->SetJoinConnection(1);
    f.m_pSession->OnPeerConnected(1);
    EXPECT_TRUE(f.m_observer.m_packets.empty()) << "no id yet, nothing said";

    // The arguments are the session key, the expected number of players, the host's id and the id
    // given to this machine, as the checks below show.
    NetWelcome welcome(77, 3, 0, 2);
    f.ReceiveFrom(1, welcome);
    EXPECT_EQ(f.m_pSession->GetLocalPlayerID(), 2);
    EXPECT_EQ(f.m_pSession->GetHostPlayerID(), 0);
    EXPECT_EQ(f.m_pSession->GetSessionKey(), 77u);
    EXPECT_EQ(f.Players().m_iExpectedPlayers, 3);
    const auto sent = f.m_observer.SentOn(1);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), 1206u) << "the introduction follows the welcome";

    NetTest::LogCapture log;
    // Both the key and the player id differ from the first welcome, so applying either of them by
    // mistake would be noticed.
    NetWelcome again(78, 3, 0, 5);
    f.ReceiveFrom(1, again);
    EXPECT_EQ(f.m_pSession->GetLocalPlayerID(), 2);
    EXPECT_EQ(f.m_pSession->GetSessionKey(), 77u);
    EXPECT_EQ(log.CountContaining("refused NetWelcome"), 1u);
}

TEST(JoinerWelcome, WelcomeFromAnyOtherLinkOrWithBadIdsIsRefused)
{
    struct Case
    {
        int32_t link;
        int32_t host, player;
    };
    // In order: a link other than the join link, a player id one past 63, a negative host id, and
    // a host and player sharing one id.
    for (const Case c : {Case{4, 0, 2}, Case{1, 0, 64}, Case{1, -1, 2}, Case{1, 3, 3}})
    {
        // Each case needs a fresh session, because an accepted welcome would make later ones be
        // refused for that reason alone.
        SessionFixture f(false);
        f.m_pSession->SetJoinConnection(1);
        NetWelcome welcome(5, 2, c.host, c.player);
        f.ReceiveFrom(c.link, welcome);
        // -1 means that no id has been assigned yet.
        EXPECT_EQ(f.m_pSession->GetLocalPlayerID(), -1) << c.link << " " << c.host << " " << c.player;
    }
}

TEST(HostHandshake, JoinWelcomesIntroducesAndListsPeers)
{
    SessionFixture f; // the host, player 0
    // Link 3 needs its addresses before it joins, so that the host has something to list for the
    // next joiner.
    f.m_pSession->GetConnectionInfo(3).m_szPublicAddress = "198.51.100.3:62056";
    f.m_pSession->GetConnectionInfo(3).m_szPrivateAddress = "10.0.0.3:62056";
    f.m_pSession->OnJoinRequest(3, nullptr);
    // The first joiner gets id 1, the lowest one free beside the host's 0; the joiner on link 4
    // then gets id 2.
    ASSERT_NE(f.m_pSession->FindPlayer(1), nullptr);
    FNetIdentity bob;
    std::snprintf(bob.m_szName, sizeof bob.m_szName, "Bob");
    f.m_pSession->OnJoinRequest(4, &bob);
    const auto second = f.m_observer.SentOn(4);
    ASSERT_GE(second.size(), 3u);
    // The welcome, 1200, has to lead because a joiner stays silent until it knows its own id. The
    // introduction, 1206, follows.
    EXPECT_EQ(second[0], 1200u);
    EXPECT_EQ(second[1], 1206u);
    EXPECT_EQ(second.back(), 1201u) << "then the peers: player 1 only";
    // Exactly one entry proves that the joiner is not listed to itself.
    EXPECT_EQ(std::count(second.begin(), second.end(), 1201u), 1);
    EXPECT_EQ(f.m_pSession->FindPlayer(2)->GetName(), "Bob");

    // A full table refuses with reason 6.
    for (int32_t id = 3; id < kNetMaxPlayers; ++id)
        f.Players().AddPlayer(100 + id, nullptr, id);
    // Ids 0, 1 and 2 were taken already and the loop filled the rest, so no id is free. The joiner
    // receives the refusal alone, without a welcome before it.
    f.m_pSession->OnJoinRequest(9, nullptr);
    const auto refused = f.m_observer.SentOn(9);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], 1210u);
}

TEST(HostHandshake, PeerFailureRelaysAKnownPeerOrAnswersForAGoneOne)
{
    SessionFixture f;
    f.AddRemote(1);
    f.AddRemote(2);
    // Discards whatever adding the two players broadcast, so that the counts below start at zero.
    f.m_observer.m_broadcasts.clear();
    // Player 2, on link 102, reports that it cannot reach player 1. Both are known, so one relay
    // message, 1205, is broadcast.
    NetPeerFailure known(1);
    f.ReceiveFrom(102, known);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1205), 1u);
    EXPECT_FALSE(f.m_pSession->GetRelayManager()->IsRelayed(2)) << "the host reaches both ends itself";

    // Nobody has id 9, so there is nothing to relay: the broadcast count stays at 1 and only the
    // reporter is answered, with 1204.
    NetPeerFailure gone(9);
    f.ReceiveFrom(102, gone);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1205), 1u);
    EXPECT_EQ(f.m_observer.SentOn(102).back(), 1204u);
}

TEST(SnapshotAndSlots, HandlersFollowThePlayerRecords)
{
    SessionFixture f;
    f.AddRemote(3);
    f.AddRemote(4);
    FNetPlayer* three = f.m_pSession->FindPlayer(3);

    // A request puts the player back in the waiting state by setting the pending flag and clearing
    // the received one.
    NetSnapshotRequest request;
    f.ReceiveFrom(103, request);
    EXPECT_TRUE(three->m_bSnapshotPending);
    EXPECT_FALSE(three->m_bSnapshotReceived);
    EXPECT_TRUE(Saw(f, "status 3"));

    const uint8_t data[4] = {1, 2, 3, 4};
    f.m_observer.m_packets.clear();
    // One arriving snapshot serves every waiting player, and marking each as received is what
    // keeps the second call below from sending again.
    f.m_pSession->OnSnapshotReceived(data, sizeof data, 0);
    EXPECT_TRUE(three->m_bSnapshotReceived);
    EXPECT_EQ(f.m_observer.SentOn(103), std::vector<uint32_t>{1256u});
    EXPECT_EQ(f.m_observer.SentOn(104), std::vector<uint32_t>{1256u}) << "player 4 was waiting from its start";
    f.m_observer.m_packets.clear();
    f.m_pSession->OnSnapshotReceived(data, sizeof data, 0);
    EXPECT_TRUE(f.m_observer.m_packets.empty()) << "sent once per request";

    struct Case
    {
        int32_t player;
        bool infoOnly;
        const char* event; // null: nothing reported
    };
    // The order matters. The info-only message reports nothing but still marks player 3 as done,
    // so its next message already counts as "again". Player 4 starts unmarked and gives "first",
    // then "again". Player 9 has no record and is ignored.
    const Case cases[] = {{3, true, nullptr},
                          {3, false, "processed 3 again"},
                          {4, false, "processed 4 first"},
                          {4, false, "processed 4 again"},
                          {9, false, nullptr}};
    for (const Case& c : cases)
    {
        f.m_pCallbacks->m_events.clear();
        NetSnapshotProcessed processed(c.player, c.infoOnly);
        f.ReceiveFrom(100 + c.player, processed);
        if (FNetPlayer* player = f.m_pSession->FindPlayer(c.player))
        {
            EXPECT_FALSE(player->m_bSnapshotPending);
            EXPECT_TRUE(player->m_bSnapshotDone);
        }
        EXPECT_EQ(f.m_pCallbacks->m_events.size(), c.event ? 1u : 0u) << c.player;
        EXPECT_TRUE(!c.event || Saw(f, c.event)) << (c.event ? c.event : "");
    }

    // Even without data, the host's own record is marked as received.
    NetSnapshot empty(0, nullptr, 0);
    f.ReceiveFrom(103, empty);
    EXPECT_TRUE(f.m_pSession->FindPlayer(0)->m_bSnapshotReceived);
    EXPECT_FALSE(Saw(f, "snapshot 0 0")) << "an empty snapshot is not loaded";
    // The event gives the length and then the flags, so four bytes sent with this flag read
    // "snapshot 4 128".
    NetSnapshot full(kNetSnapshotDuringSyncCheck, data, sizeof data);
    f.ReceiveFrom(103, full);
    EXPECT_TRUE(Saw(f, "snapshot 4 128"));

    // The wished slot comes first and the player's current id second.
    NetSetPlayerDesiredSlot wish(6, 3);
    f.ReceiveFrom(103, wish);
    EXPECT_EQ(three->m_iDesiredSlot, 6);
    EXPECT_TRUE(Saw(f, "wish 3 6 -1"));
    f.m_pCallbacks->m_events.clear();
    NetSetPlayerDesiredSlot nobody(6, 12);
    f.ReceiveFrom(103, nobody);
    EXPECT_TRUE(f.m_pCallbacks->m_events.empty()) << "no record for the current id";
    // Slot 99 is out of range, so the earlier wish for slot 6 must survive.
    NetSetPlayerDesiredSlot outside(99, 3);
    f.ReceiveFrom(103, outside);
    EXPECT_EQ(three->m_iDesiredSlot, 6);
}

TEST(SnapshotAndSlots, ChangePlayerIdSwapsOrMovesAndIdsFollow)
{
    struct Case
    {
        int32_t oldID, newID;
        int32_t local, host; // after the change
        const char* event;
    };
    // This machine is player 2; the host is player 1; player 3 is another client.
    const Case cases[] = {
        {2, 3, 3, 1, "swapped 2 3"},
        {2, 5, 5, 1, "changed 2 5"},
        {1, 6, 2, 6, "changed 1 6"},
        {9, 4, 2, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SessionFixture f(false);
        f.Players().AddPlayer(0, nullptr, 2);
        f.AddRemote(1);
        f.AddRemote(3);
        f.Players().m_iHostPlayerID = 1;
        f.m_pCallbacks->m_events.clear();
        // The constructor takes the new id before the old one, the reverse of the table's columns.
        NetChangePlayerId change(c.newID, c.oldID);
        f.ReceiveFrom(101, change);
        EXPECT_EQ(f.m_pSession->GetLocalPlayerID(), c.local) << c.oldID << "->" << c.newID;
        EXPECT_EQ(f.m_pSession->GetHostPlayerID(), c.host) << c.oldID << "->" << c.newID;
        EXPECT_TRUE(!c.event || Saw(f, c.event)) << (c.event ? c.event : "");
        // Neither a swap nor a move may lose or duplicate a record.
        EXPECT_EQ(f.Players().GetPlayerCount(), 3u);
    }
}

TEST(AppRegister, RegistersKnownPlayersOnly)
{
    SessionFixture f;
    f.AddRemote(3);
    // The second argument selects the kind of registration; false is reported as "full".
    NetAppRegister registered(3, false);
    f.ReceiveFrom(103, registered);
    EXPECT_TRUE(f.m_pSession->FindPlayer(3)->m_bAppRegistered);
    EXPECT_FALSE(f.m_pSession->FindPlayer(3)->m_bSnapshotPending) << "no game runs yet";
    EXPECT_TRUE(Saw(f, "app 3 full"));
    f.m_pCallbacks->m_events.clear();
    // 64 is one past the last id, -1 lies below the first, and 7 is in range but has no record.
    for (const int32_t id : {64, -1, 7})
    {
        NetAppRegister other(id, true);
        f.ReceiveFrom(103, other);
    }
    EXPECT_TRUE(f.m_pCallbacks->m_events.empty());
}
} // namespace ConnectionHandlerTests
