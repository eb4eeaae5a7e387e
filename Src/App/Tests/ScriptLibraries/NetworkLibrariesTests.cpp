// The "Network" and "Matchmaking" libraries over the network manager's lobbies and sessions
// (LAN games on loop-back with another machine's session in this process, hot-seat games),
// called from a context of the script system with its whole installation; saves go to a
// temporary documents folder.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/Tests/NetTestSession.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "App/Vlq6App.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Localization/Localization.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Netlace/FLANLobby.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetlaceMgr.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace NetworkLibrariesTests
{
// Fixture that gives each test its own app object, script context and temporary documents folder,
// and drives the script libraries as Lua text through Call. The network manager is not made by
// SetUp: a test runs without one, with one only created, or with one from StartManager. The second
// machine is a further session in the same NetlaceMgr, so messages between the two move only while
// PumpUntil runs both sides. What the manager's session sends is recorded in m_sent once a test
// has called Watch on that session.
class NetworkLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_documentsFolder = std::make_unique<ScriptTestSupport::TempDocuments>("network-lib");
        m_documents = m_documentsFolder->Path();
        ASSERT_FALSE(m_documents.empty());
        m_saves = m_documents + "/My Games/Aurevant VI/Saves";
        // The tests write their save files straight into "Multi", and opening a file for writing
        // does not create missing folders, so the whole path has to exist first.
        std::filesystem::create_directories(m_saves + "/Multi");

        LocalMachineEventSystem::RegisterEvents();
        // Join attempts an earlier test left queued are not this test's.
        EventSystem_LocalMachine::Publish();
        // Subscribing comes after the Publish above: leftovers are delivered before this fixture
        // listens, so m_iJoinAttempts still stands at 0 when the test body starts.
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomAttempt, &NetworkLibraryTest::OnJoinAttempt>(this);
        m_pApp = std::make_unique<App::Vlq6App>();
        const std::u16string documents = Platform::Utf8ToUtf16(m_documents);
        // u16string::copy writes no terminator, so the strict comparison keeps at least one
        // element of the array behind the text. A fatal failure here ends SetUp and skips the test
        // body.
        ASSERT_LT(documents.size(), std::size(m_pApp->m_machine.documentsFolder));
        documents.copy(m_pApp->m_machine.documentsFolder, documents.size());

        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
    }
    // Runs even when SetUp stopped half-way, hence the -1 checks before the peer's ids are used.
    // The order matters: the script context goes before the system that created it, the peer's
    // session and lobby before the manager, and the documents folder last. The manager,
    // serializer, configuration and event systems are process-wide, so whatever is left in them
    // would show up in the next test.
    void TearDown() override
    {
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        if (m_iPeerSession >= 0)
            NetlaceMgr::GetInstance()->DestroySession(m_iPeerSession);
        if (m_iPeerLobby >= 0)
            NetlaceMgr::GetInstance()->DestroyLobby(m_iPeerLobby);
        NetworkManager::Destroy();
        GameCoreSerializer::Reset();
        GameCoreConfiguration::Get()->Reset();
        m_pApp.reset();
        Events::DestroySystems();
        m_documentsFolder.reset();
    }

    // "<number of results>:<results joined by ','>", or "error: <message>" when it raises.
    std::string Call(const std::string& call)
    {
        lua_State* thread = m_pContext->GetThread();
        // The call text becomes an argument list, so several calls can be joined by commas. Lua
        // cuts every call but the last to exactly one value and expands the last:
        // "StopRefreshingGameList(), IsRefreshingGameList()" gives "2:nil,false", while a last
        // call that returns nothing adds nothing to the count. select('#') counts nils too, which
        // is how "0:" (no result) stays distinct from "1:nil".
        const std::string code = "local function all(...) local t = {} for i = 1, select('#', ...) do "
                                 "t[i] = tostring((select(i, ...))) end return select('#', ...) .. ':' .. "
                                 "table.concat(t, ',') end "
                                 "local ok, v = pcall(function() return all(" +
                                 call + ") end) r = ok and v or ('error: ' .. tostring(v))";
        // An error raised by the called function is caught by the pcall and lands in r. Text that
        // does not parse spoils the whole chunk instead, pcall included, and r would then still
        // hold the result of the call before.
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "run failed";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        // The characters belong to the Lua string on the stack, so they are copied into the
        // std::string before the pop. A missing value gives an empty text, which matches no
        // expectation in the tests.
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    void OnJoinAttempt(const void*) { ++m_iJoinAttempts; }

    // The manager, initialised and listening as at start-up; PumpUntil runs its frame.
    NetworkManager* StartManager()
    {
        NetworkManager* manager = NetworkManager::Create();
        manager->Initialize();
        manager->RegisterCallbacks();
        return manager;
    }
    // Another machine in this process: a plain session of the manager's networking library.
    FNetSession* AddPeer()
    {
        // The callbacks are needed to create the session, and they in turn need the session, so
        // the pointer back is filled in afterwards. That happens before the caller can host or
        // join.
        m_pPeerCallbacks = new NetTestSession::PeerCallbacks();
        m_iPeerSession = NetlaceMgr::GetInstance()->CreateSession(m_pPeerCallbacks);
        FNetSession* peer = NetlaceMgr::GetInstance()->FindNetSession(m_iPeerSession);
        m_pPeerCallbacks->m_pSession = peer;
        return peer;
    }
    // The peer hosts a LAN game whose lobby answers refreshes under that name.
    FLANLobby* HostPeerLanGame(const char* name)
    {
        FNetSession* peer = AddPeer();
        if (peer->Host(0) != 1)
            return nullptr;
        // The id is stored before the lobby is started, so TearDown also destroys a lobby whose
        // later steps failed. A failure in any step comes back as null for the caller to assert
        // on.
        m_iPeerLobby = NetlaceMgr::GetInstance()->CreateLobby(new NetTestSession::PeerLobbyCallbacks(), 1);
        auto* lobby = dynamic_cast<FLANLobby*>(NetlaceMgr::GetInstance()->FindLobby(m_iPeerLobby));
        if (!lobby || !lobby->Start())
            return nullptr;
        lobby->SetGameName(name);
        lobby->SetMaxMembers(6);
        return lobby->HostGame(m_iPeerSession) ? lobby : nullptr;
    }
    FNetSession* Peer() const
    {
        // Looks the session up by id on each call instead of keeping a pointer; without a peer the
        // result is null, and PumpUntil then drives the manager alone.
        return m_iPeerSession >= 0 ? NetlaceMgr::GetInstance()->FindNetSession(m_iPeerSession) : nullptr;
    }
    // Runs the manager's frame, the peer and the local-machine queue until the condition holds.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 3.0)
    {
        // The condition is tested after a full round, so even one that already holds lets one
        // frame run first. Events queued during the round are published before the test, which
        // lets a condition or the checks after it rely on handlers having run. On timeout the
        // result is false, and the caller decides whether that is fatal.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (NetworkManager* manager = NetworkManager::Get())
                manager->Update(0.001f);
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
    // The broadcasts of the manager's session since the last call, by message id.
    std::vector<std::string> Broadcasts()
    {
        std::vector<std::string> ids;
        // A line with '@' names a single recipient, such as "1255@0", and is left out; a plain
        // "1009" went to everyone. Take empties the record, so directed messages are dropped here
        // for good: use m_sent.Take() itself to check those.
        for (const std::string& line : m_sent.Take())
            if (line.find('@') == std::string::npos)
                ids.push_back(line);
        return ids;
    }

    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the next line of a test uses it.
    static void Touch(const std::string& path) { std::ofstream(path) << "save"; }

    std::unique_ptr<ScriptTestSupport::TempDocuments> m_documentsFolder;
    std::string m_documents, m_saves;
    std::unique_ptr<App::Vlq6App> m_pApp;
    // Not owned through this pointer: the system is released by AppLuaScriptSystem::Delete in
    // TearDown.
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
    NetTestSession::SentMessages m_sent;
    NetTestSession::PeerCallbacks* m_pPeerCallbacks = nullptr;
    // For both ids -1 means that none was created; the helpers and TearDown test for it.
    int32_t m_iPeerSession = -1;
    int32_t m_iPeerLobby = -1;
    int32_t m_iJoinAttempts = 0;
};

TEST_F(NetworkLibraryTest, WithoutANetworkManagerEveryFunctionGivesItsDefault)
{
    ASSERT_EQ(NetworkManager::Get(), nullptr);
    // The save exists and lies in a save folder, so the false from LoadGame below comes from the
    // absent manager and not from a bad path.
    Touch(m_saves + "/Multi/kept.Vlq6Save");
    const std::string save = "'" + m_saves + "/Multi/kept.Vlq6Save'";
    // The defaults are not uniformly false, and some change once a manager exists.
    // InitInternetLobby answers true here but false with a manager that is not initialized,
    // GetLocalPlayerID answers 0 here but -1 there, and LeaveGame goes from false to true.
    // Expected texts are in Call's format, so "0:" means that the function returns nothing at all.
    const struct
    {
        std::string call;
        const char* expected;
    } cases[] = {
        {"Matchmaking.InitInternetLobby()", "1:true"},
        {"Matchmaking.InitLanLobby()", "1:false"},
        {"Matchmaking.SetGameListType(1, 2)", "0:"},
        {"Matchmaking.RefreshLANGameList()", "1:false"},
        {"Matchmaking.RefreshInternetGameList()", "1:false"},
        {"Matchmaking.IsRefreshingGameList()", "1:false"},
        {"Matchmaking.StopRefreshingGameList()", "0:"},
        {"Matchmaking.GetGameList()", "0:"},
        {"Matchmaking.GetGameListEntry(1)", "0:"},
        {"Network.HostGame(1)", "1:4"},
        {"Network.JoinGame(7)", "2:false,false"},
        {"Network.LaunchGame()", "1:false"},
        {"Network.LeaveGame()", "1:false"},
        {"Network.LoadGame(" + save + ", 1)", "1:false"},
        {"Network.LoadGame({Name = 'kept'}, 1)", "1:false"},
        {"Network.IsInSession()", "1:false"},
        {"Network.IsSessionInCloseState()", "1:false"},
        {"Network.IsSessionActive()", "1:false"},
        {"Network.IsSessionClosing()", "1:false"},
        {"Network.IsHost()", "1:false"},
        {"Network.GetLocalPlayerID()", "1:0"},
        {"Network.GetHostPlayerID()", "1:0"},
        {"Network.IsEveryoneConnected()", "1:false"},
        {"Network.IsPlayerKicked(1)", "1:false"},
        {"Network.BroadcastPlayerInfo()", "0:"},
        {"Network.BroadcastGameConfig(true)", "0:"},
        {"Network.KickPlayer(1)", "0:"},
        {"Network.IsPlayerHotJoining(1)", "1:false"},
        {"Network.IsGameCoreActive()", "1:false"},
        {"Network.IsPlayerConnected(1)", "1:false"},
        {"Network.GetPingTime(1)", "1:-1"},
        {"Network.IsInGameStartedState()", "1:false"},
        {"Network.IsInternetLobbyServiceAvailable()", "1:false"},
        {"Network.GetTransportType()", "1:0"},
        {"Network.RequestPlayerIDChange(3)", "0:"},
        {"Network.GetChangePlayerID(3)", "1:-1"},
        {"Network.RequestSnapshot()", "0:"},
        {"Network.SendChat('hi')", "0:"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    EXPECT_EQ(NetworkManager::Get(), nullptr) << "no call makes the manager";
    // Every function of both libraries is there.
    const std::string names =
        "{'HostGame', 'JoinGame', 'LaunchGame', 'LeaveGame', 'LoadGame', 'SaveGame', 'IsInSession', "
        "'IsSessionInCloseState', 'IsSessionActive', 'IsSessionClosing', 'IsHost', 'GetLocalPlayerID', "
        "'GetHostPlayerID', 'IsEveryoneConnected', 'IsPlayerKicked', 'BroadcastPlayerInfo', "
        "'BroadcastGameConfig', 'KickPlayer', 'IsPlayerHotJoining', 'IsGameCoreActive', 'IsPlayerConnected', "
        "'GetPingTime', 'SendChat', 'IsInGameStartedState', 'IsInternetLobbyServiceAvailable', "
        "'GetGameConfigurationSaveType', 'GetTransportType', 'RequestPlayerIDChange', 'GetChangePlayerID', "
        "'RequestSnapshot'}";
    // Only the names in the list are counted, all from the Network table, so a function added to
    // the library needs a new name here and a higher total. SaveGame and
    // GetGameConfigurationSaveType are checked for presence only, as the table above does not call
    // them. The loop sits in a function called on the spot because Call accepts expressions, not
    // statements.
    EXPECT_EQ(Call("(function() local n = 0 for _, k in ipairs(" + names +
                   ") do if type(Network[k]) == 'function' then n = n + 1 end end return n end)()"),
              "1:30");
}

// Before Initialize the manager has no session or lobby to act on.
TEST_F(NetworkLibraryTest, AManagerNotYetInitializedAnswersAsWithoutAGame)
{
    // Create alone, without the Initialize and RegisterCallbacks of StartManager, is the state
    // under test. HostGame gives the same 4 here as it gives later to a second attempt within a
    // running session.
    NetworkManager::Create();
    const struct
    {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Matchmaking.InitLanLobby(), Matchmaking.InitInternetLobby()", "2:false,false"},
        {"Matchmaking.RefreshLANGameList(), Matchmaking.GetGameList()", "1:false"},
        {"Network.HostGame(1)", "1:4"},
        {"Network.JoinGame(0)", "2:false,false"},
        {"Network.LaunchGame()", "1:false"},
        {"Network.LeaveGame()", "1:true"},
        {"Network.IsInSession(), Network.IsSessionActive(), Network.GetLocalPlayerID()", "3:false,false,-1"},
        {"Network.GetPingTime(0), Network.GetChangePlayerID(0), Network.GetTransportType()", "3:-1,-1,0"},
        {"Network.IsInternetLobbyServiceAvailable(), Network.IsGameCoreActive()", "2:false,false"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
}

// The scripts host a LAN game that another machine joins; the host's questions and messages.
TEST_F(NetworkLibraryTest, HostScriptsRunALanGame)
{
    NetTestSession::LoopbackSettings loopback;
    StartManager();
    GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);

    // Announce is off only for the boolean false.
    const struct
    {
        // In Lua 0 counts as true, so HostGame(1, 0) still announces, and an explicit nil acts
        // like a missing argument.
        const char* call;
        int32_t attempts;
    } hosts[] = {
        {"Network.HostGame(1)", 1},
        {"Network.HostGame(1, nil)", 1},
        {"Network.HostGame(1, false)", 0},
        {"Network.HostGame(1, 0)", 1},
    };
    for (const auto& entry : hosts)
    {
        // Join attempts are queued and counted only at the Publish below. The refused second
        // HostGame comes before that Publish, so the count also shows that a refusal queues no
        // attempt of its own.
        m_iJoinAttempts = 0;
        EXPECT_EQ(Call(entry.call), "1:1") << entry.call;
        EXPECT_EQ(Call("Network.HostGame(1)"), "1:4") << "already in a session";
        EventSystem_LocalMachine::Publish();
        EXPECT_EQ(m_iJoinAttempts, entry.attempts) << entry.call;
        // Arguments are evaluated from left to right, so IsInSession already sees the state after
        // leaving. Leaving also frees the next row to host again.
        EXPECT_EQ(Call("Network.LeaveGame(), Network.IsInSession()"), "2:true,false");
    }

    // Each game above seated this machine's player in a new slot: the seats start again.
    GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
    ASSERT_EQ(Call("Network.HostGame(ServerType.SERVER_TYPE_LAN)"), "1:1");
    NetworkManager* manager = NetworkManager::Get();
    // Leaving and hosting again may change the session, so the recorder is attached only after the
    // game that is to be observed has been hosted.
    m_sent.Watch(*manager->GetNetSession());
    FNetSession* peer = AddPeer();
    // The peer joins by the host's address directly, without a lobby or a game list; finding a
    // game through the list is left to the client test.
    ASSERT_EQ(peer->Join(manager->GetNetSession()->GetPrivateAddress()), 2);
    // Everyone being connected does not say who is there, so the wait also asks for player 1, the
    // slot the joiner gets beside the host in slot 0.
    ASSERT_TRUE(PumpUntil([&] { return manager->IsEveryoneConnected() && manager->IsPlayerConnected(1); }));
    // Ids without a player are asked on purpose: a ping of 9 gives -1, while the machine's own
    // ping is 0. Player slots run from 0 to 63, so 64 is the first number past the end and must
    // simply answer false.
    const struct
    {
        const char* call;
        const char* expected;
    } queries[] = {
        {"Network.IsInSession(), Network.IsHost(), Network.IsEveryoneConnected()", "3:true,true,true"},
        {"Network.GetLocalPlayerID(), Network.GetHostPlayerID()", "2:0,0"},
        {"Network.IsSessionActive(), Network.IsSessionClosing(), Network.IsSessionInCloseState()",
         "3:true,false,false"},
        {"Network.GetTransportType()", "1:1"},
        {"Network.IsPlayerConnected(1), Network.IsPlayerConnected(4)", "2:true,false"},
        {"Network.GetPingTime(0), Network.GetPingTime(1) >= 0, Network.GetPingTime(9)", "3:0,true,-1"},
        {"Network.IsPlayerHotJoining(1), Network.IsPlayerKicked(1), Network.IsPlayerKicked(64)", "3:false,false,false"},
        {"Network.GetChangePlayerID(1), Network.GetChangePlayerID()", "2:-1,-1"},
    };
    for (const auto& entry : queries)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;

    // The joiner wishes for the host's slot: recorded in its player record until granted.
    NetSetPlayerDesiredSlot wish(0, 1);
    peer->BroadcastMessage(wish, true);
    // The wish travels as a message, so the host's record changes only after some frames. Player 1
    // then answers 0, the slot it wants, while player 0 itself still answers -1 because it has
    // wished for nothing.
    ASSERT_TRUE(PumpUntil([&] { return Call("Network.GetChangePlayerID(1)") == "1:0"; }));
    EXPECT_EQ(Call("Network.GetChangePlayerID(0)"), "1:-1");

    // The host sends anyone's information, the configuration and kicks.
    m_sent.Take();
    // The Take above drops what was recorded while the peer joined, so the first row sees only its
    // own message. The numbers in the sent column are message ids, not players:
    // BroadcastPlayerInfo(5) and the form without an argument both send one message "1".
    // RequestPlayerIDChange without a slot sends nothing.
    const struct
    {
        const char* call;
        std::vector<std::string> sent;
    } sends[] = {
        {"Network.BroadcastPlayerInfo(5)", {"1"}},    {"Network.BroadcastPlayerInfo()", {"1"}},
        {"Network.BroadcastGameConfig(true)", {"0"}}, {"Network.BroadcastGameConfig()", {"0"}},
        {"Network.SendChat('hi')", {"1009"}},         {"Network.RequestPlayerIDChange()", {}},
    };
    for (const auto& entry : sends)
    {
        EXPECT_EQ(Call(entry.call), "0:") << entry.call;
        EXPECT_EQ(Broadcasts(), entry.sent) << entry.call;
    }
    ASSERT_TRUE(PumpUntil([&] { return !m_pPeerCallbacks->m_chats.empty(); }));
    EXPECT_EQ(m_pPeerCallbacks->m_chats, std::vector<std::string>{"0 -2 -1 hi"});

    EXPECT_EQ(Call("Network.KickPlayer(1)"), "0:");
    EXPECT_TRUE(PumpUntil([&] { return m_pPeerCallbacks->m_iAbandonReason == 2; })) << "KICK_HOST";
    // The peer learning of its kick and the host dropping the connection are separate events, so
    // each gets its own wait.
    EXPECT_TRUE(PumpUntil([&] { return Call("Network.IsPlayerConnected(1)") == "1:false"; }));
}

// The scripts find another machine's LAN game in the list, read its published settings,
// join it and play a client's part.
TEST_F(NetworkLibraryTest, ClientScriptsFindAndJoinALanGame)
{
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(connection, nullptr);
    // The database lives in memory and holds just the three tags that the hosted game's display
    // names refer to. Localization reads through this connection, so the table has to be filled
    // before a name is looked up.
    ASSERT_TRUE(connection->ExecuteScript(
        "CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
        " PRIMARY KEY(Language, Tag));"
        "INSERT INTO LocalizedText VALUES ('en_US','LOC_MAP_ISLANDS','Islands'),"
        " ('en_US','LOC_RULES_STANDARD','Standard Rules'), ('en_US','LOC_SPEED_QUICK','Quick');"));
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", false, nullptr));

    NetTestSession::LoopbackSettings loopback;
    StartManager();
    FLANLobby* hosted = HostPeerLanGame("Evening game");
    ASSERT_NE(hosted, nullptr);
    // Values shaped like {"LOC_MAP_ISLANDS":[]} are text bundles, which the list shows translated,
    // here as "Islands". RuleSet and EnabledMods come through as written. MapName is the plain
    // fallback and stays hidden as long as a display name is set.
    const std::pair<const char*, const char*> texts[] = {
        {"Members", "Ann, Bo"},
        {"MapDisplayName", "{\"LOC_MAP_ISLANDS\":[]}"},
        {"MapName", "islands.lua"},
        {"RuleSet", "RULESET_STANDARD"},
        {"RuleSetName", "{\"LOC_RULES_STANDARD\":[]}"},
        {"EnabledMods", "[]"},
        {"GameSpeedName", "{\"LOC_SPEED_QUICK\":[]}"},
    };
    for (const auto& [key, value] : texts)
        hosted->SetMetaDataString(key, value);
    hosted->SetMetaDataInt("MapSize", 4);
    hosted->SetMetaDataInt("Initialized", 1);
    hosted->SetMetaDataInt("GameSpeed", 2);

    EXPECT_EQ(Call("Matchmaking.InitLanLobby()"), "1:true");
    // Before the first refresh the function returns nothing at all, not an empty table, so a
    // script has to check for nil before taking the length.
    EXPECT_EQ(Call("Matchmaking.GetGameList()"), "0:");
    // The refresh is under way (2), which the scripts see as false until the list completes.
    EXPECT_EQ(Call("Matchmaking.RefreshLANGameList(), Matchmaking.IsRefreshingGameList()"), "2:false,true");
    ASSERT_TRUE(PumpUntil([&] { return Call("Matchmaking.IsRefreshingGameList()") == "1:false"; }));

    // The fields are joined by '|' because the player list "Ann, Bo" contains a comma of its own,
    // which is also Call's separator. A field missing from the entry would appear as "nil" in its
    // place, so a failure shows which one is gone.
    const std::string fields =
        "local function f(e) local keys = {'serverName', 'numPlayers', 'maxPlayers', 'Players', 'serverID', "
        "'MapName', 'MapSize', 'RuleSet', 'RuleSetName', 'EnabledMods', 'Initialized', 'GameSpeed', "
        "'GameSpeedName'} local t = {} for i, k in ipairs(keys) do t[i] = tostring(e[k]) end "
        "return table.concat(t, '|') end ";
    EXPECT_EQ(Call("(function() " + fields + "local l = Matchmaking.GetGameList() return #l, f(l[1]) end)()"),
              "2:1,Evening game|1|6|Ann, Bo|0|Islands|4|RULESET_STANDARD|Standard Rules|[]|1|2|Quick");
    // GetGameListEntry returns a list holding one entry, hence the [1]. Its argument counts from 0
    // like serverID and the number given to JoinGame, whereas the Lua list from GetGameList starts
    // at 1. With one game listed, 1 and -1 are both out of range and give no result.
    EXPECT_EQ(Call("#Matchmaking.GetGameListEntry(0), Matchmaking.GetGameListEntry(0)[1].serverName"),
              "2:1,Evening game");
    EXPECT_EQ(Call("Matchmaking.GetGameListEntry(1)"), "0:");
    EXPECT_EQ(Call("Matchmaking.GetGameListEntry(-1)"), "0:");
    EXPECT_EQ(Call("Matchmaking.StopRefreshingGameList(), Matchmaking.IsRefreshingGameList()"), "2:nil,false");

    // A display name that is no bundle shows as it stands; without one, the plain map name.
    const struct
    {
        const char* display;
        const char* expected;
    } names[] = {{"not a bundle", "not a bundle"}, {"", "islands.lua"}};
    for (const auto& entry : names)
    {
        // The new value reaches the scripts only through a fresh refresh, as the list holds what
        // the host answered last time. An empty display name makes the entry fall back to the
        // "islands.lua" set earlier.
        hosted->SetMetaDataString("MapDisplayName", entry.display);
        // A host answers one query of a seeker's address a second: a refresh that follows the last
        // answer too closely (the host's update ran late under load) lists nothing, and is tried again.
        bool listed = false;
        for (int attempt = 0; attempt < 4 && !listed; ++attempt)
        {
            ASSERT_EQ(Call("Matchmaking.RefreshLANGameList()"), "1:false");
            ASSERT_TRUE(PumpUntil([&] { return Call("Matchmaking.IsRefreshingGameList()") == "1:false"; }));
            listed = Call("#Matchmaking.GetGameList()") == "1:1";
        }
        ASSERT_TRUE(listed);
        EXPECT_EQ(Call("Matchmaking.GetGameList()[1].MapName"), std::string("1:") + entry.expected);
    }

    EXPECT_EQ(Call("Network.JoinGame(0)"), "2:true,true");
    // The join has queued its event but nothing has published it yet. The PumpUntil below does,
    // and the count is then exactly 1.
    EXPECT_EQ(m_iJoinAttempts, 0);
    NetworkManager* manager = NetworkManager::Get();
    ASSERT_TRUE(PumpUntil([&] { return NetworkManager::GetLocalPlayerID() == 1 && manager->IsEveryoneConnected(); }));
    EXPECT_EQ(m_iJoinAttempts, 1);
    m_sent.Watch(*manager->GetNetSession());
    const struct
    {
        const char* call;
        const char* expected;
    } queries[] = {
        {"Network.IsHost(), Network.GetLocalPlayerID(), Network.GetHostPlayerID()", "3:false,1,0"},
        {"Network.GetPingTime(0) >= 0, Network.GetPingTime(1), Network.GetTransportType()", "3:true,0,1"},
        {"Network.IsSessionActive(), Network.IsSessionClosing()", "2:true,false"},
        {"Matchmaking.RefreshLANGameList()", "1:false"}, // not while in a session
    };
    for (const auto& entry : queries)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;

    // A client sends only its own information; kicks and the configuration are the host's.
    const struct
    {
        // This machine is player 1, so naming 1 or nobody sends its own record, while 5 is
        // refused, unlike on the host. A refusal is silent: the call returns nothing in either
        // case, and only the recorded messages tell the two apart.
        const char* call;
        std::vector<std::string> sent;
    } sends[] = {
        {"Network.BroadcastPlayerInfo(5)", {}},
        {"Network.BroadcastPlayerInfo()", {"1"}},
        {"Network.BroadcastPlayerInfo(1)", {"1"}},
        {"Network.KickPlayer(0)", {}},
        {"Network.BroadcastGameConfig(true)", {}},
        {"Network.SendChat('hi')", {"1009"}},
        {"Network.SendChat('team', ChatTargetTypes.CHATTARGET_TEAM)", {"1009"}},
        {"Network.SendChat('you', -4, 0)", {"1009"}},
    };
    for (const auto& entry : sends)
    {
        EXPECT_EQ(Call(entry.call), "0:") << entry.call;
        EXPECT_EQ(Broadcasts(), entry.sent) << entry.call;
    }
    // The snapshot request goes to the host alone.
    EXPECT_EQ(Call("Network.RequestSnapshot()"), "0:");
    // Take is used instead of Broadcasts, which would filter out this message because it names its
    // recipient, player 0.
    EXPECT_EQ(m_sent.Take(), std::vector<std::string>{"1255@0"});
    ASSERT_TRUE(PumpUntil([&] { return m_pPeerCallbacks->m_chats.size() == 3; }));
    // Each line holds the sender, the target type, the target player and the text. Without a
    // target the message carries -2 and -1, the team form carries -3 and 0, and explicit arguments
    // such as -4 and 0 pass through unchanged. The last one reaches the peer because the peer is
    // player 0.
    EXPECT_EQ(m_pPeerCallbacks->m_chats, (std::vector<std::string>{"1 -2 -1 hi", "1 -3 0 team", "1 -4 0 you"}));

    // A wish for a free slot: the host grants it and this machine's player moves there.
    EXPECT_EQ(Call("Network.RequestPlayerIDChange(6)"), "0:");
    EXPECT_EQ(Broadcasts(), std::vector<std::string>{"1261"});
    // Sending the request does not move the player by itself. The id changes from 1 to 6 only
    // after the host's answer has come back through the pump.
    EXPECT_TRUE(PumpUntil([&] { return Call("Network.GetLocalPlayerID()") == "1:6"; }));

    // Kicked by the host: closing at once, closed once the host has let go.
    Peer()->SendKicked(6, 2);
    // The kick is addressed to slot 6, where the player sits since the move, with the same reason
    // 2 that the host test sees as KICK_HOST. Nothing is pumped between this wait and the next
    // check, so that check describes the closing stage itself, in which the session no longer
    // counts as active.
    EXPECT_TRUE(PumpUntil([&] { return Call("Network.IsSessionClosing()") == "1:true"; }));
    EXPECT_EQ(Call("Network.IsSessionActive()"), "1:false");
    EXPECT_TRUE(PumpUntil([&] { return Call("Network.IsSessionInCloseState()") == "1:true"; }));

    // Taken down in the reverse order of the start, as the localization was given the connection
    // and the connection belongs to the database. It is done here because this is the only test
    // that starts them, and TearDown knows nothing of them.
    Localization::Shutdown();
    connection->Release();
    Database::Shutdown();
}

// A hot-seat game has a session without a transport.
TEST_F(NetworkLibraryTest, HotSeatGameHasASessionWithoutATransport)
{
    StartManager();
    // No game is hosted yet, so there is no session to send through; the call must return quietly
    // instead of raising an error.
    EXPECT_EQ(Call("Network.BroadcastGameConfig(true)"), "0:");
    GameCoreConfiguration::Get()->SetDefaults(ConfigKey::HOTSEAT);
    GameCoreConfiguration::Get()->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
    ASSERT_EQ(Call("Network.HostGame(ServerType.SERVER_TYPE_HOTSEAT)"), "1:1");
    m_sent.Watch(*NetworkManager::Get()->GetNetSession());
    EXPECT_EQ(Call("Network.IsInSession(), Network.IsHost(), Network.GetTransportType()"), "3:true,true,0");
    EXPECT_EQ(Call("Network.GetPingTime(0), Network.IsSessionActive()"), "2:0,true");
    // Transport 0 does not silence the session: the configuration is still handed to it and
    // recorded as one message "0", just as in a LAN game.
    EXPECT_EQ(Call("Network.BroadcastGameConfig(true)"), "0:");
    EXPECT_EQ(Broadcasts(), std::vector<std::string>{"0"});

    // The whole configuration: the 64 player sections, then the map and the game.
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    NetGameConfig written;
    GameCoreConfiguration::WriteNetGameConfig(configuration, written, true);
    // 64 player sections at 0 to 63, the map at 64 and the game at 65 make 66. A new section or a
    // changed order shows up in these three checks.
    ASSERT_EQ(written.GetSections().GetCount(), 66u);
    EXPECT_EQ(written.GetSections()[0].m_uKey, ConfigurationKeys::GetPlayerRoot(0).m_uHash);
    EXPECT_EQ(written.GetSections()[65].m_uKey, ConfigKey::GAME_ROOT);
    {
        // The view reads through a pointer to the copy, so the copy is declared first and outlives
        // it. Reading the game mode back shows that the message carries the values and not just
        // the section keys.
        Data::TypedVariantMap copy(written.GetConfig());
        GameCoreConfiguration view(&copy, false);
        EXPECT_EQ(view.GetGameMode(), ConfigKey::HOTSEAT);
    }
    // The message is still full from the call above, so this also shows that writing without a
    // configuration clears what was there before.
    GameCoreConfiguration::WriteNetGameConfig(nullptr, written, false);
    EXPECT_EQ(written.GetSections().GetCount(), 0u);
    EXPECT_EQ(written.GetConfig().GetCount(), 0u);

    EXPECT_EQ(Call("Network.LeaveGame()"), "1:true");
    EXPECT_EQ(Call("Network.IsInSession()"), "1:false");

    // The save type follows the configuration: world builder, network, hot seat, else single.
    const struct
    {
        // World builder outranks the game mode: the same single-player mode gives 4 with the flag
        // and 1 without it. LAN and internet games share type 2. Both settings are written for
        // every row, so the flag of the first row does not leak into the later ones.
        uint32_t mode;
        bool worldBuilder;
        const char* expected;
    } types[] = {
        {ConfigKey::SINGLEPLAYER, true, "1:4"},  {ConfigKey::NETWORKMULTIPLAYER, false, "1:2"},
        {ConfigKey::INTERNET, false, "1:2"},     {ConfigKey::HOTSEAT, false, "1:3"},
        {ConfigKey::SINGLEPLAYER, false, "1:1"},
    };
    for (const auto& entry : types)
    {
        configuration->SetGameMode(entry.mode);
        configuration->SetWorldBuilder(entry.worldBuilder);
        EXPECT_EQ(Call("Network.GetGameConfigurationSaveType()"), entry.expected) << entry.mode;
    }
}

TEST_F(NetworkLibraryTest, LoadGameAcceptsOnlySavesInsideTheSaveFolders)
{
    NetworkManager* manager = StartManager();
    // The mixed case of the extension is deliberate: this file is accepted further down, so the
    // extension is compared without regard to case.
    const std::string inside = m_saves + "/Multi/evening.vlq6SAVE";
    Touch(inside);
    Touch(m_saves + "/Multi/notes.txt");
    Touch(m_documents + "/outside.Vlq6Save");
    // The link lies inside the save folders and has the right extension, but its target does not
    // lie inside them. The refusal therefore depends on the path being resolved before its place
    // is judged.
    std::filesystem::create_symlink(m_documents + "/outside.Vlq6Save", m_saves + "/Multi/link.Vlq6Save");
    // A directory that exists in the right place under a save's name: only a check for a regular
    // file can turn it down.
    std::filesystem::create_directories(m_saves + "/Multi/folder.Vlq6Save");
    const std::string longName = m_saves + "/Multi/" + std::string(300, 'a') + ".Vlq6Save";

    // The entries fail for different reasons, so one check cannot cover for another. For example,
    // the save folder is three levels below the documents, so "/../../../outside.Vlq6Save" leads
    // to the file that really exists there, and only its location can rule it out. The name of 309
    // characters is longer than common file systems allow and must be refused without raising an
    // error.
    const std::string refused[] = {
        "/etc/passwd",
        "../../../x.Vlq6Save",
        m_saves + "/Multi/link.Vlq6Save",
        longName,
        m_saves + "/Multi/notes.txt",
        m_saves + "/Multi/missing.Vlq6Save",
        m_saves + "/Multi/folder.Vlq6Save",
        m_saves + "/../../../outside.Vlq6Save",
        m_documents + "/outside.Vlq6Save",
        m_saves + "/Multi/evening.vlq6SAVE\\0",
        "",
    };
    {
        GameCoreTest::SinkCapture log(u"net_connection_debug.log");
        for (const std::string& path : refused)
        {
            // The path ending in a backslash and a 0 is passed on with these two characters, and
            // Lua's parser turns them into a zero byte. A real zero byte in the C++ string would
            // end the script text early, since Call passes it on as a C string. Without the zero
            // byte the path would name the valid save.
            const std::string text = path.size() >= 2 && path.substr(path.size() - 2) == "\\0"
                                         ? "'" + path.substr(0, path.size() - 2) + "\\0'"
                                         : "'" + path + "'";
            EXPECT_EQ(Call("Network.LoadGame(" + text + ", 1)"), "1:false") << path.substr(0, 80);
        }
        const std::vector<std::string> lines = log.Lines();
        // One "load refused" line is expected for each of the 11 paths, so a refusal that leaves
        // no trace in the log fails the test too.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("load refused") != std::string::npos; }),
                  static_cast<long>(std::size(refused)));
    }
    EXPECT_FALSE(manager->HasPendingLoad());

    // A save inside the folders reaches the manager, by either separator and through "..";
    // three arguments of the path form are refused without a look at the path. Outside the
    // main menu the manager keeps the load and goes there first.
    const std::string real = std::filesystem::canonical(inside).string();
    // The kept file is the resolved path, so the spelling with backslashes and ".." ends up equal
    // to the plain one. Four backslashes here are two in the Lua text and one in the path. The
    // path form takes exactly two arguments, as the rows with one and three show. The table form
    // keeps the name as given, and a table without a Name is refused.
    const struct
    {
        std::string script;
        const char* expected;
        std::string kept;
    } accepted[] = {
        {"Network.LoadGame('" + inside + "', 1)", "1:true", real},
        {"Network.LoadGame('" + m_saves + "\\\\Multi\\\\..\\\\Multi\\\\evening.vlq6SAVE', 2)", "1:true", real},
        {"Network.LoadGame('" + inside + "', 1, 1)", "1:false", ""},
        {"Network.LoadGame('" + inside + "')", "1:false", ""},
        {"Network.LoadGame({Name = 'evening'}, 1)", "1:true", "evening"},
        {"Network.LoadGame({Slot = 1}, 1)", "1:false", ""},
    };
    for (const auto& entry : accepted)
    {
        EXPECT_EQ(Call(entry.script), entry.expected) << entry.script;
        // A refused load must leave the pending file empty, which holds only because each row ends
        // by leaving the game.
        EXPECT_EQ(Platform::Utf16ToUtf8(manager->GetPendingLoadFile()), entry.kept) << entry.script;
        EXPECT_EQ(Call("Network.LeaveGame()"), "1:true"); // drops the kept load
    }

    // A save's name keeps only its file part, so the request stays inside the documents' saves.
    EXPECT_EQ(Call("Network.SaveGame({Name = '../../evil', Location = 1, Type = 2})"), "1:true");
    char16_t name[GameCoreSerializer::kNameCapacity] = u"";
    GameCoreSerializer::GetCurrentName(name, std::size(name));
    const SaveRequest request = GameCoreSerializer::GetCurrentRequest();
    // "../../evil" is cut to "evil" before the extension is added. Type 2, the type that network
    // games have, selects the "Multi" folder, so the directories in the script's name have no
    // influence on where the file goes.
    EXPECT_EQ(Platform::Utf16ToUtf8(GameCoreSerializer::BuildSaveFileName(name, request)), "evil.Vlq6Save");
    EXPECT_EQ(Platform::Utf16ToUtf8(GameCoreSerializer::BuildSaveFolder(request, false)), m_saves + "/Multi");
    EXPECT_EQ(Call("Network.SaveGame({Slot = 1})"), "1:false");
}
} // namespace NetworkLibrariesTests
