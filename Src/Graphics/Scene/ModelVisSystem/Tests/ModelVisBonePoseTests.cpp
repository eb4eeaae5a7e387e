// Instances hung on the bones of a posed skeleton: an attachment on an animated bone moves with
// it between frames (its loop, and a state's animation held at its end), one on a resting bone
// stays where it was placed, one on no bone keeps its parent's matrix.
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"
#include "ModelKit/ModelKit.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
using namespace ModelVisTesting;

constexpr uint32_t kArm = Platform::HashStringConstexpr("Arm");
constexpr uint32_t kMast = Platform::HashStringConstexpr("Mast");
constexpr uint32_t kRaise = Platform::HashStringConstexpr("RAISE");
const float kHalf = std::sqrt(0.5f);

// Bones "Root", "Arm" (1 along x) and "Mast" (2 up). The loop (2 s) lifts the arm 1 and turns it
// a quarter about z at 1 s, back at 2 s; "RAISE" (1 s) lifts it 3. The mast never moves.
struct BonedModel : TestModel
{
    ModelKit::Bone bones[3] = {};
    ModelKit::Skeleton skeleton{};
    ModelKit::Keyframe loopKeys[3] = {
        {0.0f, {1, 0, 0}, {0, 0, 0, 1}}, {1.0f, {1, 0, 1}, {0, 0, kHalf, kHalf}}, {2.0f, {1, 0, 0}, {0, 0, 0, 1}}};
    ModelKit::Keyframe raiseKeys[2] = {{0.0f, {1, 0, 0}, {0, 0, 0, 1}}, {1.0f, {1, 0, 3}, {0, 0, 0, 1}}};
    ModelKit::TransformTrack loopTrack{"Arm", 3, loopKeys};
    ModelKit::TransformTrack raiseTrack{"Arm", 2, raiseKeys};
    const ModelKit::TransformTrack* loopTracks[3] = {nullptr, &loopTrack, nullptr};
    const ModelKit::TransformTrack* raiseTracks[3] = {nullptr, &raiseTrack, nullptr};
    ModelBoneAnimation animations[2] = {{0, 2.0f, loopTracks}, {kRaise, 1.0f, raiseTracks}};
    ModelBindingEntry boneNames[2] = {{kArm, 1}, {kMast, 2}};

    BonedModel()
    {
        const char* names[3] = {"Root", "Arm", "Mast"};
        const float at[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 2}};
        for (int b = 0; b < 3; ++b)
        {
            bones[b].Name = names[b];
            bones[b].ParentIndex = b - 1 < 0 ? -1 : 0;
            std::memcpy(bones[b].LocalTransform.Position, at[b], sizeof at[b]);
            bones[b].LocalTransform.Orientation[3] = 1.0f;
            for (int i = 0; i < 3; ++i)
                bones[b].LocalTransform.ScaleShear[i][i] = 1.0f;
        }
        skeleton.Name = "Boned";
        skeleton.BoneCount = 3;
        skeleton.Bones = bones;
        model.skeleton = &skeleton;
        model.boneAnimations = animations;
        model.boneAnimationCount = 2;
        binding = {&model, boneNames, 2};
    }
};

// The root stands at (100, 200, 0) turned a quarter; child 2 is placed 1 further along the
// arm's own x, child 3 half a unit above the mast's top; the others keep what they are given.
void PlaceBoned(uint32_t, ModelVis&, uint32_t id, uint32_t, float* m)
{
    if (id == 1)
    {
        const float placed[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1};
        std::memcpy(m, placed, sizeof placed);
    }
    for (int c = 0; c < 3 && id == 2; ++c)
        m[12 + c] += m[c];
    if (id == 3)
        m[14] += 0.5f;
}

class ModelVisBonePoseTest : public ModelVisTest
{
protected:
    void SetUp() override
    {
        ModelVisTest::SetUp();
        definition = ModelVisDefinition::Default();
        definition.transform = &PlaceBoned;
        vis = Make(&definition);
        AddRoots(vis, {{&model.model, &model.binding, 1, 0xFFFFFFFFu, 0, 0}});
        AddChildren(vis, {Child(model, 2, 1, kArm), Child(model, 3, 1, kMast), Child(model, 4, 1, 0)});
    }
    std::array<float, 3> At(double time, uint32_t id)
    {
        Frame(time);
        float m[16] = {};
        EXPECT_TRUE(system.GetInstanceBoneTransform(0, vis, id, m)) << id;
        return {m[12], m[13], m[14]};
    }
    static void ExpectNear(const std::array<float, 3>& got, const std::array<float, 3>& want, const char* what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " axis " << i;
    }

    BonedModel model;
    ModelVisDefinition definition;
    VisHandle* vis = nullptr;
};

TEST_F(ModelVisBonePoseTest, AnAttachmentFollowsItsAnimatedBoneAndOneOnARestingBoneStays)
{
    // At the loop's start the arm rests: the child is where it was placed, 2 along the turned x.
    ExpectNear(At(2.0, 2), {100.0f, 202.0f, 0.0f}, "arm at rest");
    EXPECT_NEAR(At(2.5, 2)[2], 0.5f, 1e-4f) << "half way up by the next frame";
    // At 1 s into the loop the arm stands 1 up, turned a quarter: the child's offset along the
    // arm now points along the model's y, which the root's turn makes -x.
    ExpectNear(At(3.0, 2), {99.0f, 201.0f, 1.0f}, "arm raised and turned");
    ExpectNear(At(4.0, 2), {100.0f, 202.0f, 0.0f}, "the loop brought it back");
    for (double t : {2.0, 2.5, 3.0, 3.75})
    {
        const std::array<float, 3> mast = At(t, 3);
        EXPECT_EQ(mast[0], 100.0f) << t;
        EXPECT_EQ(mast[1], 200.0f) << t;
        EXPECT_EQ(mast[2], 2.5f) << t << ": exactly its placement on the resting bone";
    }
    ExpectNear(At(3.0, 4), {100.0f, 200.0f, 0.0f}, "on no bone: the parent's matrix");
}

TEST_F(ModelVisBonePoseTest, AStatesBoneAnimationPlaysFromItsRequestAndHoldsAtItsEnd)
{
    At(4.0, 2);
    ZhqModelFramework::AnimationRequest request;
    request.Init(kRaise, Platform::HashString("ANY"));
    system.RequestAnimation(0, vis, 1, request, 0, VIS_SOURCE_LOCATION);
    ExpectNear(At(4.5, 2), {100.0f, 202.0f, 1.5f}, "half way up");
    ExpectNear(At(7.0, 2), {100.0f, 202.0f, 3.0f}, "held at the state's end");
    // A state without bones of its own keeps the loop running on the state's clock.
    request.Init(Platform::HashString("RUN"), Platform::HashString("ANY"));
    system.RequestAnimation(0, vis, 1, request, 0, VIS_SOURCE_LOCATION);
    ExpectNear(At(8.0, 2), {99.0f, 201.0f, 1.0f}, "the loop, 1 s after the request");
}

// Hostile numbers: a loop of no length, tracks that are no numbers and a bone past the
// skeleton leave the attachment somewhere finite or at its parent; nothing crashes.
TEST_F(ModelVisBonePoseTest, BadBoneDataLeavesAttachmentsFinite)
{
    model.animations[0].duration = std::numeric_limits<float>::quiet_NaN();
    model.loopKeys[1].Position[2] = std::numeric_limits<float>::infinity();
    model.boneNames[1].value = 7; // past the three bones
    AddChildren(vis, {Child(model, 5, 1, kMast)});
    for (double t : {2.0, 3.0})
    {
        const std::array<float, 3> arm = At(t, 2);
        EXPECT_TRUE(std::isfinite(arm[0]) && std::isfinite(arm[1])) << t;
        ExpectNear(At(t, 5), {100.0f, 200.0f, 0.0f}, "a bone past the skeleton: the parent's matrix");
    }
}
} // namespace
