// Sessions in one process joined over UDP on loop-back, each on its own free port.
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLogRepeated.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Netlace/Transport/FNetLinkFactoryENet.h"
#include "Netlace/Transport/NetHello.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace TransportTests
{
using NetTest::RecordingCallbacks;

// A manager with one hosting session and any number of joiners.
class Loopback : public ::testing::Test
{
protected:
    // The settings come from the environment and take effect on reload, so the variables are set
    // first. A link timeout of 500 ms lets a lost peer show well within PumpUntil's 3 seconds.
    // Version and reassembly state are shared by the whole process and so are reset for each test.
    void SetUp() override
    {
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_TIMEOUT_MS", "500", 1);
        unsetenv("AUREVANT_NET_DENY");
        Netlace::ReloadTransportSettings();
        FNetMessage::ClearReassembly();
        NetRegister::SetVersion("1.0");
        // The host is added first, which makes it session 0 for Host(). Port 0 lets the system
        // choose a free one.
        ASSERT_EQ(AddSession()->Host(0), 1);
    }
    // Also unsets the variables that single tests set, because a failed ASSERT leaves a test
    // before its own clean-up. The reload then drops the values for the next test.
    void TearDown() override
    {
        // The list still holds the id of a session that a test destroyed itself, so that id is
        // passed a second time.
        for (const int32_t id : m_sessionIDs)
            m_manager.DestroySession(id);
        unsetenv("AUREVANT_NET_BIND");
        unsetenv("AUREVANT_NET_TIMEOUT_MS");
        unsetenv("AUREVANT_NET_DENY");
        unsetenv("AUREVANT_NET_JOIN_RECORD_MS");
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("UNKNOWN VERSION");
        FNetMessage::ClearReassembly();
    }
    // Creates a session that neither hosts nor joins yet. The callbacks are needed to create it,
    // so their pointer back to the session can only be set afterwards.
    FNetSession* AddSession()
    {
        auto* callbacks = new RecordingCallbacks();
        const int32_t id = m_manager.CreateSession(callbacks);
        m_sessionIDs.push_back(id);
        m_callbacks.push_back(callbacks);
        FNetSession* session = m_manager.FindNetSession(id);
        callbacks->m_pSession = session;
        return session;
    }
    // Takes the order of adding, not a session id or player id. Gives null once that session is
    // destroyed.
    FNetSession* Session(size_t n) { return m_manager.FindNetSession(m_sessionIDs[n]); }
    FNetSession* Host() { return Session(0); }
    // Services every session until the condition holds; false after the deadline.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 3.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // All sessions run on this one thread, so nothing moves between them except in here.
            // Destroyed ones are skipped.
            for (const int32_t id : m_sessionIDs)
                if (FNetSession* session = m_manager.FindNetSession(id))
                    session->Update();
            // The condition runs once in each pass, after the updates. Tests rely on that to
            // service their raw peers from inside it.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // True when every session counts the same number of players and has all of them registered. It
    // asks each session ever added, so it no longer fits once one has been destroyed or kicked.
    bool AllMeshed(size_t count)
    {
        for (size_t n = 0; n < m_sessionIDs.size(); ++n)
        {
            FNetSession* session = Session(n);
            if (session->GetPlayerManager()->GetPlayerCount() != count ||
                !session->GetPlayerManager()->AllPlayersVersionRegistered() ||
                !session->GetPlayerManager()->AllPlayersAppRegistered())
                return false;
        }
        return true;
    }
    // Only starts the join: the result 2 comes before any session is serviced. The caller has to
    // pump until the joiner has its player id.
    FNetSession* Join()
    {
        FNetSession* joiner = AddSession();
        EXPECT_EQ(joiner->Join(Host()->GetPrivateAddress()), 2);
        return joiner;
    }
    // Looks for the whole event text among all events since the session was added. It tells
    // neither when nor how often the event came.
    bool Saw(size_t n, const std::string& event) const
    {
        const auto& events = m_callbacks[n]->m_events;
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    NetlaceMgr m_manager;
    // Runs parallel to m_callbacks: the same index means the same session in both, and 0 is the
    // host.
    std::vector<int32_t> m_sessionIDs;
    std::vector<RecordingCallbacks*> m_callbacks;
};

// Two joiners start before anything is pumped, so both joins are under way at once. Each machine
// must end with the same host and session key, and with no player relayed.
TEST_F(Loopback, ThreeMachinesFormAFullMeshAndRegister)
{
    Join();
    Join();
    ASSERT_TRUE(PumpUntil([&] { return AllMeshed(3); }));
    for (size_t n = 0; n < 3; ++n)
    {
        FNetSession* session = Session(n);
        EXPECT_EQ(session->GetHostPlayerID(), Host()->GetLocalPlayerID()) << n;
        EXPECT_EQ(session->GetSessionKey(), Host()->GetSessionKey()) << n;
        EXPECT_FALSE(session->GetRelayManager()->IsRelayed(1) || session->GetRelayManager()->IsRelayed(2)) << n;
    }
    // The two joiners hold a direct link to each other.
    FNetSession* first = Session(1);
    const int32_t other = Session(2)->GetLocalPlayerID();
    ASSERT_NE(first->FindPlayer(other), nullptr);
    // A connection id above 0 is a link of its own to that player.
    EXPECT_GT(first->FindPlayer(other)->m_iConnectionID, 0);
    EXPECT_TRUE(Saw(1, "registered"));
    EXPECT_TRUE(Saw(2, "registered"));

    // Chat between the joiners arrives with the real speaker.
    NetChat chat(first->GetLocalPlayerID(), "hello", kChatTargetAll, -1);
    first->BroadcastMessage(chat, true);
    // The event holds speaker, target, target player and text. With speaker 1 it reads "chat 1 -2
    // -1 hello", and it must reach both the host and the other joiner.
    const std::string line = "chat " + std::to_string(first->GetLocalPlayerID()) + " -2 -1 hello";
    EXPECT_TRUE(PumpUntil([&] { return Saw(0, line) && Saw(2, line); }));
}

TEST_F(Loopback, DeniedPairIsRelayedThroughTheHost)
{
    // Names the two player ids that may not link directly. It has to be in force before the
    // joiners connect, as they would otherwise link at once.
    setenv("AUREVANT_NET_DENY", "1-2", 1);
    Netlace::ReloadTransportSettings();
    NetTest::LogCapture log;
    Join();
    Join();
    const bool meshed = PumpUntil([&] { return AllMeshed(3); });
    // The captured log is printed only on failure, to show where the mesh stopped.
    if (!meshed)
        for (const auto& l : NetTest::LogCapture::Lines())
            std::fprintf(stderr, "%s", l.c_str());
    ASSERT_TRUE(meshed);
    FNetSession* first = Session(1);
    FNetSession* second = Session(2);
    // The denied pair, the chat and its expected event all use the literal ids 1 and 2, so the
    // test stops here if they were given out otherwise.
    ASSERT_EQ(first->GetLocalPlayerID(), 1);
    ASSERT_EQ(second->GetLocalPlayerID(), 2);
    EXPECT_TRUE(first->GetRelayManager()->IsRelayed(2));
    EXPECT_TRUE(second->GetRelayManager()->IsRelayed(1));

    NetChat chat(2, "via host", kChatTargetPlayer, 1);
    // Player 2 has no link to player 1, so this arrives only if the host passes it on, still with
    // 2 as the speaker.
    second->SendToPlayer(chat, 1, true);
    EXPECT_TRUE(PumpUntil([&] { return Saw(1, "chat 2 -4 1 via host"); }));
    // A relayed player is as far as the host.
    EXPECT_GE(first->GetPingTime(2), 0);
    EXPECT_EQ(first->GetPingTime(2), first->GetPingTime(0));
}

TEST_F(Loopback, SessionStatesAndPingTimesFollowTheLinks)
{
    // Added without joining, to look at a session that has no seat yet.
    FNetSession* joiner = AddSession();
    EXPECT_FALSE(joiner->IsActive()) << "not seated yet";
    EXPECT_TRUE(Host()->IsActive());
    ASSERT_EQ(joiner->Join(Host()->GetPrivateAddress()), 2);
    ASSERT_TRUE(PumpUntil([&] { return AllMeshed(2); }));
    EXPECT_TRUE(joiner->IsActive());
    EXPECT_FALSE(joiner->IsClosing() || joiner->IsInCloseState());
    // One row for each kind of question: a player's ping to itself is exactly 0, to another known
    // player 0 or more, and to an unknown id such as 5 or -1 it is -1. Loop-back can be too quick
    // to measure, so 0 is allowed for the others as well.
    const struct
    {
        FNetSession* session;
        int32_t player;
        bool known;
        bool zero;
    } pings[] = {
        {Host(), 0, true, true},  {Host(), 1, true, false},  {joiner, 1, true, true},
        {joiner, 0, true, false}, {Host(), 5, false, false}, {joiner, -1, false, false},
    };
    for (const auto& entry : pings)
    {
        const int32_t ping = entry.session->GetPingTime(entry.player);
        if (!entry.known)
            EXPECT_EQ(ping, -1) << entry.player;
        else if (entry.zero)
            EXPECT_EQ(ping, 0) << entry.player;
        else
            EXPECT_GE(ping, 0) << entry.player;
    }

    // Kicked: closing at once, closed once the host has let go of it.
    Host()->SendKicked(1, kNetKickHost);
    // Closing and closed are waited for in turn, because the joiner abandons first and reaches its
    // close state only after more servicing.
    ASSERT_TRUE(PumpUntil([&] { return joiner->HasAbandoned(); }));
    EXPECT_TRUE(joiner->IsClosing());
    EXPECT_FALSE(joiner->IsActive());
    EXPECT_TRUE(PumpUntil([&] { return joiner->IsInCloseState(); }));
    // The kick ends the joiner's session alone; the host's own state must not change.
    EXPECT_FALSE(Host()->IsClosing() || Host()->IsInCloseState());
    EXPECT_TRUE(Host()->IsActive());
}

// Follows one session through launch, a late join with its snapshot, a kick and a version
// mismatch. The steps build on each other: the ids 0, 1 and 2 come from the order of joining.
TEST_F(Loopback, KickVersionMismatchAndLaunchWithALateSnapshot)
{
    Join();
    ASSERT_TRUE(PumpUntil([&] { return AllMeshed(2); }));

    // Validation has to be started before it can be checked. The launch itself reaches the joiner
    // by message, so both sides are pumped for.
    Host()->StartLaunchValidation();
    EXPECT_TRUE(Host()->CheckLaunchValidation());
    ASSERT_TRUE(PumpUntil([&] { return Session(1)->IsLaunched() && Host()->IsLaunched(); }));

    // A late joiner asks for the game and gets 1 MiB in chunks.
    FNetSession* late = Join();
    ASSERT_TRUE(PumpUntil([&] { return AllMeshed(3); }));
    NetSnapshotRequest request;
    late->SendToPlayer(request, Host()->GetLocalPlayerID(), true);
    // The late joiner is player 2. Its request must have marked it as pending on the host before
    // the data is handed over.
    ASSERT_TRUE(PumpUntil([&] { return Host()->FindPlayer(2)->m_bSnapshotPending && Saw(0, "status 2"); }));
    std::vector<uint8_t> snapshot(1 << 20);
    // Multiplying by 7 and keeping the low byte gives 0, 7, 14 and so on, running through all 256
    // values before it repeats.
    for (size_t i = 0; i < snapshot.size(); ++i)
        snapshot[i] = static_cast<uint8_t>(i * 7);
    // Plays the application's part: it delivers the game that the host then sends on. The size, 1
    // << 20, is the 1048576 in the expected event.
    Host()->OnSnapshotReceived(snapshot.data(), static_cast<uint32_t>(snapshot.size()), 0);
    EXPECT_TRUE(PumpUntil([&] { return Saw(2, "snapshot 1048576 0"); }, 4.0));
    NetSnapshotProcessed processed(2, false);
    late->BroadcastMessage(processed, true);
    EXPECT_TRUE(PumpUntil([&] { return Saw(0, "processed 2 first"); }));

    // A kick for the host's reason: the kicked machine leaves, the others drop it.
    Host()->SendKicked(1, kNetKickHost);
    // The kicked session still exists and can be asked for its reason; only its part in the game
    // has ended. The late joiner must have removed player 1 as well.
    EXPECT_TRUE(PumpUntil([&] { return Session(1)->HasAbandoned() && !late->FindPlayer(1); }));
    EXPECT_EQ(Session(1)->GetAbandonReason(), kNetKickHost);

    // A joiner of another build is kicked with reason 7.
    FNetSession* other = Join();
    // The version is one setting for the whole process. It is changed only after the earlier
    // players have registered and the new one has its id and knows player 2.
    ASSERT_TRUE(PumpUntil([&] { return other->GetLocalPlayerID() >= 0 && other->FindPlayer(2); }));
    // A trailing blank is enough to count as another build.
    NetRegister::SetVersion("1.0 ");
    ASSERT_TRUE(PumpUntil([&] { return other->HasAbandoned(); }));
    EXPECT_EQ(other->GetAbandonReason(), kNetKickVersionMismatch);
}

// Takes the host away from a full mesh. The joiners must agree on a successor by themselves, keep
// the session and obey the new host.
TEST_F(Loopback, VanishedHostIsReplacedByTheLowestRemainingId)
{
    Join();
    Join();
    ASSERT_TRUE(PumpUntil([&] { return AllMeshed(3); }));
    // From here on Session(0) and Host() give null, so the rest of the test uses sessions 1 and 2
    // only.
    m_manager.DestroySession(m_sessionIDs[0]);
    // Both must settle on player 1, the lower of the remaining ids 1 and 2. One machine's view
    // alone would not show that they agree.
    ASSERT_TRUE(PumpUntil([&] { return Session(1)->GetHostPlayerID() == 1 && Session(2)->GetHostPlayerID() == 1; }));
    EXPECT_TRUE(Session(1)->IsHost());
    EXPECT_FALSE(Session(2)->IsHost());
    EXPECT_EQ(Session(2)->GetPlayerManager()->GetPlayerCount(), 2u);
    // New host first, then the old one.
    EXPECT_TRUE(Saw(2, "host 1 0"));
    EXPECT_FALSE(Session(1)->HasAbandoned() || Session(2)->HasAbandoned());

    // The new host runs the session: a kick from it is obeyed.
    Session(1)->SendKicked(2, kNetKickHost);
    EXPECT_TRUE(PumpUntil([&] { return Session(2)->HasAbandoned(); }));
    EXPECT_TRUE(PumpUntil([&] { return Saw(1, "last"); })) << "the new host is alone";
}

// A peer that speaks the transport but not the protocol.
class RawPeer final : public FNetLinkListener
{
public:
    // The link calls back into this object by reference, so a peer must stay at its address. Tests
    // with many peers therefore hold them by unique_ptr.
    RawPeer() : m_link(*this) {}
    void OnLinkUp(int32_t id) override { m_up = id; }
    // Hellos are ignored: the tests watch only for links coming up, packets and closing.
    void OnLinkHello(int32_t, const uint8_t*, size_t) override {}
    void OnLinkPacket(int32_t, const uint8_t*, uint32_t, bool) override { ++m_packets; }
    void OnLinkClosed(int32_t, bool) override { m_closed = true; }
    FNetLinkFactoryENet m_link;
    // The link id to send on, -1 until the link is up. It keeps its value after closing, so a live
    // link needs m_up > 0 and m_closed still false.
    int32_t m_up = -1;
    int m_packets = 0;
    bool m_closed = false;
};

// Each bad text must be turned down by Connect itself, with -1 and one log line.
TEST(LinkAddresses, OnlyIPv4TextsWithAPortAreDialled)
{
    RawPeer peer;
    ASSERT_TRUE(peer.m_link.Start("127.0.0.1", 0));
    NetTest::LogCapture log;
    for (const std::string& bad : {std::string("example.org:80"), std::string("127.0.0.1"), std::string("127.0.0.1:0"),
                                   std::string("0.0.0.0:5"), "127.0.0.1:" + std::string(70, '1'), std::string()})
        EXPECT_EQ(peer.m_link.Connect(bad, std::string()), -1) << bad;
    EXPECT_EQ(log.CountContaining("not an IPv4 address with a port"), 6u);
    // Connect returns its link id without waiting for an answer, so nothing has to listen on port
    // 9.
    EXPECT_GT(peer.m_link.Connect("127.0.0.1:9", std::string()), 0);
    EXPECT_FALSE(peer.m_link.Start("127.0.0.1", 0)) << "one ENet host per transport";
}

// A snapshot's speed between processes of one machine rests on the links' datagram size:
// ENet sizes a link when it is reset, so a host setting made after creation went unused.
TEST(LinkAddresses, LoopbackLinksAgreeOnTheLargestDatagramAndCarryWholeChunks)
{
    // Two bare transports without sessions, so the datagram size is tested apart from the session
    // protocol.
    RawPeer receiver, sender;
    ASSERT_TRUE(receiver.m_link.Start("127.0.0.1", 0));
    ASSERT_TRUE(sender.m_link.Start("127.0.0.1", 0));
    // The receiver started with port 0, so the port it was given has to be asked for.
    sender.m_link.Connect("127.0.0.1:" + std::to_string(receiver.m_link.GetPort()), NetHello::Write(nullptr, {}));
    // A full chunk of the default size, the largest piece a snapshot is cut into by default.
    const std::vector<uint8_t> chunk(kDefaultNetChunkSize, 0x5a);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool sent = false;
    // There is no fixture here to pump, so both ends are serviced by hand, with a deadline in case
    // packets never arrive.
    while (receiver.m_packets < 3 && std::chrono::steady_clock::now() < deadline)
    {
        sender.m_link.Service();
        receiver.m_link.Service();
        // Sending needs the link id, which exists only once the link is up. The flag keeps later
        // passes from sending the three chunks again.
        if (sender.m_up > 0 && !sent)
        {
            for (int i = 0; i < 3; ++i)
                sender.m_link.Send(sender.m_up, chunk.data(), static_cast<uint32_t>(chunk.size()), true);
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(receiver.m_packets, 3);
    ASSERT_GT(sender.m_up, 0);
    EXPECT_EQ(sender.m_link.GetLinkMtu(sender.m_up), 4096u);
    // The receiver's first link has id 1.
    EXPECT_EQ(receiver.m_link.GetLinkMtu(1), 4096u) << "the accepting side takes the offered size";
    // An unknown link gives 0 rather than some default size.
    EXPECT_EQ(sender.m_link.GetLinkMtu(999), 0u);
}

TEST_F(Loopback, AtMostEightLinksWaitForTheirJoinRecord)
{
    // Ten peers connect with an empty hello and never send a join record. Eight may wait, so 10 -
    // 8 = 2 must be closed.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 10; ++i)
    {
        silent.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(silent.back()->m_link.Start("127.0.0.1", 0));
        silent.back()->m_link.Connect(Host()->GetPrivateAddress(), std::string());
    }
    auto serviceAll = [&] {
        for (auto& peer : silent)
            peer->m_link.Service();
    };
    // Adds up the true answers of a test over all peers, each true counting as 1.
    auto count = [&](auto test) {
        size_t n = 0;
        for (auto& peer : silent)
            n += test(*peer);
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] {
        serviceAll();
        return count([](RawPeer& p) { return p.m_closed; }) == 2;
    }));
    // The closed peers may have been up for a moment, so being up is not enough to count as
    // waiting.
    EXPECT_EQ(count([](RawPeer& p) { return p.m_up > 0 && !p.m_closed; }), 8u);
}

TEST_F(Loopback, SilentLinkIsClosedAfterItsWaitForAJoinRecord)
{
    // Shortens the wait to 150 ms, so the closing falls well within PumpUntil's 3 seconds.
    setenv("AUREVANT_NET_JOIN_RECORD_MS", "150", 1);
    Netlace::ReloadTransportSettings();
    NetTest::LogCapture log;
    RawPeer silent;
    ASSERT_TRUE(silent.m_link.Start("127.0.0.1", 0));
    silent.m_link.Connect(Host()->GetPrivateAddress(), std::string());
    // The raw peer belongs to no session, so it must be serviced here or it would never notice
    // that its link was closed.
    EXPECT_TRUE(PumpUntil([&] {
        silent.m_link.Service();
        return silent.m_closed;
    }));
    // The log gives one decimal, so the 150 ms show as 0.1 s.
    EXPECT_EQ(log.CountContaining("no join record within 0.1 s"), 1u);
    unsetenv("AUREVANT_NET_JOIN_RECORD_MS");
}

TEST_F(Loopback, HostAsksTheApplicationForASnapshotOnceASecond)
{
    Join();
    ASSERT_TRUE(PumpUntil([&] { return AllMeshed(2); }));
    Host()->StartLaunchValidation();
    ASSERT_TRUE(Host()->CheckLaunchValidation());
    ASSERT_TRUE(PumpUntil([&] { return Session(1)->IsLaunched(); }));
    NetTest::LogCapture log;
    // Set by hand in place of a snapshot request, so only the host's own asking is tested.
    Host()->FindPlayer(1)->m_bSnapshotPending = true; // a player that needs the game
    // The condition is never true, so this services the sessions for the full 0.3 seconds. That is
    // many updates but less than the one-second interval, so exactly one request may be logged.
    PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(log.CountContaining("Requesting snapshot data from the app."), 1u);
    EXPECT_EQ(log.CountContaining("Failed to request snapshot from app"), 1u) << "the default answer is no";
}

// Runs a table of misbehaving peers against one host, one after the other. After each the host
// must still be player 0, and at the end no half message may remain and an ordinary joiner must
// get in.
TEST_F(Loopback, HostilePeersAreDroppedAndTheSessionGoesOn)
{
    NetTest::LogCapture log;
    struct Case
    {
        const char* name;
        std::function<void(RawPeer&)> act;
        // Whether the host is expected to close the link. If false, the peer leaves by itself when
        // its case ends.
        bool closedByHost;
    };
    const std::string hello = NetHello::Write(nullptr, {});
    // Sends a valid, empty join record by hand. The peers connect with an empty text so that each
    // case decides what its first record is.
    auto sendHello = [&](RawPeer& peer) {
        peer.m_link.SendOnRecordChannel(peer.m_up, reinterpret_cast<const uint8_t*>(hello.data()),
                                        static_cast<uint32_t>(hello.size()));
    };
    auto sendBytes = [](RawPeer& peer, std::vector<uint8_t> bytes) {
        peer.m_link.Send(peer.m_up, bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    };
    const std::vector<Case> cases = {
        {"lying join-data length",
         [&](RawPeer& peer) {
             std::string lying = hello;
             // Changes one byte, at offset 76, of an otherwise valid record. The length it states
             // is then larger than the data that follows.
             lying[4 + 4 + 68] = static_cast<char>(0xFF);
             peer.m_link.SendOnRecordChannel(peer.m_up, reinterpret_cast<const uint8_t*>(lying.data()),
                                             static_cast<uint32_t>(lying.size()));
         },
         true},
        {"two join records",
         [&](RawPeer& peer) {
             // The first record is accepted and makes the peer a joiner; the second one must close
             // the link.
             sendHello(peer);
             sendHello(peer);
         },
         true},
        {"truncated, forged welcome, replayed chunks, huge count",
         [&](RawPeer& peer) {
             sendHello(peer);
             // Three bytes, fewer than a message header needs.
             sendBytes(peer, {0xE9, 0x03, 0x00});
             // A welcome is the host's message to a joiner. Here a joiner sends it to the host,
             // which must not take on the player id in it.
             NetWelcome forged(1, 2, 5, 0);
             sendBytes(peer, NetTest::SerializeToBytes(forged));
             NetEndTurn turn(3);
             auto replayed = NetTest::SerializeToBytes(turn);
             // The same bytes twice, so the second copy repeats a chunk that was already taken.
             sendBytes(peer, replayed);
             sendBytes(peer, replayed);
             auto huge = NetTest::SerializeToBytes(forged);
             // Claims the largest chunk count 32 bits can hold, to show that memory is not set
             // aside on the sender's word.
             NetTest::PatchChunkCount(huge, 0xFFFFFFFFu);
             sendBytes(peer, huge);
         },
         true},
        {"vanishes during a reassembly",
         [&](RawPeer& peer) {
             sendHello(peer);
             NetMessageBundle big;
             // Of the serialized 4000-byte bundle only the first 1450 bytes are sent, so the host
             // is left with a reassembly that cannot finish.
             big.m_bytes.assign(4000, 1);
             auto bytes = NetTest::SerializeToBytes(big);
             bytes.resize(1450);
             sendBytes(peer, bytes);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lives for one case only. Its destruction at the end of the pass is what makes the last
        // peer vanish in the middle of its message.
        RawPeer peer;
        ASSERT_TRUE(peer.m_link.Start("127.0.0.1", 0));
        ASSERT_GT(peer.m_link.Connect(Host()->GetPrivateAddress(), std::string()), 0);
        ASSERT_TRUE(PumpUntil([&] {
            peer.m_link.Service();
            return peer.m_up > 0;
        }));
        c.act(peer);
        // Where no close is expected, the wait only gives the cut message up to a second to reach
        // the host before the peer is destroyed. Its result is not checked.
        if (c.closedByHost)
            EXPECT_TRUE(PumpUntil([&] {
                peer.m_link.Service();
                return peer.m_closed;
            }));
        else
            PumpUntil(
                [&] {
                    peer.m_link.Service();
                    return FNetMessage::GetReassemblyCount() > 0;
                },
                1.0);
        // Had the forged welcome been obeyed, the host would now have another player id.
        EXPECT_EQ(Host()->GetLocalPlayerID(), 0) << "the host is still itself";
    }
    // Every forged welcome was refused and the half message is gone with its link.
    EXPECT_TRUE(PumpUntil([&] { return FNetMessage::GetReassemblyCount() == 0; }, 2.0));
    EXPECT_GE(log.CountContaining("malformed join record"), 1u);
    EXPECT_GE(log.CountContaining("a second join record"), 1u);
    EXPECT_GE(log.CountContaining("Bad Message!"), 1u);

    // A real joiner still gets in.
    Join();
    // Raw peers that sent a valid join record came before this joiner, so any id is accepted.
    EXPECT_TRUE(PumpUntil([&] { return Session(1)->GetLocalPlayerID() >= 0; }));
}
// A scripted flood: bad messages from a joined peer, packets before a join record and
// connects past the waiting limit. The host's logs grow by the first few lines of each
// kind; the rest is counted in one line per kind and interval, also while it goes on.
TEST_F(Loopback, AFloodOfHostilePacketsAddsABoundedNumberOfLogLines)
{
    NetTest::LogCapture log;
    auto connect = [&](RawPeer& peer) {
        ASSERT_TRUE(peer.m_link.Start("127.0.0.1", 0));
        ASSERT_GT(peer.m_link.Connect(Host()->GetPrivateAddress(), std::string()), 0);
    };
    // Only queues the packets. They travel when the peer and the host are serviced afterwards.
    auto flood = [](RawPeer& peer, const std::vector<uint8_t>& bytes, int count) {
        for (int i = 0; i < count; ++i)
            peer.m_link.Send(peer.m_up, bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    };
    const std::vector<uint8_t> cut = {0xE9, 0x03, 0x00}; // shorter than a message header
    const std::string hello = NetHello::Write(nullptr, {});

    // Two peers for two kinds of log line: joined sends its join record, so its short packets
    // count as bad messages; early never does, so the same bytes count as early packets.
    RawPeer joined, early;
    connect(joined);
    connect(early);
    ASSERT_TRUE(PumpUntil([&] {
        joined.m_link.Service();
        early.m_link.Service();
        return joined.m_up > 0 && early.m_up > 0;
    }));
    joined.m_link.SendOnRecordChannel(joined.m_up, reinterpret_cast<const uint8_t*>(hello.data()),
                                      static_cast<uint32_t>(hello.size()));
    auto serviceBoth = [&] {
        joined.m_link.Service();
        early.m_link.Service();
    };
    ASSERT_TRUE(PumpUntil([&] {
        serviceBoth();
        // Two players are the host and joined; early has a link but no seat.
        return Host()->GetPlayerManager()->GetPlayerCount() == 2;
    }));
    // Different amounts, so a packet counted under the wrong kind would show.
    flood(joined, cut, 1000);
    flood(early, cut, 2000);
    EXPECT_TRUE(PumpUntil([&] {
        serviceBoth();
        // The counters include the packets whose lines were written in full, so they must reach
        // the amounts sent exactly.
        return NetLog::CountRepeated(NetLog::Repeated::BadMessage) == 1000 &&
               NetLog::CountRepeated(NetLog::Repeated::EarlyPacket) == 2000;
    }));
    // 'early' waits for its join record: seven more links may wait, the rest is refused.
    std::vector<std::unique_ptr<RawPeer>> crowd;
    for (int i = 0; i < 20; ++i)
    {
        crowd.push_back(std::make_unique<RawPeer>());
        connect(*crowd.back());
    }
    auto closed = [&] {
        size_t n = 0;
        for (auto& peer : crowd)
            n += peer->m_closed;
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] {
        // joined and early are serviced along with the crowd. If early's link were lost, its
        // waiting place would be free and the expected 13 = 20 - 7 would no longer hold.
        serviceBoth();
        for (auto& peer : crowd)
            peer->m_link.Service();
        return closed() == 13;
    }));

    size_t lines = 0;
    for (const std::string& line : NetTest::LogCapture::Lines())
        lines += line.find("Network transport bound to") == std::string::npos; // the peers' own
    // Three kinds of line, each with its first lines and one count, plus 10 for ordinary messages.
    // With five first lines that is 3 * 6 + 10 = 28, against 3000 packets and 13 refusals.
    EXPECT_LE(lines, 3 * (NetLog::kRepeatedFirstLines + 1) + 10);
    EXPECT_EQ(log.CountContaining("Bad Message!"), NetLog::kRepeatedFirstLines);
    EXPECT_EQ(log.CountContaining("no join record yet"), NetLog::kRepeatedFirstLines);
    EXPECT_EQ(log.CountContaining("Refusing a connection"), NetLog::kRepeatedFirstLines);

    // The interval ends with one count per kind.
    const double now = Platform::GetSeconds();
    // The time is passed in, so the interval ends at once without waiting for it.
    NetLog::FlushRepeated(now + NetLog::kRepeatedIntervalSeconds);
    // Five lines were written in full, so the count holds the rest: 1000 - 5 = 995, and likewise
    // 2000 - 5 = 1995 and 13 - 5 = 8 below.
    EXPECT_EQ(log.CountContaining(" 995 more bad messages in the last "), 1u);
    EXPECT_EQ(log.CountContaining(" 1995 more packets dropped before a join record in the last "), 1u);
    EXPECT_EQ(log.CountContaining(" 8 more connections refused while links waited for their join record"), 1u);

    // While the flood goes on, its lines are only counted.
    flood(early, cut, 500);
    EXPECT_TRUE(PumpUntil([&] {
        serviceBoth();
        return NetLog::CountRepeated(NetLog::Repeated::EarlyPacket) == 500;
    }));
    // The capture covers the whole test, so an unchanged number means that the second flood added
    // no lines of its own.
    EXPECT_EQ(log.CountContaining("no join record yet"), NetLog::kRepeatedFirstLines);
    NetLog::FlushRepeated(now + 2 * NetLog::kRepeatedIntervalSeconds);
    EXPECT_EQ(log.CountContaining(" 500 more packets dropped before a join record in the last "), 1u);
    // A quiet interval gives the allowance back.
    NetLog::FlushRepeated(now + 3 * NetLog::kRepeatedIntervalSeconds);
    // Nothing was sent since the last flush, so this third one closes a quiet interval and the
    // counter stays at 0.
    EXPECT_EQ(NetLog::CountRepeated(NetLog::Repeated::EarlyPacket), 0u);
}
} // namespace TransportTests
