#include "Store/Steam.h"

#include "Platform/StandInTrace.h"
#include "Store/ServiceLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
class Listener
{
public:
    void OnOverlay(GameOverlayActivated_t* data) { overlay.push_back(data->m_bActive); }
    void OnOverlayAgain(GameOverlayActivated_t* data) { overlayAgain.push_back(data->m_bActive); }
    void OnJoin(GameRichPresenceJoinRequested_t* data) { connect = data->m_rgchConnect; }
    void OnTicket(EncryptedAppTicketResponse_t* data, bool ioFailure)
    {
        results.push_back(data->m_eResult);
        failures.push_back(ioFailure);
    }

    std::vector<int> overlay, overlayAgain;
    std::string connect = "unset";
    std::vector<EResult> results;
    std::vector<bool> failures;
};

class StoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Store::Test::Reset();
        unsetenv("AUREVANT_STORE_LANGUAGE");
        ASSERT_TRUE(SteamAPI_Init());
    }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        Store::Test::Reset();
    }
};

TEST_F(StoreTest, CallbacksArriveOnlyFromThePumpInOrder)
{
    Listener listener;
    CCallback<Listener, GameOverlayActivated_t> first(&listener, &Listener::OnOverlay);
    CCallback<Listener, GameOverlayActivated_t> second(&listener, &Listener::OnOverlayAgain);
    GameOverlayActivated_t shown{1}, hidden{0};
    Store::Test::QueueCallback(GameOverlayActivated_t::k_iCallback, &shown, sizeof(shown));
    Store::Test::QueueCallback(GameOverlayActivated_t::k_iCallback, &hidden, sizeof(hidden));
    Store::Test::QueueCallback(SteamServersConnected_t::k_iCallback, nullptr, 0); // nobody listens
    EXPECT_TRUE(listener.overlay.empty());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.overlay, (std::vector<int>{1, 0}));
    EXPECT_EQ(listener.overlayAgain, (std::vector<int>{1, 0}));
    SteamAPI_RunCallbacks(); // delivered once
    EXPECT_EQ(listener.overlay.size(), 2u);
}

// Work queued on other threads (a test injector, a finished request) is delivered only by
// the pump, on the pumping thread.
TEST_F(StoreTest, DeliveryIsOnThePumpingThread)
{
    struct ThreadListener
    {
        void OnOverlay(GameOverlayActivated_t*) { threads.push_back(std::this_thread::get_id()); }
        void OnTicket(EncryptedAppTicketResponse_t*, bool) { threads.push_back(std::this_thread::get_id()); }
        std::vector<std::thread::id> threads;
    } listener;
    CCallback<ThreadListener, GameOverlayActivated_t> callback(&listener, &ThreadListener::OnOverlay);
    CCallResult<ThreadListener, EncryptedAppTicketResponse_t> result;
    SteamAPICall_t call = k_uAPICallInvalid;
    std::thread worker([&call] {
        GameOverlayActivated_t shown{1};
        for (int i = 0; i < 100; ++i)
            Store::Test::QueueCallback(GameOverlayActivated_t::k_iCallback, &shown, sizeof(shown));
        call = SteamUser()->RequestEncryptedAppTicket("t", 1);
    });
    worker.join();
    result.Set(call, &listener, &ThreadListener::OnTicket);
    EXPECT_TRUE(listener.threads.empty());
    SteamAPI_RunCallbacks();
    ASSERT_EQ(listener.threads.size(), 101u);
    for (const std::thread::id& id : listener.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(StoreTest, UnregisteredCallbacksAndShortPayloads)
{
    Listener listener;
    // Only the friend id and the first text byte are queued.
    GameRichPresenceJoinRequested_t join{};
    std::memset(join.m_rgchConnect, 'y', sizeof(join.m_rgchConnect));
    join.m_rgchConnect[0] = 'x';
    Store::Test::QueueCallback(GameRichPresenceJoinRequested_t::k_iCallback, &join,
                               offsetof(GameRichPresenceJoinRequested_t, m_rgchConnect) + 1);
    {
        CCallback<Listener, GameOverlayActivated_t> gone(&listener, &Listener::OnOverlay);
        EXPECT_EQ(Store::Test::GetRegisteredCallbackCount(), 1);
    }
    EXPECT_EQ(Store::Test::GetRegisteredCallbackCount(), 0);
    GameOverlayActivated_t shown{1};
    Store::Test::QueueCallback(GameOverlayActivated_t::k_iCallback, &shown, sizeof(shown));
    CCallback<Listener, GameRichPresenceJoinRequested_t> joinCallback(&listener, &Listener::OnJoin);
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(listener.overlay.empty());
    EXPECT_EQ(listener.connect, "x"); // padded with zeros: terminated

    // A full connect text without a terminator arrives cut to 255 characters.
    std::memset(join.m_rgchConnect, 'z', sizeof(join.m_rgchConnect));
    Store::Test::QueueCallback(GameRichPresenceJoinRequested_t::k_iCallback, &join, sizeof(join));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.connect, std::string(255, 'z'));
}

TEST_F(StoreTest, TicketAnswersAtTheNextPump)
{
    Listener listener;
    CCallResult<Listener, EncryptedAppTicketResponse_t> result;
    const char request[] = "0123456789abcdef0123456789abcdef";
    SteamAPICall_t call = SteamUser()->RequestEncryptedAppTicket(request, 32);
    ASSERT_NE(call, k_uAPICallInvalid);
    result.Set(call, &listener, &Listener::OnTicket);
    uint8_t buffer[1024];
    uint32_t size = 99;
    EXPECT_FALSE(SteamUser()->GetEncryptedAppTicket(buffer, sizeof(buffer), &size));
    EXPECT_TRUE(listener.results.empty());

    SteamAPI_RunCallbacks();
    ASSERT_EQ(listener.results, std::vector<EResult>{k_EResultOK});
    EXPECT_EQ(listener.failures, std::vector<bool>{false});
    EXPECT_FALSE(result.IsActive());
    ASSERT_TRUE(SteamUser()->GetEncryptedAppTicket(buffer, sizeof(buffer), &size));
    uint32_t expectedSize = 0;
    const uint8_t* expected = Store::Test::GetTestTicket(&expectedSize);
    ASSERT_EQ(size, expectedSize);
    EXPECT_EQ(std::memcmp(buffer, expected, size), 0);
    // The bytes are fixed, so tests of the ticket's hexadecimal form can name them.
    std::string hex;
    for (uint32_t i = 0; i < size; ++i)
    {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", buffer[i]);
        hex += pair;
    }
    EXPECT_EQ(hex, "417572657661"
                   "6e7454657374"
                   "5469636b6574"
                   "00017f80feff");
    EXPECT_FALSE(SteamUser()->GetEncryptedAppTicket(buffer, 4, &size)); // too small
    EXPECT_EQ(size, expectedSize);
    uint8_t seen[64];
    ASSERT_EQ(Store::Test::GetLastTicketRequest(seen, sizeof(seen)), 32u);
    EXPECT_EQ(std::memcmp(seen, request, 32), 0);

    EXPECT_EQ(SteamUser()->RequestEncryptedAppTicket(request, 1025), k_uAPICallInvalid);
    EXPECT_EQ(SteamUser()->RequestEncryptedAppTicket(nullptr, 4), k_uAPICallInvalid);
}

TEST_F(StoreTest, FailedOrCancelledTickets)
{
    Listener listener;
    Store::Test::SetTicketResult(k_EResultFail, true);
    CCallResult<Listener, EncryptedAppTicketResponse_t> result;
    result.Set(SteamUser()->RequestEncryptedAppTicket("a", 1), &listener, &Listener::OnTicket);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.results, std::vector<EResult>{k_EResultFail});
    EXPECT_EQ(listener.failures, std::vector<bool>{true});
    uint32_t size = 0;
    uint8_t buffer[64];
    EXPECT_FALSE(SteamUser()->GetEncryptedAppTicket(buffer, sizeof(buffer), &size));

    Store::Test::SetTicketResult(k_EResultOK, false);
    result.Set(SteamUser()->RequestEncryptedAppTicket("a", 1), &listener, &Listener::OnTicket);
    result.Cancel();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.results.size(), 1u);
}

TEST_F(StoreTest, ApplicationFacts)
{
    EXPECT_EQ(SteamUtils()->GetAppID(), Store::kDefaultAppId);
    SteamUtils()->SetOverlayNotificationPosition(k_EPositionBottomLeft);
    EXPECT_EQ(Store::Test::GetOverlayNotificationPosition(), k_EPositionBottomLeft);
    EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), "english");

    struct Case
    {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {{"german", "german"}, {"", "english"}, {"../etc", "english"}, {"schinese", "schinese"}};
    for (const Case& c : cases)
    {
        SteamAPI_Shutdown();
        setenv("AUREVANT_STORE_LANGUAGE", c.value, 1);
        ASSERT_TRUE(SteamAPI_Init());
        EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), c.expected) << c.value;
    }
    unsetenv("AUREVANT_STORE_LANGUAGE");
}

// Matchmaking calls take the matchmaking lock and then the link's; the reset must not take them
// the other way round, or a reset beside a lobby read could deadlock.
TEST_F(StoreTest, MatchmakingResetBesideALobbyReadTakesTheLocksInOneOrder)
{
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const CSteamID lobby(42, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat);
        while (!done.load())
            SteamMatchmaking()->GetLobbyData(lobby, "name");
    });
    for (int i = 0; i < 200; ++i)
        Store::Detail::ResetMatchmaking();
    done = true;
    reader.join();
}

TEST(StoreInitTest, FailureSwitchesAndNoInterfacesWithoutInit)
{
    Store::Test::Reset();
    EXPECT_EQ(SteamUtils(), nullptr);
    EXPECT_EQ(SteamUser(), nullptr);
    Store::Test::SetInitFails(true);
    EXPECT_FALSE(SteamAPI_Init());
    Store::Test::SetInitFails(false);
    Platform::SetTestFailure("store-init", true);
    EXPECT_FALSE(SteamAPI_Init());
    Platform::SetTestFailure("store-init", false);
    // Nothing is delivered before a successful start.
    Listener listener;
    CCallback<Listener, GameOverlayActivated_t> callback(&listener, &Listener::OnOverlay);
    GameOverlayActivated_t shown{1};
    Store::Test::QueueCallback(GameOverlayActivated_t::k_iCallback, &shown, sizeof(shown));
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(listener.overlay.empty());
    ASSERT_TRUE(SteamAPI_Init());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.overlay, std::vector<int>{1});
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamApps(), nullptr);
}

TEST(StoreIdTest, LobbyRule)
{
    struct Case
    {
        CSteamID id;
        bool lobby;
    };
    const Case cases[] = {
        {CSteamID(42, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat), true},
        {CSteamID(42, k_EChatInstanceFlagLobby | k_EChatInstanceFlagMMSLobby, 1, k_EAccountTypeChat), true},
        {CSteamID(42, 0, 1, k_EAccountTypeChat), false},
        {CSteamID(42, k_EChatInstanceFlagClan, 1, k_EAccountTypeChat), false},
        {CSteamID(42, k_EChatInstanceFlagLobby, 1, k_EAccountTypeIndividual), false},
        {CSteamID(42, k_EChatInstanceFlagLobby, 1, k_EAccountTypeClan), false},
        {CSteamID(uint64_t(0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id.IsLobby(), c.lobby) << std::hex << c.id.ConvertToUint64();
    // The layout the store's 64-bit ids promise.
    CSteamID lobby(0x12345678, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat);
    EXPECT_EQ(lobby.ConvertToUint64(), 0x0184000012345678ull);
    EXPECT_EQ(CSteamID(0x0184000012345678ull).GetAccountID(), 0x12345678u);
}
} // namespace
