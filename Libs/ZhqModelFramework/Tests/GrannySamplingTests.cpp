// Sample contexts, controlled-animation records and temp world poses.
#include <cmath>
#include <cstring>
#include <limits>

#include "ModelKit/Tests/KitTreeTesting.h"
#include "Platform/TempHeap.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace GrannySamplingTests
{
TEST(GrannySamplingTest, SampleContextsWrapClocksAndNeverCastBadNumbers)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float duration, step, clock;
        float expectClock;
        int32_t expectFrame;
    };
    // The frame is trunc(clock / step + 0.5), with the clock first wrapped into the duration. In
    // the first row 5.0 wraps to 5 - 2 * 2 = 1, and 1 / 0.5 + 0.5 = 2.5 gives frame 2. A clock
    // equal to the duration is not wrapped to 0. Converting a NaN or an oversized float to an
    // integer is undefined in C++, so those rows must be caught before the cast.
    const Case cases[] = {
        {2.0f, 0.5f, 5.0f, 1.0f, 2},  // wrapped into the duration
        {1.0f, 0.25f, 1.0f, 1.0f, 4}, // at the end: trunc(4 + 0.5)
        {1.0f, 0.25f, 0.5f, 0.5f, 2},
        {1.0f, 0.3f, 1.0f, 1.0f, 3},    // trunc(3.33 + 0.5)
        {1.0f, 0.25f, -0.5f, -0.5f, 0}, // a negative clock stays, frame 0
        {0.0f, 0.25f, 3.0f, 0.0f, 0},   // no duration
        {-1.0f, 0.25f, 3.0f, 0.0f, 0},
        {nan, 0.25f, 3.0f, 0.0f, 0},
        {inf, 0.25f, 3.0f, 0.0f, 0},
        {1.0f, 0.0f, 0.5f, 0.0f, 0}, // no step
        {1.0f, -0.25f, 0.5f, 0.0f, 0},
        {1.0f, nan, 0.5f, 0.0f, 0},
        {1.0f, 0.25f, nan, 0.0f, 0}, // a clock that is no number
        {1.0f, 0.25f, inf, 0.0f, 0},
        {3.0e38f, 1.0e-30f, 3.0e38f, 3.0e38f, 2147483647}, // more frames than an int32 holds
    };
    for (const Case& c : cases)
    {
        granny_sample_context context;
        // Filled with a nonzero pattern so that a field left unwritten cannot pass as an expected
        // zero.
        std::memset(&context, 0x7F, sizeof(context));
        Granny::InitSampleContext(&context, c.duration, c.step, c.clock, 0x101 & 0xFF);
        // Exact comparison works because bad clocks are expected as 0; a NaN left in the field
        // would equal nothing and fail.
        EXPECT_EQ(context.LocalClock, c.expectClock) << c.duration << " " << c.step << " " << c.clock;
        EXPECT_EQ(context.FrameIndex, c.expectFrame) << c.duration << " " << c.step << " " << c.clock;
        EXPECT_EQ(context.UnderflowLoop, 0);
        EXPECT_EQ(context.OverflowLoop, 1);
    }
    // A null context is accepted and ignored.
    Granny::InitSampleContext(nullptr, 1.0f, 0.25f, 0.5f, 0);
}

TEST(GrannySamplingTest, ControlledAnimationsTakeTheTrackGroupsAccumulationMode)
{
    KitTesting::SampleTree tree;
    struct Case
    {
        int32_t group;
        int32_t mode;
    };
    // 0x5 and 0x4 differ only in bit 0 and give modes 1 and 2; 0x2 has neither of their bits and
    // gives 0.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 0}}; // flags 0x5, 0x4, 0x2
    for (const Case& c : cases)
    {
        granny_animation_binding_identifier id{};
        id.Animation = &tree.animation;
        id.SourceTrackGroupIndex = c.group;
        id.OnModel = &tree.model;
        // The reference taken here is given back through the record by ReleaseControlledAnimation.
        granny_animation_binding* binding = Granny::AcquireAnimationBinding(id);
        ASSERT_NE(binding, nullptr);
        granny_controlled_animation record;
        std::memset(&record, 0x33, sizeof(record));
        ASSERT_EQ(Granny::InitControlledAnimation(binding, &record), &record);
        EXPECT_EQ(record.Binding, binding);
        EXPECT_EQ(record.AccumulationMode, c.mode) << c.group;
        // The filler was 0x33, so a zero shows that the masks were cleared as far as this entry.
        EXPECT_EQ(record.Masks[23], 0);
        Granny::ReleaseControlledAnimation(&record);
    }

    // A binding whose track group is gone (index equal to the count) leaves the record as it was.
    granny_animation_binding stale{};
    // Built by hand and never in the cache, so nothing is released for it.
    stale.Animation = &tree.animation;
    stale.SourceTrackGroupIndex = tree.animation.TrackGroupCount;
    granny_controlled_animation record;
    std::memset(&record, 0x33, sizeof(record));
    EXPECT_EQ(Granny::InitControlledAnimation(&stale, &record), nullptr);
    // Still the memset pattern: a refused call writes nothing to the record.
    EXPECT_EQ(record.AccumulationMode, 0x33333333);
    stale.SourceTrackGroupIndex = -1;
    EXPECT_EQ(Granny::InitControlledAnimation(&stale, &record), nullptr);
    // Index 2 is in range again, so only the null entry set on the next line can cause the
    // refusal.
    stale.SourceTrackGroupIndex = 2;
    tree.groupPointers[2] = nullptr;
    EXPECT_EQ(Granny::InitControlledAnimation(&stale, &record), nullptr);
    // Comes after the entry checks, because without the array no single entry could be tested.
    tree.animation.TrackGroups = nullptr;
    EXPECT_EQ(Granny::InitControlledAnimation(&stale, &record), nullptr);
    EXPECT_EQ(Granny::InitControlledAnimation(nullptr, &record), nullptr);
    EXPECT_EQ(record.AccumulationMode, 0x33333333);
    // Drops the idle bindings while the tree they are keyed on still exists.
    ModelKit::FlushIdleBindings();
}

TEST(GrannySamplingTest, TempWorldPosesUseTheTempHeapAndFallBackWhenItIsFull)
{
    Platform::TempHeap& heap = Platform::GetTempHeap();
    // Static, so the block stays valid for as long as the shared heap uses it.
    alignas(4096) static uint8_t s_block[4096];
    ASSERT_GT(heap.Init(sizeof(s_block), s_block), 0u);

    // Ten transforms of 16 floats take 640 bytes, which fits the 4096-byte block.
    granny_world_pose* pose = Granny::NewTempWorldPose(10);
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(heap.Contains(pose));
    EXPECT_EQ(pose->BoneCount, 10);
    // The last element of the last bone's 4x4 matrix. It is 1 in an identity matrix, so the pose
    // is initialised right to its end.
    EXPECT_EQ(pose->WorldTransforms[9][15], 1.0f);
    granny_world_pose* large = Granny::NewTempWorldPose(100); // 6.4 KB: not in a 4 KB heap
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(heap.Contains(large));
    Granny::FreeTempWorldPose(large); // the aligned free (ASan would see a wrong one)
    // Only the small pose is counted; freeing the large one must not lower the heap's count.
    EXPECT_EQ(heap.GetLiveCount(), 1u);
    Granny::FreeTempWorldPose(pose);
    EXPECT_EQ(heap.GetLiveCount(), 0u);

    // Counts below zero and just above the limit are refused instead of being turned into a size.
    EXPECT_EQ(Granny::NewTempWorldPose(-1), nullptr);
    EXPECT_EQ(Granny::NewTempWorldPose(ModelKit::kMaxBoneCount + 1), nullptr);
    Granny::FreeTempWorldPose(nullptr);
    // Succeeds with no live block left, and detaches the shared heap from this test's memory.
    EXPECT_TRUE(heap.Shutdown());
}
} // namespace GrannySamplingTests
