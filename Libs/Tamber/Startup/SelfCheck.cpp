#include "Tamber/Startup/SelfCheck.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "Tamber/Cache/CacheKey.h"
#include "Tamber/Framework/ConditionEvaluator.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Portvane/BootstrapUrl.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SdkVersion.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

// Configuration values of the checks: a discovery id and the domains it is served under.
constexpr const char* kCheckId = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherDomain = "alt.example.test";
constexpr const char* kTwoLabels = "example.test";
constexpr const char* kTopLevel = "test";
// Stands for the player's token when none is held: nothing is sent, the batch only has to be
// well formed.
constexpr const char* kPlaceholderToken = "00000000000000000000000000000000";

struct DestroyContainer {
    void operator()(Container* container) const { Container::destroy(container); }
};
using Owned = std::unique_ptr<Container, DestroyContainer>;

// One "events.insert" batch holding one telemetry event, sent under each canned body.
bool coalescedCheck(const SelfCheckExpectations& expected)
{
    RestRequest* rest = HeapSingleton<RestRequest>::getInstance();
    if (rest == nullptr)
        return false;
    Message message("events", "insert", 1, Context::GetInstance().nextRequestId());
    message.setTokenSelector(Token::TOKEN_REFRESHABLE_PLAYER_OR_APP);
    string key;
    if (Token::getInstance().getToken(Token::TOKEN_REFRESHABLE_PLAYER_OR_APP, key, true).empty() &&
        message.header() != nullptr) {
        message.header()->erase(keys::k_tokenSelector);
        message.header()->insertString(keys::k_accessToken, kPlaceholderToken);
    }
    Container batch;
    Container* requests = Container::create();
    Container* request = Container::create();
    Container* values = Container::create();
    Container* event = Container::create();
    if (requests == nullptr || request == nullptr || values == nullptr || event == nullptr ||
        message.header() == nullptr) {
        for (Container* made : {requests, request, values, event})
            Container::destroy(made);
        return false;
    }
    event->insertString(staticstring("eventName"), "Portvane RetrieveServiceDefs");
    event->insertString(staticstring("requestedServices"), "telemetry,content,singlesignon");
    event->insertString(staticstring("returnedServices"), "telemetry,content");
    event->insertString(staticstring("selectedConfig"), "");
    values->pushBackContainer(event);
    request->insert(keys::k_header, Container::createCopy(*message.header()));
    request->insert(keys::k_values, values);
    requests->pushBackContainer(request);
    batch.insert(keys::k_requests, requests);
    batch.insertI64(keys::k_count, 1);

    const string endpoint = string::format("https://%s.services.example.test/telemetry/1", kCheckId);
    const int32_t before = rest->m_selfCheckMode;
    const auto sendWith = [&](int32_t mode, int32_t result, int32_t code, int32_t detail) {
        rest->m_selfCheckMode = mode;
        Container response;
        const int32_t got =
            rest->coaRequest("telemetry", "tamber::RestRequest::coaRequest_test::do_tests", endpoint, batch, response,
                             true, TAMBER_REQ_CACHE_READ | TAMBER_REQ_NETWORK | TAMBER_REQ_FORCE_NETWORK);
        rest->m_selfCheckMode = 0;
        return got == result && ErrorCodes::getCode(response) == code && ErrorCodes::getDetailCode(response) == detail;
    };
    bool passed = sendWith(4, expected.refusedBatchResult, -3000, -3002);
    for (int32_t mode = 5; mode <= 8; ++mode)
        passed = sendWith(mode, expected.brokenAnswerResult, -1000, -1003) && passed;
    rest->m_selfCheckMode = before;
    return passed;
}

bool numberCheck(const SelfCheckExpectations& expected)
{
    bool passed = true;
    const auto integer = [&](const char* text, int64_t value) {
        if (string(text).toInt64() != value) {
            std::printf("asI64 test failed");
            passed = false;
        }
    };
    const auto real = [&](const char* text, double value) {
        if (std::fabs(string(text).toDouble() - value) > 0.001) {
            std::printf("asDouble test failed");
            passed = false;
        }
    };
    integer("564.32", expected.integerOfReal);
    real("564.32", expected.realOfReal);
    integer("10000", expected.integerOfInteger);
    integer("--", 0);
    real("-323232.32.", expected.realOfTwoPoints);
    return passed;
}

// The key must not depend on the order the key fields were inserted in.
bool cacheKeyCheck(const SelfCheckExpectations& expected)
{
    Container action;
    Container* only = Container::create();
    if (only == nullptr)
        return false;
    only->insertString(keys::k_params, "key1,key2");
    action.insert(keys::k_onlyFields, only);
    const auto keyOf = [&action](bool keyOneFirst, CacheKeys& keys) {
        Container request;
        Container* header = Container::create();
        Container* params = Container::create();
        if (header == nullptr || params == nullptr) {
            Container::destroy(header);
            Container::destroy(params);
            return false;
        }
        header->insertI64(keys::k_appContext, 1);
        if (keyOneFirst) {
            params->insertI64(staticstring("key1"), 23);
            params->insertI64(staticstring("key2"), 42);
        } else {
            params->insertI64(staticstring("key2"), 42);
            params->insertI64(staticstring("key1"), 23);
        }
        request.insert(keys::k_header, header);
        request.insert(keys::k_params, params);
        return CacheKey::computeItemKey(request, action, keys);
    };
    const staticstring wanted(expected.itemKey);
    bool passed = true;
    for (const bool keyOneFirst : {true, false}) {
        CacheKeys keys;
        keyOf(keyOneFirst, keys);
        if (keys.m_itemKey.getHash() != wanted.getHash()) {
            std::printf(keyOneFirst ? "keyA itemKey=[%s] doesn't match expected value=[%s]\n"
                                    : "keyB itemKey=[%s] doesn't match expected value=[%s]\n",
                        keys.m_itemKey.c_str(), wanted.c_str());
            passed = false;
        }
    }
    return passed;
}

bool evaluatorCheck(const SelfCheckExpectations& expected)
{
    constexpr const char* kD50 = "{ \"price\": 50, \"qty\" : 10 }";
    constexpr const char* kD2 = "{ \"price\": 2, \"qty\" : 10 }";
    constexpr const char* kD03 = "{ \"price\": 0.3, \"qty\" : 10 }";
    constexpr const char* kD03n = "{ \"price\": 0.3, \"qty\" : -30 }";
    constexpr const char* kGt = "{\"price\": {\"$gt\": 2}}";
    constexpr const char* kAnd = "{\"$and\": [{\"price\": {\"$eq\": 2}},{\"qty\": {\"$gt\": 1}}]}";
    constexpr const char* kOr = "{\"$or\": [{\"price\": {\"$eq\": 2}},{\"qty\": {\"$gt\": 1}}]}";
    constexpr const char* kNot = "{\"$not\": {\"$and\": [{\"price\": {\"$eq\": 2}}, {\"qty\": {\"$gt\": 1}}]}}";
    constexpr const char* kIn = "{\"price\": {\"$in\": [8, 43, 23.3, 2]}}";
    struct Row {
        const char* rule;
        const char* data;
        bool holds;
        const char* failure;
    };
    static constexpr Row kRows[] = {
        {kGt, kD50, true, "big price test failed\n"},
        {kGt, kD2, false, "same price test failed\n"},
        {kGt, kD03, false, "small price test failed\n"},
        {kAnd, kD2, true, "andEvaluation test failed\n"},
        {kAnd, kD50, false, "andEvaluation2 test failed\n"},
        {kOr, kD2, true, "orEvaluation test failed\n"},
        {kOr, kD50, true, "orEvaluation2 test failed\n"},
        {kOr, kD03n, false, "orEvaluation3 test failed\n"},
        {kNot, kD2, false, "andNotEvaluation test failed\n"},
        {kNot, kD50, true, "andNotEvaluation2 test failed\n"},
        {kIn, kD2, true, "inTrue test failed\n"},
        {kIn, kD50, false, "inFalse test failed\n"},
        {"{\"price\": {\"$exists\": true}}", kD50, true, "inExist test failed\n"},
        {"{\"price\": {\"$exists\": false}}", kD50, false, "notExist test failed\n"},
    };
    bool passed = true;
    int32_t index = 0;
    for (const Row& row : kRows) {
        Owned rule(Container::fromJsonText(row.rule));
        Owned data(Container::fromJsonText(row.data));
        const bool wanted = index++ == expected.flippedEvaluatorRow ? !row.holds : row.holds;
        if (rule == nullptr || data == nullptr || conditions::Evaluator(*rule, *data).evaluate() != wanted) {
            std::printf("%s", row.failure);
            passed = false;
        }
    }
    return passed;
}

bool versionCheck(const SelfCheckExpectations& expected)
{
    const SdkVersion parsed = SdkVersion::fromString(expected.versionText);
    const SdkVersion crappy = SdkVersion::fromString("CRAPPY VERSION");
    return parsed.major == 32 && parsed.minor == 3 && parsed.patch == 23343 && parsed.build == expected.versionBuild &&
           parsed.toString() == string(expected.versionText) && crappy.major == 0 && crappy.minor == 0 &&
           crappy.patch == 0 && crappy.build == 0;
}

// The discovery client's URL parser over the six forms of a bootstrap URL; stops at the
// first failure.
bool urlCheck(const SelfCheckExpectations& expected)
{
    struct Row {
        const char* scheme;
        const char* id;
        const char* domain;
        bool comparePathAndScheme;
    };
    const Row rows[] = {
        {"https", kCheckId, expected.urlDomain, true}, {"http", PORTVANE_URL_VAL_LOCAL, "services.example.test", true},
        {"https", kCheckId, kOtherDomain, true},       {"https", kCheckId, kTwoLabels, false},
        {"https", kCheckId, kTopLevel, false},         {"https", kCheckId, "", false},
    };
    const char* wantedDomains[] = {
        "services.example.test", "services.example.test", kOtherDomain, kTwoLabels, kTopLevel, ""};
    int32_t index = 0;
    for (const Row& row : rows) {
        const char* hostDomain = wantedDomains[index++];
        const string url = hostDomain[0] != '\0'
                               ? string::format("%s://%s.%s/portvane/1", row.scheme, row.id, hostDomain)
                               : string::format("%s://%s/portvane/1", row.scheme, row.id);
        BootstrapUrl parsed;
        if (!parsed.setUrl(url.c_str()) || !(parsed.getUrl() == url) || !(parsed.getPortvaneId() == string(row.id)) ||
            !(parsed.getDomain() == string(row.domain)))
            return false;
        if (row.comparePathAndScheme &&
            (!(parsed.getPath() == string("portvane/1")) || !(parsed.getScheme() == string(row.scheme))))
            return false;
    }
    return true;
}

} // namespace

bool runSelfChecks()
{
    return runSelfChecks(SelfCheckExpectations{});
}

bool runSelfChecks(const SelfCheckExpectations& expected)
{
    bool passed = coalescedCheck(expected);
    passed = numberCheck(expected) && passed;
    passed = cacheKeyCheck(expected) && passed;
    passed = evaluatorCheck(expected) && passed;
    passed = versionCheck(expected) && passed;
    passed = urlCheck(expected) && passed;
    std::fflush(stdout);
    return passed;
}

} // namespace tamber
