/*
 * Hands out memory by moving a cursor through large blocks, which one shared record array tracks.
 * FindBlock searches the records from the oldest, carves from the first block with room, and
 * otherwise has AllocateBlock open and record a new one. ReleaseMemBlocks frees the blocks and
 * resets the array, so the next request starts over.
 */
#include "KilnUI/Core/MemBlocks.h"

#include "KilnUI/Core/ClassStatics.h"
#include "Platform/Memory.h"

#include <cstring>

namespace KilnUI
{

MemBlockArray& GetMemBlocks()
{
    static MemBlockArray s_blocks{};
    return s_blocks;
}

uint32_t& NumCarvedObjects()
{
    static uint32_t s_count = 0;
    return s_count;
}

namespace
{
bool AppendRecord(const MemBlock& record)
{
    MemBlockArray& blocks = GetMemBlocks();
    // Null data means no block is recorded, at first use or after ReleaseMemBlocks; the inline
    // records then serve first.
    if (!blocks.m_pData)
    {
        blocks.m_pData = blocks.m_aInline;
        blocks.m_uCapacity = 4;
    }
    if (blocks.m_uCount == blocks.m_uCapacity)
    {
        // Room doubles from 4 to 8 to 16 records; the old array is freed only if it came from the
        // heap, since the inline records are part of the static array.
        const uint32_t capacity = blocks.m_uCapacity * 2;
        auto* data = static_cast<MemBlock*>(Platform::Allocate(capacity * sizeof(MemBlock)));
        if (!data)
            return false;
        std::memcpy(data, blocks.m_pData, blocks.m_uCount * sizeof(MemBlock));
        if (blocks.m_pData != blocks.m_aInline)
            Platform::Free(blocks.m_pData);
        blocks.m_pData = data;
        blocks.m_uCapacity = capacity;
    }
    blocks.m_pData[blocks.m_uCount++] = record;
    return true;
}

void* Carve(MemBlock& block, uint32_t size)
{
    void* memory = block.cursor;
    block.cursor += size;
    block.remaining -= size;
    return memory;
}
} // namespace

MemBlock* AllocateBlock(uint32_t size)
{
    uint32_t blockSize = size ? size : kDefaultMemBlockSize;
    if (blockSize < kSmallestMemBlockSize)
        blockSize = kSmallestMemBlockSize;
    void* memory = nullptr;
    // A 4 MiB request tries 4, 2 and 1 MiB, then 512 and 256 KiB, before giving up.
    while (blockSize >= kSmallestMemBlockSize && !(memory = Platform::Allocate(blockSize)))
        blockSize /= 2;
    if (!memory)
        return nullptr;
    auto* base = static_cast<uint8_t*>(memory);
    if (!AppendRecord(MemBlock{base, base, blockSize, blockSize}))
    {
        // Without a record, ReleaseMemBlocks could never free this block.
        Platform::Free(memory);
        return nullptr;
    }
    MemBlockArray& blocks = GetMemBlocks();
    // The pointer goes stale once a later append moves the records to a larger array.
    return &blocks.m_pData[blocks.m_uCount - 1];
}

namespace
{
bool g_bFindBlockFails = false;
} // namespace

void SetFindBlockFailsForTests(bool fails)
{
    g_bFindBlockFails = fails;
}

void* FindBlock(uint32_t size, uint32_t blockSizeHint)
{
    if (g_bFindBlockFails)
        return nullptr;
    // Widened to 64 bits so that rounding a size near the 32-bit limit cannot wrap to a small
    // number; 20 becomes 32.
    const uint64_t rounded = (uint64_t{size} + 15) & ~uint64_t{15};
    MemBlockArray& blocks = GetMemBlocks();
    for (uint32_t i = 0; i < blocks.m_uCount; ++i)
        if (blocks.m_pData[i].remaining >= rounded)
            return Carve(blocks.m_pData[i], static_cast<uint32_t>(rounded));
    // A request that no new block could hold opens none.
    const uint32_t largest = blockSizeHint ? blockSizeHint : kDefaultMemBlockSize;
    if (rounded > (largest < kSmallestMemBlockSize ? kSmallestMemBlockSize : largest))
        return nullptr;
    MemBlock* block = AllocateBlock(blockSizeHint);
    // A block halved after a failed allocation may still be too small.
    if (!block || block->remaining < rounded)
        return nullptr;
    return Carve(*block, static_cast<uint32_t>(rounded));
}

namespace
{
uint32_t g_uMemBlocksGeneration = 0;
} // namespace

uint32_t MemBlocksGeneration()
{
    return g_uMemBlocksGeneration;
}

void ReleaseMemBlocks()
{
    ++g_uMemBlocksGeneration;
    for (uint32_t i = 0; i < kNumClassCaches; ++i)
        GetClassCacheAt(i)->DropRecycled();
    MemBlockArray& blocks = GetMemBlocks();
    for (uint32_t i = 0; i < blocks.m_uCount; ++i)
        Platform::Free(blocks.m_pData[i].base);
    if (blocks.m_pData && blocks.m_pData != blocks.m_aInline)
        Platform::Free(blocks.m_pData);
    blocks.m_pData = nullptr;
    blocks.m_uCapacity = 0;
    blocks.m_uCount = 0;
}

} // namespace KilnUI
