// The telemetry configuration: answers merged by group status and version, the active events
// and their buffers, the buffer settings, and answers that are refused without harm.
#include <string>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "TelemetryRig.h"

namespace TelemetryTest {
namespace {

using tamber::Container;

// Builds a group record with no version and no definitions unless extra supplies them. The extra
// text goes in just before the closing brace, so it has to begin with a comma, as in , "version":
// 1.
std::string groupWithStatus(const char* id, int64_t status, const std::string& extra = "")
{
    return R"({"eventDefGroupId": ")" + std::string(id) + R"(", "status": )" + std::to_string(status) + extra + "}";
}

// Adds lookups by name and id to the rig. They tell apart the two results of an applied answer:
// the store, which keeps groups with their versions, and the active events, which are what intake
// recognises.
class Config : public TelemetryRig {
protected:
    bool active(const char* name)
    {
        // There are no active events until a configuration has been applied, so null counts as not
        // active. The cast is there because exists is called on a non-const container; nothing is
        // changed.
        const Container* events = telemetry->activeEvents();
        return events != nullptr && const_cast<Container*>(events)->exists(tamber::staticstring(name));
    }
    bool stored(const char* id)
    {
        // A store that does not exist yet is treated like one without the group.
        const Container* store = telemetry->groupStore();
        return store != nullptr && const_cast<Container*>(store)->exists(tamber::staticstring(id));
    }
    // Unlike the two lookups above, this one needs an existing store, so call it after an answer
    // has been applied.
    int64_t storedVersion(const char* id)
    {
        Container* group = nullptr;
        // The -1 stays when the group is missing or has no integer version, and no version used in
        // these tests is negative.
        int64_t version = -1;
        if (const_cast<Container*>(telemetry->groupStore())->findContainer(tamber::staticstring(id), group) !=
            Container::end())
            group->findI64(tamber::staticstring::literal("version"), version);
        return version;
    }
};

TEST_F(Config, GroupStatusesMergeIntoTheStore)
{
    struct Case {
        const char* title;
        std::string second;
        int32_t result;
        bool stays;
        bool isActive;
        int64_t version;
    };
    // Each second answer meets a store that holds group A at version 1 with the event Start.
    // Status 0 brings version 2 and the name Renamed, so the group stays while Start goes. Status
    // 1 needs no definitions because the stored ones are used again. In the last row the answer
    // names just group B, which leaves A stored at version 1 but out of use.
    const Case cases[] = {
        {"0 replaces the group whole", group(kGroupA, R"({"name": "Renamed"})", 2), 0, true, false, 2},
        {"1 keeps it current", groupWithStatus(kGroupA, 1), 0, true, true, 1},
        {"2 keeps it stored, unused", groupWithStatus(kGroupA, 2), 0, true, false, 1},
        {"3 withdraws it", groupWithStatus(kGroupA, 3), 0, false, false, -1},
        {"7 refuses the answer", groupWithStatus(kGroupA, 7), -102, true, true, 1},
        {"not named: stored, inactive", groupWithStatus(kGroupB, 1), 0, true, false, 1},
    };
    for (const Case& row : cases) {
        // The reset makes rows independent; otherwise a withdrawn or renamed group would be
        // carried into the next one.
        telemetry->resetForTests();
        ASSERT_EQ(apply(answer("app", "{}", group(kGroupA, R"({"name": "Start"})"))), 0) << row.title;
        ASSERT_TRUE(active("Start"));
        EXPECT_EQ(apply(answer("app", "{}", row.second)), row.result) << row.title;
        EXPECT_EQ(stored(kGroupA), row.stays) << row.title;
        EXPECT_EQ(active("Start"), row.isActive) << row.title;
        // After a withdrawal there is no version to read, so the -1 in that row is not compared.
        if (row.stays) {
            EXPECT_EQ(storedVersion(kGroupA), row.version) << row.title;
        }
        EXPECT_FALSE(stored(kGroupB)) << row.title << ": status 1 of an unknown group is ignored";
    }
    telemetry->resetForTests();
    // The definitions come as an object with the key x instead of an array, and they are read all
    // the same.
    ASSERT_EQ(apply(answer("app", "{}",
                           R"({"eventDefGroupId": ")" + std::string(kGroupA) +
                               R"(", "version": 3, "eventDefs": {"x": {"name": "NoStatus"}}})")),
              0);
    EXPECT_TRUE(active("NoStatus")) << "an absent status counts as 0";
}

TEST_F(Config, FourConfigurationsShareThreeBuffers)
{
    std::string records;
    // The configurations arrive as d, b, a, c, an order that differs from that of their names, so
    // the checks below can tell which of the two decides the buffer.
    for (const char* name : {"d", "b", "a", "c"}) {
        // The group id is one digit repeated 32 times: 1 for a, 2 for b, 3 for c and 4 for d.
        // Different ids keep the four groups apart in the store.
        const std::string id(32, name[0] == 'a' ? '1' : name[0] == 'b' ? '2' : name[0] == 'c' ? '3' : '4');
        records += std::string(records.empty() ? "" : ",") + R"({"configDefId": "id-)" + name + R"(", "name": ")" +
                   name + R"(", "type": "app", "properties": {}, "serverTime": 9, "eventDefGroups": [)" +
                   group(id.c_str(), std::string(R"({"name": "E-)") + name + R"("})") + "]}";
    }
    ASSERT_EQ(apply(R"({"result": [)" + records + "]}"), 0);
    // Buffers go by name order: a, b and c take 0, 1 and 2 although d came first in the answer.
    EXPECT_EQ(telemetry->bufferIdOf("a"), 0);
    EXPECT_EQ(telemetry->bufferIdOf("b"), 1);
    EXPECT_EQ(telemetry->bufferIdOf("c"), 2);
    EXPECT_EQ(telemetry->bufferIdOf("d"), 0) << "the groups of a fourth configuration go to buffer 0";
    EXPECT_STREQ(telemetry->bufferName(1)->c_str(), "b");
    EXPECT_STREQ(telemetry->buffer(2).m_configDefId.c_str(), "id-c");
    EXPECT_STREQ(telemetry->buffer(2).m_type.c_str(), "app");
    // The event of d lands in buffer 0 and that of c in buffer 2, so each of these two buffers
    // holds exactly one.
    EXPECT_EQ(queue("E-d"), 0);
    EXPECT_EQ(queue("E-c"), 0);
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 1);
    EXPECT_EQ(telemetry->buffer(2).m_queuedCount, 1);
}

TEST_F(Config, BufferSettingsReadTheirTypesExactly)
{
    struct Case {
        const char* properties;
        int64_t periodic;
        int64_t retries;
        uint32_t flags;
        int64_t maxBytes;
    };
    // The interval is read from a real number alone: the integer 30 leaves the default 120, while
    // 30.9 is cut to 30 and -30.9 to -30. Reals beyond the 64-bit range end at its limits. The
    // byte bound is the opposite case, where 77 counts and 2048.0 leaves 1024. Flags add up, so
    // queue size (1) and priority flush (8) give 9, and the text "yes" sets no bit.
    const Case cases[] = {
        {R"({"periodicEventIntervalSeconds": 30})", 120, 1, 0, 1024},
        {R"({"periodicEventIntervalSeconds": 30.0, "flushRetryCount": 4})", 30, 4, 0, 1024},
        {R"({"periodicEventIntervalSeconds": 30.9, "shouldFlushAtQueueSize": true, "shouldPriorityFlush": true})", 30,
         1, 9, 1024},
        {R"({"periodicEventIntervalSeconds": -30.9, "shouldFlushAtQueueMemSize": true, "shouldFlushPeriodically": "yes"})",
         -30, 1, 2, 1024},
        {R"({"periodicEventIntervalSeconds": 1e300, "maxBufferBytes": 2048.0})", INT64_MAX, 1, 0, 1024},
        {R"({"periodicEventIntervalSeconds": -1e300, "maxBufferBytes": 77})", INT64_MIN, 1, 0, 77},
    };
    for (const Case& row : cases) {
        telemetry->resetForTests();
        // This first answer sets values that no row expects to see again. A row without
        // flushRetryCount must show 1 and not 9, which proves that settings are rebuilt from
        // defaults and not merged with the earlier ones.
        ASSERT_EQ(apply(answer("app", R"({"shouldFlushPeriodically": true, "flushRetryCount": 9})", "")), 0);
        ASSERT_EQ(telemetry->buffer(0).m_flags, 4u);
        ASSERT_EQ(apply(answer("app", row.properties, "")), 0) << row.properties;
        const auto& settings = telemetry->buffer(0);
        EXPECT_EQ(settings.m_periodicEventIntervalSeconds, row.periodic) << row.properties;
        EXPECT_EQ(settings.m_flushRetryCount, row.retries) << row.properties;
        EXPECT_EQ(settings.m_flags, row.flags) << row.properties;
        EXPECT_EQ(settings.m_maxBufferBytes, row.maxBytes) << row.properties;
        EXPECT_STREQ(settings.m_type.c_str(), "UNKNOWN");
    }
}

TEST_F(Config, DuplicateNamesKeepTheFirstGroupsDefinition)
{
    // Group B stands first in the answer with priority 9, yet group A's definition is the one
    // kept, so the order of arrival does not decide. Inside group A the earlier definition, with
    // priority 2, wins over the one with 3.
    const std::string groups = group(kGroupB, R"({"name": "Dup", "priority": 9})") + "," +
                               group(kGroupA, R"({"name": "Dup", "priority": 2}, {"name": "Dup", "priority": 3})");
    ASSERT_EQ(apply(answer("app", "{}", groups)), 0);
    EXPECT_EQ(queue("Dup"), 0);
    EXPECT_EQ(filed(0, "BEST", 2), 1u);
    int32_t lines = 0;
    // The lines are counted because logHas would be content with one. Three definitions share the
    // name and one is kept, so two are reported.
    for (const std::string& line : TamberTest::capturedLines())
        lines += line.find("Duplicate eventName 'Dup'") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 2);
}

TEST_F(Config, AnswersWithoutOrWithEmptyResult)
{
    // An answer without a result is a success that changes nothing. An empty array, further down,
    // is also a success but takes every event out of use.
    EXPECT_EQ(apply(R"({"header": {"code": 0}})"), 0);
    EXPECT_EQ(telemetry->activeEvents(), nullptr) << "nothing changes";
    ASSERT_EQ(apply(answer("app", "{}", group(kGroupA, R"({"name": "Start"})"))), 0);
    EXPECT_EQ(apply(R"({"result": []})"), 0);
    // This has to stop the test on null, because the next line dereferences the pointer.
    ASSERT_NE(telemetry->activeEvents(), nullptr);
    EXPECT_TRUE(const_cast<Container*>(telemetry->activeEvents())->empty());
    EXPECT_TRUE(stored(kGroupA)) << "the store and its versions stay";
    // The group is still stored, but intake looks at the active events, so Start is now unknown.
    EXPECT_EQ(queue("Start"), -100);
}

TEST_F(Config, HostileAnswersChangeNothingButWhatWasApplied)
{
    const std::string good = group(kGroupA, R"({"name": "Start"})");
    // A valid record without braces and without eventDefGroups. Rows add their own groups to it,
    // and the row without groups uses it as it stands.
    const std::string record = R"("configDefId": "c", "name": "app", "properties": {}, "serverTime": 5)";
    struct Case {
        const char* title;
        std::string json;
        int32_t result;
    };
    // A result of the wrong type counts as no result and gives 0, while a fault inside a record
    // refuses the whole answer with -102. The last row is accepted: the entries 1 and "x" are
    // passed over, Start is still taken, and the buffer id 7 in the answer has no effect, since
    // the event goes to buffer 0.
    const Case cases[] = {
        {"result a string", R"({"result": "configs"})", 0},
        {"no configDefId", R"({"result": [{"name": "app", "properties": {}, "serverTime": 5, "eventDefGroups": []}]})",
         -102},
        {"no name", R"({"result": [{"configDefId": "c", "properties": {}, "serverTime": 5, "eventDefGroups": []}]})",
         -102},
        {"properties an array",
         R"({"result": [{"configDefId": "c", "name": "app", "properties": [1], "serverTime": 5, "eventDefGroups": []}]})",
         -102},
        {"serverTime a string",
         R"({"result": [{"configDefId": "c", "name": "app", "properties": {}, "serverTime": "5", "eventDefGroups": []}]})",
         -102},
        {"serverTime a real",
         R"({"result": [{"configDefId": "c", "name": "app", "properties": {}, "serverTime": 1e300, "eventDefGroups": []}]})",
         -102},
        {"no groups", "{\"result\": [{" + record + "}]}", -102},
        {"a name no key may have",
         R"({"result": [{"configDefId": "c", "name": "_app", "properties": {}, "serverTime": 5, "eventDefGroups": []}]})",
         -102},
        {"groups a number", "{\"result\": [{" + record + ", \"eventDefGroups\": 3}]}", -102},
        {"a group that is no object", "{\"result\": [{" + record + ", \"eventDefGroups\": [7]}]}", -102},
        {"an invalid group id",
         "{\"result\": [{" + record +
             R"(, "eventDefGroups": [{"eventDefGroupId": "XYZ", "version": 1, "eventDefs": []}]}]})",
         -102},
        {"status as text",
         "{\"result\": [{" + record + R"(, "eventDefGroups": [{"eventDefGroupId": ")" + kGroupA +
             R"(", "status": "1", "version": 1, "eventDefs": []}]}]})",
         -102},
        {"a new group without version",
         "{\"result\": [{" + record + R"(, "eventDefGroups": [{"eventDefGroupId": ")" + kGroupA +
             R"(", "eventDefs": []}]}]})",
         -102},
        {"a new group without definitions",
         "{\"result\": [{" + record + ", \"eventDefGroups\": [" + groupWithStatus(kGroupA, 0, R"(, "version": 1)") +
             "]}]}",
         -102},
        {"definitions that are no objects, a foreign buffer id",
         "{\"result\": [{" + record + R"(, "eventDefGroups": [{"eventDefGroupId": ")" + kGroupA +
             R"(", "version": 4, "bufferId": 7, "eventDefs": [1, "x", {"name": "Start"}]}]}]})",
         0},
    };
    for (const Case& row : cases) {
        telemetry->resetForTests();
        ASSERT_EQ(apply(answer("app", "{}", good)), 0);
        // One event is filed before the tested answer, so the count afterwards shows whether that
        // answer disturbed the queue.
        ASSERT_EQ(queue("Start"), 0);
        EXPECT_EQ(apply(row.json), row.result) << row.title;
        EXPECT_TRUE(stored(kGroupA)) << row.title;
        EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 1) << row.title << ": filed events stay";
        // Queueing again works only while Start has an active definition, which makes it a check
        // of the configuration as well; the count then goes from 1 to 2.
        EXPECT_EQ(queue("Start"), 0) << row.title << ": the configuration in force stays";
        EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 2) << row.title;
    }
}

TEST_F(Config, SwitchesAndSetters)
{
    Container client;
    ASSERT_TRUE(client.parseJson(
        R"({"updateTelemetryConfig": true, "saveTelemetrySequenceNumber": "true", "logTelemetryEventQueueing": true, "logTelemetryEventStats": 1})"));
    // A switch is turned on by a JSON boolean alone: the text "true" and the number 1 both leave
    // theirs off.
    telemetry->onClientConfig(&client);
    EXPECT_TRUE(telemetry->updateTelemetryConfig());
    EXPECT_FALSE(telemetry->saveTelemetrySequenceNumber()) << "a string is no switch";
    EXPECT_TRUE(telemetry->logEventQueueing());
    EXPECT_FALSE(telemetry->logEventStats());
    telemetry->onClientConfig(nullptr);
    EXPECT_TRUE(telemetry->updateTelemetryConfig()) << "no configuration changes nothing";

    // Verbose intake logs its lines and asserts on names that are ids.
    ASSERT_EQ(apply(answer("app", "{}", group(kGroupA, R"({"name": "Start"})"))), 0);
    // The name has the form of an id and belongs to no definition. It is refused with -100, yet
    // the line saying Queued is still logged, so that line is no proof of filing.
    EXPECT_EQ(queue("0123456789abcdef0123456789abcdef"), -100);
    EXPECT_TRUE(TamberTest::logHas("Telemetry::QueueEvent(00000000): Queued: 0123456789abcdef0123456789abcdef"));
    bool asserted = false;
    // The whole expression text is compared, spaces included, so respelling the assertion breaks
    // this test.
    for (const std::string& expression : TamberTest::assertExpressions())
        asserted |= expression == "!Utility::isValidID( name )";
    EXPECT_TRUE(asserted);

    telemetry->setConfigVersion("2.7");
    EXPECT_STREQ(telemetry->configVersion().c_str(), "2.7");
    // Null is accepted as a version and does not leave 2.7 in place.
    telemetry->setConfigVersion(nullptr);
    EXPECT_STREQ(telemetry->configVersion().c_str(), "");
}

} // namespace
} // namespace TelemetryTest
