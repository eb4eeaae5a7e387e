// The kit's pose maths on the sample tree (Root, Spine, Head; the archer's idle animation):
// the pose cache, controlled-animation clocks, accumulation across quaternion hemispheres,
// normalisation with the rest-pose fill, adding, world poses with damaged parents, skinning
// rows, root motion and track evaluation, and the recorder staying on its own thread.
#include <cmath>
#include <thread>
#include <vector>

#include "ModelKit/KitPose.h"
#include "ModelKit/Tests/KitTreeTesting.h"

namespace KitPoseTests
{
// gtest builds a fresh fixture for each test, so a test may alter the tree or the pose (one below
// breaks a parent index) without affecting the next.
struct PoseTest : ::testing::Test
{
    void SetUp() override
    {
        ModelKit::AnimationBindingIdentifier id{};
        id.Animation = &tree.animation;
        id.OnModel = &tree.model;
        binding = ModelKit::AcquireAnimationBinding(id);
        // A fatal failure here makes gtest skip the test body, so the tests use the binding
        // without checking it again. TearDown still runs.
        ASSERT_NE(binding, nullptr);
    }
    void TearDown() override
    {
        // The binding was made from pointers into this fixture's tree. It is released and then
        // flushed here because members are destroyed only after TearDown, so the tree still
        // exists.
        ModelKit::ReleaseAnimationBinding(binding);
        ModelKit::FlushIdleBindings();
        ModelKit::FreeLocalPose(pose);
    }
    // Writes a unit quaternion (x, y, z, w) for a turn about z. 60 degrees gives a half angle of
    // pi/6, so z = 0.5 and w = 0.866. A sign of -1 negates both, which is the same rotation in the
    // other hemisphere.
    void SetRotation(ModelKit::LocalPoseBone& bone, float degrees, float sign = 1.0f)
    {
        const float half = degrees * 3.14159265f / 360.0f;
        bone.Orientation[0] = bone.Orientation[1] = 0.0f;
        bone.Orientation[2] = sign * std::sin(half);
        bone.Orientation[3] = sign * std::cos(half);
    }

    KitTesting::SampleTree tree;
    ModelKit::AnimationBinding* binding = nullptr;
    ModelKit::LocalPose* pose = ModelKit::NewLocalPose(3);
};

// Reuse depends on the capacity a pose was made with, not on the count it was last lent for: a was
// made for 8 bones and serves a request for 6, while b, made for 4, must not serve 5.
TEST_F(PoseTest, TheCacheLendsReturnedPosesAgain)
{
    ModelKit::PoseCache* cache = ModelKit::NewPoseCache();
    ModelKit::LocalPose* a = ModelKit::TakeLocalPose(cache, 8);
    ModelKit::LocalPose* b = ModelKit::TakeLocalPose(cache, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    ModelKit::ReturnLocalPose(cache, a);
    EXPECT_EQ(ModelKit::TakeLocalPose(cache, 6), a); // large enough
    EXPECT_EQ(a->BoneCount, 6);
    ModelKit::ReturnLocalPose(cache, b);
    ModelKit::LocalPose* c = ModelKit::TakeLocalPose(cache, 5); // b holds 4 only
    EXPECT_NE(c, b);
    // Counts outside 0 to kMaxBoneCount must give null, both from the cache and from a direct
    // allocation.
    EXPECT_EQ(ModelKit::TakeLocalPose(cache, -1), nullptr);
    EXPECT_EQ(ModelKit::TakeLocalPose(cache, ModelKit::kMaxBoneCount + 1), nullptr);
    EXPECT_EQ(ModelKit::NewLocalPose(70000), nullptr);
    ModelKit::ReturnLocalPose(cache, a);
    ModelKit::ReturnLocalPose(cache, c);
    ModelKit::FreePoseCache(cache); // frees what it holds, b included
}

// The sample animation lasts 1 s, so a looping clock wraps into that second (2.5 becomes 0.5,
// -0.25 becomes 0.75) and a held one is clamped to 0 or 1. Times that are not finite start at 0:
// infinity does not clamp to the end.
TEST_F(PoseTest, ControlledAnimationClocksWrapOrHold)
{
    struct Case
    {
        float time;
        bool looping;
        float clock;
    } const cases[] = {{0.25f, true, 0.25f}, {2.5f, true, 0.5f}, {-0.25f, true, 0.75f},  {2.5f, false, 1.0f},
                       {-1.0f, false, 0.0f}, {NAN, true, 0.0f},  {INFINITY, false, 0.0f}};
    for (const Case& c : cases)
    {
        ModelKit::ControlledAnimation record;
        ModelKit::SampleContext context;
        ASSERT_TRUE(ModelKit::SetUpControlledAnimation(&record, binding, c.time, c.looping, &context));
        EXPECT_FLOAT_EQ(context.LocalClock, c.clock) << c.time << " " << c.looping;
        EXPECT_EQ(record.Binding, binding);
        // The 5 comes from the tree's first track group, which bears the model's name, Archer.
        EXPECT_EQ(record.AccumulationMode, ModelKit::kConstantExtraction); // flags 5
    }
    ModelKit::ControlledAnimation record;
    ModelKit::SampleContext context;
    EXPECT_FALSE(ModelKit::SetUpControlledAnimation(&record, nullptr, 0.0f, true, &context));
}

TEST_F(PoseTest, AccumulationNormalisesByWeightAndFillsFromTheRestPose)
{
    ModelKit::ControlledAnimation record;
    ModelKit::SampleContext context;
    ASSERT_TRUE(ModelKit::SetUpControlledAnimation(&record, binding, 0.375f, false, &context));
    // The last argument is the fill threshold: a bone whose total weight stays below it gets rest
    // pose added when the pose is normalised.
    ModelKit::PrepareLocalPose(pose, 3, 0.2f);
    // The same sample goes in twice, with weights 0.75 and 0.25, so the sum must equal one sample
    // at full weight.
    ModelKit::AccumulateControlledAnimation(record, context, tree.skeleton, pose, 0.75f);
    ModelKit::AccumulateControlledAnimation(record, context, tree.skeleton, pose, 0.25f);
    EXPECT_FLOAT_EQ(pose->Bones[0].Weight, 1.0f);
    // Source and destination are the same pose here, so normalising has to work in place.
    ModelKit::NormalizeLocalPose(*pose, tree.skeleton, pose);
    EXPECT_FLOAT_EQ(pose->Bones[1].Position[0], 8.0f); // the Spine keys start at 2.0: held at the first
    // Root: halfway between keys 1 and 2 of (k, 2k, 3k).
    EXPECT_FLOAT_EQ(pose->Bones[0].Position[0], 1.5f);
    EXPECT_FLOAT_EQ(pose->Bones[0].Position[2], 4.5f);
    EXPECT_FLOAT_EQ(pose->Bones[2].Position[0], 5.0f); // Head held at its first key

    // A bone below the fill threshold is topped up with its rest transform.
    ModelKit::PrepareLocalPose(pose, 3, 0.2f);
    ModelKit::LocalPoseBone& spine = pose->Bones[1];
    // Bones hold sums of weight times value until they are normalised, so each number written here
    // is already multiplied by 0.1.
    spine.Weight = 0.1f;
    spine.Position[1] = 0.1f * 5.0f; // 5 along y with weight 0.1; the rest is 1.5
    spine.Orientation[3] = 0.1f;
    spine.Scale[0] = spine.Scale[1] = spine.Scale[2] = 0.1f;
    ModelKit::NormalizeLocalPose(*pose, tree.skeleton, pose);
    // The rest pose supplies the 0.1 missing from the threshold of 0.2: (0.1 * 5 + 0.1 * 1.5) /
    // 0.2 = 3.25.
    EXPECT_FLOAT_EQ(pose->Bones[1].Position[1], 3.25f);
    EXPECT_FLOAT_EQ(pose->Bones[0].Position[1], 0.0f); // weight 0: the rest
    EXPECT_FLOAT_EQ(pose->Bones[1].Orientation[3], 1.0f);
}

TEST_F(PoseTest, OrientationsAreAccumulatedInOneHemisphere)
{
    ModelKit::LocalPose* source = ModelKit::NewLocalPose(3);
    ModelKit::PrepareLocalPose(pose, 3, 0.0f);
    // Nothing has been accumulated in pose, so normalising it writes the plain rest pose to
    // source.
    ModelKit::NormalizeLocalPose(*pose, tree.skeleton, source);
    SetRotation(source->Bones[0], 60.0f);
    ModelKit::BlendLocalPose(pose, *source, 0.5f);
    SetRotation(source->Bones[0], 60.0f, -1.0f); // the same rotation, the other sign
    // Summed as they stand, 0.5 q and 0.5 (-q) would cancel to zero. The second has to be flipped
    // into the first one's hemisphere for the 60 degree turn to survive.
    ModelKit::BlendLocalPose(pose, *source, 0.5f);
    ModelKit::NormalizeLocalPose(*pose, tree.skeleton, pose);
    EXPECT_NEAR(pose->Bones[0].Orientation[2], std::sin(3.14159265f / 6.0f), 1e-6f);
    EXPECT_NEAR(pose->Bones[0].Orientation[3], std::cos(3.14159265f / 6.0f), 1e-6f);
    ModelKit::FreeLocalPose(source);
}

TEST_F(PoseTest, AddingAppliesTheDifferenceFromTheRestPose)
{
    ModelKit::LocalPose* additive = ModelKit::NewLocalPose(3);
    ModelKit::PrepareLocalPose(pose, 3, 0.0f);
    ModelKit::NormalizeLocalPose(*pose, tree.skeleton, pose); // the rest pose
    ModelKit::NormalizeLocalPose(*pose, tree.skeleton, additive);
    // The additive pose equals the rest pose, so its difference is nothing. Adding its absolute
    // values instead would put the Spine at 3.0.
    ModelKit::AddLocalPose(pose, *additive, tree.skeleton, 1.0f);
    EXPECT_FLOAT_EQ(pose->Bones[1].Position[1], 1.5f); // rest plus nothing
    SetRotation(additive->Bones[1], 90.0f);
    additive->Bones[1].Position[0] = 2.0f;
    // Half the difference is applied: x moves by 0.5 * (2 - 0) = 1, and the 90 degree turn becomes
    // 45, read back below as twice atan2(z, w).
    ModelKit::AddLocalPose(pose, *additive, tree.skeleton, 0.5f);
    EXPECT_FLOAT_EQ(pose->Bones[1].Position[0], 1.0f);
    EXPECT_NEAR(2.0f * std::atan2(pose->Bones[1].Orientation[2], pose->Bones[1].Orientation[3]), 3.14159265f / 4.0f,
                1e-5f);
    ModelKit::FreeLocalPose(additive);
}

TEST_F(PoseTest, WorldPosesHangBonesWithBadParentsFromTheRoot)
{
    // The size is in bytes; dividing by 8 rounds down, and the two extra elements more than cover
    // the remainder. The world pose lives inside this vector, so it is not freed separately.
    std::vector<uint64_t> memory(size_t(ModelKit::GetWorldPoseSize(3, false)) / 8 + 2);
    ModelKit::WorldPose* world = ModelKit::NewWorldPoseInPlace(3, false, memory.data());
    const float root[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    tree.bones[2].ParentIndex = 2; // itself
    // With no local pose given, the bones stand at their rest transforms. Head, being its own
    // parent, hangs from the root matrix: its y is its local 3.0, not the 4.5 it would have below
    // Spine.
    ModelKit::BuildWorldPose(tree.skeleton, nullptr, root, world);
    EXPECT_FLOAT_EQ(ModelKit::GetWorldPose4x4(*world, 1)[13], 1.5f);  // below the root bone
    EXPECT_FLOAT_EQ(ModelKit::GetWorldPose4x4(*world, 2)[12], 10.0f); // from the root matrix
    EXPECT_FLOAT_EQ(ModelKit::GetWorldPose4x4(*world, 2)[13], 3.0f);
    EXPECT_EQ(ModelKit::GetWorldPose4x4(*world, 3), nullptr);
    EXPECT_EQ(ModelKit::GetWorldPose4x4(*world, -1), nullptr);

    // Skinning: inverse world x world, 4 rows or the transposed 4 x 3; bad bones give identity.
    const int32_t bones[3] = {1, -1, 99};
    // Three bones at four rows each; rows 4 to 11 belong to the two bad indices.
    float rows[12][4];
    ModelKit::BuildSkinningMatrices(tree.skeleton, *world, bones, 3, 4, rows);
    EXPECT_FLOAT_EQ(rows[3][0], 10.0f); // bone 1: translation (10, 1.5) less its inverse 1.5
    EXPECT_FLOAT_EQ(rows[3][1], 0.0f);
    for (int r = 4; r < 12; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rows[r][c], (r % 4) == c ? 1.0f : 0.0f) << r << c;
    // In the three-row form the translation moves from the fourth row to the last column, so x is
    // now found at [0][3].
    ModelKit::BuildSkinningMatrices(tree.skeleton, *world, bones, 1, 3, rows);
    EXPECT_FLOAT_EQ(rows[0][3], 10.0f);
    EXPECT_FLOAT_EQ(rows[0][0], 1.0f);
    EXPECT_FLOAT_EQ(rows[2][3], 0.0f);
}

TEST_F(PoseTest, RootMotionAndTracks)
{
    // The root track moves (1, 2, 3) per 0.25 s; the animation lasts 1 s.
    ModelKit::MotionAccumulator motion{};
    // Root's x goes from 1 at 0.25 s to 3 at 0.75 s, a move of 2, scaled by the weight 0.5.
    ModelKit::AccumulateRootMotion(binding, 0.25f, 0.75f, false, 0.5f, &motion);
    EXPECT_FLOAT_EQ(motion.TotalWeight, 0.5f);
    EXPECT_FLOAT_EQ(motion.Translation[0], 0.5f * 2.0f);
    ModelKit::MotionAccumulator looped{};
    ModelKit::AccumulateRootMotion(binding, 0.75f, 1.25f, true, 1.0f, &looped);
    // Subtracting the wrapped end points would give 1 - 3 = -2; the path has to be split at the
    // loop point.
    EXPECT_FLOAT_EQ(looped.Translation[0], 1.0f + 1.0f); // 0.75 -> 1.0, then 0 -> 0.25
    ModelKit::MotionAccumulator bad{};
    ModelKit::AccumulateRootMotion(binding, NAN, 1.0f, true, 1.0f, &bad);
    EXPECT_EQ(bad.TotalWeight, 0.0f);

    const ModelKit::TransformTrack* head = ModelKit::FindTrack(&tree.groups[0], "Head");
    // Tracks are found by name: Head is track 1 but bone 2.
    ASSERT_EQ(head, &tree.tracks[1]);
    EXPECT_EQ(ModelKit::FindTrack(&tree.groups[0], "Tail"), nullptr);
    EXPECT_EQ(ModelKit::FindTrack(nullptr, "Head"), nullptr);
    EXPECT_FALSE(ModelKit::TrackIsConstant(*head));
    float p[3], q[4];
    ModelKit::EvaluateTrack(*head, 1.375f, p, q);
    // Head's keys run from 1.25 to 1.75 s with x from 5 to 7. 1.375 lies halfway between the first
    // two, 9.0 holds the last key and NAN falls back to the first.
    EXPECT_FLOAT_EQ(p[0], 5.5f);
    ModelKit::EvaluateTrack(*head, 9.0f, p, q);
    EXPECT_FLOAT_EQ(p[0], 7.0f);
    ModelKit::EvaluateTrack(*head, NAN, p, q);
    EXPECT_FLOAT_EQ(p[0], 5.0f);
}

// Matches the recorder's callback signature; user is the int to increment, and the kind of call is
// ignored.
void CountCall(void* user, ModelKit::KitCall, const void*, float)
{
    ++*static_cast<int*>(user);
}

TEST_F(PoseTest, TheRecorderHearsOnlyItsOwnThread)
{
    int calls = 0;
    ModelKit::SetThreadCallRecorder(CountCall, &calls);
    ModelKit::PrepareLocalPose(pose, 3, 0.2f);
    std::thread other([this] { ModelKit::PrepareLocalPose(pose, 3, 0.2f); });
    // Joining before the next use keeps the two threads from writing the pose together, and makes
    // a stray count from the other thread visible to the check below.
    other.join();
    // The recorder holds the address of a local variable, so it is removed before the test
    // returns. The call after it must not be counted either.
    ModelKit::SetThreadCallRecorder(nullptr, nullptr);
    ModelKit::PrepareLocalPose(pose, 3, 0.2f);
    EXPECT_EQ(calls, 1);
}
} // namespace KitPoseTests
