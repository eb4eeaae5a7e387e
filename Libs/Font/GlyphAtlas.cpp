/*
 * Hands out square cells of the map by scanning one quadtree level for the first free node.
 * Allocate picks the level from the size, marks the node with its descendants and fills a pooled
 * record with the pixel position; Release undoes the marks and recycles the record. Ancestors are
 * never marked, which is why a search also has to look at the leaves. Initialize has to run first,
 * since without the bitmap Allocate returns null.
 */
#include "Font/GlyphAtlas.h"

namespace Font
{
namespace
{
constexpr uint32_t kRecordsPerPage = 4096 / sizeof(AtlasCell);
} // namespace

void GlyphAtlas::Initialize()
{
    m_Bits.assign(kBitmapBytes, 0);
}

void GlyphAtlas::Shutdown()
{
    m_Bits.clear();
    m_Bits.shrink_to_fit();
    m_FreeRecords.clear();
    m_FreeRecords.shrink_to_fit();
    // Frees the memory behind every record, so cell pointers handed out earlier end here.
    m_Pages.clear();
    m_LiveCells = 0;
}

int32_t GlyphAtlas::LevelForSize(int32_t size)
{
    // Integer form of floor(log2(2048 / size)): the largest level whose cells still hold size.
    int32_t level = 0;
    // Size 100 stops at level 4, as 100 << 4 is 1600 but 100 << 5 is 3200, and gets a 128 pixel
    // block. Sizes below 4 stop at the last level.
    while (level < kLevels - 1 && (int64_t(size) << (level + 1)) <= kSide)
        ++level;
    return level;
}

bool GlyphAtlas::IsNodeSet(uint32_t node) const
{
    return node < kNodeCount && !m_Bits.empty() && (m_Bits[node >> 3] & (0x80u >> (node & 7))) != 0;
}

void GlyphAtlas::SetRange(uint32_t first, uint32_t count, bool value)
{
    uint32_t node = first;
    const uint32_t end = first + count;
    for (; node < end && (node & 7) != 0; ++node)
        value ? m_Bits[node >> 3] |= uint8_t(0x80u >> (node & 7))
              : m_Bits[node >> 3] &= uint8_t(~(0x80u >> (node & 7)));
    for (; node + 8 <= end; node += 8)
        m_Bits[node >> 3] = value ? 0xFF : 0x00;
    for (; node < end; ++node)
        value ? m_Bits[node >> 3] |= uint8_t(0x80u >> (node & 7))
              : m_Bits[node >> 3] &= uint8_t(~(0x80u >> (node & 7)));
}

bool GlyphAtlas::AnySet(uint32_t first, uint32_t count) const
{
    uint32_t node = first;
    const uint32_t end = first + count;
    for (; node < end && (node & 7) != 0; ++node)
        if (m_Bits[node >> 3] & (0x80u >> (node & 7)))
            return true;
    for (; node + 8 <= end; node += 8)
        if (m_Bits[node >> 3] != 0)
            return true;
    for (; node < end; ++node)
        if (m_Bits[node >> 3] & (0x80u >> (node & 7)))
            return true;
    return false;
}

AtlasCell* GlyphAtlas::TakeRecord()
{
    if (m_FreeRecords.empty())
    {
        m_Pages.push_back(std::make_unique<AtlasCell[]>(kRecordsPerPage));
        AtlasCell* page = m_Pages.back().get();
        // Pushed in reverse so that records are taken from the start of the page.
        for (uint32_t i = kRecordsPerPage; i-- > 0;)
            m_FreeRecords.push_back(&page[i]);
    }
    AtlasCell* cell = m_FreeRecords.back();
    m_FreeRecords.pop_back();
    *cell = AtlasCell{};
    ++m_LiveCells;
    return cell;
}

AtlasCell* GlyphAtlas::Allocate(int32_t size)
{
    if (size < 0 || size > kSide || m_Bits.empty())
        return nullptr;
    if (size == 0)
        return TakeRecord();
    const int32_t level = LevelForSize(size);
    const uint32_t start = LevelStart(level);
    const uint32_t levelNodes = 1u << (2 * level);
    const int32_t leafShift = 2 * (kLevels - 1 - level); // leaves below a node: 4^(9 - level)
    const uint32_t leafStart = LevelStart(kLevels - 1);
    for (uint32_t i = 0; i < levelNodes; ++i)
    {
        if (IsNodeSet(start + i))
            continue;
        // A larger cell above has already set this node's own bit, but a smaller one below shows
        // only in its leaves. For level 4 that means testing 1024 leaf bits.
        if (level < kLevels - 1 && AnySet(leafStart + (i << leafShift), 1u << leafShift))
            continue;
        // Mark the node and its descendants on every lower level.
        for (int32_t below = level; below < kLevels; ++below)
        {
            const int32_t shift = 2 * (below - level);
            SetRange(LevelStart(below) + (i << shift), 1u << shift, true);
        }
        AtlasCell* cell = TakeRecord();
        cell->node = int32_t(start + i);
        cell->block = BlockOfLevel(level);
        cell->requested = size;
        // Base-4 digits of i from the root: bit 0 right, bit 1 lower.
        for (int32_t depth = 1; depth <= level; ++depth)
        {
            // At level 4, i = 6 has the digits 0, 0, 1, 2: the third adds 256 to x and the fourth
            // adds 128 to y, giving (256, 128).
            const uint32_t digit = (i >> (2 * (level - depth))) & 3u;
            const int32_t block = BlockOfLevel(depth);
            if (digit & 1u)
                cell->x += block;
            if (digit & 2u)
                cell->y += block;
        }
        return cell;
    }
    return nullptr;
}

void GlyphAtlas::Release(AtlasCell* cell)
{
    if (cell == nullptr)
        return;
    // The empty cell has block 0 and owns no bits, so only its record goes back. A cell may be
    // released once per allocation, or its record would be on the free list twice.
    if (cell->block != 0 && cell->node >= 0 && !m_Bits.empty())
    {
        int32_t level = 0;
        while (level < kLevels - 1 && BlockOfLevel(level) != cell->block)
            ++level;
        const uint32_t i = uint32_t(cell->node) - LevelStart(level);
        for (int32_t below = level; below < kLevels; ++below)
        {
            const int32_t shift = 2 * (below - level);
            SetRange(LevelStart(below) + (i << shift), 1u << shift, false);
        }
    }
    --m_LiveCells;
    m_FreeRecords.push_back(cell);
}
} // namespace Font
