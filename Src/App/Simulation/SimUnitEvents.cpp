/*
 * Turns game-core unit events into calls on the unit simulation. The unit handlers read their
 * fields from a raw payload at fixed byte offsets, drop units whose player is out of range and
 * pass the current worker index along. A move spans two events: UnitMoved hands over one plot at a
 * time and UnitMoveComplete starts the path. One table pairs events with handlers and serves both
 * Subscribe and Unsubscribe, which the game view calls when it starts and ends.
 */
#include "App/Simulation/SimUnitEvents.h"

#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/UnitSimulationArt.h"
#include "App/Simulation/UnitSerial.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Jobs/JobManager.h"

#include <cstring>

namespace AppSimulation::SimUnitEvents
{
namespace
{
// Payload offsets after the sequence word: the unit, then the event's own fields.
constexpr size_t kSequenceAt = 0;
constexpr size_t kUnitAt = 8;
constexpr size_t kPlotAt = 16;
constexpr size_t kAnimateAt = 24;
constexpr size_t kMoveFlagAt = 25;
constexpr size_t kMoveKindAt = 32;
constexpr size_t kAddedStateAt = 56;
// Offset 16 holds a plot, a visibility state, an embarked flag or an activity, depending on the
// event, so an offset is valid only in the handler of its own event.
constexpr size_t kVisibilityAt = 16;
constexpr size_t kEmbarkedAt = 16;
constexpr size_t kActivityAt = 16;
constexpr size_t kOperationAt = 20;
constexpr size_t kTargetIndicesAt = 24; // improvement, resource, district, route
constexpr int32_t kVisible = 2;
constexpr uint32_t kEmbarkedState = 0x0FBB4F61u;
constexpr uint32_t kLandState = 0x23C8F020u;

// Copying the bytes avoids an unaligned or wrongly typed read. Nothing checks the payload's size,
// so T and the offset must match the event's layout.
template <typename T> T Field(const void* payload, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof value);
    return value;
}

uint32_t Worker()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    // A negative index counts as worker 0.
    return worker > 0 ? static_cast<uint32_t>(worker) : 0u;
}

// The unit key of the payload, or nothing for a player outside the game's range.
bool UnitOf(const void* payload, uint64_t& key)
{
    // The key is written even when the result is false, so callers must test the result before
    // using it.
    key = Field<uint64_t>(payload, kUnitAt);
    // The low 16 bits are the player, read as signed: 0xFFFF becomes -1 and is rejected.
    const auto player = static_cast<int16_t>(static_cast<uint16_t>(key & 0xFFFFu));
    return player >= 0 && player < GetSimulationHost().GetMaxPlayers();
}

uint64_t PlotOf(const void* payload)
{
    // The plot is two neighbouring 32-bit values, at offsets 16 and 20.
    return SimUnitSystem::MakePlotKey(Field<int32_t>(payload, kPlotAt), Field<int32_t>(payload, kPlotAt + 4));
}

void OnUnitAdded(const void* payload)
{
    uint64_t key = 0;
    if (UnitOf(payload, key))
        SimUnitSystem::AddUnit(Worker(), key, PlotOf(payload), Field<uint32_t>(payload, kAddedStateAt));
}

void OnUnitRemoved(const void* payload)
{
    uint64_t key = 0;
    if (UnitOf(payload, key))
        SimUnitSystem::RemoveUnit(Worker(), key);
}

void OnUnitMoved(const void* payload)
{
    uint64_t key = 0;
    // Both flags are single bytes, and any value but 0 counts as set. An animated move only
    // collects plots here; the unit sets off when OnUnitMoveComplete arrives.
    if (UnitOf(payload, key))
        SimUnitSystem::MoveToPlot(Worker(), key, PlotOf(payload), Field<uint8_t>(payload, kAnimateAt) != 0,
                                  Field<uint8_t>(payload, kMoveFlagAt) != 0);
}

void OnUnitMoveComplete(const void* payload)
{
    uint64_t key = 0;
    // The path starts at elapsed 0 and keeps its height (is3D is true). The sequence id of this
    // very event goes along as the record to hold while the path plays.
    if (UnitOf(payload, key))
        SimUnitSystem::StartPath(Worker(), key, 0.0f, true, Field<int32_t>(payload, kSequenceAt),
                                 Field<uint32_t>(payload, kMoveKindAt));
}

void OnUnitTeleported(const void* payload)
{
    uint64_t key = 0;
    if (UnitOf(payload, key))
        SimUnitSystem::TeleportToPlot(Worker(), key, PlotOf(payload));
}

void OnUnitVisibility(const void* payload)
{
    uint64_t key = 0;
    // Every state other than 2 hides the unit.
    if (UnitOf(payload, key))
        SimUnitSystem::SetUnitVisible(Worker(), key, Field<int32_t>(payload, kVisibilityAt) == kVisible);
}

// An operation's target chooses the activity on some improvements, resources, districts and
// routes: its type hash from the game, by the operation's target type.
uint32_t TargetTypeHash(uint32_t targetType, const void* payload)
{
    struct Target
    {
        const char* name;
        int32_t kind;
    };
    // The order of the rows is part of the payload layout: row i reads its index at 24 + 4 * i, so
    // DISTRICT, row 2, reads offset 32. Reordering the rows would pair a kind with another kind's
    // index.
    static const Target kTargets[] = {{"IMPROVEMENT", GameCore::kGameplayImprovements},
                                      {"RESOURCE", GameCore::kGameplayResources},
                                      {"DISTRICT", GameCore::kGameplayDistricts},
                                      {"ROUTE", GameCore::kGameplayRoutes}};
    for (size_t i = 0; i < std::size(kTargets); ++i)
        if (targetType == GameCore::MakeHash(kTargets[i].name))
            return GetSimulationHost().GetGameplayTypeHash(kTargets[i].kind,
                                                           Field<int32_t>(payload, kTargetIndicesAt + 4 * i));
    // A target type outside the table gives 0, the same value OnUnitActivity passes when there is
    // no target.
    return 0;
}

void OnUnitActivity(const void* payload)
{
    uint64_t key = 0;
    if (!UnitOf(payload, key))
        return;
    const uint32_t activity = Field<uint32_t>(payload, kActivityAt);
    const uint32_t operationHash = Field<uint32_t>(payload, kOperationAt);
    const UnitSimulationArt& art = UnitSimulationArt::Get();
    // The target stays 0 unless the activity is the operation activity and the art knows the
    // operation; only then are the target indices read.
    uint32_t target = 0;
    if (activity == UnitSimulationArt::kOperationActivity)
        if (const UnitOperationArt* operation = art.FindOperation(operationHash))
            target = TargetTypeHash(operation->TargetTypeHash, payload);
    SimUnitSystem::SetActivity(Worker(), key, art.ResolveActivity(activity, operationHash, target));
}

void OnLocalPlayerChanged(const void*)
{
    SimUnitSystem::OnLocalPlayerChanged(Worker());
}

void OnUnitEmbarked(const void* payload)
{
    uint64_t key = 0;
    // The payload holds a flag, while the simulation takes a state hash, so each value of the flag
    // maps to one of two states.
    if (UnitOf(payload, key))
        SimUnitSystem::SetUnitState(Worker(), key,
                                    Field<uint8_t>(payload, kEmbarkedAt) != 0 ? kEmbarkedState : kLandState);
}

// The result is a count, so that Subscribe can sum it: 0 when the listener list returns END.
template <typename E> uint32_t Add(Handler handler)
{
    return Events::Subscribe<E>(Events::ListenerDelegate(handler)) != Events::ListenerList::END ? 1u : 0u;
}

template <typename E> constexpr Subscription Row(Handler handler)
{
    // The event type exists only at compile time. Storing &Add<E> beside the number lets Subscribe
    // loop over plain rows and still reach the right listener list.
    return {E::kNumber, handler, &Add<E>};
}

// Both Subscribe and Unsubscribe walk this table from top to bottom, so a row added here is also
// removed at the end of the game view.
constexpr Subscription kSubscriptions[] = {
    Row<GameCoreEvent::UnitAddedToMap>(&OnUnitAdded),
    Row<GameCoreEvent::UnitRemovedFromMap>(&OnUnitRemoved),
    Row<GameCoreEvent::UnitMoved>(&OnUnitMoved),
    Row<GameCoreEvent::UnitMoveComplete>(&OnUnitMoveComplete),
    Row<GameCoreEvent::UnitTeleported>(&OnUnitTeleported),
    Row<GameCoreEvent::UnitVisibilityChanged>(&OnUnitVisibility),
    Row<GameCoreEvent::UnitActivityChanged>(&OnUnitActivity),
    Row<GameCoreEvent::LocalPlayerChanged>(&OnLocalPlayerChanged),
    Row<GameCoreEvent::UnitEmbarkedStateChanged>(&OnUnitEmbarked),
};
} // namespace

std::span<const Subscription> Subscriptions()
{
    // The span refers to a constant table that lives as long as the program, so callers may keep
    // it.
    return kSubscriptions;
}

uint32_t Subscribe()
{
    // A sum below the number of rows means that some handler was not added; the loop goes on with
    // the others regardless.
    uint32_t added = 0;
    for (const Subscription& subscription : kSubscriptions)
        added += subscription.subscribe(subscription.handler);
    return added;
}

void Unsubscribe()
{
    // Removal goes by event number and a delegate rebuilt from the same function, so no handle
    // from Subscribe has to be kept.
    for (const Subscription& subscription : kSubscriptions)
        EventSystem_GameCore::RemoveListener(subscription.eventNumber, Events::ListenerDelegate(subscription.handler),
                                             &g_EventSystemGameCore);
}
} // namespace AppSimulation::SimUnitEvents

namespace AppSimulation::SimUnitSystem
{
void StartGameView(const MapGridLayout& layout)
{
    // Each call subscribes the handlers anew, so every start needs its EndGameView before the next
    // one. The count of added listeners is not used here.
    SimUnitEvents::Subscribe();
    SetMapLayout(layout);
    UnitSerial::Reset();
}

void TickGameView(float elapsed)
{
    Update(elapsed);
}

void EndGameView()
{
    Shutdown();
    SimUnitEvents::Unsubscribe();
}
} // namespace AppSimulation::SimUnitSystem
