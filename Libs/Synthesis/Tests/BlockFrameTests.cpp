/*
 * Drives one test pass through the whole terrain synthesis frame and checks that its block jobs
 * write the right cells, then checks the pass table and the hex layer filter on their own.
 * FrameRun supplies settings, arenas and log, and SynthesizeTerrain runs the BlockPass it is
 * given. The pass builds its block list once through FixturePredicate, and for each tile
 * WriteBlock fills the kept blocks before the pass recomputes what every cell should hold. The job
 * manager has to be running before a frame starts.
 */
#include "Synthesis/HexMap.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/PassFrame.h"
#include "Synthesis/Pipeline.h"

#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Synthesis;

// Keeps two blocks of every three; blocks in odd columns are boundary blocks.
bool FixturePredicate(void*, BlockEntry& entry)
{
    // Adding 1024, which is 32 blocks, keeps the dividend positive for blocks left of the grid, as
    // integer division rounds towards zero. A block at x0 = -32, y0 = 0 gets column 992 / 32 = 31
    // and row 0; 31 % 3 is 1, so it is kept, with flagsB 1.
    const int32_t column = (entry.rectangle.x0 + 1024) / 32, row = entry.rectangle.y0 / 32;
    entry.flagsA = 1;
    entry.flagsB = column % 2;
    return (column + row) % 3 != 0;
}

struct BlockParameters
{
    JobData* data;
    const Tile* tile;
    std::thread::id tileThread;
    std::atomic<uint32_t>* interiorElsewhere;
};

// Adds to the cell instead of assigning, so a block run twice shows up as a doubled value. The
// final + 1 keeps every written value apart from the 0 of an untouched cell; cell (0, 0) gets 1024
// * 4096 + 0 + 1 = 4194305.
void WriteBlock(const void* parameters, const BlockEntry& block)
{
    const BlockParameters& p = *static_cast<const BlockParameters*>(parameters);
    // Only counted here, since this may run on a job thread; the test expects a total of 0 once
    // the frame is over.
    if (block.flagsB == 0 && std::this_thread::get_id() != p.tileThread)
        p.interiorElsewhere->fetch_add(1);
    Grid& ids = p.data->ids;
    const Rect& padded = p.tile->padded;
    // A block may reach past the padded rectangle, and the grid's index starts at that rectangle's
    // corner, so unclipped cells would land in other rows or outside the grid.
    for (int32_t y = std::max(block.rectangle.y0, padded.y0); y < std::min(block.rectangle.y1, padded.y1); ++y)
        for (int32_t x = std::max(block.rectangle.x0, padded.x0); x < std::min(block.rectangle.x1, padded.x1); ++x)
            ids.Cells()[(y - padded.y0) * ids.pitch + (x - padded.x0)] +=
                static_cast<uint32_t>(x + 1024) * 4096u + static_cast<uint32_t>(y) + 1u;
}

class BlockPass : public MapPass
{
public:
    TileBlockList list;
    // Set before the run: both the list's predicate and the per-cell check depend on it.
    bool keepNone = false;
    std::vector<uint32_t> result;
    int32_t width = 0;
    std::atomic<uint32_t> interiorElsewhere{0};
    std::atomic<uint32_t> wrongCells{0};

    void SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override
    {
        width = input.gridSize.x;
        result.assign(static_cast<size_t>(input.gridSize.x) * input.gridSize.y, 0);
        // A failed ASSERT leaves only this method, not the test. The lambda captures nothing, so
        // it converts to the same function pointer type as FixturePredicate.
        ASSERT_TRUE(list.Build(input.tiles, {32, 32},
                               keepNone ? [](void*, BlockEntry&) { return false; } : FixturePredicate, nullptr,
                               persistent, temporary));
    }
    void Release(const AllocatorRef& persistent, LogLines*) override { list.Release(persistent); }
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override
    {
        // The thread id is taken on the thread that processes the tile, which is what WriteBlock
        // compares against.
        BlockParameters parameters{&data, &tile, std::this_thread::get_id(), &interiorElsewhere};
        ASSERT_TRUE(
            RunBlockJobs(context, tile, list, "FixtureBlockJob", WriteBlock, &parameters, sizeof parameters, true));
        // Every cell of a kept block written exactly once; every other cell untouched.
        Grid& ids = data.ids;
        for (int32_t y = tile.padded.y0; y < tile.padded.y1; ++y)
            for (int32_t x = tile.padded.x0; x < tile.padded.x1; ++x)
            {
                // The predicate reads only x0 and y0, so the other corner can stay 0. In x, cell
                // -5 gives 1019 / 32 = 31, and 31 * 32 - 1024 = -32, its block's left edge.
                BlockEntry entry{Rect{(x + 1024) / 32 * 32 - 1024, y / 32 * 32, 0, 0}, 0, 0};
                const bool kept = !keepNone && FixturePredicate(nullptr, entry);
                const uint32_t value = ids.Cells()[(y - tile.padded.y0) * ids.pitch + (x - tile.padded.x0)];
                // Must stay the same formula as in WriteBlock.
                const uint32_t expected = static_cast<uint32_t>(x + 1024) * 4096u + static_cast<uint32_t>(y) + 1u;
                // A kept block's cell holds its value once (twice would double it); a cell of a
                // dropped block, or of a partial block the list leaves out, stays 0.
                if (value != 0u && value != (kept ? expected : 0u))
                    wrongCells.fetch_add(1);
                // Only core cells are copied, so the apron around a tile never overwrites a
                // neighbour's part of the shared result.
                if (x >= tile.core.x0 && x < tile.core.x1 && y >= tile.core.y0 && y < tile.core.y1)
                    result[y * width + x] = value;
            }
    }
};

// The arenas point into this object's buffers and the references at its arenas, so a copy would
// still allocate from the original.
struct FrameRun
{
    Settings settings;
    std::vector<uint8_t> mainBuffer = std::vector<uint8_t>(16u << 20), temporaryBuffer = std::vector<uint8_t>(4u << 20);
    LinearArena mainArena, temporaryArena;
    AllocatorRef main, temporary;
    LogLines log;
    explicit FrameRun(uint32_t jobs)
    {
        settings.depth = 3;
        settings.minApron = {32, 32};
        settings.jobScratchBytes = 256 * 1024;
        // Makes 3 by 2 tiles, each core covering 2 by 2 blocks of 32 cells.
        settings.gridSize = {192, 128};
        settings.tileSize = {64, 64};
        for (ZhqMatrixRow& m : settings.matrices)
            m = ZhqMatrixRow::Identity();
        settings.jobCount = jobs;
        settings.multithreaded = true;
        mainArena.Init(mainBuffer.data(), mainBuffer.size(), false);
        temporaryArena.Init(temporaryBuffer.data(), temporaryBuffer.size(), false);
        main = AllocatorRef{&mainArena, 16, 0, 0};
        temporary = AllocatorRef{&temporaryArena, 16, 0, 0};
    }
    ~FrameRun() { log.Release(); }
    bool Go(BlockPass& pass)
    {
        MapPass* list[] = {&pass};
        return SynthesizeTerrain(settings, Input(), {1, list}, main, temporary, log);
    }
};

TEST(SynthesisBlockFrameTest, BlocksAreWrittenOnceInteriorOnTheTileThreadAndTheSameOnAnyThreads)
{
    std::vector<uint32_t> first;
    // The job count stays at 4 in both rounds; only the thread count changes, and the
    // single-threaded result is the reference.
    for (const int32_t threads : {1, 8})
    {
        Platform::JobManager::Init(threads);
        FrameRun run(4);
        BlockPass pass;
        ASSERT_TRUE(run.Go(pass));
        Platform::JobManager::Shutdown();
        EXPECT_EQ(pass.wrongCells.load(), 0u) << threads;
        EXPECT_EQ(pass.interiorElsewhere.load(), 0u) << threads;
        uint32_t written = 0;
        for (uint32_t v : pass.result)
            written += v ? 1 : 0;
        // Without this, two runs that wrote nothing would compare equal and pass.
        EXPECT_GT(written, 0u);
        EXPECT_LT(written, pass.result.size()); // the dropped blocks stay 0
        if (first.empty())
            first = pass.result;
        EXPECT_EQ(pass.result, first) << threads << " threads";
    }
}

TEST(SynthesisBlockFrameTest, AnEmptyBlockListStartsNoJobAndTheTableNamesEveryClass)
{
    Platform::JobManager::Init(4);
    FrameRun run(2);
    BlockPass pass;
    pass.keepNone = true;
    ASSERT_TRUE(run.Go(pass));
    Platform::JobManager::Shutdown();
    EXPECT_EQ(pass.list.entryCount, 0u);
    // ASSERT stops at the first bad cell instead of reporting up to 24576 of them.
    for (uint32_t v : pass.result)
        ASSERT_EQ(v, 0u);

    uint32_t count = 0;
    const PassClass* classes = PassClasses(count);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(FindPassClass("IDFromMaskPass")->blockSize, 128);
    EXPECT_STREQ(FindPassClass("RiverPass")->subJobName, "RiverPassJob");
    EXPECT_EQ(FindPassClass("FillIDPass")->subJobName, nullptr);
    EXPECT_EQ(FindPassClass("NoSuchPass"), nullptr);
    EXPECT_STREQ(classes[0].mapPasses, "OceanMask");
}

TEST(SynthesisBlockFrameTest, TheLayerPredicateMarksBlocksNearHexesOfAClass)
{
    std::vector<HexMapCell> cells(8 * 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            cells[y * 8 + x] = HexMapCell{x < 4 ? 1 : 2, 0, 0, 0, 0, {0, 0}};
    const HexMap map{8, 8, 0, cells.data()};
    // Bit n of a mask selects class n, so land is class 1 and water class 2.
    static const uint32_t landMasks[2] = {1u << 1, 1u << 1};
    static const uint32_t waterMasks[2] = {1u << 2, 1u << 2};
    LayerPredicate layers;
    layers.cellToHex = ZhqMatrixRow::Identity();
    layers.cellToHex.mRow0 = {0.125f, 0, 0, 0}; // eight cells a hex along both cube axes
    layers.cellToHex.mRow1 = {0, 0.125f, 0, 0};
    layers.cellToHex.mRow2 = {0, 0, 0, 0};
    layers.map = &map;
    layers.predicates[0] = HexClassTest;
    layers.parameters[0] = landMasks;
    layers.predicates[1] = HexClassTest;
    layers.parameters[1] = waterMasks;
    layers.layerCount = 2;
    BlockEntry left{Rect{0, 0, 8, 8}, 0, 0};
    ASSERT_TRUE(LayerPredicate::Test(&layers, left));
    EXPECT_EQ(left.flagsB, 1u); // land hexes only
    // At 0.125 a cell this block spans 2 to 3 on the first axis and 4 to 5 on the second. Each
    // matching layer sets its own bit, so layers 0 and 1 together give 3.
    BlockEntry middle{Rect{16, 32, 24, 40}, 0, 0};
    ASSERT_TRUE(LayerPredicate::Test(&layers, middle));
    EXPECT_EQ(middle.flagsB, 3u); // both classes near the border column
    // Lands at 125 on both axes, far beyond the 8 by 8 map.
    BlockEntry away{Rect{1000, 1000, 1008, 1008}, 0, 0};
    EXPECT_FALSE(LayerPredicate::Test(&layers, away)); // off the map: no hex counts
    EXPECT_EQ(away.flagsA, 0u);
}
} // namespace
