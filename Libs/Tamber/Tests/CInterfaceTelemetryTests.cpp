// The telemetry family of the C interface against the telemetry stand-in: what reaches it,
// the request ids taken, the results converted, and the records freed whole.
#include <cstring>

#include <gtest/gtest.h>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"

namespace CTelemetryTests {

using tamber::Container;
using tamber::DispatchCommand;
using tamber::Telemetry;

class CTelemetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        telemetry = tamber::HeapSingleton<Telemetry>::getInstance();
        ASSERT_NE(telemetry, nullptr);
        telemetry->clearQueue();
        telemetry->clearFlushes();
        tamber::Context::GetInstance().setNextId(5000);
    }
    void TearDown() override
    {
        telemetry->clearQueue();
        telemetry->clearFlushes();
        telemetry->flushAnswer = -111;
        telemetry->configVersion = "";
    }
    Telemetry* telemetry = nullptr;
};

TEST_F(CTelemetry, QueuedEventsReachTheQueueWithFlagsIdsAndCategory)
{
    uint32_t requestId = 0;
    EXPECT_EQ(Telemetry_QueueEvent(3, nullptr, &requestId, "x"), TELEMETRY_FAILED_INVALID_PARAMETERS);
    EXPECT_EQ(requestId, 0u) << "no id is taken for a refused call";
    EXPECT_EQ(telemetry->queuedCount(), 0u);

    void* event = Container_Create();
    ASSERT_EQ(Container_SetString(event, "eventName", "TurnEnded"), 0);
    EXPECT_EQ(Telemetry_QueueEvent(0x40004, event, &requestId, "gameplay"), TELEMETRY_SUCCESS);
    EXPECT_EQ(requestId, 5000u);
    EXPECT_EQ(Telemetry_QueueEvent(1, event, nullptr, nullptr), TELEMETRY_SUCCESS);
    EXPECT_EQ(Telemetry_QueueEventPlain(2, event, &requestId), TELEMETRY_SUCCESS);
    EXPECT_EQ(requestId, 5002u);

    struct Expected {
        uint32_t flags;
        int32_t id;
        const char* category;
    };
    const Expected expected[] = {{0x40004, 5000, "gameplay"}, {1, 5001, ""}, {2, 5002, ""}};
    ASSERT_EQ(telemetry->queuedCount(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        int32_t id = 0;
        uint32_t flags = 0;
        tamber::string category;
        const Container* queued = telemetry->queuedEvent(i, &id, &flags, &category);
        ASSERT_NE(queued, nullptr);
        EXPECT_NE(queued, event) << "the queue holds its own copy";
        EXPECT_STREQ(Container_GetString(const_cast<Container*>(queued), "eventName"), "TurnEnded");
        EXPECT_EQ(id, expected[i].id);
        EXPECT_EQ(flags, expected[i].flags);
        EXPECT_STREQ(category.c_str(), expected[i].category);
    }
    Container_Free(event);
}

TEST_F(CTelemetry, FlushesReachTheStandInAndTheirAnswersAreConverted)
{
    uint32_t requestId = 0;
    // Until the telemetry API is added the flush answers "not initialised".
    EXPECT_EQ(Telemetry_FlushQueue(0x10000, &requestId, 77, -5, "a1b2"), TELEMETRY_FAILED_API_NOT_INITIALIZED);
    EXPECT_EQ(requestId, 5000u);
    Telemetry::FlushRequest seen;
    ASSERT_TRUE(telemetry->lastFlush(seen));
    EXPECT_EQ(seen.flags, 0x10000u);
    EXPECT_EQ(seen.requestId, 5000);
    EXPECT_EQ(seen.value, 77u);
    EXPECT_EQ(seen.bufferId, -5);
    EXPECT_STREQ(seen.text.c_str(), "a1b2");

    struct Case {
        int32_t sdk;
        int32_t c;
    };
    for (const Case row : {Case{0, 0}, Case{1, 1}, Case{6, 7}, Case{101, 6}, Case{105, 8}, Case{-114, -18}}) {
        telemetry->flushAnswer = row.sdk;
        EXPECT_EQ(Telemetry_FlushQueue(0, nullptr, 0, 2, nullptr), row.c) << row.sdk;
    }
    ASSERT_TRUE(telemetry->lastFlush(seen));
    EXPECT_EQ(seen.bufferId, 2);
    EXPECT_STREQ(seen.text.c_str(), "") << "a null text counts as empty";
    EXPECT_EQ(seen.requestId, 5006);
    EXPECT_EQ(telemetry->flushCount(), 7u);
}

TEST_F(CTelemetry, ConfigVersionIsTakenOnlyFromAText)
{
    void* settings = Container_Create();
    EXPECT_EQ(Telemetry_SetConfigVersion(nullptr), TELEMETRY_SUCCESS);
    ASSERT_EQ(Container_SetInt64(settings, "configVer", 4), 0);
    EXPECT_EQ(Telemetry_SetConfigVersion(settings), TELEMETRY_SUCCESS);
    EXPECT_STREQ(telemetry->configVersion.c_str(), "");
    ASSERT_EQ(Container_SetString(settings, "configVer", "2.7"), 0);
    EXPECT_EQ(Telemetry_SetConfigVersion(settings), TELEMETRY_SUCCESS);
    EXPECT_STREQ(telemetry->configVersion.c_str(), "2.7");
    Container_Free(settings);
}

class Answering : public DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t, uint32_t, int32_t*, DispatchCommand*) override { return tamber::kDispatchHandled; }
};

TEST_F(CTelemetry, ResultsAreReadOnlyFromTelemetrySlots)
{
    Answering telemetryHandler;
    Answering otherHandler;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    const int32_t telemetrySlot = queue.addHandler(&telemetryHandler, 4);
    const int32_t otherSlot = queue.addHandler(&otherHandler, 1);
    ASSERT_GT(telemetrySlot, 0);
    ASSERT_GT(otherSlot, 0);
    const int32_t top = telemetrySlot << 24;
    struct Case {
        int32_t value;
        int32_t result;
    };
    const Case cases[] = {
        {top | 5, 5},
        {top | 101, 6},
        {top | 0xFFFFFF, -1},       // -1, sign-extended from bit 23
        {top | 0xFFFF92, -14},      // -110 in 24 bits
        {(otherSlot << 24) | 5, -1}, // another API's slot
        {5, -1},                     // slot 0
        {0x11000005, -1},            // past the slots
        {-1, -1},
    };
    for (const Case& row : cases)
        EXPECT_EQ(Telemetry_GetTelemetryResult(row.value), row.result) << std::hex << row.value;
    EXPECT_TRUE(queue.removeHandler(&telemetryHandler));
    EXPECT_TRUE(queue.removeHandler(&otherHandler));
    EXPECT_EQ(Telemetry_GetTelemetryResult(top | 5), -1) << "an emptied slot";
}

char* SdkText(const char* text)
{
    auto* copy = static_cast<char*>(tamber::allocateWithRetry(std::strlen(text) + 1));
    std::memcpy(copy, text, std::strlen(text) + 1);
    return copy;
}

TEST_F(CTelemetry, TemplateRecordsAreFreedWhole)
{
    TelemetryEventDefTemplate record;
    std::memset(&record, 0xA5, sizeof record);
    Telemetry_InitEventDefTemplate(&record);
    EXPECT_EQ(record.appGroupId, nullptr);
    EXPECT_EQ(record.schema, nullptr);
    Telemetry_FreeEventDefTemplate(&record); // nothing held: nothing freed

    record.appGroupId = SdkText("0a1b");
    record.eventDefTemplateId = SdkText("ff");
    record.parentEventDefTemplateId = SdkText("ee");
    record.name = SdkText("turn");
    record.schema = Container_Create();
    ASSERT_EQ(Container_SetContainer(record.schema, "fields", Container_CreateArray(), 1), 0);
    Telemetry_FreeEventDefTemplate(&record); // the leak check sees anything left
    EXPECT_EQ(record.appGroupId, nullptr);
    EXPECT_EQ(record.name, nullptr);
    EXPECT_EQ(record.schema, nullptr);
    Telemetry_InitEventDefTemplate(nullptr);
    Telemetry_FreeEventDefTemplate(nullptr);
}

} // namespace CTelemetryTests
