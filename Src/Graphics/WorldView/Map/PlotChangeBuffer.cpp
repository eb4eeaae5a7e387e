/*
 * Collects item additions and removals per plot until the plot registry merges them. An entry
 * array covers the whole map, item lists come from the buffer's own pool on first use, and a stack
 * of keys names the plots that changed so that the merge need not scan the map. Create must
 * succeed before a key finds an entry.
 */
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"

#include "Platform/Log.h"
#include "Platform/Memory.h"

// Zero sizes pass. The signs are tested separately because two negative numbers have a positive
// product. 65536 x 65535 still fits, while 65536 x 65536 is one past the largest 32-bit count and
// is refused.
bool CheckPlotGridSize(int32_t width, int32_t height, const char* who)
{
    // Widening one factor first makes the multiplication 64-bit; as int32_t it could overflow
    // before the comparison.
    const int64_t plots = static_cast<int64_t>(width) * height;
    if (width >= 0 && height >= 0 && plots <= static_cast<int64_t>(UINT32_MAX))
        return true;
    Platform::LogLinePrintf(u"Renderer.log", " %s not created: map size %d x %d leaves the 32-bit plot range\r\n", who,
                            width, height);
    return false;
}

PlotChangeBuffer::~PlotChangeBuffer()
{
    Platform::Free(m_pEntries);
}

bool PlotChangeBuffer::Create(int32_t width, int32_t height, bool wrapX)
{
    // Releasing first leaves the size at zero if the new one is refused.
    Release();
    m_bWrapX = wrapX ? 1 : 0;
    if (!CheckPlotGridSize(width, height, "Plot change buffer"))
        return false;
    const size_t plots = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_pEntries = static_cast<PlotChangeEntry*>(Platform::Allocate(sizeof(PlotChangeEntry) * plots));
    // Zero bytes mean no lists, no counts and no kinds, the state that the first-change tests
    // below expect.
    Platform::MemZero(m_pEntries, sizeof(PlotChangeEntry) * plots);
    m_iWidth = width;
    m_iHeight = height;
    m_DirtyPlots.Reserve(static_cast<uint32_t>(plots));
    return true;
}

void PlotChangeBuffer::Release()
{
    Platform::Free(m_pEntries);
    m_pEntries = nullptr;
    m_iWidth = m_iHeight = 0;
    m_DirtyPlots.count = 0;
}

PlotChangeEntry* PlotChangeBuffer::FindEntry(uint64_t key)
{
    const int64_t index = ResolvePlotIndex(key, m_iWidth, m_iHeight, m_bWrapX != 0);
    return index < 0 ? nullptr : &m_pEntries[index];
}

void PlotChangeBuffer::AddSmallItems(uint64_t key, const PlotSmallItemArray& items)
{
    PlotChangeEntry* entry = items.count ? FindEntry(key) : nullptr;
    if (!entry)
        return;
    if (!entry->smallList)
        entry->smallList = static_cast<PlotSmallItem*>(m_SmallPool.Take());
    // Collects only the kinds that were stored. Items beyond the list's slots are dropped, so this
    // can stay 0.
    uint32_t kinds = 0;
    for (uint32_t i = 0; i < items.count && entry->smallCount < kPlotSmallListSlots; ++i)
    {
        entry->smallList[entry->smallCount++] = items.items[i];
        kinds |= PlotKindBit(items.items[i].kind);
    }
    MarkDirty(key, kinds);
}

void PlotChangeBuffer::RemoveSmallItems(uint64_t key, uint32_t kinds)
{
    PlotChangeEntry* entry = FindEntry(key);
    // The entry keeps kinds in one byte, so higher bits are cut off before the test for an empty
    // request.
    kinds &= 0xFFu;
    if (!entry || kinds == 0)
        return;
    // Compacts in place, keeping order: removing A from [A, B, A] moves B to slot 0 and leaves a
    // count of 1.
    uint32_t kept = 0;
    for (uint32_t i = 0; entry->smallList && i < entry->smallCount; ++i)
        if ((PlotKindBit(entry->smallList[i].kind) & kinds) == 0)
            entry->smallList[kept++] = entry->smallList[i];
    entry->smallCount = static_cast<uint8_t>(kept);
    // Must run before the bits are set below, or the plot would seem to be listed already.
    if (entry->smallKindsAdded == 0 && entry->largeKindsAdded == 0 && entry->smallKindsToRemove == 0 &&
        entry->largeKindsToRemove == 0)
        m_DirtyPlots.Push(key);
    entry->smallKindsToRemove |= static_cast<uint8_t>(kinds);
}

void PlotChangeBuffer::MarkDirty(uint64_t key, uint32_t kinds)
{
    PlotChangeEntry* entry = FindEntry(key);
    if (!entry)
        return;
    // A plot listed for a removal is pushed again here; the merge clears the entry on its first
    // visit, so the second finds nothing.
    if (entry->smallKindsAdded == 0 && entry->largeKindsAdded == 0)
        m_DirtyPlots.Push(key);
    entry->smallKindsAdded |= static_cast<uint8_t>(kinds);
}
