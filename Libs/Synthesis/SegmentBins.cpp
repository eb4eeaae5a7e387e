/*
 * Lists, for each block of the grid, the runs of polyline segments that come near it.
 * SegmentBins::Build rasterises the lines twice with the same code, first to count and then to
 * store, with a running sum in between that gives each bin its share of one entry array.
 * TileBinLists::Build then gathers the non-empty bins under each padded tile, so it needs finished
 * bins built over the same grid. Entries hold indices and a shift, not coordinates, so the
 * polyline buffer has to stay unchanged while they are in use.
 */
#include "Synthesis/SegmentBins.h"

#include <cmath>

namespace Synthesis
{
namespace
{
// With origin 0, inverse size 0.1 and 8 bins, 25 falls in bin 2, and 95 is clamped to bin 7.
int32_t ClampedBin(float coordinate, float origin, float inverseSize, int32_t count)
{
    const float at = (coordinate - origin) * inverseSize;
    if (!(at >= 0.0f))
        return 0; // below the grid, or not a number
    // Compared as a float before the cast, since converting a value that does not fit int32_t is
    // undefined.
    if (at >= static_cast<float>(count))
        return count - 1;
    return static_cast<int32_t>(at);
}

// Rasterises every segment into bins: counting when `entries` is null, else storing.
void Rasterise(SegmentBins& bins, const PolylineBuffer& lines, float margin, float period, BinEntry* entries)
{
    const int32_t bx = bins.binsPerAxis.x, by = bins.binsPerAxis.y;
    if (bx <= 0 || by <= 0)
        return;
    const float gridMinX = bins.origin.x, gridMaxX = bins.origin.x + bins.binSize.x * static_cast<float>(bx);
    // The last run each bin got, so consecutive segments of one polyline share an entry.
    for (uint32_t p = 0; p < lines.polylineCount; ++p)
    {
        const PolylineRecord& line = lines.polylines[p];
        if (line.pointCount < 2)
            continue;
        float minX = INFINITY, maxX = -INFINITY;
        for (uint32_t i = 0; i < line.pointCount; ++i)
        {
            const float x = lines.Point(line.firstPoint + i)[0];
            minX = std::fmin(minX, x);
            maxX = std::fmax(maxX, x);
        }
        // fmin and fmax ignore a not-a-number operand, so the bounds stay inverted only when no
        // point has a usable x.
        if (!(minX <= maxX))
            continue; // not-a-number points
        minX -= margin;
        maxX += margin;
        // The copies shifted by whole periods that overlap the grid in x.
        int32_t firstShift = 0, lastShift = 0;
        if (period > 0.0f && std::isfinite(period))
        {
            // For a grid from 0 to 100, a period of 100 and a line covering 90 to 110, this gives
            // shifts -2 to 1. The overlap test in the loop keeps -1 (covering -10 to 10) and 0.
            // The limits of -4 and 4 bound the work when the period is tiny compared with the
            // line.
            const float low = std::floor((gridMinX - maxX) / period), high = std::ceil((gridMaxX - minX) / period);
            firstShift = static_cast<int32_t>(std::fmax(low, -4.0f));
            lastShift = static_cast<int32_t>(std::fmin(high, 4.0f));
        }
        for (int32_t shift = firstShift; shift <= lastShift; ++shift)
        {
            const float shiftX = static_cast<float>(shift) * period;
            if (maxX + shiftX < gridMinX || minX + shiftX > gridMaxX)
                continue;
            // An empty range, so the first segment of each shifted copy continues nothing and
            // opens new entries.
            int32_t previousX0 = 1, previousX1 = 0, previousY0 = 1, previousY1 = 0;
            for (uint32_t s = 0; s + 1 < line.pointCount; ++s)
            {
                const float* a = lines.Point(line.firstPoint + s);
                const float* b = lines.Point(line.firstPoint + s + 1);
                // Only x is shifted, as the copies repeat along x alone.
                const float x0 = std::fmin(a[0], b[0]) + shiftX - margin, x1 = std::fmax(a[0], b[0]) + shiftX + margin;
                const float y0 = std::fmin(a[1], b[1]) - margin, y1 = std::fmax(a[1], b[1]) + margin;
                // Clamping puts a box that lies beyond an edge into the border bins instead of
                // dropping it. BinOf clamps points the same way, so a point outside the grid is
                // looked up in those same border bins.
                const int32_t cx0 = ClampedBin(x0, bins.origin.x, bins.inverseBinSize.x, bx);
                const int32_t cx1 = ClampedBin(x1, bins.origin.x, bins.inverseBinSize.x, bx);
                const int32_t cy0 = ClampedBin(y0, bins.origin.y, bins.inverseBinSize.y, by);
                const int32_t cy1 = ClampedBin(y1, bins.origin.y, bins.inverseBinSize.y, by);
                for (int32_t y = cy0; y <= cy1; ++y)
                    for (int32_t x = cx0; x <= cx1; ++x)
                    {
                        BinRange& bin = bins.bins[y * bx + x];
                        // True when the previous segment of this same copy also covered the bin.
                        // The counting pass has no entries to look at and merges on this test
                        // alone, so the storing pass must merge in the same cases or the shares
                        // would not fit.
                        const bool continues = x >= previousX0 && x <= previousX1 && y >= previousY0 && y <= previousY1;
                        if (continues && entries)
                        {
                            // Segments 3, 4 and 5 passing through one bin end up as a single entry
                            // with firstSegment 3 and runLength 3.
                            BinEntry& last = entries[bin.first + bin.count - 1];
                            if (last.polyline == p && last.shiftX == shiftX && last.firstSegment + last.runLength == s)
                            {
                                ++last.runLength;
                                continue;
                            }
                        }
                        if (continues && !entries)
                            continue; // counted as one entry with the previous segment
                        if (entries)
                        {
                            // The counting pass sized each bin; never write past its share.
                            const uint32_t index = static_cast<uint32_t>(y * bx + x);
                            const uint32_t end = index + 1 < static_cast<uint32_t>(bx * by) ? bins.bins[index + 1].first
                                                                                            : bins.entryCount;
                            if (bin.first + bin.count >= end)
                                continue;
                            entries[bin.first + bin.count] = BinEntry{s, 1, p, shiftX};
                        }
                        ++bin.count;
                    }
                previousX0 = cx0, previousX1 = cx1, previousY0 = cy0, previousY1 = cy1;
            }
        }
    }
}
} // namespace

bool SegmentBins::Build(const BlockGrid& grid, const PolylineBuffer& lines, float radius, float margin, float period,
                        const AllocatorRef& reference)
{
    *this = SegmentBins();
    // The two radius values are only stored here; the binning widens boxes by the margin, not by
    // the radius.
    inverseRadius = radius > 0.0f ? 1.0f / radius : 0.0f;
    radiusSquared = radius * radius;
    binsPerAxis = grid.blocksPerAxis;
    origin = grid.worldOrigin;
    const uint32_t count = grid.BlockCount();
    // A grid without blocks succeeds with null bins, so a caller has to look at binsPerAxis before
    // indexing them.
    if (count == 0)
        return true;
    binSize = Float2{(grid.worldFar.x - grid.worldOrigin.x) / static_cast<float>(binsPerAxis.x),
                     (grid.worldFar.y - grid.worldOrigin.y) / static_cast<float>(binsPerAxis.y)};
    inverseBinSize = Float2{binSize.x != 0.0f ? 1.0f / binSize.x : 0.0f, binSize.y != 0.0f ? 1.0f / binSize.y : 0.0f};
    bins = reference.AllocateArray<BinRange>(count, 4);
    if (!bins)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        bins[i] = BinRange{0, 0};
    Rasterise(*this, lines, margin, period, nullptr);
    uint32_t total = 0;
    // Turns counts into start positions: counts 2, 0, 3 become firsts 0, 2, 2 with a total of 5.
    // The counts go back to 0 because the storing pass uses them as write positions and raises
    // them again.
    for (uint32_t i = 0; i < count; ++i)
    {
        bins[i].first = total;
        total += bins[i].count;
        bins[i].count = 0;
    }
    if (total)
    {
        entries = reference.AllocateArray<BinEntry>(total, 4);
        if (!entries)
        {
            Release(reference);
            return false;
        }
    }
    // Set before the storing pass, which reads it as the end of the last bin's share.
    entryCount = total;
    // With a total of 0 the entries are still null, so this counts once more and again finds
    // nothing.
    Rasterise(*this, lines, margin, period, entries);
    return true;
}

void SegmentBins::Release(const AllocatorRef& reference)
{
    reference.Free(bins);
    reference.Free(entries);
    *this = SegmentBins();
}

Int2 SegmentBins::BinOf(float x, float y) const
{
    // Without bins the clamp would return count - 1, which is -1, so bin 0, 0 is returned instead.
    // It is not a valid index in that case.
    if (binsPerAxis.x <= 0 || binsPerAxis.y <= 0)
        return Int2{};
    return Int2{ClampedBin(x, origin.x, inverseBinSize.x, binsPerAxis.x),
                ClampedBin(y, origin.y, inverseBinSize.y, binsPerAxis.y)};
}

bool TileBinLists::Build(const TileSet& tileSet, const SegmentBins& segmentBins, const BlockGrid& grid,
                         const AllocatorRef& reference)
{
    *this = TileBinLists();
    const int32_t bx = grid.blocksPerAxis.x, by = grid.blocksPerAxis.y;
    if (tileSet.count == 0 || !tileSet.padded)
        return true;
    tiles = reference.AllocateArray<BinRange>(tileSet.count, 4);
    if (!tiles)
        return false;
    // The first pass only counts, and allocates the bin array at its end; the second recomputes
    // the same ranges and fills it. Both must skip the same bins, or the second would write a
    // different number than was allocated.
    for (int pass = 0; pass < 2; ++pass)
    {
        uint32_t total = 0;
        for (uint32_t t = 0; t < tileSet.count; ++t)
        {
            const Rect& padded = tileSet.padded[t];
            tiles[t].first = total;
            const auto binAt = [](int32_t cell, int32_t origin, int32_t size, int32_t count, bool end) {
                // Rounds a start down and an end up, so partly covered blocks are included. With a
                // block size of 8, cells 5 to 20 give start 0 and end 3, which is blocks 0, 1 and
                // 2. Results outside the grid are clamped, so a tile wholly beyond it gets an
                // empty range.
                int64_t v = (static_cast<int64_t>(cell) - origin + (end ? size - 1 : 0)) / size;
                return static_cast<int32_t>(v < 0 ? 0 : (v > count ? count : v));
            };
            const int32_t x0 = binAt(padded.x0, grid.rectangle.x0, BlockGrid::kBlock, bx, false);
            const int32_t x1 = binAt(padded.x1, grid.rectangle.x0, BlockGrid::kBlock, bx, true);
            const int32_t y0 = binAt(padded.y0, grid.rectangle.y0, BlockGrid::kBlock, by, false);
            const int32_t y1 = binAt(padded.y1, grid.rectangle.y0, BlockGrid::kBlock, by, true);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                {
                    const BinRange& bin = segmentBins.bins[y * bx + x];
                    if (bin.count == 0)
                        continue;
                    // Copies the bin's range and stores its first cell in grid cells, not as a
                    // block index. The copy goes stale if the segment bins are rebuilt.
                    if (pass == 1)
                        bins[total] = TileBin{
                            Int2{grid.rectangle.x0 + x * BlockGrid::kBlock, grid.rectangle.y0 + y * BlockGrid::kBlock},
                            bin.first, bin.count};
                    ++total;
                }
            tiles[t].count = total - tiles[t].first;
        }
        if (pass == 0)
        {
            binCount = total;
            if (total)
            {
                bins = reference.AllocateArray<TileBin>(total, 4);
                if (!bins)
                {
                    Release(reference);
                    return false;
                }
            }
        }
    }
    return true;
}

void TileBinLists::Release(const AllocatorRef& reference)
{
    reference.Free(tiles);
    reference.Free(bins);
    *this = TileBinLists();
}

// Clips the line against the x and y slabs, with t = 0 at the first point and t = 1 at the second.
bool SegmentHitsBox(const Float2& boxMin, const Float2& boxMax, const Float2& a, const Float2& b)
{
    const auto from = [&boxMin, &boxMax](const Float2& p, const Float2& q) {
        float entry = -INFINITY, exit = INFINITY;
        const float d[2] = {q.x - p.x, q.y - p.y}, o[2] = {p.x, p.y};
        const float lo[2] = {boxMin.x, boxMin.y}, hi[2] = {boxMax.x, boxMax.y};
        for (int axis = 0; axis < 2; ++axis)
        {
            // Avoids dividing by zero. When a equals b both axes come here, and the test becomes
            // whether the point lies in the box, edges included.
            if (d[axis] == 0.0f)
            {
                if (o[axis] < lo[axis] || o[axis] > hi[axis])
                    return false; // parallel to the slab and outside it
                continue;
            }
            float t0 = (lo[axis] - o[axis]) / d[axis], t1 = (hi[axis] - o[axis]) / d[axis];
            if (t0 > t1)
                std::swap(t0, t1);
            entry = std::fmax(entry, t0);
            exit = std::fmin(exit, t1);
        }
        return exit >= entry && exit > -1.0f;
    };
    // Swapping the points turns t into 1 - t, so the second call's exit > -1 means entry < 2 in
    // the first direction. From (0, 0) to (1, 0), a box spanning x 1.5 to 3 around the line is
    // hit, while one spanning 2.5 to 3 is rejected by the second call.
    return from(a, b) && from(b, a);
}
} // namespace Synthesis
