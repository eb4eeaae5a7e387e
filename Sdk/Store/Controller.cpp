/*
 * Simulates the controller interface in memory: tests declare controllers, action sets, actions
 * and button states, and the ISteamController methods answer from them. All of it sits in one
 * shared state behind one mutex, which each function takes for its whole run. Sets and actions are
 * named by handles that are their list position plus one, leaving 0 for none. A button reads as
 * pressed only while its action's set is the one in force for that controller.
 */
#include "Store/Controller.h"
#include "Store/Ugc.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct DigitalAction
{
    std::string name;
    ControllerActionSetHandle_t set = 0;
};

struct ControllerState
{
    std::mutex lock;
    int initCount = 0;
    std::vector<ControllerHandle_t> connected;
    std::vector<std::string> sets;      // handle - 1
    std::vector<DigitalAction> actions; // handle - 1
    // Holds only controllers given a set of their own; those absent here fall back to forAll.
    std::map<ControllerHandle_t, ControllerActionSetHandle_t> current;
    ControllerActionSetHandle_t forAll = 0; // for controllers without a set of their own
    std::map<std::pair<ControllerHandle_t, ControllerDigitalActionHandle_t>, bool> pressed;
    std::map<std::pair<ControllerActionSetHandle_t, ControllerDigitalActionHandle_t>,
             std::vector<EControllerActionOrigin>>
        origins;
};

// Built on first use, which C++ makes thread-safe, so it does not depend on the order in which
// globals are initialized.
ControllerState& Controllers()
{
    static ControllerState state;
    return state;
}

ISteamController g_controller;
} // namespace

bool ISteamController::Init()
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    ++state.initCount;
    return true;
}

// Only lowers the count that tests read back; the other methods do not look at it.
bool ISteamController::Shutdown()
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    --state.initCount;
    return true;
}

// A null array just asks for the count. Otherwise the array needs room for
// STEAM_CONTROLLER_MAX_COUNT handles, the most that are copied.
int ISteamController::GetConnectedControllers(ControllerHandle_t* handles)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    const size_t count = std::min<size_t>(state.connected.size(), STEAM_CONTROLLER_MAX_COUNT);
    if (handles)
        std::copy_n(state.connected.begin(), count, handles);
    return int(count);
}

// A null or unknown name gives 0. If a name was added twice, the first one wins.
ControllerActionSetHandle_t ISteamController::GetActionSetHandle(const char* name)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    for (size_t i = 0; name && i < state.sets.size(); ++i)
    {
        if (state.sets[i] == name)
            return i + 1;
    }
    return 0;
}

void ISteamController::ActivateActionSet(ControllerHandle_t controller, ControllerActionSetHandle_t set)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    if (controller != STEAM_CONTROLLER_HANDLE_ALL_CONTROLLERS)
    {
        state.current[controller] = set;
        return;
    }
    // Activating for all drops the individual choices too; otherwise controllers with an earlier
    // set of their own would keep it.
    state.current.clear();
    state.forAll = set;
}

ControllerActionSetHandle_t ISteamController::GetCurrentActionSet(ControllerHandle_t controller)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto found = state.current.find(controller);
    return found == state.current.end() ? state.forAll : found->second;
}

ControllerDigitalActionHandle_t ISteamController::GetDigitalActionHandle(const char* name)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    for (size_t i = 0; name && i < state.actions.size(); ++i)
    {
        if (state.actions[i].name == name)
            return i + 1;
    }
    return 0;
}

// An action is active when its own set is the controller's current one, and its state is reported
// only then. With set 1 in force, an action of set 2 reads as inactive and not pressed even while
// its button is held.
ControllerDigitalActionData_t ISteamController::GetDigitalActionData(ControllerHandle_t controller,
                                                                     ControllerDigitalActionHandle_t action)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    ControllerDigitalActionData_t data{false, false};
    if (action == 0 || action > state.actions.size())
        return data;
    const auto found = state.current.find(controller);
    // The lookup is repeated here because GetCurrentActionSet takes the same mutex, which is not
    // recursive, so calling it would lock twice.
    const ControllerActionSetHandle_t set = found == state.current.end() ? state.forAll : found->second;
    // The test for 0 keeps actions inactive until some set has been activated, even one added with
    // set 0.
    data.bActive = set != 0 && set == state.actions[action - 1].set;
    const auto pressed = state.pressed.find({controller, action});
    data.bState = data.bActive && pressed != state.pressed.end() && pressed->second;
    return data;
}

int ISteamController::GetDigitalActionOrigins(ControllerHandle_t, ControllerActionSetHandle_t set,
                                              ControllerDigitalActionHandle_t action, EControllerActionOrigin* origins)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto found = state.origins.find({set, action});
    // Unlike GetConnectedControllers, a null array gives 0 here, not the count.
    if (found == state.origins.end() || !origins)
        return 0;
    const size_t count = std::min<size_t>(found->second.size(), STEAM_CONTROLLER_MAX_ORIGINS);
    std::copy_n(found->second.begin(), count, origins);
    return int(count);
}

// Callers get null until the store is initialized, so they have to check the pointer.
ISteamController* SteamController()
{
    return Store::Detail::IsStoreInitialized() ? &g_controller : nullptr;
}

namespace Store::Test
{
void ConnectController(ControllerHandle_t controller)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    state.connected.push_back(controller);
}

ControllerActionSetHandle_t AddActionSet(const char* name)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    state.sets.emplace_back(name ? name : "");
    // The size after adding is the new position plus one, which is the handle.
    return state.sets.size();
}

ControllerDigitalActionHandle_t AddDigitalAction(ControllerActionSetHandle_t set, const char* name)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    state.actions.push_back({name ? name : "", set});
    return state.actions.size();
}

// Stored whether or not the action's set is active, so a press made earlier shows once that set is
// activated.
void SetDigitalActionState(ControllerHandle_t controller, ControllerDigitalActionHandle_t action, bool pressed)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    state.pressed[{controller, action}] = pressed;
}

void SetDigitalActionOrigins(ControllerActionSetHandle_t set, ControllerDigitalActionHandle_t action,
                             const EControllerActionOrigin* origins, int count)
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    // Replaces the earlier list. A count of zero or less leaves it empty, and the query then
    // returns 0.
    state.origins[{set, action}].assign(origins, origins + std::max(count, 0));
}

int GetControllerInitCount()
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.initCount;
}
} // namespace Store::Test

// Handles start again from 1 afterwards, so those obtained earlier must be looked up anew: an old
// 1 would name whatever is added first.
void Store::Detail::ResetController()
{
    ControllerState& state = Controllers();
    std::lock_guard<std::mutex> guard(state.lock);
    state.initCount = 0;
    state.connected.clear();
    state.sets.clear();
    state.actions.clear();
    state.current.clear();
    state.forAll = 0;
    state.pressed.clear();
    state.origins.clear();
}
