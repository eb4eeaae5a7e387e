#pragma once
// Items produced by one writer (the wonder-movie placement) between updates; the plot
// registry merges every registered buffer into itself once per update. No lock is taken.
#include "Graphics/WorldView/Map/PlotItemPool.h"
#include "Graphics/WorldView/Map/PlotKeyStack.h"

#include <cstdint>

struct PlotChangeEntry
{
    uint8_t largeCount;
    uint8_t smallCount;
    uint8_t largeKindsToRemove;
    uint8_t smallKindsToRemove;
    uint8_t smallKindsAdded;
    uint8_t largeKindsAdded;
    PlotSmallItem* smallList;
    PlotLargeItem* largeList;
};

class PlotChangeBuffer
{
public:
    constexpr PlotChangeBuffer() = default;
    ~PlotChangeBuffer();
    PlotChangeBuffer(const PlotChangeBuffer&) = delete;
    PlotChangeBuffer& operator=(const PlotChangeBuffer&) = delete;

    // False (and every key off the map) when width x height leaves the 32-bit range.
    bool Create(int32_t width, int32_t height, bool wrapX);
    void Release();

    void AddSmallItems(uint64_t key, const PlotSmallItemArray& items);
    // The plot's small items of those kinds go at the next merge, and so do the ones buffered
    // for it before; items added after this call stay.
    void RemoveSmallItems(uint64_t key, uint32_t kinds);
    void MarkDirty(uint64_t key, uint32_t kinds);

    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool WrapsX() const { return m_bWrapX != 0; }
    // Null off the map.
    PlotChangeEntry* FindEntry(uint64_t key);
    PlotKeyStack& GetDirtyPlots() { return m_DirtyPlots; }
    const PlotItemPool& GetSmallPool() const { return m_SmallPool; }
    PlotItemPool& GetSmallPool() { return m_SmallPool; }

private:
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    uint8_t m_bWrapX = 0;
    PlotChangeEntry* m_pEntries = nullptr;
    PlotKeyStack m_DirtyPlots;
    PlotItemPool m_SmallPool{PlotItemPool::ItemSize::Small};
};

// Plot counts of a map, or false when width x height is negative or leaves the 32-bit range
// (logged once per refusal).
bool CheckPlotGridSize(int32_t width, int32_t height, const char* who);
