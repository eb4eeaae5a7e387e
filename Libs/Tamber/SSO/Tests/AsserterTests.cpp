#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TelemetryRig.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Callstack.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Session/Session.h"

namespace {

using tamber::Asserter;
namespace keys = tamber::keys;

std::vector<std::string> g_debugLines;
void KeepDebugLine(const char* line)
{
    g_debugLines.emplace_back(line);
}

// Each case starts with the telemetry API configured to take "assert" events and none filed,
// debug mode off and no report-as-event.
class AsserterTest : public TelemetryTest::TelemetryRig {
protected:
    void SetUp() override
    {
        TelemetryTest::TelemetryRig::SetUp();
        ASSERT_EQ(apply(TelemetryTest::answer("sdk", "{}",
                                              TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "assert"})"))),
                  0);
        // The failures below are reported as events only, as outside the tests.
        tamber::GetAssertHandlers().enabled = 0;
        quiet();
    }
    void TearDown() override
    {
        quiet();
        TelemetryTest::TelemetryRig::TearDown();
    }
    static void quiet()
    {
        tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = 0;
        tamber::GetAssertHandlers().setReportAsEvent(false);
        g_debugLines.clear();
    }
    int64_t filedCount() { return telemetry->buffer(0).m_queuedCount; }
    // The i-th filed event itself, out of its wrapper.
    tamber::Container& filedEvent(size_t index)
    {
        tamber::Container* wrapper = telemetry->buffer(0).m_queue[tamber::string("BEST")][-1].at(index).m_event;
        tamber::Container* data = nullptr;
        wrapper->findContainer(tamber::staticstring::literal("eventData"), data);
        return *data;
    }
};

TEST_F(AsserterTest, AQuietFailureQueuesNothingAndGoesOn)
{
    tamber::Logger::setDebugSink(&KeepDebugLine); // a handler that ran would write here
    Asserter::fail("!m_instance", 0, "", "%s", "");
    Asserter::failNoExpression(3, "file.cpp", "n=%d", 3);
    EXPECT_EQ(filedCount(), 0);
    EXPECT_TRUE(g_debugLines.empty());
}

TEST_F(AsserterTest, AnEventHoldsOnlyWhatTheFailureGave)
{
    tamber::GetAssertHandlers().setReportAsEvent(true);
    Asserter::failNoExpression(7, "Session.cpp", "%s", "");
    ASSERT_EQ(filedCount(), 1);
    auto& readable = filedEvent(0);
    EXPECT_EQ(readable.size(), 3u);
    ASSERT_NE(readable.find(keys::k_eventName, tamber::Container::T_String), nullptr);
    EXPECT_STREQ(readable.find(keys::k_eventName)->AsString().c_str(), "assert");
    EXPECT_STREQ(readable.find(keys::k_filename)->AsString().c_str(), "Session.cpp");
    EXPECT_EQ(readable.find(keys::k_line, tamber::Container::T_Int)->toInt64(), 7);

    // Debug mode alone queues too, with the expression and the message.
    tamber::GetAssertHandlers().setReportAsEvent(false);
    tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = 1;
    Asserter::fail("count > 0", 12, "Map.cpp", "count=%d", -1);
    ASSERT_EQ(filedCount(), 2);
    auto& second = filedEvent(1);
    EXPECT_EQ(second.size(), 5u);
    EXPECT_STREQ(second.find(keys::k_expression)->AsString().c_str(), "count > 0");
    EXPECT_STREQ(second.find(keys::k_message)->AsString().c_str(), "count=-1");
}

void CustomBreak(int32_t, const char*)
{
}
void CustomAssert(const char*, const char*, int32_t, const char*)
{
}

TEST_F(AsserterTest, NullHandlersRestoreTheDefaults)
{
    Asserter asserter;
    EXPECT_EQ(asserter.getBreakHandler(), &Asserter::onBreak);
    asserter.setBreakHandler(&CustomBreak);
    asserter.setAssertHandler(&CustomAssert);
    EXPECT_EQ(asserter.getBreakHandler(), &CustomBreak);
    asserter.setBreakHandler(nullptr);
    asserter.setAssertHandler(nullptr);
    EXPECT_EQ(asserter.getBreakHandler(), &Asserter::onBreak);
    EXPECT_EQ(asserter.getAssertHandler(), &Asserter::onAssert);
}

// Five addresses of which only the third has a source line.
class FiveAddresses : public tamber::SystemCallstack {
public:
    explicit FiveAddresses(void* withLine) : m_withLine(withLine) {}

protected:
    uint32_t captureAddresses(void** buffer, uint32_t) override
    {
        static int data[2];
        void* const addresses[] = {&data[0], reinterpret_cast<void*>(0x10), m_withLine, &data[1],
                                   reinterpret_cast<void*>(0x20)};
        for (uint32_t i = 0; i < 5; ++i)
            buffer[i] = addresses[i];
        return 5;
    }

private:
    void* m_withLine;
};

__attribute__((noinline)) void* ReturnAddressHere()
{
    return __builtin_return_address(0);
}

TEST_F(AsserterTest, OnlyFramesWithLinesAreCounted)
{
    void* inThisTest = ReturnAddressHere();
    FiveAddresses stack(inThisTest);
    const tamber::Callstack::Frames* frames = stack.capture();
    ASSERT_EQ(frames->count, 1u);
    EXPECT_NE(std::string(frames->frames[0].file).find("AsserterTests.cpp"), std::string::npos);
    EXPECT_GT(frames->frames[0].line, 0u);
    EXPECT_NE(std::string(frames->frames[0].function).find("OnlyFramesWithLinesAreCounted"), std::string::npos)
        << frames->frames[0].function;
}

TEST_F(AsserterTest, TheDefaultReportNamesTheCallingFunction)
{
    tamber::Logger::setDebugSink(&KeepDebugLine);
    Asserter::onAssert("ready", "not yet", 42, "Caller.cpp");
    ASSERT_FALSE(g_debugLines.empty());
    EXPECT_EQ(g_debugLines[0], "Caller.cpp (42): ASSERT ready not yet");
    bool named = false;
    for (const std::string& line : g_debugLines)
        named = named || line.find("TheDefaultReportNamesTheCallingFunction") != std::string::npos;
    EXPECT_TRUE(named);
    g_debugLines.clear();
    Asserter::onBreak(9, "Break.cpp");
    ASSERT_FALSE(g_debugLines.empty());
    EXPECT_EQ(g_debugLines[0], "Break.cpp (9): BREAK  ");
}

} // namespace
