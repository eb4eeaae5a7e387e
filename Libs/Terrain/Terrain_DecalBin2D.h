#pragma once
// A uniform grid of bins over the world rectangle whose columns wrap in x. Nodes come from
// the grid's own pool of 4,096-byte blocks; each node carries a DecalBinLink at a fixed
// offset and lives in the bin of its centre. A bin's changed byte is set whenever a node
// enters or leaves it. Not thread-safe: one writer, and no reader while it writes.
#include <cstdint>

struct DecalBinLink
{
    DecalBinLink* next;
    DecalBinLink* previous;
    uint32_t binWord; // bits 0-16 the bin index, bit 17 removed from its bin
};

constexpr uint32_t kDecalBinIndexMask = 0x1FFFF;
constexpr uint32_t kDecalBinRemoved = 1u << 17;
constexpr uint32_t kDecalMaxBins = kDecalBinIndexMask + 1;
constexpr uint32_t kDecalBlockBytes = 4096;

struct DecalRect
{
    float minX, minY, maxX, maxY;
};

// Ends exclusive; columns may run past the last one and are taken modulo the columns.
struct DecalBinRange
{
    int32_t firstColumn, firstRow, endColumn, endRow;
};

class DecalBin2D
{
public:
    // Nodes of nodeBytes, nodesPerBlock to a block, their link at linkOffset.
    constexpr DecalBin2D(uint32_t nodeBytes, uint32_t nodesPerBlock, uint32_t linkOffset)
        : m_uNodeBytes(nodeBytes), m_uNodesPerBlock(nodesPerBlock), m_uLinkOffset(linkOffset)
    {
    }
    ~DecalBin2D();
    DecalBin2D(const DecalBin2D&) = delete;
    DecalBin2D& operator=(const DecalBin2D&) = delete;

    // At least one bin each way and at most kDecalMaxBins in all (the bin word's 17 bits);
    // an empty or non-finite rectangle puts every point in the first column and row.
    void Init(const DecalRect& world, int32_t binsX, int32_t binsY);
    // Every node back to the pool, the pool's blocks, heads and changed bytes freed.
    void Release();

    // A node linked at the head of the bin of the centre; the caller fills the rest.
    void* Insert(float centreX, float centreY);
    // Ignored when the node is already removed, its bin is outside the grid or empty.
    void Remove(void* node);

    uint32_t GetBinOfPoint(float x, float y) const;
    DecalBinRange GetBinRange(const DecalRect& box) const;
    // Bin (column mod bins x, row mod bins y); head first, null when empty.
    DecalBinLink* GetBinHead(int32_t column, int32_t row) const;
    void* GetNode(DecalBinLink* link) const { return reinterpret_cast<char*>(link) - m_uLinkOffset; }
    DecalBinLink* GetLink(void* node) const
    {
        return reinterpret_cast<DecalBinLink*>(static_cast<char*>(node) + m_uLinkOffset);
    }

    bool IsBinChanged(uint32_t bin) const { return bin < m_uChangedCount && m_pChanged[bin] != 0; }
    // Sets the changed byte of every bin of the box's bin range (columns and rows modulo).
    void MarkRangeChanged(const DecalRect& box);
    void ClearChanged();
    // Initialised over a finite rectangle of positive size: stores refuse decals otherwise.
    bool HasArea() const { return m_ppHeads && m_fBinSize[0] > 0 && m_fBinSize[1] > 0; }
    int32_t GetCount() const { return m_iCount; }
    int32_t GetBinsX() const { return m_iBinsX; }
    int32_t GetBinsY() const { return m_iBinsY; }
    uint32_t GetBinCount() const { return m_uHeadCount; }
    float GetBinSizeX() const { return m_fBinSize[0]; }
    float GetBinSizeY() const { return m_fBinSize[1]; }
    const DecalRect& GetWorld() const { return m_World; }
    int32_t GetNodesHandedOut() const { return m_iNodesHandedOut; }
    uint32_t GetBlockCount() const { return m_uBlocks; }

private:
    void* TakeNode();
    void ReturnNode(void* node);
    void FreeBlocks();

    int32_t m_iCount = 0;
    int32_t m_iBinsX = 0;
    int32_t m_iBinsY = 0;
    uint32_t m_uHeadCount = 0;
    DecalBinLink** m_ppHeads = nullptr;
    uint32_t m_uChangedCount = 0;
    uint8_t* m_pChanged = nullptr;
    float m_fInvBinSize[2] = {0, 0};
    float m_fBinSize[2] = {0, 0};
    DecalRect m_World = {0, 0, 0, 0};
    int32_t m_iNodesHandedOut = 0;
    uint32_t m_uBlocks = 0;
    void* m_pBlocks = nullptr;
    void* m_pFree = nullptr;
    uint32_t m_uNodeBytes;
    uint32_t m_uNodesPerBlock;
    uint32_t m_uLinkOffset;
};
