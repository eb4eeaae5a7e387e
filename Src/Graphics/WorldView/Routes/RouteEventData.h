#pragma once
#include <cstdint>

namespace WorldView
{
// A route message as the event handlers decode it.
struct RouteEventData
{
    uint64_t connections;
    int32_t routeType;
    uint8_t district;
    uint8_t pillaged;
    uint8_t bridge;
    uint8_t unused;
};
static_assert(sizeof(RouteEventData) == 16);
} // namespace WorldView
