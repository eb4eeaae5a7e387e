/*
 * Hands out fixed-size item lists cut from 4,096-byte blocks. A free list links the unused lists
 * through their own first bytes, and a second chain, kept behind the lists of each block, links
 * the blocks for the destructor. Take pops the free list and adds a block when it is empty; Return
 * pushes, so the list returned last is taken next.
 */
#include "Graphics/WorldView/Map/PlotItemPool.h"

#include "Platform/Memory.h"

#include <cstring>

namespace
{
// 24 bytes x 48 slots = 1,152; three such lists take 3,456 bytes, which leaves room for the chain
// word.
constexpr uint32_t kSmallListBytes = sizeof(PlotSmallItem) * kPlotSmallListSlots;
constexpr uint32_t kLargeListBytes = sizeof(PlotLargeItem) * kPlotLargeListSlots;
constexpr uint32_t kSmallListsPerBlock = 3;
constexpr uint32_t kLargeListsPerBlock = 2;

// The chain word sits right after the lists of a block.
static_assert(kSmallListsPerBlock * kSmallListBytes + sizeof(void*) <= kPlotItemBlockBytes, "small block overflows");
static_assert(kLargeListsPerBlock * kLargeListBytes + sizeof(void*) <= kPlotItemBlockBytes, "large block overflows");
static_assert(kSmallListBytes % alignof(void*) == 0 && kLargeListBytes % alignof(void*) == 0, "chain word alignment");

uint32_t ListBytes(PlotItemPool::ItemSize size)
{
    return size == PlotItemPool::ItemSize::Small ? kSmallListBytes : kLargeListBytes;
}

uint32_t ListsPerBlock(PlotItemPool::ItemSize size)
{
    return size == PlotItemPool::ItemSize::Small ? kSmallListsPerBlock : kLargeListsPerBlock;
}

void*& ChainWord(void* block, PlotItemPool::ItemSize size)
{
    return *reinterpret_cast<void**>(static_cast<char*>(block) + ListBytes(size) * ListsPerBlock(size));
}

// The link overlays the first item's payload, so it is valid only while the list is free.
void*& NextFree(void* list)
{
    return *static_cast<void**>(list);
}
} // namespace

// Blocks are freed whole, whether or not their lists came back: a list still held dangles
// afterwards.
PlotItemPool::~PlotItemPool()
{
    void* block = m_pBlocks;
    while (block)
    {
        // Read before the free, because the word lies inside the block.
        void* next = ChainWord(block, m_eSize);
        Platform::Free(block);
        block = next;
    }
}

void PlotItemPool::AddBlock()
{
    char* block = static_cast<char*>(Platform::Allocate(kPlotItemBlockBytes));
    const uint32_t listBytes = ListBytes(m_eSize);
    const uint32_t lists = ListsPerBlock(m_eSize);
    // Block order on the free list, ahead of what was there.
    for (uint32_t i = lists; i-- > 0;)
    {
        void* list = block + listBytes * i;
        NextFree(list) = m_pFree;
        m_pFree = list;
    }
    ChainWord(block, m_eSize) = m_pBlocks;
    m_pBlocks = block;
    ++m_uBlocks;
}

void* PlotItemPool::Take()
{
    if (!m_pFree)
        AddBlock();
    void* list = m_pFree;
    m_pFree = NextFree(list);
    ++m_iHandedOut;
    // Only small payloads or large matrices are reset. The other fields keep old bytes, in a large
    // list the free-list link among them, so callers must write them before reading.
    if (m_eSize == ItemSize::Small)
    {
        auto* items = static_cast<PlotSmallItem*>(list);
        for (uint32_t i = 0; i < kPlotSmallListSlots; ++i)
            items[i].payload[0] = items[i].payload[1] = 0;
    }
    else
    {
        static constexpr float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        auto* items = static_cast<PlotLargeItem*>(list);
        for (uint32_t i = 0; i < kPlotLargeListSlots; ++i)
            std::memcpy(items[i].matrix, kIdentity, sizeof(kIdentity));
    }
    return list;
}

void PlotItemPool::Return(void* list)
{
    NextFree(list) = m_pFree;
    m_pFree = list;
    --m_iHandedOut;
}
