#pragma once
// "LandMask" and "IceMask": the cells of a class of hexes. Cells of blocks well inside the
// class are set wholesale, cells of blocks on a class boundary by the doubled hex lattice
// (a cell nearest an edge midpoint only when both hexes of the edge are of the class), and a
// strip of quads along the class's contour graphs is set on top, so that the outline follows
// the smoothed contour rather than the hex edges.

#include "Synthesis/Grid.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/PassFrame.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct BlockList;
struct FeatureLineGraph;
namespace MaskFill
{
struct LatticeTable;
}

class PartitionMaskPass : public MapPass
{
public:
    static constexpr int32_t kBlock = 32;

    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    // The strip is 125 / 2^quadWidthShift cells wide.
    int32_t quadWidthShift = 0;
    uint32_t hexClassMask = 0;  // a hex is of the class when its class bits meet this
    uint32_t conditionMask = 0; // only cells whose ID word meets this change
    uint32_t setBits = 0;       // a changed cell becomes (ID & keepMask) | setBits
    uint32_t keepMask = 0;
    uint32_t offsetGraphId = 0; // the unsmoothed contour: the strip's offset side
    uint32_t splineGraphId = 0; // the smoothed contour: the strip's contour side

    // The quads binned per map-wide 32 x 32 block: four corners each, the first absolute in
    // cell cube coordinates, the others relative to it.
    struct Bin
    {
        uint32_t firstCorner;
        uint32_t count;
    };
    const TileBlockList& Blocks() const { return m_blocks; }
    const Bin* Bins() const { return m_bins; }
    uint32_t BinCount() const { return m_binCount; }
    const Float2* QuadCorners() const { return m_quads; }

    // Whether the point lies strictly inside the quad (a point on an edge does not). Inline:
    // the strip's runs test the cells at a quad's edges with it.
    static bool QuadContains(const Float2* corners, float x, float y)
    {
        const Float2 e[4] = {{corners[0].x - x, corners[0].y - y},
                             {corners[0].x + corners[1].x - x, corners[0].y + corners[1].y - y},
                             {corners[0].x + corners[2].x - x, corners[0].y + corners[2].y - y},
                             {corners[0].x + corners[3].x - x, corners[0].y + corners[3].y - y}};
        const auto cross = [](Float2 a, Float2 b) { return a.x * b.y - a.y * b.x; };
        const float c0 = cross(e[0], e[1]), c1 = cross(e[1], e[2]), c2 = cross(e[2], e[3]), c3 = cross(e[3], e[0]);
        return (c0 > 0.0f && c1 > 0.0f && c2 > 0.0f && c3 > 0.0f) || (c0 < 0.0f && c1 < 0.0f && c2 < 0.0f && c3 < 0.0f);
    }

private:
    static bool HexMaskPredicate(void* self, BlockEntry& entry);
    bool ClassAt(int32_t column, int32_t row) const;
    uint32_t BuildQuads(const FeatureLineGraph& offsetGraph, const FeatureLineGraph& splineGraph, Float2* out) const;
    void BinQuads(const Float2* quads, uint32_t quadCount, const BlockList& list, const ZhqMatrixRow& cellToWorld,
                  bool store);

    ZhqMatrixRow m_matrix;    // cells onto the doubled hex lattice
    ZhqMatrixRow m_cellToHex; // cells onto the hex lattice
    Rect m_coreBounds;
    Int2 m_hexMapSize;
    bool m_wrap = false;
    const uint32_t* m_classBits = nullptr;
    bool m_classBitsAcquired = false;
    TileBlockList m_blocks;
    Bin* m_bins = nullptr;
    uint32_t m_binCount = 0;
    Float2* m_quads = nullptr;
    uint32_t m_quadCornerCount = 0;
    MaskFill::LatticeTable* m_lattice = nullptr; // null where the lattice map is not exact
};
} // namespace Synthesis
