#include "Particle/Particle_SDK/ParticleLanes.h"

namespace Particle
{
uint32_t ThreadLanePreference()
{
    // In the order threads first ask: the frame's own thread usually first, then the workers.
    static std::atomic<uint32_t> next{0};
    thread_local const uint32_t lane = next.fetch_add(1, std::memory_order_relaxed);
    return lane;
}
} // namespace Particle
