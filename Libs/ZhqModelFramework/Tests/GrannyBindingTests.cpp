// The binding cache through the kit lock: binding by model name, and many threads taking and
// dropping the same bindings (also run by hand under ThreadSanitizer).
#include <thread>

#include "ModelKit/Tests/KitTreeTesting.h"
#include "Platform/CriticalSection.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace GrannyBindingTests
{
TEST(GrannyBindingTest, BindsByModelNameAndScalesLodErrors)
{
    KitTesting::SampleTree tree;
    granny_controlled_animation record{};
    // Success hands back the record that was passed in; failure gives null, as with the renamed
    // model below.
    ASSERT_EQ(Granny::BindAnimationToModel(&tree.animation, &tree.model, &record), &record);
    EXPECT_EQ(record.Binding->SourceTrackGroupIndex, 0);
    EXPECT_EQ(record.AccumulationMode, 1);
    EXPECT_EQ(Granny::AddBindingReference(record.Binding), record.Binding);
    // Binding took the first reference and AddBindingReference the second. The two releases below
    // bring the count from 2 through 1 to 0.
    EXPECT_EQ(record.Binding->UsedBy, 2);
    Granny::SetBindingLODErrorScale(record.Binding, 4.0f);
    EXPECT_EQ(record.Binding->TrackBindings[0].LODError, 2.0f);
    Granny::ReleaseAnimationBinding(record.Binding);
    Granny::ReleaseControlledAnimation(&record);
    // The binding can still be read at zero because the cache keeps an idle binding until it is
    // flushed.
    EXPECT_EQ(record.Binding->UsedBy, 0);

    tree.model.Name = "Nobody";
    EXPECT_EQ(Granny::BindAnimationToModel(&tree.animation, &tree.model, &record), nullptr);
    // The kit lock is recursive: a caller already holding it may make kit calls.
    Platform::ScopedCriticalSection hold(Granny::KitLock());
    Granny::ReleaseAnimationBinding(nullptr);
    Granny::SetBindingLODErrorScale(nullptr, 1.0f);
    EXPECT_EQ(Granny::AddBindingReference(nullptr), nullptr);
    // Cached bindings are identified by the addresses of the tree's animation and model, so they
    // are dropped while the tree still exists.
    ModelKit::FlushIdleBindings();
}

TEST(GrannyBindingTest, EightThreadsShareBindingsUnderTheKitLock)
{
    KitTesting::SampleTree tree;
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it; the tree is shared by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&tree, t] {
            granny_animation_binding_identifier id{};
            id.Animation = &tree.animation;
            id.OnModel = &tree.model;
            for (int i = 0; i < kRounds; ++i)
            {
                // Staggers the threads: in round 0, threads 0, 1 and 2 ask for groups 0, 1 and 2,
                // and thread 3 for group 0 again.
                id.SourceTrackGroupIndex = (i + t) % 3;
                granny_animation_binding* b = Granny::AcquireAnimationBinding(id);
                // Gives back only the extra reference. The one from Acquire goes on the next line,
                // so a round ends with as many dropped as taken.
                Granny::ReleaseAnimationBinding(Granny::AddBindingReference(b));
                Granny::ReleaseAnimationBinding(b);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Platform::ScopedCriticalSection hold(Granny::KitLock());
    // All 16000 rounds share one entry for each of the three track groups.
    EXPECT_EQ(ModelKit::GetCachedBindingCount(), 3);
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 3); // every reference given back
    ModelKit::FlushIdleBindings();
}
} // namespace GrannyBindingTests
