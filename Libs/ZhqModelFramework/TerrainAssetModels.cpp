/*
 * Sizes and holds a world pose from which the rest-pose matrix of a single bone can be read. The
 * buffer is made once for the largest skeleton, and each query rebuilds the pose in it.
 */
#include "ZhqModelFramework/TerrainAssetModels.h"

#include "ModelKit/KitPose.h"
#include "ModelKit/ModelKit.h"

#include <algorithm>
#include <cstring>

namespace ModelFramework
{
int32_t GetLargestBoneCount(const TerrainAssetModels& models)
{
    int32_t largest = 0;
    for (uint32_t i = 0; models.instances && i < models.instanceCount; ++i)
    {
        const TerrainModelInstance& instance = models.instances[i];
        for (uint32_t m = 0; instance.models && m < instance.modelCount; ++m)
            if (const ModelKit::Skeleton* skeleton = instance.models[m].skeleton)
                largest = std::max(largest, skeleton->BoneCount);
    }
    return largest;
}

RestPoseBuffer::RestPoseBuffer(int32_t boneCount)
{
    const int32_t bytes = ModelKit::GetWorldPoseSize(boneCount, false);
    if (bytes <= 0)
        return;
    // 16 bytes of slack to align the pose.
    m_Memory.resize(static_cast<size_t>(bytes) + 16);
    // Rounds up to a multiple of 16: 0x1008 becomes 0x1010. At most 15 bytes are lost, which the
    // slack covers.
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_Memory.data());
    void* aligned = reinterpret_cast<void*>((base + 15) & ~uintptr_t{15});
    m_pPose = ModelKit::NewWorldPoseInPlace(boneCount, false, aligned);
    // Stays zero if no pose could be made, and GetBoneMatrix then returns false.
    m_nBones = m_pPose ? boneCount : 0;
}

RestPoseBuffer::~RestPoseBuffer() = default;

bool RestPoseBuffer::GetBoneMatrix(const ModelKit::Skeleton& skeleton, int32_t bone, float out[16])
{
    if (!m_pPose || bone < 0 || bone >= skeleton.BoneCount || skeleton.BoneCount > m_nBones || !skeleton.Bones)
        return false;
    // Overwrites the shared pose, so the matrix is copied out before returning.
    ModelKit::BuildWorldPose(skeleton, nullptr, nullptr, m_pPose);
    const float* matrix = ModelKit::GetWorldPose4x4(*m_pPose, bone);
    if (!matrix)
        return false;
    std::memcpy(out, matrix, 16 * sizeof(float));
    return true;
}
} // namespace ModelFramework
