/*
 * Fills one static array shared by the whole program: Add claims a slot by raising a counter,
 * readers take the count and walk the entries, RemoveEntries compacts them, and EndFrame reports
 * refusals and starts again at zero. The counter may run past the capacity, so readers clamp it.
 */
#include "Graphics/SubmissionList.h"

#include <algorithm>
#include <atomic>

#include "Graphics/RendererLog.h"

namespace Graphics
{
namespace
{

SubmissionEntry s_entries[SubmissionList::kCapacity];
std::atomic<uint32_t> s_count{0};
std::atomic<uint32_t> s_refused{0};

} // namespace

bool SubmissionList::Add(const CommandSet* set, CommandStream* stream)
{
    const uint32_t index = s_count.fetch_add(1, std::memory_order_relaxed);
    if (index >= kCapacity)
    {
        s_refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    s_entries[index] = SubmissionEntry{set, stream};
    return true;
}

uint32_t SubmissionList::GetCount()
{
    // After 2050 attempts the counter holds 2050, but there are 2048 entries, so 2048 is returned.
    return std::min(s_count.load(std::memory_order_acquire), kCapacity);
}

const SubmissionEntry* SubmissionList::GetEntries()
{
    return s_entries;
}

uint32_t SubmissionList::GetRefusedCount()
{
    return s_refused.load(std::memory_order_relaxed);
}

uint32_t SubmissionList::RemoveEntries(bool (*drop)(const SubmissionEntry& entry))
{
    const uint32_t count = GetCount();
    uint32_t kept = 0;
    // Kept entries slide down over dropped ones: dropping B from A, B, C writes C to slot 1 and
    // leaves kept at 2.
    for (uint32_t i = 0; i < count; ++i)
        if (!drop(s_entries[i]))
            s_entries[kept++] = s_entries[i];
    if (kept == count)
        return 0;
    s_entries[kept].set = nullptr;
    s_count.store(kept, std::memory_order_release);
    return count - kept;
}

void SubmissionList::EndFrame()
{
    static RendererLog::Site s_site;
    const uint32_t refused = s_refused.exchange(0, std::memory_order_relaxed);
    if (refused != 0)
        RendererLog::Counted(s_site, "Error: submission list full, %u command sets were not submitted this frame.",
                             refused);
    s_count.store(0, std::memory_order_release);
}

} // namespace Graphics
