#include "Tamber/Rest/RestRequest.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FakeServiceFolder.h"
#include "FakeServices.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/SdkVersion.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Session/Session.h"

namespace RestRequestTests {

namespace fs = std::filesystem;
using tamber::Container;
using tamber::ErrorCodes;
using tamber::RestRequest;
using tamber::staticstring;
using TamberTest::FakeServices;

constexpr int32_t kContext = 1001;
// The service's cache policy: items keyed on params.key1, fresh for a long while.
const std::string kPolicy =
    "\"cache\": {\"onlyFields\": {\"params\": \"key1\"}, \"onlineTtl\": 1000, \"offlineTtl\": 1000, \"cacheId\": \"c1\"}";

std::string answer(const std::string& headerMembers, const std::string& result = "{\"v\": 1}")
{
    return "{\"json\": {\"header\": {" + headerMembers + "}, \"result\": " + result + "}}";
}

struct Outcome {
    int32_t result = 0;
    int32_t code = 0;
    int32_t detail = 0;
    std::string message;
    bool cached = false;
};

// The sign-on service's answer to a refresh: a fresh pair, the new access token ending "abcd02".
std::string refreshedPair()
{
    return answer("\"code\": 0", "{\"tokenType\": \"bearer\", \"accessToken\": \"0123456789abcdef0123456789abcd02\", "
                                 "\"expiresIn\": 600, \"refreshToken\": \"0123456789abcdef0123456789abcd04\", "
                                 "\"refreshExpiresIn\": 600}");
}

// Every case: the rig's CA as the bundle, the engine initialised and online, a fresh token
// store and cache, quick time-outs and no refresh waits.
class RestRequestRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = fakeServices.open("request");
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        folder = fakeServices.path();
        TamberTest::FakeServiceFolder::startCase();
        rest = TamberTest::FakeServiceFolder::startRequestEngine();
        session()->heartbeatErrorCount = 0;
        // Failures are counted only while the SDK is online.
        session()->m_isOffline = false;
        // The transfer trace goes to the case's folder, not to the test's output.
        session()->restLogToFile = 1;
        tamber::OAuth* oauth = tamber::HeapSingleton<tamber::OAuth>::getInstance();
        oauth->m_appAuthRetryDelay = 0;
        oauth->m_restUrl = rig->url("/sso").c_str();
        endpoint = rig->url("/svc");
    }
    void TearDown() override
    {
        if (rig == nullptr)
            return;
        rest->deinit();
        session()->restLogToFile = 0;
        tamber::OAuth* oauth = tamber::HeapSingleton<tamber::OAuth>::getInstance();
        oauth->m_appAuthRetryDelay = 250;
        oauth->m_restUrl.clear();
        tamber::CacheManager::GetInstance().deinit();
        tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
        fakeServices.close();
    }

    static tamber::Session* session() { return tamber::HeapSingleton<tamber::Session>::getInstance(); }

    static std::unique_ptr<tamber::Message> message(int64_t key1 = 23, int32_t context = kContext)
    {
        auto made = std::make_unique<tamber::Message>("svc", "act", 1, context);
        made->params()->insertI64(staticstring("key1"), key1);
        return made;
    }

    Outcome call(Container& request, uint32_t flags, const std::string& url)
    {
        Container response;
        return call(request, flags, url, response);
    }
    Outcome call(Container& request, uint32_t flags, const std::string& url, Container& response)
    {
        Outcome outcome;
        outcome.result = rest->Request("svc", "RestRequestTests", url.c_str(), request, response, true, flags);
        outcome.code = ErrorCodes::getCode(response);
        outcome.detail = ErrorCodes::getDetailCode(response);
        outcome.message = ErrorCodes::getDebugMessage(response).c_str();
        outcome.cached = RestRequest::isCachedResponse(response);
        return outcome;
    }
    Outcome call(uint32_t flags) { return call(*message(), flags, endpoint); }
    size_t sent() const { return rig->requests().size(); }
    // The lock is free again: another thread can take it at once.
    bool lockFree()
    {
        bool taken = false;
        std::thread other([&] {
            taken = rest->lock().tryLock();
            if (taken)
                rest->lock().unlock();
        });
        other.join();
        return taken;
    }

    FakeServices* rig = nullptr;
    RestRequest* rest = nullptr;
    TamberTest::FakeServiceFolder fakeServices;
    fs::path folder;
    std::string endpoint;
};

TEST_F(RestRequestRig, MessageSizeLimitIsCheckedBeforeAnyTransfer)
{
    auto request = message();
    tamber::string text;
    request->toJson(text, false, false);
    const uint64_t padding = RestRequest::kMaxMessageBytes - text.size() - std::string(",\"pad\":\"\"").size();
    request->params()->insertString(staticstring("pad"), std::string(padding, 'p').c_str());
    text.clear();
    request->toJson(text, false, false);
    ASSERT_EQ(text.size(), RestRequest::kMaxMessageBytes);
    EXPECT_EQ(call(*request, 0x10, endpoint).result, 0);
    EXPECT_EQ(sent(), 1u);

    request->params()->insertString(staticstring("pad"), std::string(padding + 1, 'p').c_str());
    const Outcome tooLarge = call(*request, 0x10, endpoint);
    EXPECT_EQ(tooLarge.result, -8);
    EXPECT_EQ(tooLarge.code, -2000);
    EXPECT_EQ(tooLarge.detail, -2002);
    EXPECT_EQ(tooLarge.message, "The REST message size is too large (4194049 > 4194048).");
    EXPECT_EQ(rig->requestCount("/svc"), 1);
}

TEST_F(RestRequestRig, ReachabilityRefusalsSendNothing)
{
    const struct {
        uint32_t flags;
        bool online;
        bool emptyEndpoint;
        const char* message;
    } rows[] = {
        {0x01, true, false, "Cache mode: item is not found or expired."},
        {0x05, true, false, "Cache mode: item is not found or expired."},
        {0x10, false, false, "Offline mode: item is uncachable, not found or expired."},
        {0x00, true, false, "Offline mode: item is uncachable, not found or expired."},
        {0x10, true, true, "Invalid endpoint, endpoint is empty."},
        {0x08, false, true, "Invalid endpoint, endpoint is empty."},
    };
    for (const auto& row : rows) {
        rest->m_isPortvaneOnline = row.online;
        const Outcome outcome = call(*message(), row.flags, row.emptyEndpoint ? std::string() : endpoint);
        EXPECT_EQ(outcome.result, -1) << row.flags;
        EXPECT_EQ(outcome.code, -1000) << row.flags;
        EXPECT_EQ(outcome.detail, -1004) << row.flags;
        EXPECT_EQ(outcome.message, row.message) << row.flags;
    }
    EXPECT_EQ(sent(), 0u);
    EXPECT_EQ(session()->heartbeatErrorCount.load(), 0);

    // Forced network sends while discovery is offline.
    rest->m_isPortvaneOnline = false;
    EXPECT_EQ(call(0x18).result, 0);
    EXPECT_EQ(sent(), 1u);
}

TEST_F(RestRequestRig, CachedAnswersByFlagsAndLifetime)
{
    // Stored answers: fresh, expired (lifetimes 0), an expired warning and an expired error.
    const std::string expired = "\"cache\": {\"onlyFields\": {\"params\": \"key1\"}, \"onlineTtl\": 0, "
                                "\"offlineTtl\": 0, \"cacheId\": \"c0\"}";
    rig->script("\"/svc\": [" + answer("\"code\": 0, " + kPolicy) + ", " + answer("\"code\": 0, " + expired) + ", " +
                answer("\"code\": 5, \"isWarning\": true, " + expired) + ", " + answer("\"code\": 7, " + expired) +
                "]");
    for (int64_t key : {1, 2, 3, 4})
        call(*message(key), 0x10, endpoint);
    ASSERT_EQ(sent(), 4u);

    const struct {
        int64_t key;
        uint32_t flags;
        int32_t result;
    } rows[] = {
        {1, 0x01, 1}, {1, 0x11, 1}, {2, 0x01, -1}, {2, 0x05, 1}, {3, 0x05, 3}, {4, 0x05, -5}, {9, 0x05, -1},
    };
    for (const auto& row : rows) {
        const Outcome outcome = call(*message(row.key), row.flags, endpoint);
        EXPECT_EQ(outcome.result, row.result) << row.key << " " << row.flags;
        EXPECT_EQ(outcome.cached, row.result > 0 || row.result == -5) << row.key << " " << row.flags;
    }
    EXPECT_EQ(sent(), 4u);
}

TEST_F(RestRequestRig, HttpErrorCountsFailuresAndFallsBackOnACachedAnswer)
{
    rig->script("\"/svc\": [" + answer("\"code\": 0, " + kPolicy) + ", {\"status\": 500, \"body\": \"no\"}]");
    ASSERT_EQ(call(0x10).result, 0);

    const Outcome failed = call(0x10);
    EXPECT_EQ(failed.result, -3);
    EXPECT_EQ(failed.code, -1000);
    EXPECT_EQ(failed.detail, -1002);
    EXPECT_EQ(failed.message, "HTTP ERROR: 500");
    EXPECT_FALSE(failed.cached);
    EXPECT_EQ(session()->heartbeatErrorCount.load(), 1);
    for (uint32_t exempt : {0x30u, 0x110u})
        EXPECT_EQ(call(exempt).result, -3) << exempt;
    EXPECT_EQ(session()->heartbeatErrorCount.load(), 1);

    Container response;
    const Outcome fallback = call(*message(), 0x12, endpoint, response);
    EXPECT_EQ(fallback.result, 1);
    EXPECT_TRUE(fallback.cached);
    Container* result = nullptr;
    int64_t value = 0;
    ASSERT_NE(response.findContainer(staticstring("result"), result), Container::end());
    result->findI64(staticstring("v"), value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(sent(), 5u);
}

TEST_F(RestRequestRig, ExpiredTokenAnswerRefreshesOnceAndResends)
{
    auto& tokens = tamber::Token::getInstance();
    const int64_t later = tamber::Utility::getTime() + 600;
    tokens.setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", later);
    tokens.setToken(tamber::Token::TOKEN_PLAYER_REFRESH, "0123456789abcdef0123456789abcd03", later);
    const std::string expiredToken = answer("\"code\": 10000, \"detailedCode\": 10008");
    rig->script("\"/svc\": [" + expiredToken + ", " + answer("\"code\": 0") + "], \"/sso\": " + refreshedPair());

    // The refresh goes through the sign-on service: one "refresh_token" logon with the stored
    // refresh token, then the resend with the new access token.
    auto request = message();
    request->setTokenSelector(tamber::Token::TOKEN_PLAYER_ACCESS);
    EXPECT_EQ(call(*request, 0x10, endpoint).result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/svc");
    EXPECT_NE(requests[0].body.find("abcd01"), std::string::npos);
    EXPECT_EQ(requests[1].path, "/sso");
    EXPECT_NE(requests[1].body.find("\"grantType\":\"refresh_token\""), std::string::npos) << requests[1].body;
    EXPECT_NE(requests[1].body.find("abcd03"), std::string::npos);
    EXPECT_EQ(requests[2].path, "/svc");
    EXPECT_NE(requests[2].body.find("abcd02"), std::string::npos);

    // Still refused after the one refresh: -7 and the line that says so.
    rig->reset();
    rig->script("\"/svc\": " + expiredToken + ", \"/sso\": " + refreshedPair());
    auto again = message();
    again->setTokenSelector(tamber::Token::TOKEN_PLAYER_ACCESS);
    EXPECT_EQ(call(*again, 0x10, endpoint).result, -7);
    EXPECT_EQ(rig->requestCount("/svc"), 2);
    EXPECT_EQ(rig->requestCount("/sso"), 1);
    EXPECT_TRUE(TamberTest::logHas("Can't refresh because refresh is invalid or missing, or too many retries 1."));
}

TEST_F(RestRequestRig, FailedRefreshGivesMinusSevenWithoutSecondSend)
{
    auto& tokens = tamber::Token::getInstance();
    const int64_t later = tamber::Utility::getTime() + 600;
    tokens.setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", later);
    tokens.setToken(tamber::Token::TOKEN_PLAYER_REFRESH, "0123456789abcdef0123456789abcd03", later);
    rig->script("\"/svc\": " + answer("\"code\": 10000, \"detailedCode\": 10007"));
    auto request = message();
    request->setTokenSelector(tamber::Token::TOKEN_PLAYER_ACCESS);
    const Outcome outcome = call(*request, 0x10, endpoint);
    EXPECT_EQ(outcome.result, -7);
    EXPECT_EQ(outcome.code, -2000);
    EXPECT_EQ(outcome.detail, -2001);
    // The one refresh logon brought no pair, so the request is not sent again.
    EXPECT_EQ(rig->requestCount("/svc"), 1);
    EXPECT_EQ(rig->requestCount("/sso"), 1);
}

TEST_F(RestRequestRig, TokenForms)
{
    // An unknown session: refused before any transfer.
    auto unknown = message();
    unknown->setSessionId("0123456789abcdef01234567");
    const Outcome refused = call(*unknown, 0x10, endpoint);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.code, -3000);
    EXPECT_EQ(refused.detail, -3002);
    EXPECT_EQ(sent(), 0u);

    // An expired selector token goes out empty, without a refresh.
    auto& tokens = tamber::Token::getInstance();
    tokens.setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                    tamber::Utility::getTime() - 5);
    tokens.setToken(tamber::Token::TOKEN_PLAYER_REFRESH, "0123456789abcdef0123456789abcd03",
                    tamber::Utility::getTime() + 600);
    auto expired = message();
    expired->setTokenSelector(tamber::Token::TOKEN_PLAYER_ACCESS);
    EXPECT_EQ(call(*expired, 0x10, endpoint).result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("\"accessToken\":\"\""), std::string::npos) << requests[0].body;
    EXPECT_EQ(requests[0].body.find("tokenSelector"), std::string::npos);
    EXPECT_EQ(rig->requestCount("/sso"), 0);
}

TEST_F(RestRequestRig, AnswerJudgement)
{
    const struct {
        const char* reply;
        int32_t result;
        int32_t code;
        const char* messageStart;
    } rows[] = {
        {"{\"json\": {\"header\": {\"code\": 0, \"appContext\": 4}, \"result\": {}}}", -10, -2000,
         "context received from server does not match"},
        {"{\"json\": {\"header\": {\"code\": 0, \"appContext\": 1001}, \"result\": {}}}", 0, 0, ""},
        {"{\"json\": {\"header\": {\"code\": 0}, \"result\": {}}}", 0, 0, ""},
        {"{\"body\": \"{}\"}", -2, -1000, "{}"},
        {"{\"body\": \"not json at all\"}", -9, -1000, "Invalid Json Data: not json at all"},
        {"{\"body\": \"<html>\"}", -9, -1000, "Invalid Json Data: <html>"},
        {"{\"json\": {\"header\": {\"code\": 3, \"detailedCode\": 4, \"debugMessage\": \"why\"}}}", -4, 3,
         "Embedded Error Code: why"},
        {"{\"json\": {\"header\": {\"code\": 3, \"isWarning\": true, \"debugMessage\": \"hm\"}}}", 2, 3,
         "Embedded Warning Code: hm"},
        {"{\"status\": 400, \"json\": {\"header\": {\"code\": 9, \"debugMessage\": \"bad\"}}}", -4, 9,
         "Embedded Error Code: bad"},
        {"{\"close\": true}", -1, -1000, "URL Request Error"},
    };
    for (const auto& row : rows) {
        rig->script(std::string("\"/svc\": ") + row.reply);
        const Outcome outcome = call(0x10);
        EXPECT_EQ(outcome.result, row.result) << row.reply;
        EXPECT_EQ(outcome.code, row.code) << row.reply;
        EXPECT_EQ(outcome.message.rfind(row.messageStart, 0), 0u) << row.reply << " gave " << outcome.message;
    }
}

// A header that is no object, or a code that is no integer, never reads as success: the answer
// fails, is not stored, and the caller's judgement finds it invalid (-102).
TEST_F(RestRequestRig, WrongTypedHeaderFieldsAreInvalidAnswers)
{
    const struct {
        const char* what;
        std::string reply;
    } rows[] = {
        {"header a text", "{\"json\": {\"header\": \"fine\", \"result\": {\"v\": 1}}}"},
        {"header an array", "{\"json\": {\"header\": [0], \"result\": {\"v\": 1}}}"},
        {"code a text", answer("\"code\": \"0\", " + kPolicy)},
        {"code a boolean", answer("\"code\": false, " + kPolicy)},
        {"detailedCode a text", answer("\"code\": 0, \"detailedCode\": \"0\", " + kPolicy)},
    };
    for (const auto& row : rows) {
        rig->script("\"/svc\": " + row.reply);
        Container response;
        const Outcome outcome = call(*message(), 0x10, endpoint, response);
        EXPECT_EQ(outcome.result, -4) << row.what;
        EXPECT_EQ(tamber::resultFromResponse(response, "Probe"), -102) << row.what;
        EXPECT_EQ(call(0x01).result, -1) << row.what << ": stored";
    }
    // The line names the service.
    EXPECT_TRUE(TamberTest::logHas(
        "RestRequest::Request Invalid answer: the header or its codes have the wrong type (" + endpoint + ")."));
}

// The client-identification header names the system this client runs on.
TEST_F(RestRequestRig, TheAgentNamesLinux)
{
    rig->script("\"/svc\": " + answer("\"code\": 0"));
    rest->m_language = "en-US";
    ASSERT_EQ(call(0x10).result, 0);
    ASSERT_EQ(sent(), 1u);
    const std::string agent =
        "User-Agent: myZeph/" + std::string(tamber::SdkVersion::GetInstance().toString().c_str()) + " (Linux, en-US)";
    const std::vector<std::string> headers = rig->requests()[0].headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(), agent), headers.end()) << agent;
    rest->m_language.clear();
}

TEST_F(RestRequestRig, HostileRepliesLoseNothingAndLeaveTheLockFree)
{
    rig->script("\"/svc\": " + answer("\"code\": 0, " + kPolicy));
    ASSERT_EQ(call(0x10).result, 0);
    rig->reset();

    std::string full = "{\"header\": {\"code\": 0}, \"result\": {\"items\": [";
    while (full.size() < 1000)
        full += "{\"name\": \"entry\", \"n\": 12345},";
    full += "{}]}}";
    std::string nested(20000, '[');
    nested += std::string(20000, ']');
    struct Hostile {
        std::string reply;
        int32_t result;
    };
    std::vector<Hostile> rows;
    for (size_t i = 0; i < 50; ++i) {
        const size_t cut = 1 + i * (full.size() - 2) / 49;
        rows.push_back({"{\"body\": \"" + std::string(full, 0, cut).replace(0, 0, "") + "\"}", -9});
    }
    for (Hostile& row : rows) {
        // JSON-escape the quotes of the cut text inside the script's body string.
        std::string escaped;
        const std::string text = row.reply.substr(10, row.reply.size() - 12);
        for (char c : text)
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        row.reply = "{\"body\": \"" + escaped + "\"}";
    }
    rows.push_back({"{\"body\": \"{\\\"a\\\": " + nested + "}\"}", -9});
    rows.push_back({TamberTest::kOverLimitReply, -1});
    const std::string stalled = "{\"delay_ms\": 900, \"json\": {}}";
    rows.push_back({stalled, -1});
    rows.push_back({"{\"raw\": \"HTTP/1.1 200 OK\\r\\nContent-Length: 5\\r\\n\\r\\n{\"}", -1});

    for (const Hostile& row : rows) {
        rig->script("\"/svc\": " + row.reply);
        TamberTest::lowerResponseLimit(row.reply == TamberTest::kOverLimitReply);
        tamber::Rest::setTimeoutsForTests(1000, row.reply == stalled ? TamberTest::kStalledRequestMs : 1000);
        const Outcome outcome = call(0x10);
        EXPECT_EQ(outcome.result, row.result) << row.reply.substr(0, 80);
        EXPECT_NE(outcome.code, 0) << row.reply.substr(0, 80);
        ASSERT_TRUE(lockFree());
    }
    TamberTest::lowerResponseLimit(false);
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    // Truncated and deeply nested answers are named by their service.
    const std::vector<std::string> lines = TamberTest::capturedLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [this](const std::string& line) {
        return line.find("Invalid Json Data") != std::string::npos &&
               line.find("(" + endpoint + ")") != std::string::npos;
    }));
    // The stored answer is still the good one.
    Container response;
    EXPECT_EQ(call(*message(), 0x01, endpoint, response).result, 1);

    // A server this client does not trust.
    const Outcome untrusted = call(*message(), 0x10, rig->untrustedUrl("/svc"));
    EXPECT_EQ(untrusted.result, -1);
    EXPECT_EQ(untrusted.message, "URL Request Error");
    EXPECT_TRUE(lockFree());
}

// An answer that is no JSON may hold anything: 64 bytes of it at most reach the error text and
// the log, control bytes escaped.
TEST_F(RestRequestRig, QuotedBodiesAreCutInTheErrorText)
{
    rig->script("\"/svc\": {\"body\": \"" + std::string(5000, 'z') + "\"}");
    const Outcome outcome = call(0x10);
    EXPECT_EQ(outcome.result, -9);
    EXPECT_EQ(outcome.message, "Invalid Json Data: " + std::string(64, 'z') + "...");
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find(std::string(65, 'z')), std::string::npos);

    rig->script("\"/svc\": {\"body\": \"ab\\u001b[2J\\ncd\"}");
    EXPECT_EQ(call(0x10).message, "Invalid Json Data: ab\\x1b[2J\\x0acd");
}

TEST_F(RestRequestRig, StatisticsAreRefusedDuringARequestAndZeroedWhenRead)
{
    tamber::RequestStatistics stats;
    ASSERT_TRUE(rest->getStatistics(stats));
    rig->script("\"/svc\": {\"delay_ms\": 300, \"json\": {\"header\": {\"code\": 0}, \"result\": {}}}");
    std::atomic<bool> done{false};
    std::thread request([&] {
        call(0x10);
        done = true;
    });
    ASSERT_TRUE(TamberTest::waitUntil([&] { return !rig->requests().empty(); }));
    tamber::RequestStatistics during;
    during.numRequests = 77;
    EXPECT_FALSE(rest->getStatistics(during));
    EXPECT_EQ(during.numRequests, 77);
    request.join();
    ASSERT_TRUE(rest->getStatistics(stats));
    EXPECT_EQ(stats.numRequests, 1);
    EXPECT_GT(stats.uploadSize, 0);
    EXPECT_GT(stats.downloadSize, 0);
    EXPECT_EQ(stats.bandwidthUp, stats.uploadSize);
    EXPECT_GE(stats.totalTime, 250);
    ASSERT_TRUE(rest->getStatistics(stats));
    EXPECT_EQ(stats.numRequests, 0);
    EXPECT_EQ(stats.uploadSize, 0);
}

TEST_F(RestRequestRig, SentMessagesAreLoggedWithoutTheirCredentials)
{
    auto& tokens = tamber::Token::getInstance();
    tokens.setToken(tamber::Token::TOKEN_APP_ACCESS, "0123456789abcdef0123456789abcd99",
                    tamber::Utility::getTime() + 600);
    auto request = message();
    request->setAppCredentials("0123456789abcdef0123456789abcdef", "leak-app-secret", "leak-portvane-secret");
    request->header()->insertI64(staticstring("tokenSelector"), tamber::Token::TOKEN_APP_ACCESS);
    EXPECT_EQ(call(*request, 0x10, endpoint).result, 0);
    ASSERT_EQ(sent(), 1u);
    // The service gets them; the log does not.
    EXPECT_NE(rig->requests()[0].body.find("leak-app-secret"), std::string::npos);
    EXPECT_TRUE(TamberTest::logHas("tamber::RestRequest::Request:Message "));
    for (const std::string& line : TamberTest::capturedLines()) {
        EXPECT_EQ(line.find("leak-"), std::string::npos) << line;
        EXPECT_EQ(line.find("abcd99"), std::string::npos) << line;
    }
}

TEST_F(RestRequestRig, DefaultAnswerEchoesTheContextAndIsAccepted)
{
    Container response;
    EXPECT_EQ(call(*message(7, 4321), 0x10, endpoint, response).result, 0);
    Container* header = nullptr;
    int64_t context = 0;
    ASSERT_NE(response.findContainer(staticstring("header"), header), Container::end());
    header->findI64(staticstring("appContext"), context);
    EXPECT_EQ(context, 4321);
}

TEST_F(RestRequestRig, SelfCheckBodiesReplaceTheAnswerAndAreNeverStored)
{
    rig->script("\"/svc\": " + answer("\"code\": 0, " + kPolicy));
    const struct {
        int32_t mode;
        int32_t result;
        int32_t code;
    } rows[] = {{1, -9, -1000}, {2, -9, -1000}, {4, -4, 10000}, {5, -9, -1000}, {6, -9, -1000}, {9, 0, 0}};
    for (const auto& row : rows) {
        rest->m_selfCheckMode = row.mode;
        const Outcome outcome = call(0x10);
        EXPECT_EQ(outcome.result, row.result) << row.mode;
        EXPECT_EQ(outcome.code, row.code) << row.mode;
        rest->m_selfCheckMode = 0;
        // Only the unknown mode's real answer reached the cache.
        EXPECT_EQ(call(0x01).result, row.mode == 9 ? 1 : -1) << row.mode;
        tamber::CacheManager::GetInstance().clearCache();
    }
    const auto asserts = TamberTest::assertExpressions();
    EXPECT_NE(std::find(asserts.begin(), asserts.end(), "error_detail != ErrorCodes::REQUEST_PARSE_FAILURE"),
              asserts.end());
    // The session service is exempt.
    rest->m_selfCheckMode = 1;
    Container response;
    EXPECT_EQ(rest->Request("sessions", "RestRequestTests", endpoint.c_str(), *message(), response, true, 0x10), 0);
    rest->m_selfCheckMode = 0;
}

TEST_F(RestRequestRig, PrecacheModeSendsWhateverTheFlagsAndMarksTheParams)
{
    tamber::COMMON* common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
    ASSERT_NE(common, nullptr);
    common->precacheMode = 1;
    common->precacheProductEdition = "edition-x";
    rest->m_isPortvaneOnline = false;
    const Outcome outcome = call(0x01);
    common->precacheMode = 0;
    common->precacheProductEdition.clear();
    EXPECT_EQ(outcome.result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("\"preCache\":true"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find("\"precacheProductEdition\":\"edition-x\""), std::string::npos);
}

TEST(RestRequestSettings, TimeoutClamps)
{
    RestRequest* rest = tamber::HeapSingleton<RestRequest>::getInstance();
    ASSERT_NE(rest, nullptr);
    const auto configure = [rest](const char* json) {
        std::unique_ptr<Container, void (*)(Container*)> config(Container::fromJsonText(json), &Container::destroy);
        rest->onClientConfig(config.get());
    };
    configure("{\"minConnectTimeout\": 20, \"defaultConnectTimeout\": 5}");
    EXPECT_EQ(rest->m_minConnectTimeout, 20);
    EXPECT_EQ(rest->m_connectTimeout, 20);
    configure("{\"defaultConnectTimeout\": 200, \"minRequestTimeout\": 1, \"defaultRequestTimeout\": 40}");
    EXPECT_EQ(rest->m_minConnectTimeout, 10);
    EXPECT_EQ(rest->m_connectTimeout, 90);
    EXPECT_EQ(rest->m_minRequestTimeout, 15);
    EXPECT_EQ(rest->m_requestTimeout, 40);
    rest->setConnectTimeout(5);
    EXPECT_EQ(rest->m_connectTimeout, 10);
    rest->setRequestTimeout(60);
    EXPECT_EQ(rest->m_requestTimeout, 60);
    rest->onClientConfig(nullptr);
    EXPECT_EQ(rest->m_requestTimeout, 60);
    configure("{}");
    EXPECT_EQ(rest->m_connectTimeout, 30);
    EXPECT_EQ(rest->m_requestTimeout, 30);
}

} // namespace RestRequestTests
