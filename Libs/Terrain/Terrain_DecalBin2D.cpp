/*
 * Files decal nodes in doubly linked lists, one list per bin, and keeps a changed byte for each
 * bin. Init sizes the grid and must come before Insert, which takes a node from the block pool and
 * links it into the bin of its centre. Remove finds that bin again through the node's bin word,
 * unlinks the node and returns it to the free list. GetBinRange turns a box into columns and rows
 * that GetBinHead and MarkRangeChanged wrap back into the grid.
 */
#include "Terrain/Terrain_DecalBin2D.h"

#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/NumberConversion.h"

#include <cmath>

namespace
{
int64_t Clamp(int64_t value, int64_t low, int64_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// Truncated toward zero; NaN gives 0 and infinities the nearest limit.
int64_t Cell(float offset, float inverseSize)
{
    return Platform::ClampToInt64(static_cast<double>(offset) * static_cast<double>(inverseSize));
}

// A free node's first bytes hold the free-list pointer. They never reach the link's bin word,
// which lies behind two pointers, so the removed bit survives until the node is taken again.
void*& NextFree(void* node)
{
    return *static_cast<void**>(node);
}
} // namespace

DecalBin2D::~DecalBin2D()
{
    Release();
}

void DecalBin2D::Init(const DecalRect& world, int32_t binsX, int32_t binsY)
{
    Release();
    binsX = binsX < 1 ? 1 : binsX;
    binsY = binsY < 1 ? 1 : binsY;
    // 1000 x 200 exceeds 131,072, so the columns stay at 1000 and the rows drop to 131072 / 1000 =
    // 131. The product is taken in 64 bits so that it cannot overflow.
    if (static_cast<int64_t>(binsX) * binsY > kDecalMaxBins)
    {
        Platform::LogLinePrintf(u"Renderer.log", " Bin grid of %d x %d limited to %u bins\r\n", binsX, binsY,
                                kDecalMaxBins);
        if (binsX > static_cast<int32_t>(kDecalMaxBins))
            binsX = kDecalMaxBins;
        binsY = static_cast<int32_t>(kDecalMaxBins / static_cast<uint32_t>(binsX));
    }
    m_iCount = 0;
    m_iBinsX = binsX;
    m_iBinsY = binsY;
    m_World = world;
    const float width = world.maxX - world.minX;
    const float height = world.maxY - world.minY;
    const bool usable = std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
    m_fBinSize[0] = usable ? width / binsX : 0.0f;
    m_fBinSize[1] = usable ? height / binsY : 0.0f;
    m_fInvBinSize[0] = usable ? binsX / width : 0.0f;
    m_fInvBinSize[1] = usable ? binsY / height : 0.0f;
    m_uHeadCount = m_uChangedCount = static_cast<uint32_t>(binsX * binsY);
    m_ppHeads = static_cast<DecalBinLink**>(Platform::Allocate(sizeof(DecalBinLink*) * m_uHeadCount));
    Platform::MemZero(m_ppHeads, sizeof(DecalBinLink*) * m_uHeadCount);
    m_pChanged = static_cast<uint8_t*>(Platform::Allocate(m_uChangedCount));
    Platform::MemZero(m_pChanged, m_uChangedCount);
}

void DecalBin2D::Release()
{
    for (uint32_t bin = 0; bin < m_uHeadCount; ++bin)
        for (DecalBinLink* link = m_ppHeads[bin]; link;)
        {
            // Read before ReturnNode, which overwrites the node's first bytes.
            DecalBinLink* next = link->next;
            ReturnNode(GetNode(link));
            link = next;
        }
    FreeBlocks();
    Platform::Free(m_ppHeads);
    Platform::Free(m_pChanged);
    m_ppHeads = nullptr;
    m_pChanged = nullptr;
    m_uHeadCount = m_uChangedCount = 0;
    m_iCount = 0;
}

void DecalBin2D::FreeBlocks()
{
    // The pointer to the next block sits right behind the last node, so the nodes must leave room
    // for it in the 4,096 bytes. With 64-byte nodes and 8-byte pointers, 63 fit and the pointer
    // lies at 4032.
    const uint32_t chainOffset = m_uNodeBytes * m_uNodesPerBlock;
    for (void* block = m_pBlocks; block;)
    {
        void* next = *reinterpret_cast<void**>(static_cast<char*>(block) + chainOffset);
        Platform::Free(block);
        block = next;
    }
    m_pBlocks = nullptr;
    m_pFree = nullptr;
    m_uBlocks = 0;
    m_iNodesHandedOut = 0;
}

void* DecalBin2D::TakeNode()
{
    // A new block is not zeroed and a reused node keeps old data, so whoever inserts must write
    // every field that is read later.
    if (!m_pFree)
    {
        char* block = static_cast<char*>(Platform::AllocateAligned(kDecalBlockBytes, 8));
        // Taken in address order.
        for (uint32_t i = m_uNodesPerBlock; i-- > 0;)
        {
            NextFree(block + m_uNodeBytes * i) = m_pFree;
            m_pFree = block + m_uNodeBytes * i;
        }
        *reinterpret_cast<void**>(block + m_uNodeBytes * m_uNodesPerBlock) = m_pBlocks;
        m_pBlocks = block;
        ++m_uBlocks;
    }
    void* node = m_pFree;
    m_pFree = NextFree(node);
    ++m_iNodesHandedOut;
    return node;
}

void DecalBin2D::ReturnNode(void* node)
{
    NextFree(node) = m_pFree;
    m_pFree = node;
    --m_iNodesHandedOut;
}

// Columns wrap and rows do not. With 10 x 5 bins of size 1 from the origin, x = -1.5 gives cell -1
// and column 9, and x = 12.5 gives column 2; y = 7 is limited to 5, and 5 % 5 is row 0.
uint32_t DecalBin2D::GetBinOfPoint(float x, float y) const
{
    if (m_iBinsX <= 0 || m_iBinsY <= 0)
        return 0;
    // Centres left or right of the world wrap; a centre on or above the top edge falls in row 0.
    const int64_t column = ((Cell(x - m_World.minX, m_fInvBinSize[0]) % m_iBinsX) + m_iBinsX) % m_iBinsX;
    const int64_t row = Clamp(Cell(y - m_World.minY, m_fInvBinSize[1]), 0, m_iBinsY) % m_iBinsY;
    return static_cast<uint32_t>(column + static_cast<int64_t>(m_iBinsX) * row);
}

void* DecalBin2D::Insert(float centreX, float centreY)
{
    if (!m_ppHeads)
        return nullptr;
    void* node = TakeNode();
    ++m_iCount;
    DecalBinLink* link = GetLink(node);
    const uint32_t bin = GetBinOfPoint(centreX, centreY);
    link->previous = nullptr;
    link->next = m_ppHeads[bin];
    if (link->next)
        link->next->previous = link;
    m_ppHeads[bin] = link;
    // A plain assignment drops the removed bit and flags of an earlier use, so callers add their
    // own bits after Insert.
    link->binWord = bin;
    m_pChanged[bin] = 1;
    return node;
}

void DecalBin2D::Remove(void* node)
{
    DecalBinLink* link = GetLink(node);
    const uint32_t bin = link->binWord & kDecalBinIndexMask;
    if ((link->binWord & kDecalBinRemoved) || bin >= m_uHeadCount || !m_ppHeads[bin])
        return;
    // Set before the node goes back to the pool, so that a second Remove stops at the test above
    // while the node is still free.
    link->binWord |= kDecalBinRemoved;
    --m_iCount;
    // No previous link means the node is the head of its bin, so the head itself has to move on.
    if (link->previous)
        link->previous->next = link->next;
    else
        m_ppHeads[bin] = link->next;
    if (link->next)
        link->next->previous = link->previous;
    m_pChanged[bin] = 1;
    ReturnNode(node);
}

DecalBinRange DecalBin2D::GetBinRange(const DecalRect& worldBox) const
{
    DecalRect box = worldBox;
    const float width = m_World.maxX - m_World.minX;
    const float height = m_World.maxY - m_World.minY;
    // Written so that NaN anywhere gives the empty range.
    const bool inside = box.minX >= m_World.minX - width && box.minY >= m_World.minY - height &&
                        box.maxX <= m_World.maxX + width && box.maxY <= m_World.maxY + height;
    if (!inside || m_iBinsX <= 0)
        return {0, 0, 0, 0};
    // A box starting left of the world is moved one width right so that its columns run upwards.
    // In a world of 0 to 100 with 10 columns, -15 to 5 becomes 85 to 105, then 83 to 107 with the
    // margin: columns 8 up to but excluding 11, where 10 stands for column 0.
    if (box.minX < m_World.minX)
    {
        box.minX += width;
        box.maxX += width;
    }
    box.minX -= 2.0f;
    box.minY -= 2.0f;
    box.maxX += 2.0f;
    box.maxY += 2.0f;
    DecalBinRange range;
    range.firstColumn = static_cast<int32_t>(Clamp(Cell(box.minX - m_World.minX, m_fInvBinSize[0]), 0, m_iBinsX));
    range.firstRow = static_cast<int32_t>(Clamp(Cell(box.minY - m_World.minY, m_fInvBinSize[1]), 0, m_iBinsY));
    range.endColumn = static_cast<int32_t>(Clamp(Cell(box.maxX - m_World.minX, m_fInvBinSize[0]) + 1, 0, INT32_MAX));
    // Rows are cut off at the grid instead of wrapping, so a box well above the world gets equal
    // first and end rows, an empty range.
    range.endRow = static_cast<int32_t>(Clamp(Cell(box.maxY - m_World.minY, m_fInvBinSize[1]) + 1, 0, m_iBinsY));
    return range;
}

DecalBinLink* DecalBin2D::GetBinHead(int32_t column, int32_t row) const
{
    if (m_iBinsX <= 0 || m_iBinsY <= 0)
        return nullptr;
    const int64_t c = ((static_cast<int64_t>(column) % m_iBinsX) + m_iBinsX) % m_iBinsX;
    const int64_t r = ((static_cast<int64_t>(row) % m_iBinsY) + m_iBinsY) % m_iBinsY;
    return m_ppHeads[c + static_cast<int64_t>(m_iBinsX) * r];
}

void DecalBin2D::MarkRangeChanged(const DecalRect& box)
{
    if (!m_pChanged)
        return;
    const DecalBinRange range = GetBinRange(box);
    // Past one full turn of columns every bin of the rows is already marked.
    const int32_t endColumn =
        range.endColumn - range.firstColumn > m_iBinsX ? range.firstColumn + m_iBinsX : range.endColumn;
    // The range never starts below 0, so a plain remainder is enough here, unlike in GetBinHead,
    // which accepts negative columns and rows.
    for (int32_t row = range.firstRow; row < range.endRow; ++row)
        for (int32_t column = range.firstColumn; column < endColumn; ++column)
            m_pChanged[column % m_iBinsX + m_iBinsX * (row % m_iBinsY)] = 1;
}

void DecalBin2D::ClearChanged()
{
    if (m_pChanged)
        Platform::MemZero(m_pChanged, m_uChangedCount);
}
