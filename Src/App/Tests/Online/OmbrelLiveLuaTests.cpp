// The OmbrelLive Lua library and the account UI bridge, in a UI context at the account
// screen's path whose script records every call the bridge makes.
#include "App/Online/MyZephUI.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Vlq6App.h"
#include "KilnUI/Tests/ContextTestSupport.h"
#include "OmbrelLive/Tests/FakeOmbrelLive.h"

#include <gtest/gtest.h>

namespace OmbrelLiveLuaTests
{
// Records each bridge call as one line of the global `calls`.
constexpr const char* kRecorder = R"(
calls = ""
local function Note(text) calls = calls .. text .. "\n" end
function ShowLoginDialog(t)
  Note("login " .. t.title .. "|" .. t.message .. "|" .. t.emailTitle .. "|" .. t.passwordTitle .. "|" ..
       t.login .. "|" .. t.cancel .. "|" .. t.create)
end
function ShowNewUserDialog(t)
  Note("newuser " .. t.title .. "|" .. t.message .. "|" .. t.emailTitle .. "|" .. t.ok .. "|" .. t.cancel)
end
function ShowMessageDialog(t)
  Note("message " .. t.title .. "|" .. t.message .. "|" .. t.ok .. "|" .. t.dialogID .. "|" .. tostring(t.showMyzephLogo))
end
function ShowLegalDialog(t)
  local ids = ""
  for i, d in ipairs(t.documents) do ids = ids .. d.ID .. ":" .. d.Name .. ":" .. d.Text .. ";" end
  Note("legal " .. tostring(t.title) .. "|" .. t.message .. "|" .. t.agree .. "|" .. t.disagree .. "|" .. ids)
end
function ShowUnlinkConfirmationWindow() Note("unlink") end
function LoggedOut()
  Note("loggedout")
  if failLoggedOut then error("the account screen failed") end
end
function Pack(...) return select('#', ...), {...} end
function Try(name, ...)
  local n, r = Pack(OmbrelLive[name](...))
  local out = {}
  for i = 1, n do out[i] = type(r[i]) == "table" and "table" or tostring(r[i]) end
  return n .. ":" .. table.concat(out, ",")
end
)";

// What Mode() hands the client as its connection mode. It is a global because the mode source is
// passed as a plain function pointer, which can carry no state of its own.
int32_t g_mode = 3;
int32_t Mode()
{
    return g_mode;
}

// A UI context test with the application's script system and the fake service in place. Towards
// the screen, a test queues a notification in the fake, runs the client's Update to deliver it and
// reads the Lua global `calls`. Towards the service, it runs Lua in the screen and reads the
// fake's `calls` and `posted`.
class OmbrelLiveLua : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        KilnUITest::ContextTest::SetUp();
        // The application's script system, so every context gets the application's libraries.
        m_System.reset();
        ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
        // Must come before a client is started, since StartClient takes the fake that belongs to
        // the new client. The test of the null client uninstalls it again for that reason.
        OmbrelLive::FakeOmbrelLive::Install();
        AppOmbrelLiveClient::SetConnectionModeSourceForTests(&Mode);
    }
    void TearDown() override
    {
        // The client is shut down while the fake is still installed, because shutting down can
        // still post answers to it, such as declining an open question.
        OmbrelLiveClient::Shutdown();
        OmbrelLive::FakeOmbrelLive::Uninstall();
        AppOmbrelLiveClient::SetConnectionModeSourceForTests(nullptr);
        KilnUITest::ContextTest::TearDown();
        // Deleted after the base has torn down its contexts, which run on this script system.
        App::AppLuaScriptSystem::Delete();
    }
    // "/FrontEnd/MainMenu/MyZeph", the last a Lua context running the recorder.
    KilnUI::LuaContext* LoadAccountScreen()
    {
        // The files are written before LoadMainMenu, because loading the menu reads them. Returns
        // null when nothing is found at the bridge's path or when the control there is not a Lua
        // context, so callers assert the result before using it.
        WriteFiles("MainMenu",
                   R"(<Context ID="MainMenu"><LuaContext ID="MyZeph" FileName=")" + m_Folder.Path() +
                       R"(/MyZeph"/></Context>)",
                   "-- the main menu\n");
        WriteFiles("MyZeph", R"(<Context ID="MyZeph"/>)", kRecorder);
        LoadMainMenu();
        KilnUI::ControlBase* control = m_Manager->InternalLookUpControl(MyZephUI::kContextPath);
        return control && control->GetType() == KilnUI::ControlBase::TYPE_LUA_CONTEXT
                   ? static_cast<KilnUI::LuaContext*>(control)
                   : nullptr;
    }
    // The front end with its main menu loaded (children load when first needed).
    void LoadMainMenu()
    {
        Load("FrontEnd",
             R"(<Context Name="FrontEnd"><LuaContext ID="MainMenu" FileName=")" + m_Folder.Path() +
                 R"(/MainMenu"/></Context>)",
             "-- the front end\n");
        if (auto* menu = KilnUI::ContextBase::Cast(m_Manager->InternalLookUpControl("/FrontEnd/MainMenu")))
        {
            // The lock is held for the whole deferred load; without that load the account screen
            // below the menu would not be there to look up.
            KilnUI::ScopedUILock ui;
            menu->DoDeferredLoad();
        }
    }
    // Assigns the expression to the Lua global `result` and returns that as text, or "<failed>"
    // when the chunk does not run. Only an expression fits after "result = ", so tests with
    // several statements wrap them in a function that is called at once.
    std::string Eval(KilnUI::LuaContext* context, const std::string& expression)
    {
        if (!Run(context, "result = " + expression))
            return "<failed>";
        return Global(context, "result");
    }
    // Asked for at each use and not kept, so that a test which restarts the client speaks to the
    // current fake.
    static std::shared_ptr<OmbrelLive::FakeOmbrelLive> Fake() { return OmbrelLive::FakeOmbrelLive::Latest(); }
    // Starts a client on the fake and sets it up as connected with a linked account. The answers
    // are set after the start, because only then is Latest() the fake of this client; a test that
    // needs other answers changes them after this call.
    static AppOmbrelLiveClient* StartClient()
    {
        OmbrelLiveClient::CreateAndStart(0x42);
        auto fake = Fake();
        // The calls that are to succeed. MatchListTemplate is not among them, and the
        // CloudMatchTemplate row accordingly expects false although the call is made.
        for (const char* name : {"MyZephIsConnected", "MyZephIsAccountLinked", "MyZephLogin", "MatchList",
                                 "MatchCreate", "MatchJoin", "MatchStartMatch", "PostNotificationResult"})
            fake->answers[name] = 1;
        fake->connected = true;
        fake->userState = 2;
        return AppOmbrelLiveClient::Get();
    }

    // A member, so it is built before SetUp and destroyed after TearDown: the application exists
    // for as long as the client and the contexts do.
    App::Vlq6App m_App;
};

// Runs a table of Lua calls against one client, in order, so what one row does to the client is
// still there for the next. An extra or absent argument gives false or no value and is no Lua
// error, as in MyZephBeginLogin with 1, which answers "1:false".
TEST_F(OmbrelLiveLua, EveryFieldAnswersAsItsRowSays)
{
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    StartClient();
    const struct
    {
        const char* call;
        // As the recorder's Try writes it: the number of returned values, a colon, then the
        // values. "1:true" is one value, "0:" is none, and a table shows as "table". The row
        // without Try gives the bare value.
        const char* answer;
        const char* madeCall; // a call the fake must have seen afterwards, or null
    } rows[] = {
        {"Try('IsFullyLoggedIn')", "1:false", nullptr},
        {"Try('IsMyZephConnected', 'kept')", "1:true", nullptr},
        {"Try('IsOmbrelLiveConnected')", "1:true", nullptr},
        {"Try('IsMyZephLoggedIn')", "1:false", nullptr},
        {"Try('IsMyZephAccountLinked')", "1:true", nullptr},
        {"Try('IsTamberConnected')", "1:true", nullptr},
        {"Try('IsOmbrelLiveLoggedIn')", "1:true", nullptr},
        {"Try('MyZephCreateNewUser')", "1:false", nullptr},
        {"Try('MyZephBeginLogin', 1)", "1:false", nullptr},
        {"Try('MyZephBeginLogin')", "1:true", "MyZephLogin 3"},
        {"Try('MyZephMessageResponse', 7, 0)", "0:", "MyZephLogout"},
        {"Try('MyZephLoginUser', 'a@b.c', 'pw', false)", "0:", nullptr},
        {"Try('MyZephEmailResponse', 'a@b.c', nil)", "0:", "PostNotificationResult 1"},
        {"Try('MyZephNewUserResponse', 'n@b.c')", "0:", nullptr},
        {"Try('MyZephNewUserResponseCancel')", "0:", nullptr},
        {"Try('MyZephUnlinkAccount')", "1:false", nullptr},
        {"Try('MyZephLegalResponse', {AgreeCount = 1, 'x'})", "1:false", nullptr},
        {"Try('MyZephLegalResponse')", "1:false", nullptr},
        {"Try('CloudMatchList')", "1:true", "MatchList 1"},
        {"Try('CloudMatchList', 1)", "1:false", nullptr},
        {"Try('CloudMatchTemplate')", "1:false", "MatchListTemplate"},
        {"Try('CloudMatchHost')", "1:true", "MatchCreate Alpha"},
        {"Try('CloudMatchJoin', '12')", "1:false", nullptr},
        {"Try('CloudMatchJoin', 12.9)", "1:true", "MatchJoin 12"},
        {"Try('CloudMatchJoin')", "1:false", nullptr},
        {"Try('CloudMatchStart', 4294967295)", "1:true", "MatchStartMatch 4294967295"},
        {"Try('CloudMatchGetInfo', 1, 2)", "1:false", nullptr},
        {"Try('GetCloudGames')", "1:table", nullptr},
        {"#OmbrelLive.GetCloudGames()", "0", nullptr},
        {"Try('GetCloudGames', 1)", "0:", nullptr},
        {"Try('SetUIReady')", "0:", nullptr},
        {"Try('SetUIReady', 1)", "0:", nullptr},
    };
    // The CloudMatchJoin rows show how an id is read: 12.9 loses its fraction and asks for match
    // 12, while the text '12' is refused. CloudMatchStart takes 4294967295, the largest unsigned
    // 32-bit value, unchanged.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.call);
        // Cleared for each row, so that a call found below was made by this row. `posted` is left
        // to grow, because the check after the loop reads it.
        Fake()->calls.clear();
        EXPECT_EQ(Eval(screen, row.call), row.answer) << Reports();
        if (row.madeCall)
        {
            EXPECT_NE(std::find(Fake()->calls.begin(), Fake()->calls.end(), row.madeCall), Fake()->calls.end());
        }
    }
    // No request for a match id that only looks like a number.
    Fake()->calls.clear();
    Eval(screen, "Try('CloudMatchJoin', '12')");
    EXPECT_TRUE(Fake()->calls.empty());
    // The posted answers of the dialog functions.
    ASSERT_GE(Fake()->posted.size(), 3u);
    // MyZephNewUserResponseCancel is the last row that posts an answer, so the newest one must be
    // new-account data with result 0. The cast gives null for any other kind of answer.
    const auto* cancel = dynamic_cast<const MyzephResultNewAccountData*>(Fake()->posted.back().get());
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetResult(), 0);

    // Two matches, the second without a name, to show that an empty name reaches Lua as nil.
    OmbrelLive::Notification list;
    list.type = OmbrelLive::kNotifyMatchList;
    list.entries.resize(2);
    list.entries[0].name = "First";
    list.entries[0].matchId = 7;
    list.entries[1].matchId = 8;
    list.entries[1].value = 3;
    Fake()->Queue(list);
    AppOmbrelLiveClient::Get()->Update();
    // Read piece by piece, the expected text is 2 matches, "First" with id 7, then nil with id 8
    // and value 3. The nil needs tostring, since joining nil to a string is an error in Lua.
    EXPECT_EQ(Eval(screen, "(function() local g = OmbrelLive.GetCloudGames() return #g .. g[1][1] .. g[1][2] .. "
                           "tostring(g[2][1]) .. g[2][2] .. g[2][3] end)()"),
              "2First7nil83");
}

TEST_F(OmbrelLiveLua, AWrongArgumentCountIsOneLineAtACallSiteEachFrame)
{
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    StartClient();
    // Counts the reports that contain the text, each at most once.
    const auto lines = [this](const std::string& part) {
        size_t count = 0;
        for (const std::string& report : m_Reports)
            count += report.find(part) != std::string::npos;
        return count;
    };
    const std::string beginLogin = "OmbrelLive.MyZephBeginLogin: expected 0 arguments, got 2";
    // Drops what loading reported. The reports are not cleared again in this test, so the later
    // counts are running totals.
    m_Reports.clear();
    // Five calls from one site in one frame, one from another site: two lines.
    EXPECT_EQ(Eval(screen, "(function() for i = 1, 5 do OmbrelLive.MyZephBeginLogin(1, 2) end\n"
                           "return tostring(OmbrelLive.MyZephBeginLogin(1, 2)) end)()"),
              "false");
    // The line break inside the Lua text puts the loop's call and the returned call on different
    // lines, which makes them two call sites.
    EXPECT_EQ(lines(beginLogin), 2u) << Reports();
    EXPECT_EQ(lines("OmbrelLive.CloudMatchJoin"), 0u);
    Eval(screen, "OmbrelLive.CloudMatchJoin()");
    EXPECT_EQ(lines("OmbrelLive.CloudMatchJoin: expected 1 arguments, got 0"), 1u) << Reports();
    // The next frame reports the first site again.
    AppOmbrelLiveClient::Get()->Update();
    Eval(screen, "(function() for i = 1, 5 do OmbrelLive.MyZephBeginLogin(1, 2) end end)()");
    // The two lines from before and one for the new frame, although the loop made five calls.
    EXPECT_EQ(lines(beginLogin), 3u) << Reports();
}

TEST_F(OmbrelLiveLua, TheLegalResponseAcceptsOnlyWhenEveryDocumentIsNamed)
{
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    // Each pair is the AgreeCount sent from Lua and the number of documents the posted answer must
    // hold. Both names are sent in both rounds, so only the count differs.
    for (const auto& [count, accepted] : {std::pair{2, 2u}, std::pair{1, 0u}})
    {
        SCOPED_TRACE(count);
        // Each round has its own client and fake, so an answer posted in the first cannot be taken
        // for one of the second. The screen stays, and its `calls` keeps growing, hence the search
        // below in place of an exact comparison.
        OmbrelLiveClient::Shutdown();
        AppOmbrelLiveClient* client = StartClient();
        client->SetLogonStarted(true);
        Fake()->busyAnswers = -1;
        OmbrelLive::Notification legal;
        legal.type = OmbrelLive::kNotifyLegal;
        // The texts go by position: 0 is the title, 1 the message, 3 the agree button and 5 the
        // disagree button. The recorder shows none of the empty ones between.
        legal.texts = {"Terms", "Read these", "", "Agree", "", "Disagree", ""};
        legal.documents = {{"EULA", "Licence", "text one", 0}, {"PRIVACY", "Privacy", "text two", 0}};
        Fake()->Queue(legal);
        client->Update();
        EXPECT_NE(Global(screen, "calls")
                      .find("legal Terms|Read these|Agree|Disagree|EULA:Licence:text one;PRIVACY:Privacy:text two;"),
                  std::string::npos)
            << Global(screen, "calls");
        // True in both rounds: it says that the response was taken, not that the documents were
        // accepted. That shows only in the posted answer.
        EXPECT_EQ(
            Eval(screen, "Try('MyZephLegalResponse', {AgreeCount = " + std::to_string(count) + ", 'EULA', 'PRIVACY'})"),
            "1:true");
        const auto* answer = dynamic_cast<const MyZephResultLegalData*>(Fake()->posted.back().get());
        ASSERT_NE(answer, nullptr);
        // All or nothing: with a count of 1 the EULA is named, yet the answer holds 0 documents
        // and not 1.
        EXPECT_EQ(answer->GetCount(), accepted);
        // With a count of 1 only 'EULA' is considered, so PRIVACY is the document the log names.
        // The accepted round runs first, while the log cannot hold this line yet; the other order
        // could find it left over.
        const bool declined =
            ReadLog("OmbrelLive.log")
                .find("AppOmbrelLiveClient::AcceptLegalAgreements: Did not accept legal agreement PRIVACY\n") !=
            std::string::npos;
        EXPECT_EQ(declined, accepted == 0);
        Fake()->busyAnswers = 0; // nothing left open for the shut-down to decline
    }
}

// Follows one legal question over four account screens: two that are closed without an answer, one
// that answers, and one that must no longer be asked. The client has to keep the question itself,
// since each screen and its Lua state go away.
TEST_F(OmbrelLiveLua, ALegalQuestionAskedDuringAGameIsAskedAgainWhenTheMainMenuReturns)
{
    AppOmbrelLiveClient* client = StartClient();
    client->SetLogonStarted(true);
    Fake()->busyAnswers = -1;
    OmbrelLive::Notification legal;
    legal.type = OmbrelLive::kNotifyLegal;
    legal.texts = {"Terms", "Read these", "", "Agree", "", "Disagree", ""};
    legal.documents = {{"EULA", "Licence", "text one", 0}};
    Fake()->Queue(legal);
    client->Update(); // a game runs: there is no account screen
    const std::string asked = "legal Terms|Read these|Agree|Disagree|EULA:Licence:text one;\n";
    // Each time the main menu comes back its new screen says it is ready and is asked, until an answer.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        KilnUI::LuaContext* screen = LoadAccountScreen();
        ASSERT_NE(screen, nullptr) << Reports();
        ASSERT_TRUE(Run(screen, "OmbrelLive.SetUIReady()"));
        // A new screen starts with an empty `calls`, so equality means that it was asked exactly
        // once.
        EXPECT_EQ(Global(screen, "calls"), asked);
        // Unloading the root takes the account screen with it, so `screen` must not be used
        // afterwards. The entry is removed from m_Roots too, which leaves no unloaded context in
        // the list.
        Unload(m_Roots.back());
        m_Roots.pop_back();
    }
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    ASSERT_TRUE(Run(screen, "OmbrelLive.SetUIReady()"));
    EXPECT_EQ(Eval(screen, "Try('MyZephLegalResponse', {AgreeCount = 1, 'EULA'})"), "1:true");
    const auto* answer = dynamic_cast<const MyZephResultLegalData*>(Fake()->posted.back().get());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetCount(), 1u);
    Unload(m_Roots.back());
    m_Roots.pop_back();
    screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    ASSERT_TRUE(Run(screen, "OmbrelLive.SetUIReady()"));
    // The answer has settled the question, so a ready screen gets no call at all.
    EXPECT_EQ(Global(screen, "calls"), "");
    Fake()->busyAnswers = 0; // nothing left open for the shut-down to decline
}

// Follows the bridge both ways: notifications open dialogs in the screen, Lua sends the user's
// answer back, and the return value tells whether the call reached the screen without an error.
TEST_F(OmbrelLiveLua, TheBridgeOpensTheAccountDialogsInTheAccountScreen)
{
    // Before the screen exists every call answers false.
    EXPECT_FALSE(MyZephUI::ShowZephMainMenu());
    EXPECT_FALSE(MyZephUI::ShowMessageDialog("t", "m", "ok", 8, true));
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    AppOmbrelLiveClient* client = StartClient();
    Fake()->answers["MyZephLinkAccount"] = 1;
    // Replaces the 1 set by StartClient, because the request below is to link an account that is
    // not linked yet.
    Fake()->answers["MyZephIsAccountLinked"] = 0;
    client->SetLogonStarted(true);
    ASSERT_TRUE(client->MyZephLinkAccount("", "", false));

    OmbrelLive::Notification logon;
    logon.type = OmbrelLive::kNotifyGetLogonData;
    logon.texts = {"Link", "Sign in to link", "E-mail", "Password", "Sign in", "Cancel", "Create"};
    Fake()->Queue(logon);
    OmbrelLive::Notification newUser;
    newUser.type = OmbrelLive::kNotifyGetNewAccountData;
    newUser.texts = {"New", "Your e-mail", "E-mail", "OK", "Cancel"};
    Fake()->Queue(newUser);
    // One Update delivers both notifications in the order they were queued, so the login dialog
    // comes before the one for a new user.
    client->Update();
    EXPECT_EQ(Global(screen, "calls"), "login Link|Sign in to link|E-mail|Password|Sign in|Cancel|Create\n"
                                       "newuser New|Your e-mail|E-mail|OK|Cancel\n");
    // The user's answer from Lua, posted by the next frame.
    ASSERT_TRUE(Run(screen, "OmbrelLive.MyZephLoginUser('', '', false)"));
    Fake()->busyAnswers = -1;
    client->Update();
    const auto* answer = dynamic_cast<const MyZephResultLogonData*>(Fake()->posted.back().get());
    ASSERT_NE(answer, nullptr);
    // Empty e-mail and password still count as an answer given, with result 1; they are not taken
    // for a cancel.
    EXPECT_EQ(answer->GetResult(), 1);
    Fake()->busyAnswers = 0;

    // A missing function is skipped and still counts; an error inside one is reported.
    EXPECT_TRUE(MyZephUI::ShowZephMainMenu());
    // Cleared so that the error text found below can only come from the LoggedOut call.
    m_Reports.clear();
    ASSERT_TRUE(Run(screen, "failLoggedOut = true"));
    EXPECT_FALSE(MyZephUI::LoggedOut());
    EXPECT_NE(Reports().find("the account screen failed"), std::string::npos) << Reports();
    // The error in LoggedOut does not stop later calls into the same screen.
    EXPECT_TRUE(MyZephUI::ShowUnlinkConfirmationWindow());
}

// Signs in by a status notification, then logs off by another, and checks the order of what the
// screen is told: first the message with dialog id 9 and the logo, then LoggedOut.
TEST_F(OmbrelLiveLua, ALogOffWhileLoggedInShowsDialogNineAndTellsTheScreen)
{
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    AppOmbrelLiveClient* client = StartClient();
    OmbrelLive::Notification status;
    status.type = OmbrelLive::kNotifyLoginStatus;
    status.value = 4;
    status.secondValue = 3;
    status.success = true;
    Fake()->Queue(status);
    client->Update();
    // Asserted, because the log-off has to find a signed-in client; without that the rest would
    // test another case.
    ASSERT_TRUE(client->IsMyZephLoggedIn());
    ASSERT_TRUE(client->IsOmbrelLiveLoggedIn());
    OmbrelLive::Notification off;
    off.type = OmbrelLive::kNotifyLoggedOff;
    off.texts = {"Signed out", "Bye", "OK"};
    Fake()->Queue(off);
    client->Update();
    EXPECT_EQ(Global(screen, "calls"), "message Signed out|Bye|OK|9|true\nloggedout\n");
    EXPECT_FALSE(client->IsMyZephLoggedIn());
    // The user closes the message: acknowledged, and nothing more to log out.
    Eval(screen, "Try('MyZephMessageResponse', 9, true)");
    EXPECT_EQ(Fake()->posted.back()->GetType(), 6);
    // Still the same text: closing the dialog posts an answer but does not call LoggedOut a second
    // time.
    EXPECT_EQ(Global(screen, "calls"), "message Signed out|Bye|OK|9|true\nloggedout\n");
}

TEST_F(OmbrelLiveLua, AControlThatIsNotALuaContextIsNotCalled)
{
    // A plain context at the very path the bridge looks up. Finding a control there is not enough:
    // the bridge has to check its type before calling Lua functions in it, and it answers false
    // here.
    WriteFiles("MainMenu", R"(<Context ID="MainMenu"><Context ID="MyZeph"/></Context>)", "-- the main menu\n");
    LoadMainMenu();
    KilnUI::ControlBase* control = m_Manager->InternalLookUpControl(MyZephUI::kContextPath);
    ASSERT_NE(control, nullptr);
    EXPECT_NE(control->GetType(), KilnUI::ControlBase::TYPE_LUA_CONTEXT);
    EXPECT_FALSE(MyZephUI::ShowMessageDialog("t", "m", "ok", 10, false));
}

TEST_F(OmbrelLiveLua, WithTheNullClientEverythingAnswersNotConnected)
{
    // Must come before CreateAndStart, which then has no fake to use. StartClient is not used
    // here, because it sets its answers on the fake.
    OmbrelLive::FakeOmbrelLive::Uninstall();
    KilnUI::LuaContext* screen = LoadAccountScreen();
    ASSERT_NE(screen, nullptr) << Reports();
    OmbrelLiveClient::CreateAndStart(0x42);
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    ASSERT_NE(client, nullptr);
    for (const char* query : {"IsFullyLoggedIn", "IsMyZephConnected", "IsOmbrelLiveConnected", "IsMyZephLoggedIn",
                              "IsMyZephAccountLinked", "IsOmbrelLiveLoggedIn", "MyZephBeginLogin",
                              "MyZephUnlinkAccount", "CloudMatchList", "CloudMatchTemplate", "CloudMatchHost"})
        EXPECT_EQ(Eval(screen, std::string("Try('") + query + "')"), "1:false") << query;
    // A number and the right argument count, so the false comes from the lack of a connection and
    // not from the argument checks.
    EXPECT_EQ(Eval(screen, "Try('CloudMatchJoin', 3)"), "1:false");
    EXPECT_EQ(Eval(screen, "#OmbrelLive.GetCloudGames()"), "0");
    EXPECT_FALSE(client->KVPDataRetrieve("Any"));
    EXPECT_FALSE(client->RequestKeyList());
    // The account menu's sign-in request with the publisher SDK up shows "not connected"
    // (without a localization database its texts are empty).
    client->OnBeginZephLoginProcess(nullptr);
    // Title, message and button text are empty, which leaves three bars in a row before dialog id
    // 10; the logo is off.
    EXPECT_EQ(Global(screen, "calls"), "message |||10|false\n");
}
} // namespace OmbrelLiveLuaTests
