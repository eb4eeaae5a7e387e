#pragma once
// The routes the game laid: a ROUTE_ADDED_TO_MAP the message player sends with a location (and
// the route's gameplay type under "ROUTE_TYPE", the ancient road when absent) lays a route
// there before the host asks of it. Those plots answer the host's route queries from here: their
// type, neither pillaged nor a bridge, no connection mask (the route joins every neighbouring
// route), and a district only where a city centre stands. Every other plot keeps the sample
// world's fixed facts. A new context starts with no route laid.
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "MessagePlayer.h"

namespace GameCoreSample
{
// The catalogue's route types ("ROUTE_ANCIENT_ROAD", "ROUTE_RAILROAD").
constexpr int32_t kAncientRoadRouteType = 0;
constexpr int32_t kRailroadRouteType = 1;

class SampleRoutes
{
public:
    // The library's one table (the plots ask it).
    static SampleRoutes& Get();

    void Clear();
    void Lay(const RouteNote& note);
    // The laid route's type, if the game laid one on the plot.
    bool Find(int32_t x, int32_t y, int32_t& type) const;
    // The message player's route observer.
    static void OnRouteLaid(void* routes, const RouteNote& note);

private:
    static uint64_t Key(int32_t x, int32_t y)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(x)) |
               (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
    }
    mutable std::mutex m_Lock;
    std::unordered_map<uint64_t, int32_t> m_Types;
};
} // namespace GameCoreSample
