// Telemetry intake: recognition by name, sampling with a fixed seed, priority admission and
// eviction, the wrapper record and the queued path through the command thread.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Time.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace TelemetryTest {
namespace {

using tamber::Container;
using tamber::Telemetry;

// The definitions are a comma-separated list without brackets, the form in which group() takes
// them. Entries without percentSampled are not sampled out. The priority of Wide is 4294967297,
// which is 2^32 + 1, so its low 32 bits are 1.
const std::string kDefinitions = R"({"name": "Low", "eventDefId": "def-5", "priority": 5},
    {"name": "Mid", "eventDefId": "def-3", "priority": 3},
    {"name": "High", "eventDefId": "def-1", "priority": 1},
    {"name": "Half", "percentSampled": 50},
    {"name": "Never", "percentSampled": 0},
    {"name": "Negative", "percentSampled": -1},
    {"name": "Always", "percentSampled": 100},
    {"name": "Plenty", "percentSampled": 250.5},
    {"name": "Text", "percentSampled": "0"},
    {"name": "NotANumber", "percentSampled": "nan"},
    {"name": "Wide", "priority": 4294967297})";

// Builds an answer with the shared definitions and the three settings that govern admission. The
// bound is written as an integer, since a real number would be ignored there. The periodic switch
// sets bit 4 of the buffer flags and the priority switch bit 8.
std::string config(int64_t maxBytes, bool periodic, bool priorityFlush = false)
{
    return answer("app",
                  R"({"maxBufferBytes": )" + std::to_string(maxBytes) + R"(, "shouldFlushPeriodically": )" +
                      (periodic ? "true" : "false") + R"(, "shouldPriorityFlush": )" +
                      (priorityFlush ? "true" : "false") + "}",
                  group(kGroupA, kDefinitions));
}

// Tests that need a full buffer call measure() first and express their bounds and paddings in
// wrapper sizes, so they do not depend on fixed byte counts.
class Intake : public TelemetryRig {
protected:
    // The size a filed "Low"/"Mid"/"High" wrapper takes, and the event's own size.
    void measure()
    {
        // The bound is far above one event, so the probe cannot be refused for lack of room.
        ASSERT_EQ(apply(config(1 << 30, true)), 0);
        Container* probe = event("Low");
        // The event's size has to be read before QueueEvent, which takes the event over.
        eventSize = tamber::TelemetryBuffers::memorySize(*probe);
        ASSERT_EQ(telemetry->QueueEvent(probe, 0, 0, nullptr), 0);
        // With a single event filed, the bytes queued in the buffer are the size of its wrapper.
        wrapperSize = telemetry->buffer(0).m_queuedBytes;
        ASSERT_GT(wrapperSize, eventSize);
        // The probe must not stay behind, or it would count in the buffer of the test that
        // follows.
        telemetry->resetForTests();
    }
    int64_t eventSize = 0;
    int64_t wrapperSize = 0;
};

TEST_F(Intake, RefusalsDeleteTheEventAndFileNothing)
{
    // No configuration yet: not initialised.
    EXPECT_EQ(queue("Low"), -111);
    ASSERT_EQ(apply(config(1 << 20, false)), 0);
    // The refusals differ by cause: -103 for a null event, -100 for one that no active definition
    // matches, -111 while intake is not ready.
    EXPECT_EQ(telemetry->QueueEvent(nullptr, 0, 0, nullptr), -103);
    EXPECT_EQ(queue(nullptr), -100) << "no eventName";
    EXPECT_EQ(queue("Unknown"), -100);
    // QueueEvent takes the event over even when it refuses it, so the test must not destroy it
    // afterwards.
    Container* numbered = Container::create();
    numbered->insertI64(tamber::staticstring::literal("eventName"), 7);
    EXPECT_EQ(telemetry->QueueEvent(numbered, 0, 0, nullptr), -100) << "a name that is no string";
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 0);

    // Not registered with the manager (its dependencies gone): -111, even with a configuration.
    tamber::APIManager::GetInstance().clearEntriesForTests();
    EXPECT_EQ(queue("Low"), -111);
    // The null check comes before the readiness check: with no registration left this still gives
    // -103, not -111.
    EXPECT_EQ(Telemetry::queueInternalEvent(nullptr), -103);
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 0);
}

TEST_F(Intake, FiledEventsAreWrappedUnderTheirSessionKey)
{
    Platform::SetFixedTimeForTests(kClock);
    // The server time 5000 is tied to the local clock at the moment the answer is applied, which
    // is why the clock is fixed first.
    ASSERT_EQ(apply(answer("app", "{}", group(kGroupA, kDefinitions), 5000)), 0);
    EXPECT_EQ(telemetry->configAppliedAt(), kClock);
    // Moving the clock on by 7 makes the time since the configuration visible in occurredOn.
    Platform::SetFixedTimeForTests(kClock + 7);
    EXPECT_EQ(queue("Low", ""), 0) << "an empty session id files under BEST";
    EXPECT_EQ(queue("Low", "0123456789abcdef0123456789abcdef"), 0);
    EXPECT_EQ(queue("Wide"), 0);

    EXPECT_EQ(filed(0, "BEST", 5), 1u);
    EXPECT_EQ(filed(0, "0123456789abcdef0123456789abcdef", 5), 1u);
    EXPECT_EQ(filed(0, "BEST", 1), 1u) << "priority keeps its low 32 bits";
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 3);
    EXPECT_EQ(telemetry->buffer(0).m_totalEvents, 3);
    EXPECT_EQ(telemetry->buffer(0).m_maxInQueue, 3u);

    // The queue is shared with the command thread, so the lock is held while the test walks it and
    // reads a wrapper that the buffer still owns.
    tamber::ScopedLock hold(telemetry->lock());
    // The queue leads from session key to priority to a list in filing order, so [5][0] is the
    // first Low. The lookup relies on the BEST entry made by the calls above.
    Container* wrapper = telemetry->buffer(0).m_queue.find(tamber::string("BEST"))->second[5][0].m_event;
    std::string json;
    tamber::string text;
    wrapper->toJson(text, false, false);
    json = text.c_str();
    // The time is the server's 5000 plus the 7 passed since then, 5007, whatever kClock is. The
    // comparison covers the order of the keys too.
    EXPECT_EQ(json, R"({"eventData":{"eventName":"Low","turn":12},"eventDefId":"def-5","occurredOn":)" +
                        std::to_string(kClock + 7 + 5000 - kClock) + R"(,"priority":5,"sequenceNumber":1})");
    // Three events were filed, so the counter stands at 3, while the first wrapper carries number
    // 1.
    EXPECT_EQ(telemetry->sequenceNumber(), 3u);
}

TEST_F(Intake, OneEventInfoPerNameRebuiltByANewConfiguration)
{
    ASSERT_EQ(apply(config(1 << 20, false)), 0);
    EXPECT_EQ(queue("Low"), 0);
    EXPECT_EQ(queue("Low"), 0);
    EXPECT_EQ(queue("High"), 0);
    // Three events but two names: the second Low used the info made for the first.
    EXPECT_EQ(telemetry->eventInfoCount(), 2u);
    ASSERT_EQ(apply(answer("app", "{}", group(kGroupA, R"({"name": "Low", "eventDefId": "def-5", "priority": 2})", 2))),
              0);
    // A new configuration drops the infos, so the next Low is filed with its new priority 2 and
    // not with a remembered 5.
    EXPECT_EQ(telemetry->eventInfoCount(), 0u);
    EXPECT_EQ(queue("Low"), 0);
    EXPECT_EQ(filed(0, "BEST", 2), 1u) << "the new definition's priority";
    EXPECT_EQ(filed(0, "BEST", 5), 2u) << "filed events stay";
    EXPECT_EQ(queue("High"), -100) << "no longer active";
}

TEST_F(Intake, SamplingFollowsThePercentage)
{
    ASSERT_EQ(apply(config(1 << 30, false)), 0);
    struct Case {
        const char* name;
        int32_t expected;
    };
    // Result 5 means sampled out. Zero, a negative percentage and both text values drop the event;
    // 100, more than 100 and no percentage at all keep it.
    for (const Case& row : {Case{"Never", 5}, Case{"Negative", 5}, Case{"Text", 5}, Case{"NotANumber", 5},
                            Case{"Always", 0}, Case{"Plenty", 0}, Case{"Low", 0}}) {
        // Sampling is random, so a single try could give the expected result by luck; fifty in a
        // row must all agree.
        for (int32_t i = 0; i < 50; ++i)
            ASSERT_EQ(queue(row.name), row.expected) << row.name;
    }
    // Four of the names are sampled out 50 times each, which makes 200.
    EXPECT_EQ(telemetry->buffer(0).m_filteredEvents, 200);

    // With limits off (option 3) nothing is sampled out.
    EXPECT_FALSE(telemetry->disableLimits(1));
    // With the limits off even a percentage of 0 lets the event in.
    EXPECT_EQ(queue("Never"), 0);
    EXPECT_TRUE(telemetry->disableLimits(0));
}

TEST_F(Intake, HalfSampledKeepsABinomialShareAndRepeatsWithTheSeed)
{
    ASSERT_EQ(apply(config(1 << 30, false)), 0);
    auto run = [this] {
        // The seed is set inside the run, so both runs start from the same generator state.
        tamber::Random::seed(77);
        std::vector<int32_t> kept;
        // The positions of the kept events are recorded and not just their number, so the later
        // comparison fails if the two runs pick different events.
        for (int32_t i = 0; i < 2000; ++i)
            if (queue("Half") == 0)
                kept.push_back(i);
        return kept;
    };
    const std::vector<int32_t> first = run();
    // Mean 1000, sigma about 22.4: five sigmas either side.
    EXPECT_GT(first.size(), 888u);
    // Five sigmas are 5 x 22.36, about 112, which gives the open range from 888 to 1112.
    EXPECT_LT(first.size(), 1112u);
    const std::vector<int32_t> second = run();
    EXPECT_EQ(first, second);
    // An event that is sampled out uses no sequence number, so the counter equals the events filed
    // in both runs together.
    EXPECT_EQ(telemetry->sequenceNumber(), 2 * first.size());
}

TEST_F(Intake, PriorityAdmissionEvictsOnlyLessImportantEventsOfTheSameSession)
{
    measure();
    // Two wrappers' worth of padding makes the event need more room than one evicted Low gives
    // back, so both have to go.
    const size_t bigPadding = static_cast<size_t>(2 * wrapperSize);
    struct Case {
        const char* title;
        const char* name;
        const char* session;
        size_t padding;
        int32_t expected;
        size_t lowLeft;
        size_t highLeft;
        int64_t dropped;
    };
    // The buffer holds two High (priority 1) and two Low (priority 5) under BEST. A lower number
    // is more important: Mid with 3 pushes out one Low, while another Low finds nothing below
    // itself and is refused with 6. The padded High removes both Low events but neither High.
    // Session S1 has no events of its own to give up, so even a High is refused there.
    const Case cases[] = {
        {"an equal priority is refused", "Low", nullptr, 0, 6, 2, 2, 0},
        {"a more important one evicts the newest least important", "Mid", nullptr, 0, 0, 1, 2, 1},
        {"the most important evicts from 5 first", "High", nullptr, 0, 0, 1, 2, 1},
        {"and never from its own priority", "High", nullptr, bigPadding, 0, 0, 2, 2},
        {"another session key evicts nothing", "High", "S1", 0, 6, 2, 2, 0},
    };
    for (const Case& row : cases) {
        telemetry->resetForTests();
        ASSERT_EQ(apply(config(1 << 30, true)), 0) << row.title;
        for (const char* name : {"High", "High", "Low", "Low"})
            ASSERT_EQ(queue(name), 0) << row.title;
        // The bound is what the four take: the buffer is full.
        ASSERT_EQ(apply(config(telemetry->buffer(0).m_queuedBytes, true)), 0) << row.title;
        EXPECT_EQ(queue(row.name, row.session, row.padding), row.expected) << row.title;
        EXPECT_EQ(filed(0, "BEST", 5), row.lowLeft) << row.title;
        // A newly admitted High is filed beside the two old ones, so it is taken off before the
        // comparison.
        EXPECT_EQ(filed(0, "BEST", 1) - (row.expected == 0 && std::string(row.name) == "High" ? 1u : 0u), row.highLeft)
            << row.title;
        EXPECT_EQ(telemetry->buffer(0).m_droppedEvents, row.dropped) << row.title;
        EXPECT_EQ(telemetry->buffer(0).m_filteredEvents, row.expected == 6 ? 1 : 0) << row.title;
        // Four events, less those dropped, plus the new one if admitted: the padded High gives 4 -
        // 2 + 1 = 3, a refused Low gives 4.
        const int64_t count = 4 - row.dropped + (row.expected == 0 ? 1 : 0);
        EXPECT_EQ(telemetry->buffer(0).m_queuedCount, count) << row.title;
    }
}

TEST_F(Intake, TheEvictionSwitchIsThePeriodicFlushBit)
{
    measure();
    // Four wrappers of padding against a bound of two: the event cannot fit, even in an empty
    // buffer.
    const size_t oversized = static_cast<size_t>(4 * wrapperSize);
    struct Case {
        const char* title;
        bool periodic;
        bool priorityFlush;
        bool limits;
        int32_t expected;
    };
    // A refusal needs both the periodic bit and active limits. Without either one the same
    // oversized event is filed, although the bound is set in all rows.
    const Case cases[] = {
        {"bit 4: an event larger than the bound is refused by an empty buffer", true, false, true, 6},
        {"bit 8 alone admits past the bound", false, true, true, 0},
        {"no bits admit past the bound", false, false, true, 0},
        {"limits off admit past the bound", true, false, false, 0},
    };
    for (const Case& row : cases) {
        telemetry->resetForTests();
        // The limits are set for each row, so the last row's setting does not depend on the ones
        // before it.
        telemetry->disableLimits(row.limits ? 0 : 1);
        ASSERT_EQ(apply(config(2 * wrapperSize, row.periodic, row.priorityFlush)), 0) << row.title;
        EXPECT_EQ(queue("High", nullptr, oversized), row.expected) << row.title;
        EXPECT_EQ(telemetry->buffer(0).m_queuedCount, row.expected == 0 ? 1 : 0) << row.title;
    }
}

TEST_F(Intake, QueuedIntakeIsFiledOnTheCommandThread)
{
    ASSERT_EQ(apply(config(1 << 20, false)), 0);
    const tamber::string session("S2");
    // 101 says that the call was handed to the command thread. Whether the event was filed shows
    // later, so the test waits for it in the buffer.
    EXPECT_EQ(telemetry->QueueEvent(event("Mid"), tamber::kCallQueued, 0, &session), 101);
    EXPECT_TRUE(TamberTest::waitUntil([this] { return filed(0, "S2", 3) == 1; }));
    EXPECT_EQ(Telemetry::queueInternalEvent(event("High")), 101);
    EXPECT_TRUE(TamberTest::waitUntil([this] { return filed(0, "BEST", 1) == 1; }));
    // A queued unknown event is dropped there without a word to the caller.
    EXPECT_EQ(telemetry->QueueEvent(event("Unknown"), tamber::kCallQueued, 0, nullptr), 101);
    // A dropped event leaves nothing in the buffer to wait for, so the test waits for the thread
    // to fall idle. Both conditions are needed, because a command that has left the queue may
    // still be running.
    EXPECT_TRUE(TamberTest::waitUntil([] {
        return tamber::ThreadCommand::getInstance().queuedCount() == 0 &&
               !tamber::ThreadCommand::getInstance().hasBusyCommand();
    }));
    // Mid under S2 and High under BEST were filed; the unknown event added nothing.
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 2);
}

TEST_F(Intake, AQueuedIntakeWithoutMemoryDeletesTheEvent)
{
    ASSERT_EQ(apply(config(1 << 20, false)), 0);
    // The event is made before allocations begin to fail, so that the failure hits the queueing
    // and not the event itself.
    Container* made = event("Mid");
    // Every attempt of the parameters' allocation fails; the sanitizer holds the event to its end.
    TamberTest::MemoryProbe::install(1 << 20);
    EXPECT_EQ(telemetry->QueueEvent(made, tamber::kCallQueued, 0, nullptr), -109);
    // Allocation has to work again before the test goes on.
    TamberTest::MemoryProbe::failuresLeft = 0;
    EXPECT_EQ(tamber::ThreadCommand::getInstance().queuedCount(), 0u);
}

TEST_F(Intake, GroupsWithABufferIndexOutsideTheThreeGetNoBuffer)
{
    ASSERT_EQ(apply(config(1 << 20, false)), 0);
    // Both groups carry the present update count, so that a stale count is not what keeps their
    // events out.
    const int64_t generation = telemetry->cacheUpdateCount();
    Container store;
    const std::string json =
        R"({")" + std::string(kGroupA) + R"(": {"eventDefGroupId": ")" + kGroupA +
        R"(", "status": 0, "version": 1, "bufferName": "evil", "bufferId": 7, "cacheUpdateCount": )" +
        std::to_string(generation) + R"(, "eventDefs": [{"name": "Low"}]}, ")" + kGroupB +
        R"(": {"eventDefGroupId": ")" + kGroupB +
        R"(", "status": 1, "bufferName": "app", "bufferId": -1, "cacheUpdateCount": )" + std::to_string(generation) +
        R"(, "eventDefs": [{"name": "High"}]}})";
    ASSERT_TRUE(store.parseJson(json.c_str()));
    ASSERT_TRUE(telemetry->applyGroupStoreForTests(store));
    // The index 7 lies above the range 0 to 2 and -1 below it; the events of both groups are
    // treated as unknown.
    EXPECT_EQ(queue("Low"), -100);
    EXPECT_EQ(queue("High"), -100);
    // The refused group's buffer name was not registered, and buffer 0 keeps the name it had.
    EXPECT_EQ(telemetry->bufferIdOf("evil"), -1);
    EXPECT_STREQ(telemetry->bufferName(0)->c_str(), "app");
    int32_t lines = 0;
    for (const std::string& line : TamberTest::capturedLines())
        lines += line.find("is outside the buffers") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1) << "one line per configuration";
}

} // namespace
} // namespace TelemetryTest
