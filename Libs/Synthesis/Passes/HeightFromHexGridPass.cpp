/*
 * Writes heights for the cells whose ID word equals cellId, interpolated from a float grid twice
 * as fine as the hexes. SetupGlobal copies that grid into entries that also say whether the
 * surroundings are flat, and lists the blocks near hexes of the wanted classes. ProcessTile then
 * runs DetailBlock over those blocks, which reads the ID grid and the shared entries and writes
 * only heights. The ID grid must therefore be filled before this pass runs, and Release must
 * follow the last tile, since it frees what the blocks read.
 */
#include "Synthesis/Passes/HeightFromHexGridPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/HexKernel.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/HexWeightsBatch.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

#include <algorithm>

namespace Synthesis
{
namespace
{
// Axial steps (q, r) to a lattice point's six neighbours, with the point itself in the middle.
constexpr int32_t kNeighbourhood[7][2] = {{0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}};

struct DetailParameters
{
    ZhqMatrixRow matrix;
    uint32_t cellId;
    const HeightFromHexGridPass::DetailEntry* detail;
    const FloatGridPayload* grid;
    JobData* data;
    const Tile* tile;
};

// Points a little off the grid wrap in both directions.
inline size_t DetailIndex(const FloatGridPayload& grid, int32_t q, int32_t r)
{
    // Lattice row r is shifted by half its number, so the column is q + floor(r / 2): q = 2, r = 5
    // gives column 4 in row 5.
    const int32_t column = WrapColumn(static_cast<int64_t>(q) + (r >> 1), grid.width);
    const int32_t row = WrapColumn(r, grid.height);
    return static_cast<size_t>(row) * grid.width + column;
}

void DetailBlock(const void* parameters, const BlockEntry& block)
{
    const DetailParameters& p = *static_cast<const DetailParameters*>(parameters);
    JobData& data = *p.data;
    Grid& heights = data.height.grid;
    const Grid& ids = data.ids;
    const Rect& padded = p.tile->padded;
    Rect span;
    if (!LocalSpan(block.rectangle, padded, ids, heights, span))
        return;
    // The block's cells of this class, up to a batch of a row at a time, weighed together.
    HexWeightsBatch batch;
    float u[HexWeightsBatch::kCapacity], v[HexWeightsBatch::kCapacity];
    int32_t columns[HexWeightsBatch::kCapacity];
    size_t count = 0;
    auto weigh = [&](int32_t j) {
        HexWeights4Batch(u, v, count, batch);
        for (size_t c = 0; c < count; ++c)
        {
            // Entry 0 of the batch picks the detail cell whose flat flag decides; a flat one gives
            // its value directly and skips the weighted sum.
            const HeightFromHexGridPass::DetailEntry& entry =
                p.detail[DetailIndex(*p.grid, batch.q[0][c], batch.r[0][c])];
            float height = entry.value;
            if (!(entry.flags & HeightFromHexGridPass::kFlat))
            {
                height = 0.0f;
                for (int n = 0; n < 4; ++n)
                    height += batch.weight[n][c] * p.detail[DetailIndex(*p.grid, batch.q[n][c], batch.r[n][c])].value;
            }
            heights.Cells()[static_cast<size_t>(j) * heights.pitch + columns[c]] =
                static_cast<uint32_t>(data.height.Quantize(height));
        }
        count = 0;
    };
    for (int32_t j = span.y0; j < span.y1; ++j)
    {
        for (int32_t i = span.x0; i < span.x1; ++i)
        {
            if (ids.Cells()[static_cast<size_t>(j) * ids.pitch + i] != p.cellId)
                continue;
            MapCell(p.matrix, padded.x0 + i, padded.y0 + j, u[count], v[count]);
            columns[count++] = i;
            if (count == HexWeightsBatch::kCapacity)
                weigh(j);
        }
        // A batch keeps columns but not rows, so what is left must be flushed before j moves on;
        // otherwise these heights would land in a later row.
        if (count > 0)
            weigh(j);
    }
}
} // namespace

void HeightFromHexGridPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                                        const AllocatorRef& temporary)
{
    m_grid = nullptr;
    m_detail = nullptr;
    m_blocks = TileBlockList();
    const uint32_t* classBits = nullptr;
    // Recorded before the early returns below, so that Release gives the class bits back even when
    // the pass stays idle.
    m_classBitsAcquired = input.hexMap && AcquireClassBits(*input.hexMap, persistent, classBits);
    const FloatGridPayload* grid = FindDetailGrid(input, gridId);
    if (!grid || !input.hexMap)
        return; // no detail grid: the pass does nothing
    ZhqMatrixRow doubling;
    ZhqMatrixRow::UniformScaling(doubling, 2.0f);
    // Doubling the hex coordinates gives detail coordinates: a cell at hex point (1.5, 2) lies at
    // (3, 4) here.
    m_matrix = ZhqMatrixRow::Multiply(CellToHex(input), doubling);
    const uint64_t count = static_cast<uint64_t>(grid->width) * static_cast<uint64_t>(grid->height);
    m_detail = persistent.AllocateArray<DetailEntry>(count, 8);
    if (!m_detail)
        return;
    for (int32_t c = 0; c < grid->width; ++c)
        for (int32_t r = 0; r < grid->height; ++r)
        {
            const float value = grid->cells[static_cast<size_t>(r) * grid->width + c];
            float low = value, high = value;
            for (const auto& d : kNeighbourhood)
            {
                const int32_t row = r + d[1];
                // The step is taken in axial coordinates, so the change of row shift is added:
                // from c = 4, r = 1, the step (0, 1) leads to row 2, column 5.
                int32_t column = c + d[0] + ((r + d[1]) >> 1) - (r >> 1);
                if (row < 0 || row >= grid->height)
                    continue;
                if (grid->wrapX)
                    column = WrapColumn(column, grid->width);
                else if (column < 0 || column >= grid->width)
                    continue;
                const float other = grid->cells[static_cast<size_t>(row) * grid->width + column];
                low = std::min(low, other);
                high = std::max(high, other);
            }
            // Equality is exact, so one differing neighbour clears the flag; neighbours skipped at
            // an edge have no say.
            m_detail[static_cast<size_t>(r) * grid->width + c] = DetailEntry{low == high ? kFlat : 0u, value};
        }
    m_masks[0] = hexClassMask1;
    m_masks[1] = hexClassMask2;
    m_layers = LayerPredicate();
    m_layers.cellToHex = CellToHex(input);
    m_layers.map = input.hexMap;
    m_layers.predicates[0] = &HexClassTest;
    m_layers.parameters[0] = m_masks;
    m_layers.layerCount = 1;
    if (!m_blocks.Build(input.tiles, {kBlock, kBlock}, &LayerPredicate::Test, &m_layers, persistent, temporary))
        m_blocks = TileBlockList();
    // Set last: a null m_grid tells ProcessTile that set-up did not get this far.
    m_grid = grid;
}

void HeightFromHexGridPass::Release(const AllocatorRef& persistent, LogLines*)
{
    if (m_classBitsAcquired)
        HexClassBitGrid::Release(persistent);
    m_classBitsAcquired = false;
    persistent.Free(m_detail);
    m_detail = nullptr;
    m_blocks.Release(persistent);
    m_grid = nullptr;
}

void HeightFromHexGridPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    if (!m_grid || !m_detail)
        return;
    const DetailParameters parameters{m_matrix, cellId, m_detail, m_grid, &data, &tile};
    RunBlockJobs(context, tile, m_blocks, "HeightFromHexGridPassJob", &DetailBlock, &parameters, sizeof parameters,
                 false);
}
} // namespace Synthesis
