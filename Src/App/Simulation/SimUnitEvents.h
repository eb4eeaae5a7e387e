#pragma once
// The game-core unit events that drive the unit simulation: a unit added to or removed from
// the map, moved one plot, done moving, teleported, shown or hidden (visible at state 2), given
// another activity or embarked state, and a change of the local player (every unit hidden).
// The game view starts, ticks and ends the simulation through the three entry points; the
// events arrive where they are published, on the main thread. Units of players outside the
// configuration's player range are ignored.
#include "App/Simulation/SimUnitRecords.h"

#include <cstdint>
#include <span>

namespace AppSimulation::SimUnitEvents
{
using Handler = void (*)(const void* payload);
struct Subscription
{
    uint32_t eventNumber;
    Handler handler;
    // Adds the handler to its event's listener list; 1 when added.
    uint32_t (*subscribe)(Handler handler);
};
// The nine handlers in their order of subscription.
std::span<const Subscription> Subscriptions();
// Subscribes them; the number of listeners added.
uint32_t Subscribe();
// Removes them in the order of subscription.
void Unsubscribe();
} // namespace AppSimulation::SimUnitEvents

namespace AppSimulation::SimUnitSystem
{
// World-view set-up: the handlers, then the map layout.
void StartGameView(const MapGridLayout& layout);
// Once per game-view tick: the paths advance by the frame's elapsed seconds.
void TickGameView(float elapsed);
// Game-view shut-down: units and paths go, then the handlers.
void EndGameView();
} // namespace AppSimulation::SimUnitSystem
