/*
 * Manages one growing memory block and three poses for model evaluation. Allocate makes sure the
 * block is large enough, then the poses, and last points the regions into the block; Reserve and
 * ReserveFor do the first two steps ahead of time and leave the regions alone. Poses are made and
 * freed through a kit shared by all buffers, which must stay set until the buffers are released.
 */
#include "Graphics/Common/ThreadScratchBuffer.h"

#include <atomic>

namespace Graphics
{
namespace
{
// Only the pointer is kept, so the kit must outlive its use. The release store pairs with the
// acquire loads: a thread that sees the pointer also sees the kit's entries filled in.
std::atomic<const ScratchPoseKit*> g_Kit{nullptr};
}

void SetScratchPoseKit(const ScratchPoseKit* kit)
{
    g_Kit.store(kit, std::memory_order_release);
}

void ThreadScratchBuffer::Init()
{
    capacity = 0;
    data = nullptr;
    matrices = nullptr;
    vectors = boneVectors = nullptr;
    worldPose = nullptr;
    localPose = nullptr;
    poseCache = nullptr;
}

// Without a kit the pointers are just cleared, as nothing else knows how to free a pose.
void ThreadScratchBuffer::ReleasePoses()
{
    const ScratchPoseKit* kit = g_Kit.load(std::memory_order_acquire);
    if (kit)
    {
        if (localPose)
            kit->freeLocalPose(localPose);
        if (worldPose)
            kit->freeWorldPose(worldPose);
        if (poseCache)
            kit->freePoseCache(poseCache);
    }
    localPose = nullptr;
    worldPose = nullptr;
    poseCache = nullptr;
}

void ThreadScratchBuffer::Release()
{
    Platform::Free(data);
    data = nullptr;
    capacity = 0;
    matrices = nullptr;
    vectors = boneVectors = nullptr;
    ReleasePoses();
}

void ThreadScratchBuffer::EnsurePoses(uint32_t bones)
{
    const ScratchPoseKit* kit = g_Kit.load(std::memory_order_acquire);
    // The three poses are made together for the same count, so the local pose answers for all of
    // them.
    if (!kit || (localPose && kit->localPoseBones(localPose) >= bones))
        return;
    ReleasePoses();
    localPose = kit->newLocalPose(bones);
    worldPose = kit->newWorldPose(bones);
    poseCache = kit->newPoseCache(bones);
}

bool ThreadScratchBuffer::Grow(uint64_t bytes)
{
    // capacity has 32 bits. Allocate rounds up first, so it can get at most 4294963200 bytes, the
    // last full step below the limit.
    if (bytes > UINT32_MAX)
        return false;
    void* block = Platform::AllocateAligned(bytes, 64, __FILE__, __LINE__);
    if (!block)
        return false;
    // The old block goes only once the new one is there, so a failure leaves it usable. Its
    // contents are not copied.
    Platform::Free(data);
    data = static_cast<uint8_t*>(block);
    capacity = static_cast<uint32_t>(bytes);
    return true;
}

bool ThreadScratchBuffer::Reserve(Platform::MemPoolType, uint32_t bytes, uint32_t bones)
{
    const bool ok = capacity >= bytes || Grow(bytes);
    // Runs even when the block could not grow; the result speaks for the block only.
    EnsurePoses(bones);
    return ok;
}

bool ThreadScratchBuffer::ReserveFor(Platform::MemPoolType tag, uint32_t bones, uint32_t matrixCount,
                                     uint32_t vectorCount, uint32_t poseBones)
{
    const uint64_t bytes = BytesFor(bones, matrixCount, vectorCount);
    // Checked before the cast, which would turn 4294967312 bytes into 16.
    if (bytes > UINT32_MAX)
        return false;
    return Reserve(tag, static_cast<uint32_t>(bytes), poseBones);
}

bool ThreadScratchBuffer::Allocate(Platform::MemPoolType, uint32_t bones, uint32_t matrixCount, uint32_t vectorCount,
                                   uint32_t poseBones)
{
    const uint64_t needed = BytesFor(bones, matrixCount, vectorCount);
    // Rounds up to whole steps: 976 gives 4096 and 4800 gives 8192.
    if (capacity < needed && !Grow((needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep))
    {
        // The old block is too small for this model: hand out no regions rather than short ones.
        matrices = nullptr;
        vectors = boneVectors = nullptr;
        return false;
    }
    EnsurePoses(poseBones);
    // Matrices lead and vectors follow without gaps: both sizes are multiples of their 16-byte
    // alignment.
    matrices = reinterpret_cast<ScratchMatrix*>(data);
    vectors = reinterpret_cast<ScratchVector*>(matrices + bones + matrixCount);
    boneVectors = vectors + vectorCount;
    return true;
}

} // namespace Graphics
