#include "App/Simulation/SimUnitEvents.h"

#include "App/Simulation/SimUnitSystem.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Platform/Jobs/JobManager.h"

#include <cstring>

namespace AppSimulation::SimUnitEvents
{
namespace
{
// Payload offsets: the unit's reference, then the plot or the visibility state.
constexpr size_t kUnitAt = 8;
constexpr size_t kPlotAt = 16;
constexpr size_t kVisibilityAt = 16;
constexpr int32_t kVisible = 2;

template <typename T> T Field(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

uint32_t Worker()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? static_cast<uint32_t>(worker) : 0u;
}

void OnUnitAdded(const void* record)
{
    const int32_t x = Field<int32_t>(record, kPlotAt);
    const int32_t y = Field<int32_t>(record, kPlotAt + 4);
    SimUnitSystem::AddUnit(Worker(), Field<uint64_t>(record, kUnitAt), SimUnitSystem::MakePlotKey(x, y), 0);
}

void OnUnitRemoved(const void* record)
{
    SimUnitSystem::RemoveUnit(Worker(), Field<uint64_t>(record, kUnitAt));
}

void OnUnitVisibility(const void* record)
{
    SimUnitSystem::SetUnitVisible(Worker(), Field<uint64_t>(record, kUnitAt),
                                  Field<int32_t>(record, kVisibilityAt) == kVisible);
}

void OnLocalPlayer(const void*)
{
    SimUnitSystem::OnLocalPlayerChanged(Worker());
}

template <typename E> uint32_t Add(void (*listener)(const void*))
{
    return Events::Subscribe<E>(Events::ListenerDelegate(listener)) != Events::ListenerList::END ? 1u : 0u;
}

template <typename E> void Remove(void (*listener)(const void*))
{
    EventSystem_GameCore::RemoveListener(E::kNumber, Events::ListenerDelegate(listener), &g_EventSystemGameCore);
}
} // namespace

uint32_t Subscribe()
{
    return Add<GameCoreEvent::UnitAddedToMap>(&OnUnitAdded) + Add<GameCoreEvent::UnitRemovedFromMap>(&OnUnitRemoved) +
           Add<GameCoreEvent::UnitVisibilityChanged>(&OnUnitVisibility) +
           Add<GameCoreEvent::LocalPlayerChanged>(&OnLocalPlayer);
}

void Unsubscribe()
{
    Remove<GameCoreEvent::UnitAddedToMap>(&OnUnitAdded);
    Remove<GameCoreEvent::UnitRemovedFromMap>(&OnUnitRemoved);
    Remove<GameCoreEvent::UnitVisibilityChanged>(&OnUnitVisibility);
    Remove<GameCoreEvent::LocalPlayerChanged>(&OnLocalPlayer);
}
} // namespace AppSimulation::SimUnitEvents
