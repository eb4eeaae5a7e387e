#include "Tamber/API/Storage/StorageAPI.h"

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "JsonText.h"
#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/Message.h"

namespace StorageTests {

using tamber::Container;
using tamber::staticstring;
using tamber::StorageAPI;

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

TEST(StorageActions, EveryEntityAndOperationPairNamesItsAction)
{
    const char* const entities[] = {"config", "group", "dataset", "item"};
    const char* const operations[] = {"create", "get", "update", "delete", "find", "getIdByName"};
    for (int32_t entity = 0; entity < 4; ++entity)
        for (int32_t operation = 0; operation < 6; ++operation) {
            const std::string expected = std::string(entities[entity]) + "." +
                                         (entity == 3 && operation == 0 ? "insert" : operations[operation]);
            EXPECT_STREQ(StorageAPI::actionOf(entity, operation).c_str(), expected.c_str());
        }
    for (const auto& [entity, operation] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 6}})
        EXPECT_TRUE(StorageAPI::actionOf(entity, operation).empty()) << entity << "/" << operation;
}

TEST(StorageShape, EachOperationNeedsItsParts)
{
    const struct {
        const char* answer;
        int32_t operation;
        bool passes;
    } rows[] = {
        {R"({"header": {"code": 0}, "result": {"a": 1}})", 1, true},
        {R"({"header": {"code": 0}, "result": {}})", 1, false},
        {R"({"header": {}, "result": {"a": 1}})", 1, false},
        {R"({"result": {"a": 1}})", 2, false},
        {R"({"header": {"code": 0}, "result": 3})", 1, false},
        {R"({"header": {"code": 0}, "result": {}, "params": {"count": 0}})", 4, true},
        {R"({"header": {"code": 0}, "result": [], "params": {"count": 0}})", 4, true},
        {R"({"header": {"code": 0}, "result": {}, "params": {"x": 0}})", 4, false},
        {R"({"header": {"code": 0}, "result": {}})", 4, false},
        {R"({})", 0, false},
    };
    for (const auto& row : rows) {
        const Owned answer = Parse(row.answer);
        EXPECT_EQ(StorageAPI::hasExpectedShape(*answer, row.operation), row.passes) << row.answer;
    }
}

struct StorageRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig != nullptr)
            add(*storage, StorageAPI::kRow.dependencies, "/storage");
    }
    StorageAPI* storage = tamber::HeapSingleton<StorageAPI>::getInstance();
};

TEST_F(StorageRig, RequestsCarryTheHeaderOnlyForTheExchange)
{
    const struct {
        const char* name;
        const char* request;
        int32_t entity;
        int32_t operation;
        std::string reply;
        int32_t result;
        const char* action;
    } rows[] = {
        {"get", R"({"params": {"id": "x"}})", 0, 1, ContentTest::reply(R"({"id": "x"})"), 0, "config.get"},
        {"item insert", R"({"params": {}})", 3, 0, ContentTest::reply(R"({"id": "y"})"), 0, "item.insert"},
        {"find, none", R"({"params": {}})", 2, 4,
         R"({"json": {"header": {"code": 0}, "params": {"count": 0}, "result": {}}})", 0, "dataset.find"},
        {"get, empty", R"({"params": {}})", 1, 1, ContentTest::reply("{}"), -102, "group.get"},
        {"caller's own header", R"({"header": {"mine": 1}, "params": {}})", 0, 0, ContentTest::reply(R"({"a": 1})"), 0,
         "config.create"},
        {"schema", R"({"params": {}})", 0, 2, ContentTest::reply("{}", R"("code": 5, "detailedCode": 12001)"), -4,
         "config.update"},
        {"values", R"({"params": {}})", 0, 2, ContentTest::reply("{}", R"("code": 5, "detailedCode": 12002)"), -3,
         "config.update"},
        {"constraint", R"({"params": {}})", 0, 3, ContentTest::reply("{}", R"("code": 5, "detailedCode": 12003)"), -2,
         "config.delete"},
        {"resolver", R"({"params": {}})", 0, 5, ContentTest::reply("{}", R"("code": 5, "detailedCode": 12004)"), -5,
         "config.getIdByName"},
        {"not json", R"({"params": {}})", 0, 1, R"({"status": 200, "body": "not json"})", -1, "config.get"},
    };
    int32_t sent = 0;
    for (const auto& row : rows) {
        rig->script("\"/storage\": " + row.reply);
        const Owned request = Parse(row.request);
        const std::string before = Json(*request);
        Container results;
        const int32_t result =
            storage->_processStorageRequest(2001, 0, row.entity, row.operation, request.get(), results, nullptr);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(Json(*request), before) << row.name << ": the caller's request leaves as it came";
        if (result != 0) {
            EXPECT_TRUE(results.empty()) << row.name << ": ";
        }
        ASSERT_EQ(rig->requestCount("/storage"), ++sent) << row.name;
        const std::string body = rig->requests().back().body;
        EXPECT_NE(body.find(std::string("\"storage.") + row.action + "\""), std::string::npos) << body;
        if (row.result <= -2 && row.result >= -5) {
            EXPECT_TRUE(TamberTest::logHas("StorageAPI: Failed with Server Error 5 and Detail Error")) << row.name;
        }
    }
}

TEST_F(StorageRig, TypesOutOfRangeAreRefusedBeforeAnyRequest)
{
    for (const auto& [entity, operation] : {std::pair{-1, 0}, {4, 1}, {0, -1}, {2, 6}}) {
        const Owned request = Parse(R"({"params": {}})");
        Container results;
        EXPECT_EQ(storage->_processStorageRequest(2002, 0, entity, operation, request.get(), results, nullptr), -103);
        EXPECT_EQ(tamber::ErrorCodes::getCode(results), -3000);
        EXPECT_EQ(Json(*request), R"({"params":{}})");
    }
    Container results;
    EXPECT_EQ(storage->_processStorageRequest(2003, 0, 0, 1, nullptr, results, nullptr), -103);
    EXPECT_EQ(rig->requestCount("/storage"), 0);
}

// Hostile answers end in a clear failure with nothing of them handed back.
TEST_F(StorageRig, HostileAnswersFailCleanly)
{
    const char* const replies[] = {
        R"({"json": [1, 2]})",
        R"({"json": {"header": 7, "result": {"a": 1}}})",
        R"({"json": {"header": {"code": 0}, "result": "text"}})",
        R"({"status": 200, "body": "{\"header\": {\"code\": 0}, \"result\": {\"a\""})",
        R"({"json": {"header": {"code": "5", "detailedCode": 12001}, "result": {}}})",
    };
    for (const char* reply : replies) {
        rig->script(std::string("\"/storage\": ") + reply);
        const Owned request = Parse(R"({"header": {"mine": true}, "params": {"id": "x"}})");
        Container results;
        EXPECT_LT(storage->_processStorageRequest(2005, 0, 1, 1, request.get(), results, nullptr), 0) << reply;
        EXPECT_TRUE(results.empty() || !results.exists(staticstring("result"))) << reply << ": " << Json(results);
        EXPECT_EQ(Json(*request), R"({"header":{"mine":true},"params":{"id":"x"}})") << reply;
    }
}

// Two buffered requests: one answered, one with a context that matches nothing.
TEST_F(StorageRig, ACoalescedBatchReportsPartialSuccess)
{
    const auto batchOf = [] {
        auto made = std::make_unique<Container>();
        Container* list = Container::create();
        for (int i = 0; i < 2; ++i) {
            tamber::Message one("storage", "item.get", 1, 3001 + i);
            one.setTokenSelector(10);
            one.params()->insertI64(staticstring("id"), i + 1);
            list->pushBackContainer(Container::createCopy(one));
        }
        made->insert(staticstring("requests"), list);
        made->insertI64(staticstring("count"), 2);
        return made;
    };
    const auto entry = [](int context) {
        return "{\"header\": {\"appContext\": " + std::to_string(context) + ", \"code\": 0}, \"result\": {}}";
    };
    rig->script("\"/storage\": [{\"json\": {\"count\": 2, \"responses\": [" + entry(3001) + ", " + entry(3001) +
                "]}}, {\"json\": {\"count\": 2, \"responses\": [" + entry(3001) + ", " + entry(3002) + "]}}]");
    // Batched requests need a token to send.
    tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                          tamber::Utility::getTime() + 600);
    Container results;
    EXPECT_EQ(storage->_flushStorageRequestBuffer(3000, 0, batchOf().get(), results, nullptr), 105);
    Container again;
    EXPECT_EQ(storage->_flushStorageRequestBuffer(3003, 0, batchOf().get(), again, nullptr), 0);
    EXPECT_EQ(storage->_flushStorageRequestBuffer(3004, 0, nullptr, again, nullptr), -103);
    EXPECT_EQ(rig->requestCount("/storage"), 2);
}

std::atomic<int32_t> g_arrived{0};
void Arrived(int32_t requestId, int32_t, void*)
{
    g_arrived = requestId;
}

TEST_F(StorageRig, AQueuedRequestLeavesTheCallersContainerAlone)
{
    rig->script("\"/storage\": " + ContentTest::reply(R"({"id": "x"})"));
    const Owned request = Parse(R"({"params": {"id": "x"}})");
    Container results;
    g_arrived = 0;
    EXPECT_EQ(storage->_processStorageRequest(2004, 0x800000, 0, 1, request.get(), results, &Arrived), 101);
    ASSERT_TRUE(pumpUntil([] { return g_arrived.load() == 2004; }));
    EXPECT_EQ(Json(*request), R"({"params":{"id":"x"}})");
    EXPECT_EQ(rig->requestCount("/storage"), 1);
    EXPECT_TRUE(TamberTest::logHas("Storage::_processStorageRequest:config.get(00800000): Command 2004 Queued"));
}

} // namespace StorageTests
