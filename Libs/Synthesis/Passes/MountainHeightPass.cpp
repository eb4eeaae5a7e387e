#include "Synthesis/Passes/MountainHeightPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/FeatureLineWalk.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/PassFrame.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace Synthesis
{
namespace
{
struct RidgeParameters
{
    uint32_t cellId;
    uint32_t mountainId;
    CurveTable profile;
    float heightScale;
    float radius;
    ZhqMatrixRow toWorld;
    const PolylineBuffer* polylines;
    const SegmentBins* bins;
    const TileBin* blocks; // of this tile; an entry's flagsA names its block
    JobData* data;
    const Tile* tile;
};

float SampleProfile(const CurveTable& profile, float s)
{
    const int32_t n = static_cast<int32_t>(profile.count);
    if (n == 0 || !profile.samples)
        return 0.0f;
    if (!(s >= 0.0f))
        return profile.samples[0]; // below the first sample, or not a number
    const float k = std::floor(s);
    if (k >= static_cast<float>(n - 1))
        return profile.samples[n - 1];
    const int32_t i = static_cast<int32_t>(k);
    const float t = s - k;
    return profile.samples[i] * (1.0f - t) + profile.samples[i + 1] * t;
}

void RidgeBlock(const void* parameters, const BlockEntry& entry)
{
    const RidgeParameters& p = *static_cast<const RidgeParameters*>(parameters);
    const TileBin& block = p.blocks[entry.flagsA];
    JobData& data = *p.data;
    Grid& heights = data.height.grid;
    Grid& ids = data.ids;
    if (!heights.Cells() || !ids.Cells() || !(p.radius > 0.0f))
        return;
    const Rect& padded = p.tile->padded;
    const float inverseRadius = 1.0f / p.radius;
    const float steps = static_cast<float>(p.profile.count > 0 ? p.profile.count - 1 : 0);
    for (int32_t j = 0; j < BlockGrid::kBlock; ++j)
        for (int32_t i = 0; i < BlockGrid::kBlock; ++i)
        {
            const int32_t x = block.firstCell.x + i, y = block.firstCell.y + j;
            const int32_t gi = x - padded.x0, gj = y - padded.y0;
            if (gi < 0 || gj < 0 || gi >= std::min(ids.size.x, heights.size.x) ||
                gj >= std::min(ids.size.y, heights.size.y))
                continue;
            uint32_t& word = ids.Cells()[static_cast<size_t>(gj) * ids.pitch + gi];
            if (word != p.cellId)
                continue;
            uint32_t& stored = heights.Cells()[static_cast<size_t>(gj) * heights.pitch + gi];
            const float h = data.height.Dequantize(static_cast<int32_t>(stored));
            float wx, wy;
            MapCell(p.toWorld, x, y, wx, wy);
            float best = h;
            for (uint32_t e = block.firstEntry; e < block.firstEntry + block.entryCount; ++e)
            {
                const BinEntry& run = p.bins->entries[e];
                if (run.polyline >= p.polylines->polylineCount)
                    continue;
                const PolylineRecord& line = p.polylines->polylines[run.polyline];
                const uint32_t first = line.firstPoint + run.firstSegment;
                const uint32_t end = std::min(first + run.runLength, line.firstPoint + line.pointCount - 1);
                for (uint32_t s = first; s < end; ++s)
                {
                    const float* a = p.polylines->Point(s);
                    const float* b = p.polylines->Point(s + 1);
                    const float px = a[0] + run.shiftX, py = a[1], qx = b[0] + run.shiftX, qy = b[1];
                    const float dx = qx - px, dy = qy - py;
                    float distance, c;
                    if ((wx - qx) * dx + (wy - qy) * dy >= 0.0f)
                    {
                        distance = std::hypot(wx - qx, wy - qy);
                        c = b[2];
                    }
                    else if ((wx - px) * dx + (wy - py) * dy <= 0.0f)
                    {
                        distance = std::hypot(wx - px, wy - py);
                        c = a[2];
                    }
                    else
                    {
                        const float lengthSquared = dx * dx + dy * dy;
                        distance = std::fabs((wx - px) * dy - (wy - py) * dx) / std::sqrt(lengthSquared);
                        const float t = std::fabs((wx - px) * dx + (wy - py) * dy) / lengthSquared;
                        c = (1.0f - t) * a[2] + t * b[2];
                    }
                    const float profileValue = SampleProfile(p.profile, (p.radius - distance) * inverseRadius * steps);
                    best = std::max(best, c * p.heightScale * profileValue + (1.0f - profileValue) * h);
                }
            }
            if (best - h > MountainHeightPass::kMountainRise)
                word = p.mountainId;
            stored = static_cast<uint32_t>(data.height.Quantize(best));
        }
}
} // namespace

void MountainHeightPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                                     const AllocatorRef& temporary)
{
    m_hasLines = false;
    m_polylines = PolylineBuffer();
    m_bins = SegmentBins();
    m_tileBlocks = TileBinLists();
    m_toWorld = CellToWorld(input);
    m_tileCount = input.tiles.count;
    // The grid outlives this call (the last pass to release it frees it), so it is not scratch.
    const BlockGrid* grid = SharedBlockGrid::Acquire(input.tiles, m_toWorld, persistent);
    m_gridAcquired = grid != nullptr;
    const FeatureLineGraph* graph = FindGraph(input, graphId);
    if (!grid || !graph || !(radius > 0.0f))
        return; // no ridges: the pass does nothing

    const Rect& core = input.tiles.coreBounds;
    const int32_t width = core.x1 - core.x0;
    const Float2 wrap{static_cast<float>(width), static_cast<float>(-(width >> 1))};
    const uint32_t channels[1] = {static_cast<uint32_t>(std::max(channel, 0))};
    PolylineWriter writer;
    writer.Init(graph, channels, 1, m_toWorld);
    WalkFeatureLines(writer, 0, graph, 0, wrap, temporary);
    if (writer.points == 0 || writer.lines == 0 ||
        !m_polylines.Allocate(writer.points, 1, writer.lines, persistent))
        return;
    writer.SetOutput(&m_polylines);
    WalkFeatureLines(writer, 0, graph, 0, wrap, temporary);

    // Copies across the seam are a map width apart in the world.
    float x0, y0, x1, y1;
    MapCell(m_toWorld, core.x0, core.y0, x0, y0);
    MapCell(m_toWorld, core.x1, core.y0, x1, y1);
    if (!m_bins.Build(*grid, m_polylines, radius, radius, std::fabs(x1 - x0), persistent) ||
        !m_tileBlocks.Build(input.tiles, m_bins, *grid, persistent))
    {
        m_tileBlocks.Release(persistent);
        m_bins.Release(persistent);
        m_polylines.Release(persistent);
        return;
    }
    m_hasLines = true;
}

void MountainHeightPass::Release(const AllocatorRef& persistent, LogLines*)
{
    if (m_hasLines)
    {
        m_tileBlocks.Release(persistent);
        m_bins.Release(persistent);
        m_polylines.Release(persistent);
    }
    m_hasLines = false;
    if (m_gridAcquired)
        SharedBlockGrid::Release(persistent);
    m_gridAcquired = false;
}

void MountainHeightPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    if (!m_hasLines || !m_tileBlocks.tiles || tile.index >= m_tileCount)
        return;
    const BinRange range = m_tileBlocks.tiles[tile.index];
    if (range.count == 0)
        return;
    const AllocatorRef& scratch = context.scratch;
    const bool marked = scratch.arena && scratch.PushMark(true);
    BlockEntry* entries = scratch.AllocateArray<BlockEntry>(range.count, 16);
    if (entries)
    {
        for (uint32_t b = 0; b < range.count; ++b)
        {
            const TileBin& block = m_tileBlocks.bins[range.first + b];
            entries[b] = BlockEntry{Rect{block.firstCell.x, block.firstCell.y, block.firstCell.x + BlockGrid::kBlock,
                                         block.firstCell.y + BlockGrid::kBlock},
                                    b, 1};
        }
        const RidgeParameters parameters{cellId,   mountainId,   profile, heightScale,
                                         radius,   m_toWorld,    &m_polylines, &m_bins,
                                         m_tileBlocks.bins + range.first, &data, &tile};
        RunBlockEntries(context, entries, range.count, "MountainHeightJob", &RidgeBlock, &parameters,
                        sizeof parameters, false);
    }
    if (marked)
        scratch.PopMark();
}
} // namespace Synthesis
