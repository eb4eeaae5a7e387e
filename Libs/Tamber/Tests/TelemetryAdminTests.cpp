// The telemetry service's administration calls against the loopback service, whose handlers
// echo what they receive.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "ResponseLimit.h"
#include "JsonText.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"

namespace TelemetryAdminTests {

using tamber::Container;
using tamber::staticstring;
using tamber::Telemetry;
using Admin = tamber::Telemetry::Admin;

constexpr const char* kId = "0123456789abcdef01234567";
constexpr const char* kOverride = "fedcba9876543210fedcba98";
constexpr const char* kOwnAppId = "00112233445566778899aabbccddeeff";

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

// A member of an object as JSON, "(none)" when absent.
std::string MemberJson(Container& container, const char* key)
{
    Container::iterator found = container.find(staticstring(key));
    if (found == Container::end())
        return "(none)";
    Container* child = (*found)->isOfType(Container::Node::T_Container) ? (*found)->AsContainer() : nullptr;
    if (child != nullptr)
        return Json(*child);
    Container one;
    one.insertNode(staticstring("v"), &**found);
    return Json(one);
}

class TelemetryAdminRig : public ContentTest::ContentRig {
protected:
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        telemetry->deinit();
        telemetry->resetForTests();
        add(*telemetry, 0x103, "/telemetry");
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                              tamber::Utility::getTime() + 600);
        common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
        savedAppId = common->appPublicId;
        common->appPublicId = tamber::string(kOwnAppId);
    }
    void TearDown() override
    {
        if (rig != nullptr) {
            common->appPublicId = savedAppId;
            telemetry->resetForTests();
        }
        ContentRig::TearDown();
    }
    // The last body the service received.
    Owned lastSent()
    {
        const auto logged = rig->requests();
        return Parse(logged.empty() ? "{}" : logged.back().body);
    }
    void answer(const std::string& result, const std::string& header = "\"code\": 0")
    {
        rig->script("\"/telemetry\": {\"json\": {\"header\": {" + header + "}, \"result\": " + result + "}}");
    }

    Telemetry* telemetry = tamber::HeapSingleton<Telemetry>::getInstance();
    tamber::COMMON* common = nullptr;
    tamber::string savedAppId;
};

// Every call: its action, what it sends, what the caller's containers hold afterwards.
TEST_F(TelemetryAdminRig, EveryCallSendsItsMembersAndHandsTheEchoBack)
{
    using Call = std::function<int32_t(Telemetry&, Container & request, const tamber::string& id, Container& response)>;
    const auto create = [](int32_t (Telemetry::*f)(Container&, Container&, int32_t)) -> Call {
        return [f](Telemetry& t, Container& request, const tamber::string&, Container& response) {
            return (t.*f)(request, response, 6001);
        };
    };
    const auto byId = [](int32_t (Telemetry::*f)(const tamber::string&, Container&, int32_t)) -> Call {
        return [f](Telemetry& t, Container&, const tamber::string& id, Container& response) {
            return (t.*f)(id, response, 6001);
        };
    };
    const auto update = [](int32_t (Telemetry::*f)(const tamber::string&, Container&, int32_t)) -> Call {
        return [f](Telemetry& t, Container& request, const tamber::string& id, Container&) {
            return (t.*f)(id, request, 6001);
        };
    };
    enum class Sends { Values, Params, Criteria, SetAndParams, Nothing };
    const struct {
        Admin operation;
        Call call;
        const char* action;
        Sends sends;
        const char* idKey;
        bool writesAppId;
    } rows[] = {
        {Admin::CreateConfig, create(&Telemetry::createConfig), "configDefs.create", Sends::Values, "configDefId",
         true},
        {Admin::CreateEventDef, create(&Telemetry::createEventDef), "eventDefs.create", Sends::Values, "eventDefId",
         false},
        {Admin::CreateEventDefTemplate, create(&Telemetry::createEventDefTemplate), "eventDefTemplates.create",
         Sends::Values, "eventDefTemplateId", false},
        {Admin::CreateEventGroup, create(&Telemetry::createEventGroup), "eventDefGroups.create", Sends::Values,
         "eventGroupId", false},
        {Admin::DeleteConfig, byId(&Telemetry::deleteConfig), "configDefs.delete", Sends::Params, "configDefId", false},
        {Admin::DeleteEventDef, byId(&Telemetry::deleteEventDef), "eventDefs.delete", Sends::Params, "eventDefId",
         false},
        {Admin::DeleteEventDefTemplate, byId(&Telemetry::deleteEventDefTemplate), "eventDefTemplates.delete",
         Sends::Params, "eventDefTemplateId", false},
        {Admin::DeleteEventGroup, byId(&Telemetry::deleteEventGroup), "eventDefGroups.delete", Sends::Params,
         "eventGroupId", false},
        {Admin::FindConfigs, create(&Telemetry::findConfigs), "configDefs.find", Sends::Criteria, "configDefId", false},
        {Admin::FindEventDefs, create(&Telemetry::findEventDefs), "eventDefs.find", Sends::Criteria, "eventDefId",
         false},
        {Admin::FindEventDefTemplates, create(&Telemetry::findEventDefTemplates), "eventDefTemplates.find",
         Sends::Criteria, "eventDefTemplateId", false},
        {Admin::FindEventGroups, create(&Telemetry::findEventGroups), "eventDefGroups.find", Sends::Criteria,
         "eventGroupId", false},
        {Admin::GetConfig, byId(&Telemetry::getConfig), "configDefs.get", Sends::Params, "configDefId", false},
        {Admin::GetEventDef, byId(&Telemetry::getEventDef), "eventDefs.get", Sends::Params, "eventDefId", false},
        {Admin::GetEventDefTemplate, byId(&Telemetry::getEventDefTemplate), "eventDefTemplates.get", Sends::Params,
         "eventDefTemplateId", false},
        {Admin::GetEventGroup, byId(&Telemetry::getEventGroup), "eventDefGroups.get", Sends::Params, "eventGroupId",
         false},
        {Admin::UpdateConfig, update(&Telemetry::updateConfig), "configDefs.update", Sends::SetAndParams, "configDefId",
         true},
        {Admin::UpdateEventDef, update(&Telemetry::updateEventDef), "eventDefs.update", Sends::SetAndParams,
         "eventDefId", false},
        {Admin::UpdateEventDefTemplate, update(&Telemetry::updateEventDefTemplate), "eventDefTemplates.update",
         Sends::SetAndParams, "eventDefTemplateId", false},
        {Admin::UpdateEventGroup, update(&Telemetry::updateEventGroup), "eventDefGroups.update", Sends::SetAndParams,
         "eventGroupId", false},
        {Admin::GenerateConfig,
         [](Telemetry& t, Container&, const tamber::string&, Container& response) {
             return t.generateConfig(response, 6001);
         },
         "configs.generate", Sends::Nothing, "", false},
    };
    int32_t exchanges = 0;
    for (const auto& row : rows) {
        const Telemetry::AdminRow* tableRow = Telemetry::adminRow(row.operation);
        ASSERT_NE(tableRow, nullptr) << row.action;
        EXPECT_STREQ(tableRow->action, row.action);
        const char* echoed = row.sends == Sends::Params     ? "params"
                             : row.sends == Sends::Criteria ? "criteria"
                                                            : "values";
        rig->script(std::string("\"/telemetry\": {\"echo\": \"") + echoed + "\"}");
        // The find criteria come back as the answer's array: each element's id is checked.
        const Owned request =
            Parse(row.sends == Sends::Criteria ? std::string("[{\"") + row.idKey + "\": \"" + kId +
                                                     "\", \"appPublicId\": \"" + kOwnAppId + "\"}, {}]"
                                               : std::string(R"({"name": "n", "n": 2})"));
        const std::string requestBefore = Json(*request);
        Container response;
        response.insertI64(staticstring("mine"), 1);
        TamberTest::captureLog();
        EXPECT_EQ(row.call(*telemetry, *request, tamber::string(kId), response), 0) << row.action;
        // The envelope as logged before the REST layer puts the token in: selector 10.
        EXPECT_TRUE(TamberTest::logHas(std::string(tableRow->call) + ":Message")) << row.action;
        EXPECT_TRUE(TamberTest::logHas("\"tokenSelector\":10")) << row.action;
        ASSERT_EQ(rig->requestCount("/telemetry"), ++exchanges) << row.action;
        const Owned sent = lastSent();
        Container* header = nullptr;
        ASSERT_NE(sent->findContainer(staticstring("header"), header), Container::end());
        EXPECT_EQ(MemberJson(*header, "action"), std::string(R"({"v":"telemetry.)") + row.action + "\"}");
        EXPECT_EQ(MemberJson(*header, "actionVersion"), R"({"v":1})") << row.action;
        EXPECT_EQ(MemberJson(*header, "appContext"), R"({"v":6001})") << row.action;
        const std::string idParams = std::string("{\"") + row.idKey + "\":\"" + kId + "\"}";
        std::string expectedRequest = requestBefore;
        if (row.writesAppId)
            expectedRequest = std::string("{\"appPublicId\":\"") + kOwnAppId + "\"," + requestBefore.substr(1);
        switch (row.sends) {
        case Sends::Values:
            EXPECT_EQ(MemberJson(*sent, "values"), expectedRequest) << row.action;
            EXPECT_EQ(Json(response), expectedRequest) << row.action << ": the echo, unwrapped";
            break;
        case Sends::Criteria:
            EXPECT_EQ(MemberJson(*sent, "criteria"), requestBefore) << row.action;
            EXPECT_TRUE(response.isArray()) << row.action;
            EXPECT_EQ(Json(response), requestBefore) << row.action;
            break;
        case Sends::Params:
            EXPECT_EQ(MemberJson(*sent, "params"), idParams) << row.action;
            EXPECT_EQ(Json(response), idParams) << row.action;
            break;
        case Sends::SetAndParams:
            EXPECT_EQ(MemberJson(*sent, "values"), "{\"$set\":" + expectedRequest + "}") << row.action;
            EXPECT_EQ(MemberJson(*sent, "params"), idParams) << row.action;
            EXPECT_EQ(Json(response), R"({"mine":1})") << row.action << ": updates hand nothing back";
            break;
        case Sends::Nothing:
            EXPECT_EQ(MemberJson(*sent, "values"), "(none)");
            EXPECT_EQ(MemberJson(*sent, "criteria"), "(none)");
            // generateConfig hands the whole answer back.
            EXPECT_NE(MemberJson(response, "result"), "(none)");
            break;
        }
        EXPECT_EQ(Json(*request), expectedRequest) << row.action << ": the caller's container is its own again";
        EXPECT_EQ(request->m_parent, nullptr) << row.action;
    }
}

TEST_F(TelemetryAdminRig, TheAppIdWrittenIsTheOverrideOrTheSdksOwn)
{
    rig->script(R"("/telemetry": {"echo": "values"})");
    const struct {
        const char* override;
        const char* written;
    } rows[] = {{"", kOwnAppId}, {kOverride, kOverride}};
    for (const auto& row : rows) {
        if (*row.override != '\0')
            telemetry->setAppPublicId(row.override);
        else
            telemetry->clearAppPublicId();
        const std::string expected = std::string(R"({"v":")") + row.written + "\"}";
        Container definition;
        Container response;
        EXPECT_EQ(telemetry->createConfig(definition, response, 6100), 0);
        EXPECT_EQ(MemberJson(definition, "appPublicId"), expected) << "left in the caller's definition";
        Container changes;
        EXPECT_EQ(telemetry->updateConfig(tamber::string(kId), changes, 6101), 0);
        EXPECT_EQ(MemberJson(changes, "appPublicId"), expected);
        // No other call writes it.
        Container eventDef;
        EXPECT_EQ(telemetry->createEventDef(eventDef, response, 6102), 0);
        EXPECT_TRUE(eventDef.empty());
    }
}

// Lending a container moves it out of its parent; one that has a parent goes as a copy.
TEST_F(TelemetryAdminRig, ACallersContainerInsideAnotherStaysThere)
{
    rig->script(R"("/telemetry": {"echo": "criteria"})");
    const Owned outer = Parse(std::string(R"({"inner": [{"configDefId": ")") + kId + R"("}], "n": 1})");
    const std::string before = Json(*outer);
    Container* inner = nullptr;
    ASSERT_NE(outer->findContainer(staticstring("inner"), inner), Container::end());
    Container response;
    EXPECT_EQ(telemetry->findConfigs(*inner, response, 6150), 0);
    EXPECT_EQ(Json(*outer), before);
    EXPECT_EQ(inner->m_parent, outer.get());
    EXPECT_EQ(Json(response), Json(*inner));
}

TEST(TelemetryAdminChecks, IdsAreCheckedOnObjectsAndEachObjectOfAnArray)
{
    const std::string good = std::string("\"") + kId + "\"";
    const struct {
        std::string json;
        int32_t result;
    } rows[] = {
        {"{\"configDefId\": " + good + "}", 0},
        {R"({"configDefId": "XYZ"})", -102},
        {R"({"configDefId": 7})", -102},
        {R"({"other": "XYZ"})", 0},
        {"{}", 0},
        {"[{\"configDefId\": " + good + "}, {}, 7, \"XYZ\", [{\"configDefId\": \"XYZ\"}]]", 0},
        {"[{\"configDefId\": " + good + "}, {\"configDefId\": \"XYZ\"}]", -102},
        {"[]", 0},
    };
    for (const auto& row : rows) {
        const Owned container = Parse(row.json);
        EXPECT_EQ(Telemetry::_validateIds(*container, "configDefId"), row.result) << row.json;
    }
}

TEST(TelemetryAdminChecks, UnwrappingLeavesOnlyTheResult)
{
    const struct {
        const char* json;
        const char* left;
    } rows[] = {
        {R"({"header": {"code": 0}, "params": {"count": 1}, "result": {"a": 1, "b": [2]}})", R"({"a":1,"b":[2]})"},
        {R"({"header": {"code": 0}, "result": [{"a": 1}, 2]})", R"([{"a":1},2])"},
        {R"({"header": {"code": 0}, "result": {}})", "{}"},
        // Without a container result nothing changes.
        {R"({"header": {"code": 0}, "result": 3})", R"({"header":{"code":0},"result":3})"},
        {R"({"header": {"code": 0}})", R"({"header":{"code":0}})"},
    };
    for (const auto& row : rows) {
        const Owned response = Parse(row.json);
        Telemetry::_unwrapResult(*response);
        EXPECT_EQ(Json(*response), row.left) << row.json;
    }
}

TEST_F(TelemetryAdminRig, AnswersThatFailTheirChecksAreLeftAsReceived)
{
    const std::string good = std::string("\"") + kId + "\"";
    const struct {
        const char* name;
        std::function<int32_t(Container&)> call;
        std::string result;
        std::string header;
        int32_t expected;
        bool unwrapped;
    } rows[] = {
        {"find, one bad id",
         [&](Container& response) {
             Container criteria;
             return telemetry->findConfigs(criteria, response, 6200);
         },
         "[{\"configDefId\": \"XYZ\"}, {}]", "\"code\": 0", -102, false},
        {"find, ids missing or valid",
         [&](Container& response) {
             Container criteria;
             return telemetry->findConfigs(criteria, response, 6201);
         },
         "[{\"configDefId\": " + good + "}, {}]", "\"code\": 0", 0, true},
        {"get, a bad app id",
         [&](Container& response) { return telemetry->getEventDef(tamber::string(kId), response, 6202); },
         R"({"appPublicId": "0123"})", "\"code\": 0", -102, false},
        {"create, the app id is not checked",
         [&](Container& response) {
             Container definition;
             return telemetry->createEventDef(definition, response, 6203);
         },
         R"({"appPublicId": "0123"})", "\"code\": 0", 0, true},
        {"get, not found",
         [&](Container& response) { return telemetry->getConfig(tamber::string(kId), response, 6204); }, "{}",
         "\"code\": 5, \"detailedCode\": 10009", -100, false},
    };
    for (const auto& row : rows) {
        answer(row.result, row.header);
        Container response;
        EXPECT_EQ(row.call(response), row.expected) << row.name;
        EXPECT_EQ(response.exists(staticstring("header")), !row.unwrapped) << row.name << ": " << Json(response);
    }
    // The service's error stays in the response.
    answer("{}", "\"code\": 5, \"detailedCode\": 10009");
    Container response;
    EXPECT_EQ(telemetry->deleteEventGroup(tamber::string(kId), response, 6205), -100);
    EXPECT_EQ(tamber::ErrorCodes::getDetailCode(response), 10009);
    // No "result" at all.
    rig->script(R"("/telemetry": {"json": {"header": {"code": 0}}})");
    Container bare;
    EXPECT_EQ(telemetry->getConfig(tamber::string(kId), bare, 6206), -102);
    // An update's failure is the REST failure; its answer still reaches nobody.
    answer("{}", "\"code\": 5, \"detailedCode\": 10009");
    Container changes;
    EXPECT_EQ(telemetry->updateEventDef(tamber::string(kId), changes, 6207), -100);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TelemetryAdminRig, AGeneratedConfigurationIsAppliedAndAnswersZeroEvenWhenRefused)
{
    rig->script(
        "\"/telemetry\": {\"json\": " +
        TelemetryTest::answer("app", "{}", TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "Start"})")) + "}");
    Container response;
    EXPECT_EQ(telemetry->generateConfig(response, 6300), 0);
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0) << "the event is known now";
    // A configuration lacking its required members is refused; the call still answers 0 and
    // the one in force stays.
    rig->script(R"("/telemetry": {"json": {"header": {"code": 0}, "result": [{"configDefId": "c", "name": "x"}]}})");
    Container refused;
    EXPECT_EQ(telemetry->generateConfig(refused, 6301), 0);
    EXPECT_TRUE(TamberTest::logHas("a configuration lacks one of its required members"));
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);
    // A failed exchange is the REST failure.
    rig->script(R"("/telemetry": {"json": {"header": {"code": 5, "detailedCode": 10009}}})");
    EXPECT_EQ(telemetry->generateConfig(refused, 6302), -100);
}

// Hostile answers to one administration call of each service: a clear result, the caller's
// container as it came, and the configuration in force kept whenever the exchange failed.
// What the REST layer accepts the pass-throughs hand back; only telemetry checks its answers.
TEST_F(TelemetryAdminRig, HostileAnswersGiveClearResults)
{
    tamber::News* news = tamber::HeapSingleton<tamber::News>::getInstance();
    add(*news, tamber::News::kRow.dependencies, "/news");
    const std::string good =
        "{\"json\": " +
        TelemetryTest::answer("app", "{}", TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "Start"})")) + "}";
    // kFailed: any failure of the exchange.
    constexpr int32_t kFailed = -1;
    const struct {
        const char* name;
        std::string reply;
        int32_t telemetry;
        int32_t news;
    } rows[] = {
        {"result a string", R"({"json": {"header": {"code": 0}, "result": "text"}})", -102, 0},
        {"no result", R"({"json": {"header": {"code": 0}}})", -102, 0},
        {"an array", R"({"json": [1, 2]})", -102, 0},
        // A header that is no object is no answer: nothing of it is applied.
        {"header a number", R"({"json": {"header": 7, "result": {"a": 1}}})", kFailed, kFailed},
        {"deep",
         R"({"json": {"header": {"code": 0}, "result": )" + std::string(400, '[') + std::string(400, ']') + "}}", 0, 0},
        {"refused", R"({"json": {"header": {"code": 9}, "result": {"a": 1}}})", kFailed, kFailed},
        {"not json", R"({"body": "<html>nope</html>"})", kFailed, kFailed},
        {"empty body", R"({"body": ""})", kFailed, kFailed},
        {"http 500", R"({"status": 500, "json": {"header": {"code": 0}, "result": {}}})", kFailed, kFailed},
        {"cut at 1", R"({"json": {"header": {"code": 0}, "result": {"id": "x"}}, "cut_after": 1})", kFailed, kFailed},
        {"cut at 20", R"({"json": {"header": {"code": 0}, "result": {"id": "x"}}, "cut_after": 20})", kFailed, kFailed},
        {"cut at 40", R"({"json": {"header": {"code": 0}, "result": {"id": "x"}}, "cut_after": 40})", kFailed, kFailed},
        {"closed", R"({"close": true})", kFailed, kFailed},
        {"over the limit", TamberTest::kOverLimitReply, kFailed, kFailed},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        rig->script("\"/telemetry\": " + good);
        Container applied;
        ASSERT_EQ(telemetry->generateConfig(applied, 6400), 0);
        rig->script("\"/telemetry\": " + row.reply + ", \"/news\": " + row.reply);

        Container response;
        const int32_t got = telemetry->getConfig(tamber::string(kId), response, 6401);
        if (row.telemetry == kFailed) {
            EXPECT_LT(got, 0) << row.name;
        } else {
            EXPECT_EQ(got, row.telemetry) << row.name;
        }
        if (got != 0) {
            EXPECT_FALSE(response.exists(staticstring("result")) && !response.exists(staticstring("header")))
                << row.name << ": nothing unwrapped";
        }
        Container generated;
        const int32_t generatedResult = telemetry->generateConfig(generated, 6402);
        if (row.telemetry == kFailed) {
            EXPECT_LT(generatedResult, 0) << row.name;
            EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0)
                << row.name << ": the configuration in force stays";
        } else {
            EXPECT_EQ(generatedResult, 0) << row.name;
        }

        const Owned params = Parse(R"({"header": {"mine": true}, "params": {"channelId": "c1"}})");
        Container result;
        const int32_t code = news->GetChannel(0, 6403, *params, result, nullptr);
        if (row.news == kFailed) {
            EXPECT_LT(code, 0) << row.name;
            EXPECT_TRUE(result.empty()) << row.name << ": " << Json(result);
        } else {
            EXPECT_EQ(code, 0) << row.name;
        }
        EXPECT_EQ(Json(*params), R"({"header":{"mine":true},"params":{"channelId":"c1"}})") << row.name;
    }
}

} // namespace TelemetryAdminTests
