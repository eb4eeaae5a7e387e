/*
 * Keeps the current host in an atomic pointer without owning it; callers get a default-built host
 * while none is set.
 */
#include "Graphics/WorldView/WorldViewHost.h"

#include <atomic>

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
