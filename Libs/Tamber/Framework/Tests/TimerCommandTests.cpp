// The timer thread: one pending timer per id, due order, callbacks that add timers, and a
// restart after a shutdown.
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TimerCommand.h"
#include "TamberTestSupport.h"

namespace TimerCommandTests {

using tamber::TimerCommand;
using Clock = std::chrono::steady_clock;

std::mutex g_mutex;
std::vector<int32_t> g_order;
Clock::time_point g_ranAt;
std::atomic<bool> g_onTimerThread{false};

void Record(int32_t which)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    g_order.push_back(which);
    g_ranAt = Clock::now();
    g_onTimerThread = tamber::ThreadManager::isOfType(tamber::TT_TimerCommand);
}
void First()
{
    Record(1);
}
void Second()
{
    Record(2);
}
void Third()
{
    Record(3);
}
void AddsAnother()
{
    Record(4);
    TimerCommand::getInstance().addTimer(0, 5, &Second);
}

std::vector<int32_t> Order()
{
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_order;
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        g_order.clear();
    }
    TimerCommand& timers = TimerCommand::getInstance();
};

TEST_F(TimerTest, APendingIdIsNotAddedTwice)
{
    // The thread is started first, so nothing slow comes between the two calls.
    ASSERT_EQ(timers.addTimer(10000, 99, &Third), 1);
    const Clock::time_point added = Clock::now();
    EXPECT_EQ(timers.addTimer(0, 7, &First), 1);
    EXPECT_EQ(timers.addTimer(0, 7, &Second), 0);
    ASSERT_TRUE(TamberTest::waitUntil([] { return !Order().empty(); }));
    tamber::Thread::sleep(30);
    EXPECT_EQ(Order(), (std::vector<int32_t>{1}));
    std::lock_guard<std::mutex> hold(g_mutex);
    EXPECT_GE(g_ranAt - added, std::chrono::milliseconds(1));
    EXPECT_TRUE(g_onTimerThread.load());
}

TEST_F(TimerTest, TimersRunInDueOrderAndEqualDueTimesInAddedOrder)
{
    EXPECT_EQ(timers.addTimer(30, 1, &First), 1);
    EXPECT_EQ(timers.addTimer(10, 2, &Second), 1);
    EXPECT_EQ(timers.addTimer(10, 3, &Third), 1);
    ASSERT_TRUE(TamberTest::waitUntil([] { return Order().size() == 3; }));
    EXPECT_EQ(Order(), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(TimerTest, ACallbackMayAddATimer)
{
    EXPECT_EQ(timers.addTimer(0, 4, &AddsAnother), 1);
    ASSERT_TRUE(TamberTest::waitUntil([] { return Order().size() == 2; }));
    EXPECT_EQ(Order(), (std::vector<int32_t>{4, 2}));
}

TEST_F(TimerTest, TimersRunAgainAfterAShutdownAndANewStart)
{
    EXPECT_EQ(timers.addTimer(0, 7, &First), 1);
    ASSERT_TRUE(TamberTest::waitUntil([] { return Order().size() == 1; }));
    EXPECT_EQ(timers.addTimer(10000, 8, &Third), 1);
    timers.stop();
    EXPECT_FALSE(timers.isRunning());
    EXPECT_EQ(timers.pendingCount(), 0u);
    timers.init();
    EXPECT_EQ(timers.addTimer(0, 7, &Second), 1);
    ASSERT_TRUE(TamberTest::waitUntil([] { return Order().size() == 2; }));
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
}

} // namespace TimerCommandTests
