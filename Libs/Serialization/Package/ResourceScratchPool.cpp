/*
 * Hands out equally sized blocks from a locked free list and makes the caller spin until one is
 * returned. AddBlocks must come first, and it and Release change the block table outside the lock,
 * so neither may overlap other calls.
 */
#include "Serialization/Package/ResourceScratchPool.h"

#include "Platform/TempHeap.h"

namespace Serialization
{
bool ResourceScratchPool::AddBlocks(uint32_t count, uint64_t size)
{
    if (count == 0)
        return true;
    // All blocks share one size, so a different size is refused until Release resets the pool.
    if (m_uiBlocks != 0 && size != m_uiBlockSize)
        return false;
    auto** all = static_cast<Block**>(Platform::Reallocate(m_ppAll, sizeof(Block*) * (m_uiBlocks + count)));
    if (all == nullptr)
        return false;
    m_ppAll = all;
    m_uiBlockSize = size;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* block = static_cast<Block*>(Platform::TempHeapAllocateWithFallback(size_t(sizeof(Block) + size), 16));
        if (block == nullptr)
            return false;
        block->size = size;
        // Each block is entered in the table at once, so blocks made before a later failure stay
        // usable and are freed by Release.
        m_ppAll[m_uiBlocks++] = block;
        Platform::SpinLockGuard guard(m_lock);
        block->next = m_pFree;
        m_pFree = block;
    }
    return true;
}

void* ResourceScratchPool::Allocate(size_t size, size_t alignment)
{
    if (m_uiBlocks == 0 || size > m_uiBlockSize || alignment > 16)
        return nullptr;
    for (;;)
    {
        {
            Platform::SpinLockGuard guard(m_lock);
            if (Block* block = m_pFree)
            {
                m_pFree = block->next;
                return block + 1;
            }
        }
        // The guard's scope has ended, so Free can take the lock while this thread waits.
        Platform::CpuPause();
    }
}

void ResourceScratchPool::Free(void* pointer)
{
    if (pointer == nullptr)
        return;
    Block* block = static_cast<Block*>(pointer) - 1;
    Platform::SpinLockGuard guard(m_lock);
    block->next = m_pFree;
    m_pFree = block;
}

void ResourceScratchPool::Release()
{
    for (uint32_t i = 0; i < m_uiBlocks; ++i)
        Platform::TempHeapFreeWithFallback(m_ppAll[i]);
    Platform::Free(m_ppAll);
    m_ppAll = nullptr;
    m_pFree = nullptr;
    m_uiBlocks = 0;
    m_uiBlockSize = 0;
}
} // namespace Serialization
