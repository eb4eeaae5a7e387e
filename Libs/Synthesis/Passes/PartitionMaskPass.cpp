/*
 * Marks the cells of a class of hexes, first block by block and then by a strip of quads along the
 * contour. SetupGlobal does the map-wide work once: HexMaskPredicate picks the blocks, BuildQuads
 * turns the contour graphs into quads and BinQuads sorts these into bins, one per block.
 * ProcessTile only reads those results, so SetupGlobal has to come before it and Release after the
 * last tile. Failed allocations and absent graphs leave null pointers or zero counts, which the
 * later steps test for and then do less.
 */
#include "Synthesis/Passes/PartitionMaskPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PartitionMaskFill.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/SegmentBins.h"

#include "Types/Math/Hex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Synthesis
{
namespace
{
// The six hex directions in (q, r).
constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
// No quad is copied more often than this across the seam, whatever its box says.
constexpr int32_t kMaxSeamCopies = 64;

void HexMaskBlock(const void* parameters, const BlockEntry& block)
{
    const MaskFill::Parameters& p = *static_cast<const MaskFill::Parameters*>(parameters);
    if (block.flagsB != 0)
        MaskFill::Lattice(p, block.rectangle);
    else
        MaskFill::Uniform(p, block.rectangle);
}

void SplineMaskBlock(const void* parameters, const BlockEntry& block)
{
    MaskFill::Strip(*static_cast<const MaskFill::Parameters*>(parameters), block);
}

Float2 Position(const FeatureLineGraph& graph, uint32_t index)
{
    return Float2{graph.nodes[index].position[0], graph.nodes[index].position[1]};
}

Float2 Shifted(Float2 p, Float2 v, float steps)
{
    return Float2{p.x + v.x * steps, p.y + v.y * steps};
}

// Scaled to length w in the hex metric, then turned a quarter about the cube axis.
Float2 SideStep(Float2 t, float w)
{
    // For cube coordinates (x, y, -x-y) this root is the square root of 2 times the hex length,
    // hence the 1.4142135 in the scale below. With t = (3, 0) it gives 4.243, the scale is w / 3
    // and the step before the turn is (w, 0).
    const float length = std::sqrt(t.x * t.x + t.y * t.y + (t.x + t.y) * (t.x + t.y));
    // The negated comparison catches a NaN length along with zero.
    if (!(length > 0.0f) || !std::isfinite(length))
        return Float2{}; // a segment of no length has no side
    const float scale = 1.4142135f * w / length;
    const float a = t.x * scale, b = t.y * scale;
    static const ZhqMatrixRow kQuarter = Math::CubeCoordinateRotation(1.5707964f);
    float u, v;
    MapCube(kQuarter, a, b, u, v);
    return Float2{u, v};
}

float Cross(Float2 a, Float2 b)
{
    return a.x * b.y - a.y * b.x;
}

struct WorldBox
{
    Float2 low, high;
};

bool Overlaps(float low0, float high0, float low1, float high1)
{
    return low0 <= high1 && low1 <= high0;
}

WorldBox BoxOf(const BlockCorners& block)
{
    return WorldBox{{std::min(block.first.x, block.far.x), std::min(block.first.y, block.far.y)},
                    {std::max(block.first.x, block.far.x), std::max(block.first.y, block.far.y)}};
}
} // namespace

bool PartitionMaskPass::ClassAt(int32_t column, int32_t row) const
{
    if (m_hexMapSize.x <= 0 || m_hexMapSize.y <= 0)
        return false;
    // Rows are clamped, not wrapped: with 80 rows, row -1 reads row 0 and row 80 reads row 79.
    row = std::clamp(row, 0, m_hexMapSize.y - 1);
    if (m_wrap)
        column = WrapColumn(column, m_hexMapSize.x);
    else if (column < 0 || column >= m_hexMapSize.x)
        return false;
    return (m_classBits[static_cast<size_t>(row) * m_hexMapSize.x + column] & hexClassMask) != 0;
}

// Judges a block by the hexes under its four corners alone. flagsA is set when at least one of
// them is of the class, flagsB when such a hex has a neighbour that is not; HexMaskBlock later
// picks the lattice rule or the plain fill by flagsB.
bool PartitionMaskPass::HexMaskPredicate(void* self, BlockEntry& entry)
{
    const PartitionMaskPass& pass = *static_cast<const PartitionMaskPass*>(self);
    entry.flagsA = entry.flagsB = 0;
    const Rect& r = entry.rectangle;
    const int32_t corners[4][2] = {{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y0}, {r.x1, r.y1}};
    for (const auto& corner : corners)
    {
        float u, v;
        MapCell(pass.m_cellToHex, corner[0], corner[1], u, v);
        const HexCoord hex = RoundHex(u, v, -u - v);
        // Turns the cube coordinate into a map column. The shift rounds down for negative rows
        // too: r = 3 adds 1, r = -3 adds -2.
        const int32_t column = hex.q + (hex.r >> 1);
        if (!pass.m_wrap && (column < 0 || column >= pass.m_hexMapSize.x))
            continue;
        if (!pass.ClassAt(column, hex.r))
            continue;
        entry.flagsA = 1;
        for (const auto& d : kDirections)
        {
            const int32_t q = hex.q + d[0], row = hex.r + d[1];
            const int32_t neighbour = q + (row >> 1);
            // Past the side edge of a map that does not wrap there is no neighbour to compare
            // with. ClassAt would answer false there and make the map's edge count as a class
            // boundary.
            if (!pass.m_wrap && (neighbour < 0 || neighbour >= pass.m_hexMapSize.x))
                continue;
            if (!pass.ClassAt(neighbour, row))
                entry.flagsB = 1;
        }
    }
    return entry.flagsA != 0;
}

// Makes one quad for each live node with a usable prev link: two corners pushed sideways off the
// unsmoothed contour, two taken from the smoothed one. out needs room for four corners per quad;
// the result counts quads, not corners.
uint32_t PartitionMaskPass::BuildQuads(const FeatureLineGraph& o, const FeatureLineGraph& s, Float2* out) const
{
    const float w = 125.0f / std::ldexp(1.0f, quadWidthShift);
    const Rect& b = m_coreBounds;
    // One map width as a step in cell cube coordinates: for columns 0 to 4096 it is (4096, -2048),
    // the second part falling by half of what the first gains.
    const Float2 wrap{static_cast<float>(b.x1 - b.x0), static_cast<float>((b.x0 >> 1) - (b.x1 >> 1))};
    const uint32_t nodes = o.nodes ? o.capacity : 0;
    const auto valid = [nodes](uint32_t link) { return Links::IsSet(link) && Links::Index(link) < nodes; };
    // The wrap field is stored one too high: 0 means one map width back, 1 none, 2 one forward.
    const auto steps = [](uint32_t link) { return static_cast<float>(Links::Wrap(link)) - 1.0f; };
    uint32_t count = 0;
    for (uint32_t j = 0; j < nodes; ++j)
    {
        const FeatureLineNode& node = o.nodes[j];
        if (node.kind == 0 || !valid(node.prev))
            continue;
        const uint32_t parent = Links::Index(node.prev);
        const Float2 p = Position(o, j);
        const Float2 n = Shifted(Position(o, parent), wrap, steps(node.prev));
        // pp and nn are the points on either side of the segment from p to n. Where the line ends,
        // p or n itself stands in, so the direction there comes from the segment alone.
        const Float2 pp =
            valid(node.next[0]) ? Shifted(Position(o, Links::Index(node.next[0])), wrap, steps(node.next[0])) : p;
        const uint32_t grand = o.nodes[parent].prev;
        // The grandparent's link counts its seam steps from the parent, so the steps of both links
        // have to be added to bring it next to p.
        const Float2 nn =
            valid(grand) ? Shifted(Position(o, Links::Index(grand)), wrap, steps(node.prev) + steps(grand)) : n;
        // The direction at a node runs between its two neighbours. Along an unbranched line,
        // consecutive quads thus get the same side step at the node they share, and their offset
        // edges meet.
        const Float2 s1 = SideStep(Float2{n.x - pp.x, n.y - pp.y}, w);
        const Float2 s2 = SideStep(Float2{nn.x - p.x, nn.y - p.y}, w);
        // The smoothed graph numbers its nodes as the unsmoothed one.
        Float2 smoothedParent{}, smoothed{};
        if (s.nodes && j < s.capacity)
        {
            smoothed = Position(s, j);
            // The smoothed parent uses the seam steps of the unsmoothed link, so both sides of the
            // quad cross the seam together. Without a usable smoothed link the two corners
            // coincide and the quad becomes a triangle.
            const uint32_t link = s.nodes[j].prev;
            smoothedParent = Links::IsSet(link) && Links::Index(link) < s.capacity
                                 ? Shifted(Position(s, Links::Index(link)), wrap, steps(node.prev))
                                 : smoothed;
        }
        Float2* quad = out + 4 * count++;
        quad[0] = Float2{p.x - s1.x, p.y - s1.y};
        quad[1] = Float2{n.x - s2.x, n.y - s2.y};
        quad[2] = smoothedParent;
        quad[3] = smoothed;
    }
    return count;
}

// Runs twice on the same input: first it only counts into the bins, then, with store set, it
// writes the corners from firstCorner on and uses count as its cursor. Both runs must find the
// same hits, or the second would write past a bin's share of m_quads.
void PartitionMaskPass::BinQuads(const Float2* quads, uint32_t quadCount, const BlockList& list,
                                 const ZhqMatrixRow& cellToWorld, bool store)
{
    constexpr float kMargin = 1.0f;
    const Rect& b = m_coreBounds;
    const Float2 wrap{static_cast<float>(b.x1 - b.x0), static_cast<float>((b.x0 >> 1) - (b.x1 >> 1))};
    const float gx0 = list.boundsFirst.x, gx1 = list.boundsLast.x, period = gx1 - gx0;
    for (uint32_t i = 0; i < quadCount; ++i)
    {
        const Float2* cells = quads + 4 * i;
        Float2 world[4];
        WorldBox box{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
        for (int c = 0; c < 4; ++c)
        {
            MapCube(cellToWorld, cells[c].x, cells[c].y, world[c].x, world[c].y);
            box.low = {std::min(box.low.x, world[c].x), std::min(box.low.y, world[c].y)};
            box.high = {std::max(box.high.x, world[c].x), std::max(box.high.y, world[c].y)};
        }
        if (!std::isfinite(box.low.x) || !std::isfinite(box.low.y) || !std::isfinite(box.high.x) ||
            !std::isfinite(box.high.y))
            continue; // a node position that is not a number reaches no block
        // The margin is in world units and is added to the blocks as well in the closer tests
        // below. A quad may so land in a bin it only nearly reaches, which costs time but sets no
        // extra cell, since the strip takes only cells strictly inside a quad.
        box.low = {box.low.x - kMargin, box.low.y - kMargin};
        box.high = {box.high.x + kMargin, box.high.y + kMargin};

        // The copies of the quad one or more map widths over that still meet the map.
        int32_t first = 0, last = 0;
        if (period > 0.0f)
        {
            // Steps left while the quad's right end still reaches the map, then right while its
            // left end does. For a map from 0 to 100 and a box from 95 to 105, k stops at -2, so
            // first is -1 and last ends at 0: the quad is binned at both seams.
            int32_t k = 0;
            while (k > -kMaxSeamCopies && box.high.x + static_cast<float>(k) * period >= gx0)
                --k;
            first = k + 1;
            last = first;
            while (last - first < kMaxSeamCopies && box.low.x + static_cast<float>(last) * period <= gx1)
                ++last;
            --last;
        }
        for (int32_t k = first; k <= last; ++k)
        {
            const float dx = static_cast<float>(k) * period;
            const WorldBox shifted{{box.low.x + dx, box.low.y}, {box.high.x + dx, box.high.y}};
            Float2 corners[4];
            for (int c = 0; c < 4; ++c)
                corners[c] = Float2{world[c].x + dx, world[c].y};
            for (uint32_t row = 0; row < list.rows; ++row)
            {
                const uint32_t start = list.rowStarts[row];
                if (list.rowCounts[row] == 0)
                    continue;
                // The row's first block stands for the height of the whole row, so a row out of
                // reach is dropped without visiting its blocks.
                const WorldBox rowBox = BoxOf(list.blocks[start]);
                if (!Overlaps(rowBox.low.y, rowBox.high.y, shifted.low.y, shifted.high.y))
                    continue;
                for (uint32_t n = 0; n < list.rowCounts[row]; ++n)
                {
                    const uint32_t index = start + n;
                    const WorldBox block = BoxOf(list.blocks[index]);
                    if (!Overlaps(block.low.x, block.high.x, shifted.low.x, shifted.high.x))
                        continue;
                    const Float2 low{block.low.x - kMargin, block.low.y - kMargin};
                    const Float2 high{block.high.x + kMargin, block.high.y + kMargin};
                    bool hit = false;
                    for (int c = 0; c < 4 && !hit; ++c)
                        hit = corners[c].x >= low.x && corners[c].x < high.x && corners[c].y >= low.y &&
                              corners[c].y < high.y;
                    // The edges, with the closing one from corner 3 to corner 0, find a quad that
                    // crosses the block while its corners all lie outside.
                    for (int c = 0; c < 4 && !hit; ++c)
                        hit = SegmentHitsBox(low, high, corners[c], corners[(c + 1) % 4]);
                    // A block wholly inside a quad larger than it gets the quad too, so that a
                    // wide strip has no hole in its middle.
                    if (!hit)
                    {
                        // No edge touches the block by now, so testing its centre alone is enough.
                        const Float2 relative[4] = {corners[0],
                                                    {corners[1].x - corners[0].x, corners[1].y - corners[0].y},
                                                    {corners[2].x - corners[0].x, corners[2].y - corners[0].y},
                                                    {corners[3].x - corners[0].x, corners[3].y - corners[0].y}};
                        hit = QuadContains(relative, 0.5f * (block.low.x + block.high.x),
                                           0.5f * (block.low.y + block.high.y));
                    }
                    if (!hit || index >= m_binCount)
                        continue;
                    Bin& bin = m_bins[index];
                    if (store)
                    {
                        // Corner 0 absolute, the others relative, ordered so that the quad
                        // does not cross itself.
                        Float2* slot = m_quads + bin.firstCorner + 4 * bin.count;
                        // The same k shifts the quad by whole map widths in cell coordinates as dx
                        // does in world ones.
                        slot[0] = Shifted(cells[0], wrap, static_cast<float>(k));
                        Float2 d[3];
                        for (int c = 0; c < 3; ++c)
                            d[c] = Float2{cells[c + 1].x - cells[0].x, cells[c + 1].y - cells[0].y};
                        const Float2 mean{(d[0].x + d[1].x + d[2].x) * 0.33333334f,
                                          (d[0].y + d[1].y + d[2].y) * 0.33333334f};
                        // Signed areas of the triangles that edge 0-1 and edge 2-3 form with the
                        // mean; opposite signs show a crossed outline. For relative corners (4,0),
                        // (0,2), (4,2) they are 2.67 and -1.33, so the last two are swapped and
                        // the outline runs (0,0), (4,0), (4,2), (0,2).
                        const float first = 0.5f * Cross(d[0], mean);
                        const float second = 0.5f * Cross(Float2{d[2].x - d[1].x, d[2].y - d[1].y},
                                                          Float2{mean.x - d[1].x, mean.y - d[1].y});
                        if ((first < 0.0f && second > 0.0f) || (first > 0.0f && second < 0.0f))
                            std::swap(d[1], d[2]);
                        for (int c = 0; c < 3; ++c)
                            slot[c + 1] = d[c];
                    }
                    ++bin.count;
                }
            }
        }
    }
}

void PartitionMaskPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                                    const AllocatorRef& temporary)
{
    m_classBits = nullptr;
    m_classBitsAcquired = false;
    m_blocks = TileBlockList();
    m_bins = nullptr;
    m_binCount = 0;
    m_quads = nullptr;
    m_quadCornerCount = 0;
    m_lattice = nullptr;
    if (!input.hexMap)
        return; // nothing to mask: ProcessTile does nothing
    m_classBitsAcquired = AcquireClassBits(*input.hexMap, persistent, m_classBits);
    // HexMaskPredicate reads this map, the hex map's size, the wrap flag and the class bits from
    // the object, so all of them have to be set before m_blocks.Build is handed the predicate.
    m_cellToHex = CellToHex(input);
    ZhqMatrixRow doubling;
    ZhqMatrixRow::UniformScaling(doubling, 2.0f);
    m_matrix = ZhqMatrixRow::Multiply(m_cellToHex, doubling);
    m_coreBounds = input.tiles.coreBounds;
    m_hexMapSize = {input.hexMap->width, input.hexMap->height};
    m_wrap = input.hexMap->wrapX != 0;
    if (!m_classBits)
        return;
    m_lattice = persistent.AllocateArray<MaskFill::LatticeTable>(1, 16);
    if (m_lattice && !MaskFill::BuildLatticeTable(m_matrix, *m_lattice))
    {
        persistent.Free(m_lattice);
        m_lattice = nullptr;
    }

    const FeatureLineGraph* spline = FindGraph(input, splineGraphId);
    const FeatureLineGraph* offset = FindGraph(input, offsetGraphId);
    if (!m_blocks.Build(input.tiles, {kBlock, kBlock}, &HexMaskPredicate, this, persistent, temporary))
        m_blocks = TileBlockList();

    temporary.PushMark(false);
    Float2* quads = nullptr;
    uint32_t quadCount = 0;
    if (spline && offset && offset->nodes)
    {
        // An upper bound: BuildQuads also drops links whose index is out of range, so the array
        // may be too large but not too small.
        uint32_t candidates = 0;
        for (uint32_t j = 0; j < offset->capacity; ++j)
            candidates += offset->nodes[j].kind != 0 && Links::IsSet(offset->nodes[j].prev) ? 1 : 0;
        quads = candidates ? temporary.AllocateArray<Float2>(uint64_t(candidates) * 4, 16) : nullptr;
        if (quads)
            quadCount = BuildQuads(*offset, *spline, quads);
    }
    BlockList list;
    if (list.Build({kBlock, kBlock}, input.tiles, Synthesis::CellToWorld(input), temporary) && list.blockCount)
    {
        m_bins = persistent.AllocateArray<Bin>(list.blockCount, 8);
        m_binCount = m_bins ? list.blockCount : 0;
        for (uint32_t i = 0; i < m_binCount; ++i)
            m_bins[i] = Bin{0, 0};
        if (m_binCount && quadCount)
        {
            BinQuads(quads, quadCount, list, Synthesis::CellToWorld(input), false);
            uint64_t corners = 0;
            for (uint32_t i = 0; i < m_binCount; ++i)
            {
                // Turns counts into start offsets: 2, 0 and 3 quads give firstCorner 0, 8 and 8,
                // with 20 corners in all. The counts go back to zero because the storing run
                // counts up again.
                m_bins[i].firstCorner = static_cast<uint32_t>(corners);
                corners += 4ull * m_bins[i].count;
                m_bins[i].count = 0;
            }
            // firstCorner holds 32 bits, so a larger total gives up the strip altogether; the
            // zeroed counts then leave the bins empty.
            m_quads = corners && corners < UINT32_MAX ? persistent.AllocateArray<Float2>(corners, 16) : nullptr;
            if (m_quads)
            {
                m_quadCornerCount = static_cast<uint32_t>(corners);
                BinQuads(quads, quadCount, list, Synthesis::CellToWorld(input), true);
            }
        }
    }
    list.Release(temporary);
    temporary.Free(quads);
    temporary.PopMark();
}

void PartitionMaskPass::Release(const AllocatorRef& persistent, LogLines*)
{
    m_blocks.Release(persistent);
    persistent.Free(m_quads);
    persistent.Free(m_bins);
    persistent.Free(m_lattice);
    m_lattice = nullptr;
    m_quads = nullptr;
    m_bins = nullptr;
    m_binCount = m_quadCornerCount = 0;
    // Balances the acquire in SetupGlobal; the flag is cleared below so that a second Release does
    // not give the bits back again.
    if (m_classBitsAcquired)
        HexClassBitGrid::Release(persistent);
    m_classBits = nullptr;
    m_classBitsAcquired = false;
}

void PartitionMaskPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    if (!m_classBits)
        return;
    const int32_t globalColumns = (m_coreBounds.x1 - m_coreBounds.x0) / kBlock;
    const int32_t globalRows = (m_coreBounds.y1 - m_coreBounds.y0) / kBlock;
    const MaskFill::Parameters parameters{m_matrix, m_coreBounds, m_hexMapSize,  hexClassMask, conditionMask,
                                          keepMask, setBits,      m_classBits,   &data,        &tile,
                                          m_bins,   m_quads,      globalColumns, m_lattice};
    RunBlockJobs(context, tile, m_blocks, "PartitionMaskPass::HexMask", &HexMaskBlock, &parameters, sizeof parameters,
                 true);

    // The contour strip after every hex-mask block: it has the last word where both write.
    if (!m_quads || globalColumns <= 0 || globalRows <= 0)
        return;
    const AllocatorRef& scratch = context.scratch;
    const bool marked = scratch.arena && scratch.PushMark(true);
    const Rect& padded = tile.padded;
    // Division cuts toward zero, so this counts on padded bounds that are multiples of 32, also
    // left of or above the map: -64 gives block -2.
    const int32_t c0 = padded.x0 / kBlock, c1 = padded.x1 / kBlock, r0 = padded.y0 / kBlock, r1 = padded.y1 / kBlock;
    const uint64_t candidates = c1 > c0 && r1 > r0 ? uint64_t(c1 - c0) * uint64_t(r1 - r0) : 0;
    BlockEntry* entries = candidates ? scratch.AllocateArray<BlockEntry>(candidates, 16) : nullptr;
    uint32_t count = 0;
    for (int32_t row = r0; entries && row < r1; ++row)
        for (int32_t column = c0; column < c1; ++column)
        {
            // No division for blocks on the map, most of them.
            const int32_t cx = column >= 0 && column < globalColumns ? column : WrapColumn(column, globalColumns);
            const int32_t cy = row >= 0 && row < globalRows ? row : WrapColumn(row, globalRows);
            // Bins are numbered row by row over the map, which has to agree with the block order
            // BinQuads walked. A negative number would turn into a huge unsigned one and fail the
            // range test below.
            const uint32_t bin = static_cast<uint32_t>(cx + cy * globalColumns);
            if (bin >= m_binCount || m_bins[bin].count == 0)
                continue;
            // The rectangle keeps the unwrapped position, so the tile's own cells are written,
            // while the bin is that of the wrapped block.
            entries[count++] =
                BlockEntry{Rect{column * kBlock, row * kBlock, (column + 1) * kBlock, (row + 1) * kBlock}, bin, 1};
        }
    RunBlockEntries(context, entries, count, "PartitionMaskPass::SplineMask", &SplineMaskBlock, &parameters,
                    sizeof parameters, false);
    if (marked)
        scratch.PopMark();
}
} // namespace Synthesis
