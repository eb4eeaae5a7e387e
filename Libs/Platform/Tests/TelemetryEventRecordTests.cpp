#include "Platform/Telemetry/EventRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace
{
using Telemetry::EventRecord;

uint64_t RawUInt64(const EventRecord::Slot& slot)
{
    uint64_t raw = 0;
    std::memcpy(&raw, slot.value, sizeof(raw));
    return raw;
}

struct WideningCase
{
    const char* label;
    std::function<int32_t(EventRecord&)> add;
    bool keyArea;
    EventRecord::SlotType type;
    uint64_t raw;
};

TEST(TelemetryEventRecord, NarrowAddersWidenIntoTheirArea)
{
    const WideningCase cases[] = {
        {"uint32 max", [](EventRecord& r) { return EventRecord::AddUInt32(r, "v", 0xFFFFFFFFu); }, false,
         EventRecord::kUInt64, 0x00000000FFFFFFFFull},
        {"key int -1", [](EventRecord& r) { return EventRecord::AddKeyInt(r, "v", -1); }, true, EventRecord::kInt64,
         0xFFFFFFFFFFFFFFFFull},
        {"key int min", [](EventRecord& r) { return EventRecord::AddKeyInt(r, "v", INT32_MIN); }, true,
         EventRecord::kInt64, 0xFFFFFFFF80000000ull},
        {"key int 12", [](EventRecord& r) { return EventRecord::AddKeyInt(r, "v", 12); }, true, EventRecord::kInt64,
         12},
        {"key uint32 max", [](EventRecord& r) { return EventRecord::AddKeyUInt32(r, "v", 0xFFFFFFFFu); }, true,
         EventRecord::kUInt64, 0x00000000FFFFFFFFull},
    };
    for (const WideningCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        EventRecord record;
        EventRecord::Init(record, 0);
        const int32_t index = c.add(record);
        ASSERT_EQ(index, c.keyArea ? 0 : EventRecord::kKeySlots);
        EXPECT_EQ(record.slots[index].type, c.type);
        EXPECT_EQ(RawUInt64(record.slots[index]), c.raw);
        EXPECT_STREQ(record.slots[index].name, "v");
        // The other area stays untouched, and lookups keep to their own area.
        EXPECT_EQ(record.slots[c.keyArea ? EventRecord::kKeySlots : 0].type, EventRecord::kFree);
        EXPECT_EQ(record.FindKey("v") != nullptr, c.keyArea);
        EXPECT_EQ(record.FindValue("v") != nullptr, !c.keyArea);
    }
}

TEST(TelemetryEventRecord, FullAreasDropAndLeaveTheOtherAreaFree)
{
    EventRecord record;
    EventRecord::Init(record, 0);
    for (int32_t i = 0; i < EventRecord::kKeySlots; ++i)
        EXPECT_EQ(EventRecord::AddKeyUInt32(record, ("k" + std::to_string(i)).c_str(), 1u), i);
    EXPECT_EQ(EventRecord::AddKeyInt(record, "CurrentTurn", 5), -1);
    EXPECT_EQ(record.FindKey("CurrentTurn"), nullptr);

    // Value adds start after the keys even when the key area is full.
    EXPECT_EQ(EventRecord::AddUInt32(record, "first", 7u), EventRecord::kKeySlots);
    for (int32_t i = 1; i < EventRecord::kSlots - EventRecord::kKeySlots; ++i)
        EventRecord::AddInt64(record, ("v" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(EventRecord::AddUInt32(record, "late", 9u), -1);
    EXPECT_EQ(record.FindValue("late"), nullptr);
    EXPECT_EQ(record.GetUInt64("first"), 7u);
}

TEST(TelemetryEventRecord, KeyAddsReuseSlotsLeftFreeAndCutLongNames)
{
    EventRecord record;
    EventRecord::Init(record, 0);
    const std::string longName(100, 'n');
    EXPECT_EQ(EventRecord::AddKeyInt(record, longName.c_str(), 3), 0);
    EXPECT_EQ(std::strlen(record.slots[0].name), 63u);
    EXPECT_EQ(EventRecord::AddKeyInt(record, nullptr, 4), 1);
    EXPECT_STREQ(record.slots[1].name, "");
}
} // namespace
