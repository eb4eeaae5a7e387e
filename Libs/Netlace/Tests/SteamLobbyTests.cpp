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

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kLocalAccount = 1001;
constexpr uint32_t kPeerAccount = 2002;

// Writes each lobby callback as one line of text into a vector that belongs to the test. The
// vector is held by reference and must outlive this object; in the fixture below m_events is
// declared before m_lobby and is therefore destroyed after it.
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
        // Braces appear only when an entry came along: lobby type, id, search type. Action 3 for
        // value 1 with an entry of type 2, id 1 and search type 0 reads "list 3 1 {2,1,0}", while
        // a notice with a null entry reads just "list 1 0". The id is shown as a signed 32-bit
        // number, the form in which handles are passed around.
        std::string text = "list " + std::to_string(action) + " " + std::to_string(value);
        if (entry)
            text += " {" + std::to_string(entry->m_iLobbyType) + "," + std::to_string(int32_t(entry->m_uiServerID)) +
                    "," + std::to_string(entry->m_iSearchType) + "}";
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

// The same account number gives the same id, so a test can add a server and later recognise it by
// a small number such as 77. The account type is what sets it apart from the ids of players.
uint64_t ServerID(uint32_t account)
{
    return CSteamID(account, 1, 1, k_EAccountTypeGameServer).ConvertToUint64();
}

class SteamLobbyTest : public testing::Test
{
public:
    // The order matters. The service must be running before its port can be read, and both
    // environment variables must be set before SteamAPI_Init, which decides there whether the
    // store is online. The peer and the lobby come last because they need that connection.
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
    // Takes things down in the reverse order, so the lobby can still reach the store while it is
    // destroyed. The variables belong to the whole process and must be removed, or a later test
    // that expects to be offline would find a service address.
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
        // Type 1 is friends-only and 2 is public. The request is passed to Call without its
        // closing brace, as are the others in this file. The creator is a member itself, so a
        // limit of 1 makes a lobby that is full from the start.
        const auto reply = m_peer->Call("{\"op\":\"create\",\"type\":" + std::to_string(friendsOnly ? 1 : 2) +
                                        ",\"limit\":" + std::to_string(limit));
        const uint64_t id = reply["lobby"].GetUint64();
        SetPeerData(id, "_NAME_", name);
        return id;
    }
    void SetPeerData(uint64_t lobby, const char* key, const std::string& value)
    {
        // Key and value go into the JSON text unescaped, so they must not contain quotes or
        // backslashes.
        m_peer->Call("{\"op\":\"set\",\"lobby\":" + std::to_string(lobby) + ",\"key\":\"" + key + "\",\"value\":\"" +
                     value + "\"");
    }
    // A game server on the service's lists (internet by default).
    void AddServer(uint32_t ip, int32_t queryPort, uint32_t account, const char* name, const char* lists = "[0]")
    {
        // Lists is the text of a JSON array of search types, such as "[0,3]" for a server found
        // under both. The game port 27015 and the query port are separate: pings go to the query
        // port, while addresses shown to the player carry the game port. The last brace closes the
        // server object, not the request.
        m_peer->Call("{\"op\":\"add_server\",\"lists\":" + std::string(lists) + ",\"server\":{\"ip\":" +
                     std::to_string(ip) + ",\"port\":27015,\"query_port\":" + std::to_string(queryPort) +
                     ",\"steam_id\":" + std::to_string(ServerID(account)) + ",\"name\":\"" + name +
                     "\",\"map\":\"Pangaea\",\"players\":3,\"max_players\":8,\"ping\":21,\"app\":" +
                     std::to_string(Store::kDefaultAppId) + "}");
    }
    // Asks over the peer's connection, so the answer is what another user would find and not what
    // this process believes about its own lobby.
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
        // With localIsHost the local player is player 0, no second player is added and hostSteamID
        // is not used. Otherwise the local player gets id 1 and the host sits behind link 5.
        const int32_t id = m_manager.CreateSession(new NetTest::RecordingCallbacks());
        FNetSession* session = m_manager.FindNetSession(id);
        session->SetLocalSteamID(CSteamID(kLocalAccount, 1, 1, k_EAccountTypeIndividual).ConvertToUint64());
        FNetPlayerManager* players = session->GetPlayerManager();
        players->AddPlayer(0, nullptr, localIsHost ? 0 : 1);
        if (!localIsHost)
        {
            players->AddPlayer(5, nullptr, 0);
            session->GetConnectionInfo(5).m_steamID = hostSteamID;
        }
        // Both ids are written directly after the players are added, so they hold whatever the
        // adding itself did to them.
        players->m_iLocalPlayerID = localIsHost ? 0 : 1;
        players->m_iHostPlayerID = 0;
        // Ties the lobby to this session. The migration check and the ticket calls depend on it to
        // get from a link number to a store id.
        m_lobby->m_iSessionID = id;
        return session;
    }
    // One update of the lobby. List entries and the outcome of joins and creations arrive here
    // rather than in the call that asked for them.
    void Pump() { m_lobby->Update(); }
    // Pumps until a callback has come: a notice of another member's change crosses the
    // service's socket and may take more than one update on a loaded machine (at most 2 s).
    void PumpUntilAnEvent()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Clear m_events before calling, because a leftover event ends the loop after a single
        // update. Running out of time is not reported here; the list simply stays empty and the
        // caller's comparison fails.
        for (Pump(); m_events.empty() && std::chrono::steady_clock::now() < until; Pump())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    // Becomes part of the test's name, so it must be unique in the table and use only letters and
    // digits.
    const char* name;
    std::function<void(SteamLobbyTest&, FNetLobbySteam&)> act;
    std::vector<std::string> events;    // every callback, in order ("*" matches one of any)
    std::vector<std::string> logged;    // texts that must be in the connection log
    std::vector<std::string> notLogged; // texts that must not
};

// GoogleTest finds this function by the argument's type and prints the case's name with it.
// Without it a failure would show the raw bytes of the structure.
void PrintTo(const EdgeCase& edge, std::ostream* out)
{
    *out << edge.name;
}

class SteamLobbyEdgeCases : public SteamLobbyTest, public testing::WithParamInterface<EdgeCase>
{
};

const uint32_t kServerIP = (10u << 24) | 5u; // 10.0.0.5

// Each case gets a fresh service, peer and lobby. The runner pumps once more after the case's own
// steps, so a case may leave its last request pending and still list the outcome among its events.
const EdgeCase kEdgeCases[] = {
    {"RefreshWhileSearchingSendsNoClear",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         // Drops the "list 1 0" with which the first search cleared the list. A second clear would
         // then show up as an extra event.
         t.m_events.clear();
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1); // busy, yet 1
     },
     {"list 2 0 {2,0,0}"}, // the first search completes; no second clear
     {" STEAM: RequestLobbies called while pending request is outstanding.\r\n"},
     {}},
    {"FailedListResultStillCompletes",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         // The search has been accepted but its answer has not been taken in yet. The caller still
         // gets the completing "list 2 0", so a screen that waits for the end of the search does
         // not wait for good.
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
         // For lobbies the handle equals the index in the list, so entry 1 is handle 1. Indices
         // outside the list, here -1 and 2, give -1.
         EXPECT_EQ(lobby.GetGameListEntry(1), 1);
         EXPECT_EQ(lobby.GetGameName(0), "First");
         EXPECT_EQ(lobby.GetGameName(1), "Second");
         // The one player is the peer, who became a member by creating the lobby.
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
         // This update brings two results. The entry comes first and puts the lobby at index 0
         // without a list notice; then the search adds the same lobby at index 1, which is the
         // "list 3 1" below. The current game is found at the first of the two, handle 0.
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
         // Adding an id again gives back its old handle and not a second one.
         EXPECT_EQ(lobby.AddKnownID(id), known);
         EXPECT_EQ(lobby.JoinGame(known), 2);
         t.Pump();
         EXPECT_EQ(lobby.GetCurrentLobbyID(), id);
         // The lobby is friends-only and was never searched for, so it has no place in the list.
         // Its handle therefore stays the one in the known-id range, and names are looked up
         // through that.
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
         // The call itself still gives 2, request under way. The refusal arrives later as "room 2
         // 2", and no lobby becomes the current one.
         EXPECT_EQ(lobby.JoinGame(lobby.AddKnownID(id)), 2);
         t.Pump();
         EXPECT_EQ(lobby.GetCurrentLobbyID(), 0u);
     },
     {"room 2 2"},
     {},
     {"OnLobbyEntered"}},
    {"VanishedLobbyIsAnUnexpectedResponse",
     [](SteamLobbyTest&, FNetLobbySteam& lobby) {
         // The id has the form of a lobby's, but the service never created it. The store's
         // response 2, no such lobby, reaches the caller as result 10.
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
         // The handle is the number in the events: 0x10000000 is 268435456. A server that answers
         // a ping is thus entered as index 0 of the internet servers without any search.
         EXPECT_EQ(lobby.GetGameHandleByID(ServerID(77)), 0x10000000);
     },
     {"list 3 268435456 {3,268435456,0}", "ping answered " + std::to_string(ServerID(77))},
     {" STEAM: Server Ping Requested, IP Address: 10.0.0.5:27016\r\n",
      " STEAM: Server Ping Responded, Connection IP Address: 10.0.0.5:27015\r\n"},
     {}},
    {"PingWithPortStillGoesToTheQueryPort",
     [](SteamLobbyTest& t, FNetLobbySteam& lobby) {
         t.AddServer(kServerIP, 27016, 77, "Dedicated");
         // The given port is read but not used for the request, which goes to 27016 all the same.
         // The first event is left open with "*", as the case before checks it in full.
         lobby.PingServerAddress("10.0.0.5:4000");
         t.Pump();
     },
     {"*", "ping answered " + std::to_string(ServerID(77))},
     {" STEAM: Server Ping Requested, IP Address: 10.0.0.5:27016\r\n"},
     {}},
    {"PingWithoutAnswerFailsWithOne",
     [](SteamLobbyTest&, FNetLobbySteam& lobby) { lobby.PingServerAddress("10.0.0.6"); },
     {"ping failed 1"},
     {" STEAM: Server Ping Requested, IP Address: 10.0.0.6:27016\r\n"},
     {}},
    {"UnusableAddressesFailWithZero",
     [](SteamLobbyTest&, FNetLobbySteam& lobby) {
         // Out-of-range parts are refused rather than wrapped into another address.
         for (const char* text : {"0.0.0.0", "10.0.5", "", "300.0.0.5", "10.0.0.5:70000", "10.-1.0.5", "host:27016"})
             lobby.PingServerAddress(text);
         // Seven texts and this null pointer make the eight failures below. Reason 0 means that
         // the address could not be used and nothing was sent; reason 1, in the case before, means
         // that a request went out and nobody answered.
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
         // Removes the "room" event of the join, since the check itself must cause none.
         t.m_events.clear();
         // Having nothing to hand over counts as success, so the result is 1 and the owner stays
         // the same.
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
         // Before the launch this very call made the lobby public again. Afterwards the started
         // game takes precedence and the lobby stays out of the lists.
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
         // List type 1 selects servers and the second number the search type. The server above is
         // in lists 0 and 3, and only the search in list 3 is run.
         lobby.SetGameListType(1, 3);
         EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 1);
         EXPECT_TRUE(lobby.IsRefreshingGameList());
         t.Pump();
         EXPECT_FALSE(lobby.IsRefreshingGameList());
         ASSERT_EQ(lobby.GetGameListCount(), 1);
         const int32_t handle = lobby.GetGameListEntry(0);
         // Servers start at 0x10000000, search type 3 adds 3 << 24 and index 0 adds nothing, which
         // gives 0x13000000, or 318767104 in the events.
         EXPECT_EQ(handle, 0x13000000);
         // Numbers by key exist for lobbies alone. Even "players" gives -1, although the server
         // reports 3 of them.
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
    // The capture has to exist before the case acts, or the lines of its first calls would be
    // missed.
    NetTest::LogCapture log;
    edge.act(*this, *m_lobby);
    Pump();
    // A wrong count ends the test here, because the loop below reads m_events at every expected
    // index. The message prints the whole list to show which event is extra or missing.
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

// ---- Handles.
TEST_F(SteamLobbyTest, LobbyServerAndKnownHandlesRoundTripThroughTheirIDs)
{
    const uint64_t listed = PeerLobby("Listed");
    AddServer(kServerIP, 27016, 91, "Favourite", "[3]");
    // Two searches are started back to back, lobbies first and then servers of search type 3. One
    // update completes both, and changing the list type in between neither cancels the first nor
    // empties its list.
    m_lobby->RefreshGameList(FSessionSetup(), 0);
    m_lobby->SetGameListType(1, 3);
    m_lobby->RefreshGameList(FSessionSetup(), 0);
    Pump();
    const uint64_t stranger = CSteamID(4242, 1, 1, k_EAccountTypeIndividual).ConvertToUint64();
    const int32_t known = m_lobby->AddKnownID(stranger);
    struct Case
    {
        uint64_t id;
        int32_t handle;
        int32_t lobbyType;
    };
    // Every id is turned into its handle and the handle into a lobby type. The last id was never
    // added anywhere: it gives -1, and asking for the type of -1 gives 0 like any unknown handle.
    const Case cases[] = {
        {listed, 0x00000000, 2},
        {ServerID(91), 0x13000000, 3},
        {stranger, 0x20000000, 0}, // neither a lobby nor a listed server
        {CSteamID(5, 1, 1, k_EAccountTypeIndividual).ConvertToUint64(), -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_lobby->GetGameHandleByID(c.id), c.handle) << c.id;
        EXPECT_EQ(m_lobby->GetGameLobbyType(c.handle), c.lobbyType) << c.id;
    }
    EXPECT_EQ(known, 0x20000000);
    EXPECT_EQ(m_lobby->GetGameOwnerID(0x13000000), ServerID(91));
    // Indices count within the list type chosen last, so entry 0 is the server here and not the
    // lobby, which is still held under handle 0.
    EXPECT_EQ(m_lobby->GetGameListEntry(0), 0x13000000); // game-list type 1, search type 3
}

TEST_F(SteamLobbyTest, HandleBitsNameListSearchTypeAndIndex)
{
    AddServer(kServerIP, 27016, 92, "History", "[4]");
    m_lobby->SetGameListType(1, 4);
    m_lobby->RefreshGameList(FSessionSetup(), 0);
    Pump();
    struct Case
    {
        int32_t handle;
        bool names; // an entry
    };
    // The top hex digit names the kind (0 lobbies, 1 servers, 2 known ids), the next one the
    // search type, and the low bits the index. So 0x14000001 asks for the second server of search
    // type 4, where only one exists. The last two values name no kind at all.
    const Case cases[] = {
        {0x14000000, true},  // servers, history, index 0
        {0x14000001, false}, // index past the list
        {0x10000000, false}, // internet list is empty
        {0x1F000000, false}, // search type 15 does not exist
        {0x00000000, false}, // the lobby list is empty
        {0x24000000, false}, // no known id yet
        {-1, false},         {int32_t(0x70000000), false},
    };
    // One handle leads to the server's name. The others must come back with some other text
    // instead of reading past a list.
    for (const Case& c : cases)
        EXPECT_EQ(m_lobby->GetGameName(c.handle) == "History", c.names) << std::hex << c.handle;
}

// ---- Numbers other players wrote.
TEST_F(SteamLobbyTest, GameIntReadsLenientlyAndHoldsTo32Bits)
{
    const uint64_t id = PeerLobby("Numbers");
    m_lobby->RefreshGameList(FSessionSetup(), 0);
    Pump();
    struct Case
    {
        const char* value;
        int32_t expected;
    };
    // Reading stops at the first character that is no digit, and text without a leading number
    // gives 0. Values too large are held at the limit: cutting 99999999999 to 32 bits would give
    // 1215752191 instead. The longest value does not fit into 64 bits either.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"12abc", 12},
        {"abc", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
        {"2147483647", INT32_MAX},
    };
    for (const Case& c : cases)
    {
        // There is no update between the peer's write and the read, so the new value must be
        // visible without one.
        SetPeerData(id, "GameSpeed", c.value);
        EXPECT_EQ(m_lobby->GetGameInt(0, "GameSpeed"), c.expected) << c.value;
    }
    // An absent key gives -1, unlike a value that is present but not a number, which gives 0.
    EXPECT_EQ(m_lobby->GetGameInt(0, "Unset"), -1);
    EXPECT_EQ(m_lobby->GetGameInt(0, ""), -1);
    // This is the value of the last case in the table, so a case added after it changes the text
    // expected here.
    EXPECT_EQ(m_lobby->GetGameText(0, "GameSpeed"), "2147483647");
}

// ---- Lobby data written here reaches the other members and the list.
TEST_F(SteamLobbyTest, MetadataReachesOtherMembersAndUpdatesTheList)
{
    ASSERT_EQ(m_lobby->CreateLobby("Hosted", 4, false), 2);
    EXPECT_EQ(m_lobby->CreateLobby("Again", 4, false), 4); // one creation at a time
    Pump();
    const uint64_t id = m_lobby->GetCurrentLobbyID();
    ASSERT_TRUE(CSteamID(id).IsLobby());
    m_lobby->SetMetaDataString("MapName", "Pangaea");
    m_lobby->SetMetaDataInt("MapSize", -3);
    const auto joined = m_peer->Call("{\"op\":\"join\",\"lobby\":" + std::to_string(id));
    EXPECT_EQ(joined["response"].GetInt(), 1);
    const auto map = m_peer->Call("{\"op\":\"get\",\"lobby\":" + std::to_string(id) + ",\"key\":\"MapName\"");
    EXPECT_STREQ(map["value"].GetString(), "Pangaea");
    EXPECT_EQ(m_lobby->GetGameInt(0, "MapSize"), -3);
    // Takes in the notices of the peer's joining and of the data written above. With those
    // cleared, the rename is the single event left to compare.
    Pump();
    m_events.clear();
    SetPeerData(id, "_NAME_", "Renamed");
    PumpUntilAnEvent();
    EXPECT_EQ(m_events, (std::vector<std::string>{"list 4 0 {2,0,0}"}));
    EXPECT_EQ(m_lobby->GetLobbyList()[0].m_strName, "Renamed");
    EXPECT_EQ(m_lobby->GetGamePlayerCount(0), 2);
    EXPECT_EQ(m_lobby->LeaveRoom(), 1);
    EXPECT_EQ(m_lobby->GetCurrentLobbyID(), 0u);
    const auto owner = m_peer->Call("{\"op\":\"owner_get\",\"lobby\":" + std::to_string(id));
    EXPECT_EQ(owner["value"].GetUint64(), m_peer->Id()); // the lobby stays with the member left
}

// ---- Owner migration: the owner hands the lobby to the game host.
TEST_F(SteamLobbyTest, OwnerHandsTheLobbyToTheGameHost)
{
    NetTest::LogCapture log;
    ASSERT_EQ(m_lobby->CreateLobby("Migrating", 4, false), 2);
    Pump();
    const uint64_t id = m_lobby->GetCurrentLobbyID();
    // The peer must be a member before it can be given the lobby.
    m_peer->Call("{\"op\":\"join\",\"lobby\":" + std::to_string(id));
    FNetSession* session = LinkSession(m_peer->Id(), false);
    // The local user owns the lobby while the session's host is the peer behind link 5, so the
    // check hands the lobby over to that link's store id.
    EXPECT_EQ(m_lobby->CheckLobbyMigration(), 1);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(CSteamID(id)).ConvertToUint64(), m_peer->Id());
    EXPECT_EQ(log.CountContaining(" Checking Steam lobby migration, lobby owner is (Alder) [1001]\r\n"), 1u);
    EXPECT_EQ(log.CountContaining(" Setting the lobby owner from me to Birch [2002]\r\n"), 1u);

    // No longer the owner: only the check is logged.
    EXPECT_EQ(m_lobby->CheckLobbyMigration(), 1);
    // The log keeps growing through the test, so the count of 1 is the line from the first check
    // and shows that the second one added none.
    EXPECT_EQ(log.CountContaining("Setting the lobby owner"), 1u);

    // A host whose link has no store id cannot be given the lobby.
    session->GetConnectionInfo(5).m_steamID = 0;
    // The peer, now the owner, gives the lobby back. The local user has to own it again, or the
    // check would stop before it looks at the host's id.
    m_peer->Call("{\"op\":\"owner_set\",\"lobby\":" + std::to_string(id) + ",\"value\":" +
                 std::to_string(CSteamID(kLocalAccount, 1, 1, k_EAccountTypeIndividual).ConvertToUint64()));
    EXPECT_EQ(m_lobby->CheckLobbyMigration(), 4);
    EXPECT_EQ(log.CountContaining(" Unable to change the lobby owner, the host ID is invalid\r\n"), 1u);
}

TEST_F(SteamLobbyTest, OwnerThatHostsKeepsTheLobby)
{
    NetTest::LogCapture log;
    ASSERT_EQ(m_lobby->CreateLobby("Mine", 4, true), 2);
    Pump();
    LinkSession(0, true);
    EXPECT_EQ(m_lobby->CheckLobbyMigration(), 1);
    EXPECT_EQ(log.CountContaining(" I am also the host (Alder) [1001]\r\n"), 1u);
    m_lobby->LeaveRoom();
    // Outside a lobby the result is 4, and the text about a server covers this case as well.
    EXPECT_EQ(m_lobby->CheckLobbyMigration(), 4);
    EXPECT_EQ(log.CountContaining(" Cannot migrate host, the host is a server.\r\n"), 1u);
}

// ---- Tickets for dedicated game servers.
class TicketObserver final : public FNetSendObserver
{
public:
    // Keeps whole packets, since the test below rebuilds the message from its bytes. Broadcasts
    // are left to the base class.
    void OnPacket(int32_t connectionID, int32_t, const uint8_t* data, uint32_t size, bool reliable) override
    {
        packets.push_back({connectionID, std::vector<uint8_t>(data, data + size), reliable});
    }
    struct Packet
    {
        int32_t connection;
        std::vector<uint8_t> bytes;
        bool reliable;
    };
    std::vector<Packet> packets;
};

TEST_F(SteamLobbyTest, TicketGoesOnlyToGameServersAndIsReleased)
{
    NetTest::LogCapture log;
    // Link 5 carries the id of a game server and link 6, set up below, that of a player. The
    // account type in the id is what decides whether a ticket is sent.
    FNetSession* session = LinkSession(ServerID(300), false);
    TicketObserver observer;
    session->SetSendObserver(&observer);
    session->GetConnectionInfo(6).m_steamID = m_peer->Id(); // a player, no server

    // The result 2 means that nothing was sent, and the observer confirms it. No ticket goes to
    // another player.
    EXPECT_EQ(m_lobby->SendAuthenticationRequest(6), 2);
    EXPECT_TRUE(observer.packets.empty());
    EXPECT_EQ(m_lobby->SendAuthenticationRequest(5), 1);
    ASSERT_EQ(observer.packets.size(), 1u);
    EXPECT_EQ(observer.packets[0].connection, 5);
    EXPECT_TRUE(observer.packets[0].reliable);
    EXPECT_NE(m_lobby->GetAuthTicket(), 0u);
    EXPECT_EQ(log.CountContaining(" STEAM: Sending authentication request to SteamID = 300:1:3\r\n"), 1u);

    // The bytes that went out are a ticket the service accepts for this user, until released.
    std::unique_ptr<FNetMessage> message;
    // Reads the packet back the way a receiver on link 5 would. One packet was asserted above, so
    // the loop runs once and leaves the complete message.
    for (const auto& packet : observer.packets)
        message = FNetMessage::ReceiveChunk(packet.bytes.data(), uint32_t(packet.bytes.size()), 5, 0);
    ASSERT_NE(message, nullptr);
    auto* request = dynamic_cast<NetAuthorizationRequestSteam*>(message.get());
    ASSERT_NE(request, nullptr);
    std::string hex;
    // The service takes the ticket as hex text. Two digits per byte keep leading zeros, so 0x0a
    // becomes "0a", and the buffer's third character is the terminator.
    for (uint8_t byte : request->m_ticket)
    {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    // Ends after the user key so that each check can append the id it claims. Result 0 accepts the
    // ticket and 1 refuses it.
    const std::string check = "{\"op\":\"ticket_check\",\"ticket\":\"" + hex + "\",\"user\":";
    const std::string local = std::to_string(CSteamID(kLocalAccount, 1, 1, k_EAccountTypeIndividual).ConvertToUint64());
    EXPECT_EQ(m_peer->Call(check + local)["result"].GetInt(), 0);
    EXPECT_EQ(m_peer->Call(check + std::to_string(m_peer->Id()))["result"].GetInt(), 1); // another user's claim

    m_lobby->ReleaseServerAuthentication(6); // not a server: kept
    EXPECT_NE(m_lobby->GetAuthTicket(), 0u);
    // Leaving the server's link drops the ticket here and at the service too: the same bytes that
    // were accepted above are refused below.
    m_lobby->ReleaseServerAuthentication(5);
    EXPECT_EQ(m_lobby->GetAuthTicket(), 0u);
    EXPECT_EQ(log.CountContaining(" STEAM: Releasing authentication ticket\r\n"), 1u);
    EXPECT_EQ(m_peer->Call(check + local)["result"].GetInt(), 1);
    // The observer is a local variable, while the session belongs to the fixture's manager and
    // lives longer. It must be detached before it goes out of scope.
    session->SetSendObserver(nullptr);
}

// ---- Without the lobby service.
TEST(SteamLobbyOffline, EverythingFailsQuietlyWithoutTheService)
{
    // Uses no fixture, so no service is started. The variable is removed before the reset and the
    // start-up, which then find no service to connect to.
    unsetenv("AUREVANT_STORE_SERVICE");
    Store::Test::Reset();
    ASSERT_TRUE(SteamAPI_Init()); // offline is no start-up failure
    EXPECT_EQ(SteamMatchmaking(), nullptr);
    EXPECT_EQ(SteamMatchmakingServers(), nullptr);
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    std::vector<std::string> events;
    FNetLobbySteam lobby(3, new RecordingLobbyCallbacks(events), 2);
    EXPECT_FALSE(lobby.Start());
    EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 4);
    lobby.SetGameListType(1, 0);
    EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 4);
    lobby.SetGameListType(1, 9);
    // Search type 9 does not exist, yet the list is cleared like for a valid one, because list
    // type 1 is known. List type 7 below leaves no event at all, so four failed searches make
    // three "list 1 0" lines.
    EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 4);
    lobby.SetGameListType(7, 0);
    EXPECT_EQ(lobby.RefreshGameList(FSessionSetup(), 0), 4);
    EXPECT_EQ(lobby.CreateLobby("Nobody", 4, false), 4);
    EXPECT_EQ(lobby.LeaveRoom(), 4);
    // Gives 1 here, whereas with the service running the check gives 4 once the lobby has been
    // left.
    EXPECT_EQ(lobby.CheckLobbyMigration(), 1);
    EXPECT_FALSE(lobby.OnGameLaunched());
    // The address is well formed, so the failure has reason 1, no answer, and not 0.
    lobby.PingServerAddress("10.0.0.5");
    lobby.Update();
    // A failed request still clears the list; an unknown list type touches nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"list 1 0", "list 1 0", "list 1 0", "ping failed 1"}));
    SteamAPI_Shutdown();
    Store::Test::Reset();
}
} // namespace
