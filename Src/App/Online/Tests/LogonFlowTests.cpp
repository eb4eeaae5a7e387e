#include "OnlineTestSupport.h"

#include <algorithm>

using namespace OnlineTest;

namespace LogonFlowTests
{
using LogonTest = ClientTest;

int32_t g_mode = 3;
int32_t Mode()
{
    return g_mode;
}

size_t Exact(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

TEST_F(LogonTest, ThePlatformLogonStartsOnceBothMomentsHaveComeInEitherOrder)
{
    const struct
    {
        bool appInitFirst;
        const char* deferring;
        const char* starting;
    } cases[] = {
        {true, "AppOmbrelLiveClient deferring logon from app init complete\n",
         "AppOmbrelLiveClient starting logon due to ui ready\n"},
        {false, "AppOmbrelLiveClient deferring logon from ui ready\n",
         "AppOmbrelLiveClient starting logon due to app init complete\n"},
    };
    const SequenceEvent::SuccessData succeeded{1};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deferring);
        m_log.reset();
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
        AppOmbrelLiveClient* client = StartAccountClient();
        if (c.appInitFirst)
            client->OnAppInitComplete(&succeeded);
        else
            client->SetUIReady();
        EXPECT_EQ(CallCount(*Fake(), "MyZephLogin 3"), 0u);
        if (c.appInitFirst)
            client->SetUIReady();
        else
            client->OnAppInitComplete(&succeeded);
        const std::vector<std::string> lines = LogLines();
        EXPECT_EQ(Exact(lines, c.deferring), 1u);
        EXPECT_EQ(Exact(lines, c.starting), 1u);
        EXPECT_EQ(Exact(lines, "Beginning platform logon...\n"), 1u);
        EXPECT_EQ(CallCount(*Fake(), "MyZephLogin 3"), 1u);
        EXPECT_TRUE(client->IsLogonStarted());
    }
}

TEST_F(LogonTest, NotConnectedAtBothMomentsWaitsForTheSignInRequest)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    Fake()->answers["MyZephIsConnected"] = 0;
    const SequenceEvent::SuccessData succeeded{1};
    client->OnAppInitComplete(&succeeded);
    client->SetUIReady();
    EXPECT_EQ(LogCount("deferring"), 0u);
    EXPECT_EQ(CallCount(*Fake(), "MyZephLogin 3"), 0u);
    EXPECT_FALSE(client->IsLogonPreconditionMet());

    Fake()->answers["MyZephIsConnected"] = 1;
    AppOmbrelLiveClient::SetConnectionModeSourceForTests(&Mode);
    client->OnBeginZephLoginProcess(nullptr);
    EXPECT_EQ(LogCount("OnBeginZephLoginProcess: myzephConnected=yes, myzephLoggedIn=no, myLinked=no, olConnected=yes"),
              1u);
    EXPECT_EQ(CallCount(*Fake(), "MyZephLogin 3"), 1u);
    // A refused logon takes its flag back.
    client->SetLogonStarted(false);
    Fake()->answers["MyZephLogin"] = 0;
    EXPECT_FALSE(client->BeginLogonIfPossible());
    EXPECT_FALSE(client->IsLogonStarted());
    EXPECT_EQ(LogCount("MyZephLogon failed\n"), 1u);
}

TEST_F(LogonTest, TheLinkFlowPostsTheLoginDialogsAnswerAndForgetsThePassword)
{
    const std::string longEmail(400, 'e');
    const std::string longPassword(100, 'p');
    const struct
    {
        std::string email;
        std::string password;
        bool create;
        int32_t result;
        size_t emailLength;
        size_t passwordLength;
    } cases[] = {
        {"player@example.org", "Secret-Pass1", false, 0, 18, 12},
        {"", "", false, 1, 0, 0},
        {"player@example.org", "Secret-Pass1", true, 2, 18, 12},
        {"", "", true, 1, 0, 0}, // no credentials wins over the create flag
        {longEmail, longPassword, false, 0, 319, 63},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.email.substr(0, 20) + " create=" + std::to_string(c.create));
        AppOmbrelLiveClient* client = StartAccountClient();
        EventRecorder events;
        Fake()->answers["MyZephIsLoggedIn"] = 1;
        client->SetLogonStarted(true);
        client->OnBeginMyZephLinkAccountProcess(nullptr);
        EXPECT_EQ(CallCount(*Fake(), "MyZephLinkAccount"), 1u);
        ASSERT_TRUE(client->IsLinkInProgress());

        Fake()->Queue(Texts(37, {"Title", "Link your account", "E-mail", "Password", "Log in", "Cancel", "Create"}));
        client->Update();
        EXPECT_EQ(LogCount("OmbrelLiveClient GetLogonDataNotify: Link your account\n"), 1u);

        EXPECT_FALSE(client->LoginUser(c.email.c_str(), c.password.c_str(), c.create));
        EXPECT_TRUE(client->IsLinkLogonDataPending());
        Fake()->busyAnswers = -1; // the bridge waits for the answer
        client->Update();
        ASSERT_FALSE(Fake()->posted.empty());
        const auto* answer = dynamic_cast<const MyZephResultLogonData*>(Fake()->posted.back().get());
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetResult(), c.result);
        EXPECT_EQ(std::string(answer->GetEmail()), c.email.substr(0, c.emailLength));
        EXPECT_EQ(std::string(answer->GetPassword()), c.password.substr(0, c.passwordLength));
        EXPECT_TRUE(client->GetAccountPassword().empty());
        EXPECT_TRUE(client->IsLogonDataResponded());
        EXPECT_EQ(LogCount("PostNotificationResult MyZephResultLogonData success\n"), 1u);
        client->Update();
        EXPECT_EQ(CallCount(*Fake(), "PostNotificationResult 0"), 1u) << "answered once";

        OmbrelLive::Notification status = Texts(46, {"linked"});
        status.value = 5;
        status.secondValue = 2;
        status.success = true;
        Fake()->Queue(status);
        client->Update();
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"74:1"}));
        Fake()->busyAnswers = 0;
        for (const std::string& line : LogLines())
            EXPECT_TRUE(c.password.empty() || line.find(c.password.substr(0, 12)) == std::string::npos) << line;
        m_log.reset();
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
    }
}

TEST_F(LogonTest, TheTwoLoggedInStatesRaiseTheirEventsOnlyOnChange)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    AppOmbrelLiveClient::SetConnectionModeSourceForTests(&Mode);
    client->Update(); // the publisher SDK's connection is reported once, before the steps
    auto status = [](int32_t logonType, int32_t accountType, bool success) {
        OmbrelLive::Notification record = Texts(46, {"status"});
        record.value = logonType;
        record.secondValue = accountType;
        record.success = success;
        return record;
    };
    const struct
    {
        const char* name;
        OmbrelLive::Notification record;
        std::vector<std::string> events;
        int anonymous; // -1: not checked
    } steps[] = {
        {"platform login succeeds", status(4, 1, true), {"75:1", "76:1"}, 1},
        {"the same status again", status(4, 1, true), {}, 1},
        {"an account of unknown type keeps the flag", status(0, 0, true), {}, 1},
        {"a full account", status(1, 2, true), {}, 0},
        {"online user logged out", Record(2, 0), {"76:0"}, -1},
        {"online user logging in does nothing", Record(2, 1), {}, -1},
        {"online user logged in", Record(2, 2), {"76:1"}, -1},
        {"client state PreRun does nothing", Record(1, 1), {}, -1},
        {"client state Running agrees", Record(1, 2), {}, -1},
        {"unlink and upgrade statuses do nothing", status(6, 3, false), {}, 0},
        {"upgrade", status(7, 1, false), {}, 1},
        {"logout", status(3, 2, true), {}, 0},
        {"create account succeeds", status(2, 2, true), {"75:1"}, 0},
        {"silent login fails", status(1, 3, false), {}, 0},
        {"login succeeds", status(0, 3, true), {"75:1"}, 0},
        {"the service logs off", Texts(45, {"Signed out", "Bye", "OK"}), {"76:0"}, -1},
    };
    EventRecorder events;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        Fake()->Queue(step.record);
        client->Update();
        EXPECT_EQ(events.Take(), step.events);
        if (step.anonymous >= 0)
        {
            EXPECT_EQ(client->IsAnonymousAccount(), step.anonymous == 1);
        }
    }
    EXPECT_FALSE(client->IsMyZephLoggedIn());
    EXPECT_FALSE(client->IsOmbrelLiveLoggedIn());

    // A connect failure logs out and clears the logon flags.
    client->SetLogonStarted(true);
    Fake()->Queue(Record(3, 0));
    client->Update();
    EXPECT_EQ(CallCount(*Fake(), "MyZephLogout"), 1u);
    EXPECT_FALSE(client->IsLogonStarted());
    EXPECT_EQ(LogCount("OmbrelLiveClient ConnectFailureNotify: Server Off Line\n"), 1u);
}

TEST_F(LogonTest, ALinkRequestWhileBusyCancelsTheQuestionAndIsReplayedAtTheNextStatus)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    Fake()->answers["MyZephIsLoggedIn"] = 1;
    client->SetLogonStarted(true);
    Fake()->busyAnswers = 1;
    client->OnBeginMyZephLinkAccountProcess(nullptr);
    ASSERT_EQ(Fake()->posted.size(), 1u);
    const auto* cancel = dynamic_cast<const MyzephResultNewAccountData*>(Fake()->posted[0].get());
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetResult(), 0);
    EXPECT_EQ(CallCount(*Fake(), "MyZephLinkAccount"), 0u);

    OmbrelLive::Notification status = Texts(46, {"ok"});
    status.value = 4;
    status.success = true;
    Fake()->Queue(status);
    client->Update();
    EXPECT_EQ(CallCount(*Fake(), "MyZephLinkAccount"), 1u);
    Fake()->Queue(status);
    client->Update();
    EXPECT_EQ(CallCount(*Fake(), "MyZephLinkAccount"), 1u) << "replayed once";
}

TEST_F(LogonTest, MessageAnswersPostTheirAcknowledgements)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    client->SetLogonStarted(true);
    client->MessageResponse(7, false);
    EXPECT_EQ(CallCount(*Fake(), "MyZephLogout"), 0u);
    client->MessageResponse(7, true);
    EXPECT_EQ(CallCount(*Fake(), "MyZephLogout"), 1u);
    EXPECT_FALSE(client->IsLogonStarted());
    client->MessageResponse(8, true);
    client->MessageResponse(9, false);
    client->MessageResponse(3, true);
    client->EmailResponse("a@b.c", true);
    client->EmailResponse("a@b.c", false);
    std::vector<int32_t> types;
    for (const auto& posted : Fake()->posted)
        types.push_back(posted->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{5, 6, 1, 1}));
    EXPECT_STREQ(static_cast<const MyzephResultNewAccountData*>(Fake()->posted[2].get())->GetEmail(), "a@b.c");
    EXPECT_STREQ(static_cast<const MyzephResultNewAccountData*>(Fake()->posted[3].get())->GetEmail(), "");
}

TEST_F(LogonTest, ConnectionMessagesWaitForTheUIAndKeepTheNewestSixteen)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    for (int i = 0; i < 20; ++i)
        Fake()->Queue(Texts(43, {"Title", "message " + std::to_string(i), "OK"}));
    client->Update();
    EXPECT_EQ(client->GetPendingMessageCount(), AppOmbrelLiveClient::kMaxPendingMessages);
    EXPECT_EQ(LogCount("dropped the oldest of 16 held messages"), 4u);
    client->SetUIReady();
    EXPECT_EQ(client->GetPendingMessageCount(), 0u);
}
} // namespace LogonFlowTests
