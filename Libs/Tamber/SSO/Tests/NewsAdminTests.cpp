#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "JsonText.h"
#include "TamberTestSupport.h"
#include "Tamber/API/News/News.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Portvane/PortvaneClient.h"

namespace NewsAdminTests {

using tamber::Container;
using tamber::News;
using tamber::staticstring;

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

std::string Member(Container& container, const char* path1, const char* path2)
{
    Container* inner = nullptr;
    if (container.findContainer(staticstring(path1), inner) == Container::end() || inner == nullptr)
        return "<none>";
    Container::iterator found = inner->find(staticstring(path2));
    if (found == Container::end())
        return "<none>";
    Container one;
    one.insertNode(staticstring("v"), &**found);
    return Json(one);
}

std::atomic<int32_t> g_arrived{0};
std::atomic<int32_t> g_result{0};
std::atomic<int32_t> g_calls{0};
void Arrived(int32_t requestId, int32_t packed, void*)
{
    g_result = (packed << 8) >> 8;
    g_arrived = requestId;
    ++g_calls;
}

constexpr const char* kToken = "0123456789abcdef0123456789abcd01";

struct NewsAdminRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        // The configuration fetch of init is answered with nothing it can use: the
        // administration calls need no configuration.
        rig->script(R"("/news": {"json": {"header": {"code": 0}, "result": {}}})");
        add(*news, News::kRow.dependencies, "/news");
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, kToken,
                                              tamber::Utility::getTime() + 600);
        fetches = rig->requestCount("/news");
    }
    // The body the service received last, parsed.
    Owned lastSent()
    {
        const auto logged = rig->requests();
        return Parse(logged.empty() ? "{}" : logged.back().body);
    }
    News* news = tamber::HeapSingleton<News>::getInstance();
    int32_t fetches = 0;
};

TEST(NewsAdminTable, EveryCommandTypeHasItsActionAndCall)
{
    const struct {
        News::AdminCall call;
        int32_t type;
        const char* action;
    } rows[] = {
        {&News::CreateNewsItem, 4, "newsItems.create"}, {&News::GetNewsItem, 5, "newsItems.get"},
        {&News::UpdateNewsItem, 6, "newsItems.update"}, {&News::DeleteNewsItem, 7, "newsItems.delete"},
        {&News::FindNewsItems, 8, "newsItems.find"},    {&News::CreateChannel, 9, "channels.create"},
        {&News::GetChannel, 10, "channels.get"},        {&News::UpdateChannel, 11, "channels.update"},
        {&News::DeleteChannel, 12, "channels.delete"},  {&News::FindChannels, 13, "channels.find"},
        {&News::CreateConfig, 14, "configs.create"},    {&News::GetConfig, 15, "configs.get"},
        {&News::UpdateConfig, 16, "configs.update"},    {&News::DeleteConfig, 17, "configs.delete"},
        {&News::FindConfigs, 18, "configs.find"},
    };
    for (const auto& row : rows) {
        const News::AdminRow* found = News::adminRow(row.type);
        ASSERT_NE(found, nullptr) << row.type;
        EXPECT_EQ(found->commandType, row.type);
        EXPECT_STREQ(found->action, row.action);
        EXPECT_TRUE(found->call == row.call) << row.action;
    }
    for (int32_t type : {-1, 0, 1, 2, 3, 19, 100})
        EXPECT_EQ(News::adminRow(type), nullptr) << type;
}

// Each call sends the caller's container as it is with the SDK's header, and hands the
// service's answer back; the container leaves the call as it came.
TEST_F(NewsAdminRig, EachCallSendsTheCallersContainerWithTheHeader)
{
    rig->script(R"("/news": {"echo": ""})");
    int32_t requestId = 5100;
    News& api = *news;
    for (const News::AdminRow& row : News::kAdminRows) {
        const Owned params = Parse(R"({"params": {"channelId": "c1", "n": [1, 2]}, "other": "kept"})");
        const std::string before = Json(*params);
        Container result;
        result.insertI64(staticstring("stale"), 1);
        ++requestId;
        TamberTest::captureLog();
        const int32_t code = (api.*row.call)(0, requestId, *params, result, nullptr);
        EXPECT_EQ(code, 0) << row.action;
        EXPECT_EQ(Json(*params), before) << row.action;
        const Owned sent = lastSent();
        EXPECT_EQ(Member(*sent, "header", "action"), std::string(R"({"v":"news.)") + row.action + "\"}");
        EXPECT_EQ(Member(*sent, "header", "actionVersion"), R"({"v":1})") << row.action;
        // The request as logged before the REST layer puts the token in: selector 10.
        EXPECT_TRUE(TamberTest::logHas("\"tokenSelector\":10")) << row.action;
        // Selector 10 takes the player's token when there is one.
        EXPECT_EQ(Member(*sent, "header", "accessToken"), std::string("{\"v\":\"") + kToken + "\"}") << row.action;
        EXPECT_EQ(Member(*sent, "header", "appContext"), "{\"v\":" + std::to_string(requestId) + "}");
        EXPECT_EQ(Member(*sent, "params", "channelId"), R"({"v":"c1"})") << row.action;
        EXPECT_EQ(Member(*sent, "result", "other"), "<none>");
        // The echo: the answer is the service's, whole.
        EXPECT_EQ(Member(result, "result", "other"), R"({"v":"kept"})") << row.action;
        EXPECT_FALSE(result.exists(staticstring("stale"))) << row.action;
        EXPECT_TRUE(TamberTest::logHas(std::string(row.action) + ".1 REST result=0")) << row.action;
        EXPECT_TRUE(TamberTest::logHas("Action=" + std::string(row.action) +
                                       ", ActionVersion=1, State=" + std::to_string(row.commandType)))
            << row.action;
    }
    EXPECT_EQ(rig->requestCount("/news"), fetches + 15);
}

TEST_F(NewsAdminRig, FailuresEmptyTheResultAndKeepTheCallersHeader)
{
    const struct {
        const char* name;
        std::string reply;
        int32_t result;
    } rows[] = {
        {"success", R"({"echo": "params"})", 0},
        {"refused by the service", R"({"echo": "params", "header": {"code": 7}})", -1},
        {"server error", R"({"status": 500, "json": {"header": {"code": 500}}})", -1},
        {"not json", R"({"status": 200, "body": "<html>"})", -1},
    };
    for (const auto& row : rows) {
        rig->script("\"/news\": " + row.reply);
        const Owned params = Parse(R"({"header": {"mine": true}, "params": {"id": "x"}})");
        Container result;
        const int32_t code = news->GetNewsItem(0, 5200, *params, result, nullptr);
        if (row.result == 0) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(Member(result, "result", "id"), R"({"v":"x"})");
        } else {
            EXPECT_LT(code, 0) << row.name;
            EXPECT_TRUE(result.empty()) << row.name << ": " << Json(result);
        }
        EXPECT_EQ(Json(*params), R"({"header":{"mine":true},"params":{"id":"x"}})") << row.name;
        // The service saw the SDK's header, not the caller's.
        const Owned sent = lastSent();
        EXPECT_EQ(Member(*sent, "header", "mine"), "<none>") << row.name;
        EXPECT_EQ(Member(*sent, "header", "action"), R"({"v":"news.newsItems.get"})") << row.name;
    }
    rig->script(R"("/news": {"echo": "params", "header": {"code": 3}})");
    Container result;
    Container params;
    EXPECT_EQ(news->DeleteConfig(0, 5201, params, result, nullptr), -1);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(params.empty());
    EXPECT_TRUE(TamberTest::logHas("configs.delete.1 REST result=-1"));
}

TEST_F(NewsAdminRig, OnlyReadinessAndTheNetworkAreChecked)
{
    ASSERT_FALSE(news->configAvailable());
    rig->script(R"("/news": {"echo": ""})");
    Container params;
    Container result;
    EXPECT_EQ(news->FindChannels(0, 5300, params, result, nullptr), 0);
    tamber::PortvaneClient* discovery = tamber::HeapSingleton<tamber::PortvaneClient>::getInstance();
    discovery->m_state = tamber::PortvaneClient::kStateBanned;
    result.insertI64(staticstring("untouched"), 1);
    EXPECT_EQ(news->FindChannels(0, 5301, params, result, nullptr), -107);
    discovery->m_state = tamber::PortvaneClient::kStateIdle;
    EXPECT_TRUE(result.exists(staticstring("untouched")));
    tamber::APIManager::GetInstance().clearEntriesForTests();
    EXPECT_EQ(news->FindChannels(0, 5302, params, result, nullptr), -111);
    EXPECT_TRUE(result.exists(staticstring("untouched")));
    EXPECT_TRUE(TamberTest::logHas("tamber::News::adminPassThrough: Calling API function without initializing News."));
    EXPECT_EQ(rig->requestCount("/news"), fetches + 1);
}

TEST_F(NewsAdminRig, AQueuedCallRunsOnTheCommandThread)
{
    rig->script(R"("/news": {"echo": "params"})");
    const Owned params = Parse(R"({"params": {"name": "General"}})");
    Container result;
    g_arrived = 0;
    EXPECT_EQ(news->CreateChannel(0x800000, 5400, *params, result, &Arrived), 101);
    ASSERT_TRUE(pumpUntil([] { return g_arrived.load() == 5400; }));
    EXPECT_EQ(g_result.load(), 0);
    EXPECT_EQ(Member(result, "result", "name"), R"({"v":"General"})");
    EXPECT_EQ(Json(*params), R"({"params":{"name":"General"}})");
    EXPECT_TRUE(TamberTest::logHas("News::adminPassThrough(00800000): Command 5400 Queued"));
    EXPECT_EQ(Member(*lastSent(), "header", "action"), R"({"v":"news.channels.create"})");
}

// A command that lost its parameters is dropped: no request, no result.
TEST_F(NewsAdminRig, AQueuedCallWithoutItsParamsGivesNoResult)
{
    g_calls = 0;
    Container results;
    const Owned without = Parse(R"({"other": {}})");
    EXPECT_EQ(news->runCommand(13, 5500, 0x800000, without.get(), &results, &Arrived), tamber::kThreadCommandUnhandled);
    TamberTest::captureAsserts();
    EXPECT_EQ(news->runCommand(13, 5501, 0x800000, nullptr, &results, &Arrived), tamber::kThreadCommandUnhandled);
    const auto asserts = TamberTest::assertExpressions();
    ASSERT_FALSE(asserts.empty());
    EXPECT_EQ(asserts.back(), "!params");
    EXPECT_FALSE(TamberTest::waitUntil(
        [] {
            int32_t command = 0;
            int32_t packed = 0;
            tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
            return g_calls.load() > 0;
        },
        100));
    EXPECT_EQ(rig->requestCount("/news"), fetches);
}

} // namespace NewsAdminTests
