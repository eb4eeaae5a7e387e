// The order of a shutdown: the timer and command threads end (its running command finishing, a dialogue
// that waits for the pump included) before any API is deinitialised, and queued work never runs.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/APIPluggable.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "TamberTestSupport.h"

namespace ShutdownOrderTests {

using tamber::APIManager;
using tamber::DispatchCommand;
using tamber::ThreadCommand;

// A timer that fires every millisecond and notes whether it ever saw the API going.
class WaitingApi;
std::atomic<WaitingApi*> g_ticking{nullptr};
std::atomic<int32_t> g_ticks{0};
std::atomic<bool> g_tickSawTheApiGo{false};
void Tick();

// An API whose command asks the application and waits for the pump, then works a little
// longer on its own state; it notes when the command ended and when its deinit began.
class WaitingApi final : public tamber::APIPluggable {
public:
    int32_t init(tamber::Container&) override
    {
        commandIndex = ThreadCommand::getInstance().addHandler(&commands);
        dispatchId = DispatchCommand::GetInstance().addHandler(&events, 1);
        initialised = commandIndex >= 0 && dispatchId > 0;
        return initialised ? 0 : -1;
    }
    void deinit() override
    {
        if (!initialised)
            return;
        deinitBegan = ++sequence;
        // A deinit that takes a while (files to write, say): nothing may run meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ThreadCommand::getInstance().removeHandler(&commands);
        DispatchCommand::GetInstance().removeHandler(&events);
        initialised = false;
    }
    const tamber::string& getName() override { return name; }
    const tamber::string& getServiceName() override { return name; }
    int32_t getApiId() override { return 40; }

    struct Commands final : ThreadCommand::Handler {
        WaitingApi* owner = nullptr;
        int32_t handleCommand(int32_t state, int32_t, uint32_t, uint64_t*, tamber::Container*, void*,
                              ThreadCommand::Callback) override
        {
            if (state != 1) {
                owner->laterRan = true;
                return 0;
            }
            owner->waiting = true;
            DispatchCommand::GetInstance().AddEventCommand(0, 1, owner->dispatchId, 0, true, nullptr, nullptr, false);
            // Work after the answer still reads the API's own state.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            owner->liveAtEnd = owner->initialised.load();
            owner->commandEnded = ++owner->sequence;
            return 0;
        }
    };
    struct Events final : DispatchCommand::Handler {
        int32_t handleEvent(int32_t, uint32_t, int32_t*, DispatchCommand*) override { return 0; }
    };

    tamber::string name{"Waiting"};
    Commands commands;
    Events events;
    int32_t commandIndex = -1;
    int32_t dispatchId = 0;
    std::atomic<int32_t> sequence{0};
    std::atomic<int32_t> commandEnded{0};
    std::atomic<int32_t> deinitBegan{0};
    std::atomic<bool> waiting{false};
    std::atomic<bool> liveAtEnd{false};
    std::atomic<bool> laterRan{false};
};

void Tick()
{
    WaitingApi* api = g_ticking.load();
    if (api == nullptr)
        return;
    ++g_ticks;
    if (api->deinitBegan.load() != 0)
        g_tickSawTheApiGo = true;
    tamber::TimerCommand::getInstance().addTimer(1, 4242, &Tick);
}

struct ShutdownOrder : ::testing::Test {
    void SetUp() override
    {
        folder = ::testing::TempDir() + "tamber-shutdown-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder);
        paths.reset();
        paths.init();
        ASSERT_TRUE(paths.SetPath(tamber::FilepathManager::TYPE_ALL, folder.c_str()));
    }
    void TearDown() override
    {
        tamber::Global::GetInstance().shutdown();
        tamber::Global::GetInstance().shuttingDown = 0;
        APIManager::Registrar::getInstance().clearForTests();
        paths.reset();
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    tamber::FilepathManager& paths = tamber::FilepathManager::GetInstance();
};

TEST_F(ShutdownOrder, TheWorkerThreadsEndBeforeTheApisGo)
{
    tamber::Global::Startup record;
    ASSERT_TRUE(tamber::Global::GetInstance().init(record));
    WaitingApi api;
    api.commands.owner = &api;
    tamber::Container info;
    ASSERT_EQ(api.init(info), 0);
    APIManager::Registration entry;
    entry.apiId = api.getApiId();
    APIManager::GetInstance().addApi(&api, entry);

    ThreadCommand& commands = ThreadCommand::getInstance();
    ASSERT_TRUE(commands.addCommand(1, api.commandIndex, 1001, 0, nullptr, nullptr, nullptr, true, false));
    // Queued behind the waiting one, with parameters the queue owns.
    ASSERT_TRUE(
        commands.addCommand(2, api.commandIndex, 1002, 0, tamber::Container::create(), nullptr, nullptr, true, false));
    ASSERT_TRUE(TamberTest::waitUntil([&api] { return api.waiting.load(); }));
    g_ticks = 0;
    g_tickSawTheApiGo = false;
    g_ticking = &api;
    ASSERT_EQ(tamber::TimerCommand::getInstance().addTimer(1, 4242, &Tick), 1);
    ASSERT_TRUE(TamberTest::waitUntil([] { return g_ticks.load() > 2; }));

    // Nobody pumps: the shutdown itself ends the wait.
    const auto begin = std::chrono::steady_clock::now();
    tamber::Global::GetInstance().shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    ASSERT_NE(api.commandEnded.load(), 0);
    ASSERT_NE(api.deinitBegan.load(), 0);
    EXPECT_LT(api.commandEnded.load(), api.deinitBegan.load()) << "the API went while its command still ran";
    EXPECT_TRUE(api.liveAtEnd.load());
    EXPECT_FALSE(api.laterRan.load()) << "queued work does not run once the shutdown began";
    EXPECT_FALSE(commands.isInitialized());
    EXPECT_FALSE(g_tickSawTheApiGo.load()) << "a timer fired while the APIs went";
    g_ticking = nullptr;
}

} // namespace ShutdownOrderTests
