#pragma once
// Work split into lanes that each thread of the frame tends to take again every frame: the
// simulation ranges, the batch runs and the vertex copies of lane k all touch the same part of
// the particles, the scratch and the vertex buffer, so that part stays in that thread's caches
// instead of moving between cores (which costs more here than the work itself).
#include <atomic>
#include <cstdint>

namespace Particle
{
inline constexpr uint32_t kMaxLanes = 16;

// A number fixed for the calling thread: the lane it looks at first.
uint32_t ThreadLanePreference();

// Which lanes are taken this round; each lane goes to exactly one caller of Claim.
struct LaneClaims
{
    std::atomic<uint8_t> taken[kMaxLanes];
    uint32_t count = 0;

    void Reset(uint32_t lanes)
    {
        count = lanes < kMaxLanes ? lanes : kMaxLanes;
        for (uint32_t i = 0; i < count; ++i)
            taken[i].store(0, std::memory_order_relaxed);
    }
    // The thread's own lane when free, else the next free one; count when all are taken.
    uint32_t Claim()
    {
        if (count == 0)
            return 0;
        const uint32_t preferred = ThreadLanePreference() % count;
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t lane = (preferred + k) % count;
            if (taken[lane].load(std::memory_order_relaxed) == 0 &&
                taken[lane].exchange(1, std::memory_order_acq_rel) == 0)
                return lane;
        }
        return count;
    }
};
} // namespace Particle
