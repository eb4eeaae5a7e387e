#pragma once
// Places building footprints on a city block: the cheapest block corner at which some
// footprint, turned so that its edges run along the block's edges, fits without overlap.

#include "Graphics/WorldView/Map/ScaledPolygonSet.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Math
{
class TinyMT;
}

struct BlockShape
{
    const ZhqVector2* points;
    uint16_t vertexCount;
    uint16_t variantIndex; // reported with the result
    uint8_t symmetry;      // 0: every corner tried; 1: the first half; 2: corner 0 only; else none
    uint8_t flags;
};

struct PlacerEntry
{
    const BlockShape* shape;
    float area;
    uint16_t index;
    uint8_t slotMask;
};
static_assert(sizeof(PlacerEntry) == 16, "entries are 16 bytes");

struct PlacementSlot
{
    uint32_t vertexCount;
    PolygonVertex* vertices; // the shape's corners scaled to the block
    uint16_t corner;
    uint8_t side;
    uint8_t slotMask;
    float area;
    uint16_t entryIndex;
};
static_assert(sizeof(PlacementSlot) == 32, "slots are 32 bytes");

// The caller's judgement of a position (block coordinates times 10): negative forbids it.
struct PlacementCost
{
    void* user;
    float (*cost)(void* user, const float* position, uint8_t slotMask);
    Math::TinyMT* random;
};

struct PlacementResult
{
    float x, y;  // block coordinates times 10
    float angle; // degrees
    uint16_t variantIndex;
    uint16_t serial;
    float area;
};

class BlockPlacer
{
public:
    BlockPlacer() = default;
    BlockPlacer(const BlockPlacer&) = default;
    BlockPlacer& operator=(const BlockPlacer&) = default;
    // A placer moved from is left empty.
    BlockPlacer(BlockPlacer&& other) noexcept { *this = std::move(other); }
    BlockPlacer& operator=(BlockPlacer&& other) noexcept
    {
        if (this != &other)
        {
            std::copy(other.m_inPlace, other.m_inPlace + kInPlace, m_inPlace);
            m_count = std::exchange(other.m_count, 0u);
            m_more = std::move(other.m_more);
            other.m_more.clear();
            m_cornerCodes[0] = std::exchange(other.m_cornerCodes[0], 0u);
            m_cornerCodes[1] = std::exchange(other.m_cornerCodes[1], 0u);
        }
        return *this;
    }

    void AddShape(const BlockShape* shape, uint8_t slotMask);
    // The same with the shape's area (|PolygonArea2D| of its points) found by the caller, for
    // shapes of a few fixed outlines.
    void AddShape(const BlockShape* shape, uint8_t slotMask, float area);
    // The area AddShape takes for a shape of these points.
    static float ShapeArea(const ZhqVector2* points, uint32_t count);
    // Room for this many shapes, for a caller that knows how many it adds.
    void Reserve(uint32_t shapes);
    void CollectCornerCodes();
    // The bits (a bit per code) CollectCornerCodes gathers from an outline: a caller that adds
    // shapes of a few fixed outlines finds their bits once, and sets the union of the bits of
    // every shape it added in place of collecting.
    static void CornerCodeBits(const ZhqVector2* points, uint32_t count, uint64_t (&bits)[2]);
    void SetCornerCodes(const uint64_t (&bits)[2])
    {
        m_cornerCodes[0] = bits[0];
        m_cornerCodes[1] = bits[1];
    }
    uint32_t SlotCount(uint8_t mask) const;
    bool HasSlots(uint8_t mask) const { return SlotCount(mask) != 0; }
    // Places one building. False when no entry matches, no corner takes a footprint (those
    // corners then lose the mask bits), or the fallback at the origin does not fit.
    bool Place(CityBlock& block, const PlacementCost& cost, uint8_t mask, PlacementResult& result);

    // The codes collected, in rising order.
    std::vector<uint32_t> CornerCodes() const;
    // Benchmarks and tests: the order slots are tried in at a block corner.
    static void OrderSlots(uint32_t cornerCode, PlacementSlot* slots, uint32_t count, Math::TinyMT& random);

private:
    const PlacerEntry* Entries() const { return m_count <= kInPlace ? m_inPlace : m_more.data(); }
    const PlacerEntry* begin() const { return Entries(); }
    const PlacerEntry* end() const { return Entries() + m_count; }
    bool HasCornerCode(uint32_t code) const { return code < 128 && (m_cornerCodes[code >> 6] >> (code & 63) & 1) != 0; }

    // Most block groups hold a few shapes: those stay in place, so a load of many groups does
    // not allocate for each. Past that, all of them move to the heap.
    static constexpr uint32_t kInPlace = 4;
    PlacerEntry m_inPlace[kInPlace] = {};
    uint32_t m_count = 0;
    std::vector<PlacerEntry> m_more;
    // A bit per code (0 to 127).
    uint64_t m_cornerCodes[2] = {0, 0};
};
