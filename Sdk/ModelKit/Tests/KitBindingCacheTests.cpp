// The binding cache: shared bindings with use counts, the idle list and its trimming, files
// that take their bindings with them, and bound tracks found by bone name.
#include <cstring>

#include "ModelKit/Tests/KitTreeTesting.h"

namespace KitBindingCacheTests
{
struct CacheTest : ::testing::Test
{
    void SetUp() override { ModelKit::FlushIdleBindings(); }
    void TearDown() override { ModelKit::FlushIdleBindings(); }

    ModelKit::AnimationBindingIdentifier Id(int32_t group = 0, const char* pattern = nullptr) const
    {
        ModelKit::AnimationBindingIdentifier id{};
        id.Animation = &tree.animation;
        id.SourceTrackGroupIndex = group;
        id.OnModel = &tree.model;
        id.TrackPattern = pattern;
        return id;
    }

    KitTesting::SampleTree tree;
};

TEST_F(CacheTest, EqualIdentifiersShareOneCountedBindingThatGoesIdleAtZero)
{
    const int32_t before = ModelKit::GetCachedBindingCount();
    ModelKit::AnimationBinding* a = ModelKit::AcquireAnimationBinding(Id());
    ModelKit::AnimationBinding* b = ModelKit::AcquireAnimationBinding(Id());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->UsedBy, 2);
    EXPECT_EQ(ModelKit::GetCachedBindingCount(), before + 1);
    EXPECT_NE(ModelKit::AcquireAnimationBinding(Id(1)), a);

    ModelKit::ReleaseAnimationBinding(a);
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 0);
    ModelKit::ReleaseAnimationBinding(a);
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 1);
    ModelKit::ReleaseAnimationBinding(a); // already idle: no count below zero
    EXPECT_EQ(a->UsedBy, 0);
    EXPECT_EQ(ModelKit::AddBindingReference(a), a); // leaves the idle list
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 0);
    ModelKit::ReleaseAnimationBinding(a);
    ModelKit::ReleaseAnimationBinding(ModelKit::AcquireAnimationBinding(Id(1)));
    ModelKit::ReleaseAnimationBinding(ModelKit::AcquireAnimationBinding(Id(1)));
    EXPECT_EQ(ModelKit::AddBindingReference(nullptr), nullptr);
    ModelKit::ReleaseAnimationBinding(nullptr);

    EXPECT_EQ(ModelKit::AcquireAnimationBinding(Id(3)), nullptr); // no such track group
    EXPECT_EQ(ModelKit::AcquireAnimationBinding(Id(-1)), nullptr);
}

TEST_F(CacheTest, MoreThanTheLimitOfIdleBindingsFreesTheOldest)
{
    constexpr int32_t kTotal = ModelKit::kIdleBindingLimit + 10;
    static char s_patterns[kTotal];
    for (int32_t i = 0; i < kTotal; ++i)
        ModelKit::ReleaseAnimationBinding(ModelKit::AcquireAnimationBinding(Id(0, &s_patterns[i])));
    // Trimming runs when a binding is made, so one more than the limit may wait.
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), ModelKit::kIdleBindingLimit + 1);

    // The newest 256 are all still there: taking each one shortens the idle list by one.
    std::vector<ModelKit::AnimationBinding*> held;
    for (int32_t i = kTotal - 1; i >= kTotal - ModelKit::kIdleBindingLimit; --i)
        held.push_back(ModelKit::AcquireAnimationBinding(Id(0, &s_patterns[i])));
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 1);
    // The oldest was freed: asking for it makes a new one and leaves the idle list alone.
    const int32_t cached = ModelKit::GetCachedBindingCount();
    held.push_back(ModelKit::AcquireAnimationBinding(Id(0, &s_patterns[0])));
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 1);
    EXPECT_EQ(ModelKit::GetCachedBindingCount(), cached + 1);
    for (ModelKit::AnimationBinding* b : held)
        ModelKit::ReleaseAnimationBinding(b);
}

TEST_F(CacheTest, FreeingAFileFlushesItsBindingsAndDetachesOnesInUse)
{
    const std::vector<uint8_t> bytes = KitTesting::WriteTree(tree.info);
    ModelKit::File* file = ModelKit::ReadFileFromBytes(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    ModelKit::FileInfo* info = ModelKit::GetFileInfo(file);
    ModelKit::AnimationBindingIdentifier id{};
    id.Animation = info->Animations[0];
    id.OnModel = info->Models[0];
    ModelKit::ReleaseAnimationBinding(ModelKit::AcquireAnimationBinding(id));
    id.SourceTrackGroupIndex = 1;
    ModelKit::AnimationBinding* inUse = ModelKit::AcquireAnimationBinding(id);
    ModelKit::ReleaseAnimationBinding(ModelKit::AcquireAnimationBinding(Id())); // another file's
    const int32_t cached = ModelKit::GetCachedBindingCount();

    ModelKit::FreeFile(file);
    EXPECT_EQ(ModelKit::GetCachedBindingCount(), cached - 2);
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 1);
    ModelKit::ReleaseAnimationBinding(inUse); // freed now (the leak check would see it otherwise)
    EXPECT_EQ(ModelKit::GetIdleBindingCount(), 1);
}

TEST_F(CacheTest, BoundTracksFollowBoneNamesAndTakeScaledLodErrors)
{
    ModelKit::ControlledAnimation record;
    std::memset(&record, 0x5A, sizeof(record));
    ASSERT_EQ(ModelKit::BindAnimationToModel(&tree.animation, &tree.model, &record), &record);
    ModelKit::AnimationBinding* b = record.Binding;
    EXPECT_EQ(record.AccumulationMode, ModelKit::kConstantExtraction);
    EXPECT_EQ(record.Masks[0], 0);
    ASSERT_EQ(b->TrackBindingCount, 3);
    // Bones Root, Spine, Head over tracks Root, Head, Spine.
    EXPECT_EQ(b->TrackBindings[0].SourceTrackIndex, 0);
    EXPECT_EQ(b->TrackBindings[1].SourceTrackIndex, 2);
    EXPECT_EQ(b->TrackBindings[2].SourceTrackIndex, 1);
    EXPECT_EQ(b->TrackBindings[1].LODError, 1.0f);
    ModelKit::SetBindingLODErrorScale(b, 2.0f);
    EXPECT_EQ(b->TrackBindings[0].LODError, 1.0f);
    EXPECT_EQ(b->TrackBindings[1].LODError, 2.0f);
    EXPECT_EQ(b->TrackBindings[2].LODError, 0.5f);
    ModelKit::ReleaseAnimationBinding(b);

    // A model whose name no track group has: null and the kit's message.
    static std::string s_logged;
    ModelKit::LogCallback previous;
    ModelKit::GetLogCallback(&previous);
    ModelKit::SetLogCallback({[](const char* m, void*) { s_logged += m; }, nullptr});
    tree.model.Name = "Catapult";
    EXPECT_EQ(ModelKit::BindAnimationToModel(&tree.animation, &tree.model, &record), nullptr);
    ModelKit::SetLogCallback(previous);
    EXPECT_EQ(s_logged, "Unable to find matching track_group for Model: \"Catapult\" in Animation: \"Archer_Idle\"\n");
}

TEST(KitWorldPoseTest, SizesAndIdentityPosesInPlace)
{
    EXPECT_EQ(ModelKit::GetWorldPoseSize(3, false), 32 + 3 * 64);
    EXPECT_EQ(ModelKit::GetWorldPoseSize(3, true), 32 + 6 * 64);
    EXPECT_EQ(ModelKit::GetWorldPoseSize(-1, false), 0);
    EXPECT_EQ(ModelKit::GetWorldPoseSize(ModelKit::kMaxBoneCount + 1, false), 0);
    alignas(16) uint8_t memory[32 + 3 * 64];
    ModelKit::WorldPose* pose = ModelKit::NewWorldPoseInPlace(3, false, memory);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->BoneCount, 3);
    EXPECT_EQ(pose->CompositeTransforms, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pose->WorldTransforms) % 16, 0u);
    EXPECT_EQ(pose->WorldTransforms[2][0], 1.0f);
    EXPECT_EQ(pose->WorldTransforms[2][5], 1.0f);
    EXPECT_EQ(pose->WorldTransforms[2][1], 0.0f);
    EXPECT_EQ(ModelKit::NewWorldPoseInPlace(3, false, memory + 4), nullptr);
}
} // namespace KitBindingCacheTests
