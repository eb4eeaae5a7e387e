/*
 * Hands out numbers from one shared atomic counter that starts at kFirst and returns there on
 * Reset.
 */
#include "App/Simulation/UnitSerial.h"

#include <atomic>

namespace AppSimulation::UnitSerial
{
namespace
{
std::atomic<int32_t> g_Serial{kFirst};
}

void Reset()
{
    g_Serial.store(kFirst, std::memory_order_relaxed);
}

int32_t Next()
{
    return g_Serial.fetch_add(1, std::memory_order_relaxed);
}
} // namespace AppSimulation::UnitSerial
