#include "Graphics/FrameStatistics.h"
#include "Graphics/Renderer.h"

#include <mutex>

namespace Graphics
{
namespace
{
constinit FrameStatistics s_override;
constinit bool s_overridden = false;
constinit std::mutex s_lock;
} // namespace

FrameStatistics GetFrameStatistics()
{
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_overridden)
            return s_override;
    }
    // The device keeps no counters: the video memory figures of the last frame step and the
    // GPU wait (its pacing time) are what is known.
    Renderer::FrameStats frame;
    Renderer::GetFrameStats(frame);
    uint64_t memory[4] = {};
    Renderer::GetVideoMemoryInfo(memory);
    FrameStatistics statistics;
    statistics.localUsage = memory[0];
    statistics.localBudget = memory[1];
    statistics.nonLocalUsage = memory[2];
    statistics.nonLocalBudget = memory[3];
    statistics.gpuWaitMs = frame.submissionMs;
    return statistics;
}

void SetFrameStatistics(const FrameStatistics& statistics)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_override = statistics;
    s_overridden = true;
}

void ClearFrameStatistics()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_overridden = false;
}
} // namespace Graphics
