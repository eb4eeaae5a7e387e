#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeServiceFolder.h"
#include "FakeServices.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace CoalescedRequestTests {

namespace fs = std::filesystem;
using tamber::Container;
using tamber::ErrorCodes;
using tamber::RestRequest;
using tamber::staticstring;
using tamber::Token;
using TamberTest::FakeServices;

constexpr const char* kAccess = "0123456789abcdef0123456789abcd01";
constexpr const char* kRefresh = "0123456789abcdef0123456789abcd03";
constexpr const char* kPolicy =
    "\"cache\": {\"onlyFields\": {\"params\": \"key1\"}, \"onlineTtl\": 1000, \"offlineTtl\": 1000, \"cacheId\": \"c1\"}";

// One entry of a batch answer.
std::string entry(int context, const std::string& headerMembers = "\"code\": 0", const std::string& result = "{}")
{
    return "{\"header\": {\"appContext\": " + std::to_string(context) + ", " + headerMembers +
           "}, \"result\": " + result + "}";
}

std::string batchAnswer(const std::vector<std::string>& entries)
{
    std::string text = "{\"json\": {\"count\": " + std::to_string(entries.size()) + ", \"responses\": [";
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i > 0 ? ", " : "") + entries[i];
    return text + "]}}";
}

std::string refreshedTokens()
{
    return "{\"json\": {\"header\": {\"code\": 0}, \"result\": {\"tokenType\": \"bearer\", \"accessToken\": "
           "\"0123456789abcdef0123456789abcd02\", \"expiresIn\": 600, \"refreshToken\": "
           "\"0123456789abcdef0123456789abcd04\", \"refreshExpiresIn\": 600}}}";
}

struct BatchOutcome {
    int32_t result = 0;
    int32_t code = 0;
    int32_t detail = 0;
    std::string message;
};

class CoalescedRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = fakeServices.open("batch");
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        folder = fakeServices.path();
        TamberTest::FakeServiceFolder::startCase();
        Token& tokens = Token::getInstance();
        const int64_t later = tamber::Utility::getTime() + 600;
        tokens.setToken(Token::TOKEN_PLAYER_ACCESS, kAccess, later);
        tokens.setToken(Token::TOKEN_PLAYER_REFRESH, kRefresh, later);
        rest = TamberTest::FakeServiceFolder::startRequestEngine();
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
        rest->m_selfCheckMode = 0;
        rest->deinit();
        session()->restLogToFile = 0;
        tamber::OAuth* oauth = tamber::HeapSingleton<tamber::OAuth>::getInstance();
        oauth->m_appAuthRetryDelay = 250;
        oauth->m_restUrl.clear();
        tamber::CacheManager::GetInstance().deinit();
        Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
        fakeServices.close();
    }

    static tamber::Session* session() { return tamber::HeapSingleton<tamber::Session>::getInstance(); }

    // A batch of messages with contexts 2001, 2002, ... and params key1 = 1, 2, ..., each with
    // the player's (refreshable) access token by selector.
    static std::unique_ptr<Container> batch(int count, int64_t declaredCount = -1)
    {
        auto made = std::make_unique<Container>();
        Container* list = Container::create();
        for (int i = 0; i < count; ++i) {
            tamber::Message one("svc", "events.insert", 1, 2001 + i);
            one.params()->insertI64(staticstring("key1"), i + 1);
            one.setTokenSelector(Token::TOKEN_REFRESHABLE_PLAYER_OR_APP);
            list->pushBackContainer(Container::createCopy(one));
        }
        if (count == 0) {
            list->pushBackI64(0);
            list->removeAt(0);
        }
        made->insert(tamber::keys::k_requests, list);
        made->insertI64(tamber::keys::k_count, declaredCount >= 0 ? declaredCount : count);
        return made;
    }

    BatchOutcome send(Container& request, Container& response, uint32_t flags = 0x11, const std::string& url = "")
    {
        BatchOutcome outcome;
        outcome.result = rest->coaRequest("svc", "CoalescedRequestTests", (url.empty() ? endpoint : url).c_str(),
                                          request, response, true, flags);
        outcome.code = ErrorCodes::getCode(response);
        outcome.detail = ErrorCodes::getDetailCode(response);
        outcome.message = ErrorCodes::getDebugMessage(response).c_str();
        return outcome;
    }
    BatchOutcome send(int count, uint32_t flags = 0x11)
    {
        Container response;
        return send(*batch(count), response, flags);
    }

    // The answer of request i of the final response, as compact JSON.
    static std::string answerOf(Container& response, uint32_t i)
    {
        Container* list = nullptr;
        if (response.findContainer(tamber::keys::k_responses, list) == Container::end())
            return "";
        Container* one = list->at(i).AsContainer();
        tamber::string text;
        if (one != nullptr)
            one->toJson(text, false, false);
        return text.c_str();
    }

    FakeServices* rig = nullptr;
    RestRequest* rest = nullptr;
    TamberTest::FakeServiceFolder fakeServices;
    fs::path folder;
    std::string endpoint;
};

TEST_F(CoalescedRig, SelfCheckBodiesGiveTheirResultsWithoutTransfer)
{
    const struct {
        int32_t mode;
        int32_t result;
        int32_t code;
        int32_t detail;
    } rows[] = {{4, -11, -3000, -3002},
                {5, -9, -1000, -1003},
                {6, -9, -1000, -1003},
                {7, -9, -1000, -1003},
                {8, -9, -1000, -1003}};
    for (const auto& row : rows) {
        rest->m_selfCheckMode = row.mode;
        const BatchOutcome outcome = send(1);
        EXPECT_EQ(outcome.result, row.result) << row.mode;
        EXPECT_EQ(outcome.code, row.code) << row.mode;
        EXPECT_EQ(outcome.detail, row.detail) << row.mode;
    }
    EXPECT_EQ(rig->requests().size(), 0u);
}

TEST_F(CoalescedRig, InvalidBatchesAreRefusedBeforeAnyTransfer)
{
    const struct {
        const char* what;
        std::unique_ptr<Container> request;
        uint32_t flags;
    } rows[] = {
        {"a GET", batch(2), 0x11 | tamber::TAMBER_REQ_HTTP_GET},
        {"count 2 for three", batch(3, 2), 0x11},
        {"count 4 for three", batch(3, 4), 0x11},
        {"no requests", std::make_unique<Container>(), 0x11},
    };
    for (const auto& row : rows) {
        Container response;
        const BatchOutcome outcome = send(*row.request, response, row.flags);
        EXPECT_EQ(outcome.result, -1) << row.what;
        EXPECT_EQ(outcome.code, -3000) << row.what;
        EXPECT_EQ(outcome.detail, -3002) << row.what;
    }
    // A message without any token, and one whose header lost its context.
    auto tokenless = batch(2);
    Container* list = nullptr;
    tokenless->findContainer(tamber::keys::k_requests, list);
    Container* header = nullptr;
    list->at(1).AsContainer()->findContainer(tamber::keys::k_header, header);
    header->erase(tamber::keys::k_tokenSelector);
    Container response;
    EXPECT_EQ(send(*tokenless, response).result, -1);
    header->insertI64(tamber::keys::k_tokenSelector, Token::TOKEN_PLAYER_ACCESS);
    header->erase(tamber::keys::k_appContext);
    EXPECT_EQ(send(*tokenless, response).result, -1);
    EXPECT_TRUE(TamberTest::logHas("Invalid get request for coalesced message"));
    EXPECT_EQ(rig->requests().size(), 0u);
}

TEST_F(CoalescedRig, AnswersComeBackInTheCallersOrder)
{
    rig->script("\"/svc\": " +
                batchAnswer({entry(2001, "\"code\": 0", "{\"n\": 1}"), entry(2002, "\"code\": 0", "{\"n\": 2}")}));
    Container response;
    const BatchOutcome outcome = send(*batch(2), response);
    EXPECT_EQ(outcome.result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("\"count\":2"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find(kAccess), std::string::npos);
    int64_t count = 0;
    response.findI64(tamber::keys::k_count, count);
    EXPECT_EQ(count, 2);
    EXPECT_NE(answerOf(response, 0).find("\"n\":1"), std::string::npos);
    EXPECT_NE(answerOf(response, 1).find("\"n\":2"), std::string::npos);
}

// The second answer asks for a refresh: the token is refreshed once and only that request
// goes out again, with the new token.
TEST_F(CoalescedRig, SecondPassSendsOnlyTheRequestThatAskedForARefresh)
{
    rig->script(
        "\"/svc\": [" +
        batchAnswer({entry(2001, "\"code\": 0", "{\"n\": 1}"), entry(2002, "\"code\": 10000, \"detailedCode\": 10007"),
                     entry(2003, "\"code\": 0", "{\"n\": 3}")}) +
        ", " + batchAnswer({entry(2002, "\"code\": 0", "{\"n\": 2}")}) + "], \"/sso\": " + refreshedTokens());
    Container response;
    EXPECT_EQ(send(*batch(3), response).result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/sso");
    EXPECT_EQ(requests[2].path, "/svc");
    EXPECT_NE(requests[2].body.find("\"count\":1"), std::string::npos) << requests[2].body;
    EXPECT_NE(requests[2].body.find("abcd02"), std::string::npos);
    EXPECT_NE(requests[2].body.find("2002"), std::string::npos);
    EXPECT_EQ(requests[2].body.find("2001"), std::string::npos);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(answerOf(response, i).find("\"n\":" + std::to_string(i + 1)), std::string::npos) << i;
}

TEST_F(CoalescedRig, OneExpiredTokenIsRefreshedOnceForTheWholeBatch)
{
    Token::getInstance().setToken(Token::TOKEN_PLAYER_ACCESS, kAccess, tamber::Utility::getTime() - 10);
    rig->script("\"/svc\": " + batchAnswer({entry(2001), entry(2002)}) + ", \"/sso\": " + refreshedTokens());
    Container response;
    EXPECT_EQ(send(*batch(2), response).result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/sso");
    const std::string& body = requests[1].body;
    size_t fresh = 0;
    for (size_t at = body.find("abcd02"); at != std::string::npos; at = body.find("abcd02", at + 1))
        ++fresh;
    EXPECT_EQ(fresh, 2u) << body;
    EXPECT_EQ(body.find(kAccess), std::string::npos);
}

TEST_F(CoalescedRig, FailedRefreshBeforeAPassSendsNothing)
{
    Token::getInstance().setToken(Token::TOKEN_PLAYER_ACCESS, kAccess, tamber::Utility::getTime() - 10);
    rig->script("\"/sso\": {\"json\": {\"header\": {\"code\": 0}, \"result\": {}}}");
    Container response;
    const BatchOutcome outcome = send(*batch(2), response);
    EXPECT_EQ(outcome.result, -7);
    EXPECT_EQ(outcome.code, -2000);
    EXPECT_EQ(outcome.detail, -2001);
    EXPECT_EQ(rig->requestCount("/svc"), 0);
}

TEST_F(CoalescedRig, EveryRequestFromTheCacheMeansNoTransfer)
{
    rig->script("\"/svc\": " + batchAnswer({entry(2001, std::string("\"code\": 0, ") + kPolicy, "{\"n\": 1}"),
                                            entry(2002, std::string("\"code\": 0, ") + kPolicy, "{\"n\": 2}")}));
    Container first;
    ASSERT_EQ(send(*batch(2), first).result, 0);
    ASSERT_EQ(rig->requests().size(), 1u);
    Container response;
    EXPECT_EQ(send(*batch(2), response, 0x11).result, 1);
    EXPECT_EQ(rig->requests().size(), 1u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_NE(answerOf(response, i).find("\"isCached\":true"), std::string::npos) << answerOf(response, i);
        EXPECT_NE(answerOf(response, i).find("\"n\":" + std::to_string(i + 1)), std::string::npos);
    }
}

// Answers that do not fit what was sent: every count and index is checked before use.
TEST_F(CoalescedRig, LyingAnswersGiveTheirResults)
{
    const std::string two = entry(2001) + ", " + entry(2002);
    const struct {
        const char* what;
        std::string reply;
        int32_t result;
        int32_t detail;
    } rows[] = {
        {"count 3 for two", "{\"json\": {\"count\": 3, \"responses\": [" + two + "]}}", -9, -1003},
        {"negative count", "{\"json\": {\"count\": -2, \"responses\": [" + two + "]}}", -9, -1003},
        {"count as text", "{\"json\": {\"count\": \"2\", \"responses\": [" + two + "]}}", -9, -1003},
        {"no count", "{\"json\": {\"responses\": [" + two + "]}}", -9, -1003},
        {"no responses", "{\"json\": {\"count\": 2}}", -9, -1003},
        {"responses a text", "{\"json\": {\"count\": 2, \"responses\": \"x\"}}", -9, -1003},
        {"one answer for two", "{\"json\": {\"count\": 2, \"responses\": [" + entry(2001) + "]}}", -11, -1003},
        {"three answers for two", "{\"json\": {\"count\": 2, \"responses\": [" + two + ", " + entry(2003) + "]}}", -11,
         -1003},
        {"responses an object", "{\"json\": {\"count\": 2, \"responses\": {\"a\": 1, \"b\": 2}}}", -11, -1003},
        {"an entry not an object", "{\"json\": {\"count\": 2, \"responses\": [" + entry(2001) + ", 7]}}", -9, -1003},
        {"an entry without header",
         "{\"json\": {\"count\": 2, \"responses\": [" + entry(2001) + ", {\"result\": {}}]}}", -9, -1003},
        {"whole batch refused", "{\"json\": {\"header\": {\"code\": 10000, \"detailedCode\": 10004}}}", -11, -3002},
        {"truncated JSON", "{\"body\": \"{\\\"count\\\": 2, \\\"responses\\\": [{\\\"hea\"}", -9, -1003},
        {"empty object", "{\"json\": {}}", -9, -1003},
    };
    for (const auto& row : rows) {
        rig->script("\"/svc\": " + row.reply);
        Container response;
        const BatchOutcome outcome = send(*batch(2), response);
        EXPECT_EQ(outcome.result, row.result) << row.what;
        EXPECT_EQ(outcome.detail, row.detail) << row.what;
    }
    // The batch's lines name the service.
    EXPECT_TRUE(TamberTest::logHas("RestRequest::CoaRequest Invalid response: Count = 3, Size = 2 (" + endpoint + ")"));
    EXPECT_TRUE(TamberTest::logHas("RestRequest::CoaRequest Invalid response: Index 1 missing header"));
}

// While a pre-cache is built every batch goes to the network, discovery offline or not, and
// each of its messages says so.
TEST_F(CoalescedRig, PrecacheBuildingMarksEveryMessage)
{
    tamber::COMMON* common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
    common->precacheMode = 1;
    common->precacheProductEdition = "Shipping";
    rest->m_isPortvaneOnline = false;
    rig->script("\"/svc\": " + batchAnswer({entry(2001), entry(2002)}));
    Container response;
    const int32_t result = send(*batch(2), response, tamber::TAMBER_REQ_CACHE_READ).result;
    common->precacheMode = 0;
    common->precacheProductEdition.clear();
    EXPECT_EQ(result, 0);
    const auto requests = rig->requests();
    ASSERT_EQ(requests.size(), 1u);
    size_t marks = 0;
    for (size_t at = requests[0].body.find("\"preCache\":true"); at != std::string::npos;
         at = requests[0].body.find("\"preCache\":true", at + 1))
        ++marks;
    EXPECT_EQ(marks, 2u) << requests[0].body;
    EXPECT_NE(requests[0].body.find("\"precacheProductEdition\":\"Shipping\""), std::string::npos);
}

// Per-answer failures do not end the call: a wrong context fails that request alone.
TEST_F(CoalescedRig, SingleAnswerFailuresMixWithSuccesses)
{
    rig->script("\"/svc\": [" + batchAnswer({entry(2001), entry(9999)}) + ", " +
                batchAnswer({entry(9998), entry(9999)}) + "]");
    Container response;
    EXPECT_EQ(send(*batch(2), response).result, 4);
    EXPECT_NE(answerOf(response, 1).find("-2003"), std::string::npos) << answerOf(response, 1);
    Container again;
    EXPECT_EQ(send(*batch(2), again).result, -1);
}

// An entry whose header holds a wrong-typed code failed; it is not an answered success.
TEST_F(CoalescedRig, AWrongTypedEntryCodeIsAFailedAnswer)
{
    for (const char* members : {"\"code\": \"0\"", "\"code\": 0, \"detailedCode\": {}"}) {
        rig->script("\"/svc\": " + batchAnswer({entry(2001), entry(2002, members)}));
        Container response;
        EXPECT_EQ(send(*batch(2), response).result, 4) << members;
    }
}

TEST_F(CoalescedRig, TransportFailuresEndTheCall)
{
    const struct {
        const char* what;
        std::string reply;
        bool untrusted;
    } rows[] = {
        {"over the limit", TamberTest::kOverLimitReply, false},
        {"stalled", "{\"delay_ms\": 900, \"json\": {}}", false},
        {"closed", "{\"close\": true}", false},
        {"TLS failure", "{\"json\": {}}", true},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        rig->script("\"/svc\": " + row.reply);
        const bool stalled = std::string(row.what) == "stalled";
        tamber::Rest::setTimeoutsForTests(1000, stalled ? TamberTest::kStalledRequestMs : 1000);
        Container response;
        const BatchOutcome outcome = send(*batch(2), response, 0x11, row.untrusted ? rig->untrustedUrl("/svc") : "");
        EXPECT_EQ(outcome.result, -9) << row.what;
        EXPECT_EQ(outcome.code, -1000) << row.what;
    }
}

} // namespace CoalescedRequestTests
