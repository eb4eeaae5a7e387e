// The rest pose a terrain asset's attachment points hang from, and the largest skeleton of an
// asset's models.
#include "ZhqModelFramework/TerrainAssetModels.h"

#include "ModelKit/ModelKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace TerrainAssetModelsTests
{
ModelKit::Transform Local(float x, float y, float z, float turnZ = 0.0f)
{
    ModelKit::Transform t{};
    t.Position[0] = x;
    t.Position[1] = y;
    t.Position[2] = z;
    t.Orientation[2] = std::sin(turnZ / 2.0f);
    t.Orientation[3] = std::cos(turnZ / 2.0f);
    for (int i = 0; i < 3; ++i)
        t.ScaleShear[i][i] = 1.0f;
    return t;
}
} // namespace TerrainAssetModelsTests

using namespace TerrainAssetModelsTests;

TEST(TerrainAssetModels, BonesTakeTheirRestPlaceUnderTheirParents)
{
    // A root 10 along x turned a quarter about z, a child 5 along its parent's x, and a bone
    // whose parent comes after it (it hangs from the root offset, the identity).
    ModelKit::Bone bones[3] = {};
    bones[0].ParentIndex = -1;
    bones[0].LocalTransform = Local(10.0f, 0.0f, 0.0f, 3.14159265f / 2.0f);
    bones[1].ParentIndex = 0;
    bones[1].LocalTransform = Local(5.0f, 0.0f, 0.0f);
    bones[2].ParentIndex = 2;
    bones[2].LocalTransform = Local(0.0f, 0.0f, 7.0f);
    ModelKit::Skeleton skeleton{};
    skeleton.BoneCount = 3;
    skeleton.Bones = bones;

    ModelFramework::RestPoseBuffer pose(3);
    struct Case
    {
        int32_t bone;
        bool found;
        float x, y, z;
    };
    const Case cases[] = {{0, true, 10.0f, 0.0f, 0.0f},
                          {1, true, 10.0f, 5.0f, 0.0f},
                          {2, true, 0.0f, 0.0f, 7.0f},
                          {3, false, 0, 0, 0},
                          {-1, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bone);
        float m[16] = {};
        ASSERT_EQ(pose.GetBoneMatrix(skeleton, c.bone, m), c.found);
        if (!c.found)
            continue;
        EXPECT_NEAR(m[12], c.x, 1e-4f);
        EXPECT_NEAR(m[13], c.y, 1e-4f);
        EXPECT_NEAR(m[14], c.z, 1e-4f);
        EXPECT_EQ(m[15], 1.0f);
    }
    // A buffer smaller than the skeleton, or none at all, places nothing.
    ModelFramework::RestPoseBuffer small(2), none(-1);
    float m[16];
    EXPECT_FALSE(small.GetBoneMatrix(skeleton, 0, m));
    EXPECT_FALSE(none.GetBoneMatrix(skeleton, 0, m));

    // The largest skeleton over every instance's models sizes the buffer.
    ModelKit::Skeleton two{};
    two.BoneCount = 2;
    ModelFramework::TerrainAssetModel models[3] = {{&two, nullptr, 0}, {nullptr, nullptr, 0}, {&skeleton, nullptr, 0}};
    ModelFramework::TerrainModelInstance instances[2] = {{nullptr, 0, models, 2}, {nullptr, 0, models + 2, 1}};
    ModelFramework::TerrainAssetModels asset;
    EXPECT_EQ(ModelFramework::GetLargestBoneCount(asset), 0);
    asset.instances = instances;
    asset.instanceCount = 2;
    EXPECT_EQ(ModelFramework::GetLargestBoneCount(asset), 3);
}
