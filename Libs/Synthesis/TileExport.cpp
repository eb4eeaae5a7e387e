/*
 * Turns a tile's grids into the inputs of its terrain meshes. ExportBuffers::Allocate takes memory
 * for the largest core, and ComputeCellRegions then fills the region list up to that capacity.
 * Heights go from quantised integers to floats in CopySubregion, or straight to world-point
 * samples in SampleHeights. Material ids first become slot numbers at full resolution, then each
 * coarser level is voted from the level below it, so levels have to be built in ascending order.
 * Row work may be split into jobs that point at parameters on the caller's stack, which must
 * therefore outlive the jobs.
 */
#include "Synthesis/TileExport.h"

#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/RowBands.h"

#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Synthesis
{
namespace
{
// Limits on what settings may ask for: every array index below stays in 32 bits.
constexpr uint64_t kMaxCellsPerArray = 1ull << 28;

// The limit is inclusive: 268,435,456 entries still pass. Callers widen both factors to 64 bits
// before multiplying, so the product is not cut to 32 bits before this test.
bool FitsArray(uint64_t count)
{
    return count <= kMaxCellsPerArray;
}
} // namespace

// Slots that no material claims keep these values: id 0, and the same priority and maxLevel an
// ExportMaterial has by default.
void MaterialTables::Reset()
{
    for (uint32_t i = 0; i < kMaterialSlots; ++i)
    {
        materialIds[i] = 0;
        priority[i] = 1000;
        maxLevel[i] = 3;
    }
}

void MaterialTables::Setup(HexGradientKernels& kernels, const ExportMaterial* materials, uint32_t count)
{
    kernels.Build();
    // Reset comes before the copy so that a shorter list leaves nothing of an earlier, longer one
    // in the slots past its end.
    Reset();
    // A null list counts as empty: the kernels are still built and the slots stay at their
    // defaults. Materials past slot 63 are dropped.
    count = materials ? std::min(count, kMaterialSlots) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        materialIds[i] = materials[i].id;
        priority[i] = materials[i].priority;
        maxLevel[i] = materials[i].maxLevel;
    }
}

// The map has one sample per 2^sampleShift cells in each direction: a 256 x 128 core with shift 2
// gives 64 x 32 samples. What was held before is released first, so a refused call leaves no
// samples either.
bool HeightSamples::Allocate(Int2 maxCore, const ZhqMatrixRow& cellMatrix, int32_t sampleShift,
                             const AllocatorRef& reference)
{
    Release(reference);
    // Refusing negative sizes here is what makes the casts to uint64_t below valid; a shift above
    // 30 is refused before it reaches the >> on 32-bit values.
    if (sampleShift < 0 || sampleShift > 30 || maxCore.x < 0 || maxCore.y < 0)
        return false;
    shift = sampleShift;
    size = Int2{maxCore.x >> shift, maxCore.y >> shift};
    matrix = cellMatrix;
    if (!FitsArray(static_cast<uint64_t>(size.x) * static_cast<uint64_t>(size.y)))
        return false;
    return values.Allocate(size, reference);
}

void HeightSamples::Release(const AllocatorRef& reference)
{
    values.Release(reference);
}

bool ExportBuffers::Allocate(Int2 maxCore, Int2 cellSize, const AllocatorRef& reference)
{
    // This also drops heightSamples, which this method does not allocate again.
    // HeightSamples::Allocate therefore has to be called after this one, not before.
    Release(reference);
    if (cellSize.x <= 0 || cellSize.y <= 0 || maxCore.x < 0 || maxCore.y < 0 || cellSize.x > 4096 || cellSize.y > 4096)
        return false;
    const uint64_t cellsPerRegion = static_cast<uint64_t>(cellSize.x) * static_cast<uint64_t>(cellSize.y);
    // Only whole regions count, as the divisions round down. A 256 x 256 core with 64 x 64 regions
    // gives 16 regions of 4096 cells; at six indices a cell that is 393,216 indices, well under
    // the limit.
    const uint64_t regionCount =
        static_cast<uint64_t>(maxCore.x / cellSize.x) * static_cast<uint64_t>(maxCore.y / cellSize.y);
    // Vertex numbers are 16-bit: a cell of 256 x 256 numbers its vertices 0 to 65535, and
    // every index range must stay addressable.
    if (cellsPerRegion > 65536 || !FitsArray(regionCount * cellsPerRegion * 6))
        return false;
    const Int2 borderSize{cellSize.x + 128, cellSize.y + 128};
    bool ok = border.Allocate(borderSize, reference);
    regions.capacity = static_cast<uint32_t>(regionCount);
    regions.count = 0;
    // With no regions nothing is requested, and the null pointers that result are not treated as a
    // failure below.
    regions.regions = regionCount ? reference.AllocateArray<CellRegion>(regionCount, 16) : nullptr;
    offsets = regionCount ? reference.AllocateArray<CellOffsets>(regionCount, 8) : nullptr;
    ok = ok && (regionCount == 0 || (regions.regions && offsets));
    const auto cells = static_cast<uint32_t>(regionCount);
    const auto limit = static_cast<uint32_t>(cellsPerRegion);
    // The && chain stops asking for memory after the first failure. The branch below then releases
    // whatever was obtained up to that point, so a false return holds nothing.
    ok = ok && geometry.Allocate(cells, limit, true, reference) && material.Allocate(cells, limit, false, reference);
    if (!ok)
    {
        Release(reference);
        return false;
    }
    for (uint32_t i = 0; i < cells; ++i)
    {
        // Placement new gives every region its default members. No destructor call is needed
        // later, as a CellRegion holds only integers and Rects.
        new (&regions.regions[i]) CellRegion();
        // Each region owns a fixed slice of the shared arrays, so regions can be filled
        // independently. With 4096 cells a region, region 3 starts at index 73,728 and vertex
        // 12,288.
        offsets[i] = CellOffsets{i * 6 * limit, i * limit};
    }
    return true;
}

void ExportBuffers::Release(const AllocatorRef& reference)
{
    border.Release(reference);
    reference.Free(regions.regions);
    reference.Free(offsets);
    // Resetting the list clears pointer, capacity and count together, so ComputeCellRegions adds
    // nothing to a released list.
    regions = CellRegionList();
    offsets = nullptr;
    geometry.Release(reference);
    material.Release(reference);
    heightSamples.Release(reference);
}

// Walks the cells of the core row by row and records each one's rectangles, relative to the padded
// grid's corner, for every level. The list is emptied first, so a cell size that is not positive
// leaves it empty. The order of the regions matches the walk: x runs fastest.
void Tile::ComputeCellRegions(uint32_t levelCount, Int2 cellSize, Int2 outerOffset, Int2 outerSize,
                              CellRegionList& list) const
{
    list.count = 0;
    if (cellSize.x <= 0 || cellSize.y <= 0)
        return;
    // CellRegion has room for kMaxRegionLevels rectangles of each kind; a larger request is cut so
    // that the loop over k stays inside those arrays.
    levelCount = std::min(levelCount, kMaxRegionLevels);
    const int32_t cw = cellSize.x;
    const int32_t ch = cellSize.y;
    const int32_t px = padded.x0;
    const int32_t py = padded.y0;
    const int32_t paddedWidth = paddedSize.x;
    const int32_t paddedHeight = paddedSize.y;
    // Both bounds are divided by the cell height, so a partial cell at the far end is left out:
    // rows 0 to 100 with height 32 give h = 0, 1, 2, which cover rows 0 to 95.
    for (int32_t h = core.y0 / ch; h < core.y1 / ch; ++h)
    {
        for (int32_t j = core.x0 / cw; j < core.x1 / cw; ++j)
        {
            // A list sized for a smaller core is filled to its capacity and the remaining cells
            // are dropped without a report.
            if (list.count >= list.capacity || !list.regions)
                return;
            CellRegion& region = list.regions[list.count++];
            region.cellX = j;
            region.cellY = h;
            region.levelCount = levelCount;
            // The cell's corner in padded coordinates. A core starting at x = 64 with an apron of
            // 8 has px = 56, so with cw = 64 cell 1 starts at l = 8 and cell 2 at l = 72.
            const int32_t l = cw * j - px;
            const int32_t m = ch * h - py;
            for (uint32_t k = 0; k < levelCount; ++k)
            {
                // The inner rectangle is the cell itself, halved per level, plus two cells on the
                // far side. For l = 8 and cw = 64 it spans x 8 to 74 at level 0 and 4 to 38 at
                // level 1, if the padded width allows it.
                region.inner[k] = Rect{l >> k, m >> k, std::min(((cw + l) >> k) + 2, paddedWidth),
                                       std::min(((ch + m) >> k) + 2, paddedHeight)};
                region.outer[k] = Rect{(l - outerOffset.x) >> k, (m - outerOffset.y) >> k,
                                       std::min((outerSize.x + cw + l) >> k, paddedWidth),
                                       std::min((outerSize.y + ch + m) >> k, paddedHeight)};
            }
            region.origin[0] = l;
            // Subtracting half the column turns the offset row into an axial one, and the third
            // value makes the three sum to zero: l = 8 and m = 20 give 8, 16, -24.
            region.origin[1] = m - (l >> 1);
            region.origin[2] = -(l + m - (l >> 1));
        }
    }
}

// ---- CopySubregion
namespace
{
constexpr int64_t kCopyCellsPerJob = 32768;

struct CopyRows
{
    Grid* destination;
    const HeightGrid* heights;
    int32_t width;
};

// Converts whole rows of quantised heights to floats. The range is half-open, and different calls
// write different rows, so several can run at once without locks.
void CopyRowRange(const CopyRows& copy, int32_t rowBegin, int32_t rowEnd)
{
    const Grid& source = copy.heights->grid;
    const uint32_t* in = source.Cells();
    float* out = copy.destination->Floats();
    if (!in || !out)
        return;
    // Cells outside either grid are skipped.
    const int32_t width = std::min(copy.width, copy.destination->size.x);
    rowEnd = std::min(rowEnd, copy.destination->size.y);
    // The range and pitches are read once: the float stores could otherwise alias the range,
    // which made every cell read it again.
    HeightGrid range;
    range.minimum = copy.heights->minimum;
    range.invScale = copy.heights->invScale;
    // Rows are stepped by pitch, not by width, as the two grids may have different row strides.
    const uint64_t inPitch = source.pitch, outPitch = copy.destination->pitch;
    for (int32_t y = rowBegin; y < rowEnd; ++y)
    {
        const uint32_t* inRow = in + static_cast<uint64_t>(y) * inPitch;
        float* outRow = out + static_cast<uint64_t>(y) * outPitch;
        for (int32_t x = 0; x < width; ++x)
            outRow[x] = range.Dequantize(static_cast<int32_t>(inRow[x]));
    }
}

// One group of consecutive rows. It only points at the shared CopyRows, so that object must live
// until the job has finished.
class CopySubregionJob final : public Platform::Job
{
public:
    void Execute(int32_t) override { CopyRowRange(*copy, rowBegin, rowEnd); }
    const CopyRows* copy = nullptr;
    int32_t rowBegin = 0;
    int32_t rowEnd = 0;
};
} // namespace

void JobContext::CopySubregion(Grid& destination, const HeightGrid& heights)
{
    const int32_t width = std::max(heights.grid.size.x, 0);
    const int32_t height = std::max(heights.grid.size.y, 0);
    // Lives on this stack frame and is read by every job; the Wait below has to come before this
    // method returns.
    const CopyRows copy{&destination, &heights, width};
    if (!multithreaded || width == 0 || height == 0)
    {
        CopyRowRange(copy, 0, height);
        return;
    }
    // The result tells whether a mark was really set. PopMark at the end runs only in that case,
    // so that the pushes and pops stay paired.
    const bool marked = scratch.PushMark(false);
    // One job per row is the upper limit, since each group holds at least one row.
    auto* jobs = scratch.AllocateArray<CopySubregionJob>(static_cast<uint64_t>(height), 8);
    if (!jobs)
    {
        // Without memory for jobs the copy still happens, just on the calling thread.
        CopyRowRange(copy, 0, height);
    }
    else
    {
        const Platform::JobDescriptor descriptor{"CopySubregionJob", 6ull << 32};
        int32_t count = 0;
        int32_t groupStart = 0;
        for (int32_t row = 0; row < height; ++row)
        {
            // Rows gather until a group reaches 32,768 cells. At width 1000 that takes 33 rows, so
            // 100 rows make three jobs and leave row 99 for this thread. A single row wider than
            // the limit forms its own group.
            if (static_cast<int64_t>(row + 1 - groupStart) * width < kCopyCellsPerJob)
                continue;
            CopySubregionJob* job = new (&jobs[count++]) CopySubregionJob();
            job->copy = &copy;
            job->rowBegin = groupStart;
            job->rowEnd = row + 1;
            Platform::JobManager::AddJob(job, &jobSet, descriptor);
            groupStart = row + 1;
        }
        // The short rest runs here while the workers convert the full groups.
        if (groupStart < height)
            CopyRowRange(copy, groupStart, height);
        Platform::JobManager::Wait(&jobSet); // "CopySubregionWait"
        // The jobs were made with placement new, so they are destroyed by hand, and only the count
        // that were constructed. This must follow the Wait, as workers use them until then.
        for (int32_t i = 0; i < count; ++i)
            jobs[i].~CopySubregionJob();
        scratch.Free(jobs);
    }
    if (marked)
        scratch.PopMark();
}

// ---- Material slots
namespace
{
struct SlotRows
{
    const Grid* ids;
    Grid* slots;
    const MaterialTables* tables;
};

// Replaces each material id with its slot number, stored from bit 16 upwards: slot 5 is written as
// 0x50000. An id found in no slot becomes slot 0, and an id held by several slots gets the lowest.
void SlotsOfRows(const void* parameters, int32_t rowBegin, int32_t rowEnd, int32_t)
{
    const SlotRows& work = *static_cast<const SlotRows*>(parameters);
    const uint32_t* in = work.ids->Cells();
    uint32_t* out = work.slots->Cells();
    if (!in || !out)
        return;
    const int32_t width = std::min(work.ids->size.x, work.slots->size.x);
    rowEnd = std::min(rowEnd, std::min(work.ids->size.y, work.slots->size.y));
    const uint32_t* ids = work.tables->materialIds;
    for (int32_t y = rowBegin; y < rowEnd; ++y)
    {
        uint32_t previous = 0;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t id = in[static_cast<uint64_t>(y) * work.ids->pitch + static_cast<uint32_t>(x)];
            uint32_t slot = previous;
            // Neighbouring cells often share a material, so the slot of the cell to the left is
            // tried before the search through the table. Restarting at 0 on each row keeps rows
            // independent of how they are split into bands.
            if (ids[slot] != id)
            {
                slot = 0;
                for (uint32_t s = 0; s < kMaterialSlots; ++s)
                    if (ids[s] == id)
                    {
                        slot = s;
                        break;
                    }
            }
            previous = slot;
            out[static_cast<uint64_t>(y) * work.slots->pitch + static_cast<uint32_t>(x)] = slot << 16;
        }
    }
}

struct VoteRows
{
    const Grid* source;
    Grid* destination;
};

constexpr Int2 kVoteNeighbours[6] = {{0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};

// Builds a level from the one twice as fine. Destination cell (x, y) sits on source cell (2x, 2y),
// which votes with weight 32, while each neighbour inside the grid votes with 16.
void VoteRowsOf(const void* parameters, int32_t rowBegin, int32_t rowEnd, int32_t)
{
    const VoteRows& work = *static_cast<const VoteRows*>(parameters);
    const Grid& source = *work.source;
    Grid& destination = *work.destination;
    const uint32_t* in = source.Cells();
    uint32_t* out = destination.Cells();
    if (!in || !out)
        return;
    const auto slotAt = [&](int32_t x, int32_t y) {
        const uint32_t value = in[static_cast<uint64_t>(y) * source.pitch + static_cast<uint32_t>(x)];
        // UsableSlot keeps the result below kMaterialSlots, which the index into weights relies
        // on: a stored 200 votes as slot 1.
        return MaterialTables::UsableSlot((value >> 16) & 0xFFu);
    };
    rowEnd = std::min(rowEnd, destination.size.y);
    for (int32_t y = rowBegin; y < rowEnd; ++y)
    {
        for (int32_t x = 0; x < destination.size.x; ++x)
        {
            const int32_t cx = 2 * x;
            const int32_t cy = 2 * y;
            uint32_t out0 = 0;
            // A destination cell with no source cell under it gets slot 0.
            if (cx < source.size.x && cy < source.size.y)
            {
                uint32_t weights[kMaterialSlots] = {};
                // The centre plus six neighbours at most. The same slot may appear more than once;
                // the total kept in weights is what counts.
                uint32_t order[7];
                uint32_t samples = 0;
                order[samples++] = slotAt(cx, cy);
                weights[order[0]] += 32;
                for (const Int2& n : kVoteNeighbours)
                {
                    const int32_t nx = cx + n.x;
                    const int32_t ny = cy + n.y;
                    if (nx < 0 || ny < 0 || nx >= source.size.x || ny >= source.size.y)
                        continue;
                    const uint32_t slot = slotAt(nx, ny);
                    weights[slot] += 16;
                    order[samples++] = slot;
                }
                // The slot whose weight first beats the best so far; ties keep the earlier one.
                uint32_t best = order[0];
                // Two equal neighbours only tie with a lone centre at 32, so the centre stays;
                // three of them reach 48 and win. If one neighbour shares the centre's slot, the
                // centre has 48 and a rival needs four.
                for (uint32_t i = 1; i < samples; ++i)
                    if (weights[order[i]] > weights[best])
                        best = order[i];
                out0 = best << 16;
            }
            out[static_cast<uint64_t>(y) * destination.pitch + static_cast<uint32_t>(x)] = out0;
        }
    }
}
} // namespace

// Despite its name this keeps the resolution: each cell of ids gives one cell of slots. It
// supplies the slot values that the voting levels start from.
void JobContext::MaterialIdDownsample(const Grid& ids, Grid& slots, const MaterialTables& tables)
{
    const SlotRows work{&ids, &slots, &tables};
    RowBandPlan plan;
    plan.rows = slots.size.y;
    plan.cells = static_cast<int64_t>(slots.size.x) * slots.size.y;
    plan.name = "MaterialIDDownsample";
    RunRowBands(*this, plan, &SlotsOfRows, &work);
}

// Level 0 is refused because it has no finer level to read. Level - 1 must be complete before this
// call, since the vote looks at neighbours across row and band borders.
void JobContext::MaterialIdDownsampleLevel(GridPyramid& slots, uint32_t level)
{
    if (level == 0 || level >= slots.levelCount)
        return;
    const VoteRows work{&slots.levels[level - 1], &slots.levels[level]};
    const Grid& destination = slots.levels[level];
    RowBandPlan plan;
    plan.rows = destination.size.y;
    plan.cells = static_cast<int64_t>(destination.size.x) * destination.size.y;
    plan.name = "MaterialIDDownsample";
    RunRowBands(*this, plan, &VoteRowsOf, &work);
}

namespace
{
// Whether every cell of the grid's extent holds the first cell's value.
bool IsUniform(const Grid& grid)
{
    const uint32_t* first = grid.Cells();
    const uint32_t value = first[0];
    for (int32_t x = 1; x < grid.size.x; ++x)
        if (first[x] != value)
            return false;
    // Only the visible width is compared, so whatever lies between the width and the pitch has no
    // influence.
    const size_t rowBytes = sizeof(uint32_t) * static_cast<size_t>(grid.size.x);
    for (int32_t y = 1; y < grid.size.y; ++y)
        if (std::memcmp(first, first + static_cast<uint64_t>(y) * grid.pitch, rowBytes) != 0)
            return false;
    return true;
}

// The walk over the core's sample points; cellAt(cx, cy) gives the bits of the height at a
// cell of the level-0 extent `size`.
template <typename CellAt> void SampleCore(HeightSamples& map, Int2 size, const Tile& tile, const CellAt& cellAt)
{
    // A core smaller than the map fills only its own part; samples beyond rows and columns keep
    // what they held.
    const int32_t rows = std::min(tile.core.Height() >> map.shift, map.values.size.y);
    const int32_t columns = std::min(tile.core.Width() >> map.shift, map.values.size.x);
    // Everything the loop reads but the samples is copied out first: the stores could
    // otherwise alias the matrix and the tile, which made every sample read them again.
    const ZhqMatrixRow m = map.matrix;
    const Float2 low = tile.coreWorld.low;
    const Float2 high = tile.coreWorld.high;
    const int32_t paddedX = tile.padded.x0, paddedY = tile.padded.y0;
    const int32_t lastX = size.x - 1, lastY = size.y - 1;
    const uint64_t outPitch = map.values.pitch;
    uint32_t* const out = map.values.Cells();
    for (int32_t i = 0; i < rows; ++i)
    {
        // The fraction starts at 0 and never reaches 1: with 64 rows the last is 63/64, so the far
        // edge of the core is not sampled. Zero rows skip the loop, and with it the division.
        const float fy = static_cast<float>(i) / static_cast<float>(rows);
        const float y = low.y + (high.y - low.y) * fy;
        // The same sums in the same order as per sample: y's products are the row's.
        const float yx = y * m.mRow1.x, yy = y * m.mRow1.y;
        uint32_t* const outRow = out + static_cast<uint64_t>(i) * outPitch;
        for (int32_t j = 0; j < columns; ++j)
        {
            const float fx = static_cast<float>(j) / static_cast<float>(columns);
            const float x = low.x + (high.x - low.x) * fx;
            // The matrix takes the world point to fractional hex coordinates. Its third coordinate
            // is not computed from the matrix but as -hx - hy, which keeps the sum at zero for
            // RoundHex.
            const float hx = x * m.mRow0.x + yx + m.mRow3.x;
            const float hy = x * m.mRow0.y + yy + m.mRow3.y;
            const HexCoord hex = RoundHex(hx, hy, -hx - hy);
            const int32_t localX = hex.q - paddedX;
            // Turns the axial row back into an offset row of the padded grid, the reverse of the
            // subtraction in CellToWorld. With paddedX = -4, paddedY = 0, q = 6 and r = 2, localX
            // is 10 and localY is 2 - 2 + 5 = 5.
            const int32_t localY = hex.r + (paddedX >> 1) + (localX >> 1) - paddedY;
            // A point mapped outside the tile reads the nearest cell rather than past the grid.
            const int32_t cx = std::clamp(localX, 0, lastX);
            const int32_t cy = std::clamp(localY, 0, lastY);
            outRow[j] = cellAt(cx, cy);
        }
    }
}
} // namespace

// Copies the stored bits unchanged, so level 0 must already hold float heights when this runs. An
// empty pyramid, or a map without memory, leaves the samples as they are.
void SampleHeights(const JobContext&, HeightSamples& map, const GridPyramid& heights, const Tile& tile)
{
    if (heights.levelCount == 0 || !map.values.Cells())
        return;
    const Grid& level0 = heights.levels[0];
    const uint32_t* in = level0.Cells();
    if (!in || level0.size.x <= 0 || level0.size.y <= 0)
        return;
    const uint64_t inPitch = level0.pitch;
    SampleCore(map, level0.size, tile, [in, inPitch](int32_t cx, int32_t cy) {
        return in[static_cast<uint64_t>(cy) * inPitch + static_cast<uint32_t>(cx)];
    });
}

// Converts each height as it is sampled, so CopySubregion need not have run first.
void SampleHeights(const JobContext&, HeightSamples& map, const HeightGrid& heights, const Tile& tile)
{
    const Grid& source = heights.grid;
    const uint32_t* in = source.Cells();
    if (!in || !map.values.Cells() || source.size.x <= 0 || source.size.y <= 0)
        return;
    // The range is read once, as the copy to level 0 reads it.
    HeightGrid range;
    range.minimum = heights.minimum;
    range.invScale = heights.invScale;
    const uint64_t inPitch = source.pitch;
    if (IsUniform(source))
    {
        // Every point reads the one height there is (a tile of level land): no point needs
        // its hex.
        const float height = range.Dequantize(static_cast<int32_t>(in[0]));
        uint32_t bits;
        std::memcpy(&bits, &height, sizeof bits);
        // These limits must stay the same as those in SampleCore, so that both paths fill the same
        // part of the map.
        const int32_t rows = std::min(tile.core.Height() >> map.shift, map.values.size.y);
        const int32_t columns = std::min(tile.core.Width() >> map.shift, map.values.size.x);
        for (int32_t i = 0; i < rows && columns > 0; ++i)
            std::fill_n(map.values.Cells() + static_cast<uint64_t>(i) * map.values.pitch, columns, bits);
        return;
    }
    SampleCore(map, source.size, tile, [in, inPitch, &range](int32_t cx, int32_t cy) {
        const float height =
            range.Dequantize(static_cast<int32_t>(in[static_cast<uint64_t>(cy) * inPitch + static_cast<uint32_t>(cx)]));
        uint32_t bits;
        std::memcpy(&bits, &height, sizeof bits);
        return bits;
    });
}
} // namespace Synthesis
