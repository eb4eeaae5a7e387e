// The "Network" and "Matchmaking" libraries over the network manager's lobby and session
// doubles, called from a context of the script system with its whole installation; saves go
// to a temporary documents folder.
#include "App/GameCoreSupport/ConfigurationKeys.h"
#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "App/GameCoreSupport/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/GameCore_Serializer.h"
#include "App/GameCoreSupport/GameCore_Serializer_LocalStorage.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "App/Vlq6App.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Localization/Localization.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace NetworkLibrariesTests
{
class NetworkLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_documentsFolder = std::make_unique<ScriptTestSupport::TempDocuments>("network-lib");
        m_documents = m_documentsFolder->Path();
        ASSERT_FALSE(m_documents.empty());
        m_saves = m_documents + "/My Games/Aurevant VI/Saves";
        std::filesystem::create_directories(m_saves + "/Multi");

        LocalMachineEventSystem::RegisterEvents();
        Platform::StandInTrace::Enable();
        m_pApp = std::make_unique<App::Vlq6App>();
        const std::u16string documents = Platform::Utf8ToUtf16(m_documents);
        ASSERT_LT(documents.size(), std::size(m_pApp->m_machine.documentsFolder));
        documents.copy(m_pApp->m_machine.documentsFolder, documents.size());

        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        NetworkManager::ClearMessagesForTests();
    }
    void TearDown() override
    {
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        NetworkManager::Destroy();
        if (NetSessionStandIn* session = NetworkManager::GetSession())
            session->ResetForTests();
        NetworkManager::SetSessionForTests(false);
        NetworkManager::SetHostForTests(true);
        NetworkManager::SetLocalPlayerIDForTests(-1);
        NetworkManager::SetHostPlayerIDForTests(-1);
        NetworkManager::ClearMessagesForTests();
        GameCoreSerializer::Reset();
        m_pApp.reset();
        Platform::StandInTrace::Disable();
        Events::DestroySystems();
        m_documentsFolder.reset();
    }

    // "<number of results>:<results joined by ','>", or "error: <message>" when it raises.
    std::string Call(const std::string& call)
    {
        lua_State* thread = m_pContext->GetThread();
        const std::string code = "local function all(...) local t = {} for i = 1, select('#', ...) do "
                                 "t[i] = tostring((select(i, ...))) end return select('#', ...) .. ':' .. "
                                 "table.concat(t, ',') end "
                                 "local ok, v = pcall(function() return all(" +
                                 call + ") end) r = ok and v or ('error: ' .. tostring(v))";
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "run failed";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    static std::vector<std::string> Messages()
    {
        std::vector<std::string> lines;
        for (const NetMessageRecord& record : NetworkManager::GetMessagesForTests())
            lines.push_back(record.kind + " " + std::to_string(record.player) + " " + record.text + " " +
                            std::to_string(record.targetType) + " " + std::to_string(record.targetId) +
                            (record.flag ? " flag" : ""));
        NetworkManager::ClearMessagesForTests();
        return lines;
    }

    static void Touch(const std::string& path) { std::ofstream(path) << "save"; }

    std::unique_ptr<ScriptTestSupport::TempDocuments> m_documentsFolder;
    std::string m_documents, m_saves;
    std::unique_ptr<App::Vlq6App> m_pApp;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

TEST_F(NetworkLibraryTest, WithoutANetworkManagerEveryFunctionGivesItsDefault)
{
    ASSERT_EQ(NetworkManager::Get(), nullptr);
    Touch(m_saves + "/Multi/kept.Vlq6Save");
    const std::string save = "'" + m_saves + "/Multi/kept.Vlq6Save'";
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
    // Only the chat goes out (from no player); the session of the stand-in is not reached
    // without the manager even when it exists.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Chat -1 hi -2 -1"});
    NetworkManager::SetSessionForTests(true);
    EXPECT_EQ(Call("Network.BroadcastPlayerInfo(), Network.KickPlayer(2), Network.GetPingTime(2)"),
              "3:nil,nil,-1");
    EXPECT_TRUE(Messages().empty());
    // Every function of both libraries is there.
    const std::string names =
        "{'HostGame', 'JoinGame', 'LaunchGame', 'LeaveGame', 'LoadGame', 'SaveGame', 'IsInSession', "
        "'IsSessionInCloseState', 'IsSessionActive', 'IsSessionClosing', 'IsHost', 'GetLocalPlayerID', "
        "'GetHostPlayerID', 'IsEveryoneConnected', 'IsPlayerKicked', 'BroadcastPlayerInfo', "
        "'BroadcastGameConfig', 'KickPlayer', 'IsPlayerHotJoining', 'IsGameCoreActive', 'IsPlayerConnected', "
        "'GetPingTime', 'SendChat', 'IsInGameStartedState', 'IsInternetLobbyServiceAvailable', "
        "'GetGameConfigurationSaveType', 'GetTransportType', 'RequestPlayerIDChange', 'GetChangePlayerID', "
        "'RequestSnapshot'}";
    EXPECT_EQ(Call("(function() local n = 0 for _, k in ipairs(" + names +
                   ") do if type(Network[k]) == 'function' then n = n + 1 end end return n end)()"),
              "1:30");
}

TEST_F(NetworkLibraryTest, CallsReachTheManagerAndTheSession)
{
    NetworkManager* manager = NetworkManager::Create();
    using Call = NetworkManager::Call;
    using Query = NetworkManager::Query;

    // Announce is off only for the boolean false.
    manager->SetResultForTests(Call::HostGame, 1);
    EXPECT_EQ(this->Call("Network.HostGame(1)"), "1:1");
    EXPECT_EQ(this->Call("Network.HostGame(1, nil)"), "1:1");
    EXPECT_EQ(this->Call("Network.HostGame(2, false)"), "1:1");
    EXPECT_EQ(this->Call("Network.HostGame(2, 0)"), "1:1");
    std::vector<std::string> hosts;
    for (const std::string& line : Platform::StandInTrace::Lines())
        if (line.rfind("NetworkManager HostGame", 0) == 0)
            hosts.push_back(line);
    EXPECT_EQ(hosts, (std::vector<std::string>{
                         "NetworkManager HostGame 1 announce", "NetworkManager HostGame 1 announce",
                         "NetworkManager HostGame 2 quiet", "NetworkManager HostGame 2 announce"}));

    const struct
    {
        Call call;
        int32_t result;
        const char* script;
        const char* expected;
    } results[] = {
        {Call::JoinGame, 2, "Network.JoinGame(7)", "2:true,true"},
        {Call::JoinGame, 1, "Network.JoinGame(7)", "2:true,false"},
        {Call::JoinGame, 4, "Network.JoinGame(7)", "2:false,false"},
        {Call::JoinGame, 9, "Network.JoinGame(7)", "2:false,false"},
        {Call::LaunchGame, 1, "Network.LaunchGame()", "1:true"},
        {Call::LaunchGame, 4, "Network.LaunchGame()", "1:false"},
        {Call::LeaveGame, 1, "Network.LeaveGame()", "1:true"},
        {Call::LeaveGame, 2, "Network.LeaveGame()", "1:false"},
        {Call::RefreshLANGameList, 1, "Matchmaking.RefreshLANGameList()", "1:true"},
        {Call::RefreshInternetGameList, 4, "Matchmaking.RefreshInternetGameList()", "1:false"},
        {Call::RefreshInternetGameList, 1, "Matchmaking.RefreshInternetGameList()", "1:true"},
    };
    for (const auto& entry : results)
    {
        manager->SetResultForTests(entry.call, entry.result);
        EXPECT_EQ(this->Call(entry.script), entry.expected) << entry.script << " with " << entry.result;
    }

    manager->SetQueryForTests(Query::InSession, true);
    manager->SetQueryForTests(Query::InternetLobbyServiceAvailable, true);
    manager->SetPlayerQueryForTests(Query::PlayerConnected, 3, true);
    manager->SetPlayerQueryForTests(Query::PlayerHotJoining, 4, true);
    manager->SetPlayerQueryForTests(Query::PlayerKicked, 5, true);
    NetworkManager::SetLocalPlayerIDForTests(3);
    NetworkManager::SetHostPlayerIDForTests(0);
    NetworkManager::SetSessionForTests(true);
    NetSessionStandIn* session = NetworkManager::GetSession();
    session->SetStatesForTests(false, true, true);
    session->SetTransportTypeForTests(1);
    session->AddPlayerForTests(3, 42, 7);
    const struct
    {
        const char* script;
        const char* expected;
    } queries[] = {
        {"Network.IsInSession()", "1:true"},
        {"Network.IsEveryoneConnected()", "1:false"},
        {"Network.IsInternetLobbyServiceAvailable()", "1:true"},
        {"Network.IsPlayerConnected(3), Network.IsPlayerConnected(4)", "2:true,false"},
        {"Network.IsPlayerHotJoining(4), Network.IsPlayerKicked(5), Network.IsPlayerKicked(5.9)",
         "3:true,true,true"},
        {"Network.IsSessionInCloseState(), Network.IsSessionActive(), Network.IsSessionClosing()",
         "3:false,true,true"},
        {"Network.GetLocalPlayerID(), Network.GetHostPlayerID()", "2:3,0"},
        {"Network.GetPingTime(3), Network.GetPingTime(9)", "2:42,-1"},
        {"Network.GetTransportType()", "1:1"},
        {"Network.GetChangePlayerID(3), Network.GetChangePlayerID(9), Network.GetChangePlayerID()",
         "3:7,-1,-1"},
        {"Network.IsInGameStartedState()", "1:false"},
    };
    for (const auto& entry : queries)
        EXPECT_EQ(this->Call(entry.script), entry.expected) << entry.script;
}

// With the manager on the networking library, the scripts act on its live session.
TEST_F(NetworkLibraryTest, ScriptsReachTheLiveSession)
{
    NetworkManager* manager = NetworkManager::Create();
    manager->Initialize();
    EXPECT_EQ(Call("Network.BroadcastGameConfig(true)"), "0:");
    EXPECT_TRUE(Messages().empty()) << "no session: nothing to send";
    GameCoreConfiguration::Get()->SetDefaults(ConfigKey::HOTSEAT);
    GameCoreConfiguration::Get()->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
    ASSERT_EQ(Call("Network.HostGame(ServerType.SERVER_TYPE_HOTSEAT)"), "1:1");
    EXPECT_EQ(Call("Network.IsInSession()"), "1:true");
    EXPECT_EQ(Call("Network.IsHost()"), "1:true");
    EXPECT_EQ(Call("Network.GetTransportType()"), "1:0"); // hot-seat has no transport
    EXPECT_EQ(Call("Network.BroadcastGameConfig(true)"), "0:");
    EXPECT_EQ(Messages(), std::vector<std::string>{"GameConfig -1  0 0 flag"});
    EXPECT_EQ(Call("Network.LeaveGame()").substr(0, 2), "1:");
    EXPECT_EQ(Call("Network.IsInSession()"), "1:false");
    GameCoreConfiguration::Get()->Reset();
}

TEST_F(NetworkLibraryTest, MessagesFollowTheHostAndClientRules)
{
    NetworkManager::Create();
    NetworkManager::SetLocalPlayerIDForTests(3);
    NetworkManager::SetHostPlayerIDForTests(0);
    NetworkManager::SetSessionForTests(true);

    // A client sends only its own information; kicks and the configuration are the host's.
    NetworkManager::SetHostForTests(false);
    const struct
    {
        const char* script;
        std::vector<std::string> sent;
    } client[] = {
        {"Network.BroadcastPlayerInfo(5)", {}},
        {"Network.BroadcastPlayerInfo()", {"PlayerInfo 3  0 0"}},
        {"Network.BroadcastPlayerInfo(3)", {"PlayerInfo 3  0 0"}},
        {"Network.KickPlayer(4)", {}},
        {"Network.BroadcastGameConfig(true)", {}},
        {"Network.SendChat('hi')", {"Chat 3 hi -2 -1"}},
        {"Network.SendChat('team', ChatTargetTypes.CHATTARGET_TEAM)", {"Chat 3 team -3 0"}},
        {"Network.SendChat('you', -4, 2)", {"Chat 3 you -4 2"}},
        {"Network.RequestPlayerIDChange()", {}},
        {"Network.RequestPlayerIDChange(6)", {"PlayerIDChange 6  0 0"}},
        {"Network.RequestSnapshot()", {"Snapshot 0  0 3"}},
    };
    for (const auto& entry : client)
    {
        EXPECT_EQ(Call(entry.script), "0:") << entry.script;
        EXPECT_EQ(Messages(), entry.sent) << entry.script;
    }

    NetworkManager::SetHostForTests(true);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    ASSERT_NE(configuration, nullptr);
    configuration->SetGameMode(ConfigKey::HOTSEAT);
    const struct
    {
        const char* script;
        std::vector<std::string> sent;
    } host[] = {
        {"Network.BroadcastPlayerInfo(5)", {"PlayerInfo 5  0 0"}},
        {"Network.KickPlayer(4)", {"Kicked 4  2 0"}},
        {"Network.BroadcastGameConfig(true)", {"GameConfig -1  0 0 flag"}},
        {"Network.BroadcastGameConfig()", {"GameConfig -1  0 0"}},
    };
    for (const auto& entry : host)
    {
        EXPECT_EQ(Call(entry.script), "0:") << entry.script;
        EXPECT_EQ(Messages(), entry.sent) << entry.script;
    }
    // The whole configuration: the 64 player sections, then the map and the game.
    NetGameConfig written;
    GameCoreConfiguration::WriteNetGameConfig(configuration, written, true);
    ASSERT_EQ(written.GetSections().GetCount(), 66u);
    EXPECT_EQ(written.GetSections()[0].m_uKey, ConfigurationKeys::GetPlayerRoot(0).m_uHash);
    EXPECT_EQ(written.GetSections()[65].m_uKey, ConfigKey::GAME_ROOT);
    {
        Data::TypedVariantMap copy(written.GetConfig());
        GameCoreConfiguration view(&copy, false);
        EXPECT_EQ(view.GetGameMode(), ConfigKey::HOTSEAT);
    }
    GameCoreConfiguration::WriteNetGameConfig(nullptr, written, false);
    EXPECT_EQ(written.GetSections().GetCount(), 0u);
    EXPECT_EQ(written.GetConfig().GetCount(), 0u);

    // Without a session nothing is broadcast or kicked.
    NetworkManager::SetSessionForTests(false);
    EXPECT_EQ(Call("Network.BroadcastPlayerInfo(), Network.KickPlayer(4), Network.BroadcastGameConfig()"),
              "2:nil,nil");
    EXPECT_TRUE(Messages().empty());

    // The save type follows the configuration: world builder, network, hot seat, else single.
    const struct
    {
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

TEST_F(NetworkLibraryTest, GameListEntriesCarryThePublishedSettings)
{
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->ExecuteScript(
        "CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
        " PRIMARY KEY(Language, Tag));"
        "INSERT INTO LocalizedText VALUES ('en_US','LOC_MAP_ISLANDS','Islands'),"
        " ('en_US','LOC_RULES_STANDARD','Standard Rules'), ('en_US','LOC_SPEED_QUICK','Quick');"));
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", false, nullptr));

    NetworkManager* manager = NetworkManager::Create();
    EXPECT_EQ(Call("Matchmaking.InitLanLobby()"), "1:false");
    manager->SetInitLobbyResultForTests(true);
    EXPECT_EQ(Call("Matchmaking.InitLanLobby()"), "1:true");
    NetLobby* lobby = manager->GetLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetLobbyType(), 1);
    EXPECT_EQ(Call("Matchmaking.GetGameList()"), "0:");

    // The list type is kept only by an internet lobby.
    EXPECT_EQ(Call("Matchmaking.SetGameListType(3, 1)"), "0:");
    EXPECT_EQ(lobby->GetListType(), 0);
    EXPECT_EQ(Call("Matchmaking.InitInternetLobby()"), "1:true");
    lobby = manager->GetLobby();
    ASSERT_EQ(lobby->GetLobbyType(), 2);
    EXPECT_EQ(Call("Matchmaking.SetGameListType(3, 1)"), "0:");
    EXPECT_EQ(lobby->GetListType(), 3);
    EXPECT_EQ(lobby->GetListKind(), 1);
    EXPECT_EQ(Call("Matchmaking.SetGameListType()"), "0:");
    EXPECT_EQ(lobby->GetListType(), 0);

    NetLobby::Server rendered;
    rendered.id = 11;
    rendered.name = "Evening game";
    rendered.numPlayers = 2;
    rendered.maxPlayers = 6;
    rendered.text = {{"Members", "Ann, Bo"},
                     {"MapDisplayName", "{\"LOC_MAP_ISLANDS\":[]}"},
                     {"MapName", "islands.lua"},
                     {"RuleSet", "RULESET_STANDARD"},
                     {"RuleSetName", "{\"LOC_RULES_STANDARD\":[]}"},
                     {"EnabledMods", "[]"},
                     {"GameSpeedName", "{\"LOC_SPEED_QUICK\":[]}"}};
    rendered.integers = {{"MapSize", 4}, {"Initialized", 1}, {"GameSpeed", 2}};
    NetLobby::Server raw;
    raw.id = 12;
    raw.hasName = false;
    raw.text = {{"MapDisplayName", "not a bundle"}, {"MapName", "ignored"}, {"RuleSetName", "plain"}};
    NetLobby::Server plain;
    plain.id = 13;
    plain.name = "Plain";
    plain.text = {{"MapName", "continents.lua"}};
    NetLobby::Server hole;
    hole.id = -5;
    lobby->AddServerForTests(rendered);
    lobby->AddServerForTests(hole);
    lobby->AddServerForTests(raw);
    lobby->AddServerForTests(plain);
    lobby->SetRefreshingForTests(true);

    const std::string fields =
        "local function f(e) local keys = {'serverName', 'numPlayers', 'maxPlayers', 'Players', 'serverID', "
        "'MapName', 'MapSize', 'RuleSet', 'RuleSetName', 'EnabledMods', 'Initialized', 'GameSpeed', "
        "'GameSpeedName'} local t = {} for i, k in ipairs(keys) do t[i] = tostring(e[k]) end "
        "return table.concat(t, '|') end ";
    auto entries = [&](const std::string& list)
    {
        return Call("(function() " + fields + "local l = " + list +
                    " local out = {} for i = 1, 4 do out[i] = l[i] and f(l[i]) or 'none' end "
                    "return #out, table.concat(out, ' / ') end)()");
    };
    EXPECT_EQ(
        entries("Matchmaking.GetGameList()"),
        "2:4,Evening game|2|6|Ann, Bo|11|Islands|4|RULESET_STANDARD|Standard Rules|[]|1|2|Quick / none / "
        "nil|0|0||12|not a bundle|0||||0|0| / Plain|0|0||13|continents.lua|0||||0|0|");
    EXPECT_EQ(Call("#Matchmaking.GetGameListEntry(13), Matchmaking.GetGameListEntry(13)[1].serverName"),
              "2:1,Plain");
    EXPECT_EQ(Call("Matchmaking.GetGameListEntry(14)"), "0:");
    EXPECT_EQ(Call("Matchmaking.GetGameListEntry()"), "0:");

    EXPECT_EQ(Call("Matchmaking.IsRefreshingGameList()"), "1:true");
    EXPECT_EQ(Call("Matchmaking.StopRefreshingGameList()"), "0:");
    EXPECT_EQ(Call("Matchmaking.IsRefreshingGameList()"), "1:false");

    Localization::Shutdown();
    connection->Release();
    Database::Shutdown();
}

TEST_F(NetworkLibraryTest, LoadGameAcceptsOnlySavesInsideTheSaveFolders)
{
    NetworkManager* manager = NetworkManager::Create();
    manager->SetResultForTests(NetworkManager::Call::LoadGame, 1);
    const std::string inside = m_saves + "/Multi/evening.vlq6SAVE";
    Touch(inside);
    Touch(m_saves + "/Multi/notes.txt");
    Touch(m_documents + "/outside.Vlq6Save");
    std::filesystem::create_symlink(m_documents + "/outside.Vlq6Save", m_saves + "/Multi/link.Vlq6Save");
    std::filesystem::create_directories(m_saves + "/Multi/folder.Vlq6Save");
    const std::string longName = m_saves + "/Multi/" + std::string(300, 'a') + ".Vlq6Save";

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
            const std::string text = path.size() >= 2 && path.substr(path.size() - 2) == "\\0"
                                         ? "'" + path.substr(0, path.size() - 2) + "\\0'"
                                         : "'" + path + "'";
            EXPECT_EQ(Call("Network.LoadGame(" + text + ", 1)"), "1:false") << path.substr(0, 80);
        }
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line)
                                { return line.find("load refused") != std::string::npos; }),
                  static_cast<long>(std::size(refused)));
    }
    EXPECT_TRUE(manager->GetLoadedFilesForTests().empty());

    // A save inside the folders reaches the manager, by either separator and through "..";
    // three arguments of the path form are refused without a look at the path.
    const std::string real = std::filesystem::canonical(inside).string();
    const struct
    {
        std::string script;
        const char* expected;
    } accepted[] = {
        {"Network.LoadGame('" + inside + "', 1)", "1:true"},
        {"Network.LoadGame('" + m_saves + "\\\\Multi\\\\..\\\\Multi\\\\evening.vlq6SAVE', 2)", "1:true"},
        {"Network.LoadGame('" + inside + "', 1, 1)", "1:false"},
        {"Network.LoadGame('" + inside + "')", "1:false"},
        {"Network.LoadGame({Name = 'evening'}, 1)", "1:true"},
        {"Network.LoadGame({Slot = 1}, 1)", "1:false"},
    };
    for (const auto& entry : accepted)
        EXPECT_EQ(Call(entry.script), entry.expected) << entry.script;
    EXPECT_EQ(manager->GetLoadedFilesForTests(), (std::vector<std::string>{real, real, "evening"}));
    manager->SetResultForTests(NetworkManager::Call::LoadGame, 4);
    EXPECT_EQ(Call("Network.LoadGame('" + inside + "', 1)"), "1:false");

    // A save's name keeps only its file part, so the request stays inside the documents' saves.
    EXPECT_EQ(Call("Network.SaveGame({Name = '../../evil', Location = 1, Type = 2})"), "1:true");
    char16_t name[GameCoreSerializer::kNameCapacity] = u"";
    GameCoreSerializer::GetCurrentName(name, std::size(name));
    const SaveRequest request = GameCoreSerializer::GetCurrentRequest();
    EXPECT_EQ(Platform::Utf16ToUtf8(GameCoreSerializer::BuildSaveFileName(name, request)), "evil.Vlq6Save");
    EXPECT_EQ(Platform::Utf16ToUtf8(GameCoreSerializer::BuildSaveFolder(request, false)), m_saves + "/Multi");
    EXPECT_EQ(Call("Network.SaveGame({Slot = 1})"), "1:false");
}
} // namespace NetworkLibrariesTests
