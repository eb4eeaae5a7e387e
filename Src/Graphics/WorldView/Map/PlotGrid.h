#pragma once
// The per-plot registry of small and large items that world-view systems attach to plots,
// with per-plot dirty kinds and a stack of the plots that changed. Client systems call it
// from job threads, each on plots of its own: the lock guards only the dirty-stack push and
// the pools. Clearing, merging and the queries take no lock.
#include "Graphics/WorldView/Map/PlotItemPool.h"
#include "Graphics/WorldView/Map/PlotKeyStack.h"
#include "Platform/SpinLock.h"

#include <cstdint>

class PlotChangeBuffer;

struct PlotEntry
{
    uint8_t smallDirtyKinds;
    uint8_t largeDirtyKinds;
    uint8_t largeCount;
    uint8_t smallCount;
    PlotSmallItem* smallList;
    PlotLargeItem* largeList;
};

struct PlotKeyList
{
    uint32_t count;
    const uint64_t* keys;
};

class PlotGrid
{
public:
    constexpr PlotGrid() = default;
    ~PlotGrid();
    PlotGrid(const PlotGrid&) = delete;
    PlotGrid& operator=(const PlotGrid&) = delete;

    // False (every key then off the map) when width x height leaves the 32-bit range.
    bool Create(int32_t width, int32_t height, bool wrapX);
    void AddChangeBuffer(PlotChangeBuffer* buffer);
    // Items still on plots are not returned to the pools; the pools live on.
    void Release();

    void AddSmallItems(uint64_t key, const PlotSmallItemArray& items);
    void AddLargeItems(uint64_t key, const PlotLargeItemArray& items);
    void RemoveSmallItems(uint64_t key, uint32_t kinds);
    void RemoveLargeItems(uint64_t key, uint32_t kinds);
    void MarkSmallDirty(uint64_t key, uint32_t kinds);
    void MarkLargeDirty(uint64_t key, uint32_t kinds);

    uint32_t GetSmallItems(const PlotSmallItemArray& out, uint64_t key, uint32_t kinds) const;
    uint32_t GetLargeItems(const PlotLargeItemArray& out, uint64_t key, uint32_t kinds) const;
    bool IsPlotDirty(uint64_t key, uint32_t smallKinds, uint32_t largeKinds) const;
    // Valid until the stack grows.
    PlotKeyList GetDirtyPlots() const { return {m_DirtyPlots.count, m_DirtyPlots.data}; }
    void ClearDirtyKinds(uint32_t smallKinds, uint32_t largeKinds);
    void MergeChangeBuffers();

    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool WrapsX() const { return m_bWrapX != 0; }
    uint32_t GetChangeBufferCount() const { return m_uChangeBufferCount; }
    // Null off the map.
    const PlotEntry* FindEntry(uint64_t key) const;
    const PlotItemPool& GetSmallPool() const { return m_SmallPool; }
    const PlotItemPool& GetLargePool() const { return m_LargePool; }

private:
    PlotEntry* Find(uint64_t key) const;
    template <typename Traits> void AddItems(uint64_t key, const PlotItemArray<typename Traits::Item>& items);
    template <typename Traits> void RemoveItems(uint64_t key, uint32_t kinds);
    template <typename Traits>
    uint32_t GetItems(const PlotItemArray<typename Traits::Item>& out, uint64_t key, uint32_t kinds) const;
    void MarkDirty(uint64_t key, uint32_t kinds, bool large);

    // Alone on the first cache line: job threads spin on it.
    alignas(64) Platform::SpinLock m_Lock;
    alignas(64) PlotKeyStack m_DirtyPlots;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    uint8_t m_bWrapX = 0;
    PlotEntry* m_pEntries = nullptr;
    PlotChangeBuffer** m_ppChangeBuffers = nullptr;
    uint32_t m_uChangeBufferCapacity = 0;
    uint32_t m_uChangeBufferCount = 0;
    PlotItemPool m_SmallPool{PlotItemPool::ItemSize::Small};
    PlotItemPool m_LargePool{PlotItemPool::ItemSize::Large};

    friend struct PlotGridSmallTraits;
    friend struct PlotGridLargeTraits;
};
