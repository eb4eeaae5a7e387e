/*
 * Runs the whole terrain pipeline on small grids with two simple passes and checks results, log
 * lines, refusals and memory. CellIdPass and HeightPass derive a cell's value from its global
 * position alone, so ExpectFormulas can recompute it however the grid was cut into tiles and jobs.
 * SynthesisRun holds the settings, arenas and log of one run: a test adjusts them, calls Go, then
 * reads the log and the passes' result arrays. LogLines and the starting values of Input and
 * Settings are also tested on their own.
 */
#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"

#include "Platform/Jobs/JobManager.h"
#include "Platform/Memory.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

// Writes each cell's global (x, y) into the ID grid, then copies the core into a whole-grid
// result of its own.
class CellIdPass : public MapPass
{
public:
    std::vector<uint32_t> result;
    int32_t width = 0;

    void SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent, const AllocatorRef&) override
    {
        width = input.gridSize.x;
        // The fill marks cells no tile has written; no cell of the grids used here has this ID. A
        // grid of 2^20 x 2^20 would ask for 2^40 elements, so bad sizes have to be refused before
        // this call.
        result.assign(static_cast<size_t>(input.gridSize.x) * input.gridSize.y, 0xFFFFFFFFu);
        persistent.Free(persistent.Allocate(64, 16)); // global data comes and goes through the reference
    }
    void Release(const AllocatorRef&, LogLines*) override {}
    // The ID packs x above y: cell (3, 2) becomes 3 * 65536 + 2 = 196610. The whole padded tile is
    // written but only the core is copied out. Tiles can run at the same time and result has no
    // lock, so this relies on cores not overlapping, which padded areas may do.
    void ProcessTile(JobContext&, const Tile& tile, JobData& data) override
    {
        Grid& ids = data.ids;
        for (int32_t y = 0; y < tile.paddedSize.y; ++y)
            for (int32_t x = 0; x < tile.paddedSize.x; ++x)
                ids.Cells()[y * ids.pitch + x] =
                    static_cast<uint32_t>(tile.padded.x0 + x) * 65536u + static_cast<uint32_t>(tile.padded.y0 + y);
        // localCore counts from the padded corner: with padded.x0 = 4, local column 4 is global
        // column 8. Rows in the grid are pitch apart, rows in result are width apart.
        for (int32_t y = tile.localCore.y0; y < tile.localCore.y1; ++y)
            for (int32_t x = tile.localCore.x0; x < tile.localCore.x1; ++x)
                result[(tile.padded.y0 + y) * width + tile.padded.x0 + x] = ids.Cells()[y * ids.pitch + x];
    }
};

// On the largest grid checked, y ends at 63 and the height stays between -70 and 167.5, inside the
// -100 to 400 range that SynthesisRun sets.
float HeightFormula(int32_t x, int32_t y)
{
    return std::sin(x * 0.37f) * 40.0f + y * 2.5f - 30.0f;
}

// Quantised heights from a formula, spread over row sub-jobs, copied out as the export does.
class HeightPass : public MapPass
{
public:
    std::vector<int32_t> result;
    int32_t width = 0;

    // Fills the rows from firstRow up to but not including lastRow. The jobs of a tile write
    // separate rows, so they need no lock. Both pointers are borrowed from ProcessTile and only
    // hold until it returns.
    struct RowJob : Platform::Job
    {
        JobData* data;
        const Tile* tile;
        int32_t firstRow, lastRow;
        void Execute(int32_t) override
        {
            HeightGrid& height = data->height;
            for (int32_t y = firstRow; y < lastRow; ++y)
                for (int32_t x = 0; x < tile->paddedSize.x; ++x)
                    height.grid.Cells()[y * height.grid.pitch + x] =
                        static_cast<uint32_t>(height.Quantize(HeightFormula(tile->padded.x0 + x, tile->padded.y0 + y)));
        }
    };

    void SetupGlobal(const Input& input, JobContext&, const AllocatorRef&, const AllocatorRef&) override
    {
        width = input.gridSize.x;
        result.assign(static_cast<size_t>(input.gridSize.x) * input.gridSize.y, -1);
    }
    void Release(const AllocatorRef&, LogLines*) override {}
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override
    {
        ASSERT_TRUE(context.scratch.PushMark(true));
        RowJob* jobs = context.scratch.AllocateArray<RowJob>(4, 16);
        Platform::Job* list[4];
        const int32_t rows = tile.paddedSize.y;
        for (int32_t j = 0; j < 4; ++j)
        {
            // Execute is virtual, so each job must be constructed in the scratch memory before it
            // can be run through the base pointer. It is destroyed by hand after RunSubJobs and
            // before the memory is freed.
            new (&jobs[j]) RowJob();
            jobs[j].data = &data;
            jobs[j].tile = &tile;
            // Multiplying before dividing leaves no gap or overlap: 10 rows split into 0-2, 2-5,
            // 5-7 and 7-10, with each end excluded. With fewer than four rows some jobs are empty.
            jobs[j].firstRow = rows * j / 4;
            jobs[j].lastRow = rows * (j + 1) / 4;
            list[j] = &jobs[j];
        }
        context.RunSubJobs(list, 4, "Height rows");
        for (int32_t j = 0; j < 4; ++j)
            jobs[j].~RowJob();
        context.scratch.Free(jobs);
        context.scratch.PopMark();
        for (int32_t y = tile.localCore.y0; y < tile.localCore.y1; ++y)
            for (int32_t x = tile.localCore.x0; x < tile.localCore.x1; ++x)
                result[(tile.padded.y0 + y) * width + tile.padded.x0 + x] =
                    static_cast<int32_t>(data.height.grid.Cells()[y * data.height.grid.pitch + x]);
    }
};

struct SynthesisRun
{
    Settings settings;
    std::vector<uint8_t> mainBuffer, temporaryBuffer;
    // The arenas work inside the two vectors above, and main and temporary point at the arenas of
    // this very object. A copied or moved SynthesisRun would still point into the old one, so
    // build it in place and do not resize the buffers.
    LinearArena mainArena, temporaryArena;
    AllocatorRef main, temporary;
    LogLines log;
    Input input;

    SynthesisRun(Int2 grid, uint32_t jobs, bool multithreaded) : mainBuffer(8u << 20), temporaryBuffer(1u << 20)
    {
        settings.depth = 2;
        settings.minApron = {4, 4};
        settings.jobScratchBytes = 64 * 1024;
        settings.gridSize = grid;
        settings.blockSize = {4, 4};
        settings.tileSize = {8, 8};
        // Settings starts with zero matrices, so a usable transform has to be set here.
        for (ZhqMatrixRow& m : settings.matrices)
            m = ZhqMatrixRow::Identity();
        settings.minHeight = -100.0f;
        settings.maxHeight = 400.0f;
        settings.jobCount = jobs;
        settings.multithreaded = multithreaded;
        mainArena.Init(mainBuffer.data(), mainBuffer.size(), false);
        temporaryArena.Init(temporaryBuffer.data(), temporaryBuffer.size(), false);
        main = AllocatorRef{&mainArena, 64, 61, 0};
        temporary = AllocatorRef{&temporaryArena, 16, 61, 0};
    }
    ~SynthesisRun() { log.Release(); }

    bool Go(std::vector<MapPass*> passes)
    {
        const MapPassList list{static_cast<uint32_t>(passes.size()), passes.data()};
        return SynthesizeTerrain(settings, input, list, main, temporary, log);
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < log.count; ++i)
            lines.push_back(log.Line(i));
        return lines;
    }
};

// The range must match the one in SynthesisRun, or the quantised heights differ. A failed ASSERT
// leaves only this function; the calling test goes on.
void ExpectFormulas(const CellIdPass& ids, const HeightPass& heights, Int2 grid)
{
    HeightGrid quantiser;
    quantiser.SetRange(-100.0f, 400.0f);
    for (int32_t y = 0; y < grid.y; ++y)
        for (int32_t x = 0; x < grid.x; ++x)
        {
            ASSERT_EQ(ids.result[y * grid.x + x], static_cast<uint32_t>(x) * 65536u + static_cast<uint32_t>(y))
                << x << "," << y;
            ASSERT_EQ(heights.result[y * grid.x + x], quantiser.Quantize(HeightFormula(x, y))) << x << "," << y;
        }
}

TEST(SynthesisPipelineTest, EveryCoreCellGetsWhatThePassesWriteAndTheLogHasItsLines)
{
    for (const Int2 grid : {Int2{24, 16}, Int2{96, 64}})
    {
        SynthesisRun run(grid, 1, false);
        CellIdPass ids;
        HeightPass heights;
        // Only this pass gets a name; the other one is left without so that the log has to print
        // UNKNOWN for it.
        ids.name = "CellIds";
        ASSERT_TRUE(run.Go({&ids, &heights}));
        ExpectFormulas(ids, heights, grid);
        // Every mark popped and every allocation given back (the tile set's bytes stay in use
        // until the caller's own mark goes, as only its count drops).
        EXPECT_EQ(run.mainArena.head, nullptr);
        EXPECT_EQ(run.mainArena.count, 0);
        const std::vector<std::string> lines = run.Lines();
        // The patterns stand in the order the lines must be logged, and regex_match has to cover
        // the full line, newline included. The sizes of the first two may be negative.
        const char* patterns[] = {
            R"(Map Pass 0: CellIds \(-?\d+\.\d{4} MB, \d+\.\d{2}s\)\n)",
            R"(Map Pass 1: UNKNOWN \(-?\d+\.\d{4} MB, \d+\.\d{2}s\)\n)",
            R"(SetupGlobalData\(cpu\): \d+\.\d{6} s\n)",
            R"(SetupGlobalData\(memory\): \d+\.\d{4} MB\n)",
            R"(SetupJobData: \d+\.\d{4} MB\n)",
            R"(SetupJobData\(cpu\): \d+\.\d{6} s\n)",
            R"(ProcessTiles\(cpu\): \d+\.\d{6} s\n)",
            R"(Map Pass 0: CellIds \(\d+\.\d{2}s Build Time\)\n)",
            R"(Map Pass 1: UNKNOWN \(\d+\.\d{2}s Build Time\)\n)",
            R"(SynthesizeTerrain\(cpu\): \d+\.\d{6} s\n)",
        };
        ASSERT_EQ(lines.size(), std::size(patterns));
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i];
    }
}

TEST(SynthesisPipelineTest, AnEmptyPassListStillRunsAndLogs)
{
    SynthesisRun run({24, 16}, 2, false);
    ASSERT_TRUE(run.Go({}));
    const std::vector<std::string> lines = run.Lines();
    // Each pass adds two lines to the log, so the ten lines of the two-pass run shrink to six.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("SetupGlobalData(cpu): ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("SynthesizeTerrain(cpu): ", 0), 0u);

    SynthesisRun compute({24, 16}, 1, false);
    compute.settings.compute = true;
    ASSERT_TRUE(compute.Go({}));
    EXPECT_EQ(compute.Lines()[0].rfind("SetupGlobalData(compute): ", 0), 0u);
    EXPECT_EQ(compute.main.alignment, 64u); // kept: only the processor run forces 16
}

uint32_t Hash(const CellIdPass& ids, const HeightPass& heights)
{
    // The data contains zero bytes, as cell (0, 0) alone has the ID 0. A bare char pointer carries
    // no length, while std::hash on the std::string takes in all bytes, zeros included. The value
    // is only compared within this process.
    std::string bytes(reinterpret_cast<const char*>(ids.result.data()), ids.result.size() * 4);
    bytes.append(reinterpret_cast<const char*>(heights.result.data()), heights.result.size() * 4);
    return Platform::HashString(bytes.c_str()) ^ static_cast<uint32_t>(std::hash<std::string>()(bytes));
}

// One job on the calling thread, four on one thread, four on eight threads: the same bytes.
TEST(SynthesisPipelineTest, ThreadsAndJobsDoNotChangeTheResult)
{
    const struct
    {
        int32_t threads;
        uint32_t jobs;
        bool multithreaded;
    } cases[] = {{1, 1, false}, {1, 4, true}, {8, 1, true}, {8, 4, true}};
    uint32_t first = 0;
    for (const auto& c : cases)
    {
        // Each case gets a fresh job manager with its own thread count. It can be shut down before
        // the checks because the results live in the passes.
        Platform::JobManager::Init(c.threads);
        SynthesisRun run({96, 64}, c.jobs, c.multithreaded);
        CellIdPass ids;
        HeightPass heights;
        ASSERT_TRUE(run.Go({&ids, &heights}));
        Platform::JobManager::Shutdown();
        ExpectFormulas(ids, heights, {96, 64});
        const uint32_t hash = Hash(ids, heights);
        if (first == 0)
            first = hash;
        EXPECT_EQ(hash, first) << c.threads << " threads, " << c.jobs << " jobs";
    }
}

TEST(SynthesisPipelineTest, HostileSettingsAreRefusedBeforeAnyAllocation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        Int2 grid;
        Int2 tile;
        int32_t depth;
        // Comparisons with a NaN are false, so a check for min >= max would let it through; the
        // range has to be accepted only if min < max holds.
        float minHeight, maxHeight;
        bool runs;
    } cases[] = {
        {"0 x 0", {0, 0}, {8, 8}, 2, 0, 1, true},
        {"1 x 1", {1, 1}, {8, 8}, 2, 0, 1, true},
        {"-1 x 5", {-1, 5}, {8, 8}, 2, 0, 1, false},
        {"2^20 x 2^20", {1 << 20, 1 << 20}, {8, 8}, 2, 0, 1, false},
        {"tile 0", {24, 16}, {0, 8}, 2, 0, 1, false},
        {"depth 31", {24, 16}, {8, 8}, 31, 0, 1, false},
        {"depth -1", {24, 16}, {8, 8}, -1, 0, 1, false},
        {"min = max", {24, 16}, {8, 8}, 2, 5, 5, false},
        {"not a number", {24, 16}, {8, 8}, 2, nan, 1, false},
        {"huge tile", {24, 16}, {1 << 30, 1 << 30}, 2, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        SynthesisRun run(c.grid, 1, false);
        run.settings.tileSize = c.tile;
        run.settings.depth = c.depth;
        run.settings.minHeight = c.minHeight;
        run.settings.maxHeight = c.maxHeight;
        CellIdPass ids;
        EXPECT_EQ(run.Go({&ids}), c.runs) << c.name;
        if (!c.runs)
        {
            // An untouched top shows that the refusal came before anything was taken from the main
            // arena.
            EXPECT_EQ(run.mainArena.top, run.mainArena.base) << c.name;
            ASSERT_EQ(run.log.count, 1u) << c.name;
            EXPECT_EQ(std::string(run.log.Line(0)).rfind("SynthesizeTerrain: refused: ", 0), 0u) << c.name;
        }
    }
}

TEST(SynthesisPipelineTest, AStepWithoutMemoryStopsTheRunAndGivesBackWhatItTook)
{
    // The arenas are too small and the heap refuses blocks of the scratch buffer's size: the
    // run stops before any tile, and everything it took from the heap goes back (LeakSanitizer).
    const struct
    {
        const char* name;
        // Only requests of exactly this many bytes fail. The 65536 is the fixture's
        // jobScratchBytes of 64 * 1024, so the two have to change together.
        uint64_t refusedSize;
        const char* step;
    } cases[] = {
        {"scratch", 65536, "the tile job grids or scratch could not be allocated"},
        {"tile set", 6 * sizeof(Rect), "the tile set could not be allocated"}, // 6 tiles of 8 in 24 x 16
    };
    for (const auto& c : cases)
    {
        // The hook is a lambda without captures, which can still read a static variable.
        static uint64_t refused;
        refused = c.refusedSize;
        Synthesis::Test::SetHeapAllocate([](uint64_t bytes, uint64_t alignment) -> void* {
            return bytes == refused ? nullptr : Platform::AllocateAligned(bytes, alignment);
        });
        SynthesisRun run({24, 16}, 2, false);
        // Without an arena the requests go to the heap, where the hook sees them.
        run.main.arena = nullptr;
        run.temporary.arena = nullptr;
        CellIdPass ids;
        ids.name = "CellIds";
        const bool ran = run.Go({&ids});
        // Taken out right after the run, so that no later allocation is refused.
        Synthesis::Test::SetHeapAllocate(nullptr);
        EXPECT_FALSE(ran) << c.name;
        bool named = false;
        for (const std::string& line : run.Lines())
            named = named || line == std::string("SynthesizeTerrain: stopped: ") + c.step + "\n";
        EXPECT_TRUE(named) << c.name;
        // If the run stopped before SetupGlobal, result is empty and all_of is true for an empty
        // range, so the check fits both cases.
        EXPECT_TRUE(std::all_of(ids.result.begin(), ids.result.end(), [](uint32_t v) { return v == 0xFFFFFFFFu; }))
            << "no tile ran";
    }
}

TEST(SynthesisLogLinesTest, LongLinesAreKeptEmpty)
{
    LogLines log;
    for (int i = 0; i < 40; ++i)
        log.AddFormatted("line %d\n", i);
    // 255 characters are the longest text kept. One more and the line is stored empty rather than
    // cut, but it still counts: 40 + 2 = 42.
    log.AddFormatted("%s", std::string(255, 'x').c_str());
    log.AddFormatted("%s", std::string(256, 'y').c_str());
    ASSERT_EQ(log.count, 42u);
    EXPECT_STREQ(log.Line(39), "line 39\n"); // survived the growth
    EXPECT_EQ(std::strlen(log.Line(40)), 255u);
    EXPECT_STREQ(log.Line(41), "");
    EXPECT_EQ(log.items[41].length, 0u);
    log.Release();
}
} // namespace

// The terrain's builders read these matrices even when a caller sets none (the map's wrap
// width comes from one): left unset they held whatever the memory held, and a NaN there
// became a NaN cliff clutter position.
TEST(SynthesisPipelineTest, MatricesStartAsZeroWhateverTheMemoryHeld)
{
    alignas(Input) unsigned char inputBytes[sizeof(Input)];
    alignas(Settings) unsigned char settingsBytes[sizeof(Settings)];
    std::memset(inputBytes, 0xFF, sizeof(inputBytes)); // every float a NaN
    std::memset(settingsBytes, 0xFF, sizeof(settingsBytes));
    // Without parentheses, new leaves members that have no initialiser as the memory held them.
    // Writing Input() could zero them first and hide a missing initialiser.
    const Input* input = new (inputBytes) Input;
    const Settings* settings = new (settingsBytes) Settings;
    for (int m = 0; m < 6; ++m)
    {
        for (const ZhqMatrixRow* matrix : {&input->parameters.matrices[m], &settings->matrices[m]})
        {
            // Reads the matrix as 16 floats in a row, which relies on its rows lying next to each
            // other without padding. A leftover NaN fails the comparison, as it equals nothing.
            const float* values = &matrix->mRow0.x;
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(values[i], 0.0f) << "matrix " << m << " value " << i;
        }
    }
    input->~Input();
    settings->~Settings();
}
