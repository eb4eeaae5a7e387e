/*
 * Exercises StateSort, which gives each producer slot a chain of draw lists, sorts them in jobs
 * and records them as passes. Items go into a slot's lists first, then SpawnSortJobs starts the
 * sorting, and WaitAndRecord waits for it before it records ranges into the slot's stream.
 * MergeThreadLists then cuts each slot back to one list and puts the rest on the free list. The
 * tests compare list pointers to follow that movement, and use up the renderer's list handles to
 * see how failure is handled.
 */
#include "Graphics/Scene/SurfaceSetAllocator.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "Platform/Jobs/JobManager.h"

#include "Graphics/Common/Tests/StartedRenderer.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace StateSortTests
{
using namespace Graphics;

class StateSortTest : public WorldViewRendererTest
{
protected:
    // With sets at 0 the sort has no streams and can only sort and wait. The items argument is the
    // capacity of each draw list, and 4096 is its constant space in bytes. The fixture destroys
    // the sort, so tests must not.
    StateSort* Make(uint32_t slots, uint32_t lists, uint32_t sets = 0, uint32_t items = 8)
    {
        StateSort* sort = SurfaceSetAllocator::CreateStateSort({sets, items, 4096, slots, lists, 0}, 0);
        EXPECT_NE(sort, nullptr);
        m_Sorts.push_back(sort);
        return sort;
    }
    // Sorts go first, because their draw lists are renderer objects and the base class ends the
    // renderer.
    void TearDown() override
    {
        for (StateSort* sort : m_Sorts)
            sort->Destroy();
        WorldViewRendererTest::TearDown();
    }
    std::vector<StateSort*> m_Sorts;
};

// Follows m_next from the given list; null gives an empty vector. The result is a snapshot of
// pointers, so it still shows the old order after a merge has relinked the lists.
std::vector<DrawList*> Chain(DrawList* list)
{
    std::vector<DrawList*> lists;
    for (; list; list = list->m_next)
        lists.push_back(list);
    return lists;
}

std::vector<DrawList*> SlotLists(const StateSort& sort, uint32_t slot)
{
    return Chain(sort.GetThreadList(slot).head);
}

void AddItem(DrawList& list, uint16_t first, uint16_t second, uint32_t key, uint32_t passes = 1, uint32_t view = 1)
{
    // AddDraw takes second ahead of first, the reverse of this helper's own parameters.
    ASSERT_TRUE(list.AddDraw(key, second, first, passes, view, 0));
}

// Counts the sort jobs the job manager is handed, through their descriptor name.
struct JobCount
{
    static uint32_t Of(const StateSort& sort)
    {
        uint32_t added = 0;
        // A slot that was given no job keeps the default descriptor name, so the count is
        // meaningful only after SpawnSortJobs.
        for (uint32_t i = 0; i < sort.GetSlotCount(); ++i)
            added += std::string(sort.GetSlot(i).job.m_descriptor.name) == "StateSortJob";
        return added;
    }
};

TEST_F(StateSortTest, SlotsListsAndTheFreeList)
{
    struct Case
    {
        const char* name;
        uint32_t slots, lists;
        uint32_t spares; // on the free list after creation
    };
    // Each slot starts with one list and the others become spares, so spares = slots * (lists -
    // 1): 2 * (3 - 1) = 4 in the third case. Asking for 0 lists acts like 1, since every slot
    // still needs a first list.
    const Case cases[] = {
        {"word 5 of 0", 3, 0, 0},
        {"word 5 of 1", 3, 1, 0},
        {"word 5 of 3", 2, 3, 4},
        {"one slot", 1, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StateSort* sort = Make(c.slots, c.lists);
        ASSERT_NE(sort, nullptr);
        ASSERT_EQ(sort->GetSlotCount(), c.slots);
        for (uint32_t slot = 0; slot < c.slots; ++slot)
        {
            const StateSortThreadList lists = sort->GetThreadList(slot);
            ASSERT_NE(lists.head, nullptr);
            EXPECT_EQ(lists.head, lists.tail);
            EXPECT_EQ(lists.head->m_next, nullptr);
        }
        EXPECT_EQ(Chain(sort->GetFreeList()).size(), c.spares);
    }
}

TEST_F(StateSortTest, OneSlotTakesEverySlotNumber)
{
    StateSort* sort = Make(1, 1);
    DrawList* first = sort->GetThreadList(0).head;
    // With a single slot the slot number makes no difference: 7 here and 5 below both land on slot
    // 0, so a producer may pass its own thread number.
    EXPECT_EQ(sort->GetThreadList(7).head, first);
    DrawList* added = sort->AllocateNode(5);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(sort->GetThreadList(0).tail, added);
    EXPECT_EQ(first->m_next, added);
    AddItem(*first, 1, 1, 1);
    AddItem(*added, 1, 1, 1);
    sort->SpawnSortJobs();
    EXPECT_LE(JobCount::Of(*sort), 1u);
    // The wait has to come before the fixture destroys the lists the job may still be working on.
    sort->WaitAndRecord({});
}

TEST_F(StateSortTest, OnlySlotsWithItemsInTheirFirstListGetAJob)
{
    StateSort* sort = Make(3, 1);
    AddItem(*sort->GetThreadList(1).head, 2, 1, 1);
    // Items only in a later list of slot 2: its first list is empty, so it gets no job.
    AddItem(*sort->AllocateNode(2), 2, 1, 1);
    sort->SpawnSortJobs();
    EXPECT_STREQ(sort->GetSlot(0).job.m_descriptor.name, "<Null Job Name>");
    EXPECT_STREQ(sort->GetSlot(1).job.m_descriptor.name, "StateSortJob");
    EXPECT_STREQ(sort->GetSlot(2).job.m_descriptor.name, "<Null Job Name>");
    // The result is the number of slots, not of jobs: three here, although only slot 1 was given
    // one.
    EXPECT_EQ(sort->WaitAndRecord({}), 3u);
}

TEST_F(StateSortTest, AListMadeWhenTheFreeListIsEmptyBecomesASpareAfterTheMerge)
{
    StateSort* sort = Make(2, 1);
    ASSERT_EQ(sort->GetFreeList(), nullptr);
    DrawList* made = sort->AllocateNode(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(sort->GetThreadList(1).tail, made);
    sort->MergeThreadLists();
    // The chain before the merge is slot 0's list, slot 1's list, then the new one. The two slots
    // take the first two, which leaves the new list over as a spare.
    EXPECT_EQ(Chain(sort->GetFreeList()), std::vector<DrawList*>{made});
}

TEST_F(StateSortTest, MergeDealsTheChainOfSlotsThenSparesInOrder)
{
    StateSort* sort = Make(3, 2);
    // Slots 0 and 2 get extra lists, slot 1 keeps one; three spares wait on the free list.
    std::vector<DrawList*> chain;
    std::vector<std::vector<DrawList*>> before(3);
    sort->AllocateNode(0);
    sort->AllocateNode(2);
    sort->AllocateNode(2);
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        // Taken before the merge, which relinks the lists. With slot 0 holding a and b, slot 1
        // holding c, and slot 2 holding d, e and f, the chain is a to f followed by the spares.
        before[slot] = SlotLists(*sort, slot);
        chain.insert(chain.end(), before[slot].begin(), before[slot].end());
    }
    const std::vector<DrawList*> spares = Chain(sort->GetFreeList());
    chain.insert(chain.end(), spares.begin(), spares.end());
    sort->MergeThreadLists();
    // Lists are dealt by position and not by former owner: in that example slot 1 now starts with
    // b, which was slot 0's, and slot 2 with c. A list pointer fetched before a merge must
    // therefore be looked up again through its slot.
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(SlotLists(*sort, slot), std::vector<DrawList*>{chain[slot]}) << slot;
    EXPECT_EQ(Chain(sort->GetFreeList()), std::vector<DrawList*>(chain.begin() + 3, chain.end()));
}

TEST_F(StateSortTest, WithoutStreamsRecordingOnlyWaits)
{
    StateSort* sort = Make(2, 1);
    AddItem(*sort->GetThreadList(0).head, 3, 1, 1);
    // Added out of order on purpose, 3 and then 1, so the last check can pass only if the sort has
    // run.
    AddItem(*sort->GetThreadList(0).head, 1, 1, 1);
    const uint32_t before = SubmissionList::GetCount();
    sort->SpawnSortJobs();
    EXPECT_EQ(sort->WaitAndRecord({}), 2u);
    EXPECT_EQ(SubmissionList::GetCount(), before);
    // The wait saw the sort done.
    EXPECT_EQ(sort->GetThreadList(0).head->GetDraws()[0].method, 1u);
}

TEST_F(StateSortTest, RecordedPassesDrawTheSortedListsOfEachSlot)
{
    // This test needs running workers, so it starts the job manager itself and shuts it down at
    // the end.
    Platform::JobManager::Init(4);
    StateSort* sort = Make(2, 1, 4, 8);
    // The fixed seed gives the same items on every run. The small value ranges produce many ties,
    // so the later sort keys are tested too.
    std::mt19937 random(7);
    // Fill past one list's capacity so each slot records two lists.
    for (uint32_t slot = 0; slot < 2; ++slot)
        for (uint32_t i = 0; i < 12; ++i)
        {
            // Asked for again before every item, because the list can change: with a capacity of
            // 8, twelve items split into 8 and 4. The constants, 12 * 16 = 192 bytes, are far
            // below 4096 and do not cause the split.
            DrawList* list = sort->ListWithRoom(slot, 1, 16);
            ASSERT_NE(list, nullptr);
            ASSERT_NE(list->AllocateConstantData(16), nullptr);
            AddItem(*list, uint16_t(1 + random() % 4), uint16_t(1 + random() % 3), 1 + random() % 5);
        }
    sort->SpawnSortJobs();
    // The pass description stores pointers to these two arrays, so they must outlive every
    // recording that uses it.
    const uint16_t slots[] = {2, 3};
    const uint16_t handles[] = {20, 30};
    StateSortPassDesc pass;
    pass.name = "Models Visual";
    pass.itemFilter = 0x4;
    pass.viewMask = 0x1;
    pass.bindingCount = 2;
    pass.bindingSlots = slots;
    pass.bindingHandles = handles;
    pass.stateByte = 9;
    EXPECT_EQ(sort->WaitAndRecord(pass), 2u);
    pass.name = "Models Shadow";
    // Records again without a new SpawnSortJobs: the lists are already sorted, and one sort serves
    // several passes. Each call adds its own set to the same streams.
    sort->WaitAndRecord(pass);
    for (uint32_t slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE(slot);
        const CommandStream& stream = *sort->GetSlot(slot).stream;
        ASSERT_EQ(stream.GetSetCount(), 2u);
        const std::vector<DrawList*> lists = SlotLists(*sort, slot);
        ASSERT_EQ(lists.size(), 2u);
        for (uint32_t set = 0; set < 2; ++set)
        {
            const CommandSet& record = stream.GetSets()[set];
            EXPECT_STREQ(record.name, set == 0 ? "Models Visual" : "Models Shadow");
            EXPECT_EQ(record.bindingCount, 2u);
            EXPECT_EQ(record.bindingSlots[1], 3u);
            EXPECT_EQ(record.bindingHandles[1], 30u);
            EXPECT_EQ(record.surface.reserved, 9u);
            ASSERT_EQ(record.surface.endRange - record.surface.firstRange, 2u);
            for (uint32_t r = 0; r < 2; ++r)
            {
                const DrawRange& range = stream.GetRanges()[record.surface.firstRange + r];
                // GetSlot on a list is its renderer handle, by which the range finds it again
                // below; it has nothing to do with the sort's slot number.
                EXPECT_EQ(range.node, lists[r]->GetSlot());
                EXPECT_EQ(range.maskA, 0x4u);
                EXPECT_EQ(range.maskB, 0x1u);
                // The list drawn is in render-state order.
                const DrawList& list = *Renderer::GetCommandStreamNode(range.node);
                for (uint32_t i = 1; i < list.GetDrawCount(); ++i)
                {
                    const DrawRecord& a = list.GetDraws()[i - 1];
                    const DrawRecord& b = list.GetDraws()[i];
                    // Compares neighbours by method, then shader set, state and the address of the
                    // constants. Equal records are allowed.
                    EXPECT_LE(std::make_tuple(a.method, a.shaderSet, a.state, uintptr_t(a.constants)),
                              std::make_tuple(b.method, b.shaderSet, b.state, uintptr_t(b.constants)));
                }
            }
        }
    }
    // Into one stream: one set, every slot's lists in slot order.
    CommandStream* one = CommandStream::Create({8, 0, 0, 0, 2, 0, 0, 0, 0}, 0);
    ASSERT_NE(one, nullptr);
    sort->WaitAndRecordIntoStream(*one, pass);
    ASSERT_EQ(one->GetSetCount(), 1u);
    const CommandSet& set = one->GetSets()[0];
    // Two slots with two lists each give four ranges, so index 2 is the first list of slot 1.
    ASSERT_EQ(set.surface.endRange - set.surface.firstRange, 4u);
    EXPECT_EQ(one->GetRanges()[set.surface.firstRange + 2].node, SlotLists(*sort, 1)[0]->GetSlot());
    SubmissionList::EndFrame();
    CommandStream::Destroy(one);
    Platform::JobManager::Shutdown();
}

TEST_F(StateSortTest, AFullListIsLeftForAFreshOne)
{
    StateSort* sort = Make(1, 1, 0, 2);
    DrawList* first = sort->GetThreadList(0).head;
    EXPECT_EQ(sort->ListWithRoom(0, 2, 0), first);
    AddItem(*first, 1, 1, 1);
    // One item is in and two more are wanted, which is 3 against a capacity of 2. The caller gets
    // a fresh list even though one place is still free, so a request is never split across lists.
    DrawList* second = sort->ListWithRoom(0, 2, 0);
    EXPECT_NE(second, first);
    // Constant bytes count as room too.
    EXPECT_NE(sort->ListWithRoom(0, 1, 8192), second);
    EXPECT_EQ(sort->GetDroppedItems(), 0u);
}

// With every draw-list handle taken, a producer's add is dropped and counted, and a new sort
// is refused whole: nothing writes through a missing list.
TEST_F(StateSortTest, WithoutListsItemsAreDroppedAndCreationRefused)
{
    StateSort* sort = Make(1, 1, 0, 1);
    AddItem(*sort->GetThreadList(0).head, 1, 1, 1);
    std::vector<CommandStreamNode*> hog;
    // Takes handles until creation returns null, which leaves none for the sort. The sort's single
    // list was filled beforehand, so its next request cannot be met from what it has.
    while (CommandStreamNode* node = Renderer::CreateCommandStreamNode({1, 0, 0}))
        hog.push_back(node);
    // Null tells the producer to skip the item, and the drop is counted so the loss can be
    // noticed.
    EXPECT_EQ(sort->ListWithRoom(0, 1, 0), nullptr);
    EXPECT_EQ(sort->GetDroppedItems(), 1u);
    EXPECT_EQ(sort->AllocateNode(0), nullptr);
    EXPECT_EQ(sort->GetThreadList(0).tail, sort->GetThreadList(0).head) << "the slot's lists are unchanged";
    EXPECT_EQ(SurfaceSetAllocator::CreateStateSort({4, 8, 4096, 2, 1, 0}, 0), nullptr);
    // Handles go back before the last steps, which show that the sort still works after the
    // refusals.
    for (CommandStreamNode* node : hog)
        Renderer::ReleaseCommandStreamNode(node);
    sort->SpawnSortJobs();
    sort->WaitAndRecord({});
}

} // namespace StateSortTests
