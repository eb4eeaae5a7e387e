// The controller bindings' per-tick poll against a plain loop that reads the same digital-action
// data from the offline store. Run by hand in a Release build:
// App_Bench --benchmark_filter=ControllerPoll
//   ControllerPoll_Update (4 controllers, 37 actions, nothing changes) should cost at most 2x
//   ControllerPoll_DirectReads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "App/Input/InputBindings.h"
#include "App/Scripting/Store/SteamControllerInput.h"
#include "Store/Controller.h"
#include "Store/Steam.h"

namespace
{
constexpr int kControllers = 4;
constexpr int kActions = 37;

// The store with its controllers and actions, and the input actions of the same names.
struct ControllerStore
{
    ControllerStore()
    {
        Store::Test::Reset();
        SteamAPI_Init();
        const ControllerActionSetHandle_t set = Store::Test::AddActionSet(App::SteamControllerInput::kActionSet);
        for (int i = 0; i < kActions; ++i)
        {
            const std::string name = "Action" + std::to_string(i);
            actions.push_back(Store::Test::AddDigitalAction(set, name.c_str()));
            bindings.RegisterAction(name.c_str(), "LOC_NAME", "LOC_HELP", "LOC_CATEGORY", 0);
        }
        for (int c = 0; c < kControllers; ++c)
        {
            controllers.push_back(ControllerHandle_t(100 + c));
            Store::Test::ConnectController(controllers.back());
        }
    }
    ~ControllerStore()
    {
        SteamAPI_Shutdown();
        Store::Test::Reset();
    }

    App::InputBindings bindings;
    std::vector<ControllerDigitalActionHandle_t> actions;
    std::vector<ControllerHandle_t> controllers;
};

void ControllerPoll_Update(benchmark::State& state)
{
    ControllerStore store;
    App::SteamControllerInput input(store.bindings);
    if (input.GetPollEntryCount() != size_t(kControllers * kActions))
        state.SkipWithError("not every action was bound");
    for (auto _ : state)
        benchmark::DoNotOptimize(input.Update());
}
BENCHMARK(ControllerPoll_Update);

void ControllerPoll_DirectReads(benchmark::State& state)
{
    ControllerStore store;
    for (auto _ : state)
    {
        ISteamController* controller = SteamController();
        int pressed = 0;
        for (ControllerHandle_t handle : store.controllers)
            for (ControllerDigitalActionHandle_t action : store.actions)
            {
                const ControllerDigitalActionData_t data = controller->GetDigitalActionData(handle, action);
                pressed += data.bActive && data.bState;
            }
        benchmark::DoNotOptimize(pressed);
    }
}
BENCHMARK(ControllerPoll_DirectReads);
} // namespace
