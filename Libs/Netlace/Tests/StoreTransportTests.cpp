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
    ASSERT_TRUE(PumpUntil([&] {
        return host->GetPlayerManager()->GetPlayers().size() == 2 && joiner->GetLocalPlayerID() >= 0;
    }));
    EXPECT_EQ(joinerRooms, std::vector<int32_t>{1});
    EXPECT_EQ(joiner->GetTransportType(), 2);
    const uint64_t user = SteamUser()->GetSteamID().ConvertToUint64();
    EXPECT_EQ(joiner->GetConnectionSteamID(joiner->GetJoinConnection()), user);
    // The host keeps the id the joiner's record claims: the store has it at that link's address.
    const FNetPlayer* joined = host->FindPlayer(joiner->GetLocalPlayerID());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(host->GetConnectionSteamID(joined->m_iConnectionID), user);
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
