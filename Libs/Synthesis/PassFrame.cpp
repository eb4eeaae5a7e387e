/*
 * Cuts each tile's padded rectangle into fixed-size blocks at set-up, then runs a pass's block
 * function over one tile's blocks. TileBlockList::Build asks a predicate about the candidates and
 * stores the kept blocks in one array with a range per tile; RunBlockJobs finds that range by tile
 * index and passes it to RunBlockEntries, which runs the jobs and waits for them.
 * LayerPredicate::Test can serve as the predicate: it turns block corners into nearby hexes, asks
 * the hex-class tests and records the layers that matched in flagsB. The same word later decides
 * whether a worker or the calling thread runs the block.
 */
#include "Synthesis/PassFrame.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/JobContext.h"

#include "Platform/Jobs/JobManager.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Synthesis
{
namespace
{
constexpr PassClass kPassClasses[] = {
    {"FillIDPass", "OceanMask", nullptr, 0},
    {"PartitionMaskPass", "LandMask, IceMask", "PartitionMaskPass::HexMask", 32},
    {"ConstantHeightPass", "IceHeight", nullptr, 0},
    {"HeightFromHexGridPass", "ShallowsHeight, LandHeight", "HeightFromHexGridPassJob", 32},
    {"MountainHeightPass", "MountainsHeight", "MountainHeightJob", 32},
    {"RuleMaskPass", "FlatLandHeight", "PartitionMaskPass::HexMask", 64},
    {"IDFromMaskPass", "FinalIDPass", "IDFromMaskJob", 128},
    {"HillsPass", "Standard Hills", "HillsPassJob", 32},
    {"SandDunePass", "Desert Hills", "SandDunePassJob", 32},
    {"TransitionHeightBlendPass", "CoastlineBlend, IceShelfBlend", "TransitionHeightBlendJob", 32},
    {"RiverPass", "RiverHeights", "RiverPassJob", 32},
    {"ElementStampPass", "MountainElements, NaturalWonders, RiverSources", nullptr, 0},
};

// Holds pointers into the scratch memory and the entry array given to RunBlockEntries, so a job is
// valid only until that function has waited for it.
class BlockJob final : public Platform::Job
{
public:
    void Execute(int32_t workerIndex) override
    {
        // An index outside the thread range falls back to copy 0, which keeps the address below
        // inside the records. With four threads, worker 3 reads copy 3, while -1 and 4 both read
        // copy 0.
        const uint32_t thread = workerIndex >= 0 && static_cast<uint32_t>(workerIndex) < threadCount
                                    ? static_cast<uint32_t>(workerIndex)
                                    : 0;
        function(records + static_cast<size_t>(thread) * stride, *entry);
    }

    const BlockEntry* entry = nullptr;
    const uint8_t* records = nullptr;
    size_t stride = 0;
    uint32_t threadCount = 1;
    BlockFunction function = nullptr;
};

// The seven offsets of a hex and its neighbours.
constexpr int32_t kNeighbourhood[7][2] = {{0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}};
} // namespace

// The count follows from the array's size, so a new row is seen here and by FindPassClass with no
// other edit.
const PassClass* PassClasses(uint32_t& count)
{
    count = static_cast<uint32_t>(sizeof kPassClasses / sizeof kPassClasses[0]);
    return kPassClasses;
}

// Exact, case-sensitive match by linear scan; a null or unknown name gives null. The result points
// into the constant table, so callers must not free it.
const PassClass* FindPassClass(const char* name)
{
    for (const PassClass& pass : kPassClasses)
        if (name && std::strcmp(pass.name, name) == 0)
            return &pass;
    return nullptr;
}

// Two walks over the tiles: the first runs the predicate into temporary arrays and counts what it
// keeps, the second copies the kept blocks into persistent arrays of exactly that size. Both walks
// must visit candidates in the same order, because the running index is the one link between a
// block and its result. Old pointers are dropped here, so a list already built needs Release
// first.
bool TileBlockList::Build(const TileSet& tiles, Int2 blockSize, BlockPredicate predicate, void* user,
                          const AllocatorRef& persistent, const AllocatorRef& temporary)
{
    *this = TileBlockList();
    // Rejecting sizes of zero or less also protects the divisions in span. The list stays empty,
    // which is a success only when there are no tiles.
    if (blockSize.x <= 0 || blockSize.y <= 0 || !tiles.padded)
        return tiles.count == 0;
    const int32_t ox = tiles.paddedBounds.x0, oy = tiles.paddedBounds.y0;
    // Turns a cell interval into a half-open range of block indices. With origin 100 and size 32,
    // cells 100 to 170 give first 0 and last 2: two blocks reach cell 164 and the last six cells
    // get none.
    const auto span = [](int32_t from, int32_t to, int32_t origin, int32_t size, int32_t& first, int32_t& last) {
        first = (from - origin) / size;
        last = (to - origin) / size;
    };
    uint64_t candidates = 0;
    for (uint32_t t = 0; t < tiles.count; ++t)
    {
        int32_t c0, c1, r0, r1;
        span(tiles.padded[t].x0, tiles.padded[t].x1, ox, blockSize.x, c0, c1);
        span(tiles.padded[t].y0, tiles.padded[t].y1, oy, blockSize.y, r0, r1);
        // A tile narrower or lower than a block can have equal ends, and then adds nothing.
        if (c1 > c0 && r1 > r0)
            candidates += static_cast<uint64_t>(c1 - c0) * static_cast<uint64_t>(r1 - r0);
    }
    const bool marked = temporary.arena && temporary.PushMark(true);
    BlockEntry* scratch = candidates ? temporary.AllocateArray<BlockEntry>(candidates, 4) : nullptr;
    uint8_t* results = candidates ? temporary.AllocateArray<uint8_t>(candidates, 1) : nullptr;
    // No candidates is a valid outcome and needs no temporary arrays.
    bool built = !candidates || (scratch && results);
    uint64_t kept = 0, index = 0;
    for (uint32_t t = 0; t < tiles.count && built; ++t)
    {
        int32_t c0, c1, r0, r1;
        span(tiles.padded[t].x0, tiles.padded[t].x1, ox, blockSize.x, c0, c1);
        span(tiles.padded[t].y0, tiles.padded[t].y1, oy, blockSize.y, r0, r1);
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = c0; c < c1; ++c, ++index)
            {
                BlockEntry& entry = scratch[index];
                entry.rectangle = Rect{ox + c * blockSize.x, oy + r * blockSize.y, ox + c * blockSize.x + blockSize.x,
                                       oy + r * blockSize.y + blockSize.y};
                // Cleared before the predicate runs, so blocks kept without one have zero flags
                // and count as interior in RunBlockEntries.
                entry.flagsA = entry.flagsB = 0;
                // Stored as exactly 0 or 1 because the next line adds it to the count.
                results[index] = predicate ? (predicate(user, entry) ? 1 : 0) : 1;
                kept += results[index];
            }
    }
    if (built)
    {
        // Ranges are needed even when no block is kept: RunBlockJobs reads one for any valid tile
        // index.
        ranges = tiles.count ? persistent.AllocateArray<TileBlockRange>(tiles.count, 4) : nullptr;
        entries = kept ? persistent.AllocateArray<BlockEntry>(kept, 4) : nullptr;
        built = (!tiles.count || ranges) && (!kept || entries);
    }
    if (built)
    {
        // Set only once both arrays exist, so after a failure tileCount is 0 and RunBlockJobs does
        // nothing for any tile.
        tileCount = tiles.count;
        entryCount = static_cast<uint32_t>(kept);
        uint32_t written = 0;
        index = 0;
        for (uint32_t t = 0; t < tiles.count; ++t)
        {
            int32_t c0, c1, r0, r1;
            span(tiles.padded[t].x0, tiles.padded[t].x1, ox, blockSize.x, c0, c1);
            span(tiles.padded[t].y0, tiles.padded[t].y1, oy, blockSize.y, r0, r1);
            // A tile that keeps nothing still gets an empty range. If tile 0 keeps three blocks
            // and tile 1 none, the ranges are 0 to 3 and 3 to 3.
            ranges[t].first = written;
            const uint64_t here =
                c1 > c0 && r1 > r0 ? static_cast<uint64_t>(c1 - c0) * static_cast<uint64_t>(r1 - r0) : 0;
            // The index moves past rejected blocks too, which keeps it in step with the first
            // walk.
            for (uint64_t k = 0; k < here; ++k, ++index)
                if (results[index])
                    entries[written++] = scratch[index];
            ranges[t].end = written;
        }
    }
    temporary.Free(results);
    temporary.Free(scratch);
    if (marked)
        temporary.PopMark();
    // One of the two persistent arrays may have been allocated before the other failed.
    if (!built)
        Release(persistent);
    return built;
}

// The reset leaves tileCount at 0, so the list can be built again or passed to RunBlockJobs, which
// then has no work.
void TileBlockList::Release(const AllocatorRef& persistent)
{
    persistent.Free(ranges);
    persistent.Free(entries);
    *this = TileBlockList();
}

bool RunBlockJobs(JobContext& context, const Tile& tile, const TileBlockList& list, const char* subJobName,
                  BlockFunction function, const void* parameters, size_t parameterBytes, bool interiorOnCaller)
{
    // A tile beyond the list, as with an empty or released one, means no work and not a failure.
    if (tile.index >= list.tileCount)
        return true;
    const TileBlockRange range = list.ranges[tile.index];
    if (range.end <= range.first)
        return true; // no block: no job
    return RunBlockEntries(context, list.entries + range.first, range.end - range.first, subJobName, function,
                           parameters, parameterBytes, interiorOnCaller);
}

// Blocks may run at the same time and in any order when a job list is in use, so the function must
// not rely on another block's result. Entries and parameters have to stay alive only for the
// duration of the call.
bool RunBlockEntries(JobContext& context, const BlockEntry* entries, uint32_t count, const char* subJobName,
                     BlockFunction function, const void* parameters, size_t parameterBytes, bool interiorOnCaller)
{
    if (count == 0)
        return true;
    const TileBlockRange range{0, count};
    const AllocatorRef& scratch = context.scratch;
    const bool marked = scratch.arena && scratch.PushMark(true);
    const uint32_t threads = context.threadCount ? context.threadCount : 1;
    // Rounded up to a multiple of 16 so that each thread's copy keeps the alignment of the first:
    // 20 bytes give a stride of 32.
    const size_t stride = (parameterBytes + 15) / 16 * 16;
    // Without parameters the stride is 0, and 16 bytes per thread are requested so that the size
    // is never zero.
    uint8_t* records = scratch.AllocateArray<uint8_t>(static_cast<uint64_t>(stride ? stride : 16) * threads, 16);
    BlockJob* jobs = scratch.AllocateArray<BlockJob>(range.end - range.first, 16);
    const bool ready = records && jobs;
    if (ready)
    {
        // The copy is bytewise, so parameters must be trivially copyable, and whatever their
        // pointers refer to is shared between threads.
        for (uint32_t t = 0; t < threads; ++t)
            if (parameterBytes)
                std::memcpy(records + static_cast<size_t>(t) * stride, parameters, parameterBytes);
        const bool parallel = context.multithreaded && context.jobList != 0;
        const Platform::JobDescriptor descriptor{subJobName, 0x600000000ull};
        // With interiorOnCaller, phase 0 takes the boundary blocks and phase 1 the interior ones;
        // otherwise phase 0 takes all and phase 1 skips all. Either way an entry passes in exactly
        // one phase, so each slot is constructed once before the destructor loop.
        for (int phase = 0; phase < 2; ++phase)
        {
            for (uint32_t e = range.first; e < range.end; ++e)
            {
                const BlockEntry& entry = entries[e];
                const bool boundary = entry.flagsB != 0;
                // With interiorOnCaller the boundary blocks go first to the workers.
                if (interiorOnCaller && (phase == 0) != boundary)
                    continue;
                if (!interiorOnCaller && phase == 1)
                    continue;
                BlockJob* job = new (&jobs[e - range.first]) BlockJob();
                job->entry = &entry;
                job->records = records;
                job->stride = stride;
                job->threadCount = threads;
                job->function = function;
                // Blocks run in place when there is no job list, or when they are interior blocks
                // reserved for the caller. In the second case the caller uses the parameter copy
                // of its own worker index.
                if (parallel && !(interiorOnCaller && !boundary))
                    Platform::JobManager::PushJobOntoList(context.jobList, job, &context.jobSet, descriptor);
                else
                    job->Execute(parallel ? static_cast<int32_t>(context.workerIndex) : 0);
            }
            // Spawned before phase 1 so the workers can be busy with boundary blocks while the
            // caller does the interior.
            if (parallel && phase == 0)
                Platform::JobManager::SpawnList(context.jobList);
        }
        // Must come before the destructors and the release of scratch, since the jobs and
        // parameter copies live there.
        if (parallel)
            Platform::JobManager::Wait(&context.jobSet);
        for (uint32_t e = range.first; e < range.end; ++e)
            jobs[e - range.first].~BlockJob();
    }
    if (scratch.arena)
        scratch.arena->count = 0;
    if (marked)
        scratch.PopMark();
    return ready;
}

// Classes 3 and 5 give bits 0x28, which pass masks 0x08 and 0x20. One bit may satisfy both masks,
// and a zero mask fails every hex.
bool HexClassTest(const HexMap& map, const void* parameter, int32_t column, int32_t row)
{
    const HexMapCell* cell = map.At(column, row);
    if (!cell)
        return false;
    // Class indices outside 0 to 31 add no bit, which also avoids an undefined shift.
    const auto bit = [](int32_t index) { return index >= 0 && index < 32 ? 1u << index : 0u; };
    const uint32_t bits = bit(cell->secondaryClass) | bit(cell->primaryClass);
    const uint32_t* masks = static_cast<const uint32_t*>(parameter);
    return (bits & masks[0]) != 0 && (bits & masks[1]) != 0;
}

namespace
{
// Entries d and (d + 3) % 6 are opposite. The river tests rely on this to name a shared edge from
// the neighbour's side, so the order must match the bits of riverEdges.
constexpr int32_t kHexDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

uint32_t ClassBits(const HexMapCell& cell)
{
    const auto bit = [](int32_t index) { return index >= 0 && index < 32 ? 1u << index : 0u; };
    return bit(cell.secondaryClass) | bit(cell.primaryClass);
}

bool MeetsPair(uint32_t bits, const uint32_t* masks)
{
    return (bits & masks[0]) != 0 && (bits & masks[1]) != 0;
}

// The neighbour of a hex in direction d, or null off the map (the column wraps when the map does).
const HexMapCell* Neighbour(const HexMap& map, int32_t column, int32_t row, int d)
{
    // Steps are taken in slanted coordinates and converted back with the new row. Column 4, row 3
    // in direction 0 becomes q = 3, r = 4, which is column 5, row 4.
    const int32_t q = column - (row >> 1) + kHexDirections[d][0], r = row + kHexDirections[d][1];
    return map.At(q + (r >> 1), r);
}
} // namespace

// The class match and the river may come from different neighbours, or the river from the hex
// itself, so both are gathered across the loop.
bool HexClassNearRiverTest(const HexMap& map, const void* parameter, int32_t column, int32_t row)
{
    const HexMapCell* cell = map.At(column, row);
    const uint32_t* masks = static_cast<const uint32_t*>(parameter);
    if (!cell || !MeetsPair(ClassBits(*cell), masks))
        return false;
    bool classNear = false, river = cell->riverEdges != 0;
    for (int d = 0; d < 6; ++d)
    {
        const HexMapCell* other = Neighbour(map, column, row, d);
        if (!other)
            continue;
        classNear = classNear || MeetsPair(ClassBits(*other), masks + 2);
        // An edge in direction d is stored on the neighbour as the opposite bit: for d = 1 its bit
        // 4 is read.
        river = river || (other->riverEdges >> ((d + 3) % 6) & 1u) != 0;
        if (classNear && river)
            return true;
    }
    return false;
}

// Not the exact opposite of HexClassNearRiverTest: a hex with a river but no matching neighbour
// fails both. Neighbours off the map do not disqualify a hex.
bool HexClassAwayFromRiverTest(const HexMap& map, const void* parameter, int32_t column, int32_t row)
{
    const HexMapCell* cell = map.At(column, row);
    const uint32_t* masks = static_cast<const uint32_t*>(parameter);
    if (!cell || !MeetsPair(ClassBits(*cell), masks) || cell->riverEdges != 0)
        return false;
    for (int d = 0; d < 6; ++d)
    {
        const HexMapCell* other = Neighbour(map, column, row, d);
        if (other && (MeetsPair(ClassBits(*other), masks + 2) || (other->riverEdges >> ((d + 3) % 6) & 1u) != 0))
            return false;
    }
    return true;
}

// The user pointer must be a LayerPredicate. Hexes near the four corners are collected first
// without duplicates, then each layer's test runs on them.
bool LayerPredicate::Test(void* self, BlockEntry& entry)
{
    const LayerPredicate& layers = *static_cast<const LayerPredicate*>(self);
    if (!layers.map)
        return false;
    const Rect& r = entry.rectangle;
    const int32_t corners[4][2] = {{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y0}, {r.x1, r.y1}};
    // Four corners times seven offsets is 28, so the array can hold every candidate.
    int32_t kept[28][2];
    uint32_t keptCount = 0;
    const ZhqMatrixRow& m = layers.cellToHex;
    for (const auto& corner : corners)
    {
        const float x = static_cast<float>(corner[0]);
        // Cell rows are offset by half the column, and this removes the offset: corner (6, 10)
        // becomes x = 6, y = 7, z = -13.
        const float y = static_cast<float>(corner[1] - (corner[0] >> 1));
        const float z = -x - y;
        const float u = x * m.mRow0.x + y * m.mRow1.x + z * m.mRow2.x + m.mRow3.x;
        const float v = x * m.mRow0.y + y * m.mRow1.y + z * m.mRow2.y + m.mRow3.y;
        const HexCoord hex = RoundHex(u, v, -u - v);
        for (const auto& offset : kNeighbourhood)
        {
            const int32_t q = hex.q + offset[0], rr = hex.r + offset[1];
            const float dq = std::fabs(static_cast<float>(q) - u), dr = std::fabs(static_cast<float>(rr) - v);
            const float ds = std::fabs(static_cast<float>(q + rr) - (u + v));
            // The three differences sum to zero before taking magnitudes, so the smallest pair sum
            // equals the largest magnitude, the hex distance. Differences 0.5, 0.25 and 0.75 give
            // 0.75.
            const float distance = std::fmin(dq + dr, std::fmin(dr + ds, dq + ds));
            if (!(distance < 1.5f))
                continue;
            const int32_t column = q + (rr >> 1), row = rr;
            if (!layers.map->At(column, row))
                continue;
            // Corners of one block often share hexes; skipping repeats saves running the layer
            // tests again.
            bool seen = false;
            for (uint32_t k = 0; k < keptCount && !seen; ++k)
                seen = kept[k][0] == column && kept[k][1] == row;
            if (!seen && keptCount < 28)
            {
                kept[keptCount][0] = column;
                kept[keptCount][1] = row;
                ++keptCount;
            }
        }
    }
    entry.flagsA = entry.flagsB = 0;
    for (uint32_t k = 0; k < keptCount; ++k)
        for (uint32_t l = 0; l < layers.layerCount && l < kMaxLayers; ++l)
            if (layers.predicates[l] && layers.predicates[l](*layers.map, layers.parameters[l], kept[k][0], kept[k][1]))
                entry.flagsB |= 1u << l;
    // With layers 0 and 2 matched, flagsB is 5 and flagsA is 1. A block kept by this predicate
    // therefore has non-zero flagsB and counts as a boundary block.
    entry.flagsA = entry.flagsB ? 1u : 0u;
    return entry.flagsA != 0;
}
} // namespace Synthesis
