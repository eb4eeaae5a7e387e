#include "Graphics/FrameStatistics.h"

#include <mutex>

namespace Graphics
{
namespace
{
constinit FrameStatistics s_statistics;
constinit std::mutex s_lock;
} // namespace

FrameStatistics GetFrameStatistics()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_statistics;
}

void SetFrameStatistics(const FrameStatistics& statistics)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_statistics = statistics;
}
} // namespace Graphics
