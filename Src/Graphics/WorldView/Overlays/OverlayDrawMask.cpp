#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"

#include <atomic>

namespace OverlayDrawMask
{
namespace
{
// The render reads it while the main thread's events and console change it.
std::atomic<uint32_t> g_uMask{kInitial};
} // namespace

uint32_t Get()
{
    return g_uMask.load(std::memory_order_relaxed);
}

void Set(uint32_t mask)
{
    g_uMask.store(mask, std::memory_order_relaxed);
}
} // namespace OverlayDrawMask
