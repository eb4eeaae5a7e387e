// The telemetry family of the C interface: events filed in the real buffers, flushes reaching
// telemetry's flush, the request ids taken, the results converted, and the records freed whole.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "TelemetryRig.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"

namespace CTelemetryTests {

using tamber::Container;
using tamber::DispatchCommand;
using tamber::Telemetry;

// Fixture for the calls that need no service. Every test starts with the same request id, so the
// ids handed out can be compared as exact numbers.
class CTelemetry : public TelemetryTest::TelemetryRig {
protected:
    void SetUp() override
    {
        TelemetryTest::TelemetryRig::SetUp();
        // The counter is set after the base set-up, so the first call of a test that takes an id
        // gets 5000, the next 5001 and so on.
        tamber::Context::GetInstance().setNextId(5000);
    }
    void TearDown() override { TelemetryTest::TelemetryRig::TearDown(); }
    // Counts the entries of one session in buffer 0 under the key -1, the place the first test
    // also reads directly through m_queue.
    size_t filedTurns(const char* session) { return filed(0, session, -1); }
};

TEST_F(CTelemetry, QueuedEventsAreFiledAsCopiesUnderTheirSession)
{
    // The applied answer has to name TurnEnded before it can be queued: the same event renamed to
    // "Unknown" is answered with -4 at the end of this test.
    ASSERT_EQ(apply(TelemetryTest::answer("app", "{}",
                                          TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "TurnEnded"})"))),
              0);
    uint32_t requestId = 0;
    // A null event is refused before the id counter is touched, so the next accepted call still
    // gets 5000.
    EXPECT_EQ(Telemetry_QueueEvent(3, nullptr, &requestId, "x"), TELEMETRY_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(requestId, 0u) << "no id is taken for a refused call";

    void* event = Container_Create();
    ASSERT_EQ(Container_SetString(event, "eventName", "TurnEnded"), 0);
    EXPECT_EQ(Telemetry_QueueEvent(0x40004, event, &requestId, "s1"), TELEMETRY_SUCCESS);
    EXPECT_EQ(requestId, 5000u);
    // A null id pointer only means that the caller doesn't want the number. The call still uses up
    // 5001, which is why the plain call below reports 5002. The null session files the event under
    // "BEST".
    EXPECT_EQ(Telemetry_QueueEvent(1, event, nullptr, nullptr), TELEMETRY_SUCCESS);
    EXPECT_EQ(Telemetry_QueueEventPlain(2, event, &requestId), TELEMETRY_SUCCESS);
    EXPECT_EQ(requestId, 5002u);
    EXPECT_EQ(filedTurns("s1"), 1u);
    // Two entries: the call with a null session and the plain call, which has no session parameter
    // at all.
    EXPECT_EQ(filedTurns("BEST"), 2u);
    {
        // The test reads the live queue here, so it holds telemetry's lock for as long as it uses
        // pointers into it. The block ends before the next queue call, so the lock isn't held
        // across it.
        tamber::ScopedLock hold(telemetry->lock());
        // The path is session, then key -1, then the first entry. That entry's m_event is a
        // wrapper, and the event itself sits in it under "eventData".
        Container* wrapper = telemetry->buffer(0).m_queue[tamber::string("BEST")][-1][0].m_event;
        Container* data = nullptr;
        wrapper->findContainer(tamber::staticstring::literal("eventData"), data);
        EXPECT_NE(data, event) << "the buffer holds its own copy";
    }
    // The caller may change its container after queueing, because the filed entries are copies.
    ASSERT_EQ(Container_SetString(event, "eventName", "Unknown"), 0);
    EXPECT_EQ(Telemetry_QueueEvent(0, event, nullptr, nullptr), -4);
    // Queueing never takes over the container. It was passed to four calls and is still the
    // caller's to free, once.
    Container_Free(event);
}

// Neither flush here can send anything, so the test looks at two things: the converted answer, and
// the arguments telemetry recorded, read back through lastFlush.
TEST_F(CTelemetry, FlushesReachTelemetryAndTheirAnswersAreConverted)
{
    uint32_t requestId = 0;
    // Without service discovery nothing can be sent: the events wait and the answer says so.
    EXPECT_EQ(Telemetry_FlushQueue(0x10000, &requestId, 77, -5, "a1b2"), -11);
    // The id is taken and written out even though the flush fails, unlike the refused null event
    // in the queueing test.
    EXPECT_EQ(requestId, 5000u);
    Telemetry::FlushRequest seen;
    ASSERT_TRUE(telemetry->lastFlush(seen));
    EXPECT_EQ(seen.flags, 0x10000u);
    EXPECT_EQ(seen.requestId, 5000);
    EXPECT_EQ(seen.bufferId, -5);
    EXPECT_STREQ(seen.text.c_str(), "a1b2");

    // With a null id pointer the flush still takes an id, which the recorded request shows as
    // 5001.
    EXPECT_EQ(Telemetry_FlushQueue(0, nullptr, 0, 2, nullptr), -11);
    ASSERT_TRUE(telemetry->lastFlush(seen));
    EXPECT_EQ(seen.bufferId, 2);
    EXPECT_STREQ(seen.text.c_str(), "") << "a null text means every session";
    EXPECT_EQ(seen.requestId, 5001);
    // Both failing calls got as far as telemetry. A refusal inside the C function would have left
    // this count lower.
    EXPECT_EQ(telemetry->flushCount(), 2u);
}

// A settings container without a usable version is no error for the caller: the call reports
// success and keeps the version it had.
TEST_F(CTelemetry, ConfigVersionIsTakenOnlyFromAText)
{
    void* settings = Container_Create();
    EXPECT_EQ(Telemetry_SetConfigVersion(nullptr), TELEMETRY_SUCCESS);
    // An integer under "configVer" is not turned into the text "4". The version stays empty until
    // a string is given.
    ASSERT_EQ(Container_SetInt64(settings, "configVer", 4), 0);
    EXPECT_EQ(Telemetry_SetConfigVersion(settings), TELEMETRY_SUCCESS);
    EXPECT_STREQ(telemetry->configVersion().c_str(), "");
    ASSERT_EQ(Container_SetString(settings, "configVer", "2.7"), 0);
    EXPECT_EQ(Telemetry_SetConfigVersion(settings), TELEMETRY_SUCCESS);
    EXPECT_STREQ(telemetry->configVersion().c_str(), "2.7");
    Container_Free(settings);
}

// Claims every event as handled. The test below needs it only to occupy a slot in the dispatch
// queue, since it never dispatches anything.
class Answering : public DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t, uint32_t, int32_t*, DispatchCommand*) override { return tamber::kDispatchHandled; }
};

// A dispatch value names the slot it came from, and the converter looks that slot up in the queue.
// Results are therefore read only while a telemetry handler is registered there.
TEST_F(CTelemetry, ResultsAreReadOnlyFromTelemetrySlots)
{
    Answering telemetryHandler;
    Answering otherHandler;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    // The second argument decides which family the slot belongs to. Values from the slot added
    // with 4 are converted, while those from the slot added with 1 give -1.
    const int32_t telemetrySlot = queue.addHandler(&telemetryHandler, 4);
    const int32_t otherSlot = queue.addHandler(&otherHandler, 1);
    // Slot numbers start above 0. The table below relies on this when it uses the bare value 5 as
    // a value from no handler.
    ASSERT_GT(telemetrySlot, 0);
    ASSERT_GT(otherSlot, 0);
    // The slot goes into the top byte and the result into the low 24 bits. With slot 3, for
    // example, a result of 5 travels as 0x03000005.
    const int32_t top = telemetrySlot << 24;
    struct Case {
        int32_t value;
        int32_t result;
    };
    // For a telemetry slot the low 24 bits are sign-extended and then mapped to the C result, so 5
    // stays 5, 101 becomes 6 and -110 becomes -14. All other rows fail on the slot before the
    // result counts.
    const Case cases[] = {
        {top | 5, 5},
        {top | 101, 6},
        {top | 0xFFFFFF, -1},        // -1, sign-extended from bit 23
        {top | 0xFFFF92, -14},       // -110 in 24 bits
        {(otherSlot << 24) | 5, -1}, // another API's slot
        {5, -1},                     // slot 0
        {0x11000005, -1},            // past the slots
        {-1, -1},
    };
    for (const Case& row : cases)
        EXPECT_EQ(Telemetry_GetTelemetryResult(row.value), row.result) << std::hex << row.value;
    // The handlers are local objects while the queue belongs to the whole process, so both have to
    // be removed before the test returns.
    EXPECT_TRUE(queue.removeHandler(&telemetryHandler));
    EXPECT_TRUE(queue.removeHandler(&otherHandler));
    // The same value gave 5 while the handler was registered. The slot is looked up at the time of
    // the call, so a value must be converted before its handler goes.
    EXPECT_EQ(Telemetry_GetTelemetryResult(top | 5), -1) << "an emptied slot";
}

// Copies a text, with its closing NUL, into memory from the SDK's allocator. The free functions
// for records release their strings, so a record that will be freed can't point at literals.
// "turn" takes 5 bytes.
char* SdkText(const char* text)
{
    auto* copy = static_cast<char*>(tamber::allocateWithRetry(std::strlen(text) + 1));
    std::memcpy(copy, text, std::strlen(text) + 1);
    return copy;
}

TEST_F(CTelemetry, TemplateRecordsAreFreedWhole)
{
    TelemetryEventDefTemplate record;
    // The pattern stands for a record on the stack that nobody has cleared. A null pointer after
    // the init call then proves that the call wrote the field.
    std::memset(&record, 0xA5, sizeof record);
    Telemetry_InitEventDefTemplate(&record);
    EXPECT_EQ(record.appGroupId, nullptr);
    EXPECT_EQ(record.schema, nullptr);
    Telemetry_FreeEventDefTemplate(&record); // nothing held: nothing freed

    record.appGroupId = SdkText("0a1b");
    record.eventDefTemplateId = SdkText("ff");
    record.parentEventDefTemplateId = SdkText("ee");
    record.name = SdkText("turn");
    // The schema holds an inner array, so freeing the record has to release a whole tree and not
    // just the outer container.
    record.schema = Container_Create();
    ASSERT_EQ(Container_SetContainer(record.schema, "fields", Container_CreateArray(), 1), 0);
    Telemetry_FreeEventDefTemplate(&record); // the leak check sees anything left
    // The pointers are cleared as well as freed, so a second free of the same record would find
    // nothing to release.
    EXPECT_EQ(record.appGroupId, nullptr);
    EXPECT_EQ(record.name, nullptr);
    EXPECT_EQ(record.schema, nullptr);
    // Both functions accept a null record and do nothing.
    Telemetry_InitEventDefTemplate(nullptr);
    Telemetry_FreeEventDefTemplate(nullptr);
}

// Turns a container into text, so a test can compare its whole content with one string. A null
// container gives "(none)", which no JSON text equals.
std::string Json(const Container* container)
{
    if (container == nullptr)
        return "(none)";
    tamber::string out;
    const_cast<Container*>(container)->toJson(out, false, false);
    return out.c_str();
}

// Ids the service hands out.
constexpr const char* kId1 = "0123456789abcdef01234501";
constexpr const char* kId2 = "0123456789abcdef01234502";
// SetUp makes this the administration's app id, and the create request below must carry it as
// "appPublicId".
constexpr const char* kAppId = "fedcba9876543210fedcba98";

// The administration calls against the loopback service.
class CTelemetryAdmin : public ContentTest::ContentRig {
protected:
    void SetUp() override
    {
        ContentRig::SetUp();
        // The base set-up can end without a rig. Nothing more is prepared then, and TearDown
        // checks the same pointer before it touches telemetry.
        if (rig == nullptr)
            return;
        // Telemetry is one object for the whole process, so it is stopped and cleared before it is
        // attached to this test's service.
        telemetry->deinit();
        telemetry->resetForTests();
        // This path must match the one used in Answer and sent(), or the scripted answers would
        // not meet the requests.
        add(*telemetry, 0x103, "/telemetry");
        // The token expires 600 past the present time, so it stays valid while a test runs.
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                              tamber::Utility::getTime() + 600);
        tamber::Context::GetInstance().setNextId(5000);
        telemetry->setAppPublicId(kAppId);
    }
    void TearDown() override
    {
        // Telemetry is cleared while the rig still exists, and only then does the base take the
        // rig down.
        if (rig != nullptr)
            telemetry->resetForTests();
        ContentRig::TearDown();
    }
    // The service's next answer: its "result" (and header members).
    void Answer(const std::string& result, const std::string& header = "\"code\": 0")
    {
        // Answer("{}") scripts a header with code 0 and an empty result. A scripted answer stays
        // in force until the next one, so several tests send more than one request against it.
        rig->script("\"/telemetry\": {\"json\": {\"header\": {" + header + "}, \"result\": " + result + "}}");
    }
    // A member of the last request the service received, as JSON; "(none)" without one.
    std::string Sent(const char* member, const char* inner = nullptr)
    {
        const auto logged = rig->requests();
        // Without a logged request an empty object is parsed, so the search finds nothing and the
        // result stays "(none)".
        Container* body = Container::fromJsonText(logged.empty() ? "{}" : logged.back().body.c_str());
        std::string out = "(none)";
        Container* found = nullptr;
        // The outer member is looked up first, and the inner one is then searched within it.
        // Sent("values", "$set") thus gives the object under "$set" alone.
        if (body != nullptr && body->findContainer(tamber::staticstring(member), found) != Container::end() &&
            (inner == nullptr || found->findContainer(tamber::staticstring(inner), found) != Container::end()))
            out = Json(found);
        // found points into body, so the text has to be made before body is destroyed.
        Container::destroy(body);
        return out;
    }
    // Comparing this count before and after a call shows whether a refusal happened before
    // anything went to the service.
    int32_t sent() const { return rig->requestCount("/telemetry"); }

    Telemetry* telemetry = tamber::HeapSingleton<Telemetry>::getInstance();
};

// Checks how each record becomes JSON: which keys are sent, which are left out and which bad
// fields stop the call. Whole texts are compared, so an extra key fails as surely as a missing
// one.
TEST_F(CTelemetryAdmin, RecordsBecomeRequestsWithExactlyTheirKeys)
{
    TelemetryConfigDef config;
    Telemetry_InitConfigDef(&config);
    // Literals are enough here because the create and update calls only read these records. No
    // free function ever gets them.
    config.configDefId = const_cast<char*>("00ff");
    config.name = const_cast<char*>("live");
    // This is sent as -1, since the value passes through a signed 32-bit field: 0xFFFFFFFF has the
    // same bits.
    config.flushAtQueueMemSizeBytes = 0xFFFFFFFFull;
    config.flushAtQueueSize = 20;
    config.periodicEventIntervalSeconds = 60;
    // Each flag becomes a boolean of its own. The memory-size flag is not set, and it is sent as
    // false rather than left out.
    config.flags = TELEMETRY_FLUSH_AT_QUEUE_SIZE | TELEMETRY_SEND_PERIODIC_EVENTS;
    config.maxBufferBytes = (1ull << 32) + 5; // the server's field is 32 bits: 5 is sent
    config.priority = 9;                      // never sent
    TelemetryEventDefGroupConfigDef groups[2];
    // The init call gives a group 100 percent and priority 50. The first group keeps both, while
    // the second replaces the percentage and, having no id, is sent without that key.
    Telemetry_InitGroupConfigDef(&groups[0]);
    Telemetry_InitGroupConfigDef(&groups[1]);
    groups[0].eventDefGroupId = const_cast<char*>("ab");
    groups[1].percentSampled = 12.5;
    config.groups = groups;
    config.groupCount = 2;
    void* criteria = Container_Create();
    // The criteria go in as an object with the key "0000" but are sent as the array ["pc"]. The
    // conversion must work on a copy, which the isArray check below confirms.
    ASSERT_EQ(Container_SetString(criteria, "0000", "pc"), 0);
    config.criteria = criteria;

    char* createdId = reinterpret_cast<char*>(0x1);
    Answer(std::string(R"({"configDefId":")") + kId1 + "\"}");
    // Without an out pointer the request still goes, and the call is refused afterwards.
    EXPECT_EQ(Telemetry_CreateConfig(&config, nullptr), TELEMETRY_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(sent(), 1);
    EXPECT_NE(rig->requests().back().body.find("\"telemetry.configDefs.create\""), std::string::npos);
    // The configuration carries the administration's app id.
    EXPECT_EQ(
        Sent("values"),
        R"({"appPublicId":"fedcba9876543210fedcba98","configDefId":"00ff","criteria":["pc"],"eventDefGroupConfigDefs":[)"
        R"({"eventDefGroupId":"ab","percentSampled":100.0000,"priority":50},{"percentSampled":12.5000,"priority":50}],)"
        R"("name":"live","properties":{"flushAtQueueMemSizeBytes":-1,"flushAtQueueSize":20,"maxBufferBytes":5,)"
        R"("periodicEventIntervalSeconds":60,"shouldFlushAtQueueMemSize":false,"shouldFlushAtQueueSize":true,)"
        R"("shouldSendPeriodicEvents":true}})");
    EXPECT_FALSE(static_cast<Container*>(criteria)->isArray()) << "the caller's container is left as it was";
    createdId = nullptr;
    EXPECT_EQ(Telemetry_CreateConfig(&config, &createdId), TELEMETRY_SUCCESS);
    ASSERT_NE(createdId, nullptr);
    EXPECT_STREQ(createdId, kId1);
    // The id returned by a create call belongs to the caller, who releases it with the SDK's own
    // free function.
    tamber::freeMemory(createdId);

    struct Case {
        const char* name;
        std::function<int32_t()> call;
        // The expected content of "$set" in the request. With null, the row instead checks that
        // the request count did not move.
        const char* request; // null: nothing sent
        int32_t result;
    };
    TelemetryEventDef eventDef{};
    eventDef.appGroupId = const_cast<char*>("0abc");
    eventDef.name = const_cast<char*>("TurnEnded");
    eventDef.eventDefGroupId = const_cast<char*>("Zz"); // not an id: left out
    // Differs from eventDef only in its app group id. An invalid app group id refuses the call
    // with -7, while the invalid eventDefGroupId is merely dropped from the request.
    TelemetryEventDef upper = eventDef;
    upper.appGroupId = const_cast<char*>("0ABC");
    TelemetryEventDefGroup group{};
    group.appGroupId = const_cast<char*>("12");
    group.name = const_cast<char*>("core");
    group.version = 3;
    TelemetryEventDefTemplate eventTemplate{};
    eventTemplate.appGroupId = const_cast<char*>("12");
    eventTemplate.name = const_cast<char*>("base");
    // The parent id is not checked like the other ids, so a text with a space and letters beyond f
    // is sent unchanged.
    eventTemplate.parentEventDefTemplateId = const_cast<char*>("any text");
    eventTemplate.eventDefTemplateId = const_cast<char*>("77"); // read back only
    const std::vector<Case> cases = {
        {"event def", [&] { return Telemetry_UpdateEventDef("aa", &eventDef); },
         R"({"appGroupId":"0abc","name":"TurnEnded"})", 0},
        {"upper-case app group", [&] { return Telemetry_CreateEventDef(&upper, nullptr); }, nullptr, -7},
        {"upper-case id", [&] { return Telemetry_UpdateEventDef("AA", &eventDef); }, nullptr, -7},
        {"empty id", [&] { return Telemetry_GetEventDef("", &eventDef); }, nullptr, -7},
        {"null record", [&] { return Telemetry_CreateEventDefGroup(nullptr, nullptr); }, nullptr, -7},
        {"group", [&] { return Telemetry_UpdateEventDefGroup("bb", &group); },
         R"({"appGroupId":"12","name":"core","version":3})", 0},
        {"template", [&] { return Telemetry_UpdateEventDefTemplate("cc", &eventTemplate); },
         R"({"appGroupId":"12","name":"base","parentEventDefTemplateId":"any text"})", 0},
        {"find without count",
         [&] {
             // The count pointer is required even when the array pointer is given. Without it
             // nothing is sent.
             TelemetryEventDef* found = nullptr;
             return Telemetry_FindEventDefs(criteria, &found, nullptr);
         },
         nullptr, -7},
        {"delete without id", [&] { return Telemetry_DeleteConfig(nullptr, nullptr); }, nullptr, -7},
    };
    for (const Case& row : cases) {
        const int32_t before = sent();
        EXPECT_EQ(row.call(), row.result) << row.name;
        if (row.request == nullptr) {
            EXPECT_EQ(sent(), before) << row.name;
        } else {
            EXPECT_EQ(Sent("values", "$set"), row.request) << row.name;
        }
    }
    // Freed only here, because the find row in the table still uses the criteria.
    Container_Free(criteria);
}

TEST_F(CTelemetryAdmin, ResponsesFillRecordsThatTheirFreeFunctionsEmpty)
{
    // A properties object without "maxBufferBytes" changes nothing, yet the call succeeds.
    TelemetryConfigDef config;
    Telemetry_InitConfigDef(&config);
    // A value set beforehand shows that the incomplete answer leaves the record alone: it would
    // become 2 if the properties were copied.
    config.flushAtQueueSize = 4;
    Answer(std::string(R"({"configDefId":")") + kId1 +
           R"(","properties":{"flushAtQueueMemSizeBytes":1,"flushAtQueueSize":2,)"
           R"("periodicEventIntervalSeconds":3,"shouldFlushAtQueueSize":true,)"
           R"("shouldFlushAtQueueMemSize":true,"shouldSendPeriodicEvents":true}})");
    EXPECT_EQ(Telemetry_GetConfig("01", &config), TELEMETRY_SUCCESS);
    EXPECT_EQ(Sent("params"), R"({"configDefId":"01"})");
    // Even the id at the top level of the answer is not copied when "maxBufferBytes" is missing.
    EXPECT_EQ(config.configDefId, nullptr);
    EXPECT_EQ(config.flushAtQueueSize, 4);
    EXPECT_EQ(config.flags, 0);

    Answer(std::string(R"({"configDefId":")") + kId1 +
           R"(","name":"live","priority":7,"criteria":["pc"],)"
           R"("properties":{"flushAtQueueMemSizeBytes":4294967295,"flushAtQueueSize":2,)"
           R"("periodicEventIntervalSeconds":3,"shouldFlushAtQueueSize":false,)"
           R"("shouldFlushAtQueueMemSize":true,"shouldSendPeriodicEvents":false,)"
           R"("maxBufferBytes":8589934592},)"
           R"("eventDefGroupConfigDefs":[{"eventDefGroupId":"ab","percentSampled":5.5,"priority":1},{}]})");
    config.flags = TELEMETRY_SEND_PERIODIC_EVENTS; // bits are only ever set
    EXPECT_EQ(Telemetry_GetConfig("01", &config), TELEMETRY_SUCCESS);
    EXPECT_STREQ(config.configDefId, kId1);
    EXPECT_STREQ(config.name, "live");
    EXPECT_EQ(config.priority, 7);
    EXPECT_EQ(config.flushAtQueueMemSizeBytes, 0xFFFFFFFFull);
    EXPECT_EQ(config.maxBufferBytes, 8589934592ull);
    // The answer says false for periodic events, yet that bit stays from before. The memory-size
    // bit is added, and the queue-size bit, also false, is not.
    EXPECT_EQ(config.flags, TELEMETRY_SEND_PERIODIC_EVENTS | TELEMETRY_FLUSH_AT_QUEUE_MEM_SIZE);
    // The empty element still counts as a group. It is filled with zeros, not with the 100 percent
    // and priority 50 that the init call gives.
    ASSERT_EQ(config.groupCount, 2);
    EXPECT_STREQ(config.groups[0].eventDefGroupId, "ab");
    EXPECT_EQ(config.groups[0].percentSampled, 5.5);
    EXPECT_EQ(config.groups[1].eventDefGroupId, nullptr);
    EXPECT_EQ(config.groups[1].percentSampled, 0.0) << "a missing value reads as zero";
    EXPECT_EQ(Json(static_cast<Container*>(config.criteria)), R"(["pc"])");
    // A second read replaces what the first one made (the leak check sees the old parts).
    EXPECT_EQ(Telemetry_GetConfig("01", &config), TELEMETRY_SUCCESS);
    Telemetry_FreeConfigDef(&config);
    EXPECT_EQ(config.groups, nullptr);
    EXPECT_EQ(config.groupCount, 0);
    EXPECT_EQ(config.maxBufferBytes, 0u);

    // Failures fill nothing.
    TelemetryEventDefGroup group{};
    // The result holds a complete group, but the failing header comes first: the name stays null
    // and only the converted error is returned.
    Answer(R"({"name":"core","version":4})", R"("code": 5, "detailedCode": 10009)");
    EXPECT_EQ(Telemetry_DeleteEventDefGroup("0c", &group), -4) << "not found";
    EXPECT_EQ(group.name, nullptr);
    Answer(R"({"name":"core","version":4})");
    EXPECT_EQ(Telemetry_DeleteEventDefGroup("0c", &group), 0);
    EXPECT_STREQ(group.name, "core");
    EXPECT_EQ(group.version, 4);
    Telemetry_FreeEventDefGroup(&group);
    EXPECT_EQ(group.version, 0);

    // Found records come in key order, each filled from its element.
    Answer(std::string(R"([{"eventDefId":")") + kId1 + R"(","name":"a","schema":{"t":1}},7,{"eventDefId":")" + kId2 +
           R"(","name":"b"}])");
    void* query = Container_Create();
    TelemetryEventDef* found = nullptr;
    // Starts at -1, so the 3 below can only come from the call.
    int64_t count = -1;
    EXPECT_EQ(Telemetry_FindEventDefs(query, &found, &count), 0);
    // The number 7 in the middle of the array is counted too. It leaves an empty record at index
    // 1, so positions match those in the answer.
    ASSERT_EQ(count, 3);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found[0].name, "a");
    EXPECT_EQ(Json(static_cast<Container*>(found[0].schema)), R"({"t":1})");
    EXPECT_EQ(found[1].name, nullptr);
    EXPECT_STREQ(found[2].eventDefId, kId2);
    // The contents of each record are released first and the array that holds them afterwards,
    // since the array is a single block the caller owns.
    for (int64_t i = 0; i < count; ++i)
        Telemetry_FreeEventDef(&found[i]);
    tamber::freeMemory(found);
    Answer("{}");
    // A result without elements gives a count of 0 and a null array. The call has to overwrite
    // found, which still holds the address of the array freed above.
    EXPECT_EQ(Telemetry_FindEventDefTemplates(query, reinterpret_cast<TelemetryEventDefTemplate**>(&found), &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(found, nullptr);
    Container_Free(query);

    // Templates: the id comes back, the schema is the record's own copy.
    TelemetryEventDefTemplate eventTemplate{};
    Answer(std::string(R"({"eventDefTemplateId":")") + kId2 + R"(","name":"base","schema":[1]})");
    EXPECT_EQ(Telemetry_GetEventDefTemplate("0d", &eventTemplate), 0);
    EXPECT_STREQ(eventTemplate.eventDefTemplateId, kId2);
    EXPECT_EQ(Json(static_cast<Container*>(eventTemplate.schema)), "[1]");
    Telemetry_FreeEventDefTemplate(&eventTemplate);

    TelemetryGeneratedConfig generated;
    Telemetry_InitGeneratedConfig(&generated);
    Answer(R"({"configVer":"9"})");
    EXPECT_EQ(Telemetry_GenerateConfig(&generated), 0);
    ASSERT_NE(generated.config, nullptr);
    // The record keeps the answer around the result and not just the result itself, so the test
    // searches for the part it knows.
    EXPECT_NE(Json(static_cast<Container*>(generated.config)).find(R"("result":{"configVer":"9"})"), std::string::npos);
    Telemetry_FreeGeneratedConfig(&generated);
    EXPECT_EQ(generated.config, nullptr);
    EXPECT_EQ(Telemetry_GenerateConfig(nullptr), -7);
}

TEST_F(CTelemetry, ServerConfigAndAdministrationAppId)
{
    // A null configuration is answered with -1, whereas the app id calls below answer bad input
    // with -7.
    EXPECT_EQ(Telemetry_SetServerConfig(nullptr), -1);
    void* config = Container_Create();
    ASSERT_EQ(Container_SetInt64(config, "flushAtQueueSize", 3), 0);
    EXPECT_EQ(Telemetry_SetServerConfig(config), 0);
    // The caller's container is freed before serverConfig is read, so telemetry must have made its
    // own copy.
    Container_Free(config);
    EXPECT_EQ(Json(telemetry->serverConfig), R"({"flushAtQueueSize":3})");
    // Only lower-case hex digits are accepted, so the same digits pass further down once the
    // letters are small.
    EXPECT_EQ(Telemetry_SetAdminAppPublicId("0123ABCD"), -7);
    EXPECT_EQ(Telemetry_SetAdminAppPublicId(nullptr), -7);
    EXPECT_EQ(Telemetry_SetAdminAppPublicId("0123abcd"), 0);
    EXPECT_STREQ(telemetry->appPublicIdOverride().c_str(), "0123abcd");
    EXPECT_EQ(Telemetry_ClearAdminAppPublicId(), 0);
    EXPECT_STREQ(telemetry->appPublicIdOverride().c_str(), "");
}

} // namespace CTelemetryTests
