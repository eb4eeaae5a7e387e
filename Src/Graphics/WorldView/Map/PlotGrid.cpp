/*
 * Keeps small and large items for each plot of a map, records which kinds changed, and takes in
 * the contents of registered change buffers. Public calls for both sizes run through shared
 * templates, where a traits type selects the list, count, pool and dirty byte. Item lists are
 * borrowed from a pool when a plot gets its first item and returned when its last one goes.
 * Changes end in MarkDirty, which lists the plot until ClearDirtyKinds has cleared all its kinds.
 */
#include "Graphics/WorldView/Map/PlotGrid.h"

#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Platform/Memory.h"

// The two item sizes differ only in their list, count, pool and dirty byte.
struct PlotGridSmallTraits
{
    using Item = PlotSmallItem;
    static constexpr uint32_t kSlots = kPlotSmallListSlots;
    static constexpr bool kLarge = false;
    // Returns a reference to the pointer, because the templates both install a new list and set it
    // to null through it.
    static Item*& List(PlotEntry& entry) { return entry.smallList; }
    static uint8_t& Count(PlotEntry& entry) { return entry.smallCount; }
    static PlotItemPool& Pool(PlotGrid& grid) { return grid.m_SmallPool; }
};

struct PlotGridLargeTraits
{
    using Item = PlotLargeItem;
    static constexpr uint32_t kSlots = kPlotLargeListSlots;
    static constexpr bool kLarge = true;
    static Item*& List(PlotEntry& entry) { return entry.largeList; }
    static uint8_t& Count(PlotEntry& entry) { return entry.largeCount; }
    static PlotItemPool& Pool(PlotGrid& grid) { return grid.m_LargePool; }
};

// Frees the array of buffer pointers but not the buffers, which the registry does not own.
PlotGrid::~PlotGrid()
{
    Platform::Free(m_pEntries);
    Platform::Free(m_ppChangeBuffers);
}

bool PlotGrid::Create(int32_t width, int32_t height, bool wrapX)
{
    Platform::Free(m_pEntries);
    m_pEntries = nullptr;
    // The size is zeroed before the check, so a refused size leaves no old dimensions beside the
    // freed array.
    m_iWidth = m_iHeight = 0;
    m_bWrapX = wrapX ? 1 : 0;
    if (!CheckPlotGridSize(width, height, "Plot registry"))
        return false;
    const size_t plots = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_pEntries = static_cast<PlotEntry*>(Platform::Allocate(sizeof(PlotEntry) * plots));
    // Zeroed entries have no lists and no dirty kinds, so the first mark on a plot pushes its key.
    Platform::MemZero(m_pEntries, sizeof(PlotEntry) * plots);
    m_iWidth = width;
    m_iHeight = height;
    // Marking plots does not allocate in normal play.
    m_DirtyPlots.Reserve(static_cast<uint32_t>(plots));
    return true;
}

// Stores the pointer only, so a buffer must outlive the merges that follow until Release forgets
// it. Registering it again has no effect.
void PlotGrid::AddChangeBuffer(PlotChangeBuffer* buffer)
{
    for (uint32_t i = 0; i < m_uChangeBufferCount; ++i)
        if (m_ppChangeBuffers[i] == buffer)
            return;
    if (m_uChangeBufferCount == m_uChangeBufferCapacity)
    {
        // Capacity goes 4, 8, 16 and so on, which keeps reallocations rare.
        m_uChangeBufferCapacity = m_uChangeBufferCapacity ? m_uChangeBufferCapacity * 2 : 4;
        m_ppChangeBuffers = static_cast<PlotChangeBuffer**>(
            Platform::Reallocate(m_ppChangeBuffers, sizeof(PlotChangeBuffer*) * m_uChangeBufferCapacity));
    }
    m_ppChangeBuffers[m_uChangeBufferCount++] = buffer;
}

void PlotGrid::Release()
{
    Platform::Free(m_pEntries);
    m_pEntries = nullptr;
    m_iWidth = 0;
    m_DirtyPlots.count = 0;
    // The pointer array and its capacity stay for reuse; only the registrations are dropped.
    m_uChangeBufferCount = 0;
}

// Hands out a writable entry from a const method so that readers and writers share one lookup;
// callers outside get the const view from FindEntry.
PlotEntry* PlotGrid::Find(uint64_t key) const
{
    const int64_t index = ResolvePlotIndex(key, m_iWidth, m_iHeight, m_bWrapX != 0);
    return index < 0 ? nullptr : &m_pEntries[index];
}

const PlotEntry* PlotGrid::FindEntry(uint64_t key) const
{
    return Find(key);
}

// m_Lock covers the pool and the dirty stack, not the entry. Calls that change the same plot must
// therefore not overlap.
template <typename Traits> void PlotGrid::AddItems(uint64_t key, const PlotItemArray<typename Traits::Item>& items)
{
    PlotEntry* entry = items.count ? Find(key) : nullptr;
    if (!entry)
        return;
    auto*& list = Traits::List(*entry);
    if (!list)
    {
        // The guard ends with this block, before MarkDirty takes m_Lock itself.
        Platform::SpinLockGuard guard(m_Lock);
        list = static_cast<typename Traits::Item*>(Traits::Pool(*this).Take());
    }
    uint8_t& count = Traits::Count(*entry);
    uint32_t kinds = 0;
    // Items past a full list are dropped.
    for (uint32_t i = 0; i < items.count && count < Traits::kSlots; ++i)
    {
        list[count++] = items.items[i];
        kinds |= PlotKindBit(items.items[i].kind);
    }
    MarkDirty(key, kinds, Traits::kLarge);
}

// A plot without a list is left untouched and unmarked. Otherwise the kept items close up in their
// old order, and the plot becomes dirty only if something was removed.
template <typename Traits> void PlotGrid::RemoveItems(uint64_t key, uint32_t kinds)
{
    PlotEntry* entry = Find(key);
    if (!entry || !Traits::List(*entry))
        return;
    auto*& list = Traits::List(*entry);
    uint8_t& count = Traits::Count(*entry);
    // Writing at kept while reading at i is sound because kept never passes i. Removing kind A
    // from [A, B, A, C] leaves [B, C] and a count of 2.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!(PlotKindBit(list[i].kind) & kinds))
            list[kept++] = list[i];
    // Compared before count is overwritten, since count refers to the entry itself. All the
    // requested kinds are marked, not just those found.
    if (kept != count)
        MarkDirty(key, kinds, Traits::kLarge);
    count = static_cast<uint8_t>(kept);
    // An empty list goes back to the pool and the pointer is cleared, so the next addition takes a
    // fresh one.
    if (kept == 0)
    {
        Platform::SpinLockGuard guard(m_Lock);
        Traits::Pool(*this).Return(list);
        list = nullptr;
    }
}

template <typename Traits>
uint32_t PlotGrid::GetItems(const PlotItemArray<typename Traits::Item>& out, uint64_t key, uint32_t kinds) const
{
    // out.count is the room in the caller's array, not a number of items. With three matches and
    // room for two, the first two in list order are copied and 2 is returned.
    PlotEntry* entry = Find(key);
    if (!entry || !Traits::List(*entry))
        return 0;
    const auto* list = Traits::List(*entry);
    const uint32_t count = Traits::Count(*entry);
    uint32_t copied = 0;
    for (uint32_t i = 0; i < count && copied < out.count; ++i)
        if (PlotKindBit(list[i].kind) & kinds & 0xFFu)
            out.items[copied++] = list[i];
    return copied;
}

void PlotGrid::AddSmallItems(uint64_t key, const PlotSmallItemArray& items)
{
    AddItems<PlotGridSmallTraits>(key, items);
}

void PlotGrid::AddLargeItems(uint64_t key, const PlotLargeItemArray& items)
{
    AddItems<PlotGridLargeTraits>(key, items);
}

void PlotGrid::RemoveSmallItems(uint64_t key, uint32_t kinds)
{
    RemoveItems<PlotGridSmallTraits>(key, kinds);
}

void PlotGrid::RemoveLargeItems(uint64_t key, uint32_t kinds)
{
    RemoveItems<PlotGridLargeTraits>(key, kinds);
}

uint32_t PlotGrid::GetSmallItems(const PlotSmallItemArray& out, uint64_t key, uint32_t kinds) const
{
    return GetItems<PlotGridSmallTraits>(out, key, kinds);
}

uint32_t PlotGrid::GetLargeItems(const PlotLargeItemArray& out, uint64_t key, uint32_t kinds) const
{
    return GetItems<PlotGridLargeTraits>(out, key, kinds);
}

void PlotGrid::MarkSmallDirty(uint64_t key, uint32_t kinds)
{
    MarkDirty(key, kinds, false);
}

void PlotGrid::MarkLargeDirty(uint64_t key, uint32_t kinds)
{
    MarkDirty(key, kinds, true);
}

// A nonzero dirty byte of either size means that the plot is listed already, so the test has to
// come before the new bits are set.
void PlotGrid::MarkDirty(uint64_t key, uint32_t kinds, bool large)
{
    PlotEntry* entry = Find(key);
    if (!entry)
        return;
    // Pushed even for no kinds: a full list still lists its plot.
    if (entry->smallDirtyKinds == 0 && entry->largeDirtyKinds == 0)
    {
        Platform::SpinLockGuard guard(m_Lock);
        m_DirtyPlots.Push(key);
    }
    (large ? entry->largeDirtyKinds : entry->smallDirtyKinds) |= static_cast<uint8_t>(kinds);
}

// One shared bit in either size is enough. A key off the map is never dirty.
bool PlotGrid::IsPlotDirty(uint64_t key, uint32_t smallKinds, uint32_t largeKinds) const
{
    const PlotEntry* entry = Find(key);
    return entry && ((entry->smallDirtyKinds & smallKinds) || (entry->largeDirtyKinds & largeKinds));
}

// Clears the given kinds on the listed plots and drops plots with nothing left. The last key fills
// the gap, so the order of the list is not kept: dropping A from [A, B, C] leaves [C, B].
void PlotGrid::ClearDirtyKinds(uint32_t smallKinds, uint32_t largeKinds)
{
    // Downward, so the key moved into a freed slot has been visited already.
    for (uint32_t i = m_DirtyPlots.count; i-- > 0;)
    {
        PlotEntry* entry = Find(m_DirtyPlots.data[i]);
        // A key that no longer resolves stays in the list.
        if (!entry)
            continue;
        entry->smallDirtyKinds &= static_cast<uint8_t>(~smallKinds);
        entry->largeDirtyKinds &= static_cast<uint8_t>(~largeKinds);
        if (entry->smallDirtyKinds == 0 && entry->largeDirtyKinds == 0)
            m_DirtyPlots.data[i] = m_DirtyPlots.data[--m_DirtyPlots.count];
    }
}

// Takes buffers in the order they were registered, so where lists fill up, earlier buffers get the
// slots first. Pools are used here without m_Lock, so no other thread may add or remove items
// meanwhile.
void PlotGrid::MergeChangeBuffers()
{
    for (uint32_t b = 0; b < m_uChangeBufferCount; ++b)
    {
        PlotChangeBuffer& buffer = *m_ppChangeBuffers[b];
        PlotKeyStack& keys = buffer.GetDirtyPlots();
        for (uint32_t i = 0; i < keys.count; ++i)
        {
            const uint64_t key = keys.data[i];
            PlotChangeEntry* buffered = buffer.FindEntry(key);
            if (!buffered)
                continue;
            // Removal must precede addition: the buffered items were added to replace the removed
            // ones or came later, and the other order would delete them again.
            RemoveSmallItems(key, buffered->smallKindsToRemove);
            RemoveLargeItems(key, buffered->largeKindsToRemove);
            if (buffered->smallList)
                AddSmallItems(key, {buffered->smallCount, buffered->smallList});
            if (buffered->largeList)
                AddLargeItems(key, {buffered->largeCount, buffered->largeList});
            // With the kinds back at zero, the buffer's next change to this plot pushes its key
            // again.
            buffered->smallKindsToRemove = buffered->largeKindsToRemove = 0;
            buffered->smallKindsAdded = buffered->largeKindsAdded = 0;
            // The buffer's lists join the registry's pools.
            if (buffered->largeList)
                m_LargePool.Return(buffered->largeList);
            if (buffered->smallList)
                m_SmallPool.Return(buffered->smallList);
            // The lists now belong to the registry's pools. Clearing the pointers and counts makes
            // the buffer take a new list instead of writing into one that may be in use elsewhere.
            buffered->smallList = nullptr;
            buffered->largeList = nullptr;
            buffered->smallCount = buffered->largeCount = 0;
        }
        // Emptied only after the loop, which reads the keys in place; the storage stays for the
        // next round.
        keys.count = 0;
    }
}
