/*
 * Runs the whole synthesis: checks the settings, builds the tile set, lets the passes prepare
 * shared data, then processes tiles through up to four job slots. Each slot owns its grids and
 * scratch memory, while the tile counter, the global data and the pass objects are shared. Passes
 * run in list order on the same tile data, so a later pass sees what earlier ones wrote. Teardown
 * undoes the stages from the inside out, and it also covers slots that were only partly set up.
 */
#include "Synthesis/Pipeline.h"

#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"

#include "Platform/Jobs/JobManager.h"
#include "Platform/Time.h"

#include <cmath>

namespace Synthesis
{
namespace
{
const char* NameOf(const MapPass& pass)
{
    return pass.name ? pass.name : "UNKNOWN";
}

// Zero becomes 1 and 9 becomes 4. The upper bound matches the slot arrays in SynthesizeTerrain and
// the four time counters that ProcessTileWithPasses indexes.
uint32_t JobCountOf(const Settings& settings)
{
    return settings.jobCount < 1 ? 1u : (settings.jobCount > 4 ? 4u : settings.jobCount);
}

// A mark that is popped only when it was pushed, so a refused push never pops the mark of
// the caller below it.
struct Mark
{
    const AllocatorRef* reference = nullptr;
    bool pushed = false;
    void Push(const AllocatorRef& on)
    {
        // Only the address is kept, so the reference must outlive the mark. One without an arena
        // counts as not pushed, and Pop then does nothing.
        reference = &on;
        pushed = on.arena && on.PushMark(true);
    }
    void Pop()
    {
        if (pushed)
            reference->PopMark();
        pushed = false;
    }
};

bool SetupGlobalData(GlobalData& global, const Tiling& tiling, const Settings& settings, const AllocatorRef& main)
{
    if (!global.tiles.Build(tiling, settings.CellToWorld(), main))
        return false;
    global.tiling = tiling;
    // Depth 0 still needs one level, the full-size one. The settings are kept by pointer and must
    // stay alive as long as the global data.
    global.levelCount = static_cast<uint32_t>(settings.depth) + 1;
    global.settings = &settings;
    return true;
}

// Two sweeps, so that SetupGlobalPost of any pass runs after SetupGlobal of all of them. Each call
// gets its own mark on the temporary allocator: what a pass must keep between the two calls, or
// for the tiles, belongs in main.
void SetupGlobalPasses(const Input& input, JobContext& context, const MapPassList& passes, const AllocatorRef& main,
                       const AllocatorRef& temporary, LogLines& log)
{
    Platform::Timer timer;
    timer.Start();
    for (uint32_t i = 0; i < passes.count; ++i)
    {
        MapPass& pass = *passes.passes[i];
        Mark mark;
        mark.Push(temporary);
        const double before = Platform::GetSeconds() - timer.m_dStartSeconds;
        const float memoryBefore = main.MegabytesInUse();
        // The log pointer is valid through both setup calls and is cleared after the second, so
        // ProcessTile must not count on it.
        pass.log = &log;
        pass.SetupGlobal(input, context, main, temporary);
        // Cleared for each run, since the tile jobs only add to these counters.
        for (double& seconds : pass.buildSeconds)
            seconds = 0.0;
        const double took = Platform::GetSeconds() - timer.m_dStartSeconds - before;
        log.AddFormatted("Map Pass %d: %s (%.4f MB, %.2fs)\n", static_cast<int>(i), NameOf(pass),
                         static_cast<double>(main.MegabytesInUse() - memoryBefore), took);
        mark.Pop();
    }
    for (uint32_t i = 0; i < passes.count; ++i)
    {
        MapPass& pass = *passes.passes[i];
        Mark mark;
        mark.Push(temporary);
        pass.SetupGlobalPost(input, context, main, temporary);
        pass.log = nullptr;
        mark.Pop();
    }
}

void ReleasePasses(const MapPassList& passes, const AllocatorRef& main, LogLines& log)
{
    for (uint32_t i = 0; i < passes.count; ++i)
    {
        MapPass& pass = *passes.passes[i];
        // Adds up the time of all slots, so with parallel jobs it can exceed the elapsed time:
        // four slots busy for 2 s each report 8 s.
        float total = 0.0f;
        for (double seconds : pass.buildSeconds)
            total += static_cast<float>(seconds);
        log.AddFormatted("Map Pass %d: %s (%.2fs Build Time)\n", static_cast<int>(i), NameOf(pass),
                         static_cast<double>(total));
        pass.Release(main, &log);
    }
}

// Records which pushes on the slot's arena succeeded, so that a setup that stopped halfway is
// undone exactly as far as it got.
struct SlotMarks
{
    bool setup = false;
    bool context = false;
};

void ReleaseJobData(TileJob& slot, SlotMarks& marks, const AllocatorRef& main)
{
    slot.data.pyramid0.Release(main);
    slot.data.pyramid1.Release(main);
    slot.data.height.grid.Release(main);
    slot.data.ids.Release(main);
    if (slot.context.jobList != 0)
        Platform::JobManager::FreeJobList(slot.context.jobList);
    slot.context.jobList = 0;
    // The context mark was pushed last and is popped first. Both pops come before the scratch
    // block is freed, because the arena works inside that block.
    if (marks.context)
        slot.scratchArena.PopMark();
    if (marks.setup)
        slot.scratchArena.PopMark();
    marks = SlotMarks();
    main.Free(slot.scratch);
    slot.scratch = nullptr;
}

// On failure this returns false and leaves whatever it had allocated in the slot; the caller must
// still pass the slot to ReleaseJobData.
bool SetupJobData(const GlobalData& global, const Settings& settings, const MapPassList& passes, uint32_t index,
                  TileJob& slot, SlotMarks& marks, const AllocatorRef& main, std::atomic<int32_t>* counter)
{
    slot.global = &global;
    slot.passes = passes;
    slot.tileCounter = counter;
    if (settings.jobScratchBytes != 0)
    {
        // The block is aligned to at least 128 bytes: a main alignment of 16 is raised to 128, one
        // of 256 is kept. A setting of zero bytes is not a failure and leaves the arena without
        // room.
        slot.scratch = main.Allocate(settings.jobScratchBytes, main.alignment > 128 ? main.alignment : 128);
        if (!slot.scratch)
            return false;
    }
    slot.scratchArena.Init(slot.scratch, slot.scratch ? settings.jobScratchBytes : 0, true);
    marks.setup = slot.scratchArena.PushMark(true);
    JobContext& context = slot.context;
    context.workerIndex = static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex());
    context.threadCount = static_cast<uint32_t>(Platform::JobManager::GetThreadCount());
    context.jobIndex = index;
    context.jobCount = JobCountOf(settings);
    context.jobList = Platform::JobManager::CreateJobList();
    context.multithreaded = settings.multithreaded;
    context.scratch = AllocatorRef{&slot.scratchArena, 16, main.pool, main.tag};
    marks.context = slot.scratchArena.PushMark(true);

    const Int2 apron = global.tiling.apron;
    // The apron is added on both sides: a tile of 256 with an apron of 16 needs grids of 288.
    // CheckSettings has already made sure that this fits an int32_t.
    const Int2 working{settings.tileSize.x + 2 * apron.x, settings.tileSize.y + 2 * apron.y};
    slot.data.height.SetRange(settings.minHeight, settings.maxHeight);
    return slot.data.pyramid0.Allocate(working, global.levelCount, main) &&
           slot.data.pyramid1.Allocate(working, global.levelCount, main) &&
           slot.data.height.grid.Allocate(working, main) && slot.data.ids.Allocate(working, main);
}

void ReleaseGlobalData(TileSet& tiles, const AllocatorRef& main)
{
    tiles.Release(main);
}
} // namespace

// The apron is at least 2 to the power depth + 1 on each axis. At depth 5 that is 64, so a minimum
// of (100, 20) becomes (100, 64). The depth must be checked beforehand, as the shift is only
// defined for a sensible range.
Int2 ApronOf(const Settings& settings)
{
    const int32_t least = int32_t(1) << (settings.depth + 1);
    return Int2{settings.minApron.x > least ? settings.minApron.x : least,
                settings.minApron.y > least ? settings.minApron.y : least};
}

// Returns null when the settings can be used, otherwise a fixed text with the reason. The order
// matters: the depth is checked before ApronOf shifts by it.
const char* CheckSettings(const Settings& settings)
{
    if (settings.depth < 0 || settings.depth > Settings::kMaxDepth)
        return "the pyramid depth is outside 0 to 14";
    if (settings.tileSize.x <= 0 || settings.tileSize.y <= 0)
        return "the tile size is not positive";
    if (settings.gridSize.x < 0 || settings.gridSize.y < 0)
        return "the grid size is negative";
    if (static_cast<int64_t>(settings.gridSize.x) * settings.gridSize.y > Settings::kMaxCells)
        return "the grid has more than 32,768 x 32,768 cells";
    const Int2 apron = ApronOf(settings);
    const int64_t workingX = static_cast<int64_t>(settings.tileSize.x) + 2 * static_cast<int64_t>(apron.x);
    const int64_t workingY = static_cast<int64_t>(settings.tileSize.y) + 2 * static_cast<int64_t>(apron.y);
    // Each side is bounded before the two are multiplied, which keeps the 64-bit product from
    // overflowing.
    if (workingX > INT32_MAX || workingY > INT32_MAX || workingX * workingY > Settings::kMaxCells)
        return "a padded tile has more than 32,768 x 32,768 cells";
    // The comparison alone would let through an infinite maximum over a finite minimum, so both
    // ends are tested for being finite.
    if (!std::isfinite(settings.minHeight) || !std::isfinite(settings.maxHeight) ||
        !(settings.maxHeight > settings.minHeight))
        return "the height range is empty or not finite";
    return nullptr;
}

void ProcessTileWithPasses(JobContext& context, const Tile& tile, JobData& data, const MapPassList& passes)
{
    for (uint32_t i = 0; i < passes.count; ++i)
    {
        const double start = Platform::GetSeconds();
        passes.passes[i]->ProcessTile(context, tile, data);
        // Each job adds to its own element, chosen by its index, so parallel jobs do not write the
        // same counter.
        passes.passes[i]->buildSeconds[context.jobIndex & 3u] += Platform::GetSeconds() - start;
    }
}

// True only if the tile stage ran; refused settings and failed allocations are logged and give
// false. For runs without compute the caller's main reference is changed to an alignment of 16 and
// stays so afterwards.
bool SynthesizeTerrain(const Settings& settings, const Input& input, const MapPassList& passes,
                       AllocatorRef& mainReference, const AllocatorRef& temporaryReference, LogLines& log)
{
    if (const char* why = CheckSettings(settings))
    {
        log.AddFormatted("SynthesizeTerrain: refused: %s\n", why);
        return false;
    }
    const bool compute = settings.compute;
    Platform::Timer whole, setup;
    whole.Start();
    setup.Start();
    const int32_t callerWorker = Platform::JobManager::GetWorkerIndex();
    if (!compute)
        mainReference.alignment = 16;
    const AllocatorRef& main = mainReference;
    const uint32_t jobCount = JobCountOf(settings);

    Tiling tiling;
    tiling.gridSize = settings.gridSize;
    tiling.tileSize = settings.tileSize;
    tiling.apron = ApronOf(settings);
    tiling.blockSize = settings.blockSize;
    GlobalData global;
    if (!SetupGlobalData(global, tiling, settings, main))
    {
        log.AddFormatted("SynthesizeTerrain: stopped: the tile set could not be allocated\n");
        return false;
    }
    // Pushed after the tile set is built, so the set lies below this mark and is released
    // separately at the very end.
    Mark markA;
    markA.Push(main);

    JobContext globalContext;
    globalContext.workerIndex = static_cast<uint32_t>(callerWorker);
    globalContext.threadCount = static_cast<uint32_t>(Platform::JobManager::GetThreadCount());
    globalContext.jobIndex = 0;
    globalContext.jobCount = jobCount;
    globalContext.jobList = Platform::JobManager::CreateJobList();
    globalContext.multithreaded = settings.multithreaded;
    globalContext.scratch = temporaryReference;
    globalContext.scratch.alignment = 16;
    Mark temporaryMark;
    temporaryMark.Push(temporaryReference);

    // Passes get the tile set just built and the grid size from the settings, whatever the
    // caller's input held in those fields.
    Input copy = input;
    copy.tiles = global.tiles;
    copy.gridSize = settings.gridSize;
    SetupGlobalPasses(copy, globalContext, passes, main, globalContext.scratch, log);
    // Setup jobs have to finish before their job list is freed and the temporary memory is popped.
    if (settings.multithreaded)
        Platform::JobManager::Wait(&globalContext.jobSet);
    if (globalContext.jobList != 0)
        Platform::JobManager::FreeJobList(globalContext.jobList);
    temporaryMark.Pop();

    // Separates the slots' memory from what the passes allocated in setup, so it can be dropped
    // while the passes still hold theirs.
    Mark markB;
    markB.Push(main);
    Platform::JobManager::DestroyJobSet(&globalContext.jobSet);
    log.AddElapsed(compute ? "SetupGlobalData(compute): %f s\n" : "SetupGlobalData(cpu): %f s\n", setup);
    log.AddFormatted("SetupGlobalData(memory): %.4f MB\n", static_cast<double>(main.MegabytesInUse()));

    Platform::Timer jobTimer;
    jobTimer.Start();
    TileJob slots[4];
    SlotMarks marks[4];
    std::atomic<int32_t> tileCounter{0};
    bool ready = true;
    // Stops at the first slot that fails, and then no tile is processed at all, not even with the
    // slots that are ready.
    for (uint32_t i = 0; i < jobCount && ready; ++i)
        ready = SetupJobData(global, settings, passes, i, slots[i], marks[i], main, &tileCounter);
    bool processed = false;
    if (ready)
    {
        log.AddFormatted("SetupJobData: %.4f MB\n", static_cast<double>(main.MegabytesInUse()));
        log.AddElapsed(compute ? "SetupJobData(compute): %f s\n" : "SetupJobData(cpu): %f s\n", jobTimer);

        Platform::Timer tileTimer;
        tileTimer.Start();
        tileCounter.store(0);
        Platform::JobSet tileSet;
        for (uint32_t i = 0; i < jobCount; ++i)
        {
            if (settings.multithreaded)
                Platform::JobManager::AddJob(&slots[i], &tileSet, Platform::JobDescriptor{"Tile Synthesis", 0});
            else
                slots[i].Execute(callerWorker);
        }
        // The jobs use the slots and the tile counter, which live in this function's frame, so
        // nothing may be released before they are done.
        Platform::JobManager::Wait(&tileSet);
        log.AddElapsed(compute ? "ProcessTiles(compute): %f s\n" : "ProcessTiles(cpu): %f s\n", tileTimer);
        Platform::JobManager::DestroyJobSet(&tileSet);
        processed = true;
    }
    else
    {
        log.AddFormatted("SynthesizeTerrain: stopped: the tile job grids or scratch could not be allocated\n");
    }

    // Goes over all four slots, not just jobCount, because slots that were not set up have empty
    // marks and pop nothing. The passes are released next even if the tile stage failed, since
    // their setup has run by then.
    for (uint32_t i = 0; i < 4; ++i)
        ReleaseJobData(slots[i], marks[i], main);
    markB.Pop();
    ReleasePasses(passes, main, log);
    markA.Pop();
    ReleaseGlobalData(global.tiles, main);
    if (processed)
        log.AddElapsed(compute ? "SynthesizeTerrain(compute): %f s\n" : "SynthesizeTerrain(cpu): %f s\n", whole);
    return processed;
}
} // namespace Synthesis
