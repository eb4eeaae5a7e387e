#pragma once
// The pool of a decal store's large decals: nodes too big for one bin. They are never linked
// into bins; a query walks every block and skips the free nodes (binWord bit kDecalBinRemoved).
#include "Terrain/Terrain_DecalBin2D.h"

class DecalNodePool
{
public:
    constexpr DecalNodePool(uint32_t nodeBytes, uint32_t nodesPerBlock, uint32_t linkOffset)
        : m_uNodeBytes(nodeBytes), m_uNodesPerBlock(nodesPerBlock), m_uLinkOffset(linkOffset)
    {
    }
    ~DecalNodePool() { Release(); }
    DecalNodePool(const DecalNodePool&) = delete;
    DecalNodePool& operator=(const DecalNodePool&) = delete;

    // A node whose link word is 0 (in use, no flags).
    void* Take();
    // Ignored when the node is already free.
    void Give(void* node);
    // Frees every block; all nodes become invalid.
    void Release();

    bool IsFree(const void* node) const { return (GetLink(node)->binWord & kDecalBinRemoved) != 0; }
    DecalBinLink* GetLink(void* node) const
    {
        return reinterpret_cast<DecalBinLink*>(static_cast<char*>(node) + m_uLinkOffset);
    }
    const DecalBinLink* GetLink(const void* node) const
    {
        return reinterpret_cast<const DecalBinLink*>(static_cast<const char*>(node) + m_uLinkOffset);
    }

    // Blocks in creation order reversed; nodes of a block by index.
    void* GetFirstBlock() const { return m_pBlocks; }
    void* GetNextBlock(void* block) const
    {
        return *reinterpret_cast<void**>(static_cast<char*>(block) + m_uNodeBytes * m_uNodesPerBlock);
    }
    void* GetNode(void* block, uint32_t index) const { return static_cast<char*>(block) + m_uNodeBytes * index; }
    uint32_t GetNodesPerBlock() const { return m_uNodesPerBlock; }
    int32_t GetUsedCount() const { return m_iUsed; }

private:
    void* m_pBlocks = nullptr;
    DecalBinLink* m_pFree = nullptr;
    int32_t m_iUsed = 0;
    uint32_t m_uNodeBytes;
    uint32_t m_uNodesPerBlock;
    uint32_t m_uLinkOffset;
};
