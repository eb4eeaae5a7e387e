/*
 * Turns ID words into their final values by the cells' heights: by altitude bands, by a land band
 * and by flatness, then masks each word with finalMask. SetupGlobal lists the blocks of the tiles
 * without any selection, and ProcessTile runs FinalBlock on them. The tests read the word as it
 * was on entry, and a later assignment replaces an earlier one. Heights are only read, so the
 * passes that write them must run before this one.
 */
#include "Synthesis/Passes/IDFromMaskPass.h"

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
struct FinalParameters
{
    IDFromMaskPass::Parameters values;
    JobData* data;
    const Tile* tile;
};

inline bool Matches(uint32_t word, uint32_t mask1, uint32_t mask2)
{
    // The word needs a bit from each mask, so a mask of 0 switches its test off.
    return (word & mask1) != 0 && (word & mask2) != 0;
}

// The three opposite pairs of a cell's neighbours on the cell lattice, in cube steps.
constexpr int32_t kOppositePairs[3][2][2] = {{{0, 1}, {0, -1}}, {{-1, 0}, {1, 0}}, {{1, -1}, {-1, 1}}};

void FinalBlock(const void* parameters, const BlockEntry& block)
{
    const FinalParameters& p = *static_cast<const FinalParameters*>(parameters);
    const IDFromMaskPass::Parameters& v = p.values;
    JobData& data = *p.data;
    const Grid& heights = data.height.grid;
    Grid& ids = data.ids;
    const Rect& padded = p.tile->padded;
    Rect span;
    if (!LocalSpan(block.rectangle, padded, ids, heights, span))
        return;
    const int32_t W = heights.size.x, H = heights.size.y;
    const auto heightAt = [&](int32_t e, int32_t j) {
        return data.height.Dequantize(
            static_cast<int32_t>(heights.Cells()[static_cast<size_t>(j) * heights.pitch + e]));
    };
    for (int32_t j = span.y0; j < span.y1; ++j)
        for (int32_t e = span.x0; e < span.x1; ++e)
        {
            uint32_t& word = ids.Cells()[static_cast<size_t>(j) * ids.pitch + e];
            const uint32_t f = word;
            uint32_t g = f;
            // Map coordinates, not tile ones, feed the noise, so that neighbouring tiles get the
            // same shift for the same cell.
            const float x = static_cast<float>(padded.x0 + e), y = static_cast<float>(padded.y0 + j);
            if (Matches(f, v.altitudeMask1, v.altitudeMask2))
            {
                // The band edges wander with the noise: the height is read a little aside.
                const float n =
                    10.0f * SimplexNoise2(0.016f * x, 0.016f * y) + 5.0f * SimplexNoise2(0.032f * x, 0.032f * y);
                const int32_t se = static_cast<int32_t>(static_cast<float>(e) + n);
                const int32_t sj = static_cast<int32_t>(static_cast<float>(j) + n);
                // A shifted point outside the tile's grid reads as height 0: e = 3 with n = -7.5
                // gives column -4.
                const float a = se >= 0 && se < W && sj >= 0 && sj < H ? heightAt(se, sj) : 0.0f;
                g = a > v.altitudeHeight2 ? v.altitudeId2 : (a > v.altitudeHeight1 ? v.altitudeId1 : f);
            }
            const float t = heightAt(e, j);
            if (Matches(f, v.landBandMask1, v.landBandMask2))
            {
                // Both limits are strict: with a band from 10 to 20, 9 gives baseId and 15
                // landBandId, while 10, 20 and above keep what the altitude test chose.
                if (t < v.landBandLow)
                    g = v.baseId;
                else if (v.landBandLow < t && t < v.landBandHigh)
                    g = v.landBandId;
            }
            if (f == v.flatIdA || f == v.flatIdB)
            {
                // Neighbour steps are cube steps: from e = 3, j = 5 the cube row is 4, and the
                // step (1, 0) leads to column 4, row 6.
                const int32_t jc = j - (e >> 1);
                float steepest = 0.0f;
                for (const auto& pair : kOppositePairs)
                {
                    float h[2];
                    for (int s = 0; s < 2; ++s)
                    {
                        const int32_t column = e + pair[s][0];
                        const int32_t row = jc + pair[s][1] + (column >> 1);
                        h[s] = row >= 0 && row < H ? heightAt(WrapColumn(column, W), row) : t;
                    }
                    steepest = std::max(steepest, std::fabs(h[0] - h[1]));
                }
                // Flat means that all three height differences across the cell stay below 1; a
                // neighbour above or below the grid counts as the cell's own height.
                if (steepest < 1.0f)
                    g = v.baseId;
            }
            word = g & v.finalMask;
        }
}
} // namespace

void IDFromMaskPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                                 const AllocatorRef& temporary)
{
    if (!m_blocks.BuildAll(input.tiles, {kBlock, kBlock}, persistent, temporary))
        m_blocks = TileBlockList();
}

void IDFromMaskPass::Release(const AllocatorRef& persistent, LogLines*)
{
    m_blocks.Release(persistent);
}

void IDFromMaskPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    // Without a height grid the IDs stay as they are, and finalMask is not applied either.
    if (data.height.grid.size.x <= 0)
        return;
    const FinalParameters record{parameters, &data, &tile};
    RunBlockJobs(context, tile, m_blocks, "IDFromMaskJob", &FinalBlock, &record, sizeof record, false);
}
} // namespace Synthesis
