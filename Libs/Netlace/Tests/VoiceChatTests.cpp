// Voice between players: the local player's voice goes out as one unreliable NetVoice
// source to whoever may hear it, and arrives at the other machine's sink unless muted there.
#include "Netlace/FNetVoiceBase.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Netlace/Transport/FNetTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VoiceChatTests
{
// NetVoice's ID on the wire, where it goes low byte first as F0 03. VoiceLinks tells voice from
// other traffic by this number alone, so it has to match what NetVoice serializes.
constexpr uint32_t kVoiceMessageID = 1008;

// Keeps each OnVoice call as one line of sender, source, flag and bytes, so a delivery compares
// with a single string: "2 2 7 hello" is player 2, source 2, flag 7. The text is built from
// pointer and length because the bytes carry no terminator.
class RecordingVoiceSink final : public FNetVoiceSink
{
public:
    void OnVoice(int32_t sender, uint16_t source, uint8_t flag, const uint8_t* data, uint16_t length) override
    {
        m_heard.push_back(std::to_string(sender) + " " + std::to_string(source) + " " + std::to_string(flag) + " " +
                          std::string(reinterpret_cast<const char*>(data), length));
    }
    std::vector<std::string> m_heard;
};

// Starts from the default setup, which gives a session no voice component, and turns on the one
// flag that makes ApplySetup give it one.
FSessionSetup VoiceSetup()
{
    FSessionSetup setup;
    setup.m_bVoiceChat = 1;
    return setup;
}

// This machine is player 2, a client with voice chat; the host is player 1; 3 and 4 are
// other clients.
class VoiceChat : public ::testing::Test
{
protected:
    // The setup is applied before the first call of Voice(), which dereferences a pointer that is
    // null until then. The local player sits on connection 0, and each remote player's link is its
    // ID plus 100, so player 3 is link 103. The local state is left as wanted and not muted, so a
    // test that changes nothing can send.
    VoiceChat() : f(false)
    {
        f.Players().AddPlayer(0, nullptr, 2);
        f.AddRemote(1);
        f.AddRemote(3);
        f.AddRemote(4);
        f.Players().m_iHostPlayerID = 1;
        f.m_pSession->ApplySetup(VoiceSetup());
        Voice().SetLocalState(true, false);
        Voice().SetSink(&m_sink);
    }
    FNetVoiceBase& Voice() { return *f.m_pSession->GetVoice(); }
    // The links a voice message went out on, each checked unreliable.
    std::set<int32_t> VoiceLinks() const
    {
        std::set<int32_t> links;
        for (const auto& packet : f.m_observer.m_packets)
        {
            // The shift binds tighter than the or, so F0 03 reads as 0xF0 | 0x300 = 1008. The size
            // is tested first, so a short packet is passed over before its bytes are indexed.
            if (packet.m_bytes.size() < 4 || (packet.m_bytes[0] | packet.m_bytes[1] << 8) != kVoiceMessageID)
                continue;
            EXPECT_FALSE(packet.m_bReliable) << packet.m_iConnectionID;
            // Two packets on one link count once: the result says who was reached, not how often.
            links.insert(packet.m_iConnectionID);
        }
        return links;
    }
    NetTest::SessionFixture f;
    RecordingVoiceSink m_sink;
};

TEST_F(VoiceChat, OnlyASessionSetUpForVoiceHasTheComponent)
{
    NetTest::LogCapture log;
    FNetSession* plain = f.m_manager.FindNetSession(f.m_manager.CreateSession(new NetTest::RecordingCallbacks()));
    EXPECT_EQ(plain->GetVoice(), nullptr);
    plain->ApplySetup(FSessionSetup());
    EXPECT_EQ(plain->GetVoice(), nullptr);
    EXPECT_NE(f.m_pSession->GetVoice(), nullptr);
    // The default setup must not have logged the line, so the single one counted below belongs to
    // the secure setup.
    EXPECT_EQ(log.CountContaining("secure session"), 0u);

    // A secure session cannot be had: the session says so rather than pass for one.
    FSessionSetup secure;
    secure.m_bSecureSession = 1;
    plain->ApplySetup(secure);
    EXPECT_FALSE(plain->HasSecureSession());
    EXPECT_EQ(log.CountContaining(" A secure session was asked for; none is built, so peers are not authenticated\r\n"),
              1u);
    f.m_manager.DestroySession(plain->m_iSessionID);
}

TEST_F(VoiceChat, TheLocalVoiceReachesWhoeverMayHearIt)
{
    // Where links is empty, SendVoice must answer false as well. Target 9 is no player here, and
    // the voice then goes to nobody rather than falling back to everyone.
    const struct
    {
        const char* name;
        std::function<void(FNetVoiceBase&, NetTest::RecordingCallbacks&)> arrange;
        std::set<int32_t> links;
    } cases[] = {
        {"everyone", [](FNetVoiceBase&, NetTest::RecordingCallbacks&) {}, {101, 103, 104}},
        {"one target", [](FNetVoiceBase& v, NetTest::RecordingCallbacks&) { v.SetTarget(3); }, {103}},
        {"a target that left", [](FNetVoiceBase& v, NetTest::RecordingCallbacks&) { v.SetTarget(9); }, {}},
        {"one left out", [](FNetVoiceBase& v, NetTest::RecordingCallbacks&) { v.SetExcluded(4, true); }, {101, 103}},
        {"the team only",
         [](FNetVoiceBase& v, NetTest::RecordingCallbacks& c) {
             // Player 1 is on team 0 against the local team 1, so link 101 drops out. Players 3
             // and 4 have no entry in m_teams and are still reached.
             c.m_iTeam = 1;
             c.m_teams[1] = 0;
             v.SetTeamOnly(true);
         },
         {103, 104}},
        {"voice chat not wanted",
         [](FNetVoiceBase& v, NetTest::RecordingCallbacks&) { v.SetLocalState(false, false); },
         {}},
        {"the local player muted",
         [](FNetVoiceBase& v, NetTest::RecordingCallbacks&) { v.SetLocalState(true, true); },
         {}},
    };
    for (const auto& c : cases)
    {
        f.m_pSession->ApplySetup(VoiceSetup()); // keeps the component it has
        FNetVoiceBase& voice = Voice();
        // The component lives on from case to case, so everything a case may have set is put back
        // first. Target -1 singles out nobody; without it the target 9 of the third case would
        // silence the ones after it. The recorded packets are emptied too, or links of an earlier
        // case would be counted again.
        voice.SetLocalState(true, false);
        voice.SetTarget(-1);
        voice.SetExcluded(4, false);
        voice.SetTeamOnly(false);
        f.m_pCallbacks->m_iTeam = -1;
        f.m_pCallbacks->m_teams.clear();
        f.m_observer.m_packets.clear();
        c.arrange(voice, *f.m_pCallbacks);
        const uint8_t bytes[3] = {'a', 'b', 'c'};
        EXPECT_EQ(voice.SendVoice(bytes, 3), !c.links.empty()) << c.name;
        EXPECT_EQ(VoiceLinks(), c.links) << c.name;
    }
    EXPECT_TRUE(m_sink.m_heard.empty()) << "the local player's voice stays out without loopback";
}

TEST_F(VoiceChat, VoiceArrivesAtTheOtherMachineUnlessItsSpeakerIsMuted)
{
    // Player 3's machine, with voice chat, hears player 2 over link 102.
    auto* callbacks = new NetTest::RecordingCallbacks();
    FNetSession* listener = f.m_manager.FindNetSession(f.m_manager.CreateSession(callbacks));
    listener->SetSendObserver(&f.m_observer);
    listener->GetPlayerManager()->AddPlayer(0, nullptr, 3);
    listener->GetPlayerManager()->AddPlayer(101, nullptr, 1);
    listener->GetPlayerManager()->AddPlayer(102, nullptr, 2);
    listener->GetPlayerManager()->m_iHostPlayerID = 1;
    listener->ApplySetup(VoiceSetup());
    RecordingVoiceSink heard;
    listener->GetVoice()->SetSink(&heard);
    // Stands in for the network. What player 2 sends on link 103 enters the listener as link 102,
    // because each side names the link after the player at the other end. Both sessions report to
    // the same observer, hence the filter on 103.
    const auto deliver = [&] {
        for (const auto& packet : f.m_observer.m_packets)
            if (packet.m_iConnectionID == 103)
                listener->ReceivePacket(packet.m_bytes.data(), static_cast<uint32_t>(packet.m_bytes.size()), 102,
                                        packet.m_bReliable);
        // Emptied so that the next deliver does not hand over the same packets again.
        f.m_observer.m_packets.clear();
    };

    const uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(Voice().SendVoice(hello, 5, 7));
    deliver();
    EXPECT_EQ(heard.m_heard, std::vector<std::string>{"2 2 7 hello"});

    // Player 3 mutes player 2 here: nothing more of 2 is played, and others still are.
    listener->SetPlayerMuted(2, true);
    // The sender has heard nothing of the mute, so SendVoice still answers true; the listener
    // drops the voice on arrival and its count stays at one.
    ASSERT_TRUE(Voice().SendVoice(hello, 5));
    deliver();
    EXPECT_EQ(heard.m_heard.size(), 1u);
    // One source takes one entry in each array. Length 2 cuts the five bytes of hello down to
    // "he", which gives "1 1 0 he".
    const uint16_t source = 1;
    const uint8_t flag = 0;
    const uint16_t length = 2;
    const uint8_t* data = hello;
    NetVoice fromHost(1, &source, &flag, &length, &data, 0, 0.0);
    const auto bytes = NetTest::SerializeToBytes(fromHost);
    listener->ReceivePacket(bytes.data(), static_cast<uint32_t>(bytes.size()), 101, false);
    EXPECT_EQ(heard.m_heard.back(), "1 1 0 he");

    // A player's NetMuted mutes it on the receiving machine; its own does not.
    NetMuted muted(true);
    // The message carries only a bool; whom it mutes follows from the link it came in on, here 103
    // for player 3.
    f.ReceiveFrom(103, muted);
    EXPECT_TRUE(Voice().IsPlayerMuted(3));
    NetMuted own(true);
    own.m_iConnectionID = 0; // the loopback link: from this machine's own player
    f.m_pSession->ReceiveMessage(own, true);
    EXPECT_FALSE(Voice().IsPlayerMuted(2));
    // The listener's voice component was given a pointer to heard, a local of this test, so the
    // session is destroyed before heard goes out of scope.
    f.m_manager.DestroySession(listener->m_iSessionID);
}

// A transport that goes nowhere: it only makes the session one with a transport.
class SilentTransport final : public FNetTransport
{
public:
    int32_t Connect(const std::string&, const std::string&) override { return -1; }
    void Send(int32_t, const uint8_t*, uint32_t, bool) override {}
    void Disconnect(int32_t) override {}
    std::string GetPrivateAddress() const override { return "127.0.0.1:1"; }
    std::string GetRemoteAddress(int32_t) const override { return {}; }
    void Service() override {}
};

TEST_F(VoiceChat, TheApplicationsAnswersAtRegistrationDecideWhetherVoiceGoesOut)
{
    // Only a transport, a wish for voice and no mute together let voice out. The last case has the
    // second and third, so the absent transport alone must keep it silent.
    const struct
    {
        const char* name;
        bool transport, wanted, muted, sends;
    } cases[] = {
        {"wanted", true, true, false, true},
        {"wanted but muted", true, true, true, false},
        {"not wanted", true, false, false, false},
        {"no transport: the answers are not asked", false, true, false, false},
    };
    for (const auto& c : cases)
    {
        // Clears the wanted state set by the constructor or an earlier case; otherwise the first
        // case would send even if registration never read the answers.
        Voice().SetLocalState(false, false);
        f.m_pSession->SetTransport(c.transport ? std::make_unique<SilentTransport>() : nullptr);
        f.m_pCallbacks->m_bVoiceWanted = c.wanted;
        f.m_pCallbacks->m_bVoiceMuted = c.muted;
        // Registering the local player is the moment the callbacks are asked, so transport and
        // answers are in place beforehand.
        f.m_pSession->OnAppRegister(2, false);
        const uint8_t bytes[1] = {'x'};
        EXPECT_EQ(Voice().SendVoice(bytes, 1), c.sends) << c.name;
    }
    f.m_pSession->SetTransport(nullptr);
}

TEST_F(VoiceChat, LoopbackLetsTheLocalVoiceBack)
{
    const uint8_t bytes[2] = {'m', 'e'};
    // The voice is at the sink once SendVoice returns, with no packet delivered by the test.
    // Player 2 is both sender and source, and the flag left out of the call arrives as 0.
    Voice().m_bLoopback = 1;
    ASSERT_TRUE(Voice().SendVoice(bytes, 2));
    EXPECT_EQ(m_sink.m_heard, std::vector<std::string>{"2 2 0 me"});
}
} // namespace VoiceChatTests
