#pragma once
// The game-core unit events that keep the simulation's records: a unit added to or removed
// from the map, a visibility change (visible at state 2), and a change of the local player
// (every unit invisible). Subscribed by the game view's set-up, after the map layout is set;
// the records are made where the events are published, on the main thread.
#include <cstdint>

namespace AppSimulation::SimUnitEvents
{
// The number of listeners added.
uint32_t Subscribe();
void Unsubscribe();
} // namespace AppSimulation::SimUnitEvents
