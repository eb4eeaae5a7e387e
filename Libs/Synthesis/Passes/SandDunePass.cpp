/*
 * Adds wind-ridge relief to the height grid of a tile and leaves its ID grid untouched.
 * SetupGlobal must run first: it takes the hex class bits and both cell transforms and lists the
 * blocks worth visiting. ProcessTile packs these with the public settings into one parameter
 * block, and DuneBlock then works cell by cell: hex weight first, noise and ridge only where that
 * weight is positive. Without class bits, ProcessTile does nothing.
 */
#include "Synthesis/Passes/SandDunePass.h"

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
constexpr int32_t kNeighbourhood[7][2] = {{0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}};
// The taps sum to 1, so smoothing the ridge along the dune direction leaves its mean height
// unchanged.
constexpr float kTaps[5] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};
constexpr float kTapOffsets[5] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};

struct DuneParameters
{
    ZhqMatrixRow cellToHex;
    ZhqMatrixRow cellToWorld;
    Int2 hexMapSize;
    uint32_t masks[2];
    uint32_t cellMask;
    float baseLift, duneHeight, frequency, distortion, directionSin, directionCos;
    float spacing;
    const uint32_t* classBits;
    JobData* data;
    const Tile* tile;
};

// The weight of the dune hexes around a point, by the hex kernel.
float DuneWeight(const DuneParameters& p, float u, float v)
{
    const HexCoord hex = RoundHex(u, v, -u - v);
    float sum = 0.0f;
    for (const auto& d : kNeighbourhood)
    {
        // Rows off the map are skipped while columns wrap. Adding r >> 1 turns the axial q into a
        // stored column: q = 2, r = 3 gives column 3. The kernel below still takes the unwrapped
        // q, so distances stay continuous across the seam.
        const int32_t q = hex.q + d[0], r = hex.r + d[1];
        if (r < 0 || r >= p.hexMapSize.y)
            continue;
        const int32_t column = WrapColumn(static_cast<int64_t>(q) + (r >> 1), p.hexMapSize.x);
        const uint32_t bits = p.classBits[static_cast<size_t>(r) * p.hexMapSize.x + column];
        // A hex needs a bit from each mask, so a zero in either one means no dunes at all.
        if ((bits & p.masks[0]) && (bits & p.masks[1]))
            sum += HexKernel(u - static_cast<float>(q), v - static_cast<float>(r));
    }
    return sum;
}

// One period of the profile for phi from 0 to 1. Both ends give 1, so periods join without a step,
// and the middle gives 0.125 + 0.3375 + 0.125 = 0.5875. The slope is -0.3 just after the crest but
// 3 just before it, which makes one flank gentle and the other steep.
float Ridge(float phi)
{
    const float z = 1.0f - phi;
    return z * z * z + 2.7f * z * z * phi + phi * phi * phi;
}

void DuneBlock(const void* parameters, const BlockEntry& block)
{
    const DuneParameters& p = *static_cast<const DuneParameters*>(parameters);
    JobData& data = *p.data;
    Grid& heights = data.height.grid;
    const Grid& ids = data.ids;
    const Rect& padded = p.tile->padded;
    Rect span;
    if (p.hexMapSize.x <= 0 || !LocalSpan(block.rectangle, padded, ids, heights, span))
        return;
    for (int32_t j = span.y0; j < span.y1; ++j)
        for (int32_t i = span.x0; i < span.x1; ++i)
        {
            if ((ids.Cells()[static_cast<size_t>(j) * ids.pitch + i] & p.cellMask) == 0)
                continue;
            const int32_t x = padded.x0 + i, y = padded.y0 + j;
            float u, v;
            MapCell(p.cellToHex, x, y, u, v);
            const float sum = DuneWeight(p, u, v);
            if (!(sum > 0.0f))
                continue; // no dune hex near: the height stays exactly as it is
            // Overlapping kernels are capped at 1 before the quintic, which is flat at both ends,
            // so dunes fade in without a crease. A sum of 0.5 gives 4 * 0.125 = 0.5.
            const float s = std::min(sum, 1.0f);
            const float falloff = ((6.0f * s - 15.0f) * s + 10.0f) * s * s * s;
            float wx, wy;
            MapCell(p.cellToWorld, x, y, wx, wy);
            const float n1 = SimplexNoise2(0.008f * wx, -0.008f * wy), n2 = SimplexNoise2(0.016f * wx, -0.016f * wy);
            const float n3 = SimplexNoise2(0.032f * wx, -0.032f * wy), n4 = SimplexNoise2(0.064f * wx, -0.064f * wy);
            const float d = wy * p.directionSin + wx * p.directionCos;
            const float shift = (0.5f * n3 + n2 + 0.125f * n4) * p.distortion + 1000.0f;
            float ridge = 0.0f;
            for (int t = 0; t < 5; ++t)
            {
                const float phase = p.frequency * (d + kTapOffsets[t] * p.spacing) + shift;
                ridge += kTaps[t] * Ridge(phase - std::floor(phase));
            }
            // With all noise at zero m is 2 and the lift is scaled by 0.8 + 0.4 = 1.2. The lift is
            // added to the height already stored, so the result depends on the passes that ran
            // before.
            const float m = n1 + 2.0f * n2 + 2.0f;
            uint32_t& stored = heights.Cells()[static_cast<size_t>(j) * heights.pitch + i];
            const float h = data.height.Dequantize(static_cast<int32_t>(stored));
            stored = static_cast<uint32_t>(
                data.height.Quantize(h + (ridge * p.duneHeight + p.baseLift) * falloff * (0.8f + 0.2f * m)));
        }
}
} // namespace

void SandDunePass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                               const AllocatorRef& temporary)
{
    m_blocks = TileBlockList();
    m_classBits = nullptr;
    m_classBitsAcquired = input.hexMap && AcquireClassBits(*input.hexMap, persistent, m_classBits);
    if (!m_classBits || input.hexMap->width <= 0 || input.hexMap->height <= 0)
        return;
    m_hexMapSize = {input.hexMap->width, input.hexMap->height};
    m_cellToHex = CellToHex(input);
    m_cellToWorld = CellToWorld(input);
    // Block selection uses these copies, whereas ProcessTile reads the public masks again.
    // Changing the masks after setup would test cells against classes the blocks were not chosen
    // for.
    m_masks[0] = hexClassMask1;
    m_masks[1] = hexClassMask2;
    m_layers = LayerPredicate();
    m_layers.cellToHex = m_cellToHex;
    m_layers.map = input.hexMap;
    m_layers.predicates[0] = &HexClassTest;
    m_layers.parameters[0] = m_masks;
    m_layers.layerCount = 1;
    if (!m_blocks.Build(input.tiles, {kBlock, kBlock}, &LayerPredicate::Test, &m_layers, persistent, temporary))
        m_blocks = TileBlockList();
}

void SandDunePass::Release(const AllocatorRef& persistent, LogLines*)
{
    // Only a successful acquire is paired with a release. Clearing the pointer also turns later
    // ProcessTile calls into no-ops until the next setup.
    if (m_classBitsAcquired)
        HexClassBitGrid::Release(persistent);
    m_classBitsAcquired = false;
    m_classBits = nullptr;
    m_blocks.Release(persistent);
}

void SandDunePass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    if (!m_classBits)
        return;
    // The world length of one cell step along the cube's (0, -1, 1).
    const ZhqMatrixRow& m = m_cellToWorld;
    // Scaled by 1.5 below, this length puts the outer ridge taps one and a half steps either side
    // of the cell.
    const float sx = -m.mRow1.x + m.mRow2.x, sy = -m.mRow1.y + m.mRow2.y;
    const DuneParameters parameters{m_cellToHex, m_cellToWorld, m_hexMapSize, {hexClassMask1, hexClassMask2},
                                    cellMask,    baseLift,      duneHeight,   frequency,
                                    distortion,  directionSin,  directionCos, 1.5f * std::sqrt(sx * sx + sy * sy),
                                    m_classBits, &data,         &tile};
    RunBlockJobs(context, tile, m_blocks, "SandDunePassJob", &DuneBlock, &parameters, sizeof parameters, false);
}
} // namespace Synthesis
