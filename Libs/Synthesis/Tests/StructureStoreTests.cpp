/*
 * Checks the slot store and the build scope that structure builders rely on, without running a
 * builder. A slot is appended with an id and a kind, a Make function fills the payload member for
 * that kind, and Release later gives the memory back while the slots stay counted. StructureBuild
 * wraps such work: it is opened before the allocations, and when it ends it rewinds the scratch
 * arena and logs the memory and time. Arena and heap memory are mixed in one store, since a single
 * Release call has to handle both.
 */
#include "Synthesis/LogLines.h"
#include "Synthesis/StructureStore.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

// Keeps the slot array and the store that points to it together. The pointer leads into this very
// object, so a copy would still use the slots of the original.
struct Store
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    Store() { store.slots = slots; }
};

TEST(SynthesisStructureStoreTest, SlotsAppendUpToTheCapacityAndFindTheFirstId)
{
    Store owned;
    StructureStore& store = owned.store;
    // Append accepts an id that is already in use; i % 20 over 32 slots repeats ids 0 to 11.
    for (uint32_t i = 0; i < StructureStore::kCapacity; ++i)
        ASSERT_NE(store.Append(i % 20, PayloadKind::DetailGrid), nullptr);
    EXPECT_EQ(store.Append(99, PayloadKind::DetailGrid), nullptr);
    EXPECT_EQ(store.count, 32u);
    EXPECT_EQ(store.Find(5), &owned.slots[5]); // ids 0-11 appear twice: the earlier slot
    EXPECT_EQ(store.Find(15), &owned.slots[15]);
    EXPECT_EQ(store.Find(99), nullptr);
}

TEST(SynthesisStructureStoreTest, PayloadsAreMadeFilledAndReleasedByKind)
{
    std::vector<uint8_t> buffer(1 << 16);
    LinearArena arena;
    arena.Init(buffer.data(), buffer.size(), false);
    const AllocatorRef persistent{&arena, 16, 61, 0};
    const AllocatorRef heap;
    Store owned;
    StructureStore& store = owned.store;

    StructureSlot* grid = store.Append(17, PayloadKind::DetailGrid);
    ASSERT_TRUE(MakeFloatGrid(grid->payload.detailGrid, 6, 4, 2.5f, persistent));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(grid->payload.detailGrid.cells[i], 2.5f);
    StructureSlot* occupancy = store.Append(19, PayloadKind::ShortGrid);
    ASSERT_TRUE(MakeShortGrid(occupancy->payload.shortGrid, 5, 3, 0, heap)); // from the heap this time
    EXPECT_EQ(occupancy->payload.shortGrid.width, 5);
    StructureSlot* chains = store.Append(3, PayloadKind::ChainIndex);
    // The arguments are 2 chains, 9 entries, a further size of 64 and the mode, which is read back
    // below.
    ASSERT_TRUE(MakeChainIndex(chains->payload.chainIndex, 2, 9, 64, 1, persistent));
    EXPECT_EQ(chains->payload.chainIndex.mode, 1u);
    StructureSlot* instances = store.Append(5, PayloadKind::Instances);
    ASSERT_TRUE(MakeInstanceList(instances->payload.instances, 3, 40, persistent));
    EXPECT_EQ(instances->payload.instances.groupCount, 3u);
    // A negative width is refused. The call was handed the payload that already held a grid, so
    // the grid is made again before Release is tested.
    EXPECT_FALSE(MakeFloatGrid(grid->payload.detailGrid, -1, 4, 0.0f, persistent));

    ASSERT_TRUE(MakeFloatGrid(grid->payload.detailGrid, 6, 4, 2.5f, persistent));
    store.Release(persistent); // the heap grid is freed (LeakSanitizer checks), the rest counted down
    EXPECT_EQ(grid->payload.detailGrid.cells, nullptr);
    EXPECT_EQ(occupancy->payload.shortGrid.cells, nullptr);
    EXPECT_EQ(chains->payload.chainIndex.chainCount, 0u);
    EXPECT_EQ(instances->payload.instances.groupCount, 0u);
    EXPECT_EQ(store.count, 4u); // slots stay until the next build
}

TEST(SynthesisStructureStoreTest, EveryBuilderWritesOneLineWithItsNameMemoryAndSeconds)
{
    std::vector<uint8_t> persistentBuffer(1 << 20), scratchBuffer(1 << 16);
    LinearArena persistentArena, scratchArena;
    persistentArena.Init(persistentBuffer.data(), persistentBuffer.size(), false);
    scratchArena.Init(scratchBuffer.data(), scratchBuffer.size(), true);
    const AllocatorRef persistent{&persistentArena, 16, 61, 0}, scratch{&scratchArena, 16, 61, 0};
    const AllocatorRef heap;
    Store owned;
    LogLines log;
    {
        // The inner scope matters: the log line and the scratch rewind come when build is
        // destroyed at the closing brace, and the arena is checked after that.
        StructureBuild build(persistent, scratch, &log, "LandHexHeightGrid");
        StructureSlot* slot = owned.store.Append(18, PayloadKind::DetailGrid);
        // 512 x 512 cells of 4 bytes are 1,048,576 bytes, hence the 1.00 in the expected line.
        ASSERT_TRUE(MakeFloatGrid(slot->payload.detailGrid, 512, 512, 0.0f, persistent)); // 1 MB
        ASSERT_NE(scratch.Allocate(1000, 16), nullptr);
    }
    EXPECT_EQ(scratchArena.top, scratchArena.base); // the scratch mark went with the build
    {
        // Here the persistent allocator is the heap, whose memory is not counted: the 8 x 8 grid
        // takes 256 bytes, which would print as 0.0002 MB, yet 0.0000 is expected. The null name
        // is logged as UNKNOWN.
        StructureBuild build(heap, scratch, &log, nullptr);
        StructureSlot* slot = owned.store.Append(17, PayloadKind::DetailGrid);
        ASSERT_TRUE(MakeFloatGrid(slot->payload.detailGrid, 8, 8, 0.0f, heap));
        EXPECT_EQ(build.Require(owned.store, 40), nullptr);
        // The first call writes the line; neither the second nor the destructor may add another.
        build.Finish();
        build.Finish(); // once only
    }
    {
        // With a null log the build must end quietly.
        StructureBuild silent(persistent, scratch, nullptr, "Quiet");
    }
    // One line from the first build, then the missing input and the finish of the second. The
    // assertion stops the test before lines that do not exist are read.
    ASSERT_EQ(log.count, 3u);
    EXPECT_TRUE(std::regex_match(std::string(log.Line(0)),
                                 std::regex(R"(Structure: LandHexHeightGrid: 1\.00\d\d MB, \d+\.\d\ds\n)")))
        << log.Line(0);
    EXPECT_STREQ(log.Line(1), "Structure: UNKNOWN: input structure 40 is missing\n");
    EXPECT_TRUE(
        std::regex_match(std::string(log.Line(2)), std::regex(R"(Structure: UNKNOWN: 0\.0000 MB, \d+\.\d\ds\n)")))
        << log.Line(2);
    owned.store.Release(persistent); // the heap grid goes back through the heap
    log.Release();
}
} // namespace
