// The scratch buffers' poses are the model kit's: local poses and pose caches from the kit,
// world poses built in blocks of their own.
#include "Graphics/Common/ThreadScratchBuffer.h"
#include "ModelKit/KitPose.h"
#include "Platform/Memory.h"

namespace Graphics
{
namespace
{
ModelKit::LocalPose* NewLocal(uint32_t bones)
{
    return ModelKit::NewLocalPose(static_cast<int32_t>(bones));
}

ModelKit::WorldPose* NewWorld(uint32_t bones)
{
    const int32_t size = ModelKit::GetWorldPoseSize(static_cast<int32_t>(bones), false);
    void* memory = size > 0 ? Platform::AllocateAligned(static_cast<size_t>(size), 16) : nullptr;
    ModelKit::WorldPose* pose =
        memory ? ModelKit::NewWorldPoseInPlace(static_cast<int32_t>(bones), false, memory) : nullptr;
    if (!pose)
        Platform::Free(memory);
    return pose;
}

// The kit's cache hands out poses of any size; the bone count only sizes the others.
ModelKit::PoseCache* NewCache(uint32_t)
{
    return ModelKit::NewPoseCache();
}

void FreeWorld(ModelKit::WorldPose* pose)
{
    Platform::Free(pose);
}

uint32_t LocalBones(const ModelKit::LocalPose* pose)
{
    return pose ? static_cast<uint32_t>(pose->BoneCount) : 0;
}
} // namespace

void InstallModelKitScratchPoses()
{
    static const ScratchPoseKit kKit = {
        &NewLocal, &NewWorld, &NewCache, &ModelKit::FreeLocalPose, &FreeWorld, &ModelKit::FreePoseCache, &LocalBones};
    SetScratchPoseKit(&kKit);
}
} // namespace Graphics
