/*
 * Pulls cell heights toward a target carried by nearby contour lines, and can replace a cell's ID
 * word as well. SetupGlobal bins the segments of one graph by tile block, using the reach as the
 * search distance. ProcessTile looks up the tile's blocks, and BlendBlock compares each accepted
 * cell with the segments binned for its block. The single strongest segment decides the result;
 * contributions of several segments are not added up. The order of the channels ties it together:
 * target first, then the weights in profile order.
 */
#include "Synthesis/Passes/TransitionHeightBlendPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Passes/ProfileSampling.h"
#include "Synthesis/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace Synthesis
{
namespace
{
struct BlendParameters
{
    uint32_t cellMask;
    ZhqMatrixRow toWorld;
    const TransitionRecord* transitions;
    uint32_t transitionCount;
    uint32_t carried; // channels after x and y
    float reach;
    const PolylineBuffer* polylines;
    const SegmentBins* bins;
    const TileBin* blocks;
    JobData* data;
    const Tile* tile;
};

// The first record sharing a bit with the word wins, so overlapping masks are settled by array
// order. A record with mask 0 can't match, and null leaves the cell as it is.
const TransitionRecord* RecordFor(const BlendParameters& p, uint32_t word)
{
    for (uint32_t i = 0; i < p.transitionCount; ++i)
        if (word & p.transitions[i].mask)
            return &p.transitions[i];
    return nullptr;
}

// The carried channels at the point of segment a -> b nearest to (x, y), and the squared distance.
float NearestOnSegment(const float* a, const float* b, float shift, float x, float y, uint32_t carried, float* out)
{
    // The shift moves the segment along x, not the cell, so a run can be tested at a displaced
    // position without copying its points.
    const float ax = a[0] + shift, ay = a[1], bx = b[0] + shift, by = b[1];
    const float dx = bx - ax, dy = by - ay;
    // The far end is tested first for a reason: a segment of zero length gives 0 here and returns,
    // so the division by lengthSquared further down can't meet a zero.
    if ((x - bx) * dx + (y - by) * dy >= 0.0f)
    {
        std::copy(b + 2, b + 2 + carried, out);
        return (x - bx) * (x - bx) + (y - by) * (y - by);
    }
    const float along = (x - ax) * dx + (y - ay) * dy;
    if (along <= 0.0f)
    {
        std::copy(a + 2, a + 2 + carried, out);
        return (x - ax) * (x - ax) + (y - ay) * (y - ay);
    }
    // Only points beside the segment get here. With a = (0, 0), b = (4, 0) and the cell at (1, 2),
    // along is 4 and u is 4 / 16 = 0.25; cross is -8, and 64 / 16 = 4 is the squared distance.
    const float lengthSquared = dx * dx + dy * dy;
    const float u = along / lengthSquared;
    for (uint32_t c = 0; c < carried; ++c)
        out[c] = (1.0f - u) * a[2 + c] + u * b[2 + c];
    const float cross = (x - ax) * dy - (y - ay) * dx;
    return cross * cross / lengthSquared;
}

void BlendBlock(const void* parameters, const BlockEntry& entry)
{
    const BlendParameters& p = *static_cast<const BlendParameters*>(parameters);
    const TileBin& block = p.blocks[entry.flagsA];
    JobData& data = *p.data;
    Grid& heights = data.height.grid;
    Grid& ids = data.ids;
    if (!heights.Cells() || !ids.Cells())
        return;
    const Rect& padded = p.tile->padded;
    const float reachSquared = p.reach * p.reach, inverseReach = 1.0f / p.reach;
    const int32_t width = std::min(ids.size.x, heights.size.x), height = std::min(ids.size.y, heights.size.y);
    float carried[8];
    for (int32_t j = 0; j < BlockGrid::kBlock; ++j)
        for (int32_t i = 0; i < BlockGrid::kBlock; ++i)
        {
            const int32_t x = block.firstCell.x + i, y = block.firstCell.y + j;
            // Blocks have a fixed size and may stick out of the padded tile, so each cell is
            // checked against the part that both grids cover.
            const int32_t gi = x - padded.x0, gj = y - padded.y0;
            if (gi < 0 || gj < 0 || gi >= width || gj >= height)
                continue;
            uint32_t& word = ids.Cells()[static_cast<size_t>(gj) * ids.pitch + gi];
            if (!(word & p.cellMask))
                continue;
            const TransitionRecord* record = RecordFor(p, word);
            if (!record || record->profileCount == 0 || !record->profiles)
                continue;
            // A profile without a carried weight is ignored, since carried[0] is the target and
            // only the entries after it are weights.
            const uint32_t profiles = std::min(record->profileCount, p.carried - 1);
            uint32_t& stored = heights.Cells()[static_cast<size_t>(gj) * heights.pitch + gi];
            const float h = data.height.Dequantize(static_cast<int32_t>(stored));
            const float base = (record->flags & TransitionRecord::kFixedBase) ? record->fixedBase : h;
            // A best of 0 makes the blend below equal to base. Only a positive sum can displace
            // it, and on a tie the earlier segment stays.
            float best = 0.0f, target = 0.0f;
            uint32_t bestId = record->profileIds ? record->profileIds[0] : word;
            float wx, wy;
            MapCell(p.toWorld, x, y, wx, wy);
            for (uint32_t e = block.firstEntry; e < block.firstEntry + block.entryCount; ++e)
            {
                const BinEntry& run = p.bins->entries[e];
                if (run.polyline >= p.polylines->polylineCount)
                    continue;
                const PolylineRecord& line = p.polylines->polylines[run.polyline];
                if (line.pointCount < 2)
                    continue;
                const uint32_t first = line.firstPoint + run.firstSegment;
                // A polyline has one segment fewer than points, and s + 1 must stay inside it.
                // With firstPoint 100, five points and a run of four from segment 2, the loop
                // covers 102 and 103 and stops at 104.
                const uint32_t end = std::min(first + run.runLength, line.firstPoint + line.pointCount - 1);
                for (uint32_t s = first; s < end; ++s)
                {
                    const float d2 = NearestOnSegment(p.polylines->Point(s), p.polylines->Point(s + 1), run.shiftX, wx,
                                                      wy, p.carried, carried);
                    // Written as a negation so that a distance that is not a number is dropped
                    // too.
                    if (!(d2 <= reachSquared))
                        continue;
                    // Runs from 0 at the end of the reach to 1 on the line. With a reach of 8 and
                    // a distance of 2 it is 0.75, which in a curve of five samples is position 3.
                    // Curves with one sample or none are read at position 0.
                    const float at = (p.reach - std::sqrt(d2)) * inverseReach;
                    float sum = 0.0f;
                    uint32_t dominant = 0;
                    for (uint32_t k = 0; k < profiles; ++k)
                    {
                        const CurveTable& curve = record->profiles[k];
                        const float steps = static_cast<float>(curve.count > 0 ? curve.count - 1 : 0);
                        sum += SampleCurve(curve, at * steps) * carried[k + 1];
                        // Dominance goes by the interpolated weight alone, not by weight times
                        // curve; equal weights keep the lower profile.
                        if (carried[k + 1] > carried[dominant + 1])
                            dominant = k;
                    }
                    if (sum > best)
                    {
                        best = sum;
                        target = carried[0];
                        if (record->profileIds)
                            bestId = record->profileIds[dominant * 3];
                    }
                }
            }
            // With base 10, target 2 and best 0.25 this gives 7.5 + 0.5 = 8. The direction is then
            // judged against the cell's own height h even when the blend began at fixedBase. An
            // unchanged height passes if either flag is set, so such a cell can still take an ID.
            const float blended = (1.0f - best) * base + target * best;
            const bool lower = (record->flags & TransitionRecord::kLower) != 0;
            const bool raise = (record->flags & TransitionRecord::kRaise) != 0;
            if ((blended > h && raise) || (blended < h && lower) || (blended == h && (raise || lower)))
            {
                stored = static_cast<uint32_t>(data.height.Quantize(blended));
                if (record->flags & TransitionRecord::kTakeId)
                    word = bestId;
            }
        }
}
} // namespace

void TransitionHeightBlendPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                                            const AllocatorRef& temporary)
{
    m_toWorld = CellToWorld(input);
    const FeatureLineGraph* graph = FindGraph(input, graphId);
    // Eight is the size of the channel list, of numbers and of the carried buffer in BlendBlock,
    // so a larger count must not get through.
    const uint32_t count = static_cast<uint32_t>(std::clamp(channelCount, 0, 8));
    uint32_t numbers[8];
    for (uint32_t i = 0; i < count; ++i)
        numbers[i] = static_cast<uint32_t>(std::max(channels[i], 0));
    // Without a contour, a target and one weight there is nothing to blend: the pass is inert.
    if (!graph || count < 2 || !(reach > 0.0f) || transitionCount <= 0 || !transitions)
    {
        m_lines = BinnedLines();
        return;
    }
    m_lines.Build(input, &graph, 1, numbers, count, m_toWorld, reach, persistent, temporary);
}

void TransitionHeightBlendPass::Release(const AllocatorRef& persistent, LogLines*)
{
    m_lines.Release(persistent);
}

void TransitionHeightBlendPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    const TileBin* blocks = m_lines.TileBlocks(tile);
    if (!blocks)
        return;
    // Values follow the field order of BlendParameters. The transition records are borrowed, so
    // they and their curves must outlive the processing of the tiles.
    const BlendParameters parameters{cellMask,
                                     m_toWorld,
                                     transitions,
                                     static_cast<uint32_t>(transitionCount),
                                     m_lines.polylines.channelCount,
                                     reach,
                                     &m_lines.polylines,
                                     &m_lines.bins,
                                     blocks,
                                     &data,
                                     &tile};
    m_lines.RunTile(context, tile, "TransitionHeightBlendJob", &BlendBlock, &parameters, sizeof parameters);
}
} // namespace Synthesis
