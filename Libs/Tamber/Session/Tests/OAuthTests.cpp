// The token endpoints against the loopback rig: what each grant sends, which answers leave
// tokens in the store, the retry rules, the refresh of a kind's token and the log-off.
#include "Tamber/Auth/OAuth.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FakeServiceFolder.h"
#include "FakeServices.h"
#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace OAuthTests {

namespace fs = std::filesystem;
using tamber::Container;
using tamber::ErrorCodes;
using tamber::OAuth;
using tamber::staticstring;
using tamber::Token;
using TamberTest::FakeServices;

constexpr int32_t kContext = 1001;
const std::string kAccess = "0123456789abcdef0123456789abcd0a";
const std::string kRefresh = "0123456789abcdef0123456789abcd0b";

std::string Text(const tamber::string& text)
{
    return std::string(text.c_str(), text.size());
}

// A reply of the sign-on service with these "result" members.
std::string Reply(const std::string& resultMembers)
{
    return "{\"json\": {\"header\": {\"code\": 0}, \"result\": {" + resultMembers + "}}}";
}

std::string Pair(const std::string& extra = "")
{
    return "\"tokenType\": \"bearer\", \"accessToken\": \"" + kAccess + "\", \"expiresIn\": 600, \"refreshToken\": \"" +
           kRefresh + "\", \"refreshExpiresIn\": 900" + extra;
}

// Compact JSON of a parsed text: key order makes equal documents equal texts.
std::string Canonical(const std::string& json, const char* member = nullptr)
{
    Container* parsed = Container::fromJsonText(json.c_str());
    if (parsed == nullptr)
        return "unparsable: " + json;
    Container* part = parsed;
    if (member != nullptr && parsed->findContainer(staticstring(member), part) == Container::end())
        part = nullptr;
    tamber::string out;
    if (part != nullptr)
        part->toJson(out, false, false);
    Container::destroy(parsed);
    return Text(out);
}

class OAuthRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = fakeServices.open("oauth");
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        folder = fakeServices.path();
        TamberTest::FakeServiceFolder::startCase();
        rest = TamberTest::FakeServiceFolder::startRequestEngine();
        tamber::HeapSingleton<tamber::Session>::getInstance()->restLogToFile = 1;
        oauth = tamber::HeapSingleton<OAuth>::getInstance();
        oauth->m_appAuthRetryCount = 2;
        oauth->m_appAuthRetryDelay = 0;
        oauth->m_restUrl = rig->url("/sso").c_str();
    }
    void TearDown() override
    {
        if (rig == nullptr)
            return;
        oauth->m_appAuthRetryCount = 2;
        oauth->m_appAuthRetryDelay = 250;
        oauth->m_restUrl.clear();
        rest->deinit();
        tamber::HeapSingleton<tamber::Session>::getInstance()->restLogToFile = 0;
        tamber::CacheManager::GetInstance().deinit();
        Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
        fakeServices.close();
    }

    // A logon with params given as JSON members; the flattened response is kept.
    void logon(int32_t grant, const std::string& paramMembers)
    {
        Container* params = Container::fromJsonText(("{" + paramMembers + "}").c_str());
        ASSERT_NE(params, nullptr);
        response.clear(Container::kOwnedBySdk, false);
        oauth->authLogon(grant, *params, response, kContext, false, 0, nullptr);
        Container::destroy(params);
    }
    int32_t code() { return ErrorCodes::getCode(response); }
    int32_t detail() { return ErrorCodes::getDetailCode(response); }
    std::string debugMessage() { return Text(ErrorCodes::getDebugMessage(response)); }
    bool userTokensHeld()
    {
        return Token::getInstance().isSelectorValid(Token::TOKEN_PLAYER_ACCESS, true) ||
               Token::getInstance().isSelectorValid(Token::TOKEN_PLAYER_REFRESH, true);
    }
    bool responseHas(const char* key) { return response.exists(staticstring(key)); }
    void holdUserTokens()
    {
        const int64_t later = tamber::Utility::getTime() + 600;
        Token::getInstance().setToken(Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", later);
        Token::getInstance().setToken(Token::TOKEN_PLAYER_REFRESH, "0123456789abcdef0123456789abcd03", later);
    }

    FakeServices* rig = nullptr;
    TamberTest::FakeServiceFolder fakeServices;
    fs::path folder;
    tamber::RestRequest* rest = nullptr;
    OAuth* oauth = nullptr;
    Container response;
};

TEST_F(OAuthRig, EachGrantSendsItsGrantTypeBesideTheCallersParams)
{
    const std::string email = "\"email\": \"player@example.test\"";
    const std::string password = "\"password\": \"Secret-42\"";
    const struct {
        int32_t grant;
        std::string params;
        const char* grantType;
    } rows[] = {
        {0, "\"code\": \"0123456789abcdef01234567\"", "authorization_code"},
        {1, "\"refreshToken\": \"" + kRefresh + "\", \"refreshOnly\": true", "refresh_token"},
        {2, email + ", " + password, "password"},
        {3, email, "username"},
        {4, "\"platformId\": \"p\"", "platform"},
        {5, "", "unlink"},
        {6, "\"n\": 3", "platformUpgrade"},
        {7, email + ", " + password + ", \"linkTo\": \"x\"", "link"},
    };
    rig->script("\"/sso\": " + Reply(Pair()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.grantType);
        rig->reset();
        rig->script("\"/sso\": " + Reply(Pair()));
        Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
        logon(row.grant, row.params);
        const auto requests = rig->requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string separator = row.params.empty() ? "" : ", ";
        EXPECT_EQ(Canonical(requests[0].body, "params"),
                  Canonical("{" + row.params + separator + "\"grantType\": \"" + row.grantType + "\"}"));
        EXPECT_NE(requests[0].body.find("\"action\":\"auths.logon\""), std::string::npos) << requests[0].body;
        EXPECT_EQ(code(), 0);
        // The flattened answer carries the pair with its absolute expiries.
        EXPECT_TRUE(responseHas("accessToken"));
        EXPECT_TRUE(responseHas("expiresOn"));
        EXPECT_FALSE(responseHas("result"));
        // Only a refresh-only logon leaves the store alone.
        EXPECT_EQ(userTokensHeld(), row.grant != 1);
    }
}

TEST_F(OAuthRig, InvalidGrantsAndParamsAreRefusedBeforeSending)
{
    const struct {
        int32_t grant;
        std::string params;
    } rows[] = {
        {8, ""},
        {-1, ""},
        {0, "\"code\": \"0123456789ABCDEF01234567\""},
        {0, "\"code\": 12"},
        {1, ""},
        {2, "\"email\": \"player@example.test\", \"password\": \"ab\""},
        {3, "\"email\": \"nobody\""},
        {7, "\"email\": \"player@example.test\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.grant);
        SCOPED_TRACE(row.params);
        logon(row.grant, row.params);
        EXPECT_EQ(code(), -3000);
        EXPECT_EQ(detail(), -3002);
        EXPECT_EQ(debugMessage(), "Some or all of the parameters are invalid.");
    }
    EXPECT_EQ(rig->requests().size(), 0u);
    EXPECT_TRUE(TamberTest::logHas("authLogon: failed due to invalid grant type in switch(8)"));
}

TEST_F(OAuthRig, AnswersWithoutACompletePairLeaveNoTokens)
{
    const struct {
        const char* name;
        std::string reply;
        int32_t code;
    } rows[] = {
        {"capital Bearer",
         Reply("\"tokenType\": \"Bearer\", \"accessToken\": \"" + kAccess +
               "\", \"expiresIn\": 600, \"refreshToken\": \"" + kRefresh + "\", \"refreshExpiresIn\": 900"),
         -1000},
        {"no lifetime",
         Reply("\"tokenType\": \"bearer\", \"accessToken\": \"" + kAccess +
               "\", \"expiresIn\": 0, \"refreshToken\": \"" + kRefresh + "\", \"refreshExpiresIn\": 900"),
         -1000},
        {"token of the wrong type",
         Reply("\"tokenType\": \"bearer\", \"accessToken\": 7, \"expiresIn\": 600, "
               "\"refreshToken\": \"" +
               kRefresh + "\", \"refreshExpiresIn\": 900"),
         -1000},
        {"lifetime as text",
         Reply("\"tokenType\": \"bearer\", \"accessToken\": \"" + kAccess +
               "\", \"expiresIn\": \"600\", \"refreshToken\": \"" + kRefresh + "\", \"refreshExpiresIn\": 900"),
         -1000},
        {"no result", "{\"json\": {\"header\": {\"code\": 0}}}", -1000},
        {"result not an object", "{\"json\": {\"header\": {\"code\": 0}, \"result\": [1]}}", -1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/sso\": " + row.reply);
        holdUserTokens();
        logon(4, "");
        EXPECT_EQ(rig->requestCount("/sso"), 1) << "an incomplete answer is not asked again";
        EXPECT_EQ(code(), row.code);
        EXPECT_EQ(detail(), -1003);
        EXPECT_FALSE(userTokensHeld());
        for (const char* field : {"accessToken", "refreshToken", "expiresIn", "tokenType", "expiresOn"})
            EXPECT_FALSE(responseHas(field)) << field;
    }
}

TEST_F(OAuthRig, BrokenTransfersFailWithTheEnginesErrorAndKeepNothing)
{
    const char* const rows[] = {
        "{\"body\": \"not json at all\"}",
        "{\"json\": {\"header\": {\"code\": 0}, \"result\": {\"accessToken\": \"0123456789abcdef0123456789abcd0a\"}}, "
        "\"cut_after\": 30}",
        "{\"generate\": 5000000}",
        "{\"status\": 500, \"body\": \"{}\"}",
    };
    for (const char* reply : rows) {
        SCOPED_TRACE(reply);
        rig->reset();
        rig->script(std::string("\"/sso\": ") + reply);
        holdUserTokens();
        logon(4, "");
        EXPECT_NE(code(), 0);
        EXPECT_FALSE(userTokensHeld());
        EXPECT_FALSE(responseHas("accessToken"));
        EXPECT_GE(rig->requestCount("/sso"), 1);
        EXPECT_LE(rig->requestCount("/sso"), 2);
    }
}

TEST_F(OAuthRig, MoreDataStopsAtOnceAndStillStoresAPair)
{
    const struct {
        const char* name;
        std::string extra;
    } rows[] = {
        {"date of birth", ", \"dobNeeded\": true"},
        {"terms", ", \"tosContext\": \"0123456789abcdef01234567\", \"tosText\": \"Terms\""},
        {"legal documents", ", \"legalDocs\": [{\"type\": 2, \"context\": \"0123456789abcdef01234567\", "
                            "\"title\": \"Privacy\", \"totalSize\": 10}]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/sso\": " + Reply(Pair(row.extra)));
        Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
        logon(4, "");
        EXPECT_EQ(code(), -3000);
        EXPECT_EQ(detail(), -3001);
        EXPECT_EQ(debugMessage(), "need more data.");
        EXPECT_TRUE(userTokensHeld());
        EXPECT_EQ(rig->requestCount("/sso"), 1);
    }
    // Documents that need nothing of the user are no reason to stop.
    rig->reset();
    rig->script("\"/sso\": " + Reply(Pair(", \"legalDocs\": [{\"type\": 9, \"title\": \"x\"}], \"dobNeeded\": false")));
    logon(4, "");
    EXPECT_EQ(code(), 0);
    EXPECT_TRUE(userTokensHeld());
}

TEST_F(OAuthRig, RetriableFailuresAreTriedTheConfiguredNumberOfTimes)
{
    rig->script("\"/sso\": {\"close\": true}");
    oauth->m_appAuthRetryCount = 3;
    oauth->m_appAuthRetryDelay = 40;
    const auto start = std::chrono::steady_clock::now();
    logon(4, "");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code(), -1000);
    EXPECT_EQ(rig->requestCount("/sso"), 3);
    EXPECT_GE(waited, std::chrono::milliseconds(80)) << "two waits between three attempts";

    // A service error is no reason to ask again.
    rig->reset();
    rig->script("\"/sso\": {\"json\": {\"header\": {\"code\": 3, \"detailedCode\": 4}}}");
    logon(4, "");
    EXPECT_EQ(rig->requestCount("/sso"), 1);
    EXPECT_EQ(code(), 3);
}

TEST_F(OAuthRig, ClientConfigurationClampsTheRetrySettings)
{
    const struct {
        const char* json;
        int32_t count;
        int32_t delay;
    } rows[] = {
        {"{\"appAuthRetryCount\": 9, \"appAuthRetryDelay\": 5}", 5, 25},
        {"{\"appAuthRetryCount\": 0, \"appAuthRetryDelay\": 99999}", 1, 2000},
        {"{\"appAuthRetryCount\": 3}", 3, 0},
        {"{\"appAuthRetryCount\": \"4\", \"retryOnDNSTimeout\": false}", 2, 0},
    };
    for (const auto& row : rows) {
        oauth->m_appAuthRetryCount = 2;
        oauth->m_appAuthRetryDelay = 0;
        Container* config = Container::fromJsonText(row.json);
        ASSERT_NE(config, nullptr);
        oauth->onClientConfig(config);
        Container::destroy(config);
        EXPECT_EQ(oauth->m_appAuthRetryCount, row.count) << row.json;
        EXPECT_EQ(oauth->m_appAuthRetryDelay, row.delay) << row.json;
    }
    EXPECT_FALSE(oauth->m_retryOnDnsTimeout);
    oauth->onClientConfig(nullptr);
    oauth->m_retryOnDnsTimeout = true;

    // Five attempts, 25 ms apart, against a failing service.
    Container* config = Container::fromJsonText("{\"appAuthRetryCount\": 9, \"appAuthRetryDelay\": 5}");
    oauth->onClientConfig(config);
    Container::destroy(config);
    rig->script("\"/sso\": {\"close\": true}");
    const auto start = std::chrono::steady_clock::now();
    logon(4, "");
    EXPECT_EQ(rig->requestCount("/sso"), 5);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(OAuthRig, RefreshSendsOnlyForAnExpiredAccessToken)
{
    auto& tokens = Token::getInstance();
    holdUserTokens();
    EXPECT_TRUE(oauth->refreshAccessToken(Token::TOKEN_PLAYER_ACCESS, nullptr));
    EXPECT_EQ(rig->requests().size(), 0u);

    // Expired access, valid refresh: one refresh-token logon, and the new pair is in force.
    tokens.setToken(Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", tamber::Utility::getTime() - 5);
    rig->script("\"/sso\": " + Reply(Pair()));
    EXPECT_TRUE(oauth->refreshAccessToken(Token::TOKEN_PLAYER_ACCESS, nullptr));
    ASSERT_EQ(rig->requestCount("/sso"), 1);
    const std::string body = rig->requests()[0].body;
    EXPECT_EQ(Canonical(body, "params"),
              Canonical("{\"refreshToken\": \"0123456789abcdef0123456789abcd03\", \"refreshOnly\": true, "
                        "\"grantType\": \"refresh_token\"}"));
    tamber::string key;
    EXPECT_EQ(Text(tokens.getToken(Token::TOKEN_PLAYER_ACCESS, key, true)), kAccess);

    // Nothing to refresh with: the player's tokens go, nothing is sent.
    rig->reset();
    tokens.clear(Token::TOKEN_PLAYER_OR_APP);
    EXPECT_FALSE(oauth->refreshAccessToken(Token::TOKEN_PLAYER_ACCESS, nullptr));
    EXPECT_FALSE(oauth->refreshAccessToken(Token::TOKEN_SESSION_ACCESS, nullptr));
    EXPECT_EQ(rig->requests().size(), 0u);

    // An answer without an access token: false, and the tokens are dropped.
    holdUserTokens();
    tokens.setToken(Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", tamber::Utility::getTime() - 5);
    rig->script("\"/sso\": " + Reply("\"tokenType\": \"bearer\""));
    EXPECT_FALSE(oauth->refreshAccessToken(Token::TOKEN_PLAYER_ACCESS, nullptr));
    EXPECT_FALSE(userTokensHeld());
}

TEST_F(OAuthRig, SessionRefreshFollowsANewSessionId)
{
    auto& tokens = Token::getInstance();
    const std::string oldId = "0123456789abcdef0123456789abc001";
    const std::string newId = "0123456789abcdef0123456789abc002";
    Container* session =
        Container::fromJsonText(("{\"accessToken\": \"0123456789abcdef0123456789abcd01\", \"expiresOn\": " +
                                 std::to_string(tamber::Utility::getTime() + 600) +
                                 ", \"refreshToken\": \"0123456789abcdef0123456789abcd03\", "
                                 "\"refreshExpiresOn\": " +
                                 std::to_string(tamber::Utility::getTime() + 600) + "}")
                                    .c_str());
    tokens.setSessionToken(*session, Token::TOKEN_SESSION_ACCESS, oldId.c_str());
    Container::destroy(session);
    ASSERT_NE(tokens.findSession(oldId.c_str()), nullptr);
    tamber::Token::expire(tokens.findSession(oldId.c_str())->access);

    rig->script("\"/sso\": " + Reply(Pair(", \"sessionId\": \"" + newId + "\"")));
    EXPECT_TRUE(oauth->refreshAccessToken(Token::TOKEN_SESSION_ACCESS, oldId.c_str()));
    EXPECT_EQ(tokens.findSession(oldId.c_str()), nullptr);
    const tamber::SessionInfo* renewed = tokens.findSession(newId.c_str());
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(Text(renewed->access.token), kAccess);
    EXPECT_EQ(Text(renewed->refresh.token), kRefresh);
    const std::string body = rig->requests().at(0).body;
    EXPECT_NE(body.find("abcd03"), std::string::npos);
    // The ids are shown by a prefix only, in the lines and in the logged containers.
    EXPECT_TRUE(TamberTest::logHas("with sessionId [0123...] but received a new sessionId [0123...]"));
    for (const std::string& line : TamberTest::capturedLines())
        for (const std::string& id : {oldId, newId})
            EXPECT_EQ(line.find(id), std::string::npos) << line;
}

TEST_F(OAuthRig, LogoffDropsTheTokensUnlessItFailed)
{
    const struct {
        const char* name;
        std::string reply;
        int32_t code;
        bool tokensKept;
        int32_t attempts;
    } rows[] = {
        {"successful", Reply("\"successful\": true"), 0, false, 1},
        {"no answer field", Reply("\"other\": 1"), -1000, true, 2},
        {"service error", "{\"json\": {\"header\": {\"code\": 3, \"detailedCode\": 4}}}", 3, true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig->reset();
        rig->script("\"/sso\": " + row.reply);
        holdUserTokens();
        Container out;
        oauth->releaseAccessToken(true, out, kContext);
        EXPECT_EQ(rig->requestCount("/sso"), row.attempts);
        EXPECT_EQ(userTokensHeld(), row.tokensKept);
        EXPECT_EQ(ErrorCodes::getCode(out), row.code) << "the last failure is left for the caller";
        if (row.attempts == 1 && row.code == 0) {
            const auto requests = rig->requests();
            EXPECT_EQ(Canonical(requests[0].body, "params"), Canonical("{\"deleteTokens\": true}"));
            EXPECT_NE(requests[0].body.find("auths.logoff"), std::string::npos);
        }
    }
}

TEST_F(OAuthRig, TokenTextsNeverReachTheLog)
{
    rig->script("\"/sso\": " + Reply(Pair()));
    logon(1, "\"refreshToken\": \"" + kRefresh + "\"");
    EXPECT_EQ(code(), 0);
    for (const std::string& line : TamberTest::capturedLines()) {
        EXPECT_EQ(line.find(kAccess), std::string::npos) << line;
        EXPECT_EQ(line.find(kRefresh), std::string::npos) << line;
    }
    EXPECT_TRUE(TamberTest::logHas("tamber::OAuth::authLogon"));
}

} // namespace OAuthTests
