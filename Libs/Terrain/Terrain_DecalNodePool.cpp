/*
 * Hands out nodes from blocks that are chained together and freed all at once by Release. Free
 * nodes are listed through their own link and carry the removed bit, which tells Give that a node
 * is already back.
 */
#include "Terrain/Terrain_DecalNodePool.h"

#include "Platform/Memory.h"

void* DecalNodePool::Take()
{
    if (!m_pFree)
    {
        char* block = static_cast<char*>(Platform::AllocateAligned(kDecalBlockBytes, 8));
        Platform::MemZero(block, kDecalBlockBytes);
        // Pushed last to first, so they are taken in address order.
        for (uint32_t i = m_uNodesPerBlock; i-- > 0;)
        {
            DecalBinLink* link = GetLink(block + m_uNodeBytes * i);
            link->binWord = kDecalBinRemoved;
            link->next = m_pFree;
            m_pFree = link;
        }
        *reinterpret_cast<void**>(block + m_uNodeBytes * m_uNodesPerBlock) = m_pBlocks;
        m_pBlocks = block;
    }
    DecalBinLink* link = m_pFree;
    m_pFree = link->next;
    link->next = link->previous = nullptr;
    // Clears the removed bit, without which Give would ignore this node later.
    link->binWord = 0;
    ++m_iUsed;
    return reinterpret_cast<char*>(link) - m_uLinkOffset;
}

void DecalNodePool::Give(void* node)
{
    DecalBinLink* link = GetLink(node);
    if (link->binWord & kDecalBinRemoved)
        return;
    // Overwrites the whole word, so flags the owner stored in it are gone after this.
    link->binWord = kDecalBinRemoved;
    link->previous = nullptr;
    link->next = m_pFree;
    m_pFree = link;
    --m_iUsed;
}

void DecalNodePool::Release()
{
    // Frees nodes still in use as well, so pointers from Take end here.
    for (void* block = m_pBlocks; block;)
    {
        void* next = GetNextBlock(block);
        Platform::Free(block);
        block = next;
    }
    m_pBlocks = nullptr;
    m_pFree = nullptr;
    m_iUsed = 0;
}
