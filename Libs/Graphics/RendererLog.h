#pragma once
// "Renderer.log": one timestamped line per message. Error and warning sites each own a
// budget of 256 lines per run, so a fault repeated every frame cannot flood the log.
#include <atomic>
#include <cstdint>

namespace Graphics
{

class RendererLog
{
public:
    static constexpr int32_t kSiteBudget = 256;

    // One per error site, kept in a function-local static.
    struct Site
    {
        std::atomic<int32_t> remaining{kSiteBudget};
    };

    // Writes the line while the site has budget left; true when it was written.
    static bool Counted(Site& site, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Informational lines have no budget.
    static void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace Graphics
