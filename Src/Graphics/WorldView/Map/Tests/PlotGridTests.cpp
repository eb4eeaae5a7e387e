/*
 * Drives the plot registry, its change buffers and the item pool, checking item counts, dirty bits
 * and the number of lists handed out after each step. An add or a removal changes a plot's item
 * list, sets dirty bits for the kinds touched and pushes the plot's key on a dirty stack, which
 * ClearDirtyKinds later prunes. A change buffer gathers the same operations apart from the grid
 * and takes effect only when the grid merges it, so it must be registered with AddChangeBuffer
 * first. Grid and buffers draw fixed-size lists from pools, and GetHandedOut shows whether lists
 * are returned.
 */
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Graphics/WorldView/Map/PlotGrid.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace PlotGridTests
{
// The tag goes into the first payload word, which lets a test tell items of one kind apart and
// check their order.
PlotSmallItem Small(uint8_t kind, uint64_t tag = 0)
{
    return {{tag, 0}, 0, kind};
}

std::vector<PlotSmallItem> Smalls(uint32_t count, uint8_t kind)
{
    std::vector<PlotSmallItem> items;
    // Tags restart at 0 for each batch, so an item's tag is its position in the batch it came
    // from.
    for (uint32_t i = 0; i < count; ++i)
        items.push_back(Small(kind, i));
    return items;
}

// Takes the vector by value so that braced lists can be passed. It is destroyed when the call
// ends, so no pointer into it may be kept.
void AddSmalls(PlotGrid& grid, uint64_t key, std::vector<PlotSmallItem> items)
{
    grid.AddSmallItems(key, {static_cast<uint32_t>(items.size()), items.data()});
}

// Counts copies because the stack may hold a key more than once. Keys are compared as pushed, so
// an unwrapped key and its wrapped form count as different.
uint32_t CountListed(const PlotGrid& grid, uint64_t key)
{
    const PlotKeyList list = grid.GetDirtyPlots();
    uint32_t copies = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        copies += list.keys[i] == key;
    return copies;
}
} // namespace PlotGridTests

using namespace PlotGridTests;

TEST(PlotGrid, AddsKeepAtMostAFullListAndStillListTheirPlot)
{
    struct Case
    {
        const char* name;
        uint32_t before; // kind-1 items added and cleared first
        uint32_t added;  // kind-2 items
        uint32_t stored;
        uint8_t dirtyKinds;
    };
    // A small list has 48 slots and the excess is dropped. In the last row 40 + 20 keeps 48, so 8
    // of the new items are stored; in the second none fits, so no kind bit is set, yet the plot is
    // listed.
    const Case cases[] = {
        {"50 on an empty plot keep 48", 0, 50, 48, 0x04},
        {"a full plot takes none and is listed with no kind", 48, 1, 48, 0x00},
        {"a partly full plot fills up", 40, 20, 48, 0x04},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlotGrid grid;
        ASSERT_TRUE(grid.Create(4, 4, false));
        const uint64_t key = MakePlotKey(1, 2);
        if (c.before)
        {
            AddSmalls(grid, key, Smalls(c.before, 1));
            // Clears the marks of the first batch, so that the dirty bits and the stack show the
            // second add alone.
            grid.ClearDirtyKinds(0xFF, 0xFF);
            ASSERT_EQ(grid.GetDirtyPlots().count, 0u);
        }
        AddSmalls(grid, key, Smalls(c.added, 2));
        EXPECT_EQ(grid.FindEntry(key)->smallCount, c.stored);
        EXPECT_EQ(grid.FindEntry(key)->smallDirtyKinds, c.dirtyKinds);
        EXPECT_EQ(CountListed(grid, key), 1u);
        // Items come back in order, by kind.
        std::vector<PlotSmallItem> out(64);
        // The mask has one bit per kind, so 1u << 2 selects kind 2 and passes over the kind-1
        // items already there.
        const uint32_t kind2 = grid.GetSmallItems({64, out.data()}, key, 1u << 2);
        EXPECT_EQ(kind2, c.stored - c.before);
        // Guards the index: with no item found, kind2 - 1 would wrap round to a huge unsigned
        // value.
        if (kind2)
        {
            // The last stored tag equals its position, so the front of the batch was kept and its
            // tail dropped. With 8 stored, the last tag is 7.
            EXPECT_EQ(out[kind2 - 1].payload[0], kind2 - 1);
        }
    }
}

TEST(PlotGrid, RemovesCompactMarkOnlyWhatWentAndReturnEmptyLists)
{
    PlotGrid grid;
    ASSERT_TRUE(grid.Create(4, 4, false));
    const uint64_t key = MakePlotKey(2, 3);
    // Kind 1 sits at positions 0 and 2, so removing it leaves gaps that the compaction has to
    // close.
    AddSmalls(grid, key, {Small(1, 10), Small(2, 11), Small(1, 12), Small(3, 13)});
    grid.ClearDirtyKinds(0xFF, 0xFF);
    EXPECT_EQ(grid.GetSmallPool().GetHandedOut(), 1);

    // Kind 5 is not on the plot. Marking it dirty anyway would make consumers rebuild a plot that
    // did not change.
    grid.RemoveSmallItems(key, 1u << 5);
    EXPECT_EQ(grid.GetDirtyPlots().count, 0u) << "nothing matched, nothing marked";
    EXPECT_EQ(grid.FindEntry(key)->smallCount, 4u);

    // Tags 10 and 12 go; 11 and 13 move down to slots 0 and 1 in their old order.
    grid.RemoveSmallItems(key, 1u << 1);
    EXPECT_EQ(grid.FindEntry(key)->smallCount, 2u);
    EXPECT_EQ(grid.FindEntry(key)->smallList[0].payload[0], 11u) << "stable compaction";
    EXPECT_EQ(grid.FindEntry(key)->smallList[1].payload[0], 13u);
    EXPECT_TRUE(grid.IsPlotDirty(key, 1u << 1, 0));
    // Kind 2 only moved to another slot, and a move does not count as a change of that kind.
    EXPECT_FALSE(grid.IsPlotDirty(key, 1u << 2, 0));

    // Once the last item goes, the list returns to the pool and the pointer becomes null, so an
    // empty plot holds no list.
    grid.RemoveSmallItems(key, 0xFF);
    EXPECT_EQ(grid.FindEntry(key)->smallList, nullptr);
    EXPECT_EQ(grid.GetSmallPool().GetHandedOut(), 0);
    AddSmalls(grid, key, {Small(4)});
    EXPECT_EQ(grid.GetSmallPool().GetHandedOut(), 1) << "a fresh list";
    EXPECT_EQ(grid.FindEntry(key)->smallList[0].kind, 4u);

    // Large items: the same rules, 32 slots.
    std::vector<PlotLargeItem> large(40, PlotLargeItem{{1, 2}, {}, 6});
    // 40 items are offered to an empty plot and 32 fit; the other 8 are dropped.
    grid.AddLargeItems(key, {40, large.data()});
    EXPECT_EQ(grid.FindEntry(key)->largeCount, 32u);
    EXPECT_TRUE(grid.IsPlotDirty(key, 0, 1u << 6));
    grid.RemoveLargeItems(key, 1u << 6);
    EXPECT_EQ(grid.GetLargePool().GetHandedOut(), 0);
}

TEST(PlotGrid, KeysResolveWithWrappingColumns)
{
    // Columns wrap only if the map was created that way, while rows never do. For x = -161 on 80
    // columns, adding 240 gives 79, so more than one turn round the map has to work.
    struct Case
    {
        bool wrap;
        int32_t x, y;
        int32_t plotX; // -1: off the map
    };
    const Case cases[] = {{true, -1, 3, 79},   {true, 79, 3, 79},  {true, 80, 3, 0},   {true, 0, 3, 0},
                          {true, -161, 3, 79}, {false, -1, 3, -1}, {false, 80, 3, -1}, {false, 79, 3, 79},
                          {true, 5, -1, -1},   {true, 5, 4, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " x " << c.x << " y " << c.y);
        PlotGrid grid;
        ASSERT_TRUE(grid.Create(80, 4, c.wrap));
        AddSmalls(grid, MakePlotKey(c.x, c.y), {Small(0)});
        if (c.plotX < 0)
        {
            // An add off the map must leave no trace: no entry and nothing on the dirty stack.
            EXPECT_EQ(grid.FindEntry(MakePlotKey(c.x, c.y)), nullptr);
            EXPECT_EQ(grid.GetDirtyPlots().count, 0u);
            continue;
        }
        EXPECT_EQ(grid.FindEntry(MakePlotKey(c.plotX, c.y))->smallCount, 1u);
        // The stack keeps the caller's key; clearing resolves it again.
        EXPECT_EQ(grid.GetDirtyPlots().keys[0], MakePlotKey(c.x, c.y));
        // The mask 1 is kind 0, the kind just added. The stacked key (-1, 3) has to resolve to
        // plot (79, 3) here, or its dirty bit would stay set.
        grid.ClearDirtyKinds(1, 0);
        EXPECT_EQ(grid.GetDirtyPlots().count, 0u);
    }
}

TEST(PlotGrid, ClearingDropsEveryCleanCopyAndKeepsDirtyPlots)
{
    PlotGrid grid;
    ASSERT_TRUE(grid.Create(4, 4, false));
    const uint64_t full = MakePlotKey(0, 0);
    const uint64_t other = MakePlotKey(3, 3);
    // Fills the list to its 48 slots and clears it, so that the next add stores nothing and lists
    // the plot with no kind bit.
    AddSmalls(grid, full, Smalls(48, 0));
    grid.ClearDirtyKinds(0xFF, 0);
    AddSmalls(grid, full, {Small(0)}); // listed with no kind
    grid.MarkSmallDirty(full, 0);      // still no kind: listed again
    grid.MarkLargeDirty(other, 1u << 1 | 1u << 2);
    // A plot with no dirty bit is pushed again on each mark, which is how one key comes to be on
    // the stack twice.
    EXPECT_EQ(CountListed(grid, full), 2u);

    // The mask names a large kind the full plot never had. Its copies go because the plot has no
    // dirty bits, not because this call cleared one.
    grid.ClearDirtyKinds(0, 1u << 1);
    EXPECT_EQ(CountListed(grid, full), 0u) << "every clean copy goes";
    EXPECT_EQ(CountListed(grid, other), 1u) << "kind 2 still dirty";
    // The other plot leaves the stack only when its last dirty bit is gone.
    grid.ClearDirtyKinds(0, 1u << 2);
    EXPECT_EQ(grid.GetDirtyPlots().count, 0u);
}

TEST(PlotGrid, KindsOfEightOrMoreAreStoredButNeverMatched)
{
    PlotGrid grid;
    ASSERT_TRUE(grid.Create(4, 4, false));
    const uint64_t key = MakePlotKey(1, 1);
    // 8 is the first kind beyond the eight dirty bits, and 200 is too large even for a 32-bit
    // mask.
    AddSmalls(grid, key, {Small(8), Small(200)});
    EXPECT_EQ(grid.FindEntry(key)->smallCount, 2u);
    EXPECT_EQ(grid.FindEntry(key)->smallDirtyKinds, 0u);
    EXPECT_FALSE(grid.IsPlotDirty(key, 0xFFFFFFFF, 0xFFFFFFFF));
    PlotSmallItem out[4];
    // A full 32-bit mask has bit 8 set, yet kind 8 is not returned: matching stops at kind 7
    // whatever the mask holds.
    EXPECT_EQ(grid.GetSmallItems({4, out}, key, 0xFFFFFFFF), 0u);
    grid.RemoveSmallItems(key, 0xFFFFFFFF);
    // The removal with the same mask matches nothing either, so both items stay on the plot.
    EXPECT_EQ(grid.FindEntry(key)->smallCount, 2u);
}

TEST(PlotGrid, AfterReleaseOrARefusedSizeEveryKeyIsOffTheMap)
{
    PlotGrid grid;
    ASSERT_TRUE(grid.Create(6, 5, true));
    PlotChangeBuffer buffer;
    grid.AddChangeBuffer(&buffer);
    // Registering the same buffer again must be ignored; otherwise each merge would visit it
    // twice.
    grid.AddChangeBuffer(&buffer);
    EXPECT_EQ(grid.GetChangeBufferCount(), 1u) << "registered once";
    AddSmalls(grid, MakePlotKey(2, 2), {Small(1)});
    // Release empties the dirty stack and forgets the registered buffers along with the plots.
    grid.Release();
    EXPECT_EQ(grid.GetDirtyPlots().count, 0u);
    EXPECT_EQ(grid.GetChangeBufferCount(), 0u);
    // (-1, 0) would wrap to column 5 on the released 6-wide map; after Release it must be off the
    // map like the others.
    for (const uint64_t key : {MakePlotKey(0, 0), MakePlotKey(2, 2), MakePlotKey(-1, 0)})
    {
        AddSmalls(grid, key, {Small(1)});
        grid.MarkSmallDirty(key, 1);
        EXPECT_EQ(grid.FindEntry(key), nullptr);
        EXPECT_FALSE(grid.IsPlotDirty(key, 0xFF, 0xFF));
    }
    EXPECT_EQ(grid.GetDirtyPlots().count, 0u);

    // 65,536 x 65,536 plots leave the 32-bit range: refused, nothing allocated.
    EXPECT_FALSE(grid.Create(65536, 65536, false));
    // A negative width is refused as well, and the grid stays as it was after Release, with no
    // plot to find.
    EXPECT_FALSE(grid.Create(-3, 5, false));
    AddSmalls(grid, MakePlotKey(1, 1), {Small(1)});
    EXPECT_EQ(grid.FindEntry(MakePlotKey(1, 1)), nullptr);
    // The buffer applies the same size limit: 65,536 x 65,536 is 2^32, which would wrap to 0 in 32
    // bits.
    PlotChangeBuffer huge;
    EXPECT_FALSE(huge.Create(65536, 65536, true));
    EXPECT_EQ(huge.FindEntry(MakePlotKey(0, 0)), nullptr);
}

TEST(PlotGrid, MergingABufferMovesItsItemsAndListsIntoTheRegistry)
{
    PlotGrid grid;
    PlotChangeBuffer buffer;
    ASSERT_TRUE(grid.Create(8, 4, true));
    ASSERT_TRUE(buffer.Create(8, 4, true));
    grid.AddChangeBuffer(&buffer);

    AddSmalls(grid, MakePlotKey(5, 1), {Small(3, 1), Small(4, 2)});
    // Clears the marks of the direct add, so the dirty kinds checked after the merge come from the
    // buffer alone.
    grid.ClearDirtyKinds(0xFF, 0xFF);
    // The buffer replaces kind 3 on (5, 1) and adds to (-1, 2), that is (7, 2).
    buffer.GetDirtyPlots().Push(MakePlotKey(5, 1));
    // Writing the field directly does not list the plot, hence the push before it: the merge finds
    // its work through the dirty stack.
    buffer.FindEntry(MakePlotKey(5, 1))->smallKindsToRemove = 1u << 3;
    std::vector<PlotSmallItem> added = {Small(5, 3)};
    buffer.AddSmallItems(MakePlotKey(5, 1), {1, added.data()});
    buffer.AddSmallItems(MakePlotKey(-1, 2), {1, added.data()});
    EXPECT_EQ(buffer.GetDirtyPlots().count, 3u) << "the first key was pushed by hand";
    // One list for each of the two plots. The plot pushed by hand got its list only with its first
    // item.
    EXPECT_EQ(buffer.GetSmallPool().GetHandedOut(), 2);

    // Removals are applied before the buffered items are added. On (5, 1) the item with tag 1
    // goes, tag 2 stays and tag 3 is appended.
    grid.MergeChangeBuffers();
    EXPECT_EQ(buffer.GetDirtyPlots().count, 0u);
    const PlotEntry* replaced = grid.FindEntry(MakePlotKey(5, 1));
    ASSERT_EQ(replaced->smallCount, 2u);
    EXPECT_EQ(replaced->smallList[0].payload[0], 2u);
    EXPECT_EQ(replaced->smallList[1].payload[0], 3u);
    // Kind 3 is marked for its removal and kind 5 for its arrival; kind 4 was not touched and
    // stays unmarked.
    EXPECT_EQ(replaced->smallDirtyKinds, (1u << 3) | (1u << 5));
    EXPECT_EQ(grid.FindEntry(MakePlotKey(7, 2))->smallCount, 1u);
    // The entry is reset in full, so the buffer can record new changes without repeating the old
    // ones.
    const PlotChangeEntry* merged = buffer.FindEntry(MakePlotKey(5, 1));
    EXPECT_EQ(merged->smallList, nullptr);
    EXPECT_EQ(merged->smallCount, 0u);
    EXPECT_EQ(merged->smallKindsAdded | merged->smallKindsToRemove, 0u);

    // The buffer's two lists now belong to the registry's pool: the plots hold two lists.
    EXPECT_EQ(grid.GetSmallPool().GetHandedOut() + buffer.GetSmallPool().GetHandedOut(), 2);
    // The buffer is still registered here, but its stack is empty, so there is nothing to apply.
    grid.MergeChangeBuffers();
    EXPECT_EQ(grid.FindEntry(MakePlotKey(7, 2))->smallCount, 1u) << "a second merge adds nothing";
}

// A writer's removal through its buffer: at the merge the plot loses its items of the kinds
// removed (the others stay), items buffered before the removal never arrive, items buffered after
// it do, and the plot's changed kinds say so.
TEST(PlotGrid, ABuffersRemovalTakesItsKindsOffThePlotAtTheMerge)
{
    const struct
    {
        const char* name;
        bool addBefore, addAfter;
        std::vector<uint64_t> tags; // of the plot's items after the merge, in order
    } rows[] = {
        {"removal alone", false, false, {1}},
        {"an item buffered before the removal", true, false, {1}},
        {"an item buffered after the removal", false, true, {1, 9}},
        {"both", true, true, {1, 9}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PlotGrid grid;
        PlotChangeBuffer buffer;
        ASSERT_TRUE(grid.Create(6, 4, false));
        ASSERT_TRUE(buffer.Create(6, 4, false));
        grid.AddChangeBuffer(&buffer);
        const uint64_t key = MakePlotKey(2, 1);
        // Tag 1 has kind 0 and must survive in every row; tags 2 and 3 have kind 1 and are what
        // the removal takes.
        AddSmalls(grid, key, {Small(0, 1), Small(1, 2), Small(1, 3)});
        grid.ClearDirtyKinds(0xFF, 0xFF);
        PlotSmallItem late = Small(1, 9), early = Small(1, 8);
        if (row.addBefore)
            buffer.AddSmallItems(key, {1, &early});
        // This has two effects: it drops what the buffer already holds of kind 1, here tag 8, and
        // records the kind for removal from the plot at the merge. Tag 9, added afterwards, is
        // kept.
        buffer.RemoveSmallItems(key, 1u << 1);
        if (row.addAfter)
            buffer.AddSmallItems(key, {1, &late});
        buffer.RemoveSmallItems(MakePlotKey(-9, 40), 1u << 1); // off the map: nothing
        grid.MergeChangeBuffers();
        const PlotEntry* entry = grid.FindEntry(key);
        ASSERT_NE(entry, nullptr);
        std::vector<uint64_t> tags;
        for (uint32_t i = 0; i < entry->smallCount; ++i)
            tags.push_back(entry->smallList[i].payload[0]);
        EXPECT_EQ(tags, row.tags);
        // The same bit in all four rows: the removal takes tags 2 and 3, so kind 1 has changed
        // even when nothing arrives.
        EXPECT_EQ(entry->smallDirtyKinds, 1u << 1);
        EXPECT_TRUE(grid.IsPlotDirty(key, 1u << 1, 0));
        EXPECT_EQ(buffer.GetDirtyPlots().count, 0u);
    }
}

TEST(PlotItemPool, BlocksHoldThreeSmallOrTwoLargeListsInitialisedOnTake)
{
    struct Case
    {
        PlotItemPool::ItemSize size;
        uint32_t listsPerBlock;
    };
    for (const Case c : {Case{PlotItemPool::ItemSize::Small, 3}, Case{PlotItemPool::ItemSize::Large, 2}})
    {
        PlotItemPool pool(c.size);
        std::vector<void*> lists;
        // One list more than a block holds, so the last Take has to open a second block.
        for (uint32_t i = 0; i < c.listsPerBlock + 1; ++i)
            lists.push_back(pool.Take());
        EXPECT_EQ(pool.GetBlockCount(), 2u);
        EXPECT_EQ(pool.GetHandedOut(), static_cast<int32_t>(c.listsPerBlock + 1));
        if (c.size == PlotItemPool::ItemSize::Small)
        {
            auto* items = static_cast<PlotSmallItem*>(lists[1]);
            // Writes to the last slot, so the zero seen after the next Take proves that the whole
            // list was initialised again, not just its start.
            items[47].payload[1] = 9;
            pool.Return(items);
            EXPECT_EQ(pool.Take(), items) << "recycled first";
            EXPECT_EQ(items[47].payload[1], 0u);
        }
        else
        {
            auto* items = static_cast<PlotLargeItem*>(lists[1]);
            items[31].matrix[1][2] = 5.0f;
            pool.Return(items);
            EXPECT_EQ(pool.Take(), items);
            EXPECT_EQ(items[31].matrix[1][2], 0.0f);
            // A large item starts with ones on its matrix diagonal, so plain zeroing would not be
            // enough.
            EXPECT_EQ(items[31].matrix[2][2], 1.0f);
        }
        // A block's lists are handed out in block order.
        EXPECT_EQ(static_cast<char*>(lists[1]) - static_cast<char*>(lists[0]),
                  static_cast<ptrdiff_t>(c.size == PlotItemPool::ItemSize::Small ? 48 * sizeof(PlotSmallItem)
                                                                                 : 32 * sizeof(PlotLargeItem)));
    }
}

TEST(PlotGrid, JobThreadsAddToTheirOwnPlots)
{
    PlotGrid grid;
    ASSERT_TRUE(grid.Create(64, 16, false));
    std::vector<std::thread> threads;
    // Thread t takes columns t, t + 4, t + 8 and so on. No plot is touched by two threads; the
    // dirty stack and the pools are what they share.
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([&grid, t] {
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = t; x < 64; x += 4)
                {
                    PlotSmallItem item = Small(static_cast<uint8_t>(t), static_cast<uint64_t>(x));
                    grid.AddSmallItems(MakePlotKey(x, y), {1, &item});
                    PlotLargeItem large = {{0, 0}, {}, 1};
                    grid.AddLargeItems(MakePlotKey(x, y), {1, &large});
                    // Odd rows lose their large item again, so large lists are returned to the
                    // pool while other threads take them. 8 of the 16 rows keep theirs, which
                    // makes 64 x 8 lists.
                    if (y % 2)
                        grid.RemoveLargeItems(MakePlotKey(x, y), 0xFF);
                }
        });
    // The threads must have finished before the grid is read, as the counts below are final only
    // then.
    for (std::thread& thread : threads)
        thread.join();
    // Each plot is marked two or three times but listed once, because it is already dirty when the
    // second mark arrives.
    EXPECT_EQ(grid.GetDirtyPlots().count, 64u * 16u);
    EXPECT_EQ(grid.GetSmallPool().GetHandedOut(), 64 * 16);
    EXPECT_EQ(grid.GetLargePool().GetHandedOut(), 64 * 8);
    // Row 5 is odd, so these plots also went through the large removal, which must leave the small
    // items alone. Column x was written by thread x % 4, which used its number as the kind.
    for (int32_t x = 0; x < 64; ++x)
        EXPECT_EQ(grid.FindEntry(MakePlotKey(x, 5))->smallList[0].kind, x % 4);
}
