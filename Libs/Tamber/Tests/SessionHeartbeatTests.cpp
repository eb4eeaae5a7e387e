// The session heartbeat: its arithmetic on its own (delays, ranges, the slow sequence, the
// shortened time-outs, the token rotation), then heartbeats against the loopback rig: the
// failure count and the offline switch, hostile answers, revoked sessions and the timer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "Platform/Time.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionHeartbeat.h"

namespace SessionHeartbeatTests {

using tamber::Container;
using tamber::Session;
using tamber::Token;
using TamberTest::hexId;
using TamberTest::jqSorted;
namespace Math = tamber::HeartbeatMath;

TEST(HeartbeatMath, DelaysStayWithinTheirWindows)
{
    struct Case {
        uint32_t drawA;
        uint32_t drawB;
        uint64_t delay;
    };
    const Case first[] = {
        {0, 0, 1000}, {29999, 999, 31998}, {30000, 1000, 1000}, {UINT32_MAX, UINT32_MAX, 1000 + 17295 + 295}};
    for (const Case& row : first)
        EXPECT_EQ(Math::firstDelayMs(30, row.drawA, row.drawB), row.delay) << row.drawA << "," << row.drawB;
    tamber::Random::seed(42);
    for (int i = 0; i < 200; ++i) {
        const uint64_t delay = Math::firstDelayMs(30, tamber::Random::next(), tamber::Random::next());
        EXPECT_GE(delay, 1000u);
        EXPECT_LT(delay, 32000u);
        const uint64_t next = Math::nextDelayMs(30, tamber::Random::next());
        EXPECT_GE(next, 30000u);
        EXPECT_LT(next, 31000u);
    }
}

TEST(HeartbeatMath, OutsideNumbersAreClampedIntoTheirRanges)
{
    struct Case {
        int64_t value;
        uint32_t interval;
        uint32_t slow;
        uint32_t failures;
    };
    const Case cases[] = {
        {5, 15, 30, 5},
        {600, 60, 120, 5},
        {9, 15, 30, 5},
        {0, 15, 30, 0},
        {-7, 15, 30, 0},
        {45, 45, 45, 5},
        {std::numeric_limits<int64_t>::max(), 60, 120, 5},
        {std::numeric_limits<int64_t>::min(), 15, 30, 0},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Math::clampInterval(row.value), row.interval) << row.value;
        EXPECT_EQ(Math::clampSlowInterval(row.value), row.slow) << row.value;
        EXPECT_EQ(Math::clampMaxFailures(row.value), row.failures) << row.value;
    }
    EXPECT_EQ(Math::clampConnectTimeout(5), 10);
    EXPECT_EQ(Math::clampRequestTimeout(500), 90);
}

TEST(HeartbeatMath, OfflineIntervalsGrowByAQuarterUpToTheSlowOne)
{
    std::vector<uint32_t> seen;
    uint32_t interval = 30;
    for (int i = 0; i < 5; ++i)
        seen.push_back(interval = Math::slower(interval, 60));
    EXPECT_EQ(seen, (std::vector<uint32_t>{37, 46, 57, 60, 60}));
    EXPECT_EQ(Math::slower(90, 60), 90u) << "never shorter";
}

TEST(HeartbeatMath, HeartbeatTimeoutsAreShareOfTheInterval)
{
    EXPECT_EQ(Math::shortenedTimeout(30, 30, 0.4f, 10), 12);
    EXPECT_EQ(Math::shortenedTimeout(30, 30, 0.6f, 15), 18);
    EXPECT_EQ(Math::shortenedTimeout(15, 30, 0.4f, 10), 10) << "the configured minimum";
    EXPECT_EQ(Math::shortenedTimeout(60, 20, 0.6f, 15), 20) << "never past the REST layer's";
}

tamber::TokenPair Pair(const char* name, int64_t expiry = 0)
{
    return tamber::TokenPair{name, expiry, std::string(name) + "r", 0, 1};
}

TEST(HeartbeatTokens, StaleEntriesLeaveAndTheIndexFollows)
{
    tamber::HeartbeatTokenList list;
    list.update({Pair("A"), Pair("B"), Pair("C")});
    list.index = 2;
    list.update({Pair("B"), Pair("C")});
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].accessToken, "C");
    EXPECT_EQ(list.entries[1].accessToken, "B");
    EXPECT_EQ(list.index, 1u);
    EXPECT_EQ(list.current()->accessToken, "B");

    list.update({Pair("B"), Pair("C"), Pair("D")});
    EXPECT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[2].accessToken, "D");
    list.index = 7;
    EXPECT_EQ(list.current()->accessToken, "C") << "past the end wraps to the first";
    list.update({});
    EXPECT_EQ(list.current(), nullptr);
}

TEST(HeartbeatTokens, TheRefreshWindowCoversACycle)
{
    tamber::TokenCountHistory history;
    // One token at interval 30: twice the interval plus a second.
    EXPECT_EQ(history.window(1, 30), 61);
    // Three tokens: the larger of three and the recent average.
    EXPECT_EQ(history.window(3, 30), 181);
}

TEST(HeartbeatSettings, ServerAndConfigurationValues)
{
    tamber::configuredHeartbeat() = tamber::ConfiguredHeartbeat{};
    Session session;
    struct Case {
        const char* json;
        bool fromConfiguration;
        uint32_t interval;
        uint32_t maxFailures;
    };
    const Case cases[] = {
        {R"({"expiresIn": 5})", false, 15, 3},
        {R"({"expiresIn": 600})", false, 60, 3},
        {R"({"maxFailures": 9})", false, 60, 5},
        {R"({"maxFailures": 0})", false, 60, 0},
        {R"({"expiresIn": 4294967326, "maxFailures": -4})", false, 30, 0},
        {R"({"HBexpiresIn": 20})", true, 20, 0},
        {R"({"expiresIn": 45})", false, 20, 0},
    };
    for (const Case& row : cases) {
        Container* settings = Container::fromJsonText(row.json);
        ASSERT_NE(settings, nullptr) << row.json;
        session.applyHeartbeatSettings(settings, row.fromConfiguration);
        Container::destroy(settings);
        EXPECT_EQ(session.settings.interval, row.interval) << row.json;
        EXPECT_EQ(session.settings.maxFailures, row.maxFailures) << row.json;
    }
    tamber::configuredHeartbeat() = tamber::ConfiguredHeartbeat{};
}

// --- against the rig ---

class SessionHeartbeat : public TamberTest::SessionRig {
protected:
    void SetUp() override
    {
        SessionRig::SetUp();
        if (rig == nullptr)
            return;
        discovery = tamber::HeapSingleton<tamber::PortvaneClient>::peekInstance();
        ASSERT_NE(discovery, nullptr);
        discovery->networkState = 1;
        const int64_t now = tamber::Utility::getTime();
        Token& tokens = Token::getInstance();
        tokens.setToken(Token::TOKEN_APP_ACCESS, hexId("c1").c_str(), now + 3600);
        tokens.setToken(Token::TOKEN_APP_REFRESH, hexId("d1").c_str(), now + 7200);
        tokens.setToken(Token::TOKEN_PLAYER_ACCESS, hexId("c2").c_str(), now + 3600);
        tokens.setToken(Token::TOKEN_PLAYER_REFRESH, hexId("d2").c_str(), now + 7200);
        Session::forcedFailureCounter = 0;
    }
    void TearDown() override
    {
        if (discovery != nullptr)
            discovery->networkState = 0;
        SessionRig::TearDown();
    }
    void beat(const std::string& reply) { rig->script(R"("/sessions#sessions.heartbeat": )" + reply); }
    int32_t heartbeat() { return session->heartbeat(1, 0); }
    int32_t countLines(const std::string& part) const
    {
        int32_t count = 0;
        for (const std::string& line : TamberTest::capturedLines())
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    // A beat that went offline queued a discovery retry: it runs out on the command thread,
    // and the logging it locked down is opened again for the lines the test reads.
    void settleDiscovery()
    {
        EXPECT_TRUE(TamberTest::waitUntil([] { return !tamber::ThreadCommand::getInstance().hasBusyCommand(); }));
        session->setLoggingLockdown(false);
        session->setLogLevel(0);
        TamberTest::captureLog();
        // A retry that ended before any answer leaves the heartbeats off.
        session->sessionHeartbeatsOn = true;
    }
    tamber::PortvaneClient* discovery = nullptr;
};

const char* const kSound = R"({"json": {"header": {"code": 0}, "result": {"expiresIn": 40, "serverTime": 1234}}})";

TEST_F(SessionHeartbeat, EachBeatCarriesTheNextTokenAndTakesTheSettings)
{
    beat(kSound);
    const int32_t connect = rest->m_connectTimeout;
    const int32_t request = rest->m_requestTimeout;
    EXPECT_EQ(heartbeat(), 0);
    EXPECT_EQ(heartbeat(), 0);
    EXPECT_EQ(heartbeat(), 0);
    const std::vector<std::string> sent = bodiesOf("sessions.heartbeat");
    ASSERT_EQ(sent.size(), 3u);
    std::vector<std::string> carried;
    for (const std::string& body : sent)
        carried.push_back(jqSorted(body, ".header.accessToken"));
    EXPECT_EQ(carried, (std::vector<std::string>{"\"" + hexId("c1") + "\"", "\"" + hexId("c2") + "\"",
                                                 "\"" + hexId("c1") + "\""}));
    EXPECT_EQ(jqSorted(sent[0], ".params"), "null") << "a heartbeat has no params";
    EXPECT_EQ(session->settings.interval, 40u);
    EXPECT_EQ(session->serverTime, 1234);
    EXPECT_EQ(rest->m_connectTimeout, connect);
    EXPECT_EQ(rest->m_requestTimeout, request);
}

TEST_F(SessionHeartbeat, FailuresPutEveryApiOfflineAtTheLimit)
{
    beat(R"({"status": 503, "body": "busy"})");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(heartbeat(), -1) << i;
    EXPECT_EQ(countLines("Heartbeat Failed Count: "), 3);
    EXPECT_TRUE(TamberTest::logHas("tamber::Session::IncrementHeartbeatErrorCount:Heartbeat Failed Count: 3 of 3"));
    EXPECT_TRUE(session->isOffline());
    EXPECT_FALSE(rest->m_isPortvaneOnline) << "every API was told";
    EXPECT_TRUE(session->heartbeatEndpoint.empty());

    // Offline: nothing is sent, discovery is queued instead and the count stays.
    rig->reset();
    EXPECT_EQ(heartbeat(), -104);
    EXPECT_EQ(countLines("Heartbeat Failed Count: "), 3);
    EXPECT_TRUE(rig->requests().empty());
    EXPECT_EQ(session->settings.interval, 37u);
    settleDiscovery();

    // Discovery brings the endpoints back; the next sound beat is a success.
    session->heartbeatEndpoint = rig->url("/sessions").c_str();
    session->sessionsEndpoint = rig->url("/sessions").c_str();
    session->m_isOffline = false;
    rest->m_isPortvaneOnline = true;
    beat(kSound);
    EXPECT_EQ(heartbeat(), 0);
    EXPECT_EQ(session->heartbeatErrorCount.load(), 0);
}

TEST_F(SessionHeartbeat, ASuccessAfterGoingOfflineMeanwhileBringsEveryApiBack)
{
    // The server holds the answer; the SDK goes offline while the beat is in flight.
    beat(R"({"delay_ms": 400, "json": {"header": {"code": 0}, "result": {"expiresIn": 40}}})");
    session->heartbeatErrorCount = 2;
    EXPECT_EQ(session->heartbeat(1, tamber::kCallAsync | tamber::kCallInternal), 101);
    ASSERT_TRUE(TamberTest::waitUntil([&] { return rig->requestCount("/sessions") == 1; }));
    session->m_isOffline = true;
    EXPECT_TRUE(TamberTest::waitUntil([] { return !tamber::ThreadCommand::getInstance().hasBusyCommand(); }));
    EXPECT_FALSE(session->isOffline());
    // Discovery found no services, so no API is told it is online (none left without an
    // endpoint complains).
    const std::vector<std::string> asserts = TamberTest::assertExpressions();
    EXPECT_EQ(std::find(asserts.begin(), asserts.end(), "!m_restUrl.empty()"), asserts.end());
    EXPECT_EQ(session->heartbeatErrorCount.load(), 0);
    EXPECT_EQ(session->settings.interval, 40u);
    settleDiscovery();
}

TEST_F(SessionHeartbeat, HostileAnswersEachCountOneFailure)
{
    struct Case {
        const char* name;
        std::string reply;
        bool untrusted;
        // A stalled server is given up on after this long.
        int32_t requestMs = 1000;
    };
    TamberTest::lowerResponseLimit();
    const Case cases[] = {
        {"truncated JSON", R"({"json": {"header": {"code": 0}, "result": {"expiresIn": 40}}, "cut_after": 12})", false},
        {"wrong appContext", R"({"json": {"header": {"code": 0, "appContext": 7}, "result": {"expiresIn": 5}}})",
         false},
        {"no result", R"({"json": {"header": {"code": 0}}})", false},
        {"body over the limit", TamberTest::kOverLimitReply, false},
        {"stalled server", R"({"delay_ms": 900, "json": {"header": {"code": 0}, "result": {}}})", false,
         TamberTest::kStalledRequestMs},
        {"TLS failure", "", true},
    };
    // The last row's failure is the one that takes the session offline.
    const int32_t rows = static_cast<int32_t>(std::size(cases));
    session->settings.maxFailures = static_cast<uint32_t>(rows);
    const std::string sound = rig->url("/sessions");
    int32_t failures = 0;
    for (const Case& row : cases) {
        rig->reset();
        beat(row.reply);
        session->heartbeatEndpoint = (row.untrusted ? rig->untrustedUrl("/sessions") : sound).c_str();
        tamber::Rest::setTimeoutsForTests(1000, row.requestMs);
        const uint64_t sessions = Token::getInstance().sessionCount();
        EXPECT_FALSE(session->isOffline()) << row.name;
        EXPECT_LT(heartbeat(), 0) << row.name;
        ++failures;
        EXPECT_EQ(session->heartbeatErrorCount.load(), failures) << row.name;
        EXPECT_EQ(session->settings.interval, 30u) << row.name << ": nothing taken from a refused answer";
        EXPECT_EQ(Token::getInstance().sessionCount(), sessions) << row.name;
        EXPECT_STREQ(Token::getInstance().getStringValue("appAccessToken").c_str(), hexId("c1").c_str()) << row.name;
    }
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    EXPECT_EQ(failures, rows);
    EXPECT_TRUE(session->isOffline());
    EXPECT_EQ(session->m_heartbeatTokenList.entries.size(), 2u);
}

// A loopback port nothing listens on: a service that went away.
int32_t GoneServicePort()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int32_t port = 0;
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (listener >= 0)
        ::close(listener);
    return port;
}

TEST_F(SessionHeartbeat, AServiceGoneMidSessionPutsTheSdkOfflineAfterItsFailures)
{
    beat(kSound);
    ASSERT_EQ(heartbeat(), 0);
    const int32_t port = GoneServicePort();
    ASSERT_NE(port, 0);
    session->heartbeatEndpoint = ("https://localhost:" + std::to_string(port) + "/sessions").c_str();
    for (uint32_t i = 0; i < session->settings.maxFailures; ++i) {
        EXPECT_FALSE(session->isOffline()) << i;
        EXPECT_LT(heartbeat(), 0) << i;
    }
    EXPECT_EQ(countLines("Heartbeat Failed Count: "), static_cast<int32_t>(session->settings.maxFailures));
    EXPECT_TRUE(session->isOffline());
    EXPECT_FALSE(rest->m_isPortvaneOnline) << "every API was told";
    // The failure says where it went and why, in libcurl's words.
    EXPECT_GT(countLines(std::to_string(port)), 0);
    // Offline, the next beat sends nothing and waits for discovery.
    EXPECT_EQ(heartbeat(), -104);
    settleDiscovery();
}

TEST_F(SessionHeartbeat, ATokenRefreshFailureCountsAsSuccess)
{
    session->heartbeatErrorCount = 2;
    beat(R"({"json": {"header": {"code": 10000, "detailedCode": 10007}}})");
    EXPECT_EQ(heartbeat(), 1);
    EXPECT_EQ(session->heartbeatErrorCount.load(), 0);
}

TEST_F(SessionHeartbeat, SwitchesAndForcedFailures)
{
    beat(kSound);
    session->forceHeartbeatFailure = true;
    session->forcedFailurePeriod = 3;
    std::vector<int32_t> results;
    for (int i = 0; i < 6; ++i)
        results.push_back(heartbeat());
    // A forced failure puts the SDK offline at once: the beats between send nothing.
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, -1, -104, -104, -1}));
    EXPECT_EQ(bodiesOf("sessions.heartbeat").size(), 2u);
    EXPECT_TRUE(session->isOffline());
    settleDiscovery();
    session->forceHeartbeatFailure = false;
    session->m_isOffline = false;

    session->appHasHeartbeat = false;
    EXPECT_EQ(heartbeat(), -1);
    EXPECT_TRUE(TamberTest::logHas("Session: Heartbeats are turned off: APP OFF : SESSION ON"));
    session->appHasHeartbeat = true;
    discovery->networkState = 0;
    EXPECT_EQ(heartbeat(), -111);
    EXPECT_TRUE(TamberTest::logHas("Session: No heartbeats while network is not started."));
}

TEST_F(SessionHeartbeat, ACachedSignOnIsReplacedByANewSignOn)
{
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    // The rig holds the sign-on API only when its case made the core API first; else it is
    // added here, marked ready without handlers.
    const bool added = !tamber::ssoReady(nullptr);
    if (added) {
        tamber::APIManager::Registration record;
        record.apiId = tamber::TAMBER_API_SSO_API;
        tamber::APIManager::GetInstance().addApi(sso, record);
        sso->initialised = true;
    }
    sso->m_sessionStatus.accountType = 1;
    sso->m_sessionStatus.isCached = true;
    session->autoCacheLogin = true;
    session->heartbeatErrorCount = 2;
    beat(kSound);
    EXPECT_EQ(sso->getLoginState(), 2);
    // The sign-on API logs off and signs on again with the stored token only: without one the
    // new logon fails, and the heartbeat answers what it answered.
    const int32_t answered = heartbeat();
    EXPECT_LT(answered, 0);
    EXPECT_NE(answered, -108) << "the new sign-on ran";
    EXPECT_TRUE(TamberTest::logHas("Start of Logoff..."));
    EXPECT_TRUE(TamberTest::logHas("Start of Logon..."));
    EXPECT_EQ(session->heartbeatErrorCount.load(), 0);
    EXPECT_EQ(session->settings.interval, 37u);
    for (const std::string& body : bodiesOf("auths.logon"))
        EXPECT_EQ(body.find("refresh"), std::string::npos) << "no token, no refresh exchange: " << body;
    TamberTest::waitForIdleCommands();
    sso->m_sessionStatus.accountType = 1;
    sso->m_sessionStatus.isCached = true;
    session->autoCacheLogin = false;
    EXPECT_EQ(heartbeat(), 0) << "without the setting the cached sign-on keeps its heartbeat";
    TamberTest::waitForIdleCommands();
    sso->m_sessionStatus.reset();
    if (added)
        sso->initialised = false;
}

// While a heartbeat is in flight the REST layer runs on the heartbeat's shorter time-outs.
TEST_F(SessionHeartbeat, TheShortenedTimeoutsHoldOnlyDuringTheRequest)
{
    beat(R"({"delay_ms": 300, "json": {"header": {"code": 0}, "result": {"expiresIn": 30}}})");
    rest->setConnectTimeout(40);
    rest->setRequestTimeout(50);
    const int32_t connect = rest->m_connectTimeout;
    const int32_t request = rest->m_requestTimeout;
    const uint32_t interval = session->settings.interval;
    const int32_t shortConnect = Math::shortenedTimeout(interval, connect, 0.4f, session->settings.minHBConnectTimeout);
    const int32_t shortRequest = Math::shortenedTimeout(interval, request, 0.6f, session->settings.minHBRequestTimeout);
    ASSERT_NE(shortConnect, connect);
    ASSERT_NE(shortRequest, request);
    int32_t answered = 1;
    std::thread beating([&] { answered = heartbeat(); });
    // The rig logs the request when it arrives and answers 300 ms later.
    const bool arrived = TamberTest::waitUntil([this] { return rig->requestCount("/sessions") > 0; });
    const int32_t duringConnect = rest->m_connectTimeout;
    const int32_t duringRequest = rest->m_requestTimeout;
    beating.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(duringConnect, shortConnect);
    EXPECT_EQ(duringRequest, shortRequest);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(rest->m_connectTimeout, connect) << "the REST values are back";
    EXPECT_EQ(rest->m_requestTimeout, request);
}

// The token a heartbeat is about to carry is refreshed first when it expires within the
// window; a refresh that keeps failing gives up after OAuth's retry count.
TEST_F(SessionHeartbeat, ADueTokenIsRefreshedBeforeTheBeat)
{
    const std::string id = hexId("5a");
    int64_t now = tamber::Utility::getTime();
    // A session whose access token runs out 20 s from now; the clock then moves on 30 s.
    auto addExpiredSession = [&] {
        Platform::SetFixedTimeForTests(now);
        Container answer;
        answer.insertString(tamber::staticstring("accessToken"), hexId("e1").c_str());
        answer.insertI64(tamber::staticstring("expiresOn"), now + 20);
        answer.insertString(tamber::staticstring("refreshToken"), hexId("e2").c_str());
        answer.insertI64(tamber::staticstring("refreshExpiresOn"), now + 7200);
        Token::getInstance().setSessionToken(answer, Token::TOKEN_SESSION_ACCESS, id.c_str());
        now += 30;
        Platform::SetFixedTimeForTests(now);
    };
    addExpiredSession();
    const std::string refreshed = R"("/sso": {"json": {"header": {"code": 0}, "result": {"tokenType": "bearer", )"
                                  R"("accessToken": ")" +
                                  hexId("e3") + R"(", "expiresIn": 600, "refreshToken": ")" + hexId("e4") +
                                  R"(", "refreshExpiresIn": 900, "sessionId": ")" + id + R"("}}})";
    rig->script(R"("/sessions#sessions.heartbeat": )" + std::string(kSound) + ", " + refreshed);
    // The application's and the player's tokens come first in the list: their beats are not due.
    EXPECT_EQ(heartbeat(), 0);
    EXPECT_EQ(heartbeat(), 0);
    EXPECT_TRUE(bodiesOf("auths.logon").empty());
    EXPECT_EQ(heartbeat(), 0);
    const std::vector<std::string> refreshes = bodiesOf("auths.logon");
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(jqSorted(refreshes[0], "[.params.grantType, .params.refreshToken]"),
              "[\"refresh_token\",\"" + hexId("e2") + "\"]");
    const tamber::SessionInfo* info = Token::getInstance().findSession(id.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->access.token.c_str(), hexId("e3").c_str());
    EXPECT_EQ(bodiesOf("sessions.heartbeat").size(), 3u);

    // A service that refuses every refresh: the refresher gives up with one line.
    rig->reset();
    Token::getInstance().removeSession(id.c_str());
    addExpiredSession();
    rig->script(R"("/sessions#sessions.heartbeat": )" + std::string(kSound) + R"(, "/sso": {"status": 500})");
    session->m_heartbeatTokenList.clear();
    for (int i = 0; i < 3; ++i)
        heartbeat();
    EXPECT_EQ(countLines("Token cannot be refreshed"), 1);
    // Bounded: the refresher's attempts, each with the exchange's own retries.
    const size_t attempts = bodiesOf("auths.logon").size();
    const size_t retries = static_cast<size_t>(std::max(1, oauth->m_appAuthRetryCount));
    EXPECT_GE(attempts, 1u);
    EXPECT_LE(attempts, (retries + 1) * retries);
    Platform::ClearFixedTimeForTests();
}

TEST_F(SessionHeartbeat, RevokedSessionsAreStoppedOnceEvenWhenTheStopFails)
{
    addSession(hexId("5a"), hexId("a1"), hexId("b1"));
    session->queueRevoke(hexId("5a").c_str());
    session->queueRevoke("");
    beat(kSound);
    rig->script(R"("/sessions#sessions.heartbeat": )" + std::string(kSound) +
                R"(, "/sessions#sessions.stop": {"status": 500})");
    // Off the command thread the stop is queued there.
    EXPECT_EQ(heartbeat(), 0);
    ASSERT_TRUE(TamberTest::waitUntil([&] { return !bodiesOf("sessions.stop").empty(); }));
    EXPECT_EQ(heartbeat(), 0);
    ASSERT_TRUE(TamberTest::waitUntil([] { return tamber::ThreadCommand::getInstance().queuedCount() == 0; }));
    const std::vector<std::string> stops = bodiesOf("sessions.stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(jqSorted(stops[0], ".params.sessionId"), "\"" + hexId("5a") + "\"");
    EXPECT_TRUE(session->sessionsToRevoke().empty());
    EXPECT_NE(Token::getInstance().findSession(hexId("5a").c_str()), nullptr) << "an unconfirmed stop keeps the tokens";
}

TEST_F(SessionHeartbeat, TheTimerQueuesAHeartbeat)
{
    beat(kSound);
    session->scheduleHeartbeat(5);
    EXPECT_TRUE(TamberTest::waitUntil([&] { return !bodiesOf("sessions.heartbeat").empty(); }));
}

// --- logging switches ---

class SessionLogging : public ::testing::Test {
protected:
    void TearDown() override
    {
        tamber::Logger::setThreshold(0);
        tamber::configuredHeartbeat() = tamber::ConfiguredHeartbeat{};
    }
    void configure(const char* json)
    {
        Container* config = Container::fromJsonText(json);
        ASSERT_NE(config, nullptr) << json;
        session.onClientConfig(config);
        Container::destroy(config);
    }
    Session session;
};

TEST_F(SessionLogging, RangesOfTheConfiguration)
{
    configure(R"({"logLevelMin": 7, "logLevelMax": 9, "logLevel": 3})");
    EXPECT_EQ(session.logLevelMin, 0);
    EXPECT_EQ(session.logLevelMax, 0);
    EXPECT_EQ(tamber::Logger::getThreshold(), 0);

    configure(R"({"logLevel": 3})");
    EXPECT_EQ(session.logLevelMax, 4) << "each configuration starts from the defaults";
    EXPECT_EQ(tamber::Logger::getThreshold(), 3);

    configure(R"({"debugModeMax": false, "debugMode": true})");
    EXPECT_EQ(session.debugMode.load(), 1) << "the configuration writes it directly";
    session.setDebugMode(1);
    EXPECT_EQ(session.debugMode.load(), 0);

    session.onClientConfig(nullptr);
    EXPECT_EQ(session.debugMode.load(), 1);
    EXPECT_EQ(session.restLogToFile.load(), 1);
    EXPECT_EQ(tamber::Logger::getThreshold(), 4);
}

TEST_F(SessionLogging, SwitchingDebugModeOffRaisesTheLevelToTheConfiguredOne)
{
    configure(R"({"logLevel": 2})");
    session.setLogLevel(0);
    ASSERT_EQ(tamber::Logger::getThreshold(), 0);
    session.setDebugMode(0);
    EXPECT_EQ(tamber::Logger::getThreshold(), 2);
    EXPECT_EQ(session.debugMode.load(), 0);
    session.setDebugModeLimits(true, true);
    session.setDebugMode(0);
    EXPECT_EQ(session.debugMode.load(), 1) << "switching off is not allowed";
}

TEST_F(SessionLogging, TheLockdownRows)
{
    struct Case {
        bool locked;
        int32_t levelAfterZero;
        int32_t debugAfterOn;
        int32_t restLog;
    };
    const Case cases[] = {{true, 4, 0, 0}, {false, 0, 1, 1}};
    for (const Case& row : cases) {
        session.setLoggingLockdown(row.locked);
        EXPECT_EQ(session.restLogToFile.load(), row.restLog) << row.locked;
        session.setLogLevel(0);
        EXPECT_EQ(tamber::Logger::getThreshold(), row.levelAfterZero) << row.locked;
        session.setDebugMode(1);
        EXPECT_EQ(session.debugMode.load(), row.debugAfterOn) << row.locked;
        session.setRestLogToFileMode(1);
        EXPECT_EQ(session.restLogToFile.load(), row.restLog) << row.locked;
    }
}

} // namespace SessionHeartbeatTests
