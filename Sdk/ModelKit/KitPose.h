#pragma once
// The kit's pose maths: local poses that accumulate sampled animations with weights, a cache
// of scratch poses, normalisation, blending and adding, world poses from a local or the rest
// pose under a root matrix, skinning matrices, root motion and track lookups. Matrices are
// row-major 4 x 4 floats with row vectors (p' = p x M): a bone's world matrix is its local
// matrix times its parent's. No lock: every call works only on what it is given.
#include <cstdint>

#include "ModelKit/ModelKit.h"

namespace ModelKit
{
// One bone of a local pose: accumulated weight and weighted transform parts until the pose is
// normalised, then the transform itself (weight 1).
struct LocalPoseBone
{
    float Weight;
    float Position[3];
    float Orientation[4]; // x, y, z, w
    float Scale[3];
    float Reserved;
};
static_assert(sizeof(LocalPoseBone) == 48, "local pose bone");

struct LocalPose
{
    int32_t BoneCount;
    int32_t Capacity;
    // Below this weight a bone is topped up with its rest transform when normalised.
    float FillThreshold;
    int32_t Reserved;
    LocalPoseBone* Bones;
};

// Null for a count below 0 or above kMaxBoneCount, or without memory.
LocalPose* NewLocalPose(int32_t boneCount);
void FreeLocalPose(LocalPose* pose);

// Scratch poses taken and returned within one evaluation; returned poses are kept for reuse.
struct PoseCache;
PoseCache* NewPoseCache();
void FreePoseCache(PoseCache* cache);
LocalPose* TakeLocalPose(PoseCache* cache, int32_t boneCount);
void ReturnLocalPose(PoseCache* cache, LocalPose* pose);

// Empties the accumulators of the first `boneCount` bones (the pose's own count is kept when
// it is larger than the pose can hold).
void PrepareLocalPose(LocalPose* pose, int32_t boneCount, float fillThreshold);

// A controlled animation at one local time: the clock wrapped into the duration when looping,
// held to [0, duration] otherwise. False when the binding names no track group.
bool SetUpControlledAnimation(ControlledAnimation* record, AnimationBinding* binding, float localTime, bool looping,
                              SampleContext* context);
// Adds the animation's tracks at the context's clock into the pose with `weight`; orientations
// are brought into the hemisphere of what the bone holds so far.
void AccumulateControlledAnimation(const ControlledAnimation& animation, const SampleContext& context,
                                   const Skeleton& skeleton, LocalPose* pose, float weight);
// Divides by the weights, topping bones below the fill threshold up with the rest pose;
// `destination` may be `source`.
void NormalizeLocalPose(const LocalPose& source, const Skeleton& skeleton, LocalPose* destination);
// Accumulates the (normalised) source into the destination's accumulators with `weight`.
void BlendLocalPose(LocalPose* destination, const LocalPose& source, float weight);
// Adds the source's difference from the rest pose, times `weight`, to the (normalised) destination.
void AddLocalPose(LocalPose* destination, const LocalPose& source, const Skeleton& skeleton, float weight);

// World pose of the skeleton from `local` (null: the rest pose) under `root` (16 floats).
// A bone whose parent is not before it hangs from the root.
void BuildWorldPose(const Skeleton& skeleton, const LocalPose* local, const float* root, WorldPose* world);
// The bone's world matrix, or null outside the pose.
const float* GetWorldPose4x4(const WorldPose& world, int32_t bone);
// Per listed bone inverse world x world, as 4 rows or as 3 rows (the transposed upper 4 x 3);
// a bone outside the skeleton or the pose writes identity rows.
void BuildSkinningMatrices(const Skeleton& skeleton, const WorldPose& world, const int32_t* bones, int32_t count,
                           int32_t rowsPerBone, float (*rows)[4]);

struct MotionAccumulator
{
    float TotalWeight;
    float Translation[3];
    float Rotation[3]; // rotation vector: axis times angle
};
// Adds the motion of the animation's root bone track between two local times, looping-aware,
// times `weight`, and the weight to the total.
void AccumulateRootMotion(AnimationBinding* binding, float fromTime, float toTime, bool looping, float weight,
                          MotionAccumulator* motion);

// The track of the group whose bone name is `name`, or null.
const TransformTrack* FindTrack(const TrackGroup* group, const char* name);
// Whether the track holds one key (it is then evaluated without interpolation).
bool TrackIsConstant(const TransformTrack& track);
// Position and orientation of the track at `time` (held at its ends).
void EvaluateTrack(const TransformTrack& track, float time, float position[3], float orientation[4]);

// ---- recording (tests) ----

enum class KitCall : int32_t
{
    SetUpControlledAnimation,
    Accumulate,
    TakePose,
    PreparePose,
    NormalizePose,
    ReturnPose,
    BlendPose,
    AddPose,
    WorldPoseFromLocal,
    WorldPoseFromRest,
    Skinning3,
    Skinning4,
    RootMotion,
    FindTrack,
    EvaluateTrack,
};
// Called for every pose call on the thread that set it, with the call's pose (or binding) and
// its weight or parameter; null stops recording.
using KitCallRecorder = void (*)(void* user, KitCall call, const void* subject, float value);
void SetThreadCallRecorder(KitCallRecorder recorder, void* user);
} // namespace ModelKit
