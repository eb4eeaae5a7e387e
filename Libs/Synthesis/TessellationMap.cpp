/*
 * Fills a tessellation map in which every grid cell holds two lattice triangles, with a 4-bit code
 * each: bits 0-3 for triangle 0, bits 4-7 for triangle 1, and 0 for unset. The base step marks
 * triangles around vertices where the heights bend or touch a height band, and material borders
 * add more marks. Completion spreads a mark over its group of four sibling triangles, and
 * derivation turns one level's codes into those of the next coarser level. Levels are derived from
 * fine to coarse, since each step reads what the last one wrote. Codes only gain bits, through
 * atomic updates, so jobs may write to shared cells.
 */
#include "Synthesis/TessellationMap.h"

#include "Synthesis/JobContext.h"
#include "Synthesis/RowBands.h"
#include "Synthesis/TileExport.h"

#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

namespace Synthesis
{
namespace
{
// Names one triangle relative to a vertex: the cell at (x + dx, y + dy) and which of its two
// triangles, 0 or 1.
struct LatticeTriangle
{
    int32_t dx;
    int32_t dy;
    uint32_t triangle;
};
// The six triangles around vertex (x, y), by column parity.
constexpr LatticeTriangle kAroundVertex[2][6] = {
    {{0, 0, 0}, {0, -1, 1}, {0, -1, 0}, {-1, -1, 0}, {-1, -1, 1}, {-1, 0, 0}},
    {{0, 0, 1}, {0, 0, 0}, {0, -1, 1}, {-1, -1, 1}, {-1, 0, 0}, {-1, 0, 1}},
};
// Neighbours for the flatness steps (column, row offsets) by column parity, and the plane
// direction each lies in.
constexpr Int2 kFlatNeighbours[2][6] = {
    {{0, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}},
    {{0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, 0}, {1, 1}},
};
// Counterclockwise order matters: IsFlat crosses entry k with entry k + 1, and this order gives
// each normal the same positive z of 0.866.
constexpr float kPlaneDirections[6][2] = {{1.0f, 0.0f},  {0.5f, 0.866f},   {-0.5f, 0.866f},
                                          {-1.0f, 0.0f}, {-0.5f, -0.866f}, {0.5f, -0.866f}};

// Does no bounds check, so callers test Inside first. Rows are pitch cells apart, which need not
// equal size.x.
inline uint32_t* CellAt(const Grid& grid, int32_t x, int32_t y)
{
    return grid.Cells() + static_cast<uint64_t>(y) * grid.pitch + static_cast<uint32_t>(x);
}

inline bool Inside(const Grid& grid, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < grid.size.x && y < grid.size.y;
}

// Sets a triangle's code to `code` when it is 0. Other jobs may set the other triangle of
// the same cell at the same time: the word is updated by compare-exchange.
void SetCodeIfZero(const Grid& grid, int32_t x, int32_t y, uint32_t triangle, uint32_t code)
{
    std::atomic_ref<uint32_t> word(*CellAt(grid, x, y));
    const uint32_t shift = triangle ? 4u : 0u;
    // A failed exchange reloads value, so the loop looks at the nibble again and stops if another
    // job has set it. Setting code 7 for triangle 1 in a word of 0x07 gives 0x77; the other bits
    // of the word are kept.
    uint32_t value = word.load(std::memory_order_relaxed);
    while (((value >> shift) & 0xFu) == 0)
    {
        if (word.compare_exchange_weak(value, value | (code << shift), std::memory_order_relaxed))
            return;
    }
}

// Merges bits into whatever the cell holds, unlike SetCodeIfZero: a triangle with code 1 that
// receives 7 ends as 7.
void OrCode(const Grid& grid, int32_t x, int32_t y, uint32_t bits)
{
    std::atomic_ref<uint32_t>(*CellAt(grid, x, y)).fetch_or(bits, std::memory_order_relaxed);
}

inline uint32_t LoadCell(const Grid& grid, int32_t x, int32_t y)
{
    return std::atomic_ref<uint32_t>(*CellAt(grid, x, y)).load(std::memory_order_relaxed);
}

// A height that is not a number counts as 0, so no comparison below is taken on a NaN.
inline float HeightAt(const Grid& heights, int32_t x, int32_t y)
{
    const float h = heights.Floats()[static_cast<uint64_t>(y) * heights.pitch + static_cast<uint32_t>(x)];
    // Infinities become 0 here as well, so the differences taken later stay free of inf - inf.
    return std::isfinite(h) ? h : 0.0f;
}
} // namespace

float SlopeThreshold(float cosThreshold)
{
    float low = 0.0f;
    float high = 100.0f;
    const float a2 = cosThreshold * cosThreshold;
    for (int i = 0; i < 20; ++i)
    {
        const float s = 0.5f * (low + high);
        const float m = 1.133956f * s * s;
        const float o = 0.749956f - m;
        // Squaring avoids a root but loses the sign, so it is put back: past a right angle o is
        // negative and must compare as smaller.
        const float signedSquare = (o < 0.0f ? -1.0f : 1.0f) * o * o;
        if (signedSquare > a2 * (m + 0.749956f) * (m + 0.749956f))
            low = s;
        else
            high = s;
    }
    // Twenty halvings shrink the interval to 100 / 2^20, about 0.0001; the upper end is returned,
    // so the result is never 0.
    return high;
}

// Builds the normals of the six triangles fanned around a vertex and demands that every pair of
// them, not just adjacent ones, lies within the angle given by cosThreshold. The deltas are
// heights relative to the centre, in units of the distance between neighbouring vertices, and
// follow the order of kPlaneDirections.
bool IsFlat(const float (&deltas)[6], float cosThreshold)
{
    float normals[6][3];
    for (int k = 0; k < 6; ++k)
    {
        const int n = (k + 1) % 6;
        const float ax = kPlaneDirections[k][0], ay = kPlaneDirections[k][1], az = deltas[k];
        const float bx = kPlaneDirections[n][0], by = kPlaneDirections[n][1], bz = deltas[n];
        normals[k][0] = ay * bz - az * by;
        normals[k][1] = az * bx - ax * bz;
        normals[k][2] = ax * by - ay * bx;
    }
    for (int i = 1; i < 6; ++i)
    {
        const float li =
            std::sqrt(normals[i][0] * normals[i][0] + normals[i][1] * normals[i][1] + normals[i][2] * normals[i][2]);
        for (int j = 0; j < i; ++j)
        {
            const float lj = std::sqrt(normals[j][0] * normals[j][0] + normals[j][1] * normals[j][1] +
                                       normals[j][2] * normals[j][2]);
            const float dot =
                normals[i][0] * normals[j][0] + normals[i][1] * normals[j][1] + normals[i][2] * normals[j][2];
            // Multiplying by both lengths avoids a division. The negated comparison also makes a
            // NaN count as not flat.
            if (!(dot >= cosThreshold * li * lj))
                return false;
        }
    }
    return true;
}

// Sets one of the six triangles around a vertex to code 7 and leaves a code already there alone. A
// k of 6 or more, a map without cells and triangles beyond the border are ignored, so border
// vertices need no special handling.
void MarkVertexTriangle(Grid& map, int32_t x, int32_t y, uint32_t k)
{
    if (k >= 6 || !map.Cells())
        return;
    const LatticeTriangle& t = kAroundVertex[x & 1][k];
    const int32_t cx = x + t.dx;
    const int32_t cy = y + t.dy;
    if (Inside(map, cx, cy))
        SetCodeIfZero(map, cx, cy, t.triangle, 7);
}

void MarkVertex(Grid& map, int32_t x, int32_t y)
{
    for (uint32_t k = 0; k < 6; ++k)
        MarkVertexTriangle(map, x, y, k);
}

// ---- Base level
namespace
{
struct FlatnessParams
{
    float cosThreshold;
    float slopeThreshold;
    float bandLow;
    float bandHigh;
    const Grid* heights;
    Grid* map;
};

// Handles a band of vertex rows. Marking a vertex also touches cells in the row above, which may
// belong to another band, so the writes have to stay atomic.
void MarkBaseRows(const void* parameters, int32_t rowBegin, int32_t rowEnd, int32_t)
{
    const FlatnessParams& p = *static_cast<const FlatnessParams*>(parameters);
    const Grid& heights = *p.heights;
    const int32_t width = std::min(heights.size.x, p.map->size.x);
    // The height grid and the map may differ in size; only vertices present in both are visited.
    rowEnd = std::min(rowEnd, std::min(heights.size.y, p.map->size.y));
    for (int32_t y = rowBegin; y < rowEnd; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const float h = HeightAt(heights, x, y);
            float deltas[6];
            float low = h;
            float high = h;
            for (int k = 0; k < 6; ++k)
            {
                const Int2 n = kFlatNeighbours[x & 1][k];
                const int32_t nx = x + n.x;
                const int32_t ny = y + n.y;
                // A neighbour off the grid takes the centre's height, so its delta is 0 and the
                // border adds no slope of its own.
                const float value = Inside(heights, nx, ny) ? HeightAt(heights, nx, ny) : h;
                deltas[k] = value - h;
                // std::min and std::max as they compare, on values: their references kept the
                // two in memory, checked on every access by the sanitizer build.
                low = value < low ? value : low;
                high = high < value ? value : high;
            }
            // True when the range from low to high overlaps the open band. With a band of 10 to
            // 12, heights 9 to 11 are forced and 12 to 15 are not; level ground at 11 is forced
            // too, however flat.
            const bool forced = low < p.bandHigh && high > p.bandLow;
            if (forced)
            {
                MarkVertex(*p.map, x, y);
                continue;
            }
            // A cheap way out before the six normals and fifteen pair tests of IsFlat; the range
            // includes the centre vertex itself.
            if (high - low <= p.slopeThreshold)
                continue;
            if (!IsFlat(deltas, p.cosThreshold))
                MarkVertex(*p.map, x, y);
        }
    }
}
} // namespace

void JobContext::TessMapBaseLevel(const CellRegionList&, float cosThreshold, float bandLow, float bandHigh,
                                  JobData& data, uint32_t level)
{
    if (level >= data.pyramid0.levelCount || level >= data.pyramid1.levelCount)
        return;
    Grid& heights = data.pyramid0.levels[level];
    Grid& map = data.pyramid1.levels[level];
    if (!heights.Floats() || !map.Cells())
        return;
    // One record serves every band: it is only read.
    const FlatnessParams params{cosThreshold, SlopeThreshold(cosThreshold), bandLow, bandHigh, &heights, &map};
    RowBandPlan plan;
    plan.rows = map.size.y;
    plan.cells = static_cast<int64_t>(map.size.x) * map.size.y;
    plan.name = "TessMapBaseLevel_Init";
    // The bands read params through a pointer to this stack frame, so they must be finished when
    // this call returns.
    RunRowBands(*this, plan, &MarkBaseRows, &params);
}

// ---- Children of coarse triangles
namespace
{
// One of the four fine triangles that make up a coarse one. For coarse column 1, row 0, triangle
// 1, the child {0, 2, 0} is triangle 0 of fine cell (2, 2). The eight children of a coarse cell
// belong to no other cell, but they can reach into the fine rows of the next coarse row and share
// a word there.
struct Child
{
    int32_t dx; // fine column = 2m + dx
    int32_t dy; // fine row = 2i + dy
    uint32_t triangle;
};
// [coarse column parity][coarse triangle][child]
constexpr Child kChildren[2][2][4] = {
    {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 1}}, {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {1, 2, 0}}},
    {{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}}, {{0, 1, 0}, {0, 1, 1}, {0, 2, 0}, {1, 1, 1}}},
};

struct CompleteParams
{
    Grid* fine;
    int32_t coarseWidth;
};

// Makes each sibling group all or nothing: one nonzero code among the four gives the unset
// siblings code 7. Groups share no triangle, so filling one cannot change the test of another.
void CompleteRows(const void* parameters, int32_t rowBegin, int32_t rowEnd, int32_t)
{
    const CompleteParams& p = *static_cast<const CompleteParams*>(parameters);
    const Grid& fine = *p.fine;
    for (int32_t i = rowBegin; i < rowEnd; ++i)
        for (int32_t m = 0; m < p.coarseWidth; ++m)
            for (uint32_t t = 0; t < 2; ++t)
            {
                const Child* children = kChildren[m & 1][t];
                bool any = false;
                for (int c = 0; c < 4 && !any; ++c)
                {
                    const int32_t x = 2 * m + children[c].dx;
                    const int32_t y = 2 * i + children[c].dy;
                    // Children outside the fine grid neither trigger a fill nor receive one.
                    if (Inside(fine, x, y))
                        any = ((LoadCell(fine, x, y) >> (children[c].triangle ? 4 : 0)) & 0xFu) != 0;
                }
                if (!any)
                    continue;
                for (int c = 0; c < 4; ++c)
                {
                    const int32_t x = 2 * m + children[c].dx;
                    const int32_t y = 2 * i + children[c].dy;
                    if (Inside(fine, x, y))
                        SetCodeIfZero(fine, x, y, children[c].triangle, 7);
                }
            }
}
} // namespace

void JobContext::TessMapComplete(const CellRegionList&, uint32_t level, GridPyramid& map)
{
    if (level >= map.levelCount || !map.levels[level].Cells())
        return;
    Grid& fine = map.levels[level];
    const CompleteParams params{&fine, fine.size.x / 2};
    RowBandPlan plan;
    plan.rows = fine.size.y / 2;
    plan.cells = static_cast<int64_t>(fine.size.x / 2) * (fine.size.y / 2);
    plan.name = "TessMapComplete";
    plan.onCallerInOrder = true; // bands one after another
    RunRowBands(*this, plan, &CompleteRows, &params);
}

// ---- Deriving a coarser level
namespace
{
constexpr int32_t kDeriveBlock = 22;

// A fine cell to test, as an offset from (2m, 2i). The order is fixed: entry 0 is the centre, and
// entries 1 to 3 supply the code bits 1, 2 and 4.
struct Probe
{
    int32_t dx;
    int32_t dy;
};
// [coarse column parity][triangle]: centre, then edges A, B, C (fine offsets from (2m, 2i)).
constexpr Probe kDeriveProbes[2][2][4] = {
    {{{0, 0}, {-1, 0}, {1, -1}, {1, 1}}, {{1, 1}, {2, 1}, {0, 2}, {0, 1}}},
    {{{1, 0}, {2, 0}, {0, 1}, {0, 0}}, {{0, 1}, {-1, 1}, {1, 0}, {1, 2}}},
};

struct DeriveParams
{
    const uint8_t* snapshot; // the fine level's low bytes before the step
    Int2 fineSize;
    Grid* fine;
    Grid* coarse;
    bool last;
};

// Derives one block of coarse cells, with x1 and y1 exclusive. It reads only the snapshot but
// writes to both live levels, also into fine cells that a neighbouring block may be writing.
class DeriveJob final : public Platform::Job
{
public:
    void Execute(int32_t) override;
    const DeriveParams* params = nullptr;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // coarse block
};

// Tells whether a fine cell had a code in either of its triangles before the step; cells off the
// grid count as empty.
inline bool Passes(const DeriveParams& p, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= p.fineSize.x || y >= p.fineSize.y)
        return false;
    // The snapshot is packed by fineSize.x, not by the grid's pitch.
    return p.snapshot[static_cast<uint64_t>(y) * static_cast<uint32_t>(p.fineSize.x) + static_cast<uint32_t>(x)] != 0;
}

void DeriveJob::Execute(int32_t)
{
    const DeriveParams& p = *params;
    // A block whose fine cells (with a margin of two) are all empty is whole at the last level.
    bool empty = true;
    // Probe offsets run from -1 to 2, so this margin covers every cell the full loop would test.
    // An empty block therefore gets the same codes as it would there: 0, or 7 for both triangles
    // at the last level.
    for (int32_t y = 2 * y0 - 2; y < 2 * y1 + 2 && empty; ++y)
        for (int32_t x = 2 * x0 - 2; x < 2 * x1 + 2 && empty; ++x)
            empty = !Passes(p, x, y);
    if (empty)
    {
        if (p.last)
            for (int32_t i = y0; i < y1; ++i)
                for (int32_t m = x0; m < x1; ++m)
                    OrCode(*p.coarse, m, i, 0x77);
        return;
    }
    for (int32_t i = y0; i < y1; ++i)
        for (int32_t m = x0; m < x1; ++m)
        {
            uint32_t bits = 0;
            for (uint32_t t = 0; t < 2; ++t)
            {
                const Probe* probe = kDeriveProbes[m & 1][t];
                const auto test = [&](int n) { return Passes(p, 2 * m + probe[n].dx, 2 * i + probe[n].dy); };
                uint32_t code;
                // A set centre gives code 8 whatever the edges hold, so they are not probed.
                if (test(0))
                {
                    code = 8;
                }
                else
                {
                    // With all three edges set, a partial code would be 7, the value used for a
                    // whole triangle. The triangle takes code 8 instead, and its children are
                    // filled in to stand for it.
                    const bool a = test(1), b = test(2), c = test(3);
                    if (a && b && c)
                    {
                        code = 8;
                        // The triangle's children are set in full at the fine level.
                        const Child* children = kChildren[m & 1][t];
                        for (int k = 0; k < 4; ++k)
                        {
                            const int32_t x = 2 * m + children[k].dx;
                            const int32_t y = 2 * i + children[k].dy;
                            // ORing raises a partial child code to 7, where SetCodeIfZero would
                            // leave it as it is.
                            if (Inside(*p.fine, x, y))
                                OrCode(*p.fine, x, y, children[k].triangle ? 0x70u : 0x07u);
                        }
                    }
                    else
                    {
                        // Records which edges border set cells: A and C alone give 1 + 4 = 5. With
                        // no edge set the code stays 0, except at the last level, where no coarser
                        // level follows to cover the triangle.
                        code = (a ? 1u : 0u) | (b ? 2u : 0u) | (c ? 4u : 0u);
                        if (code == 0 && p.last)
                            code = 7;
                    }
                }
                bits |= code << (t ? 4 : 0);
            }
            if (bits)
                OrCode(*p.coarse, m, i, bits);
        }
}
} // namespace

// Derives the codes of level from level - 1 and also adds to level - 1 where children have to be
// filled in. The new codes are merged with those already in the coarse level.
void JobContext::TessMapDerive(const CellRegionList&, uint32_t level, uint32_t lastLevel, GridPyramid& map)
{
    if (level == 0 || level >= map.levelCount)
        return;
    Grid& fine = map.levels[level - 1];
    Grid& coarse = map.levels[level];
    if (!fine.Cells() || !coarse.Cells() || coarse.size.x <= 0 || coarse.size.y <= 0)
        return;
    // Every block tests the fine level as it was before the step: the children other blocks
    // set meanwhile must not change what this block sees (the result stays the same on any
    // number of threads).
    const uint64_t fineCells =
        static_cast<uint64_t>(std::max(fine.size.x, 0)) * static_cast<uint64_t>(std::max(fine.size.y, 0));
    std::vector<uint8_t> snapshot(fineCells);
    for (int32_t y = 0; y < fine.size.y; ++y)
        for (int32_t x = 0; x < fine.size.x; ++x)
            snapshot[static_cast<uint64_t>(y) * static_cast<uint32_t>(fine.size.x) + static_cast<uint32_t>(x)] =
                static_cast<uint8_t>(LoadCell(fine, x, y) & 0xFFu);
    const DeriveParams params{snapshot.data(), fine.size, &fine, &coarse, level == lastLevel};
    // Rounds up so that a partial block covers the remainder: 50 columns give 3 blocks, the last
    // one spanning columns 44 to 49.
    const int32_t columns = (coarse.size.x + kDeriveBlock - 1) / kDeriveBlock;
    const int32_t rows = (coarse.size.y + kDeriveBlock - 1) / kDeriveBlock;
    const uint32_t count = static_cast<uint32_t>(columns * rows);
    const bool marked = scratch.PushMark(false);
    auto* jobs = scratch.AllocateArray<DeriveJob>(count, 8);
    std::vector<DeriveJob> fallback;
    // If the scratch allocator has no room, the jobs live in a vector instead. Later steps compare
    // jobs with fallback.data() to tell the two cases apart.
    if (!jobs)
    {
        fallback.resize(count);
        jobs = fallback.data();
    }
    std::vector<Platform::Job*> list(count);
    uint32_t n = 0;
    for (int32_t by = 0; by < rows; ++by)
        for (int32_t bx = 0; bx < columns; ++bx)
        {
            // Scratch memory is raw and needs placement new, while resize has already constructed
            // the vector's elements.
            DeriveJob* job = jobs == fallback.data() ? &jobs[n] : new (&jobs[n]) DeriveJob();
            job->params = &params;
            job->x0 = bx * kDeriveBlock;
            job->y0 = by * kDeriveBlock;
            job->x1 = std::min(coarse.size.x, job->x0 + kDeriveBlock);
            job->y1 = std::min(coarse.size.y, job->y0 + kDeriveBlock);
            list[n++] = job;
        }
    // The jobs point to params and, through it, to the snapshot, both local, so all of them must
    // be done before the cleanup below.
    RunSubJobs(list.data(), n, "TessMapBaseLevel_Init");
    // Only scratch jobs are destroyed and freed by hand, and that happens before the mark is
    // popped; the vector cleans up after itself.
    if (jobs != fallback.data())
    {
        for (uint32_t i = 0; i < n; ++i)
            jobs[i].~DeriveJob();
        scratch.Free(jobs);
    }
    if (marked)
        scratch.PopMark();
}

// ---- Material borders
namespace
{
// The index k is also passed to MarkVertexTriangle, so this order is tied to kAroundVertex. It is
// not the order of kFlatNeighbours.
constexpr Int2 kAxialNeighbours[6] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
}

// Compares each cell's material slot with those of its six neighbours and marks triangle k where
// they differ, once the level reaches the limit of the deciding material. Each border is met from
// both sides, and each side marks a triangle around its own vertex.
void MarkMaterialBorders(JobContext&, const MaterialTables& tables, const CellRegionList&, uint32_t level,
                         GridPyramid& map)
{
    if (level >= map.levelCount || !map.levels[level].Cells())
        return;
    Grid& grid = map.levels[level];
    // The slots (bits 16-23) once: the marks below change only the triangle codes (bits 0-7),
    // and each cell's slot is read again by its six neighbours.
    const int32_t columns = grid.size.x, rows = grid.size.y;
    std::vector<uint8_t> slots(static_cast<size_t>(std::max(columns, 0)) * static_cast<size_t>(std::max(rows, 0)));
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            slots[static_cast<size_t>(y) * columns + x] =
                static_cast<uint8_t>(MaterialTables::UsableSlot((LoadCell(grid, x, y) >> 16) & 0xFFu));
    const auto slotAt = [&slots, columns](int32_t x, int32_t y) { return uint32_t(slots[size_t(y) * columns + x]); };
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
        {
            const uint32_t s = slotAt(x, y);
            // Axial steps are the same for even and odd columns, so the row is converted to axial
            // and back. For cell (3, 4), r is 3, and the step (1, -1) leads to column 4, row 3 - 1
            // + 2 = 4.
            const int32_t r = y - (x >> 1);
            for (uint32_t k = 0; k < 6; ++k)
            {
                const int32_t nx = x + kAxialNeighbours[k].x;
                const int32_t ny = r + kAxialNeighbours[k].y + (nx >> 1);
                if (nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                    continue;
                const uint32_t t = slotAt(nx, ny);
                if (t == s)
                    continue;
                // The material with the lower priority value sets the limit, and a tie takes the
                // neighbour's. With priorities 2 and 5 and maxLevel 3 and 1, the limit is 3, so
                // levels 0 to 2 get no mark from this pair.
                const uint32_t limit =
                    tables.priority[s] < tables.priority[t] ? tables.maxLevel[s] : tables.maxLevel[t];
                if (level >= limit)
                    MarkVertexTriangle(grid, x, y, k);
            }
        }
}
} // namespace Synthesis
