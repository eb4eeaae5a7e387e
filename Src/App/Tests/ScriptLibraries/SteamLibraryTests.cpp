// The scripts' "Steam" library over the offline store client, called from a context of the
// script system with its whole installation.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Network/NetworkManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/Tests/FreeUdpPort.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Store/Friends.h"
#include "Store/LobbyService/LobbyService.h"
#include "Store/Steam.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace SteamLibraryTests
{
// The number also appears as plain text in the expected results, in the workshop and store pages
// and in GetAppID, so both places have to change together.
constexpr AppId_t kTestAppId = 4242;
// A 17-digit individual account id.
constexpr uint64_t kFriendId = 76561197960287930ull;

// Fixture for the "Steam" library. SetUp leaves the store client stopped, and a test that wants it
// calls StartStore, so the behaviour without a store can be tested with the same fixture. Call
// runs an expression and returns its results as text, while Store::Test supplies the friends and
// tells which request reached the store.
class SteamLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The offline store keeps its state outside the fixture. It is reset here and again at the
        // end of TearDown, so friends, presence and the last request do not carry over between
        // tests.
        Store::Test::Reset();
        LocalMachineEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        // The call's results as one text: the count, then each value; a table as its sorted
        // "key=value" pairs.
        ASSERT_TRUE(LuaSystem::RunString(m_pContext->GetThread(),
                                         "local function one(v) if type(v) ~= 'table' then return tostring(v) end "
                                         "local keys = {} for k in pairs(v) do keys[#keys + 1] = k end "
                                         "table.sort(keys) local out = {} for i, k in ipairs(keys) do "
                                         "out[i] = k .. '=' .. tostring(v[k]) end "
                                         "return '{' .. table.concat(out, ',') .. '}' end "
                                         "function show(...) local out = {select('#', ...)} "
                                         "for i = 1, select('#', ...) do out[#out + 1] = one((select(i, ...))) end "
                                         "return table.concat(out, ':') end"));
    }
    void TearDown() override
    {
        // The context is destroyed before the script system that created it, as the member itself
        // would live on until after TearDown.
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        // Runs for each test, including those that destroyed the manager themselves or never made
        // one, so that a test which stopped early does not leave it behind.
        NetworkManager::Destroy();
        // The configuration is shared by the whole process. Resetting it removes the player names
        // and game defaults that a test has set.
        if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
            configuration->Reset();
        Events::DestroySystems();
        SteamAPI_Shutdown();
        Store::Test::Reset();
    }

    void StartStore()
    {
        // The application id is set before the client is initialized, so the client already has it
        // when it starts.
        Store::Test::SetAppId(kTestAppId);
        ASSERT_TRUE(SteamAPI_Init());
    }

    // show() of the call's results, or "error: <message>" when the call raises.
    std::string Call(const std::string& call)
    {
        lua_State* thread = m_pContext->GetThread();
        // pcall turns an error into the value of r. 'ok and v or ...' works here because show
        // returns a string, which is never false. The pattern removes the position Lua puts in
        // front of a message, as in '[string "..."]:1: ', so that tests can compare the message
        // alone.
        const std::string code = "local ok, v = pcall(function() return show(" + call +
                                 ") end) r = ok and v or ('error: ' .. (tostring(v):gsub('^%b[]:%d+: ', '')))";
        // Errors of the call itself were caught by pcall, so this is reached when the chunk fails
        // as a whole, for example because it does not compile.
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "not run";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
    // Constructed before SetUp and destroyed after TearDown, since it is a member of the fixture
    // object.
    ScriptTestSupport::TempDocuments m_documents{"steam-library"};
};

TEST_F(SteamLibraryTest, OverlayPagesReachTheStore)
{
    StartStore();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    ASSERT_NE(configuration, nullptr);
    // The friend request takes the account number after the last '@' of the player's network name:
    // 'Ann@12345' gives 12345 and 'a@b@99' gives 99. With nothing after the mark the number is 0
    // and the request is still sent. Without a mark, or for a player whose name was not set or
    // whose index is out of range, nothing is sent.
    configuration->GetPlayer(3)->SetNetworkName("Ann@12345");
    configuration->GetPlayer(4)->SetNetworkName("NoMark");
    configuration->GetPlayer(6)->SetNetworkName("a@b@99");
    configuration->GetPlayer(7)->SetNetworkName("Bo@");

    // Makes the page address longer than the 511 characters that are kept. The part before the
    // item takes 55 of them, so 456 of the 600 digits remain.
    const std::string longItem(600, '7');
    const std::string community = "https://steamcommunity.com";
    // The request left by the marker call in the loop below. A row that expects it states that its
    // call sent nothing.
    const std::string untouched = "dialog|before|0";
    const struct
    {
        std::string call;
        std::string request; // the store's last overlay request afterwards
    } cases[] = {
        {"Steam.ActivateGameOverlay('Friends')", "dialog|Friends|0"},
        {"Steam.ActivateGameOverlayToWorkshop()", "web|" + community + "/app/4242/workshop/|0"},
        {"Steam.ActivateGameOverlayToWorkshop('123')", "web|" + community + "/sharedfiles/filedetails/?id=123|0"},
        {"Steam.ActivateGameOverlayToWorkshop('1', '2')", untouched},
        {"Steam.ActivateGameOverlayToWorkshop('" + longItem + "')",
         "web|" + (community + "/sharedfiles/filedetails/?id=" + longItem).substr(0, 511) + "|0"},
        {"Steam.ActivateGameOverlayToStore()", "store|0|4242"},
        {"Steam.ActivateGameOverlayToStore(77)", "store|0|77"},
        {"Steam.ActivateGameOverlayToUrl('https://example.org/a?b=c')", "web|https://example.org/a?b=c|0"},
        {"Steam.ActivateGameOverlayToUser('76561197960287930')", "user|steamid|76561197960287930"},
        {"Steam.ActivateGameOverlayToChat('12')", "user|chat|12"},
        {"Steam.ActivateGameOverlayToUser('not a number')", "user|steamid|0"},
        {"Steam.ActivateGameOverlayToFriendRequest(3)", "user|friendadd|12345"},
        {"Steam.ActivateGameOverlayToFriendRequest(6)", "user|friendadd|99"},
        {"Steam.ActivateGameOverlayToFriendRequest(7)", "user|friendadd|0"},
        {"Steam.ActivateGameOverlayToFriendRequest(4)", untouched},
        {"Steam.ActivateGameOverlayToFriendRequest(5)", untouched},
        {"Steam.ActivateGameOverlayToFriendRequest(64)", untouched},
        {"Steam.ActivateGameOverlayToFriendRequest(-1)", untouched},
        {"Steam.ActivateInviteOverlay()", untouched}, // not in a lobby
    };
    for (const auto& entry : cases)
    {
        // Shortened because one row contains the 600-digit item.
        SCOPED_TRACE(entry.call.substr(0, 80));
        // Overwrites the last request before each row. Without this marker, a call that sends
        // nothing would show the request of the row before it.
        ASSERT_EQ(Call("Steam.ActivateGameOverlay('before')"), "0");
        EXPECT_EQ(Call(entry.call), "0");
        EXPECT_EQ(Store::Test::GetLastFriendsRequest(), entry.request);
    }

    // Leaving out the argument selects the bottom right. That row comes last, so the corner is
    // known when the refused option is tried below.
    const struct
    {
        const char* call;
        ENotificationPosition position;
    } positions[] = {
        {"Steam.SetOverlayNotificationPosition('top_left')", k_EPositionTopLeft},
        {"Steam.SetOverlayNotificationPosition('top_right')", k_EPositionTopRight},
        {"Steam.SetOverlayNotificationPosition('bottom_left')", k_EPositionBottomLeft},
        {"Steam.SetOverlayNotificationPosition()", k_EPositionBottomRight},
    };
    for (const auto& entry : positions)
    {
        SCOPED_TRACE(entry.call);
        EXPECT_EQ(Call(entry.call), "0");
        EXPECT_EQ(Store::Test::GetOverlayNotificationPosition(), entry.position);
    }

    // Argument errors abort the script's call.
    EXPECT_EQ(Call("Steam.SetOverlayNotificationPosition('middle')"),
              "error: bad argument #1 to 'SetOverlayNotificationPosition' (invalid option 'middle')");
    // The refused option must not have moved the corner set by the last row above.
    EXPECT_EQ(Store::Test::GetOverlayNotificationPosition(), k_EPositionBottomRight);
    // Only the start of the message is compared, which tells that the argument was refused and
    // which one it was.
    EXPECT_NE(Call("Steam.ActivateGameOverlay()").find("error: bad argument #1"), std::string::npos);
    EXPECT_NE(Call("Steam.ActivateGameOverlayToUser({})").find("error: bad argument #1"), std::string::npos);
    EXPECT_NE(Call("Steam.ActivateGameOverlayToFriendRequest('x')").find("error: bad argument #1"), std::string::npos);
    EXPECT_NE(Call("Steam.GetRichPresence('1')").find("error: bad argument #2"), std::string::npos);
}

TEST_F(SteamLibraryTest, UserFriendsAndRichPresence)
{
    StartStore();
    const CSteamID self = SteamUser()->GetSteamID();
    Store::Test::SetPersona(self, "Me", k_EPersonaStateOnline);
    Store::Test::AddFriend(CSteamID(kFriendId), "Host", k_EPersonaStateLookingToPlay);
    Store::Test::AddFriend(CSteamID(uint64_t(5)), "Away", k_EPersonaStateAway);
    // A friend without a name: the result table then has no PlayerName key at all, instead of an
    // empty one.
    Store::Test::AddFriend(CSteamID(uint64_t(6)), nullptr, k_EPersonaStateOnline);

    const std::string selfId = std::to_string(self.ConvertToUint64());
    EXPECT_EQ(Call("Steam.GetMySteamID()"), "1:{ID=" + selfId + ",IsOnline=true,PlayerName=Me}");
    // Looking to play counts as online only for friends.
    Store::Test::SetPersona(self, "Me", k_EPersonaStateLookingToPlay);
    EXPECT_EQ(Call("Steam.GetMySteamID()"), "1:{ID=" + selfId + ",IsOnline=false,PlayerName=Me}");

    const struct
    {
        // Friends come in the order they were added. 'Looking to play' is what IsHosting reports,
        // and it counts as online here, while 'away' does not. An index outside the list, even
        // -1e300, gives a table with ID 0 and no name. The comparison row shows that the ID is a
        // string.
        const char* call;
        const char* result;
    } cases[] = {
        {"Steam.IsOverlayEnabled()", "1:false"},
        {"Steam.GetAppID()", "1:4242"},
        {"Steam.GetFriendCount()", "1:3"},
        {"Steam.GetFriendByIndex(0)", "1:{ID=76561197960287930,IsHosting=true,IsOnline=true,PlayerName=Host}"},
        {"Steam.GetFriendByIndex(1)", "1:{ID=5,IsHosting=false,IsOnline=false,PlayerName=Away}"},
        {"Steam.GetFriendByIndex(2)", "1:{ID=6,IsHosting=false,IsOnline=true}"},
        {"Steam.GetFriendByIndex(3)", "1:{ID=0,IsHosting=false,IsOnline=false}"},
        {"Steam.GetFriendByIndex(-1e300)", "1:{ID=0,IsHosting=false,IsOnline=false}"},
        {"Steam.GetFriendByIndex(0).ID == '76561197960287930'", "1:true"},
        {"Steam.GetRichPresence('76561197960287930', 'status')", "1:nil"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.call);
        EXPECT_EQ(Call(entry.call), entry.result);
    }

    Store::Test::SetFriendRichPresence(CSteamID(kFriendId), "status", "In a match");
    EXPECT_EQ(Call("Steam.GetRichPresence('76561197960287930', 'status')"), "1:In a match");
    EXPECT_EQ(Call("Steam.SetRichPresence('status', 'Menus')"), "0");
    EXPECT_EQ(Call("Steam.SetRichPresence('steam_display', '#Lobby')"), "0");
    // What the script has set for the user can be read back under the user's own id. The clear
    // that follows takes away both keys set above, not just this one.
    EXPECT_EQ(Call("Steam.GetRichPresence('" + selfId + "', 'status')"), "1:Menus");
    EXPECT_EQ(Call("Steam.ClearRichPresence()"), "0");
    EXPECT_EQ(Call("Steam.GetRichPresence('" + selfId + "', 'status')"), "1:nil");
    EXPECT_EQ(Call("Steam.GetRichPresence('" + selfId + "', 'steam_display')"), "1:nil");
    // Another user's presence stays.
    EXPECT_EQ(Call("Steam.GetRichPresence('76561197960287930', 'status')"), "1:In a match");
}

TEST_F(SteamLibraryTest, InvitationsNeedAStoreLobby)
{
    StartStore();
    // The loopback address keeps the test's traffic on this machine, and the free port avoids a
    // clash with another process. The variables take effect with the ReloadTransportSettings call
    // that follows them.
    setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
    setenv("AUREVANT_NET_BROADCAST", "127.0.0.1", 1);
    setenv("AUREVANT_NET_DISCOVERY_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
    Netlace::ReloadTransportSettings();
    NetworkManager* manager = NetworkManager::Create();
    ASSERT_NE(manager, nullptr);
    manager->Initialize();

    // No lobby, then a LAN lobby: nothing is sent.
    for (int lobbyType : {0, 1})
    {
        SCOPED_TRACE(lobbyType);
        ASSERT_TRUE(manager->InitLobby(lobbyType));
        // Type 0 has no lobby object and type 1 has one, so the calls below are tried both without
        // a lobby and with one that the store does not know.
        EXPECT_EQ(manager->GetNetLobby() != nullptr, lobbyType != 0);
        EXPECT_EQ(Call("Steam.InviteUserToGame('76561197960287930')"), "0");
        EXPECT_EQ(Call("Steam.ActivateInviteOverlay()"), "0");
        // Still empty since the reset in SetUp: neither call has produced a request.
        EXPECT_EQ(Store::Test::GetLastFriendsRequest(), "");
    }
    EXPECT_NE(Call("Steam.InviteUserToGame()").find("error: bad argument #1"), std::string::npos);
    // The manager is gone before the variables are removed and the settings read again, so it does
    // not see them change while it runs.
    NetworkManager::Destroy();
    for (const char* name : {"AUREVANT_NET_BIND", "AUREVANT_NET_BROADCAST", "AUREVANT_NET_DISCOVERY_PORT"})
        unsetenv(name);
    Netlace::ReloadTransportSettings();
}

TEST_F(SteamLibraryTest, WithoutTheStoreEverythingIsNeutral)
{
    const struct
    {
        // StartStore is not called in this test. Queries with a plain answer give false, 0 or nil,
        // the two that would describe a user return no value, "0", and the actions do nothing.
        const char* call;
        const char* result;
    } cases[] = {
        {"Steam.IsOverlayEnabled()", "1:false"},
        {"Steam.GetAppID()", "1:0"},
        {"Steam.GetMySteamID()", "0"},
        {"Steam.GetFriendCount()", "1:0"},
        {"Steam.GetFriendByIndex(0)", "0"},
        {"Steam.GetRichPresence('5', 'status')", "1:nil"},
        {"Steam.SetRichPresence('status', 'x')", "0"},
        {"Steam.ClearRichPresence()", "0"},
        {"Steam.ActivateGameOverlay('Friends')", "0"},
        {"Steam.ActivateGameOverlayToWorkshop()", "0"},
        {"Steam.ActivateGameOverlayToStore()", "0"},
        {"Steam.ActivateGameOverlayToUrl('https://example.org')", "0"},
        {"Steam.ActivateGameOverlayToUser('5')", "0"},
        {"Steam.ActivateGameOverlayToChat('5')", "0"},
        {"Steam.ActivateGameOverlayToFriendRequest(0)", "0"},
        {"Steam.SetOverlayNotificationPosition('top_left')", "0"},
        {"Steam.InviteUserToGame('5')", "0"},
        {"Steam.ActivateInviteOverlay()", "0"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.call);
        EXPECT_EQ(Call(entry.call), entry.result);
    }
    // None of the rows reached the store: there is no request, and the corner is still the bottom
    // right in spite of the 'top_left' row.
    EXPECT_EQ(Store::Test::GetLastFriendsRequest(), "");
    EXPECT_EQ(Store::Test::GetOverlayNotificationPosition(), k_EPositionBottomRight);
    // Argument errors are still raised.
    EXPECT_NE(Call("Steam.ActivateGameOverlayToUrl()").find("error: bad argument #1"), std::string::npos);
}
TEST_F(SteamLibraryTest, InvitationsNameTheStoreLobbyOfTheHostedGame)
{
    // The lobby service runs inside the test, on a thread of its own, and is started before the
    // store client and the manager that use it.
    Store::LobbyService::Service service;
    ASSERT_TRUE(service.Start(0));
    ASSERT_TRUE(service.StartThread());
    // The service chooses its port when it starts, so the number can be passed on only now, and
    // this has to happen before StartStore.
    setenv("AUREVANT_STORE_SERVICE", std::to_string(service.GetPort()).c_str(), 1);
    setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
    Netlace::ReloadTransportSettings();
    StartStore();
    // A new internet game's seats: the host takes the first computer slot.
    GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
    NetworkManager* manager = NetworkManager::Create();
    ASSERT_NE(manager, nullptr);
    manager->Initialize();
    // A store lobby that has not yet been made in the store has no id to invite to.
    ASSERT_TRUE(manager->InitLobby(2));
    // The lobby object exists after InitLobby(2), but the store has not given it an id yet. The
    // call returns normally and sends no invitation.
    EXPECT_EQ(Call("Steam.InviteUserToGame('76561197960287930')"), "0");
    EXPECT_EQ(Store::Test::GetLastFriendsRequest(), "");
    // Hosting asks for the lobby; its id arrives later, during the updates below.
    ASSERT_EQ(manager->HostGame(2, false), NETRESULT_OK);
    // Polls for up to 200 rounds with a pause of at least one millisecond each, and ends as soon
    // as the id is there. If it never comes, the id stays 0 and the IsLobby check below fails the
    // test instead of letting it hang.
    for (int i = 0; i < 200 && manager->GetSteamLobbyID() == 0; ++i)
    {
        manager->Update(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint64_t lobby = manager->GetSteamLobbyID();
    ASSERT_TRUE(CSteamID(lobby).IsLobby());
    EXPECT_EQ(Call("Steam.InviteUserToGame('76561197960287930')"), "0");
    EXPECT_EQ(Store::Test::GetLastFriendsRequest(),
              "invite|+connect_lobby " + std::to_string(lobby) + "|76561197960287930");
    EXPECT_EQ(Call("Steam.ActivateInviteOverlay()"), "0");
    // The dialog names the lobby alone. The middle field is empty because the friend is chosen in
    // the overlay.
    EXPECT_EQ(Store::Test::GetLastFriendsRequest(), "invite-dialog||" + std::to_string(lobby));
    // The manager is destroyed while the service is still running, and the service is stopped
    // last.
    NetworkManager::Destroy();
    unsetenv("AUREVANT_STORE_SERVICE");
    unsetenv("AUREVANT_NET_BIND");
    Netlace::ReloadTransportSettings();
    service.Stop();
}
} // namespace SteamLibraryTests
