#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "Platform/Time.h"
#include "JsonText.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TokenStore.h"

namespace NewsApiTests {

using tamber::Container;
using tamber::News;
using tamber::staticstring;

// A multiple of every window width used here, so window starts read as now's offsets.
constexpr int64_t kBase = 1699999800;
constexpr int64_t kNow = kBase + 1000;
constexpr int32_t kRequest = 4100;

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

// Channel 0 is not time-sensitive, channel 1 is.
std::string configResult(int64_t frequency = 300, int64_t lookBackMax = 600, int64_t lookAheadMax = 0,
                         int64_t maxItems = 10)
{
    return R"({"onlineTtl": 60, "offlineTtl": 600, "cacheFrequency": )" + std::to_string(frequency) +
           R"(, "lookAheadMax": )" + std::to_string(lookAheadMax) + R"(, "lookBackMax": )" +
           std::to_string(lookBackMax) + R"(, "maxItems": )" + std::to_string(maxItems) +
           R"(, "channelMap": [{"name": "General", "channelId": "c-general"},
               {"name": "Events", "channelId": "c-events", "options": {"timeSensitive": true, "onlineTtl": 5}}]})";
}

std::string configReply(const std::string& result)
{
    return R"({"json": {"header": {"code": 0}, "result": )" + result + "}}";
}

// An item record with dates relative to now.
std::string item(const char* id, int64_t start, int64_t end, const char* options = nullptr,
                 const char* content = R"({"en-US": {"title": "t"}, "fr-FR": {"title": "f"}})")
{
    std::string text = std::string(R"({"itemId": ")") + id + R"(", "content": )" + content + R"(, "startDate": )" +
                       std::to_string(kNow + start) + R"(, "endDate": )" + std::to_string(kNow + end) +
                       R"(, "extra": 7)";
    if (options != nullptr)
        text += std::string(R"(, "options": )") + options;
    return text + "}";
}

std::string entry(const std::string& items, int32_t code = 0, int32_t detail = 0)
{
    return R"({"header": {"appContext": )" + std::to_string(kRequest) + R"(, "code": )" + std::to_string(code) +
           R"(, "detailedCode": )" + std::to_string(detail) + R"(}, "result": )" + items + "}";
}

std::string itemsReply(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& one : entries)
        list += (list.empty() ? "" : ", ") + one;
    return R"({"json": {"count": )" + std::to_string(entries.size()) + R"(, "responses": [)" + list + "]}}";
}

struct NewsRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        Platform::SetFixedTimeForTests(kNow);
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                              kNow + 600);
        telemetry->deinit();
        telemetry->resetForTests();
        add(*telemetry, tamber::dataServiceRow(tamber::TAMBER_API_Telemetry).dependencies, "/telemetry");
        add(*news, News::kRow.dependencies, "/news");
    }
    void TearDown() override
    {
        ContentRig::TearDown();
        if (telemetry != nullptr)
            telemetry->resetForTests();
        Platform::ClearFixedTimeForTests();
    }
    // Fetches the standard configuration (or the given one).
    int32_t configure(const std::string& result = configResult())
    {
        rig->script("\"/news\": [" + configReply(result) + "]");
        return news->getServerConfig(0, 4000, nullptr);
    }
    // The one items request's messages, from the server's log.
    Owned lastBatch()
    {
        const auto logged = rig->requests();
        return Parse(logged.empty() ? "{}" : logged.back().body);
    }
    static int32_t published()
    {
        const auto lines = TamberTest::capturedLines();
        return static_cast<int32_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("queueSimpleInternalEvent('NewsPublished'") != std::string::npos;
        }));
    }

    News* news = tamber::HeapSingleton<News>::getInstance();
    tamber::Telemetry* telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
};

int64_t intAt(Container& container, const char* key)
{
    int64_t value = -1;
    container.findI64(staticstring(key), value);
    return value;
}

TEST_F(NewsRig, TheServersConfigurationBecomesTheChannels)
{
    ASSERT_EQ(configure(), 0);
    ASSERT_TRUE(news->configAvailable());
    const News::Config& config = news->config();
    EXPECT_EQ(config.cacheFrequency, 300);
    EXPECT_EQ(config.maxItems, 10);
    ASSERT_EQ(config.channels.size(), 2u);
    EXPECT_STREQ(config.channels[0].channelId.c_str(), "c-general");
    EXPECT_FALSE(config.channels[0].timeSensitive);
    EXPECT_EQ(config.channels[0].onlineTtl, 60);
    EXPECT_EQ(config.channels[0].offlineTtl, 600);
    EXPECT_TRUE(config.channels[1].timeSensitive);
    EXPECT_EQ(config.channels[1].onlineTtl, 5);
    EXPECT_EQ(config.channels[1].offlineTtl, 600);
    EXPECT_NE(rig->requests().back().body.find("configs.generate"), std::string::npos);
}

// Each refused answer keeps the configuration fetched before it.
TEST_F(NewsRig, ARefusedConfigurationKeepsThePreviousOne)
{
    ASSERT_EQ(configure(), 0);
    const struct {
        const char* name;
        std::string reply;
        int32_t result;
    } rows[] = {
        {"empty channel map", configReply(R"({"onlineTtl": 1, "offlineTtl": 1, "cacheFrequency": 60,
            "lookAheadMax": 0, "lookBackMax": 0, "maxItems": 1, "channelMap": []})"),
         -102},
        {"channel without id", configReply(R"({"onlineTtl": 1, "offlineTtl": 1, "cacheFrequency": 60,
            "lookAheadMax": 0, "lookBackMax": 0, "maxItems": 1, "channelMap": [{"name": "x"}]})"),
         -102},
        {"mistyped width", configReply(R"({"onlineTtl": 1, "offlineTtl": 1, "cacheFrequency": "60",
            "lookAheadMax": 0, "lookBackMax": 0, "maxItems": 1, "channelMap": [{"name": "x", "channelId": "y"}]})"),
         -102},
        {"width 0", configReply(configResult(0)), -102},
        {"a billion windows", configReply(configResult(1, 0, 1000000000)), -102},
        {"negative look-back", configReply(configResult(300, -1)), -102},
        {"overflowing reach", configReply(configResult(300, 9223372036854775807LL, 10)), -102},
        {"no result", R"({"json": {"header": {"code": 0}}})", -102},
        {"service error", R"({"json": {"header": {"code": 5}, "result": {}}})", -1},
        {"not JSON", R"({"status": 200, "body": "{\"header\": {"})", -1},
        {"a channel that is a number", configReply(R"({"onlineTtl": 1, "offlineTtl": 1, "cacheFrequency": 60,
            "lookAheadMax": 0, "lookBackMax": 0, "maxItems": 1, "channelMap": [3]})"),
         -102},
    };
    for (const auto& row : rows) {
        rig->script("\"/news\": [" + row.reply + "]");
        EXPECT_EQ(news->getServerConfig(0, 4001, nullptr), row.result) << row.name;
        EXPECT_TRUE(news->configAvailable()) << row.name;
        EXPECT_EQ(news->config().cacheFrequency, 300) << row.name;
        EXPECT_EQ(news->config().channels.size(), 2u) << row.name;
    }
    EXPECT_TRUE(TamberTest::logHas("News: configuration refused: window width 0"));
}

TEST_F(NewsRig, CallsWaitForAConfigurationAndForTheNetwork)
{
    Container tags;
    tags.m_isArray = 1;
    Container result;
    ASSERT_FALSE(news->configAvailable());
    EXPECT_EQ(news->FindItems(kRequest, 0, 0, 1, 0, 0, 0, "en-US", tags, result, nullptr), -111);
    EXPECT_EQ(news->TriggerEvent(kRequest, 0, 0, "item", result, nullptr), -111);
    ASSERT_EQ(configure(), 0);
    tamber::PortvaneClient* discovery = tamber::HeapSingleton<tamber::PortvaneClient>::getInstance();
    discovery->m_state = tamber::PortvaneClient::kStateBanned;
    EXPECT_EQ(news->FindItems(kRequest, 0, 0, 1, 0, 0, 0, "en-US", tags, result, nullptr), -107);
    EXPECT_EQ(news->TriggerEvent(kRequest, 0, 0, "item", result, nullptr), -107);
    EXPECT_EQ(news->getServerConfig(0, 4002, nullptr), -107);
    discovery->m_state = tamber::PortvaneClient::kStateIdle;
    EXPECT_EQ(rig->requestCount("/news"), 1);
    // Taken down, the configuration no longer counts; its values stay until the object goes.
    EXPECT_EQ(news->getStatus(), 0);
    news->deinit();
    EXPECT_EQ(news->getStatus(), -2);
    EXPECT_FALSE(news->configAvailable());
    EXPECT_EQ(news->config().cacheFrequency, 300);
}

std::string g_endpoint;
tamber::string Endpoint(const tamber::string&)
{
    return g_endpoint.c_str();
}

// Only a full set of definitions outside pre-cache mode fetches, and then on the command thread.
TEST_F(NewsRig, ServiceDefinitionsFetchTheConfigurationOnTheCommandThread)
{
    rig->script("\"/news\": [" + configReply(configResult()) + "]");
    g_endpoint = url("/news");
    tamber::APIPluggable::setEndpointLookup(&Endpoint);
    news->onServiceDefsRetrieved(true);
    EXPECT_TRUE(news->m_restUrl.empty());
    tamber::COMMON* common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
    common->precacheMode = 1;
    news->onServiceDefsRetrieved(false);
    common->precacheMode = 0;
    EXPECT_STREQ(news->m_restUrl.c_str(), g_endpoint.c_str());
    EXPECT_EQ(rig->requestCount("/news"), 0);
    EXPECT_FALSE(news->configAvailable());

    news->onServiceDefsRetrieved(false);
    EXPECT_TRUE(TamberTest::waitUntil([&] { return news->configAvailable(); }));
    EXPECT_EQ(rig->requestCount("/news"), 1);
    EXPECT_TRUE(TamberTest::logHas("News::getServerConfig(08800000): Command "));
    tamber::APIPluggable::setEndpointLookup(nullptr);
    tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
    EXPECT_TRUE(TamberTest::waitUntil([&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand(); }));
}

TEST_F(NewsRig, InvalidParametersAreRefusedBeforeAnyRequest)
{
    ASSERT_EQ(configure(), 0);
    const struct {
        const char* name;
        const char* locale;
        int32_t channel;
        int32_t start;
        int32_t count;
    } rows[] = {
        {"one-letter locale", "e", 0, 0, 1},     {"channel past the end", "en-US", 2, 0, 1},
        {"negative channel", "en-US", -1, 0, 1}, {"start at maxItems", "en-US", 0, 10, 1},
        {"negative start", "en-US", 0, -1, 1},   {"count 0", "en-US", 0, 0, 0},
    };
    for (const auto& row : rows) {
        Container tags;
        Container result;
        EXPECT_EQ(
            news->FindItems(kRequest, 0, row.start, row.count, 0, row.channel, 0, row.locale, tags, result, nullptr),
            -103)
            << row.name;
        EXPECT_EQ(tamber::ErrorCodes::getCode(result), -3000) << row.name;
        EXPECT_EQ(tamber::ErrorCodes::getDetailCode(result), -3002) << row.name;
        tamber::string line;
        result.Get(staticstring("header")).AsContainer()->findString(staticstring("debugLine"), line);
        EXPECT_STREQ(line.c_str(), "549") << row.name;
    }
    EXPECT_EQ(rig->requestCount("/news"), 1);
}

// now 1000 (past the base), width 300, look-back up to 450, look-ahead 400.
TEST_F(NewsRig, WindowsAndTagsAreSentInOneBatch)
{
    ASSERT_EQ(configure(configResult(300, 450, 400)), 0);
    const struct {
        const char* name;
        int64_t lookBack;
        const char* tags;
        std::vector<int64_t> starts;
        const char* sentTags;
    } rows[] = {
        {"the example", 450, R"(["B", "a", 3])", {300, 600, 900, 1200}, R"(["a","b"])"},
        {"negative look-back", -20, "[]", {900, 1200}, nullptr},
        {"look-back past the maximum", 5000, "[]", {300, 600, 900, 1200}, nullptr},
        {"tags as an object", 0, R"({"x": "y"})", {900, 1200}, nullptr},
    };
    for (const auto& row : rows) {
        std::vector<std::string> empties(row.starts.size(), entry("[]"));
        rig->script("\"/news\": [" + itemsReply(empties) + "]");
        const Owned tags = Parse(row.tags);
        Container result;
        EXPECT_EQ(news->FindItems(kRequest, 0, 0, 3, row.lookBack, 0, 4, "en-US", *tags, result, nullptr), -100)
            << row.name;
        const Owned batch = lastBatch();
        EXPECT_EQ(intAt(*batch, "count"), static_cast<int64_t>(row.starts.size())) << row.name;
        Container* requests = nullptr;
        batch->findContainer(staticstring("requests"), requests);
        ASSERT_NE(requests, nullptr) << row.name;
        ASSERT_EQ(requests->size(), row.starts.size()) << row.name;
        for (uint32_t i = 0; i < row.starts.size(); ++i) {
            Container& message = *requests->at(i).AsContainer();
            Container& params = *message.Get(staticstring("params")).AsContainer();
            EXPECT_EQ(intAt(params, "windowBegin"), kBase + row.starts[i]) << row.name << " " << i;
            EXPECT_EQ(intAt(params, "windowEnd"), kBase + row.starts[i] + 299) << row.name << " " << i;
            EXPECT_EQ(intAt(params, "contentType"), 4);
            tamber::string channel;
            params.findString(staticstring("channelId"), channel);
            EXPECT_STREQ(channel.c_str(), "c-general");
            Container* sent = nullptr;
            params.findContainer(staticstring("tags"), sent);
            if (row.sentTags == nullptr) {
                EXPECT_EQ(sent, nullptr) << row.name;
            } else {
                ASSERT_NE(sent, nullptr) << row.name;
                EXPECT_EQ(Json(*sent), row.sentTags) << row.name;
            }
        }
        EXPECT_NE(rig->requests().back().body.find("items.find"), std::string::npos);
    }
}

TEST_F(NewsRig, CountIsCutToThePositionsLeft)
{
    ASSERT_EQ(configure(configResult(300, 600, 0, 3)), 0);
    rig->script(
        "\"/news\": [" +
        itemsReply({entry("[" + item("a", -50, 50) + ", " + item("b", -50, 50) + ", " + item("c", -50, 50) + "]")}) +
        "]");
    Container tags;
    Container result;
    ASSERT_EQ(news->FindItems(kRequest, 0, 1, 50, 0, 0, 0, "en-US", tags, result, nullptr), 0);
    Container& params = *result.Get(staticstring("params")).AsContainer();
    EXPECT_EQ(intAt(params, "count"), 2);
    bool more = true;
    params.findBool(staticstring("hasMore"), more);
    EXPECT_FALSE(more);
}

// The windows of one call: a look-back of 200 or less reaches one or two windows of 300.
TEST_F(NewsRig, TheWalkFiltersDropsDuplicatesAndPages)
{
    ASSERT_EQ(configure(), 0);
    const std::string fresh = item("a", -100, 100);
    const struct {
        const char* name;
        int64_t lookBack;
        int32_t channel;
        int32_t start;
        int32_t count;
        std::vector<std::string> windows;
        int32_t result;
        std::vector<std::string> ids;
        bool hasMore;
    } rows[] = {
        {"ended 10 s ago, look-back 60", 60, 0, 0, 5, {"[" + item("a", -100, -10) + "]"}, 0, {"a"}, false},
        {"ended 10 s ago, look-back 0", 0, 0, 0, 5, {"[" + item("a", -100, -10) + "]"}, -100, {}, false},
        {"ended, time-sensitive item",
         60,
         0,
         0,
         5,
         {"[" + item("a", -100, -10, R"({"timeSensitive": true})") + "]"},
         -100,
         {},
         false},
        {"ended, time-sensitive channel", 60, 1, 0, 5, {"[" + item("a", -100, -10) + "]"}, -100, {}, false},
        {"the item's own setting first",
         60,
         1,
         0,
         5,
         {"[" + item("a", -100, -10, R"({"timeSensitive": false})") + "]"},
         0,
         {"a"},
         false},
        {"ends exactly now", 0, 1, 0, 5, {"[" + item("a", -100, 0) + "]"}, 0, {"a"}, false},
        {"ended before the look-back", 60, 0, 0, 5, {"[" + item("a", -100, -61) + "]"}, -100, {}, false},
        {"starts later", 0, 0, 0, 5, {"[" + item("a", 5, 100) + "]"}, -100, {}, false},
        {"locale missing", 0, 0, 0, 5, {"[" + item("a", -5, 100, nullptr, R"({"fr-FR": {}})") + "]"}, -100, {}, false},
        {"locale not an object",
         0,
         0,
         0,
         5,
         {"[" + item("a", -5, 100, nullptr, R"({"en-US": 3})") + "]"},
         -100,
         {},
         false},
        {"duplicates across windows",
         200,
         0,
         0,
         5,
         {"[" + fresh + ", " + item("b", -5, 5) + "]", "[" + item("b", -5, 5) + ", " + fresh + "]"},
         0,
         {"a", "b"},
         false},
        {"passed-over items are not remembered",
         200,
         0,
         1,
         5,
         {"[" + fresh + ", " + item("b", -5, 5) + "]", "[" + fresh + ", " + item("c", -5, 5) + "]"},
         0,
         {"b", "a", "c"},
         false},
        {"count 2 of three",
         0,
         0,
         0,
         2,
         {"[" + fresh + ", " + item("b", -5, 5) + ", " + item("c", -5, 5) + "]"},
         0,
         {"a", "b"},
         true},
        {"count 2 of two", 0, 0, 0, 2, {"[" + fresh + ", " + item("b", -5, 5) + "]"}, 0, {"a", "b"}, false},
        // The batch counts the empty window's answer as failed: a partial success.
        {"an empty window", 200, 0, 0, 5, {entry("[]", 10000, 10009), "[" + fresh + "]"}, 105, {"a"}, false},
        {"another detail", 200, 0, 0, 5, {entry("[]", 10000, 5), "[" + fresh + "]"}, -102, {}, false},
        {"a real start date",
         0,
         0,
         0,
         5,
         {R"([{"itemId": "a", "content": {}, "startDate": 1.5, "endDate": 2}])"},
         -102,
         {},
         false},
        {"an item that is a number", 0, 0, 0, 5, {"[" + fresh + ", 4]"}, -102, {}, false},
        {"result not an array", 0, 0, 0, 5, {R"({"a": 1})"}, -102, {}, false},
        {"the only entry a text", 0, 0, 0, 5, {R"("x")"}, -1, {}, false},
    };
    for (const auto& row : rows) {
        std::vector<std::string> entries;
        for (const std::string& window : row.windows)
            entries.push_back(window.rfind("{\"header\"", 0) == 0 || window[0] == '"' ? window : entry(window));
        rig->script("\"/news\": [" + itemsReply(entries) + "]");
        Container tags;
        Container result;
        const int32_t before = published();
        EXPECT_EQ(news->FindItems(kRequest, 0, row.start, row.count, row.lookBack, row.channel, 0, "en-US", tags,
                                  result, nullptr),
                  row.result)
            << row.name;
        EXPECT_EQ(intAt(*lastBatch(), "count"), static_cast<int64_t>(row.windows.size())) << row.name;
        if (row.result < 0) {
            EXPECT_TRUE(result.empty()) << row.name << ": " << Json(result);
            continue;
        }
        Container* handed = nullptr;
        ASSERT_NE(result.findContainer(staticstring("result"), handed), Container::end()) << row.name;
        std::vector<std::string> ids;
        for (auto it = handed->begin(); it != Container::end(); ++it) {
            Container& one = *(*it)->AsContainer();
            tamber::string id;
            one.findString(staticstring("itemId"), id);
            ids.push_back(id.c_str());
            EXPECT_FALSE(one.exists(staticstring("options"))) << row.name;
            EXPECT_EQ(intAt(one, "extra"), 7) << row.name;
            EXPECT_EQ(Json(*one.Get(staticstring("content")).AsContainer()), R"({"en-US":{"title":"t"}})") << row.name;
        }
        EXPECT_EQ(ids, row.ids) << row.name;
        Container& params = *result.Get(staticstring("params")).AsContainer();
        EXPECT_EQ(intAt(params, "count"), static_cast<int64_t>(row.ids.size())) << row.name;
        bool more = !row.hasMore;
        params.findBool(staticstring("hasMore"), more);
        EXPECT_EQ(more, row.hasMore) << row.name;
        EXPECT_EQ(published() - before, static_cast<int32_t>(row.ids.size())) << row.name;
    }
}

TEST_F(NewsRig, AnAnswerShortOfTheWindowsIsRefused)
{
    ASSERT_EQ(configure(), 0);
    const std::string fresh = item("a", -100, 100);
    const char* const replies[] = {
        R"({"json": {"count": 1, "responses": [)",
        R"({"json": {"count": 3, "responses": [)",
    };
    const std::string one = entry("[" + fresh + "]");
    const std::string bodies[] = {
        std::string(replies[0]) + one + "]}}", std::string(replies[1]) + one + ", " + one + ", " + one + "]}}",
        R"({"json": {"count": 2, "responses": {"a": 1}}})", R"({"status": 200, "body": "not json"})",
        R"({"status": 200, "body": ")" + std::string(4000, '[') + R"("})"};
    for (const std::string& body : bodies) {
        rig->script("\"/news\": [" + body + "]");
        Container tags;
        Container result;
        EXPECT_LT(news->FindItems(kRequest, 0, 0, 5, 200, 0, 0, "en-US", tags, result, nullptr), 0) << body;
        EXPECT_TRUE(result.empty()) << body << ": " << Json(result);
    }
    EXPECT_EQ(published(), 0);
}

// With a definition for it, each handed-out item is filed once in the telemetry buffer.
TEST_F(NewsRig, HandedOutItemsReachTheTelemetryBuffer)
{
    ASSERT_EQ(configure(), 0);
    Container definitions;
    ASSERT_TRUE(definitions.parseJson(
        TelemetryTest::answer("app", "{}", TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "NewsPublished"})"))
            .c_str()));
    ASSERT_EQ(telemetry->_processServerConfig(definitions), 0);
    rig->script(
        "\"/news\": [" +
        itemsReply({entry("[" + item("a", -5, 5) + ", " + item("b", -5, 5) + ", " + item("late", 5, 9) + "]")}) + "]");
    Container tags;
    Container result;
    ASSERT_EQ(news->FindItems(kRequest, 0, 0, 5, 0, 0, 0, "en-US", tags, result, nullptr), 0);
    const auto filedJson = [&] {
        std::string all;
        tamber::ScopedLock hold(telemetry->lock());
        for (const auto& [session, byPriority] : telemetry->buffer(0).m_queue)
            for (const auto& [priority, events] : byPriority)
                for (const auto& one : events)
                    all += Json(*one.m_event) + "\n";
        return all;
    };
    ASSERT_TRUE(TamberTest::waitUntil([&] {
        tamber::ScopedLock hold(telemetry->lock());
        return telemetry->buffer(0).m_queuedCount == 2;
    })) << filedJson();
    const std::string filed = filedJson();
    EXPECT_NE(filed.find("\"itemId\":\"a\""), std::string::npos) << filed;
    EXPECT_NE(filed.find("\"itemId\":\"b\""), std::string::npos) << filed;
    EXPECT_EQ(filed.find("late"), std::string::npos) << filed;
}

std::atomic<int32_t> g_arrived{0};
std::atomic<int32_t> g_result{0};
void Arrived(int32_t requestId, int32_t packed, void*)
{
    g_result = (packed << 8) >> 8;
    g_arrived = requestId;
}

// A long window answer is walked only as far as the page needs.
TEST_F(NewsRig, ALongAnswerIsWalkedToThePageOnly)
{
    ASSERT_EQ(configure(), 0);
    std::string items = "[";
    for (int i = 0; i < 3000; ++i)
        items += (i == 0 ? "" : ", ") + item(("n" + std::to_string(i)).c_str(), -5, 5);
    rig->script("\"/news\": [" + itemsReply({entry(items + "]")}) + "]");
    Container tags;
    Container result;
    ASSERT_EQ(news->FindItems(kRequest, 0, 3, 2, 0, 0, 0, "en-US", tags, result, nullptr), 0);
    Container& params = *result.Get(staticstring("params")).AsContainer();
    EXPECT_EQ(intAt(params, "count"), 2);
    bool more = false;
    params.findBool(staticstring("hasMore"), more);
    EXPECT_TRUE(more);
    EXPECT_EQ(published(), 2);
}

TEST_F(NewsRig, AQueuedCallRunsOnTheCommandThread)
{
    ASSERT_EQ(configure(), 0);
    rig->script("\"/news\": [" + itemsReply({entry("[" + item("a", -5, 5) + "]")}) + "]");
    const Owned tags = Parse(R"(["X"])");
    Container result;
    g_arrived = 0;
    EXPECT_EQ(news->FindItems(kRequest, 0x800000, 0, 1, 0, 0, 0, "en-US", *tags, result, &Arrived), 101);
    ASSERT_TRUE(pumpUntil([] { return g_arrived.load() == kRequest; }));
    EXPECT_EQ(g_result.load(), 0);
    EXPECT_EQ(Json(*tags), R"(["X"])");
    EXPECT_NE(rig->requests().back().body.find("\"tags\":[\"x\"]"), std::string::npos) << rig->requests().back().body;
    EXPECT_TRUE(TamberTest::logHas("News::FindItems(00800000): Command 4100 Queued"));
}

TEST_F(NewsRig, TriggerEventReportsAnItemRead)
{
    ASSERT_EQ(configure(), 0);
    const struct {
        int32_t type;
        const char* id;
        int32_t result;
    } rows[] = {{0, "item-1", 0}, {1, "item-1", -103}, {-1, "item-1", -103}, {0, "", -103}};
    for (const auto& row : rows) {
        Container result;
        EXPECT_EQ(news->TriggerEvent(kRequest, 0, row.type, row.id, result, nullptr), row.result) << row.type;
        if (row.result == -103) {
            tamber::string line;
            result.Get(staticstring("header")).AsContainer()->findString(staticstring("debugLine"), line);
            EXPECT_STREQ(line.c_str(), "993");
        } else {
            EXPECT_TRUE(result.empty());
        }
    }
    EXPECT_TRUE(TamberTest::logHas("News::TriggerEvent: Queuing telemetry event NewsRead (itemId=item-1)"));
    // Telemetry gone: the event is refused.
    telemetry->deinit();
    Container result;
    EXPECT_EQ(news->TriggerEvent(kRequest, 0, 0, "item-2", result, nullptr), -1);
    EXPECT_TRUE(TamberTest::logHas("News::TriggerEvent: Failed to queue telemetry event NewsRead"));
}

} // namespace NewsApiTests
