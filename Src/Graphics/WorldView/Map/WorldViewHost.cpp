/*
 * Keeps the one process-wide host pointer and hands out either that host or a built-in default
 * whose answers need no game.
 */
#include "Graphics/WorldView/Map/WorldViewHost.h"

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
std::atomic<WorldViewHost*> g_pHost{nullptr};
} // namespace

void WorldView_SetHost(WorldViewHost* host)
{
    g_pHost.store(host, std::memory_order_release);
}

const WorldViewHost& WorldView_GetHost()
{
    static const WorldViewHost builtIn;
    const WorldViewHost* host = g_pHost.load(std::memory_order_acquire);
    return host ? *host : builtIn;
}

int32_t WorldViewHost::GetPlotDistance(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const
{
    // Cube coordinates q = x - (y >> 1), r = y.
    const int64_t dq = (static_cast<int64_t>(toX) - (toY >> 1)) - (static_cast<int64_t>(fromX) - (fromY >> 1));
    // Widened to 64 bits so extreme coordinates cannot overflow; from (0,0) to (1,2) dq is 0 and
    // dr is 2, giving (0 + 2 + 2) / 2 = 2.
    const int64_t dr = static_cast<int64_t>(toY) - fromY;
    const int64_t distance = (std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2;
    return static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
}
