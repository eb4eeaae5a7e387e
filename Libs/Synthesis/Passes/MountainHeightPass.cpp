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
    // Segments farther than this from a cell leave it as it is (see FarSegmentsAreInert).
    float cullReach;
    bool cullFar;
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

// A segment at or beyond the reach samples the profile's first value; when that is 0 (and the
// curve is finite) the raised height is the cell's own, h = c * scale * 0 + 1 * h, or not a
// number, which the maximum ignores. So such segments can be left out without changing a bit.
bool FarSegmentsAreInert(const CurveTable& profile)
{
    if (profile.count == 0 || !profile.samples || profile.samples[0] != 0.0f)
        return false;
    for (uint32_t i = 0; i < profile.count; ++i)
        if (!std::isfinite(profile.samples[i]))
            return false;
    return true;
}

constexpr int32_t kBlockCells = BlockGrid::kBlock * BlockGrid::kBlock;

// The cells of one block the ridge may raise, with their world positions and the highest
// height found so far.
struct RidgeCells
{
    float x[kBlockCells];
    float y[kBlockCells];
    float height[kBlockCells];
    float best[kBlockCells];
    bool active[kBlockCells];
    // Per block row and column, the world extent of its active cells (empty when none).
    float rowMinY[BlockGrid::kBlock], rowMaxY[BlockGrid::kBlock];
    float columnMinX[BlockGrid::kBlock], columnMaxX[BlockGrid::kBlock];
};

// The raised height a segment gives the cell at (wx, wy) whose height is h.
inline float RaisedHeight(const RidgeParameters& p, float inverseRadius, float steps, float wx, float wy, float h,
                          const float* a, const float* b, float shiftX)
{
    const float px = a[0] + shiftX, py = a[1], qx = b[0] + shiftX, qy = b[1];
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
    return c * p.heightScale * profileValue + (1.0f - profileValue) * h;
}

// One segment over the block's cells: every active cell, or with culling only those inside
// the segment's box grown by the cull reach (the rows and columns whose extent meets it first).
void RaiseBySegment(const RidgeParameters& p, float inverseRadius, float steps, RidgeCells& cells, const float* a,
                    const float* b, float shiftX)
{
    constexpr int32_t n = BlockGrid::kBlock;
    if (!p.cullFar)
    {
        for (int32_t k = 0; k < kBlockCells; ++k)
            if (cells.active[k])
                cells.best[k] = std::max(cells.best[k], RaisedHeight(p, inverseRadius, steps, cells.x[k], cells.y[k],
                                                                     cells.height[k], a, b, shiftX));
        return;
    }
    const float px = a[0] + shiftX, qx = b[0] + shiftX;
    // Rounding in the distance is far below this slack, so no cell within the reach is missed.
    const float slack = p.cullReach + 1.0e-5f * (std::fabs(px) + std::fabs(qx) + std::fabs(a[1]) + std::fabs(b[1]));
    const float x0 = std::min(px, qx) - slack, x1 = std::max(px, qx) + slack;
    const float y0 = std::min(a[1], b[1]) - slack, y1 = std::max(a[1], b[1]) + slack;
    if (!(x0 <= x1 && y0 <= y1))
    {
        // Not-a-number ends: every distance is not a number, which samples the first value.
        return;
    }
    uint32_t columns = 0;
    int32_t columnList[n];
    for (int32_t i = 0; i < n; ++i)
        if (cells.columnMaxX[i] >= x0 && cells.columnMinX[i] <= x1)
            columnList[columns++] = i;
    if (columns == 0)
        return;
    for (int32_t j = 0; j < n; ++j)
    {
        if (!(cells.rowMaxY[j] >= y0 && cells.rowMinY[j] <= y1))
            continue;
        for (uint32_t c = 0; c < columns; ++c)
        {
            const int32_t k = j * n + columnList[c];
            const float wx = cells.x[k], wy = cells.y[k];
            if (!cells.active[k] || !(wx >= x0 && wx <= x1 && wy >= y0 && wy <= y1))
                continue;
            cells.best[k] =
                std::max(cells.best[k], RaisedHeight(p, inverseRadius, steps, wx, wy, cells.height[k], a, b, shiftX));
        }
    }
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
    constexpr int32_t n = BlockGrid::kBlock;
    const Rect& padded = p.tile->padded;
    const float inverseRadius = 1.0f / p.radius;
    const float steps = static_cast<float>(p.profile.count > 0 ? p.profile.count - 1 : 0);
    RidgeCells cells;
    for (int32_t i = 0; i < n; ++i)
    {
        cells.rowMinY[i] = cells.columnMinX[i] = INFINITY;
        cells.rowMaxY[i] = cells.columnMaxX[i] = -INFINITY;
    }
    bool any = false;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t k = j * n + i;
            cells.active[k] = false;
            const int32_t x = block.firstCell.x + i, y = block.firstCell.y + j;
            const int32_t gi = x - padded.x0, gj = y - padded.y0;
            if (gi < 0 || gj < 0 || gi >= std::min(ids.size.x, heights.size.x) ||
                gj >= std::min(ids.size.y, heights.size.y))
                continue;
            if (ids.Cells()[static_cast<size_t>(gj) * ids.pitch + gi] != p.cellId)
                continue;
            const uint32_t stored = heights.Cells()[static_cast<size_t>(gj) * heights.pitch + gi];
            const float h = data.height.Dequantize(static_cast<int32_t>(stored));
            float wx, wy;
            MapCell(p.toWorld, x, y, wx, wy);
            cells.active[k] = true;
            cells.x[k] = wx;
            cells.y[k] = wy;
            cells.height[k] = h;
            cells.best[k] = h;
            cells.rowMinY[j] = std::fmin(cells.rowMinY[j], wy);
            cells.rowMaxY[j] = std::fmax(cells.rowMaxY[j], wy);
            cells.columnMinX[i] = std::fmin(cells.columnMinX[i], wx);
            cells.columnMaxX[i] = std::fmax(cells.columnMaxX[i], wx);
            any = true;
        }
    if (!any)
        return;
    // The highest of the heights is the same whichever order the segments come in.
    for (uint32_t e = block.firstEntry; e < block.firstEntry + block.entryCount; ++e)
    {
        const BinEntry& run = p.bins->entries[e];
        if (run.polyline >= p.polylines->polylineCount)
            continue;
        const PolylineRecord& line = p.polylines->polylines[run.polyline];
        const uint32_t first = line.firstPoint + run.firstSegment;
        const uint32_t end = std::min(first + run.runLength, line.firstPoint + line.pointCount - 1);
        for (uint32_t s = first; s < end; ++s)
            RaiseBySegment(p, inverseRadius, steps, cells, p.polylines->Point(s), p.polylines->Point(s + 1),
                           run.shiftX);
    }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t k = j * n + i;
            if (!cells.active[k])
                continue;
            const int32_t gi = block.firstCell.x + i - padded.x0, gj = block.firstCell.y + j - padded.y0;
            if (cells.best[k] - cells.height[k] > MountainHeightPass::kMountainRise)
                ids.Cells()[static_cast<size_t>(gj) * ids.pitch + gi] = p.mountainId;
            heights.Cells()[static_cast<size_t>(gj) * heights.pitch + gi] =
                static_cast<uint32_t>(data.height.Quantize(cells.best[k]));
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
    if (writer.points == 0 || writer.lines == 0 || !m_polylines.Allocate(writer.points, 1, writer.lines, persistent))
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
        const bool cullFar = FarSegmentsAreInert(profile);
        const RidgeParameters parameters{cellId,
                                         mountainId,
                                         profile,
                                         heightScale,
                                         radius,
                                         radius * 1.01f + 0.5f,
                                         cullFar,
                                         m_toWorld,
                                         &m_polylines,
                                         &m_bins,
                                         m_tileBlocks.bins + range.first,
                                         &data,
                                         &tile};
        RunBlockEntries(context, entries, range.count, "MountainHeightJob", &RidgeBlock, &parameters, sizeof parameters,
                        false);
    }
    if (marked)
        scratch.PopMark();
}
} // namespace Synthesis
