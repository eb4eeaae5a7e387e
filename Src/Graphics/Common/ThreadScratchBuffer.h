#pragma once
// A worker slot's scratch block for model evaluation: bone matrices, vectors and per-bone
// vectors laid out afresh for each model, with the model kit's local pose, world pose and
// pose cache. The block only grows (in 4096-byte steps) and the poses are made again only for
// a model with more bones, so evaluation allocates nothing after the first frames. One thread
// uses a buffer at a time.
#include "Platform/Memory.h"

#include <cstdint>

namespace ModelKit
{
struct LocalPose;
struct WorldPose;
struct PoseCache;
} // namespace ModelKit

namespace Graphics
{

// The model kit's pose operations, filled by the library that links the kit at start-up.
struct ScratchPoseKit
{
    ModelKit::LocalPose* (*newLocalPose)(uint32_t bones);
    ModelKit::WorldPose* (*newWorldPose)(uint32_t bones);
    ModelKit::PoseCache* (*newPoseCache)(uint32_t bones);
    void (*freeLocalPose)(ModelKit::LocalPose* pose);
    void (*freeWorldPose)(ModelKit::WorldPose* pose);
    void (*freePoseCache)(ModelKit::PoseCache* cache);
    uint32_t (*localPoseBones)(const ModelKit::LocalPose* pose);
};
// Without a kit no poses are made; the block works alone.
void SetScratchPoseKit(const ScratchPoseKit* kit);

struct alignas(16) ScratchMatrix
{
    float m[16];
};
struct alignas(16) ScratchVector
{
    float v[4];
};

class ThreadScratchBuffer
{
public:
    static constexpr uint32_t kGrowthStep = 4096;

    // Empties a buffer on fresh storage without releasing anything.
    void Init();
    // Frees the block and the poses.
    void Release();
    // Makes the poses for bones unless the local pose already has at least that many.
    void EnsurePoses(uint32_t bones);
    // At least bytes of block (exactly bytes when it grows), then EnsurePoses(bones). False
    // when the block could not be had (the old one is kept).
    bool Reserve(Platform::MemPoolType tag, uint32_t bytes, uint32_t bones);
    bool ReserveFor(Platform::MemPoolType tag, uint32_t bones, uint32_t matrices, uint32_t vectors, uint32_t poseBones);
    // Once per model evaluation: lays out (bones + matrices) matrices, then vectors, then one
    // vector per bone. False, with the regions cleared, when the block could not grow.
    bool Allocate(Platform::MemPoolType tag, uint32_t bones, uint32_t matrices, uint32_t vectors, uint32_t poseBones);

    static uint64_t BytesFor(uint32_t bones, uint32_t matrices, uint32_t vectors)
    {
        return 16ull * (5ull * bones + 4ull * matrices + vectors);
    }

    uint32_t capacity = 0;
    uint8_t* data = nullptr;
    ScratchMatrix* matrices = nullptr;
    ScratchVector* vectors = nullptr;
    ScratchVector* boneVectors = nullptr;
    ModelKit::WorldPose* worldPose = nullptr;
    ModelKit::LocalPose* localPose = nullptr;
    ModelKit::PoseCache* poseCache = nullptr;

private:
    bool Grow(uint64_t bytes);
    void ReleasePoses();
};

} // namespace Graphics
