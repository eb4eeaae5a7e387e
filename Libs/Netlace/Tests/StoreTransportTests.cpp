// Sessions over the store transport in one process: a store lobby is created by the host,
// entered by the joiner, and the joiner's session reaches the host by its store id. Both
// sessions are the same store user here (one process); the two-process tests have two.
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Steam/FNetLobbySteam.h"
#include "Netlace/Tests/NetTestSupport.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Netlace/Transport/TransportSettings.h"

#include "Store/LobbyService/LobbyService.h"
#include "Store/Matchmaking.h"
#include "Store/Tests/ServicePeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
class RoomCallbacks final : public FNetLobbyCallbacks
{
public:
    explicit RoomCallbacks(std::vector<int32_t>& results) : m_results(results) {}
    void OnJoinRoomResult(int32_t, int32_t, int32_t result) override { m_results.push_back(result); }

private:
    std::vector<int32_t>& m_results;
};

class StoreTransport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.Start(0));
        ASSERT_TRUE(m_service.StartThread());
        setenv("AUREVANT_STORE_SERVICE", std::to_string(m_service.GetPort()).c_str(), 1);
        setenv("AUREVANT_STORE_USER", "Alder:1001", 1);
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_TIMEOUT_MS", "500", 1);
        Netlace::ReloadTransportSettings();
        Store::Test::Reset();
        ASSERT_TRUE(SteamAPI_Init());
        FNetMessage::ClearReassembly();
        NetRegister::SetVersion("1.0");
    }
    void TearDown() override
    {
        for (int32_t id : m_lobbies)
            m_manager.DestroyLobby(id);
        for (int32_t id : m_sessions)
            m_manager.DestroySession(id);
        SteamAPI_Shutdown();
        Store::Test::Reset();
        unsetenv("AUREVANT_STORE_SERVICE");
        unsetenv("AUREVANT_STORE_USER");
        unsetenv("AUREVANT_NET_BIND");
        unsetenv("AUREVANT_NET_TIMEOUT_MS");
        Netlace::ReloadTransportSettings();
        NetRegister::SetVersion("UNKNOWN VERSION");
        FNetMessage::ClearReassembly();
        m_service.Stop();
    }
    // A session with its store lobby, linked both ways.
    std::pair<FNetSession*, FNetLobbyIFace*> Machine(std::vector<int32_t>& rooms)
    {
        const int32_t session = m_manager.CreateSession(new NetTest::RecordingCallbacks());
        const int32_t lobby = m_manager.CreateLobby(new RoomCallbacks(rooms), 2);
        m_sessions.push_back(session);
        m_lobbies.push_back(lobby);
        FNetSession* net = m_manager.FindNetSession(session);
        FNetLobbyIFace* store = m_manager.FindLobby(lobby);
        net->m_iLobbyID = lobby;
        store->m_iSessionID = session;
        store->Initialize(false);
        EXPECT_TRUE(store->Start());
        return {net, store};
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (int32_t id : m_lobbies)
                m_manager.FindLobby(id)->Update();
            for (int32_t id : m_sessions)
                m_manager.FindNetSession(id)->Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    Store::LobbyService::Service m_service;
    NetlaceMgr m_manager;
    std::vector<int32_t> m_sessions;
    std::vector<int32_t> m_lobbies;
};

TEST_F(StoreTransport, JoinerEntersTheLobbyAndReachesTheHostByStoreID)
{
    std::vector<int32_t> hostRooms, joinerRooms;
    auto [host, hostLobby] = Machine(hostRooms);
    ASSERT_EQ(host->HostStore(0), 1);
    EXPECT_EQ(host->GetTransportType(), 2);
    EXPECT_EQ(FNetMessage::GetChunkSize(), 1200u);
    ASSERT_EQ(hostLobby->CreateLobby("Store game", 4, false), 2);
    ASSERT_TRUE(PumpUntil([&] { return !hostRooms.empty(); }));
    EXPECT_EQ(hostRooms, std::vector<int32_t>{1});
    uint64_t lobbyID = 0;
    ASSERT_TRUE(hostLobby->GetSteamLobbyID(lobbyID));

    auto [joiner, joinerLobby] = Machine(joinerRooms);
    EXPECT_EQ(joiner->JoinViaLobby(lobbyID), 2);
    ASSERT_TRUE(PumpUntil(
        [&] { return host->GetPlayerManager()->GetPlayers().size() == 2 && joiner->GetLocalPlayerID() >= 0; }));
    EXPECT_EQ(joinerRooms, std::vector<int32_t>{1});
    EXPECT_EQ(joiner->GetTransportType(), 2);
    const uint64_t user = SteamUser()->GetSteamID().ConvertToUint64();
    EXPECT_EQ(joiner->GetConnectionSteamID(joiner->GetJoinConnection()), user);
    // The host keeps the id the joiner's record claims: the store has it at that link's address.
    const FNetPlayer* joined = host->FindPlayer(joiner->GetLocalPlayerID());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(host->GetConnectionSteamID(joined->m_iConnectionID), user);
}

// Over the store every machine introduces itself by its store id, and the host names the
// other peers by theirs; over UDP the same join carries addresses.
TEST_F(StoreTransport, PlayersAreIntroducedByStoreIDOverTheStoreAndByAddressOverUDP)
{
    struct Case
    {
        bool store;
        uint32_t introduction, otherIntroduction, peerInfo, otherPeerInfo;
    };
    const uint64_t user = SteamUser()->GetSteamID().ConvertToUint64();
    for (const Case c : {Case{true, 1207, 1206, 1202, 1201}, Case{false, 1206, 1207, 1201, 1202}})
    {
        std::vector<int32_t> hostRooms, joinerRooms;
        auto [host, hostLobby] = Machine(hostRooms);
        NetTest::RecordingObserver hostSent, joinerSent;
        host->SetSendObserver(&hostSent);
        FNetSession* joiner = Machine(joinerRooms).first;
        joiner->SetSendObserver(&joinerSent);
        if (c.store)
        {
            ASSERT_EQ(host->HostStore(0), 1);
            ASSERT_EQ(hostLobby->CreateLobby("Store game", 4, false), 2);
            ASSERT_TRUE(PumpUntil([&] { return !hostRooms.empty(); }));
            uint64_t lobbyID = 0;
            ASSERT_TRUE(hostLobby->GetSteamLobbyID(lobbyID));
            ASSERT_EQ(joiner->JoinViaLobby(lobbyID), 2);
        }
        else
        {
            ASSERT_EQ(host->Host(0), 1);
            ASSERT_EQ(joiner->Join(host->GetPrivateAddress()), 2);
        }
        ASSERT_TRUE(PumpUntil([&] {
            return host->GetPlayerManager()->GetPlayers().size() == 2 &&
                   joiner->GetPlayerManager()->GetPlayers().size() == 2;
        })) << c.store;
        EXPECT_EQ(joiner->GetTransportType(), c.store ? 2 : 1);
        const FNetPlayer* joined = host->FindPlayer(joiner->GetLocalPlayerID());
        ASSERT_NE(joined, nullptr);
        const auto welcome = hostSent.SentOn(joined->m_iConnectionID);
        ASSERT_GE(welcome.size(), 2u);
        EXPECT_EQ(welcome[0], 1200u);
        EXPECT_EQ(welcome[1], c.introduction) << c.store;
        const auto hello = joinerSent.SentOn(joiner->GetJoinConnection());
        EXPECT_NE(std::find(hello.begin(), hello.end(), c.introduction), hello.end()) << c.store;
        for (const auto* sent : {&welcome, &hello})
            EXPECT_EQ(std::find(sent->begin(), sent->end(), c.otherIntroduction), sent->end()) << c.store;
        EXPECT_EQ(host->GetConnectionSteamID(joined->m_iConnectionID), c.store ? user : 0u);

        // A third machine's join lists the one already seated: by its confirmed store id
        // over the store.
        hostSent.m_packets.clear();
        host->OnJoinRequest(90, nullptr);
        const auto listed = hostSent.SentOn(90);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), c.peerInfo), 1) << c.store;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), c.otherPeerInfo), 0) << c.store;

        for (int32_t id : m_lobbies)
            m_manager.DestroyLobby(id);
        for (int32_t id : m_sessions)
            m_manager.DestroySession(id);
        m_lobbies.clear();
        m_sessions.clear();
    }
}

// The host names a peer whose store id the store never confirmed by its addresses; an
// introduction's claimed id counts only where the store has it at that link's address.
TEST_F(StoreTransport, UnconfirmedStoreIDsAreNeitherListedNorTakenFromIntroductions)
{
    StoreTest::ServicePeer birch(m_service.GetPort(), 2002, "Birch");
    birch.Call("{\"op\":\"address_set\",\"address\":\"127.0.0.1:4100\"");
    std::vector<int32_t> rooms;
    FNetSession* host = Machine(rooms).first;
    NetTest::RecordingObserver sent;
    host->SetSendObserver(&sent);
    ASSERT_EQ(host->HostStore(0), 1);
    // Player 1 on link 41 claims Birch from elsewhere; the link keeps no id.
    FNetConnectionInfo& forged = host->GetConnectionInfo(41);
    forged.m_szPublicAddress = "127.0.0.1:4101";
    NetIntroductionSteam claim(1, birch.Id(), nullptr);
    const auto bytes = NetTest::SerializeToBytes(claim);
    host->ReceivePacket(bytes.data(), static_cast<uint32_t>(bytes.size()), 41, true);
    ASSERT_NE(host->FindPlayer(1), nullptr);
    EXPECT_EQ(host->GetConnectionSteamID(41), 0u);
    // Player 2 on link 42 is Birch at its registered address.
    host->GetConnectionInfo(42).m_szPublicAddress = "127.0.0.1:4100";
    NetIntroductionSteam real(2, birch.Id(), nullptr);
    const auto realBytes = NetTest::SerializeToBytes(real);
    host->ReceivePacket(realBytes.data(), static_cast<uint32_t>(realBytes.size()), 42, true);
    EXPECT_EQ(host->GetConnectionSteamID(42), birch.Id());

    host->OnJoinRequest(90, nullptr);
    const auto listed = sent.SentOn(90);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 1201u), 1) << "player 1 by its addresses";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 1202u), 1) << "player 2 by its store id";
}

TEST_F(StoreTransport, ClaimedIDsCountOnlyAtTheirRegisteredAddress)
{
    StoreTest::ServicePeer birch(m_service.GetPort(), 2002, "Birch");
    birch.Call("{\"op\":\"address_set\",\"address\":\"127.0.0.1:4100\"");
    const uint64_t birchID = birch.Id();
    const uint64_t stranger = CSteamID(3003, 1, 1, k_EAccountTypeIndividual).ConvertToUint64();
    std::vector<int32_t> rooms;
    FNetSession* session = Machine(rooms).first;
    struct Case
    {
        const char* name;
        std::string linkAddress;
        uint64_t already;
        uint64_t claimed;
        uint64_t kept;
    };
    const Case cases[] = {
        {"AtItsAddress", "127.0.0.1:4100", 0, birchID, birchID},
        {"ElsewhereIsForged", "127.0.0.1:4101", 0, birchID, 0},
        {"UnknownToTheStore", "127.0.0.1:4100", 0, stranger, 0},
        {"FirstIDStays", "127.0.0.1:4100", stranger, birchID, stranger},
    };
    NetTest::LogCapture log;
    int32_t connection = 40;
    for (const Case& c : cases)
    {
        FNetConnectionInfo& info = session->GetConnectionInfo(++connection);
        info.m_szPublicAddress = c.linkAddress;
        info.m_steamID = c.already;
        session->RecordClaimedSteamID(connection, c.claimed);
        EXPECT_EQ(session->GetConnectionSteamID(connection), c.kept) << c.name;
    }
    EXPECT_EQ(log.CountContaining("claims SteamID = 2002:1:1, which the store does not know at 127.0.0.1:4101"), 1u);
}

// The lobby's room events reach its session's connect step and its callbacks alike; only
// the end of a join (event 2) moves the session, and a failed entry fails the join.
TEST_F(StoreTransport, RoomEventsReachTheSessionsConnectStep)
{
    const struct
    {
        const char* name;
        int32_t event, result;
        bool failed;
    } cases[] = {
        {"not the end of a join", 1, 1, false},
        {"the lobby refused", 2, 10, true},
        {"the lobby was full", 2, 2, true},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> rooms;
        auto [session, lobby] = Machine(rooms);
        NetTest::LogCapture log;
        lobby->NotifyRoomEvent(lobby->m_iLobbyID, c.event, c.result);
        EXPECT_EQ(rooms, std::vector<int32_t>{c.result}) << c.name;
        EXPECT_EQ(session->HasJoinFailed(), c.failed) << c.name;
        EXPECT_EQ(session->GetTransportType(), 0) << c.name;
        EXPECT_EQ(log.CountContaining(" Could not enter the lobby of the game (" + std::to_string(c.result) + ")\r\n"),
                  c.failed ? 1u : 0u)
            << c.name;
    }
    // The host's own lobby reports its room too; its session stays as it is.
    std::vector<int32_t> rooms;
    auto [host, hostLobby] = Machine(rooms);
    ASSERT_EQ(host->HostStore(0), 1);
    hostLobby->NotifyRoomEvent(hostLobby->m_iLobbyID, 2, 10);
    EXPECT_FALSE(host->HasJoinFailed());
    EXPECT_TRUE(host->IsHost());
}

TEST_F(StoreTransport, WithoutTheHostsAddressTheJoinFails)
{
    std::vector<int32_t> rooms;
    FNetSession* session = Machine(rooms).first;
    NetTest::LogCapture log;
    const uint64_t nobody = CSteamID(77, 1, 1, k_EAccountTypeIndividual).ConvertToUint64();
    EXPECT_EQ(session->JoinStore(nobody), 0);
    EXPECT_EQ(session->GetTransportType(), 0);
    EXPECT_EQ(log.CountContaining(" Joining over the store transport failed: no address for SteamID = 77:1:1\r\n"), 1u);
    // A lobby of another kind cannot join by store id.
    const int32_t lan = m_manager.CreateLobby(new FNetLobbyCallbacks(), 1);
    m_lobbies.push_back(lan);
    session->m_iLobbyID = lan;
    EXPECT_EQ(session->JoinViaLobby(nobody), 4);
    EXPECT_EQ(log.CountContaining("Incorrect lobby type (1) for joining games by SteamID."), 1u);
}
} // namespace
