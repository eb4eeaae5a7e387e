/*
 * Replaces cell ids by rules that depend on the class of the hexes around a cell and on its
 * height. SetupGlobal takes the class bits and builds a block list, for which RulePredicate notes
 * per block which rules have core hexes nearby and which also have edge hexes. ProcessTile runs
 * RuleBlock over the listed blocks: those with core only apply their rules directly, the others
 * weigh the hexes around every cell. Rule k is bit k of both flag words throughout, so the rules
 * must not change between setup and the last tile.
 */
#include "Synthesis/Passes/RuleMaskPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/HexKernel.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace Synthesis
{
namespace
{
// Axial offsets (q, r) of a hex and its six neighbours, the hex itself included.
constexpr int32_t kNeighbourhood[7][2] = {{0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}};

// Filled by position in ProcessTile, so the order of the fields matters there.
struct RuleParameters
{
    ZhqMatrixRow matrix;
    Int2 hexMapSize;
    uint32_t anyCellMask1;
    uint32_t anyCellMask2;
    uint32_t ruleCount;
    const IdRule* rules;
    const uint32_t* classBits;
    JobData* data;
    const Tile* tile;
};

inline bool Matches(uint32_t word, uint32_t mask1, uint32_t mask2)
{
    // Both masks must share a bit with the word; a zero mask therefore matches nothing.
    return (word & mask1) != 0 && (word & mask2) != 0;
}

inline uint32_t Choose(const IdRule& rule, float height)
{
    // A height equal to the threshold takes the low id.
    return height > rule.threshold ? rule.highId : rule.lowId;
}

// The block's cells in the tile's grids, as indices relative to the padded corner.
bool CellSpan(const RuleParameters& p, const Rect& block, Rect& span)
{
    return LocalSpan(block, p.tile->padded, p.data->ids, p.data->height.grid, span);
}

// The rules near the block, in order; the result of the last one that applies.
template <class Applies> void FillBlock(const RuleParameters& p, const BlockEntry& block, Applies applies)
{
    Rect span;
    if (!CellSpan(p, block.rectangle, span))
        return;
    JobData& data = *p.data;
    const Rect& padded = p.tile->padded;
    for (int32_t j = span.y0; j < span.y1; ++j)
        for (int32_t i = span.x0; i < span.x1; ++i)
        {
            uint32_t& word = data.ids.Cells()[static_cast<size_t>(j) * data.ids.pitch + i];
            const uint32_t t = word;
            // A quick test against the masks of all rules together. It can let through a cell that
            // no single rule accepts, and that cell is then written back unchanged.
            if (!Matches(t, p.anyCellMask1, p.anyCellMask2))
                continue;
            const float h = data.height.Dequantize(
                static_cast<int32_t>(data.height.grid.Cells()[static_cast<size_t>(j) * data.height.grid.pitch + i]));
            uint32_t result = t;
            applies(padded.x0 + i, padded.y0 + j, t, h, result);
            word = result;
        }
}

void InteriorFill(const RuleParameters& p, const BlockEntry& block)
{
    FillBlock(p, block, [&](int32_t, int32_t, uint32_t t, float h, uint32_t& result) {
        for (uint32_t k = 0; k < p.ruleCount; ++k)
        {
            const IdRule& rule = p.rules[k];
            // The test uses the id from before the pass, so a rule never sees what an earlier rule
            // chose; the last match wins.
            if ((block.flagsA >> k & 1u) && Matches(t, rule.cellMask1, rule.cellMask2))
                result = Choose(rule, h);
        }
    });
}

void EdgeFill(const RuleParameters& p, const BlockEntry& block)
{
    // WrapColumn needs a positive width.
    if (p.hexMapSize.x <= 0)
        return;
    FillBlock(p, block, [&](int32_t x, int32_t y, uint32_t t, float h, uint32_t& result) {
        // The border between a rule's core and its edge wanders with the noise.
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // The noise takes map coordinates, not tile ones, so the border continues across blocks
        // and tiles. Two noise values of 0.5 give 20 * (0.5 + 0.25), a shift of 15 cells in both x
        // and y.
        const float c =
            20.0f * (SimplexNoise2(0.004f * fx, 0.004f * fy) + 0.5f * SimplexNoise2(0.008f * fx, 0.008f * fy));
        const int32_t px = static_cast<int32_t>(fx + c), py = static_cast<int32_t>(fy + c);
        float u, v;
        MapCell(p.matrix, px, py, u, v);
        const HexCoord hex = RoundHex(u, v, -u - v);
        HexWeights4Result weights;
        // The weights depend on where the shifted cell lies within its rounded hex; the offsets
        // returned are subtracted from that hex to name the four hexes they belong to.
        HexWeights4(u - static_cast<float>(hex.q), v - static_cast<float>(hex.r), weights);
        uint32_t bits[4];
        bool onMap[4];
        for (int n = 0; n < 4; ++n)
        {
            const int32_t q = hex.q - weights.offsets[n][0], r = hex.r - weights.offsets[n][1];
            // Rows do not wrap. A hex above or below the map counts neither as inside nor as
            // outside.
            onMap[n] = r >= 0 && r < p.hexMapSize.y;
            bits[n] = onMap[n] ? p.classBits[static_cast<size_t>(r) * p.hexMapSize.x +
                                             WrapColumn(static_cast<int64_t>(q) + (r >> 1), p.hexMapSize.x)]
                               : 0u;
        }
        for (uint32_t k = 0; k < p.ruleCount; ++k)
        {
            const IdRule& rule = p.rules[k];
            if (!(block.flagsA >> k & 1u) || !Matches(t, rule.cellMask1, rule.cellMask2))
                continue;
            // Without an edge hex near the block the rule applies to it whole, and the weighing is
            // skipped.
            if (block.flagsB >> k & 1u)
            {
                float inside = 0.0f, outside = 0.0f;
                for (int n = 0; n < 4; ++n)
                {
                    if (!onMap[n] || !Matches(bits[n], rule.regionMask1, rule.regionMask2))
                        continue;
                    (Matches(bits[n], rule.coreMask1, rule.coreMask2) ? inside : outside) += weights.weights[n];
                }
                // A tie goes to the rule, also when no hex of its region is near and both sums are
                // 0. Weights of 0.4 and 0.3 in the core against 0.3 at the edge let it apply.
                if (inside < outside)
                    continue;
            }
            result = Choose(rule, h);
        }
    });
}

void RuleBlock(const void* parameters, const BlockEntry& block)
{
    const RuleParameters& p = *static_cast<const RuleParameters*>(parameters);
    // One rule with an edge sends the whole block the slower way; EdgeFill still treats its other
    // rules as interior ones.
    if (block.flagsB != 0)
        EdgeFill(p, block);
    else
        InteriorFill(p, block);
}
} // namespace

bool RuleMaskPass::RulePredicate(void* self, BlockEntry& entry)
{
    const RuleMaskPass& pass = *static_cast<const RuleMaskPass*>(self);
    // The same cap as in ProcessTile, so that each rule handled has its own bit in the flags.
    const uint32_t rules = std::min(pass.ruleCount, kMaxRules);
    uint32_t core = 0, edge = 0;
    const Rect& b = entry.rectangle;
    const int32_t corners[4][2] = {{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y0}, {b.x1, b.y1}};
    for (const auto& corner : corners)
    {
        float u, v;
        MapCell(pass.m_matrix, corner[0], corner[1], u, v);
        const HexCoord hex = RoundHex(u, v, -u - v);
        for (const auto& offset : kNeighbourhood)
        {
            const int32_t q = hex.q + offset[0], r = hex.r + offset[1];
            const float dq = std::fabs(static_cast<float>(q) - u), dr = std::fabs(static_cast<float>(r) - v);
            const float ds = std::fabs(static_cast<float>(q + r) - (u + v));
            // The three differences sum to zero before their signs are dropped, so the smallest
            // pair sum equals the largest difference, the hex distance. For u = 0.25, v = 0 the
            // hexes (0, 0) and (1, 0) lie at 0.25 and 0.75 and count; (0, 1) lies at exactly 1 and
            // does not.
            if (!(std::fmin(dq + dr, std::fmin(dr + ds, dq + ds)) < 1.0f))
                continue;
            if (r < 0 || r >= pass.m_hexMapSize.y)
                continue;
            // Axial to stored column: each two rows shift by one, so q = 4, r = 5 is column 6.
            int32_t column = q + (r >> 1);
            if (pass.m_wrap)
                column = WrapColumn(column, pass.m_hexMapSize.x);
            else if (column < 0 || column >= pass.m_hexMapSize.x)
                continue;
            const uint32_t bits = pass.m_classBits[static_cast<size_t>(r) * pass.m_hexMapSize.x + column];
            for (uint32_t k = 0; k < rules; ++k)
            {
                const IdRule& rule = pass.rules[k];
                if (!Matches(bits, rule.regionMask1, rule.regionMask2))
                    continue;
                (Matches(bits, rule.coreMask1, rule.coreMask2) ? core : edge) |= 1u << k;
            }
        }
    }
    entry.flagsA = core;
    // An edge matters only to a rule that also has core here. Core bits 0101 and edge bits 1100
    // give flagsA 0101 and flagsB 0100: rule 0 fills, rule 2 is weighed, rule 3 is left out.
    entry.flagsB = core & edge;
    // A block without core hexes for any rule is reported as not needed.
    return core != 0;
}

void RuleMaskPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                               const AllocatorRef& temporary)
{
    m_blocks = TileBlockList();
    m_classBits = nullptr;
    m_classBitsAcquired = false;
    if (!input.hexMap || input.hexMap->width <= 0 || input.hexMap->height <= 0 || !rules || ruleCount == 0)
        return; // no rule or no map: nothing changes
    m_classBitsAcquired = AcquireClassBits(*input.hexMap, persistent, m_classBits);
    m_hexMapSize = {input.hexMap->width, input.hexMap->height};
    m_wrap = input.hexMap->wrapX != 0;
    m_matrix = CellToHex(input);
    // RulePredicate reads the size, wrap flag, matrix and class bits through this, so all of them
    // must be set before Build. If it fails, the list is emptied and the use of the class bits is
    // still held until Release.
    if (m_classBits && !m_blocks.Build(input.tiles, {kBlock, kBlock}, &RulePredicate, this, persistent, temporary))
        m_blocks = TileBlockList();
}

void RuleMaskPass::Release(const AllocatorRef& persistent, LogLines*)
{
    m_blocks.Release(persistent);
    // The use is given back only if this pass took one, and clearing the flag below keeps a second
    // call from giving back another's.
    if (m_classBitsAcquired)
        HexClassBitGrid::Release(persistent);
    m_classBits = nullptr;
    m_classBitsAcquired = false;
}

void RuleMaskPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    if (!m_classBits || m_blocks.entryCount == 0)
        return;
    RuleParameters parameters{m_matrix, m_hexMapSize, 0,     0,    std::min(ruleCount, kMaxRules),
                              rules,    m_classBits,  &data, &tile};
    // The union of the rules' masks lets FillBlock pass over most unaffected cells before it reads
    // their height.
    for (uint32_t k = 0; k < parameters.ruleCount; ++k)
    {
        parameters.anyCellMask1 |= rules[k].cellMask1 | rules[k].cellMask3;
        parameters.anyCellMask2 |= rules[k].cellMask2 | rules[k].cellMask4;
    }
    RunBlockJobs(context, tile, m_blocks, "PartitionMaskPass::HexMask", &RuleBlock, &parameters, sizeof parameters,
                 true);
}
} // namespace Synthesis
