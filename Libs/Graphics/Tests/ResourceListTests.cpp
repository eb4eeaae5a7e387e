/*
 * Checks how a slot list hands out handles, takes them back and refuses bad requests, with rows of
 * kResourceLists as input. A slot goes live in AddResource; RemoveResource drops a reference and,
 * at zero, leaves the slot pending for some frame ends, while ReturnResource frees it at once. A
 * frame end is Recycle followed by Reap, which is where pending slots become free and release
 * callbacks run. Handle 0 means "no slot", so numbering starts at 1. Log lines are read through a
 * capture that has to exist before the call that writes them.
 */
#include "Graphics/ResourceList.h"

#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"

namespace
{

using Graphics::HotColdList;
using Graphics::kResourceLists;
using Graphics::ResourceKind;
using Graphics::ResourceList;

// Plays the end of one frame. Recycle has to come first, since it makes past releases ready for
// Reap, which then frees the slots whose delay has run out. No callback is passed, so the slots
// are freed without telling anyone.
void FrameEnd(ResourceList& list)
{
    list.Recycle();
    list.Reap(nullptr, nullptr);
}

class ResourceListKindTest : public ::testing::TestWithParam<Graphics::ResourceListInfo>
{
};

// Each kind: fresh numbering, the start-up reservation, and how many frame ends a released
// slot waits before the next AddResource takes it again.
TEST_P(ResourceListKindTest, NumbersSlotsAndReusesThemAfterTheirDelay)
{
    const Graphics::ResourceListInfo& info = GetParam();
    ResourceList list(info, std::min<uint32_t>(info.capacity, 4096));
    EXPECT_EQ(list.AddResource(), 1u);
    EXPECT_EQ(list.AddResource(), 2u);
    EXPECT_EQ(list.AddResource(), 3u);
    // Restarts the numbering; without it the reservation below would meet a list that has already
    // handed out 1 to 3.
    list.Clear();

    list.ReserveHandles(info.startupHandles);
    // Slot 0 is not handed out, so a kind that reserves nothing still starts at 1; with 10
    // reserved handles the first slot is 10.
    const uint32_t first = std::max<uint32_t>(info.startupHandles, 1);
    ASSERT_EQ(list.AddResource(), first);
    const uint32_t released = list.AddResource();
    ASSERT_EQ(released, first + 1);
    EXPECT_EQ(list.RemoveResource(released), 0u);

    // Frame F ends, then F + 1, F + 2: the slot comes back only after its delay.
    for (uint32_t frameEnd = 0; frameEnd <= info.reapDelay; ++frameEnd)
    {
        // A slot needs reapDelay + 1 frame ends. With a delay of 2, rounds 0 and 1 take the else
        // branch and end one frame each, and round 2 ends the third; with a delay of 0 the first
        // frame end is enough.
        if (frameEnd == info.reapDelay)
        {
            FrameEnd(list);
            // After a delay the fresh slot of the earlier rounds is free too, yet the released one
            // must come out: the slot freed last is taken first.
            EXPECT_EQ(list.AddResource(), released) << info.name;
        }
        else
        {
            // Not yet: a fresh slot, given straight back so it does not disturb the count.
            const uint32_t fresh = list.AddResource();
            EXPECT_NE(fresh, released) << info.name << " frame end " << frameEnd;
            EXPECT_EQ(list.ReturnResource(fresh), 0u);
            FrameEnd(list);
            // The returned fresh slot is reused first.
            EXPECT_EQ(list.AddResource(), fresh);
            list.ReturnResource(fresh);
        }
    }
}

// The rounds release 7, 7 and 6 slots (indices 0 to 18, 1 to 19 and 2 to 17 in steps of 3), so the
// 20 pending slots differ in age.
TEST_P(ResourceListKindTest, ThreeFrameEndsFreeEveryPendingSlot)
{
    const Graphics::ResourceListInfo& info = GetParam();
    ResourceList list(info, 256);
    std::vector<uint32_t> slots;
    for (int i = 0; i < 20; ++i)
        slots.push_back(list.AddResource());
    for (int frame = 0; frame < 3; ++frame)
    {
        // Releases spread over the frames.
        for (int i = frame; i < 20; i += 3)
            list.RemoveResource(slots[i]);
        // The last round gets no frame end here, so its six slots rely on the three below alone,
        // which must cover the longest delay in the table.
        if (frame < 2)
            FrameEnd(list);
    }
    for (int i = 0; i < 3; ++i)
        FrameEnd(list);
    EXPECT_EQ(list.GetFreeCount(), 20u);
    EXPECT_EQ(list.GetPendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ResourceListKindTest, ::testing::ValuesIn(kResourceLists),
                         [](const ::testing::TestParamInfo<Graphics::ResourceListInfo>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so spaces have to go.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(ResourceListTest, ReturnedSlotIsTheVeryNextOne)
{
    ResourceList list(kResourceLists[static_cast<int>(ResourceKind::Texture)], 128);
    list.ReserveHandles(10);
    EXPECT_EQ(list.AddResource(), 10u);
    EXPECT_EQ(list.AddResource(), 11u);
    // No frame end follows: a returned slot skips the pending stage. Slot 11 is still live, so
    // after 10 the list goes on to 12.
    EXPECT_EQ(list.ReturnResource(10), 0u);
    EXPECT_EQ(list.AddResource(), 10u);
    EXPECT_EQ(list.AddResource(), 12u);
}

// A release callback may drop and take handles of the list it is reaping.
TEST(ResourceListTest, ReleaseCallbacksMayUseTheirOwnList)
{
    ResourceList list(kResourceLists[static_cast<int>(ResourceKind::MemoryNode)], 64);
    const uint32_t reaped = list.AddResource();
    const uint32_t dropped = list.AddResource();
    int payload = 7;
    list.SetPayload(reaped, &payload);
    EXPECT_EQ(list.RemoveResource(reaped), 0u);
    // Recycle and Reap are called one by one here because FrameEnd would pass no callback.
    list.Recycle();
    struct Context
    {
        ResourceList* list;
        uint32_t dropped;
        uint32_t taken = 0;
        std::vector<std::pair<uint32_t, void*>> seen = {};
    } context{&list, dropped};
    // The lambda captures nothing; its state travels through the opaque pointer.
    list.Reap(
        [](void* opaque, uint32_t slot, void* slotPayload) {
            auto& c = *static_cast<Context*>(opaque);
            c.seen.emplace_back(slot, slotPayload);
            EXPECT_EQ(c.list->RemoveResource(c.dropped), 0u);
            c.taken = c.list->AddResource();
        },
        &context);
    // One call is expected, with the payload set above. The handle dropped inside the callback
    // must not be reaped in the same pass.
    EXPECT_EQ(context.seen, (std::vector<std::pair<uint32_t, void*>>{{reaped, &payload}}));
    // The slot being reaped was not free yet while its callback ran.
    EXPECT_NE(context.taken, 0u);
    EXPECT_NE(context.taken, reaped);
    EXPECT_EQ(list.GetPayload(reaped), nullptr);
    EXPECT_EQ(list.AddResource(), reaped);
    // The dropped handle waits for its own frame end.
    EXPECT_EQ(list.GetPendingCount(), 1u);
    FrameEnd(list);
    EXPECT_EQ(list.AddResource(), dropped);
}

TEST(ResourceListTest, AddRefKeepsASlotLiveThroughOneRelease)
{
    ResourceList list(kResourceLists[static_cast<int>(ResourceKind::Texture)], 128);
    const uint32_t slot = list.AddResource();
    // AddResource leaves one reference, so the counts returned run 2, 1, 0, and the slot becomes
    // pending only at 0.
    EXPECT_EQ(list.AddRef(slot), 2u);
    EXPECT_EQ(list.RemoveResource(slot), 1u);
    EXPECT_TRUE(list.IsLive(slot));
    EXPECT_EQ(list.GetPendingCount(), 0u);
    EXPECT_EQ(list.RemoveResource(slot), 0u);
    EXPECT_EQ(list.GetPendingCount(), 1u);
    // Handle 0 is "none" on the low 16 bits of a 16-bit list, on all bits of a 32-bit list.
    EXPECT_EQ(list.AddRef(0x10000), 0u);
    EXPECT_EQ(list.RemoveResource(0), 0u);
    ResourceList wide(kResourceLists[static_cast<int>(ResourceKind::IndexBuffer)], 128);
    EXPECT_EQ(wide.AddRef(0), 0u);
}

TEST(ResourceListTest, FullListRefusesWithItsCapacityInTheLine)
{
    GraphicsTest::RendererLogCapture log;
    ResourceList list(kResourceLists[static_cast<int>(ResourceKind::DepthTarget)]);
    // A capacity of 64 yields 62 slots, 1 to 62; the 63rd request gets 0.
    for (uint32_t expected = 1; expected <= 62; ++expected)
        ASSERT_EQ(list.AddResource(), expected);
    EXPECT_EQ(list.AddResource(), 0u);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]\\t"
                                                      "Error: ResourceList\\.AddResource\\(\\), attempting to add "
                                                      "more than 64 items\\.\\r\\n")))
        << lines[0];
    // The line has a budget of 256 per list.
    for (int i = 0; i < 300; ++i)
        list.AddResource();
    // With the refusal above that makes 301 refusals, of which 256 are logged.
    EXPECT_EQ(log.CountContaining("more than 64 items"), 256u);
}

TEST(ResourceListTest, OverReleaseChangesNothingAndIsCounted)
{
    GraphicsTest::RendererLogCapture log;
    ResourceList list(kResourceLists[static_cast<int>(ResourceKind::ShaderInstance)], 64);
    const uint32_t slot = list.AddResource();
    EXPECT_EQ(list.RemoveResource(slot), 0u);
    EXPECT_EQ(list.GetPendingCount(), 1u);
    // One past the references: refused, the slot is not queued twice.
    EXPECT_EQ(list.RemoveResource(slot), 0u);
    EXPECT_EQ(list.ReturnResource(slot), 0u);
    EXPECT_EQ(list.GetPendingCount(), 1u);
    EXPECT_EQ(list.GetFreeCount(), 0u);
    EXPECT_GE(log.CountContaining("holds no reference"), 1u);
    FrameEnd(list);
    EXPECT_EQ(list.AddResource(), slot);
    // Had the slot been queued twice, this call would hand out the same number again.
    EXPECT_EQ(list.AddResource(), slot + 1);
    for (int i = 0; i < 300; ++i)
        list.RemoveResource(slot + 1), list.RemoveResource(slot + 1);
    EXPECT_LE(log.CountContaining("holds no reference"), 256u);
}

TEST(ResourceListTest, ConcurrentTakersAccountForEverySlot)
{
    ResourceList list(kResourceLists[static_cast<int>(ResourceKind::Texture)], 1024);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Each thread appends to its own vector, so these need no lock.
    std::vector<std::vector<uint32_t>> kept(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 2000; ++i)
            {
                const uint32_t slot = list.AddResource();
                // The threads may try to keep up to 4 x 500 = 2000 slots in a list of 1024, so
                // running full is expected and not a failure.
                if (slot == 0)
                    continue;
                if (i % 4 == 0)
                    kept[t].push_back(slot);
                else if (i % 4 == 1)
                    list.ReturnResource(slot);
                else
                    list.RemoveResource(slot);
            }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 3; ++i)
        FrameEnd(list);
    std::vector<uint32_t> live;
    for (const auto& slots : kept)
        live.insert(live.end(), slots.begin(), slots.end());
    std::sort(live.begin(), live.end());
    EXPECT_EQ(std::adjacent_find(live.begin(), live.end()), live.end()) << "a slot handed out twice";
    for (uint32_t slot : live)
        EXPECT_EQ(list.GetRefCount(slot), 1u);
    // The high-water mark is one past the highest slot used, and slot 0 is not counted: 3 live and
    // 2 free slots mean a mark of 6. A lost slot would break the sum.
    EXPECT_EQ(live.size() + list.GetFreeCount(), list.GetHighWater() - 1);
}

TEST(HotColdListTest, StartsAtOneAndRefusesAtCapacity)
{
    GraphicsTest::RendererLogCapture log;
    HotColdList list(2048);
    // The same rule as for ResourceList: 2048 items give slots 1 to 2046.
    for (uint32_t expected = 1; expected < 2047; ++expected)
        ASSERT_EQ(list.AddResource(), expected);
    EXPECT_EQ(list.AddResource(), 0u);
    EXPECT_EQ(log.CountContaining("Error: HotColdList.AddResource(), attempting to add more than 2048 items."), 1u);
}

} // namespace
