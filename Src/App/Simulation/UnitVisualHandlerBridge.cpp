#include "App/Simulation/UnitVisualHandlerBridge.h"

#include "App/Simulation/SimUnitSystem.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace AppSimulation
{
namespace
{
struct Bridge
{
    const UnitVisualCallbacks* table = nullptr;
    SimUnitHandlers handlers;
};

// Function-local: a global with a destructor would be built in link order.
std::vector<std::unique_ptr<Bridge>>& Bridges()
{
    static std::vector<std::unique_ptr<Bridge>> bridges;
    return bridges;
}

const UnitVisualCallbacks& TableOf(void* object)
{
    return *static_cast<const UnitVisualCallbacks*>(object);
}

// Slot numbers of the visuals' table.
enum : uint32_t
{
    kPlayAnimation = 2,
    kSetHeading = 5,
    kMemberCount = 13,
    kFormationState = 14,
    kActivity = 15,
    kRemoveVisual = 19,
};

void AnimationState(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, const char* state)
{
    const UnitVisualCallbacks& table = TableOf(object);
    table.Get<UnitVisualCallbacks::PlayAnimation>(kPlayAnimation)(table.Context(kPlayAnimation), worker, key, member,
                                                                  state);
}

void MemberHeading(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, float heading)
{
    const UnitVisualCallbacks& table = TableOf(object);
    table.Get<UnitVisualCallbacks::SetHeading>(kSetHeading)(table.Context(kSetHeading), worker, key, member, heading);
}

uint32_t MemberCount(void* object, uint32_t, uint64_t key, SimUnit*)
{
    const UnitVisualCallbacks& table = TableOf(object);
    const int32_t count = table.Get<UnitVisualCallbacks::MemberCount>(kMemberCount)(table.Context(kMemberCount), key);
    return static_cast<uint32_t>(std::max(count, 0));
}

void Formation(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t value)
{
    const UnitVisualCallbacks& table = TableOf(object);
    table.Get<UnitVisualCallbacks::FormationState>(kFormationState)(table.Context(kFormationState), worker, key,
                                                                    value);
}

void Activity(void* object, uint32_t worker, uint64_t key, SimUnit*, uint32_t activity)
{
    const UnitVisualCallbacks& table = TableOf(object);
    table.Get<UnitVisualCallbacks::Activity>(kActivity)(table.Context(kActivity), worker, key, activity);
}

void UnitDestroyed(void* object, uint32_t worker, uint64_t key)
{
    const UnitVisualCallbacks& table = TableOf(object);
    table.Get<UnitVisualCallbacks::RemoveVisual>(kRemoveVisual)(table.Context(kRemoveVisual), worker, key);
}

// Sets the delegate only when the visuals fill the slot, so an empty slot stays absent.
template <class Delegate>
void Bind(Delegate& delegate, const UnitVisualCallbacks& table, uint32_t slot, typename Delegate::Function function)
{
    if (table.slots[slot].function == nullptr)
        return;
    delegate.object = const_cast<UnitVisualCallbacks*>(&table);
    delegate.function = function;
}
} // namespace

void AttachUnitVisuals(const UnitVisualCallbacks* table)
{
    std::vector<std::unique_ptr<Bridge>>& bridges = Bridges();
    if (table == nullptr ||
        std::any_of(bridges.begin(), bridges.end(), [table](const auto& bridge) { return bridge->table == table; }))
        return;
    auto bridge = std::make_unique<Bridge>();
    bridge->table = table;
    SimUnitHandlers& handlers = bridge->handlers;
    Bind(handlers.AnimationState, *table, kPlayAnimation, &AnimationState);
    Bind(handlers.MemberHeading, *table, kSetHeading, &MemberHeading);
    Bind(handlers.MemberCount, *table, kMemberCount, &MemberCount);
    Bind(handlers.Formation, *table, kFormationState, &Formation);
    Bind(handlers.Activity, *table, kActivity, &Activity);
    Bind(handlers.UnitDestroyed, *table, kRemoveVisual, &UnitDestroyed);
    SimUnitSystem::AddHandlers(&bridge->handlers);
    bridges.push_back(std::move(bridge));
}

void DetachUnitVisuals(const UnitVisualCallbacks* table)
{
    std::vector<std::unique_ptr<Bridge>>& bridges = Bridges();
    std::erase_if(bridges, [table](const std::unique_ptr<Bridge>& bridge) {
        if (bridge->table != table)
            return false;
        SimUnitSystem::RemoveHandlers(&bridge->handlers);
        return true;
    });
}
} // namespace AppSimulation
