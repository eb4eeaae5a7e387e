#include "App/Simulation/SimulationHost.h"

#include <atomic>

namespace AppSimulation
{
namespace
{
// Workers read the host while the game view may swap it between games.
std::atomic<SimulationHost*> g_Host{nullptr};

const SimulationHost& BuiltInHost()
{
    static const SimulationHost builtIn;
    return builtIn;
}
} // namespace

void SetSimulationHost(SimulationHost* host)
{
    g_Host.store(host, std::memory_order_release);
}

const SimulationHost& GetSimulationHost()
{
    const SimulationHost* host = g_Host.load(std::memory_order_acquire);
    return host != nullptr ? *host : BuiltInHost();
}
} // namespace AppSimulation
