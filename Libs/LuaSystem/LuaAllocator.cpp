/*
 * Serves as Lua's allocation callback, counting memory both by the heap's usable block sizes and
 * by the sizes Lua asked for, and refusing growth beyond a ceiling. The 64-bit totals are working
 * state for holders of the Lua lock; Publish copies the usable total into a 32-bit pair that other
 * threads can load without it.
 */
#include "LuaSystem/LuaAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

namespace LuaSystem
{
namespace
{
static_assert(offsetof(UserMemoryFigures, CurrentUserAllocatedBytes) ==
                  offsetof(UserMemoryFigures, MaxUserAllocatedBytes) + sizeof(uint32_t),
              "the two figures are read as an adjacent pair");

UserMemoryFigures g_figures{};
uint64_t g_usable = 0;
uint64_t g_requested = 0;
uint64_t g_ceiling = kDefaultMemoryCeiling;

std::atomic_ref<uint32_t> Figure(uint32_t& figure)
{
    return std::atomic_ref<uint32_t>(figure);
}

// Written under the Lua lock; LoadUserMemoryFigures reads them without it.
void Publish()
{
    // Saturates instead of wrapping: 5 GiB in use is published as 4294967295.
    const uint32_t current = static_cast<uint32_t>(std::min<uint64_t>(g_usable, UINT32_MAX));
    Figure(g_figures.CurrentUserAllocatedBytes).store(current, std::memory_order_relaxed);
    if (current > g_figures.MaxUserAllocatedBytes)
        Figure(g_figures.MaxUserAllocatedBytes).store(current, std::memory_order_relaxed);
}
} // namespace

void* LuaAllocator(void* user, void* block, size_t oldSize, size_t newSize)
{
    (void)user;
    if (newSize == 0)
    {
        if (block)
        {
            // The block must be measured before it is freed.
            g_usable -= malloc_usable_size(block);
            g_requested -= oldSize;
            std::free(block);
            Publish();
        }
        return nullptr;
    }
    const size_t oldUsable = block ? malloc_usable_size(block) : 0;
    if (!block)
        oldSize = 0;
    const bool grows = newSize > oldSize;
    // The old block is left out because the new one replaces it: with 63 MiB in use, growing a 1
    // MiB block to 3 MiB counts as 65 and fails under a 64 MiB ceiling. Shrinking skips the test,
    // so memory can still be given back when use is above the ceiling.
    if (grows && g_usable - oldUsable + newSize > g_ceiling)
        return nullptr;
    void* result = std::realloc(block, newSize);
    if (!result)
        return grows ? nullptr : block; // a failed shrink keeps the larger block
    g_usable = g_usable - oldUsable + malloc_usable_size(result);
    g_requested = g_requested - oldSize + newSize;
    Publish();
    return result;
}

uint64_t SetMemoryCeiling(uint64_t bytes)
{
    const uint64_t previous = g_ceiling;
    // A request for 0 becomes 1 MiB. Lowering the ceiling below current use frees nothing; it only
    // stops further growth.
    g_ceiling = std::clamp<uint64_t>(bytes, uint64_t(1) << 20, kMaxMemoryCeiling);
    return previous;
}

uint64_t GetMemoryCeiling()
{
    return g_ceiling;
}

UserMemoryFigures& GetUserMemoryFiguresRecord()
{
    return g_figures;
}

UserMemoryFigures LoadUserMemoryFigures()
{
    UserMemoryFigures figures;
    // Each figure is loaded whole, but the two loads are separate and may straddle an update.
    figures.MaxUserAllocatedBytes = Figure(g_figures.MaxUserAllocatedBytes).load(std::memory_order_relaxed);
    figures.CurrentUserAllocatedBytes = Figure(g_figures.CurrentUserAllocatedBytes).load(std::memory_order_relaxed);
    return figures;
}

uint64_t GetUsableBytes()
{
    return g_usable;
}

uint64_t GetRequestedBytes()
{
    return g_requested;
}
} // namespace LuaSystem
