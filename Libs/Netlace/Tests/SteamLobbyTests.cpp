// The store lobby of internet games against the loopback lobby service in this process.
// The local store user is "Alder" (account 1001); a ServicePeer plays "Birch" (2002).
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Steam/FNetLobbySteam.h"
#include "Netlace/Tests/NetTestSupport.h"
#include "Netlace/Tests/SessionTestSupport.h"

#include "Store/LobbyService/LobbyService.h"
#include "Store/Matchmaking.h"
#include "Store/Tests/ServicePeer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kLocalAccount = 1001;
constexpr uint32_t kPeerAccount = 2002;

class RecordingLobbyCallbacks final : public FNetLobbyCallbacks
{
public:
    explicit RecordingLobbyCallbacks(std::vector<std::string>& events) : m_events(events) {}
    void OnJoinRoomResult(int32_t, int32_t event, int32_t result) override
    {
        m_events.push_back("room " + std::to_string(event) + " " + std::to_string(result));
    }
    void GameListUpdate(int32_t, int32_t action, int32_t value, const FNetGameListEntry* entry) override
    {
        std::string text = "list " + std::to_string(action) + " " + std::to_string(value);
        if (entry)
            text += " {" + std::to_string(entry->m_iLobbyType) + "," + std::to_string(int32_t(entry->m_uiServerID))
                    + "," + std::to_string(entry->m_iSearchType) + "}";
        m_events.push_back(text);
    }
    void OnServerPingResponded(int32_t, uint64_t steamID) override
    {
        m_events.push_back("ping answered " + std::to_string(steamID));
    }
    void OnServerPingFailed(int32_t, int32_t reason) override
    {
        m_events.push_back("ping failed " + std::to_string(reason));
    }

private:
    std::vector<std::string>& m_events;
};

uint64_t ServerID(uint32_t account)
{
    return CSteamID(account, 1, 1, k_EAccountTypeGameServer).ConvertToUint64();
}

class SteamLobbyTest : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.Start(0));
        ASSERT_TRUE(m_service.StartThread());
        setenv("AUREVANT_STORE_SERVICE", std::to_string(m_service.GetPort()).c_str(), 1);
        setenv("AUREVANT_STORE_USER", ("Alder:" + std::to_string(kLocalAccount)).c_str(), 1);
        Store::Test::Reset();
        ASSERT_TRUE(SteamAPI_Init());
        ASSERT_NE(SteamMatchmaking(), nullptr);
        m_peer = std::make_unique<StoreTest::ServicePeer>(m_service.GetPort(), kPeerAccount, "Birch");
        ASSERT_TRUE(m_peer->IsOpen());
        m_lobby = std::make_unique<FNetLobbySteam>(7, new RecordingLobbyCallbacks(m_events), 2);
        m_lobby->Initialize(false);
        ASSERT_TRUE(m_lobby->Start());
    }
    void TearDown() override
    {
        m_lobby.reset();
        m_peer.reset();
        SteamAPI_Shutdown();
        Store::Test::Reset();
        unsetenv("AUREVANT_STORE_SERVICE");
        unsetenv("AUREVANT_STORE_USER");
        m_service.Stop();
    }

    // A lobby of the peer (public unless friendsOnly) with its name set.
    uint64_t PeerLobby(const char* name, bool friendsOnly = false, int32_t limit = 4)
    {
        const auto reply = m_peer->Call("{\"op\":\"create\",\"type\":" + std::to_string(friendsOnly ? 1 : 2)
                                        + ",\"limit\":" + std::to_string(limit));
        const uint64_t id = reply["lobby"].GetUint64();
        SetPeerData(id, "_NAME_", name);
        return id;
    }
    void SetPeerData(uint64_t lobby, const char* key, const std::string& value)
    {
        m_peer->Call("{\"op\":\"set\",\"lobby\":" + std::to_string(lobby) + ",\"key\":\"" + key + "\",\"value\":\""
                     + value + "\"");
    }
    // A game server on the service's lists (internet by default).
    void AddServer(uint32_t ip, int32_t queryPort, uint32_t account, const char* name, const char* lists = "[0]")
    {
        m_peer->Call("{\"op\":\"add_server\",\"lists\":" + std::string(lists) + ",\"server\":{\"ip\":"
                     + std::to_string(ip) + ",\"port\":27015,\"query_port\":" + std::to_string(queryPort)
                     + ",\"steam_id\":" + std::to_string(ServerID(account)) + ",\"name\":\"" + name
                     + "\",\"map\":\"Pangaea\",\"players\":3,\"max_players\":8,\"ping\":21,\"app\":"
                     + std::to_string(Store::kDefaultAppId) + "}");
    }
    bool PeerListsLobby(uint64_t lobby)
    {
        const auto reply = m_peer->Call("{\"op\":\"list\"");
        for (const auto& id : reply["lobbies"].GetArray())
            if (id.GetUint64() == lobby)
                return true;
        return false;
    }
    // A session for the lobby, this machine being player 1 and the host player 0 on link 5
    // (whose store id is given).
    FNetSession* LinkSession(uint64_t hostSteamID, bool localIsHost)
    {
        const int32_t id = m_manager.CreateSession(new NetTest::RecordingCallbacks());
        FNetSession* session = m_manager.FindNetSession(id);
        session->SetLocalSteamID(CSteamID(kLocalAccount, 1, 1, k_EAccountTypeIndividual).ConvertToUint64());
        FNetPlayerManager* players = session->GetPlayerManager();
        players->AddPlayer(localIsHost ? 0 : 1, nullptr, -1);
        if (!localIsHost)
        {
            players->AddPlayer(0, nullptr, 5);
            session->GetConnectionInfo(5).m_steamID = hostSteamID;
        }
        players->m_iLocalPlayerID = localIsHost ? 0 : 1;
        players->m_iHostPlayerID = 0;
        m_lobby->m_iSessionID = id;
        return session;
    }
    void Pump()
    {
        m_lobby->Update();
    }

    NetlaceMgr m_manager;
    Store::LobbyService::Service m_service;
    std::unique_ptr<StoreTest::ServicePeer> m_peer;
    std::vector<std::string> m_events;
    std::unique_ptr<FNetLobbySteam> m_lobby;
};

// ---- The lobby's own edge cases, each with its callbacks and its log lines.
struct EdgeCase
{
    const char* name;
    std::function<void(SteamLobbyTest&, FNetLobbySteam&)> act;
    std::vector<std::string> events;    // every callback, in order ("*" matches one of any)
    std::vector<std::string> logged;    // texts that must be in the connection log
    std::vector<std::string> notLogged; // texts that must not
};

void PrintTo(const EdgeCase& edge, std::ostream* out)
{
    *out << edge.name;
}

class SteamLobbyEdgeCases : public SteamLobbyTest, public testing::WithParamInterface<EdgeCase>
{
};

const uint32_t kServerIP = (10u << 24) | 5u; // 10.0.0.5

const EdgeCase kEdgeCases[] = {
    {"RefreshWhileSearchingSendsNoClear",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         t.m_events.clear();
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1); // busy, yet 1
     },
     {"list 2 0 {2,0,0}"}, // the first search completes; no second clear
     {" STEAM: RequestLobbies called while pending request is outstanding.\r\n"},
     {}},
    {"FailedListResultStillCompletes",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         t.m_service.Stop(); // gone before the answer is delivered
         t.Pump();
     },
     {"list 1 0", "list 2 0 {2,0,0}"},
     {" OnLobbyMatchListCallback FAILED! pSteamMatchmaking(0) bIOFailure(0)\r\n", " STORE: Lost the lobby service"},
     {}},
    {"ListedLobbiesGetEntriesAndComplete",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         t.PeerLobby("First");
         t.PeerLobby("Second");
         t.PeerLobby("Hidden", true); // friends-only: not listed
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         t.Pump();
         ASSERT_EQ(lobby.GetGameListCount(), 2);
         EXPECT_EQ(lobby.GetGameListEntry(-1), -1);
         EXPECT_EQ(lobby.GetGameListEntry(2), -1);
         EXPECT_EQ(lobby.GetGameListEntry(1), 1);
         EXPECT_EQ(lobby.GetGameName(0), "First");
         EXPECT_EQ(lobby.GetGameName(1), "Second");
         EXPECT_EQ(lobby.GetGamePlayerCount(1), 1);
         EXPECT_EQ(lobby.GetGameMaxPlayers(1), 4);
         EXPECT_EQ(lobby.GetGameLobbyType(1), 2);
         EXPECT_EQ(lobby.GetGameOwnerID(0), t.m_peer->Id());
     },
     {"list 1 0", "list 3 0 {2,0,0}", "list 3 1 {2,1,0}", "list 2 0 {2,0,0}"},
     {" STEAM: RequestLobbies\r\n", "        RequestLobbies filters = \r\n"},
     {}},
    {"EnteringAnUnlistedLobbyAddsItSilently",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         const uint64_t id = t.PeerLobby("Listed");
         lobby.RefreshGameList(FSessionSetup(), 0);
         t.Pump();
         EXPECT_EQ(lobby.JoinGame(0), 2);
         lobby.RefreshGameList(FSessionSetup(), 0); // empties the list before the entry lands
         t.m_events.clear();
         t.Pump();
         EXPECT_EQ(lobby.GetCurrentLobbyID(), id);
         ASSERT_EQ(lobby.GetLobbyList().size(), 2u); // entered, then listed again
         EXPECT_EQ(lobby.GetLobbyList()[0].m_uiLobbyID, id);
         EXPECT_EQ(lobby.GetLobbyList()[0].m_strName, "Listed");
         EXPECT_EQ(lobby.GetCurrentGameHandle(), 0);
         EXPECT_EQ(lobby.GetGamePlayerCount(0), 2);
     },
     {"room 2 1", "list 3 1 {2,1,0}", "list 2 0 {2,0,0}"},
     {},
     {"OnLobbyEntered"}},
    {"JoiningByKnownIDKeepsItsHandle",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         const uint64_t id = t.PeerLobby("Invited", true);
         const int32_t known = lobby.AddKnownID(id);
         EXPECT_EQ(known, 0x20000000);
         EXPECT_EQ(lobby.AddKnownID(id), known);
         EXPECT_EQ(lobby.JoinGame(known), 2);
         t.Pump();
         EXPECT_EQ(lobby.GetCurrentLobbyID(), id);
         EXPECT_TRUE(lobby.GetLobbyList().empty());
         EXPECT_EQ(lobby.GetCurrentGameHandle(), known);
         EXPECT_EQ(lobby.GetGameName(known), "Invited");
         EXPECT_EQ(lobby.GetLobbyName(), "Invited");
     },
     {"room 2 1"},
     {},
     {"OnLobbyEntered"}},
    {"FullLobbyIsRoomEventTwo",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         const uint64_t id = t.PeerLobby("Crowded", false, 1);
         EXPECT_EQ(lobby.JoinGame(lobby.AddKnownID(id)), 2);
         t.Pump();
         EXPECT_EQ(lobby.GetCurrentLobbyID(), 0u);
     },
     {"room 2 2"},
     {},
     {"OnLobbyEntered"}},
    {"VanishedLobbyIsAnUnexpectedResponse",
     [](SteamLobbyTest&, FNetLobbySteam& lobby) {
         const uint64_t id = CSteamID(999, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat).ConvertToUint64();
         EXPECT_EQ(lobby.JoinGame(lobby.AddKnownID(id)), 2);
     },
     {"room 2 10"},
     {" OnLobbyEntered: Join failed due to unexpected Steam Lobby Response (2)\r\n"},
     {}},
    {"PingWithoutPortGoesToTheQueryPort",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         t.AddServer(kServerIP, 27016, 77, "Dedicated");
         lobby.PingServerAddress("10.0.0.5");
         t.Pump();
         EXPECT_EQ(lobby.GetGameHandleByID(ServerID(77)), 0x10000000);
     },
     {"list 3 268435456 {3,268435456,0}", "ping answered " + std::to_string(ServerID(77))},
     {" STEAM: Server Ping Requested, IP Address: 10.0.0.5:27016\r\n",
      " STEAM: Server Ping Responded, Connection IP Address: 10.0.0.5:27015\r\n"},
     {}},
    {"PingWithPortStillGoesToTheQueryPort",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         t.AddServer(kServerIP, 27016, 77, "Dedicated");
         lobby.PingServerAddress("10.0.0.5:4000");
         t.Pump();
     },
     {"*", "ping answered " + std::to_string(ServerID(77))},
     {" STEAM: Server Ping Requested, IP Address: 10.0.0.5:27016\r\n"},
     {}},
    {"PingWithoutAnswerFailsWithOne",
     [](SteamLobbyTest&, FNetLobbySteam& lobby) {
         lobby.PingServerAddress("10.0.0.6");
     },
     {"ping failed 1"},
     {" STEAM: Server Ping Requested, IP Address: 10.0.0.6:27016\r\n"},
     {}},
    {"UnusableAddressesFailWithZero",
     [](SteamLobbyTest&, FNetLobbySteam& lobby) {
         // Out-of-range parts are refused rather than wrapped into another address.
         for (const char* text : {"0.0.0.0", "10.0.5", "", "300.0.0.5", "10.0.0.5:70000", "10.-1.0.5", "host:27016"})
             lobby.PingServerAddress(text);
         lobby.PingServerAddress(nullptr);
     },
     {"ping failed 0", "ping failed 0", "ping failed 0", "ping failed 0", "ping failed 0", "ping failed 0",
      "ping failed 0", "ping failed 0"},
     {},
     {"Server Ping Requested"}},
    {"NonOwnerOnlyLogsTheMigrationCheck",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         const uint64_t id = t.PeerLobby("Theirs");
         lobby.JoinGame(lobby.AddKnownID(id));
         t.Pump();
         t.LinkSession(t.m_peer->Id(), false);
         t.m_events.clear();
         EXPECT_EQ(lobby.CheckLobbyMigration(), 1);
         EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(CSteamID(id)).ConvertToUint64(), t.m_peer->Id());
     },
     {},
     {" Checking Steam lobby migration, lobby owner is (Birch) [2002]\r\n"},
     {"Setting the lobby owner", "I am also the host"}},
    {"StartedGameKeepsTheLobbyFriendsOnly",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         EXPECT_EQ(lobby.CreateLobby("Ours", 6, false), 2);
         t.Pump();
         const uint64_t id = lobby.GetCurrentLobbyID();
         EXPECT_TRUE(t.PeerListsLobby(id));
         lobby.SetPrivate(true);
         EXPECT_FALSE(t.PeerListsLobby(id));
         lobby.SetPrivate(false);
         EXPECT_TRUE(t.PeerListsLobby(id));
         EXPECT_TRUE(lobby.OnGameLaunched());
         EXPECT_FALSE(t.PeerListsLobby(id));
         lobby.SetPrivate(false);
         EXPECT_FALSE(t.PeerListsLobby(id));
         EXPECT_EQ(lobby.GetLobbyName(), "Ours");
         EXPECT_EQ(lobby.GetMaxMembers(), 6);
     },
     {"room 2 1", "list 4 0 {2,0,0}", "list 4 0 {2,0,0}"}, // "_NAME_" and "_GAME_STARTED_" written
     {},
     {}},
    {"GameIntOnAServerIsMinusOne",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         t.AddServer(kServerIP, 27016, 78, "", "[0,3]");
         lobby.SetGameListType(1, 3);
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         EXPECT_TRUE(lobby.IsRefreshingGameList());
         t.Pump();
         EXPECT_FALSE(lobby.IsRefreshingGameList());
         ASSERT_EQ(lobby.GetGameListCount(), 1);
         const int32_t handle = lobby.GetGameListEntry(0);
         EXPECT_EQ(handle, 0x13000000);
         for (const char* key : {"MapName", "_NAME_", "", "players"})
             EXPECT_EQ(lobby.GetGameInt(handle, key), -1) << key;
         EXPECT_EQ(lobby.GetGameName(handle), "10.0.0.5:27015"); // no name: the address
         EXPECT_EQ(lobby.GetGameAddress(handle), "10.0.0.5");
         EXPECT_EQ(lobby.GetGamePing(handle), 21);
         EXPECT_EQ(lobby.GetGameLobbyType(handle), 3);
         EXPECT_EQ(lobby.GetGameText(handle, "MapName"), "");
     },
     {"list 1 0", "list 3 318767104 {3,318767104,3}", "list 2 0 {3,0,3}"},
     {" STEAM: ServerResponded [10.0.0.5:27015]\r\n", " STEAM: RequestServers complete\r\n"},
     {}},
};

TEST_P(SteamLobbyEdgeCases, CallbacksAndLog)
{
    const EdgeCase& edge = GetParam();
    NetTest::LogCapture log;
    edge.act(*this, *m_lobby);
    Pump();
    ASSERT_EQ(m_events.size(), edge.events.size()) << testing::PrintToString(m_events);
    for (size_t i = 0; i < edge.events.size(); ++i)
    {
        if (edge.events[i] != "*")
        {
            EXPECT_EQ(m_events[i], edge.events[i]) << i;
        }
    }
    for (const std::string& text : edge.logged)
        EXPECT_GE(log.CountContaining(text), 1u) << text;
    for (const std::string& text : edge.notLogged)
        EXPECT_EQ(log.CountContaining(text), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Lobby, SteamLobbyEdgeCases, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });
} // namespace
