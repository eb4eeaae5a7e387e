// World poses: a header and one 4x4 matrix per bone (a second array with the composite buffer),
// built in memory the caller provides.
#include <cstring>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
int32_t GetWorldPoseSize(int32_t boneCount, bool withComposite)
{
    if (boneCount < 0 || boneCount > kMaxBoneCount)
        return 0;
    return int32_t(sizeof(WorldPose)) + boneCount * 64 * (withComposite ? 2 : 1);
}

WorldPose* NewWorldPoseInPlace(int32_t boneCount, bool withComposite, void* memory)
{
    if (memory == nullptr || GetWorldPoseSize(boneCount, withComposite) == 0 ||
        reinterpret_cast<uintptr_t>(memory) % 16 != 0)
        return nullptr;
    auto* pose = static_cast<WorldPose*>(memory);
    std::memset(static_cast<void*>(pose), 0, sizeof(WorldPose));
    pose->BoneCount = boneCount;
    auto* matrices = reinterpret_cast<float(*)[16]>(pose + 1);
    pose->WorldTransforms = matrices;
    pose->CompositeTransforms = withComposite ? matrices + boneCount : nullptr;
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t total = boneCount * (withComposite ? 2 : 1);
    for (int32_t i = 0; i < total; ++i)
        std::memcpy(matrices[i], kIdentity, sizeof(kIdentity));
    return pose;
}
} // namespace ModelKit
