#pragma once
// Items that world-view systems attach to plots, and the pools of fixed-capacity lists they
// live in. Lists are carved from 4,096-byte blocks and recycled through a free list; no block
// is freed before the pool itself.
#include <cstdint>

struct PlotSmallItem
{
    uint64_t payload[2];
    uint32_t value;
    uint8_t kind; // 0 to 7; 8 or more is stored but matches no kind mask
};

struct PlotLargeItem
{
    uint64_t payload[2];
    float matrix[3][3]; // row by row
    uint8_t kind;
};

// A kind's bit in an 8-bit kind mask; kinds of 8 or more have none.
constexpr uint32_t PlotKindBit(uint8_t kind)
{
    return kind < 8 ? 1u << kind : 0u;
}

// Consecutive items of one size; for results, count is the capacity of the caller's array.
template <typename Item> struct PlotItemArray
{
    uint32_t count = 0;
    Item* items = nullptr;
};
using PlotSmallItemArray = PlotItemArray<PlotSmallItem>;
using PlotLargeItemArray = PlotItemArray<PlotLargeItem>;

constexpr uint32_t kPlotSmallListSlots = 48;
constexpr uint32_t kPlotLargeListSlots = 32;
constexpr uint32_t kPlotItemBlockBytes = 4096;

class PlotItemPool
{
public:
    enum class ItemSize : uint8_t
    {
        Small,
        Large
    };

    explicit constexpr PlotItemPool(ItemSize size) : m_eSize(size) {}
    ~PlotItemPool();
    PlotItemPool(const PlotItemPool&) = delete;
    PlotItemPool& operator=(const PlotItemPool&) = delete;

    // A list of 48 small or 32 large slots: small lists have their payloads zeroed, large
    // lists their matrices set to identity. Not thread-safe: callers lock.
    void* Take();
    // The list joins this pool, wherever it was taken from.
    void Return(void* list);

    int32_t GetHandedOut() const { return m_iHandedOut; }
    uint32_t GetBlockCount() const { return m_uBlocks; }
    ItemSize GetItemSize() const { return m_eSize; }

private:
    void AddBlock();

    int32_t m_iHandedOut = 0;
    uint32_t m_uBlocks = 0;
    void* m_pBlocks = nullptr;
    void* m_pFree = nullptr;
    ItemSize m_eSize;
};
