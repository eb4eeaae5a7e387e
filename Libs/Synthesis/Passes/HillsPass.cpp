/*
 * Blends up to sixteen layers of tiled hill images into the heights of cells whose ID word shares
 * a bit with cellMask. SetupGlobal evaluates the layers' predicates once per hex, packs the
 * results into one code word per hex and lists the blocks that the layers touch. For each block,
 * HillBlock gathers its cells with their four surrounding hexes, applies the layers in order and
 * writes back the heights that changed. Release clears layerCount, so it must be set again before
 * the next set-up.
 */
#include "Synthesis/Passes/HillsPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/HexKernel.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/HexWeightsBatch.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace Synthesis
{
namespace
{
struct HillParameters
{
    ZhqMatrixRow matrix;
    Int2 hexMapSize;
    Int2 gridSize;
    float baseHeight;
    uint32_t cellMask;
    const uint32_t* layerCodes;
    const HillLayer* layers;
    uint32_t layerCount;
    JobData* data;
    const Tile* tile;
};

// One cell of a block as the layers need it, gathered once.
struct GatheredCell
{
    float weights[4];
    uint32_t codes[4];
    int32_t x, y;   // x and the cube row y' = y - floor(x / 2)
    int32_t i, j;   // in the tile's grids
    float relative; // height - baseHeight
    float original;
};

int64_t Modulo(int64_t value, int64_t size)
{
    // In C++ the remainder takes the sign of the dividend: -1 % 10 is -1, which becomes 9 here.
    const int64_t rest = value % size;
    return rest < 0 ? rest + size : rest;
}

// The weight reshaped by the gain: 0.5 keeps it, other gains bend it toward 0 or 1.
float Reshape(float b, float gain)
{
    // The gain must lie strictly between 0 and 1, as the branches divide by it or by its
    // complement. The curve keeps 0, 0.5 and 1 in place; gain 0.25 steepens it around the middle,
    // taking 0.25 to 0.125 and 0.75 to 0.875, while gain 0.75 flattens it, taking 0.25 to 0.375.
    if (gain == 0.5f)
        return b;
    if (b >= 0.5f)
    {
        const float t = 2.0f * b - 1.0f;
        return 0.5f * (t / ((1.0f / (1.0f - gain) - 2.0f) * (1.0f - t) + 1.0f) + 1.0f);
    }
    const float t = 2.0f * b;
    return 0.5f * t / ((1.0f / gain - 2.0f) * (1.0f - t) + 1.0f);
}

float SampleLayer(const HillLayer& layer, const GatheredCell& cell, int variant, int32_t gridWidth)
{
    const HillImage& image = *layer.image;
    const int32_t half = gridWidth / 2;
    if (layer.scale == 1.0f)
    {
        // Only the left half of the grid moves, so both sides of the seam read one continuous
        // stretch of the image: with a grid 1000 wide, x = 0 samples column 1000, right after 999
        // on the other side. The row uses the unshifted x, which keeps the cell's own grid row.
        const int64_t column = variant == 2 && cell.x < half ? int64_t(cell.x) + gridWidth : cell.x;
        return image.Sample(column, int64_t(cell.y) + (cell.x >> 1));
    }
    float a = layer.scale * static_cast<float>(cell.x), b = layer.scale * static_cast<float>(cell.y);
    if (variant == 2 && a < static_cast<float>(half) * layer.scale)
    {
        // A move of one grid width in x lowers the cube row by half that width, so the grid row
        // stays the same: scale 0.5 and width 1000 add 500 and take off 250.
        a += layer.scale * static_cast<float>(gridWidth);
        b -= static_cast<float>(half) * layer.scale;
    }
    float qa, qb;
    // A scaled point falls between texels, so it is split into a rounded lattice point and a
    // remainder, and the remainder gives four texels and their weights.
    RoundHexF(a, b, -a - b, qa, qb);
    HexWeights4Result weights;
    HexWeights4(a - qa, b - qb, weights);
    float sum = 0.0f;
    for (int n = 0; n < 4; ++n)
    {
        const int64_t column = static_cast<int64_t>(qa) - weights.offsets[n][0];
        // Back from cube rows to image rows, with the shift taken from this texel's own column.
        const int64_t row = static_cast<int64_t>(qb) - weights.offsets[n][1] + (column >> 1);
        sum += weights.weights[n] * image.Sample(column, row);
    }
    return sum;
}

void HillBlock(const void* parameters, const BlockEntry& block)
{
    const HillParameters& p = *static_cast<const HillParameters*>(parameters);
    JobData& data = *p.data;
    Grid& heights = data.height.grid;
    const Grid& ids = data.ids;
    const Rect& padded = p.tile->padded;
    Rect span;
    if (p.hexMapSize.x <= 0 || !LocalSpan(block.rectangle, padded, ids, heights, span))
        return;

    // Gather: each cell's four hexes, weights and layer codes, once for all layers; the hexes
    // and weights a batch of cells at a time.
    GatheredCell cells[HillsPass::kBlock * HillsPass::kBlock];
    uint32_t count = 0;
    HexWeightsBatch batch;
    float u[HexWeightsBatch::kCapacity], v[HexWeightsBatch::kCapacity];
    uint32_t pending = 0; // the last cells gathered, still without their hexes
    auto weigh = [&] {
        HexWeights4Batch(u, v, pending, batch);
        for (uint32_t c = 0; c < pending; ++c)
        {
            // The pending cells are the last ones gathered: with count 70 and pending 6 they are
            // cells 64 to 69.
            GatheredCell& cell = cells[count - pending + c];
            for (int n = 0; n < 4; ++n)
            {
                const int32_t q = batch.q[n][c], r = batch.r[n][c];
                cell.weights[n] = batch.weight[n][c];
                // Columns wrap round the map but rows do not: a hex above or below it gets code 0,
                // so its weight counts for no layer.
                cell.codes[n] = r >= 0 && r < p.hexMapSize.y
                                    ? p.layerCodes[static_cast<size_t>(r) * p.hexMapSize.x +
                                                   Modulo(int64_t(q) + (r >> 1), p.hexMapSize.x)]
                                    : 0u;
            }
        }
        pending = 0;
    };
    for (int32_t j = span.y0; j < span.y1; ++j)
        for (int32_t i = span.x0; i < span.x1 && count < HillsPass::kBlock * HillsPass::kBlock; ++i)
        {
            if ((ids.Cells()[static_cast<size_t>(j) * ids.pitch + i] & p.cellMask) == 0)
                continue;
            GatheredCell& cell = cells[count++];
            cell.x = padded.x0 + i;
            // Row of the cell on the cube lattice: x = 5 in grid row 10 gives 8.
            cell.y = padded.y0 + j - (cell.x >> 1);
            cell.i = i;
            cell.j = j;
            MapCell(p.matrix, cell.x, padded.y0 + j, u[pending], v[pending]);
            cell.original = data.height.Dequantize(
                static_cast<int32_t>(heights.Cells()[static_cast<size_t>(j) * heights.pitch + i]));
            cell.relative = cell.original - p.baseHeight;
            if (++pending == HexWeightsBatch::kCapacity)
                weigh();
        }
    if (pending > 0)
        weigh();

    for (uint32_t k = 0; k < p.layerCount; ++k)
    {
        if (!(block.flagsB >> k & 1u) || !p.layers[k].image || !p.layers[k].image->texels)
            continue;
        const HillLayer& layer = p.layers[k];
        for (uint32_t c = 0; c < count; ++c)
        {
            GatheredCell& cell = cells[c];
            float w[3] = {0.0f, 0.0f, 0.0f}; // by the layer's field: none, plain, next to the seam
            for (int n = 0; n < 4; ++n)
            {
                // Layer k occupies bits 2k and 2k + 1: code 0b1001 holds field 1 for layer 0 and
                // field 2 for layer 1.
                const uint32_t field = cell.codes[n] >> (2 * k) & 3u;
                if (field == 1 || field == 2)
                    w[field] += cell.weights[n];
            }
            for (int variant = 1; variant <= 2; ++variant)
            {
                if (!(w[variant] > 0.0f))
                    continue;
                const float b = Reshape(layer.scale != 1.0f ? layer.strength * w[variant] : w[variant], layer.gain);
                const float s = SampleLayer(layer, cell, variant, p.gridSize.x);
                // Each blend starts from the last one's result, so the order of layers and
                // variants matters: from 0, a sample of 10 at b = 0.25 gives 2.5, and another 10
                // at b = 0.5 then gives 6.25.
                cell.relative = (1.0f - b) * cell.relative + s * b;
            }
        }
    }

    // A height no layer changed is left as it is: quantising it again could lower it a step.
    for (uint32_t c = 0; c < count; ++c)
    {
        const float height = cells[c].relative + p.baseHeight;
        if (height != cells[c].original)
            heights.Cells()[static_cast<size_t>(cells[c].j) * heights.pitch + cells[c].i] =
                static_cast<uint32_t>(data.height.Quantize(height));
    }
}
} // namespace

float HillImage::Sample(int64_t column, int64_t row) const
{
    if (!texels || width <= 0 || height <= 0)
        return valueOffset;
    const int64_t x = std::clamp<int64_t>(Modulo(column, width), 0, width - 1);
    const int64_t y = std::clamp<int64_t>(Modulo(row, height), 0, height - 1);
    return static_cast<float>(texels[y * pitch + x]) * valueScale + valueOffset;
}

void HillsPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                            const AllocatorRef& temporary)
{
    m_layerCodes = nullptr;
    m_blocks = TileBlockList();
    // Sixteen two-bit fields fill the 32-bit code word, so more layers than that cannot be coded.
    layerCount = std::min(layerCount, kMaxLayers);
    const uint32_t* classBits = nullptr;
    m_classBitsAcquired = input.hexMap && AcquireClassBits(*input.hexMap, persistent, classBits);
    if (!input.hexMap || input.hexMap->width <= 0 || input.hexMap->height <= 0 || layerCount == 0)
        return;
    const HexMap& map = *input.hexMap;
    m_gridSize = input.gridSize;
    m_hexMapSize = {map.width, map.height};
    m_matrix = CellToHex(input);
    m_layerCodes = persistent.AllocateArray<uint32_t>(static_cast<uint64_t>(map.width) * map.height, 4);
    if (!m_layerCodes)
        return;
    for (int32_t r = 0; r < map.height; ++r)
        for (int32_t c = 0; c < map.width; ++c)
        {
            uint32_t code = 0;
            // On a map 20 hexes wide, columns 0, 1 and 19 get field 2 and the others field 1.
            const uint32_t seam = c < 2 || c > map.width - 2 ? 2u : 1u;
            for (uint32_t k = 0; k < layerCount; ++k)
                if (layers[k].predicate && layers[k].masks && layers[k].predicate(map, layers[k].masks, c, r))
                    code |= seam << (2 * k);
            m_layerCodes[static_cast<size_t>(r) * map.width + c] = code;
        }
    m_layers = LayerPredicate();
    m_layers.cellToHex = m_matrix;
    m_layers.map = &map;
    for (uint32_t k = 0; k < layerCount; ++k)
    {
        // A layer without masks got no code above, so its predicate is withheld from the block
        // selection as well.
        m_layers.predicates[k] = layers[k].masks ? layers[k].predicate : nullptr;
        m_layers.parameters[k] = layers[k].masks;
    }
    m_layers.layerCount = layerCount;
    if (!m_blocks.Build(input.tiles, {kBlock, kBlock}, &LayerPredicate::Test, &m_layers, persistent, temporary))
        m_blocks = TileBlockList();
}

void HillsPass::Release(const AllocatorRef& persistent, LogLines*)
{
    if (m_classBitsAcquired)
        HexClassBitGrid::Release(persistent);
    // Cleared so that a second Release does not give the class bits back twice.
    m_classBitsAcquired = false;
    m_blocks.Release(persistent);
    persistent.Free(m_layerCodes);
    m_layerCodes = nullptr;
    layerCount = 0;
}

void HillsPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    if (!m_layerCodes)
        return;
    const HillParameters parameters{m_matrix,     m_hexMapSize, m_gridSize, baseHeight, cellMask,
                                    m_layerCodes, layers,       layerCount, &data,      &tile};
    RunBlockJobs(context, tile, m_blocks, "HillsPassJob", &HillBlock, &parameters, sizeof parameters, false);
}
} // namespace Synthesis
