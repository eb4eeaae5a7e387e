/*
 * Blends a tile's heights toward river beds and swaps cell ids for the river's where the blend is
 * strong enough. SetupGlobal turns two feature-line graphs into one buffer of points, replaces
 * each half-width by its inverse and sorts the lines into bins; ProcessTile then runs RiverBlock
 * over the tile's binned blocks. Each cell of a block measures its distance to the runs listed
 * there, in half-widths, and applies them in order, so a later run blends over the result of an
 * earlier one. The binned lines are shared by the tiles until Release.
 */
#include "Synthesis/Passes/RiverPass.h"

#include "Synthesis/BlockList.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Passes/ProfileSampling.h"
#include "Synthesis/Passes/QuadraticNearest.h"
#include "Synthesis/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace Synthesis
{
namespace
{
// Point layout: world x, world y, 1 / half-width, bed height, profile class.
constexpr uint32_t kInverseWidth = 2, kBed = 3, kClass = 4;

// What one tile's blocks share. The pointers are borrowed from the pass, the tile and its job
// data, so these must outlive the block jobs.
struct RiverParameters
{
    ZhqMatrixRow toWorld;
    uint32_t riverId;
    uint32_t idMask1, idMask2;
    ImageView edgeNoise;
    const PolylineBuffer* polylines;
    const SegmentBins* bins;
    const TileBin* blocks;
    const RiverProfile* profiles;
    int32_t profileCount;
    JobData* data;
    const Tile* tile;
};

float EdgeNoise(const ImageView& image, int32_t x, int32_t y)
{
    if (image.Empty())
        return 0.0f;
    // A negative remainder becomes 0, so a cell at a negative coordinate reads the first column or
    // row and the index never falls before the image.
    const int32_t column = std::max(x % image.width, 0), row = std::max(y % image.height, 0);
    return static_cast<float>(image.texels[static_cast<int64_t>(row) * image.rowPitch + column]) * image.valueScale +
           image.valueOffset;
}

struct RunNearest
{
    float scaled = INFINITY; // (distance / half-width)^2
    float bed = 0.0f;
    float profileClass = 0.0f;
};

// The curve of the run nearest in half-widths: one quadratic curve per three consecutive
// points, from the first pair's midpoint over the middle point to the second pair's.
RunNearest NearestInRun(const PolylineBuffer& lines, uint32_t first, uint32_t pointCount, float shift, float px,
                        float py)
{
    RunNearest best;
    // n points give n - 2 curves, so the caller must pass at least three for a result other than
    // infinity. Neighbouring curves share a midpoint and run along the same segment there, which
    // joins them without a kink.
    for (uint32_t i = first; i + 2 < first + pointCount; ++i)
    {
        const float* v0 = lines.Point(i);
        const float* v1 = lines.Point(i + 1);
        const float* v2 = lines.Point(i + 2);
        float a[5], c[5];
        for (uint32_t k = 0; k < 5; ++k)
        {
            a[k] = 0.5f * (v0[k] + v1[k]);
            c[k] = 0.5f * (v1[k] + v2[k]);
        }
        // The shift moves the line in x only; the cell's point stays where it is.
        const CurvePoint near =
            NearestOnQuadratic(a[0] + shift, a[1], v1[0] + shift, v1[1], c[0] + shift, c[1], px, py);
        const float s = near.s, u = 1.0f - s;
        const auto along = [&](uint32_t k) { return u * u * a[k] + 2.0f * s * u * v1[k] + s * s * c[k]; };
        const float w = along(kInverseWidth);
        // Comparing squares saves a root per curve. A distance of 3 where the half-width is 6
        // gives w = 1/6 and scaled = 0.25, which the caller turns into 0.5 half-widths. A narrow
        // river can thus lose to a wide one that is farther away in world units.
        const float scaled = w * w * near.distanceSquared;
        // An infinite or not-a-number width fails this test, so such a curve never becomes the
        // best.
        if (scaled < best.scaled)
            best = RunNearest{scaled, along(kBed), along(kClass)};
    }
    return best;
}

void RiverBlock(const void* parameters, const BlockEntry& entry)
{
    const RiverParameters& p = *static_cast<const RiverParameters*>(parameters);
    // The entry carries no rectangle of its own here: flagsA is the index of the block in the
    // tile's bins.
    const TileBin& block = p.blocks[entry.flagsA];
    JobData& data = *p.data;
    Grid& heights = data.height.grid;
    Grid& ids = data.ids;
    if (!heights.Cells() || !ids.Cells())
        return;
    const Rect& padded = p.tile->padded;
    const int32_t width = std::min(ids.size.x, heights.size.x), height = std::min(ids.size.y, heights.size.y);
    const float lastClass = static_cast<float>(p.profileCount - 1);
    for (int32_t j = 0; j < BlockGrid::kBlock; ++j)
        for (int32_t i = 0; i < BlockGrid::kBlock; ++i)
        {
            const int32_t x = block.firstCell.x + i, y = block.firstCell.y + j;
            const int32_t gi = x - padded.x0, gj = y - padded.y0;
            // Blocks have a fixed size and can stick out of the padded tile or the smaller of the
            // two grids.
            if (gi < 0 || gj < 0 || gi >= width || gj >= height)
                continue;
            uint32_t& word = ids.Cells()[static_cast<size_t>(gj) * ids.pitch + gi];
            uint32_t& stored = heights.Cells()[static_cast<size_t>(gj) * heights.pitch + gi];
            const float noise = EdgeNoise(p.edgeNoise, x, y);
            // The height stays a float through all runs and is quantized once at the end, so
            // rounding does not build up from run to run.
            float h = data.height.Dequantize(static_cast<int32_t>(stored));
            uint32_t result = word;
            bool changed = false;
            float wx, wy;
            MapCell(p.toWorld, x, y, wx, wy);
            for (uint32_t e = block.firstEntry; e < block.firstEntry + block.entryCount; ++e)
            {
                const BinEntry& run = p.bins->entries[e];
                if (run.polyline >= p.polylines->polylineCount)
                    continue;
                const PolylineRecord& line = p.polylines->polylines[run.polyline];
                if (run.firstSegment >= line.pointCount)
                    continue;
                // A run of n segments has n + 1 points, cut off at the end of its line.
                const uint32_t points = std::min(run.runLength + 1, line.pointCount - run.firstSegment);
                if (points <= 2)
                    continue;
                const RunNearest near =
                    NearestInRun(*p.polylines, line.firstPoint + run.firstSegment, points, run.shiftX, wx, wy);
                // A river of no width (or of a width that is not a number) reaches no cell.
                if (!(near.scaled < INFINITY))
                    continue;
                const float distance = std::sqrt(near.scaled);
                const float noisy = distance + noise;
                // The class is clamped to the profiles at hand, and not-a-number becomes 0. Its
                // whole part picks the lower profile and its fraction the share of the next: 1.25
                // mixes 0.75 of profile 1 with 0.25 of profile 2.
                const float c = near.profileClass >= 0.0f ? std::min(near.profileClass, lastClass) : 0.0f;
                const int32_t k = static_cast<int32_t>(c);
                const float f = c - static_cast<float>(k);
                float blend = 0.0f, upperThreshold = 0.0f;
                bool nearUpper = false;
                // At the last class the fraction is 0, so k + 1 is read only where that profile
                // exists.
                if (f > 0.0f)
                {
                    const RiverProfile& upper = p.profiles[k + 1];
                    const float r = upper.noisy ? noisy : distance;
                    // The distance is scaled to sample positions: with 11 samples, r = 0.35 reads
                    // position 3.5, halfway between samples 3 and 4.
                    blend = SampleCurve(upper.curve, static_cast<float>(upper.curve.count - 1) * r) * f;
                    nearUpper = r <= 1.0f;
                    upperThreshold = f * upper.idThreshold;
                }
                const RiverProfile& lower = p.profiles[k];
                const float r = lower.noisy ? noisy : distance;
                // The run is dropped only when both profiles end before the cell. If just one
                // reaches it, the other still adds its last sample.
                if (r > 1.0f && !nearUpper)
                    continue;
                blend += SampleCurve(lower.curve, static_cast<float>(lower.curve.count - 1) * r) * (1.0f - f);
                h = (1.0f - blend) * h + blend * near.bed;
                changed = true;
                // The threshold is mixed like the profiles: 0.4 and 0.8 with f = 0.25 give 0.5.
                // Once a run has passed it, a later run that does not leaves the river id in
                // place.
                if (blend > (1.0f - f) * lower.idThreshold + upperThreshold)
                    result = p.riverId;
            }
            // Untouched cells are not written back, which keeps their stored height free of a
            // round trip through Quantize.
            if (!changed)
                continue;
            stored = static_cast<uint32_t>(data.height.Quantize(h));
            // The masks are tested on the id from before this pass; a cell that fails them still
            // takes the new height.
            if ((word & p.idMask1) && (word & p.idMask2))
                word = result;
        }
}
} // namespace

void RiverPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                            const AllocatorRef& temporary)
{
    // Starting from empty lines keeps a previous setup from showing through when one of the
    // returns below is taken.
    m_lines = BinnedLines();
    m_toWorld = CellToWorld(input);
    const FeatureLineGraph* graphs[2] = {FindGraph(input, graphIdB), FindGraph(input, graphIdA)};
    // Without both river graphs, or without a profile to read, there is nothing to do.
    if (!graphs[0] || !graphs[1] || profileCount <= 0 || !profiles)
        return;
    uint32_t numbers[3];
    for (uint32_t i = 0; i < 3; ++i)
        numbers[i] = static_cast<uint32_t>(std::max(channels[i], 0));
    if (!m_lines.Write(input, graphs, 2, numbers, 3, m_toWorld, persistent, temporary))
        return;
    // Distances are measured in half-widths: keep the inverse, and bin by the widest river.
    float widest = 0.0f;
    // Until this loop the slot kInverseWidth holds the plain half-width. The loop must run exactly
    // once after Write, since a second pass would invert the values back.
    PolylineBuffer& lines = m_lines.polylines;
    for (uint32_t i = 0; i < lines.pointCount; ++i)
    {
        float& halfWidth = lines.points[static_cast<uint64_t>(i) * lines.Stride() + kInverseWidth];
        if (halfWidth > 0.0f && std::isfinite(halfWidth))
        {
            widest = std::max(widest, halfWidth);
            halfWidth = 1.0f / halfWidth;
        }
        else
            halfWidth = INFINITY;
    }
    // The reach is in world units, hence the widest half-width noted before inversion: 12 gives 14
    // with the margin of 2.
    m_lines.Bin(input, m_toWorld, widest + kBinMargin, persistent);
}

void RiverPass::Release(const AllocatorRef& persistent, LogLines*)
{
    m_lines.Release(persistent);
}

void RiverPass::ProcessTile(JobContext& context, const Tile& tile, JobData& data)
{
    const TileBin* blocks = m_lines.TileBlocks(tile);
    if (!blocks)
        return;
    const RiverParameters parameters{m_toWorld,     riverId, idMask1,  idMask2,      edgeNoise, &m_lines.polylines,
                                     &m_lines.bins, blocks,  profiles, profileCount, &data,     &tile};
    m_lines.RunTile(context, tile, "RiverPassJob", &RiverBlock, &parameters, sizeof parameters);
}
} // namespace Synthesis
