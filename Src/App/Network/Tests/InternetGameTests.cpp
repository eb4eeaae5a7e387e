// Internet games through the store: hosting creates a store lobby other users list; without
// the lobby service the internet flows fail with their log lines and LAN play is unchanged.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetworkManager.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Log.h"
#include "Store/LobbyService/LobbyService.h"
#include "Store/Matchmaking.h"
#include "Store/Tests/ServicePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace InternetGameTests
{
// Runs NetworkManager against a lobby service hosted inside the test process, and checks both what
// the manager reports and what a second store user would see. Each test begins by calling StartUp,
// which points the store client at that service or at none through environment variables and then
// builds the manager. Results that arrive later are waited for in PumpUntil, which updates the
// manager and publishes queued events. Log text gathers in one static list shared by the tests, so
// StartUp empties it before it starts capturing.
std::vector<std::string>& Logged()
{
    static std::vector<std::string> texts;
    return texts;
}

// Copies exactly length bytes, so the text needs no terminator and the list keeps its own copy.
void Capture(const char16_t*, const void* text, uint32_t length, uint32_t)
{
    Logged().emplace_back(static_cast<const char*>(text), length);
}

// Counts log entries that contain the text, not occurrences: an entry holding it twice still adds
// one, because the comparison yields 0 or 1.
size_t CountLogged(const std::string& part)
{
    size_t n = 0;
    for (const std::string& text : Logged())
        n += text.find(part) != std::string::npos;
    return n;
}

class InternetGames : public ::testing::Test
{
protected:
    // Called by the tests themselves rather than from SetUp, since they differ in whether the
    // service exists. The environment has to be complete before the store is reset and the manager
    // is created. It returns void because gtest's fatal assertions need that.
    void StartUp(bool withService)
    {
        if (withService)
        {
            ASSERT_TRUE(m_service.Start(0));
            ASSERT_TRUE(m_service.StartThread());
            setenv("AUREVANT_STORE_SERVICE", std::to_string(m_service.GetPort()).c_str(), 1);
        }
        else
            unsetenv("AUREVANT_STORE_SERVICE");
        setenv("AUREVANT_STORE_USER", "Alder:1001", 1);
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_GAME_PORT", "0", 1);
        // The settings are reloaded once the two network variables are set; TearDown reloads them
        // again after removing the variables, so later tests do not inherit them.
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("1.0");
        Store::Test::Reset();
        Logged().clear();
        // The earlier callback is kept so that TearDown can put it back.
        m_previous = EXP_SetLogEventCallback(&Capture);
        LocalMachineEventSystem::RegisterEvents();
        // A new network game's seats: the host and joiners take the computer slots.
        GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_manager = NetworkManager::Create();
        ASSERT_TRUE(m_manager->InitSteamAPI()); // offline is no start-up failure
        m_manager->Initialize();
        m_manager->RegisterCallbacks();
    }
    // The manager goes first, while the event systems and the service it uses still exist; the
    // service stops last.
    void TearDown() override
    {
        NetworkManager::Destroy();
        Events::DestroySystems();
        EXP_SetLogEventCallback(m_previous);
        Store::Test::Reset();
        for (const char* name :
             {"AUREVANT_STORE_SERVICE", "AUREVANT_STORE_USER", "AUREVANT_NET_BIND", "AUREVANT_NET_GAME_PORT"})
            unsetenv(name);
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("UNKNOWN VERSION");
        FNetMessage::ClearReassembly();
        m_service.Stop();
    }
    // Returns true as soon as the condition holds and false after three seconds. The condition is
    // tested after an update and a publish, so it sees the effects of that pass, and the short
    // sleep gives the service's thread time to answer.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_manager->Update(0.001f);
            EventSystem_LocalMachine::Publish();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    Store::LobbyService::Service m_service;
    NetworkManager* m_manager = nullptr;
    Platform::LogEventCallback m_previous = nullptr;
};

// The refused internet game must leave no session behind, and the same manager must then still be
// able to host with transport type 1.
TEST_F(InternetGames, WithoutTheServiceInternetFailsAndLanStillHosts)
{
    StartUp(false);
    EXPECT_FALSE(m_manager->IsInternetLobbyServiceAvailable());
    EXPECT_EQ(m_manager->RefreshInternetGameList(), NETRESULT_FAILED);
    EXPECT_EQ(CountLogged(" Can't find internet games.  Failed to initialize Netlace lan lobby.\r\n"), 1u);
    EXPECT_EQ(m_manager->HostGame(2, true), NETRESULT_FAILED);
    EXPECT_EQ(CountLogged(" Can't host an internet game.  No internet lobby service.\r\n"), 1u);
    EXPECT_FALSE(m_manager->IsInSession());
    ASSERT_EQ(m_manager->HostGame(1, true), NETRESULT_OK);
    EXPECT_TRUE(m_manager->IsInSession());
    EXPECT_EQ(m_manager->GetNetSession()->GetTransportType(), 1);
}

TEST_F(InternetGames, HostedInternetGameIsAListedStoreLobby)
{
    StartUp(true);
    EXPECT_TRUE(m_manager->IsInternetLobbyServiceAvailable());
    ASSERT_EQ(m_manager->HostGame(2, true), NETRESULT_OK);
    ASSERT_NE(m_manager->GetNetSession(), nullptr);
    EXPECT_EQ(m_manager->GetNetSession()->GetTransportType(), 2);
    // Hosting returns before the store has made the lobby; an id of 0 means it has not arrived
    // yet.
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetSteamLobbyID() != 0; }));
    const uint64_t lobby = m_manager->GetSteamLobbyID();
    EXPECT_TRUE(CSteamID(lobby).IsLobby());
    // A second user asks the service directly, so the listing is checked from outside the hosting
    // process's own store client.
    StoreTest::ServicePeer other(m_service.GetPort(), 2002, "Birch");
    const auto listed = other.Call("{\"op\":\"list\"");
    ASSERT_TRUE(listed.HasMember("lobbies"));
    ASSERT_EQ(listed["lobbies"].Size(), 1u);
    EXPECT_EQ(listed["lobbies"][0].GetUint64(), lobby);
    const auto owner = other.Call("{\"op\":\"owner_get\",\"lobby\":" + std::to_string(lobby));
    EXPECT_EQ(owner["value"].GetUint64(), SteamUser()->GetSteamID().ConvertToUint64());
    // The host is reachable by its store id.
    EXPECT_EQ(Store::ResolveTransportAddress(SteamUser()->GetSteamID().ConvertToUint64()),
              m_manager->GetNetSession()->GetPrivateAddress());
}
// A host of this process, outside the manager: its own session and store lobby.
class HostCallbacks final : public FNetSessionCallbacks
{
public:
    // Offers the lowest id without a player, or -1 when the table is full. Before m_pSession is
    // set it answers 0.
    int32_t ChoosePlayerSlot(const std::string&, bool) override
    {
        for (int32_t id = 0; id < kNetMaxPlayers; ++id)
            if (!m_pSession || !m_pSession->FindPlayer(id))
                return id;
        return -1;
    }
    int32_t GetSteamAppID() override { return -1; }
};

TEST_F(InternetGames, InvitationJoinsTheStoreLobbyOverTheStoreTransport)
{
    StartUp(true);
    NetlaceMgr* netlace = NetlaceMgr::GetInstance();
    auto* callbacks = new HostCallbacks();
    const int32_t hostSession = netlace->CreateSession(callbacks);
    const int32_t hostLobby = netlace->CreateLobby(new FNetLobbyCallbacks(), 2);
    FNetSession* host = netlace->FindNetSession(hostSession);
    FNetLobbyIFace* lobby = netlace->FindLobby(hostLobby);
    // The callbacks are created before their session, so the link is filled in afterwards, as are
    // the ids that tie session and lobby together.
    callbacks->m_pSession = host;
    host->m_iLobbyID = hostLobby;
    lobby->m_iSessionID = hostSession;
    ASSERT_TRUE(lobby->Start());
    ASSERT_EQ(host->HostStore(0), 1);
    ASSERT_EQ(lobby->CreateLobby("Invited game", 4, false), 2);
    uint64_t id = 0;
    // This host stands outside the manager, so the test updates it and its lobby on every pass of
    // the wait.
    ASSERT_TRUE(PumpUntil([&] {
        lobby->Update();
        host->Update();
        return lobby->GetSteamLobbyID(id);
    }));

    EXPECT_EQ(m_manager->JoinSteamLobby(id), NETRESULT_JOIN_ACCEPTED);
    ASSERT_TRUE(PumpUntil([&] {
        lobby->Update();
        host->Update();
        // Both ends must agree: slot 0 is taken, so ChoosePlayerSlot hands out 1, which has to
        // become the local id and appear in the host's table.
        return NetworkManager::GetLocalPlayerID() == 1 && host->FindPlayer(1);
    }));
    EXPECT_EQ(m_manager->GetNetSession()->GetTransportType(), 2);
    EXPECT_NE(m_manager->GetNetSession()->GetVoice(), nullptr) << "a join starts with voice chat";
    EXPECT_EQ(m_manager->GetSteamLobbyID(), id);
    netlace->DestroySession(hostSession);
    netlace->DestroyLobby(hostLobby);
}
// A lobby object exists here, yet its store lobby id stays 0.
TEST_F(InternetGames, GameServerHostsWithoutAStoreLobby)
{
    StartUp(true);
    ASSERT_EQ(m_manager->HostGame(3, false), NETRESULT_OK);
    ASSERT_NE(m_manager->GetNetLobby(), nullptr);
    EXPECT_EQ(m_manager->GetNetLobby()->m_iLobbyType, 3);
    EXPECT_EQ(m_manager->GetNetSession()->GetTransportType(), 2);
    EXPECT_EQ(m_manager->GetSteamLobbyID(), 0u);
    // Players reach it by its game-server id.
    const CSteamID user = SteamUser()->GetSteamID();
    // Same account, instance and universe as the user; the account type alone differs, and this id
    // must resolve to the session's address.
    const CSteamID server(user.GetAccountID(), user.GetUnAccountInstance(), user.GetEUniverse(),
                          k_EAccountTypeGameServer);
    EXPECT_EQ(Store::ResolveTransportAddress(server.ConvertToUint64()),
              m_manager->GetNetSession()->GetPrivateAddress());
}
} // namespace InternetGameTests
