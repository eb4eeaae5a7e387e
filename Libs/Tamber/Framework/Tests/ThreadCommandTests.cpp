// The command thread: refused commands, unhandled indices, the handler table, one command at
// a time, and a stop that neither hangs on a stuck command nor leaves a waiting poster behind.
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/ThreadManager.h"
#include "TamberTestSupport.h"

namespace ThreadCommandTests {

using tamber::ThreadCommand;
using Clock = std::chrono::steady_clock;

// Records when each command entered and left, and on which kind of thread it ran.
class TimingHandler : public ThreadCommand::Handler {
public:
    // Runs on the command thread while the test thread reads the results, so what it records goes
    // through the mutex or an atomic. A run is stored only at the end, which lets the test take
    // the number of stored runs as the number of handled commands.
    int32_t handleCommand(int32_t state, int32_t, uint32_t, uint64_t*, tamber::Container*, void*,
                          ThreadCommand::Callback) override
    {
        onCommandThread = tamber::ThreadManager::isOfType(tamber::TT_ThreadCommand);
        const Clock::time_point entered = Clock::now();
        // State 1 queues state 2 from inside its own handler, ahead of the sleep, so the second
        // command is already waiting while the first still runs.
        if (state == 1)
            ThreadCommand::getInstance().addCommand(2, 0, 1002, 0, nullptr, nullptr, nullptr, true, false);
        // The pause makes an overlap visible: a second command run in parallel would enter about
        // 20 ms before the first one leaves.
        tamber::Thread::sleep(20);
        std::lock_guard<std::mutex> hold(mutex);
        runs.push_back(Run{state, entered, Clock::now()});
        return 0;
    }
    struct Run {
        int32_t state;
        Clock::time_point entered;
        Clock::time_point left;
    };
    // Returns a copy made under the lock, so the caller can go through it while the command thread
    // adds more.
    std::vector<Run> recorded()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return runs;
    }
    std::atomic<bool> onCommandThread{false};

private:
    std::mutex mutex;
    std::vector<Run> runs;
};

// Each test works on the one ThreadCommand instance, so its state outlives a test. The log is
// captured afresh before each.
class ThreadCommandTest : public ::testing::Test {
protected:
    void SetUp() override { TamberTest::captureLog(); }
    ThreadCommand& commands = ThreadCommand::getInstance();
};

TEST_F(ThreadCommandTest, CommandsOutsideARunAreRefusedWithTheirState)
{
    // This half needs an instance that is not initialized, as the expected line shows
    // m_initialized=[false].
    EXPECT_FALSE(commands.addCommand(0, 0, 1001, 0, nullptr, nullptr, nullptr, true, false));
    EXPECT_TRUE(TamberTest::logHas(":ERR: Not adding command because m_initialized=[false] or m_isStopping=[false]"));
    commands.init();
    // stop() leaves the initialized flag set and raises the stopping flag. Either condition alone
    // is enough to refuse a command.
    commands.stop();
    EXPECT_FALSE(commands.addCommand(0, 0, 1001, 0, nullptr, nullptr, nullptr, true, false));
    EXPECT_TRUE(TamberTest::logHas(":ERR: Not adding command because m_initialized=[true] or m_isStopping=[true]"));
}

TEST_F(ThreadCommandTest, BadAndUnknownIndicesAreLogged)
{
    TamberTest::captureAsserts();
    commands.init();
    // The first argument is the state and the second the handler index, as the logged line shows:
    // id=[-1], m_state=[4]. A negative index is refused at once with an assert, unlike the index
    // 20 below, which is too high but accepted.
    EXPECT_FALSE(commands.addCommand(4, -1, 1001, 0, nullptr, nullptr, nullptr, true, false));
    EXPECT_EQ(TamberTest::assertExpressions(), (std::vector<std::string>{"id >= 0 && state >= 0"}));
    EXPECT_TRUE(TamberTest::logHas(":ERR: Not adding command because id=[-1], m_state=[4], m_isExiting=[false]"));

    // Index 20 is stored as 255 and read back as -1: accepted, then destroyed unhandled.
    EXPECT_TRUE(commands.addCommand(6, 20, 1002, 0, nullptr, nullptr, nullptr, true, false));
    // The line is made on the command thread: it reaches the log through a pump.
    ASSERT_TRUE(TamberTest::waitUntil([] {
        int32_t command = 0;
        int32_t packed = 0;
        // Pumping on the test thread moves lines made elsewhere into the captured log, so it has
        // to be repeated until the line turns up. The line names the index first and then the
        // state.
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        return TamberTest::logHas(":CMD:ERR: Unhandled Thread Command: -1, 6");
    }));
    EXPECT_EQ(commands.queuedCount(), 0u);
}

TEST_F(ThreadCommandTest, SixteenHandlersFitAndSlotsAreReused)
{
    commands.init();
    TimingHandler handlers[17];
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(commands.addHandler(&handlers[i]), i);
    EXPECT_EQ(commands.addHandler(&handlers[16]), -1);
    // Adding a handler that is already registered gives back its slot, 4, even though the table is
    // full.
    EXPECT_EQ(commands.addHandler(&handlers[4]), 4);
    EXPECT_TRUE(commands.removeHandler(&handlers[4]));
    // The seventeenth handler, refused before, now takes the slot just freed.
    EXPECT_EQ(commands.addHandler(&handlers[16]), 4);
    // The slots run from 0 to 15, so 16 is the first index outside the table.
    EXPECT_FALSE(commands.removeHandlerAt(16));
}

TEST_F(ThreadCommandTest, ACommandQueuedDuringAnotherRunsAfterIt)
{
    commands.init();
    TimingHandler handler;
    ASSERT_EQ(commands.addHandler(&handler), 0);
    ASSERT_TRUE(commands.addCommand(1, 0, 1001, 0, nullptr, nullptr, nullptr, true, false));
    // Both commands must have finished before the order of their times can be compared.
    ASSERT_TRUE(TamberTest::waitUntil([&] { return handler.recorded().size() == 2; }));
    const std::vector<TimingHandler::Run> runs = handler.recorded();
    EXPECT_EQ(runs[0].state, 1);
    EXPECT_EQ(runs[1].state, 2);
    EXPECT_LE(runs[0].left, runs[1].entered);
    EXPECT_TRUE(handler.onCommandThread.load());
    // The handler is a local variable, so the thread has to be ended before the handler is
    // destroyed.
    commands.deinit();
}

// Blocks in its command until the test lets it go.
class StuckHandler : public ThreadCommand::Handler {
public:
    // Raises entered so that the test knows the thread is occupied, then polls every 5 ms. The
    // thread stays inside this one command until released is set, and later commands stay queued
    // behind it.
    int32_t handleCommand(int32_t, int32_t, uint32_t, uint64_t*, tamber::Container*, void*,
                          ThreadCommand::Callback) override
    {
        entered = true;
        while (!released.load())
            tamber::Thread::sleep(5);
        return 0;
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

TEST_F(ThreadCommandTest, QueuedCommandsAreFoundAndMarkedBusy)
{
    commands.init();
    StuckHandler handler;
    ASSERT_EQ(commands.addHandler(&handler), 0);
    ASSERT_TRUE(commands.addCommand(0, 0, 1001, 0, nullptr, nullptr, nullptr, false, false));
    // Waiting until the first command has entered makes sure that the next ones stay in the queue
    // to be looked up.
    ASSERT_TRUE(TamberTest::waitUntil([&] { return handler.entered.load(); }));
    ASSERT_TRUE(commands.addCommand(3, 0, 1002, 0, nullptr, nullptr, nullptr, false, false));
    // findCommand takes the handler index first and then the state, the reverse of addCommand: (0,
    // 3) finds the command added with state 3 for handler 0.
    EXPECT_NE(commands.findCommand(0, 3), nullptr);
    EXPECT_EQ(commands.findCommand(0, 4), nullptr);
    EXPECT_EQ(commands.findCommand(1, 3), nullptr);
    EXPECT_FALSE(commands.hasBusyCommand());
    // The last argument but one marks a command as busy. The two commands before it passed false,
    // so neither the running nor the waiting one counted until now.
    ASSERT_TRUE(commands.addCommand(5, 0, 1003, 0, nullptr, nullptr, nullptr, true, false));
    EXPECT_TRUE(commands.hasBusyCommand());
    handler.released = true;
    EXPECT_TRUE(TamberTest::waitUntil([&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand(); }));
    commands.deinit(); // the thread is done with the handler before it goes
}

TEST_F(ThreadCommandTest, AStopGivesUpOnAStuckCommandAfterItsBound)
{
    commands.init();
    StuckHandler handler;
    ASSERT_EQ(commands.addHandler(&handler), 0);
    ASSERT_TRUE(commands.addCommand(0, 0, 1001, 0, nullptr, nullptr, nullptr, true, false));
    ASSERT_TRUE(TamberTest::waitUntil([&] { return handler.entered.load(); }));
    // The bound is set once the handler is known to be stuck, so deinit() is sure to run into it.
    // The one-second check leaves a slow machine ample room above 100 ms.
    commands.setStopTimeout(100);
    const Clock::time_point started = Clock::now();
    commands.deinit();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(TamberTest::logHas(":FTL: ThreadCommand::stop: the command thread did not end within 100 ms"));
    // No second thread while the first still runs.
    commands.init();
    // init() refuses while the old thread is alive, and reports it only through isInitialized().
    EXPECT_FALSE(commands.isInitialized());
    handler.released = true;
    // The stuck thread still uses the local handler, so the test must see it end before it starts
    // another or returns.
    EXPECT_TRUE(TamberTest::waitUntil([&] { return !commands.isRunning(); }));
    commands.setStopTimeout(0);
    commands.init();
    EXPECT_TRUE(commands.isInitialized());
    EXPECT_TRUE(commands.isAlive());
}

} // namespace ThreadCommandTests
