#pragma once
// The game's route connection word turned into the grid's route word.
#include <cstdint>

namespace StrategicView
{
// Word 0: every edge. Bits 60 to 62 holding k from 1 to 6: every edge of gameplay direction
// k - 1 (a route that ends there). Otherwise, for each direction g the ten bits 10g to 10g + 9
// pair g with the other five directions (bit 2j for the j-th of them), each pair connected
// both ways. Bit 31 of the result is the bridge flag.
uint32_t StrategicView_BuildRouteWord(uint64_t word, bool bridge);
// Bits 60 to 62 hold 7, which names no edge.
constexpr bool StrategicView_RouteWordHasNoEdge(uint64_t word)
{
    return ((word >> 60) & 7u) == 7u;
}
} // namespace StrategicView
