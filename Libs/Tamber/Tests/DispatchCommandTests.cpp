// The dispatch queue: queue order, pump filters and codes, the handler table, direct calls and
// the event mode that holds a dialogue open until the application completes it.
#include "Tamber/CInterface/TamberC.h"
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/Framework/CommandTable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/ThreadManager.h"
#include "TamberTestSupport.h"

namespace DispatchCommandTests {

using tamber::DispatchCommand;

struct Seen {
    int32_t state;
    int32_t type;
};

// Records each event it is handed; answers handled unless told otherwise.
class RecordingHandler : public DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t state, uint32_t flags, int32_t* result, DispatchCommand* dispatcher) override
    {
        const DispatchCommand::CommandItem* item = dispatcher->getCurrentCommand();
        {
            std::lock_guard<std::mutex> hold(mutex);
            seen.push_back(Seen{state, item != nullptr ? item->type : 0});
        }
        return onEvent ? onEvent(state, flags, result, dispatcher) : tamber::kDispatchHandled;
    }
    std::vector<Seen> events()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return seen;
    }

    std::function<int32_t(int32_t, uint32_t, int32_t*, DispatchCommand*)> onEvent;

private:
    std::mutex mutex;
    std::vector<Seen> seen;
};

std::vector<int32_t> g_callbackCommands;
int32_t RecordCallback(int32_t command, int32_t packedResult, void*)
{
    g_callbackCommands.push_back(command);
    return packedResult;
}

DispatchCommand& Queue()
{
    return DispatchCommand::GetInstance();
}

int32_t Pump(uint32_t flags, int32_t* commandOut = nullptr, int32_t* packedOut = nullptr)
{
    int32_t command = 0;
    int32_t packed = 0;
    const int32_t code = Queue().processCommands(flags, command, packed);
    if (commandOut != nullptr)
        *commandOut = command;
    if (packedOut != nullptr)
        *packedOut = packed;
    return code;
}

bool PostResult(int32_t id, int32_t command, int32_t result = 0)
{
    return Queue().addCommand(0, 0, 1, id, command, result, false, nullptr, &RecordCallback);
}

bool PostEvent(int32_t id, int32_t state)
{
    return Queue().AddEventCommand(0, state, id, 0, false, nullptr, nullptr, false);
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { g_callbackCommands.clear(); }
};

// A small API whose commands run through a table, as the session and statistics APIs do.
struct TabledApi {
    int32_t answer(tamber::Container*) { return 7; }
    int32_t refuse(tamber::Container*) { return -4; }
    using Operation = int32_t (TabledApi::*)(tamber::Container*);
    static constexpr tamber::CommandRow<Operation> kTable[3] = {
        {0, "RunsItself", nullptr}, {1, "Answer", &TabledApi::answer}, {2, "Refuse", &TabledApi::refuse}};
};

TEST_F(DispatchTest, TableCommandsQueueTheirResultsOnTheirDispatcher)
{
    TamberTest::captureLog();
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    ASSERT_GT(id, 0);
    TabledApi api;
    tamber::Container params;
    const auto run = [&api, &params, id](int32_t command, int32_t requestId, bool withParams, bool queueResult) {
        tamber::TableCommand queued;
        queued.requestId = requestId;
        queued.dispatcherId = id;
        queued.params = withParams ? &params : nullptr;
        queued.callback = &RecordCallback;
        queued.queueResult = queueResult;
        return tamber::runTableCommand(
            TabledApi::kTable, command, queued,
            [&api, &params](TabledApi::Operation operation) { return (api.*operation)(&params); }, "unknown %d");
    };
    const struct {
        int32_t command;
        int32_t requestId;
        bool withParams;
        bool queueResult;
        int32_t answer;
        int32_t delivered; // the result queued, or 0 for nothing queued
    } rows[] = {
        {1, 2001, true, true, tamber::kCommandHandled, 7},
        {2, 2002, true, true, tamber::kCommandHandled, -4},
        {1, 2003, false, true, tamber::kCommandHandled, tamber::kResultMissingParameters},
        {1, 2004, true, false, tamber::kCommandHandled, 0},
        {0, 2005, true, true, tamber::kCommandHandled, 0},
        {3, 2006, true, true, tamber::kCommandUnhandled, 0},
        {-1, 2007, true, true, tamber::kCommandUnhandled, 0},
    };
    for (const auto& row : rows) {
        g_callbackCommands.clear();
        // Queued as the command thread queues it: that thread waits until the pump has delivered.
        std::atomic<bool> done{false};
        int32_t answered = 0;
        std::thread commandThread([&] {
            tamber::ThreadManager::registerCurrentThread(tamber::TT_ThreadCommand);
            answered = run(row.command, row.requestId, row.withParams, row.queueResult);
            tamber::ThreadManager::unregisterThread(tamber::TT_ThreadCommand);
            done = true;
        });
        int32_t command = 0;
        int32_t packed = 0;
        int32_t deliveries = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < until) {
            int32_t pumped = 0;
            int32_t pumpedPacked = 0;
            if (Pump(0, &pumped, &pumpedPacked) == tamber::kDispatchHandled) {
                command = pumped;
                packed = pumpedPacked;
                ++deliveries;
            } else {
                std::this_thread::yield();
            }
        }
        commandThread.join();
        // The command thread's wait has a limit of its own: a slow pump may still find it queued.
        for (int32_t pumped = 0, pumpedPacked = 0; Pump(0, &pumped, &pumpedPacked) == tamber::kDispatchHandled;
             ++deliveries) {
            command = pumped;
            packed = pumpedPacked;
        }
        EXPECT_EQ(answered, row.answer) << row.requestId;
        if (row.delivered == 0) {
            EXPECT_EQ(deliveries, 0) << row.requestId;
            continue;
        }
        EXPECT_EQ(deliveries, 1) << row.requestId;
        EXPECT_EQ(command, row.requestId);
        EXPECT_EQ(packed, (id << 24) | (row.delivered & 0xFFFFFF)) << row.requestId;
        EXPECT_EQ(g_callbackCommands, (std::vector<int32_t>{row.requestId}));
    }
    EXPECT_TRUE(TamberTest::logHas("unknown 3"));
    Queue().removeHandler(&handler);
}

TEST_F(DispatchTest, AnEmptyPumpHasNothingToDispatch)
{
    int32_t command = 5;
    EXPECT_EQ(Pump(0, &command), tamber::kDispatchNothingToDispatch);
    EXPECT_EQ(command, -1);
}

TEST_F(DispatchTest, ResultsGoAheadOfEventsAndOnePumpDeliversOneCallback)
{
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PostEvent(id, 5));
    ASSERT_TRUE(PostResult(id, 1001, 10));
    ASSERT_TRUE(PostResult(id, 1002, 0x1234567));

    int32_t command = 0;
    int32_t packed = 0;
    EXPECT_EQ(Pump(0, &command, &packed), tamber::kDispatchHandled);
    EXPECT_EQ(command, 1002);
    // Id in the top byte, the result cut to 24 bits.
    EXPECT_EQ(packed, (id << 24) | 0x234567);
    EXPECT_EQ(Pump(0, &command), tamber::kDispatchHandled);
    EXPECT_EQ(command, 1001);
    // The event runs without a callback stage, so the pump goes on and empties the queue.
    EXPECT_EQ(Pump(0), tamber::kDispatchNothingToDispatch);
    EXPECT_EQ(g_callbackCommands, (std::vector<int32_t>{1002, 1001}));
    const std::vector<Seen> events = handler.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, DispatchCommand::kResult);
    EXPECT_EQ(events[1].type, DispatchCommand::kResult);
    EXPECT_EQ(events[2].type, DispatchCommand::kEvent);
    EXPECT_EQ(events[2].state, 5);
}

TEST_F(DispatchTest, FilteredPumpsLeaveOtherTypesAtTheFront)
{
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    struct Case {
        uint32_t flags;
        int32_t code;
        uint64_t left;
    };
    const Case cases[] = {
        {tamber::kPumpResults, tamber::kDispatchPollingContinue, 1},
        {0, tamber::kDispatchNothingToDispatch, 0},
        {tamber::kPumpTypeBits, tamber::kDispatchNothingToDispatch, 0},
        {tamber::kPumpEvents, tamber::kDispatchNothingToDispatch, 0},
    };
    for (const Case& row : cases) {
        ASSERT_TRUE(PostEvent(id, 9));
        EXPECT_EQ(Pump(row.flags), row.code) << std::hex << row.flags;
        EXPECT_EQ(Queue().queuedCount(), row.left) << std::hex << row.flags;
        Pump(0);
    }
}

TEST_F(DispatchTest, HandlerIdsAreReusedAndRemovalDiscardsOnlyTheirItems)
{
    RecordingHandler handlers[16];
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(Queue().addHandler(&handlers[i], i + 1), i + 1);
    EXPECT_EQ(Queue().addHandler(&handlers[0], 1), 1);
    EXPECT_EQ(Queue().addHandler(&handlers[15], 16), 0);

    for (int32_t id : {2, 3, 3, 4})
        ASSERT_TRUE(PostEvent(id, id));
    EXPECT_TRUE(Queue().removeHandler(&handlers[2]));
    EXPECT_FALSE(Queue().removeHandler(&handlers[2]));
    EXPECT_EQ(Queue().queuedCount(), 2u);
    EXPECT_EQ(Queue().addHandler(&handlers[15], 16), 3);
    EXPECT_EQ(Queue().getHandlerCount(), 15);
    EXPECT_EQ(Queue().getApiType(3), 16);

    EXPECT_EQ(Pump(0), tamber::kDispatchNothingToDispatch);
    EXPECT_EQ(handlers[1].events().size(), 1u);
    EXPECT_EQ(handlers[3].events().size(), 1u);
    EXPECT_TRUE(handlers[2].events().empty());
    EXPECT_TRUE(handlers[15].events().empty());
}

TEST_F(DispatchTest, ResultPostsAreCheckedBeforeTheyAreQueued)
{
    RecordingHandler handler;
    Queue().addHandler(&handler, 1);
    struct Case {
        uint32_t flags;
        int32_t id;
        int32_t state;
        bool queued;
        bool asserts;
    };
    const Case cases[] = {
        {0, 17, 1, false, true}, {0, 0, 1, false, true},
        {0, 1, -1, false, true}, {tamber::kCallInternal, 1, 1, false, false},
        {0, 16, 1, true, false},
    };
    for (const Case& row : cases) {
        TamberTest::captureAsserts();
        const size_t before = TamberTest::assertExpressions().size();
        EXPECT_EQ(Queue().addCommand(row.flags, 0, row.state, row.id, 1001, 0, false, nullptr, &RecordCallback),
                  row.queued)
            << row.id << "/" << row.state;
        EXPECT_EQ(TamberTest::assertExpressions().size() > before, row.asserts) << row.id << "/" << row.state;
    }
    ASSERT_EQ(Queue().queuedCount(), 1u);
    // Id 16 has no handler: freed without a callback.
    Pump(0);
    EXPECT_EQ(Queue().queuedCount(), 0u);
    EXPECT_TRUE(g_callbackCommands.empty());
    EXPECT_TRUE(handler.events().empty());
}

TEST_F(DispatchTest, APumpInsideAHandlerIsRefused)
{
    RecordingHandler handler;
    int32_t nested = 0;
    handler.onEvent = [&nested](int32_t, uint32_t, int32_t*, DispatchCommand*) {
        nested = Pump(0);
        return tamber::kDispatchHandled;
    };
    const int32_t id = Queue().addHandler(&handler, 1);
    ASSERT_TRUE(PostResult(id, 1001));
    EXPECT_EQ(Pump(0), tamber::kDispatchHandled);
    EXPECT_EQ(nested, tamber::kDispatchRecursive);
}

TEST_F(DispatchTest, DirectCallsRunOnTheCallerUnlessAsynchronousOrOnTheCommandThread)
{
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    EXPECT_EQ(Queue().callHandler(0, id, tamber::kCallAsync, 1001, 7, nullptr, &RecordCallback),
              tamber::kDispatchFailed);
    EXPECT_EQ(Queue().callHandler(0, id + 1, 0, 1001, 7, nullptr, &RecordCallback), tamber::kDispatchFailed);
    EXPECT_TRUE(g_callbackCommands.empty());
    EXPECT_EQ(Queue().callHandler(0, id, 0, 1003, 7, nullptr, &RecordCallback), (id << 24) | 7);
    EXPECT_EQ(g_callbackCommands, (std::vector<int32_t>{1003}));

    int32_t onCommandThread = 0;
    std::thread worker([&] {
        tamber::ThreadManager::registerCurrentThread(tamber::TT_ThreadCommand);
        onCommandThread = Queue().callHandler(0, id, 0, 1004, 7, nullptr, &RecordCallback);
        tamber::ThreadManager::unregisterThread(tamber::TT_ThreadCommand);
    });
    worker.join();
    EXPECT_EQ(onCommandThread, tamber::kDispatchFailed);
}

// A command handler that opens a dialogue: it posts a UI item and waits until it is completed.
class DialogueCommand : public tamber::ThreadCommand::Handler {
public:
    int32_t handleCommand(int32_t, int32_t, uint32_t, uint64_t*, tamber::Container*, void*,
                          tamber::ThreadCommand::Callback) override
    {
        posted = Queue().AddUICommand(0, 3, dispatcherId, true, nullptr, &answer, nullptr, false);
        returned = true;
        return 0;
    }
    int32_t dispatcherId = 0;
    tamber::Container answer;
    std::atomic<bool> posted{false};
    std::atomic<bool> returned{false};
};

TEST_F(DispatchTest, AHeldEventWaitsForItsCompletion)
{
    TamberTest::captureLog();
    RecordingHandler ui;
    ui.onEvent = [](int32_t state, uint32_t, int32_t*, DispatchCommand* dispatcher) {
        if (state != 3)
            return tamber::kDispatchHandled;
        dispatcher->setEventPending(true);
        return tamber::kDispatchEventHeld;
    };
    const int32_t id = Queue().addHandler(&ui, 2);
    tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
    commands.init();
    DialogueCommand dialogue;
    dialogue.dispatcherId = id;
    const int32_t index = commands.addHandler(&dialogue);
    ASSERT_TRUE(commands.addCommand(0, index, 1001, 0, nullptr, nullptr, nullptr, true, false));
    ASSERT_TRUE(TamberTest::waitUntil([] { return Queue().queuedCount() == 1; }));

    EXPECT_EQ(Pump(0), tamber::kDispatchEventHeld);
    EXPECT_TRUE(Queue().isEventPending());
    EXPECT_EQ(Pump(0), tamber::kDispatchEventHeld);
    // Results still pass a pump restricted to them.
    ASSERT_TRUE(PostResult(id, 1002));
    EXPECT_EQ(Pump(tamber::kPumpResults), tamber::kDispatchHandled);
    EXPECT_EQ(g_callbackCommands, (std::vector<int32_t>{1002}));
    EXPECT_FALSE(dialogue.returned.load());

    tamber::Container completion;
    completion.insertI64(tamber::staticstring("a"), 42);
    // The client answers through the C interface, which hands the container to the queue.
    EXPECT_EQ(Common_SetDispatchEventCompleted(&completion), 0);
    ASSERT_TRUE(TamberTest::waitUntil([&] { return dialogue.returned.load(); }));
    EXPECT_TRUE(dialogue.posted.load());
    int64_t a = 0;
    EXPECT_NE(dialogue.answer.findI64(tamber::staticstring("a"), a), tamber::Container::end());
    EXPECT_EQ(a, 42);
    EXPECT_FALSE(Queue().SetDispatchEventComplete(completion));
    EXPECT_TRUE(TamberTest::logHas(":ERR: SetDispatchEventComplete: Failed no event waiting."));
    commands.deinit();
}

TEST_F(DispatchTest, OnlyWorkerThreadsMayWaitForTheirItems)
{
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    TamberTest::captureAsserts();
    TamberTest::MemoryProbe::install();
    const int64_t before = TamberTest::MemoryProbe::allocations - TamberTest::MemoryProbe::frees;
    EXPECT_FALSE(Queue().AddEventCommand(0, 1, id, 0, true, nullptr, nullptr, false));
    EXPECT_EQ(Queue().queuedCount(), 0u);
    EXPECT_EQ(TamberTest::assertExpressions().size(), 1u);
    // The refused item went back to the allocator.
    EXPECT_EQ(TamberTest::MemoryProbe::allocations - TamberTest::MemoryProbe::frees, before);
}

TEST_F(DispatchTest, AShutdownEndsAPostersWait)
{
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
    // Nobody pumps: the stop of the command thread, or the SDK's shutdown flag, alone must end
    // the wait within a few polls.
    for (const bool byFlag : {false, true}) {
        Queue().deinit();
        Queue().init();
        Queue().addHandler(&handler, 1);
        commands.init();
        DialogueCommand dialogue;
        dialogue.dispatcherId = id;
        const int32_t index = commands.addHandler(&dialogue);
        ASSERT_TRUE(commands.addCommand(0, index, 1001, 0, nullptr, nullptr, nullptr, true, false));
        ASSERT_TRUE(TamberTest::waitUntil([] { return Queue().queuedCount() == 1; })) << byFlag;
        const auto started = std::chrono::steady_clock::now();
        if (byFlag) {
            tamber::Global::GetInstance().shuttingDown = 1;
            EXPECT_TRUE(TamberTest::waitUntil([&] { return dialogue.returned.load(); }));
            tamber::Global::GetInstance().shuttingDown = 0;
        }
        commands.deinit();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << byFlag;
        EXPECT_TRUE(dialogue.returned.load()) << byFlag;
    }
}

TEST_F(DispatchTest, FourPostersAndOnePumpDeliverEveryItemOnce)
{
    RecordingHandler handler;
    const int32_t id = Queue().addHandler(&handler, 1);
    constexpr int32_t kPerThread = 2000;
    std::vector<std::thread> posters;
    std::atomic<int32_t> refused{0};
    for (int32_t t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int32_t i = 0; i < kPerThread; ++i)
                if (!PostResult(id, t * kPerThread + i))
                    ++refused;
        });
    std::set<int32_t> seen;
    int32_t duplicates = 0;
    const bool done = TamberTest::waitUntil([&] {
        for (int32_t round = 0; round < 4000; ++round) {
            int32_t command = -1;
            if (Pump(0, &command) != tamber::kDispatchHandled)
                break;
            if (!seen.insert(command).second)
                ++duplicates;
        }
        return seen.size() == 4u * kPerThread;
    });
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(seen.size(), 4u * kPerThread);
}

} // namespace DispatchCommandTests
