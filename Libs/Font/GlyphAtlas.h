#pragma once
// Square power-of-two cells of a 2048 x 2048 map, from 2048 down to 4 pixels, kept as a
// quadtree of one bit per node (breadth first, most significant bit first in each byte).
// Allocating a node marks it and everything below it; a node is free when its own bit and all
// of its smallest descendants are clear.
#include <cstdint>
#include <memory>
#include <vector>

namespace Font
{
struct AtlasCell
{
    int32_t node = -1; // -1: the empty cell of a glyph without pixels
    int32_t x = 0;
    int32_t y = 0;
    int32_t block = 0;     // side of the square
    int32_t requested = 0; // size asked for, at most block
};

class GlyphAtlas
{
public:
    static constexpr int32_t kSide = 2048;
    static constexpr int32_t kSmallestCell = 4;
    static constexpr int32_t kLevels = 10;
    static constexpr uint32_t kNodeCount = 349525; // (4^10 - 1) / 3
    static constexpr uint32_t kBitmapBytes = (kNodeCount + 7) / 8;

    void Initialize();
    void Shutdown();

    // Size 0 gives the empty cell. Null when no node of the level is free or the size does
    // not fit the map at all.
    AtlasCell* Allocate(int32_t size);
    // Clears the cell's nodes and gives the record back; null is ignored.
    void Release(AtlasCell* cell);

    // The level whose cells hold `size` pixels: floor(log2(2048 / size)), at most 9.
    static int32_t LevelForSize(int32_t size);
    static int32_t BlockOfLevel(int32_t level) { return kSide >> level; }
    static uint32_t LevelStart(int32_t level) { return ((1u << (2 * level)) - 1) / 3; }

    bool IsNodeSet(uint32_t node) const;
    uint32_t GetLiveCellCount() const { return m_LiveCells; }

private:
    void SetRange(uint32_t first, uint32_t count, bool value);
    bool AnySet(uint32_t first, uint32_t count) const;
    AtlasCell* TakeRecord();

    std::vector<uint8_t> m_Bits;
    // Records come from 4 KiB pages and go back on a free list.
    std::vector<std::unique_ptr<AtlasCell[]>> m_Pages;
    std::vector<AtlasCell*> m_FreeRecords;
    uint32_t m_LiveCells = 0;
};
} // namespace Font
