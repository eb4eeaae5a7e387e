// The telemetry configuration against the loopback fake service: when "configs.generate" is
// sent and with what, and answers the REST layer refuses, which leave the configuration in
// force and the filed events as they were.
#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"

namespace TelemetryServerTests {
namespace {

using tamber::Container;
using TelemetryTest::kGroupA;

const char* const kToken = "0123456789abcdef0123456789abcdef";

std::string g_endpoint;
tamber::string Endpoint(const tamber::string&)
{
    return g_endpoint.c_str();
}

class ConfigServer : public ContentTest::ContentRig {
protected:
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        telemetry->deinit();
        telemetry->resetForTests();
        add(*telemetry, 0x103, "/telemetry");
        g_endpoint = url("/telemetry");
        tamber::APIPluggable::setEndpointLookup(&Endpoint);
        const int64_t later = tamber::Utility::getTime() + 3600;
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, kToken, later);
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_REFRESH, kToken, later);
    }
    void TearDown() override
    {
        if (rig != nullptr) {
            idle();
            tamber::APIPluggable::setEndpointLookup(nullptr);
            telemetry->resetForTests();
        }
        ContentRig::TearDown();
    }
    static bool idle()
    {
        tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
        return pumpUntil([&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand(); });
    }
    void scriptConfig(const std::string& answer) { rig->script("\"/telemetry\": {\"json\": " + answer + "}"); }
    std::string lastBody() const
    {
        const auto requests = rig->requests();
        return requests.empty() ? std::string() : requests.back().body;
    }

    tamber::Telemetry* telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
};

TEST_F(ConfigServer, ServiceDefinitionsFetchTheConfigurationOnceUnlessAsked)
{
    scriptConfig(TelemetryTest::answer("app", "{}", TelemetryTest::group(kGroupA, R"({"name": "Start"})", 6)));
    telemetry->setConfigVersion("2.7");
    telemetry->onServiceDefsRetrieved(true);
    EXPECT_TRUE(telemetry->m_restUrl.empty());
    telemetry->onServiceDefsRetrieved(false);
    ASSERT_TRUE(pumpUntil([&] { return telemetry->configState() == 2; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(rig->requestCount("/telemetry"), 1);
    const std::string first = lastBody();
    EXPECT_NE(first.find("\"action\":\"telemetry.configs.generate\""), std::string::npos) << first;
    EXPECT_NE(first.find(std::string("\"accessToken\":\"") + kToken + "\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"criteria\":{\"version\":\"2.7\"}"), std::string::npos) << first;
    EXPECT_EQ(first.find("eventDefGroups"), std::string::npos) << "no store yet: no group list";
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);

    telemetry->onServiceDefsRetrieved(false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rig->requestCount("/telemetry"), 1) << "fetched once per run";

    Container client;
    client.insertBool(tamber::staticstring::literal("updateTelemetryConfig"), true);
    telemetry->onClientConfig(&client);
    telemetry->onServiceDefsRetrieved(false);
    ASSERT_TRUE(pumpUntil([&] { return rig->requestCount("/telemetry") == 2; }));
    ASSERT_TRUE(idle());
    const std::string second = lastBody();
    EXPECT_NE(second.find(std::string("\"eventDefGroups\":[{\"eventDefGroupId\":\"") + kGroupA + "\",\"version\":6}]"),
              std::string::npos)
        << second;
}

TEST_F(ConfigServer, AnAnswerWithoutResultCountsAsApplied)
{
    scriptConfig(R"({"header": {"code": 0}})");
    EXPECT_EQ(telemetry->getServerConfig(0, 3005, nullptr), 0);
    EXPECT_EQ(telemetry->configState(), 2u);
    EXPECT_EQ(telemetry->activeEvents(), nullptr) << "nothing else changes";
}

TEST_F(ConfigServer, WithoutATokenNothingIsSent)
{
    tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
    EXPECT_EQ(telemetry->getServerConfig(0, 3001, nullptr), -1);
    EXPECT_TRUE(TamberTest::logHas("Failed to get ServerConfig, no access token available."));
    EXPECT_EQ(rig->requestCount("/telemetry"), 0);
    EXPECT_EQ(telemetry->configState(), 0u);
}

TEST_F(ConfigServer, RefusedAnswersLeaveTheConfigurationAndTheEvents)
{
    scriptConfig(TelemetryTest::answer("app", "{}", TelemetryTest::group(kGroupA, R"({"name": "Start"})")));
    ASSERT_EQ(telemetry->getServerConfig(0, 3002, nullptr), 0);
    ASSERT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);
    const int64_t generation = telemetry->cacheUpdateCount();
    const char* const body = R"({"header": {"code": 0}, "result": [{"configDefId": "c", "name": "app"}]})";
    const struct {
        const char* name;
        std::string reply;
    } rows[] = {
        {"http 500", R"({"status": 500, "json": {"header": {"code": 0}, "result": []}})"},
        {"empty body", R"({"body": ""})"},
        {"not json", R"({"body": "<html>nope</html>"})"},
        {"cut at 1", std::string(R"({"json": )") + body + R"(, "cut_after": 1})"},
        {"cut at 30", std::string(R"({"json": )") + body + R"(, "cut_after": 30})"},
        {"cut at 60", std::string(R"({"json": )") + body + R"(, "cut_after": 60})"},
        {"closed", R"({"close": true})"},
        {"over the limit", TamberTest::kOverLimitReply},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        rig->script("\"/telemetry\": " + row.reply);
        EXPECT_LT(telemetry->getServerConfig(0, 3003, nullptr), 0) << row.name;
        EXPECT_EQ(telemetry->cacheUpdateCount(), generation) << row.name << ": nothing was merged";
        EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0) << row.name;
    }
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 1 + static_cast<int64_t>(std::size(rows)));

    // A required member missing: the exchange succeeded, the answer is refused.
    scriptConfig(body);
    EXPECT_EQ(telemetry->getServerConfig(0, 3004, nullptr), 0);
    EXPECT_EQ(telemetry->cacheUpdateCount(), generation);
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);
}

} // namespace
} // namespace TelemetryServerTests
