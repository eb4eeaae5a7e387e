// The manager's flows on sessions of the networking library: LAN over loop-back on free
// ports, and the transport-less single-machine and hot-seat types.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/Tests/FaceFakes.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/NetworkServicesLocal.h"
#include "App/Network/Tests/NetTestSession.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FLANLobby.h"
#include "Netlace/FNetLobbyCallbacks.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Tests/FreeUdpPort.h"
#include "Netlace/Transport/TransportSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace NetworkManagerTests
{
// A peer that is not the manager's: a plain session of the same library manager.
using NetTestSession::PeerCallbacks;

class PeerLobbyCallbacks final : public FNetLobbyCallbacks
{
public:
    int32_t GetSteamAppID() override { return -1; }
};

struct SeenEvents
{
    std::vector<int32_t> connected;
    int32_t joinAttempts = 0;
    int32_t roomJoins = 0;
    int32_t attemptsBeforeRoomJoin = -1;
    int32_t leaveCompletes = 0;
    void OnConnected(const void* payload)
    {
        connected.push_back(static_cast<const LocalMachineEvent::Int32Data*>(payload)->m_iValue);
    }
    void OnJoinAttempt(const void*) { ++joinAttempts; }
    void OnRoomJoined(const void*)
    {
        ++roomJoins;
        attemptsBeforeRoomJoin = joinAttempts;
    }
    void OnLeaveComplete(const void*) { ++leaveCompletes; }
    int32_t syncCompletes = 0;
    void OnSyncComplete(const void*) { ++syncCompletes; }
};

class NetworkManagerFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_BROADCAST", "127.0.0.1", 1);
        setenv("AUREVANT_NET_GAME_PORT", "0", 1);
        setenv("AUREVANT_NET_TIMEOUT_MS", "500", 1);
        setenv("AUREVANT_NET_DISCOVERY_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("1.0");
        LocalMachineEventSystem::RegisterEvents();
        SequenceEventSystem::RegisterEvents();
        Events::Subscribe<LocalMachineEvent::MultiplayerPlayerConnected, &SeenEvents::OnConnected>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomAttempt, &SeenEvents::OnJoinAttempt>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomComplete, &SeenEvents::OnRoomJoined>(&m_seen);
        Events::Subscribe<LocalMachineEvent::LeaveGameComplete, &SeenEvents::OnLeaveComplete>(&m_seen);
        // A new network game's seats: the host and joiners take the computer slots.
        GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_manager = NetworkManager::Create();
        m_manager->Initialize();
        m_manager->RegisterCallbacks();
    }
    void TearDown() override
    {
        if (m_iPeerSession >= 0)
            NetlaceMgr::GetInstance()->DestroySession(m_iPeerSession);
        if (m_iPeerLobby >= 0)
            NetlaceMgr::GetInstance()->DestroyLobby(m_iPeerLobby);
        NetworkManager::Destroy();
        Events::DestroySystems();
        for (const char* name : {"AUREVANT_NET_BIND", "AUREVANT_NET_BROADCAST", "AUREVANT_NET_GAME_PORT",
                                 "AUREVANT_NET_TIMEOUT_MS", "AUREVANT_NET_DISCOVERY_PORT"})
            unsetenv(name);
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("UNKNOWN VERSION");
        FNetMessage::ClearReassembly();
    }

    FNetSession* AddPeer()
    {
        m_pPeerCallbacks = new PeerCallbacks();
        m_iPeerSession = NetlaceMgr::GetInstance()->CreateSession(m_pPeerCallbacks);
        FNetSession* peer = NetlaceMgr::GetInstance()->FindNetSession(m_iPeerSession);
        m_pPeerCallbacks->m_pSession = peer;
        return peer;
    }
    FNetSession* Peer() const { return NetlaceMgr::GetInstance()->FindNetSession(m_iPeerSession); }

    // Runs the manager's frame, the peer and the local-machine queue until the condition holds.
    // A game of this machine alone seats its player in a taken slot, as the set-up screen does.
    static void SeatLocalHuman() { GameCoreConfiguration::Get()->GetPlayer(0)->SetSlotStatus(SS_TAKEN); }
    bool PumpUntil(const std::function<bool()>& done, double seconds = 3.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_manager->Update(0.001f);
            if (FNetSession* peer = Peer())
                peer->Update();
            if (m_iPeerLobby >= 0)
                NetlaceMgr::GetInstance()->FindLobby(m_iPeerLobby)->Update();
            EventSystem_LocalMachine::Publish();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    NetworkManager* m_manager = nullptr;
    SeenEvents m_seen;
    PeerCallbacks* m_pPeerCallbacks = nullptr;
    int32_t m_iPeerSession = -1;
    int32_t m_iPeerLobby = -1;
};

TEST_F(NetworkManagerFlows, HostedLanGameIsJoinedLaunchedAndLeft)
{
    ASSERT_EQ(m_manager->HostGame(1, true), NETRESULT_OK);
    ASSERT_NE(m_manager->GetNetSession(), nullptr);
    ASSERT_NE(m_manager->GetNetLobby(), nullptr);
    EXPECT_TRUE(m_manager->IsInSession());
    EXPECT_TRUE(NetworkManager::IsHost());
    EXPECT_EQ(NetworkManager::GetLocalPlayerID(), 0);
    EXPECT_EQ(NetworkManager::GetHostPlayerID(), 0);

    FNetSession* peer = AddPeer();
    ASSERT_EQ(peer->Join(m_manager->GetNetSession()->GetPrivateAddress()), 2);
    ASSERT_TRUE(PumpUntil([&] { return m_manager->IsEveryoneConnected() && m_manager->IsPlayerConnected(1); }));
    ASSERT_TRUE(PumpUntil([&] { return !m_seen.connected.empty(); }));
    EXPECT_EQ(m_seen.connected.back(), 1);
    EXPECT_EQ(m_seen.joinAttempts, 1); // the announce of the hosted game
    EXPECT_EQ(Peer()->GetHostPlayerID(), 0);
    EXPECT_FALSE(m_manager->IsPlayerKicked(1));

    EXPECT_EQ(m_manager->LaunchGame(0), NETRESULT_OK);
    EXPECT_TRUE(PumpUntil([&] { return m_pPeerCallbacks->m_bLaunched; }));

    EXPECT_EQ(NetworkManager::LeaveGame(), NETRESULT_OK);
    EXPECT_EQ(m_seen.leaveCompletes, 1);
    EXPECT_FALSE(m_manager->IsInSession());
    EXPECT_EQ(m_manager->GetNetLobby(), nullptr);
    EXPECT_EQ(NetworkManager::GetLocalPlayerID(), -1);
    // The peer hears the host go.
    EXPECT_TRUE(PumpUntil([&] { return !Peer()->FindPlayer(0); }));
}

TEST_F(NetworkManagerFlows, LanGameFoundByRefreshIsJoined)
{
    FNetSession* host = AddPeer();
    ASSERT_EQ(host->Host(0), 1);
    m_iPeerLobby = NetlaceMgr::GetInstance()->CreateLobby(new PeerLobbyCallbacks(), 1);
    auto* hostLobby = dynamic_cast<FLANLobby*>(NetlaceMgr::GetInstance()->FindLobby(m_iPeerLobby));
    ASSERT_NE(hostLobby, nullptr);
    ASSERT_TRUE(hostLobby->Start());
    ASSERT_TRUE(hostLobby->HostGame(m_iPeerSession));

    EXPECT_EQ(m_manager->JoinGame(0), NETRESULT_FAILED); // no lobby yet
    ASSERT_EQ(m_manager->RefreshLANGameList(), 2);
    ASSERT_TRUE(PumpUntil([&] { return m_manager->GetNetLobby()->GetGameListCount() > 0; }));
    ASSERT_EQ(m_manager->JoinGame(0), NETRESULT_JOIN_ACCEPTED);
    EXPECT_EQ(m_manager->JoinGame(0), NETRESULT_FAILED); // already in a session
    ASSERT_TRUE(PumpUntil([&] {
        return NetworkManager::GetLocalPlayerID() == 1 && m_manager->IsEveryoneConnected() && host->FindPlayer(1) &&
               host->GetPlayerManager()->AllPlayersAppRegistered();
    }));
    EXPECT_FALSE(NetworkManager::IsHost());
    EXPECT_EQ(NetworkManager::GetLocalPlayerID(), 1);
    EXPECT_EQ(NetworkManager::GetHostPlayerID(), 0);
    EXPECT_EQ(m_seen.joinAttempts, 1);
    EXPECT_EQ(m_seen.roomJoins, 1) << "the LAN lobby reports its room entered";
    EXPECT_EQ(m_seen.attemptsBeforeRoomJoin, 1) << "after the attempt";
    EXPECT_NE(m_manager->GetNetSession()->GetVoice(), nullptr) << "a join starts with voice chat";
    EXPECT_EQ(m_manager->RefreshLANGameList(), NETRESULT_FAILED); // not while in a session
}

// Each row hosts from idle and checks what the manager holds afterwards.
TEST_F(NetworkManagerFlows, HostingByServerType)
{
    SeatLocalHuman();
    struct Case
    {
        int32_t serverType;
        int32_t result;
        bool session;
        bool lobby;
    };
    const Case cases[] = {
        {0, NETRESULT_OK, true, false},      // one machine: no lobby, no transport
        {5, NETRESULT_OK, true, false},      // hot-seat makes no lobby
        {1, NETRESULT_OK, true, true},       // LAN
        {2, NETRESULT_FAILED, false, false}, // no store transport: the half-made game is undone
        {9, NETRESULT_FAILED, false, false}, // not a server type
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.serverType);
        EXPECT_EQ(m_manager->HostGame(c.serverType, false), c.result);
        EXPECT_EQ(m_manager->IsInSession(), c.session);
        EXPECT_EQ(m_manager->GetNetLobby() != nullptr, c.lobby);
        if (c.session)
        {
            EXPECT_TRUE(NetworkManager::IsHost());
            EXPECT_EQ(m_manager->HostGame(c.serverType, false), NETRESULT_FAILED); // already in a session
        }
        NetworkManager::LeaveGame();
        EXPECT_FALSE(m_manager->IsInSession());
    }
    EXPECT_EQ(m_seen.joinAttempts, 0); // none of them announced
}

// A game of this machine alone seats its player without a taken seat (a single-player set-up
// has computer seats only); a host that fails leaves the mode and the open seats as they were.
TEST_F(NetworkManagerFlows, LocalHostSeatsThePlayerAndAFailedHostChangesNothing)
{
    struct Case
    {
        const char* name;
        uint32_t defaults;
        int32_t takenSlot; // -1: none
        int32_t serverType;
        int32_t result;
        int32_t localPlayer;
    };
    const Case cases[] = {
        {"single player, computer seats only", ConfigKey::SINGLEPLAYER, -1, 0, NETRESULT_OK, 0},
        {"single player with a taken seat", ConfigKey::SINGLEPLAYER, 3, 0, NETRESULT_OK, 3},
        {"hot-seat takes the first human seat", ConfigKey::HOTSEAT, 2, 5, NETRESULT_OK, 2},
        {"no store transport", ConfigKey::HOTSEAT, 2, 2, NETRESULT_FAILED, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        configuration->SetDefaults(c.defaults);
        const uint32_t mode = configuration->GetGameMode();
        if (c.takenSlot >= 0)
            configuration->GetPlayer(c.takenSlot)->SetSlotStatus(SS_TAKEN);
        configuration->GetPlayer(7)->SetSlotStatus(SS_OPEN);
        EXPECT_EQ(m_manager->HostGame(c.serverType, false), c.result);
        EXPECT_EQ(NetworkManager::GetLocalPlayerID(), c.localPlayer);
        if (c.result == NETRESULT_OK)
        {
            EXPECT_TRUE(NetworkManager::IsHost());
            EXPECT_EQ(configuration->GetPlayer(7)->GetSlotStatus(), SS_CLOSED);
        }
        else
        {
            EXPECT_EQ(configuration->GetGameMode(), mode);
            EXPECT_EQ(configuration->GetPlayer(7)->GetSlotStatus(), SS_OPEN);
            EXPECT_EQ(configuration->GetPlayer(c.takenSlot)->GetSlotStatus(), SS_TAKEN);
        }
        NetworkManager::LeaveGame();
    }
}

// The saving layer asks for the local game from the load's worker: nothing is hosted off the
// main thread or by the frame, but once the load is done; the loaded mode and seats stay, and
// nothing is announced. A load that ends in leaving the game drops the request.
TEST_F(NetworkManagerFlows, LocalGameAfterALoadIsHostedOnTheMainThreadAsLoaded)
{
    constexpr uint32_t kSavedLevel = 0x1234;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const auto loadHotSeatGame = [&] {
        configuration->SetDefaults(ConfigKey::HOTSEAT);
        configuration->SetSavedGame(true);
        configuration->GetPlayer(2)->SetSlotStatus(SS_TAKEN);
        configuration->GetPlayer(2)->GetMap()->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID, kSavedLevel);
        configuration->GetPlayer(7)->SetSlotStatus(SS_OPEN);
    };
    const auto loadEnds = [&] {
        Events::Queue<SequenceEvent::PostLoadBegin>();
        EventSystem_Sequence::Publish();
    };
    loadHotSeatGame();
    std::thread worker([] { NetworkManager::HostGame(0); });
    worker.join();
    EXPECT_FALSE(m_manager->IsInSession()) << "not on the worker";
    m_manager->Update(0.001f);
    EXPECT_FALSE(m_manager->IsInSession()) << "not while the load runs";

    loadEnds();
    ASSERT_TRUE(m_manager->IsInSession());
    EXPECT_TRUE(NetworkManager::IsHost());
    EXPECT_EQ(NetworkManager::GetLocalPlayerID(), 2);
    EXPECT_TRUE(PumpUntil([&] { return m_manager->IsEveryoneConnected(); }));
    EXPECT_EQ(configuration->GetGameMode(), ConfigKey::HOTSEAT);
    EXPECT_EQ(configuration->GetPlayer(7)->GetSlotStatus(), SS_OPEN);
    EXPECT_EQ(configuration->GetPlayer(2)->GetAurevantLevelTypeID(), kSavedLevel);
    EXPECT_EQ(m_seen.joinAttempts, 0);
    EXPECT_FALSE(m_pPeerCallbacks) << "no peer";

    // Asked again with a session in place (a hosted saved game): the session stays.
    FNetSession* session = m_manager->GetNetSession();
    NetworkManager::HostGame(0);
    loadEnds();
    EXPECT_EQ(m_manager->GetNetSession(), session);

    // A network game's save loaded as a game of this machine: the request hosts it; a load
    // that fails leaves the game, and the request with it.
    for (const bool fails : {false, true})
    {
        NetworkManager::LeaveGame();
        configuration->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        NetworkManager::HostGame(0);
        if (fails)
            NetworkManager::LeaveGame();
        loadEnds();
        EXPECT_EQ(m_manager->IsInSession(), !fails);
        EXPECT_EQ(configuration->GetGameMode(), ConfigKey::NETWORKMULTIPLAYER);
    }
}

// A game that starts without a session gets the local one when its load ends, unless it is a
// network game (which has its lobby's session, or has lost it).
TEST_F(NetworkManagerFlows, NewGameOfThisMachineAloneIsHostedWhenItsLoadEnds)
{
    struct Case
    {
        const char* name;
        uint32_t defaults;
        bool hosted;
        int32_t localPlayer;
    };
    const Case cases[] = {
        {"single player", ConfigKey::SINGLEPLAYER, true, 0},
        {"a game started with no seats configured", 0, true, 0},
        {"hot-seat", ConfigKey::HOTSEAT, true, 1},
        {"a network game without its session", ConfigKey::NETWORKMULTIPLAYER, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        if (c.defaults)
            configuration->SetDefaults(c.defaults);
        else
            configuration->Reset();
        if (c.defaults == ConfigKey::HOTSEAT)
            configuration->GetPlayer(1)->SetSlotStatus(SS_TAKEN);
        const uint32_t mode = configuration->GetGameMode();
        Events::Queue<SequenceEvent::PostLoadBegin>();
        EventSystem_Sequence::Publish();
        EXPECT_EQ(m_manager->IsInSession(), c.hosted);
        EXPECT_EQ(NetworkManager::GetLocalPlayerID(), c.localPlayer);
        EXPECT_EQ(configuration->GetGameMode(), mode);
        NetworkManager::LeaveGame();
    }
    EXPECT_EQ(m_seen.joinAttempts, 0);

    // A late report of a load given up finds the program out of the load view: no game.
    FaceFakes::FakeApplicationServices app;
    GameCoreConfiguration::Get()->SetDefaults(ConfigKey::SINGLEPLAYER);
    for (const bool loading : {false, true})
    {
        app.loadGameViewCurrent = loading;
        Events::Queue<SequenceEvent::PostLoadBegin>();
        EventSystem_Sequence::Publish();
        EXPECT_EQ(m_manager->IsInSession(), loading);
    }
}

TEST_F(NetworkManagerFlows, AnswersWithoutASession)
{
    SeatLocalHuman();
    EXPECT_EQ(m_manager->LaunchGame(0), NETRESULT_FAILED);
    EXPECT_EQ(m_manager->JoinGame(0), NETRESULT_FAILED);
    EXPECT_FALSE(m_manager->IsInSession());
    EXPECT_FALSE(m_manager->IsEveryoneConnected());
    EXPECT_FALSE(m_manager->IsPlayerConnected(0));
    EXPECT_FALSE(m_manager->IsPlayerKicked(64));
    EXPECT_FALSE(m_manager->IsPlayerHotJoining(0));
    EXPECT_FALSE(NetworkManager::IsHost()) << "no session, no host";
    EXPECT_EQ(NetworkManager::LeaveGame(), NETRESULT_OK);
    EXPECT_EQ(m_seen.leaveCompletes, 1);

    ASSERT_EQ(m_manager->HostGame(0, false), NETRESULT_OK);
    EXPECT_TRUE(NetworkManager::IsHost()) << "the game of this machine alone";
    EXPECT_FALSE(m_manager->IsPlayerKicked(64));
    EXPECT_FALSE(m_manager->IsPlayerKicked(-1));

    // The LAN name comes from the networking library: no store here, so user at computer.
    std::string name;
    NetworkManager::GetPlayerName(name, true);
    EXPECT_NE(name.find('@'), std::string::npos) << name;
}

// The turn barrier of a hosted game of one machine goes through the real game-sync manager:
// the host reports to itself, the check completes and the session's callbacks let the turn go on.
TEST_F(NetworkManagerFlows, HostedGameSyncCheckCompletesThroughTheSession)
{
    SeatLocalHuman();
    FGameSyncManager* sync = FGameSyncManager::Get();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->GetCheckStreamReserve(), 204800u);
    Events::Subscribe<LocalMachineEvent::GameSyncComplete, &SeenEvents::OnSyncComplete>(&m_seen);
    App::NetworkServicesLocal::Install();
    App::NetworkServices::Get()->StartGameSyncCheck(); // no session yet: over at the publish
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_seen.syncCompletes, 1);

    ASSERT_EQ(m_manager->HostGame(0, false), NETRESULT_OK);
    ASSERT_TRUE(sync->HasSession());
    ASSERT_TRUE(m_manager->GetNetSession()->IsHost());
    App::NetworkServices::Get()->StartGameSyncCheck();
    EXPECT_FALSE(sync->IsSyncInProgress()) << "a host alone is done at once";
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_seen.syncCompletes, 2);
    App::NetworkServicesLocal::Remove();
}

TEST(NetworkManagerBootInvite, ConnectLobbyArguments)
{
    struct Case
    {
        std::vector<std::string> arguments;
        uint64_t lobby;
    };
    const Case cases[] = {
        {{"aurevant6", "+connect_lobby"}, 0},                                  // last: nothing follows
        {{"aurevant6", "+CONNECT_LOBBY", "123"}, 123},                         // any case
        {{"aurevant6", "+connect_lobby", "5", "x", "+connect_lobby", "7"}, 7}, // the last one holds
        {{"aurevant6", "+connect_lobby", "18446744073709551616"}, 0},          // overflow
        {{"aurevant6", "+connect_lobby", "-5"}, 0},                            // sign
        {{"aurevant6", "+connect_lobby", "12x"}, 0},                           // trailing characters
        {{"aurevant6", "+connect_lobby", "18446744073709551615"}, 18446744073709551615ull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        NetworkManager manager;
        std::vector<char*> argv;
        for (const std::string& argument : c.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        manager.CheckBootInvite(static_cast<int32_t>(argv.size()), argv.data());
        EXPECT_EQ(manager.GetInviteLobbyID(), c.lobby);
    }
}
} // namespace NetworkManagerTests
