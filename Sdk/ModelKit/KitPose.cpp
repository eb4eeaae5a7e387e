// Local and world poses, the pose cache, sampling, blending, skinning and root motion.
#include "ModelKit/KitPose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
namespace
{
// Each thread has its own recorder and user pointer, so a recorder set on one thread sees calls
// made on that thread alone, and neither variable needs a lock.
constinit thread_local KitCallRecorder t_recorder = nullptr;
constinit thread_local void* t_recorderUser = nullptr;

// The public functions that report do so before they check their arguments, so a recorder also
// sees calls that then return early, and the subject it gets can be null.
void Record(KitCall call, const void* subject, float value)
{
    if (t_recorder != nullptr)
        t_recorder(t_recorderUser, call, subject, value);
}

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float Dot4(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Unit length, or identity for a quaternion of no length.
void Normalize4(float* q)
{
    const float length = std::sqrt(Dot4(q, q));
    // The negated comparison also catches a NaN length, which a plain "less than or equal" test
    // would let through to the division.
    if (!(length > 1e-12f) || !std::isfinite(length))
    {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    for (int i = 0; i < 4; ++i)
        q[i] /= length;
}

// Hamilton product a b.
void Multiply4(const float* a, const float* b, float* out)
{
    // All four results are computed before any is stored, so out may be the same array as a or b.
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

struct BoneTransform
{
    float position[3];
    float orientation[4];
    float scale[3];
};

// Gives a bone's rest transform in the form the blending code uses. Scale comes from the diagonal
// of ScaleShear and the other elements are not read, so shear does not reach poses. Orientation is
// normalized here, which lets callers negate x, y and z to get its inverse.
BoneTransform RestOf(const Bone& bone)
{
    const Transform& t = bone.LocalTransform;
    BoneTransform r{};
    for (int i = 0; i < 3; ++i)
    {
        r.position[i] = t.Position[i];
        r.scale[i] = t.ScaleShear[i][i];
    }
    std::memcpy(r.orientation, t.Orientation, sizeof(r.orientation));
    Normalize4(r.orientation);
    return r;
}

// Row-vector local matrix: scale, then rotation, then translation.
void MatrixOf(const float* position, const float* q, const float* scale, float* m)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // These rows are the images of the x, y and z axes, as row vectors need. A quarter turn about
    // z, q = (0, 0, 0.7071, 0.7071), makes the first row (0, 1, 0), so x turns onto y.
    const float rows[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                              {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                              {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m[r * 4 + c] = scale[r] * rows[r][c];
        m[r * 4 + 3] = 0.0f;
    }
    m[12] = position[0];
    m[13] = position[1];
    m[14] = position[2];
    m[15] = 1.0f;
}

void Multiply16(const float* a, const float* b, float* out)
{
    // The product is built in a temporary so that out may overlap a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

// Adds one weighted sample to a bone's running sums. The sums stay undivided and Weight holds
// their total, so a bone must go through NormalizeLocalPose before its values can be used as a
// transform.
void AccumulateInto(LocalPoseBone& bone, const float* position, const float* orientation, const float* scale,
                    float weight)
{
    float q[4] = {orientation[0], orientation[1], orientation[2], orientation[3]};
    // q and -q are the same rotation, but adding them with opposite signs would cancel. The sample
    // is flipped to the side of the sum so far; on a cleared bone the dot product is zero and the
    // sample goes in as it is.
    if (Dot4(bone.Orientation, q) < 0.0f)
        for (float& v : q)
            v = -v;
    bone.Weight += weight;
    for (int i = 0; i < 3; ++i)
    {
        bone.Position[i] += weight * position[i];
        bone.Scale[i] += weight * scale[i];
    }
    for (int i = 0; i < 4; ++i)
        bone.Orientation[i] += weight * q[i];
}

// Finds the track group a binding refers to, or null if any link is missing or the index is out of
// range. A non-null result therefore also proves that binding and its Animation are non-null, and
// callers rely on this.
const TrackGroup* GroupOf(const AnimationBinding* binding)
{
    if (binding == nullptr || binding->Animation == nullptr || binding->Animation->TrackGroups == nullptr)
        return nullptr;
    const int32_t index = binding->SourceTrackGroupIndex;
    if (index < 0 || index >= binding->Animation->TrackGroupCount)
        return nullptr;
    return binding->Animation->TrackGroups[index];
}

// Maps a skeleton bone to its track through the binding's table. The binding is read without its
// own null check, so group must come from GroupOf on the same binding. A source index outside the
// group, such as a negative one, means the bone has no track.
const TransformTrack* TrackOfBone(const AnimationBinding* binding, const TrackGroup* group, int32_t bone)
{
    if (group == nullptr || group->TransformTracks == nullptr || bone < 0 || bone >= binding->TrackBindingCount)
        return nullptr;
    const int32_t track = binding->TrackBindings[bone].SourceTrackIndex;
    return track >= 0 && track < group->TransformTrackCount ? &group->TransformTracks[track] : nullptr;
}

// The clock within [0, duration]: wrapped when looping, held otherwise.
float ClockOf(float time, float duration, bool looping)
{
    if (!std::isfinite(time) || !(duration > 0.0f) || !std::isfinite(duration))
        return 0.0f;
    if (!looping)
        return std::clamp(time, 0.0f, duration);
    // fmod keeps the sign of the time, so negative times are moved up by one duration: with a
    // duration of 2, a time of -0.5 gives 1.5, and 4.5 gives 0.5.
    const double wrapped = std::fmod(double(time), double(duration));
    return float(wrapped < 0.0 ? wrapped + duration : wrapped);
}

// Declared ahead because MotionBetween needs it; the definition is in the unnamed namespace near
// the end, which is the same namespace within this translation unit.
void SampleTrack(const TransformTrack& track, float time, float position[3], float orientation[4]);

// Rotation vector (axis x angle) of a unit quaternion.
void RotationVector(const float* q, float* out)
{
    // Rounding can push w slightly past 1, where acos would return NaN.
    float w = std::clamp(q[3], -1.0f, 1.0f);
    float sign = 1.0f;
    if (w < 0.0f)
    {
        w = -w;
        sign = -1.0f; // the shorter way round
    }
    const float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    const float angle = 2.0f * std::acos(w);
    // s is the sine of half the angle. Near zero, angle / s tends to 2, so that limit is used
    // instead of dividing by almost nothing. A quarter turn about z has s = 0.7071 and angle =
    // 1.5708, giving (0, 0, 1.5708).
    const float k = s > 1e-6f ? angle / s : 2.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = sign * q[i] * k;
}

// Motion of a track from time a to time b within one repetition: translation and rotation.
void MotionBetween(const TransformTrack& track, float a, float b, float* translation, float* rotation)
{
    float pa[3], qa[4], pb[3], qb[4];
    SampleTrack(track, a, pa, qa);
    SampleTrack(track, b, pb, qb);
    for (int i = 0; i < 3; ++i)
        translation[i] = pb[i] - pa[i];
    // For a unit quaternion the conjugate is the inverse, and SampleTrack returns unit
    // quaternions. Multiplying it on the left gives the turn from a to b as seen in the frame at
    // time a.
    const float inverse[4] = {-qa[0], -qa[1], -qa[2], qa[3]};
    float relative[4];
    Multiply4(inverse, qb, relative);
    RotationVector(relative, rotation);
}
} // namespace

// Holds poses that are not in use. The cache owns those in the list; a pose that has been taken is
// the caller's until it is returned, and the cache keeps no record of it.
struct PoseCache
{
    LocalPose** free = nullptr;
    int32_t freeCount = 0;
    int32_t freeCapacity = 0;
};

// Header and bones share one allocation, with the bones directly behind the header, so a single
// free releases both. Bones therefore must not be freed or replaced on its own. Returns null for a
// count out of range or a failed allocation.
LocalPose* NewLocalPose(int32_t boneCount)
{
    if (boneCount < 0 || boneCount > kMaxBoneCount)
        return nullptr;
    void* memory = Internal::Allocate(sizeof(LocalPose) + size_t(boneCount) * sizeof(LocalPoseBone), 16, __LINE__);
    if (memory == nullptr)
        return nullptr;
    auto* pose = static_cast<LocalPose*>(memory);
    pose->BoneCount = boneCount;
    // Capacity stays at the allocated size for the life of the pose, while BoneCount may later
    // shrink and grow beneath it.
    pose->Capacity = boneCount;
    pose->FillThreshold = 0.0f;
    pose->Reserved = 0;
    pose->Bones = reinterpret_cast<LocalPoseBone*>(static_cast<uint8_t*>(memory) + sizeof(LocalPose));
    std::memset(static_cast<void*>(pose->Bones), 0, size_t(boneCount) * sizeof(LocalPoseBone));
    return pose;
}

void FreeLocalPose(LocalPose* pose)
{
    if (pose != nullptr)
        Internal::Free(pose, __LINE__);
}

PoseCache* NewPoseCache()
{
    void* memory = Internal::Allocate(sizeof(PoseCache), 16, __LINE__);
    return memory != nullptr ? ::new (memory) PoseCache() : nullptr;
}

// Frees the listed poses, then the list, then the cache. Poses still out with callers are not
// touched and must be released with FreeLocalPose.
void FreePoseCache(PoseCache* cache)
{
    if (cache == nullptr)
        return;
    for (int32_t i = 0; i < cache->freeCount; ++i)
        FreeLocalPose(cache->free[i]);
    if (cache->free != nullptr)
        Internal::Free(cache->free, __LINE__);
    Internal::Free(cache, __LINE__);
}

// Hands out the most recently listed pose that is large enough, or allocates one. A reused pose
// still has its old bone sums and FillThreshold, unlike a new one, so call PrepareLocalPose before
// accumulating into it.
LocalPose* TakeLocalPose(PoseCache* cache, int32_t boneCount)
{
    Record(KitCall::TakePose, cache, float(boneCount));
    if (cache == nullptr || boneCount < 0 || boneCount > kMaxBoneCount)
        return nullptr;
    for (int32_t i = cache->freeCount - 1; i >= 0; --i)
    {
        LocalPose* pose = cache->free[i];
        if (pose->Capacity < boneCount)
            continue;
        // The last entry fills the gap, so removal needs no shifting; the order of the list
        // carries no meaning.
        cache->free[i] = cache->free[--cache->freeCount];
        pose->BoneCount = boneCount;
        return pose;
    }
    return NewLocalPose(boneCount);
}

// Takes ownership of the pose when both arguments are non-null. With a null cache nothing is freed
// and the pose remains the caller's. Returning the same pose twice would list it twice and hand it
// to two users.
void ReturnLocalPose(PoseCache* cache, LocalPose* pose)
{
    Record(KitCall::ReturnPose, pose, 0.0f);
    if (cache == nullptr || pose == nullptr)
        return;
    if (cache->freeCount == cache->freeCapacity)
    {
        // Capacity runs 8, 16, 32 and so on, so copying the list stays rare.
        const int32_t capacity = std::max(8, cache->freeCapacity * 2);
        auto** grown =
            static_cast<LocalPose**>(Internal::Allocate(size_t(capacity) * sizeof(LocalPose*), 16, __LINE__));
        if (grown == nullptr)
        {
            // With no room to list the pose it is freed instead, so the caller must not use it
            // after this call whichever way it goes.
            FreeLocalPose(pose);
            return;
        }
        if (cache->freeCount != 0)
            std::memcpy(grown, cache->free, size_t(cache->freeCount) * sizeof(LocalPose*));
        if (cache->free != nullptr)
            Internal::Free(cache->free, __LINE__);
        cache->free = grown;
        cache->freeCapacity = capacity;
    }
    cache->free[cache->freeCount++] = pose;
}

// Starts a new round of accumulation by zeroing the sums and weights. The pose is not enlarged:
// asking for 80 bones with a capacity of 64 gives 64, so callers should read BoneCount back.
void PrepareLocalPose(LocalPose* pose, int32_t boneCount, float fillThreshold)
{
    Record(KitCall::PreparePose, pose, fillThreshold);
    if (pose == nullptr)
        return;
    pose->BoneCount = std::clamp(boneCount, 0, pose->Capacity);
    pose->FillThreshold = fillThreshold;
    std::memset(static_cast<void*>(pose->Bones), 0, size_t(pose->BoneCount) * sizeof(LocalPoseBone));
}

// Fills the record and context that AccumulateControlledAnimation reads. On failure it returns
// false before writing to either. The record keeps the binding pointer, so the binding must
// outlive it.
bool SetUpControlledAnimation(ControlledAnimation* record, AnimationBinding* binding, float localTime, bool looping,
                              SampleContext* context)
{
    Record(KitCall::SetUpControlledAnimation, binding, localTime);
    const TrackGroup* group = GroupOf(binding);
    if (record == nullptr || context == nullptr || group == nullptr)
        return false;
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->Binding = binding;
    record->AccumulationMode = AccumulationModeOf(*group);
    const float duration = binding->Animation->Duration;
    context->LocalDuration = duration;
    context->LocalClock = ClockOf(localTime, duration, looping);
    context->UnderflowLoop = 0;
    context->OverflowLoop = looping ? 1 : 0;
    const float step = binding->Animation->TimeStep;
    // The limit is applied in double before the cast, because converting an out-of-range value to
    // int32_t is undefined. A clock of 0.5 with a step of 0.25 gives frame 2; a step that is zero,
    // negative or not finite gives frame 0.
    context->FrameIndex = step > 0.0f && std::isfinite(step)
                              ? int32_t(std::min(double(context->LocalClock) / step, double(INT32_MAX)))
                              : 0;
    return true;
}

// Adds one animation, sampled at the context's clock, to the pose's weighted sums. Call it once
// per animation between PrepareLocalPose and NormalizeLocalPose.
void AccumulateControlledAnimation(const ControlledAnimation& animation, const SampleContext& context,
                                   const Skeleton& skeleton, LocalPose* pose, float weight)
{
    Record(KitCall::Accumulate, pose, weight);
    const AnimationBinding* binding = animation.Binding;
    const TrackGroup* group = GroupOf(binding);
    if (pose == nullptr || group == nullptr || skeleton.Bones == nullptr || !std::isfinite(weight))
        return;
    const int32_t bones = std::min(pose->BoneCount, skeleton.BoneCount);
    for (int32_t b = 0; b < bones; ++b)
    {
        const TransformTrack* track = TrackOfBone(binding, group, b);
        // A bone without keys gets no weight from this animation, so other animations, or the rest
        // pose during normalizing, decide where it goes.
        if (track == nullptr || track->KeyframeCount <= 0 || track->Keyframes == nullptr)
            continue;
        float position[3], orientation[4];
        SampleTrack(*track, context.LocalClock, position, orientation);
        const BoneTransform rest = RestOf(skeleton.Bones[b]);
        // Tracks sampled here give position and orientation but no scale, so the rest scale goes
        // in with the same weight. Dividing by the total weight then returns it unchanged.
        AccumulateInto(pose->Bones[b], position, orientation, rest.scale, weight);
    }
}

// Turns weighted sums into usable transforms. Each bone is copied before it is written, and the
// destination's threshold is reset after the loop, so source and destination may be the same pose.
void NormalizeLocalPose(const LocalPose& source, const Skeleton& skeleton, LocalPose* destination)
{
    Record(KitCall::NormalizePose, &source, source.FillThreshold);
    if (destination == nullptr)
        return;
    const int32_t bones = std::min({source.BoneCount, destination->Capacity, skeleton.Bones ? skeleton.BoneCount : 0});
    for (int32_t b = 0; b < bones; ++b)
    {
        LocalPoseBone bone = source.Bones[b];
        const BoneTransform rest = RestOf(skeleton.Bones[b]);
        // Bones with too little weight are topped up with the rest pose. With a threshold of 1 and
        // a weight of 0.25, rest is added at 0.75 and the total becomes 1, so a faint animation
        // fades towards rest rather than being scaled to full strength.
        if (bone.Weight < source.FillThreshold)
            AccumulateInto(bone, rest.position, rest.orientation, rest.scale, source.FillThreshold - bone.Weight);
        LocalPoseBone& out = destination->Bones[b];
        // This covers bones that nothing touched when the threshold is zero, and avoids a division
        // by zero. The test is also true for a NaN weight.
        if (!(bone.Weight > 0.0f))
        {
            std::memcpy(out.Position, rest.position, sizeof(out.Position));
            std::memcpy(out.Orientation, rest.orientation, sizeof(out.Orientation));
            std::memcpy(out.Scale, rest.scale, sizeof(out.Scale));
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                out.Position[i] = bone.Position[i] / bone.Weight;
                out.Scale[i] = bone.Scale[i] / bone.Weight;
            }
            // The orientation sum is not divided by the weight, since scaling to unit length
            // removes that factor anyway.
            std::memcpy(out.Orientation, bone.Orientation, sizeof(out.Orientation));
            Normalize4(out.Orientation);
        }
        // A weight of 1 makes the result a valid running sum of one sample, so it can be blended
        // further.
        out.Weight = 1.0f;
    }
    destination->BoneCount = bones;
    destination->FillThreshold = 0.0f;
}

// Adds a whole pose as one weighted sample. The source's own Weight is ignored, so the source
// should already be normalized, and the destination must be normalized once all poses have been
// added.
void BlendLocalPose(LocalPose* destination, const LocalPose& source, float weight)
{
    Record(KitCall::BlendPose, destination, weight);
    if (destination == nullptr || !std::isfinite(weight))
        return;
    const int32_t bones = std::min(destination->BoneCount, source.BoneCount);
    for (int32_t b = 0; b < bones; ++b)
    {
        const LocalPoseBone& s = source.Bones[b];
        AccumulateInto(destination->Bones[b], s.Position, s.Orientation, s.Scale, weight);
    }
}

// Layers the source's difference from rest on top of the destination. The destination's Weight is
// neither read nor changed, so both poses should be normalized first; a source equal to the rest
// pose changes nothing.
void AddLocalPose(LocalPose* destination, const LocalPose& source, const Skeleton& skeleton, float weight)
{
    Record(KitCall::AddPose, destination, weight);
    if (destination == nullptr || skeleton.Bones == nullptr || !std::isfinite(weight))
        return;
    const int32_t bones = std::min({destination->BoneCount, source.BoneCount, skeleton.BoneCount});
    for (int32_t b = 0; b < bones; ++b)
    {
        const LocalPoseBone& s = source.Bones[b];
        LocalPoseBone& d = destination->Bones[b];
        const BoneTransform rest = RestOf(skeleton.Bones[b]);
        for (int i = 0; i < 3; ++i)
        {
            d.Position[i] += weight * (s.Position[i] - rest.position[i]);
            d.Scale[i] += weight * (s.Scale[i] - rest.scale[i]);
        }
        // The rotation from rest to the source, taken `weight` of the way from identity.
        const float inverse[4] = {-rest.orientation[0], -rest.orientation[1], -rest.orientation[2],
                                  rest.orientation[3]};
        float delta[4];
        Multiply4(inverse, s.Orientation, delta);
        // Picks the form of the delta nearer to identity, so that a partial weight goes the
        // shorter way round.
        if (delta[3] < 0.0f)
            for (float& v : delta)
                v = -v;
        // A straight mix of identity and delta, put back to unit length. Weight 0 gives identity
        // and weight 1 the full delta; between them the angle is close to, but not exactly,
        // proportional to the weight.
        float partial[4] = {weight * delta[0], weight * delta[1], weight * delta[2], 1.0f - weight + weight * delta[3]};
        Normalize4(partial);
        float result[4];
        // The partial turn is on the right, so it acts in the bone's own frame before the
        // destination's rotation.
        Multiply4(d.Orientation, partial, result);
        Normalize4(result);
        std::memcpy(d.Orientation, result, sizeof(result));
    }
}

// Builds world matrices in a single pass from first bone to last, from the local pose or, when
// local is null, from the rest pose. Local orientations are used as given, so the pose must be
// normalized beforehand.
void BuildWorldPose(const Skeleton& skeleton, const LocalPose* local, const float* root, WorldPose* world)
{
    Record(local != nullptr ? KitCall::WorldPoseFromLocal : KitCall::WorldPoseFromRest, world, 0.0f);
    if (world == nullptr || world->WorldTransforms == nullptr || skeleton.Bones == nullptr)
        return;
    if (root == nullptr)
        root = kIdentity;
    int32_t bones = std::min(world->BoneCount, skeleton.BoneCount);
    if (local != nullptr)
        bones = std::min(bones, local->BoneCount);
    for (int32_t b = 0; b < bones; ++b)
    {
        float matrix[16];
        if (local != nullptr)
        {
            const LocalPoseBone& l = local->Bones[b];
            MatrixOf(l.Position, l.Orientation, l.Scale, matrix);
        }
        else
        {
            const BoneTransform rest = RestOf(skeleton.Bones[b]);
            MatrixOf(rest.position, rest.orientation, rest.scale, matrix);
        }
        const int32_t parent = skeleton.Bones[b].ParentIndex;
        // A parent's matrix is ready only if the parent comes before its child. A bone with no
        // parent, or with one that does not come earlier, hangs from the root matrix, which also
        // keeps stale matrices from being read.
        const float* above = parent >= 0 && parent < b ? world->WorldTransforms[parent] : root;
        Multiply16(matrix, above, world->WorldTransforms[b]);
    }
}

const float* GetWorldPose4x4(const WorldPose& world, int32_t bone)
{
    return bone >= 0 && bone < world.BoneCount && world.WorldTransforms != nullptr ? world.WorldTransforms[bone]
                                                                                   : nullptr;
}

// Writes rowsPerBone rows for each entry of bones, so rows needs space for count times
// rowsPerBone. The bones list may pick a subset of the skeleton, in any order and with repeats.
void BuildSkinningMatrices(const Skeleton& skeleton, const WorldPose& world, const int32_t* bones, int32_t count,
                           int32_t rowsPerBone, float (*rows)[4])
{
    Record(rowsPerBone == 3 ? KitCall::Skinning3 : KitCall::Skinning4, rows, float(count));
    if (rows == nullptr || bones == nullptr || (rowsPerBone != 3 && rowsPerBone != 4))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t bone = bones[i];
        float m[16];
        const float* w =
            bone < skeleton.BoneCount && skeleton.Bones != nullptr ? GetWorldPose4x4(world, bone) : nullptr;
        // With row vectors the left matrix acts first: the bone's inverse world matrix, then its
        // current world matrix. An index outside the skeleton or the world pose gets identity, so
        // every output slot is written.
        if (w != nullptr)
            Multiply16(&skeleton.Bones[bone].InverseWorld4x4[0][0], w, m);
        else
            std::memcpy(m, kIdentity, sizeof(m));
        float(*out)[4] = rows + size_t(i) * rowsPerBone;
        if (rowsPerBone == 4)
        {
            std::memcpy(out, m, sizeof(m));
            continue;
        }
        // The three-row form is the transpose without its last row, which is 0, 0, 0, 1 for affine
        // matrices. Translation moves from m[12], m[13] and m[14] to the fourth element of each
        // row.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r)
                out[c][r] = m[r * 4 + c];
    }
}

// Adds the weighted movement of bone 0 between two times to the accumulator. The times are
// unwrapped, so toTime may lie several repetitions past fromTime or before it, and the motion then
// runs backwards.
void AccumulateRootMotion(AnimationBinding* binding, float fromTime, float toTime, bool looping, float weight,
                          MotionAccumulator* motion)
{
    Record(KitCall::RootMotion, binding, weight);
    const TrackGroup* group = GroupOf(binding);
    if (motion == nullptr || group == nullptr || !std::isfinite(weight) || !std::isfinite(fromTime) ||
        !std::isfinite(toTime))
        return;
    const TransformTrack* track = TrackOfBone(binding, group, 0);
    const float duration = binding->Animation->Duration;
    // Weight is counted before the track is checked, so an animation with no usable root track
    // still takes its share as one that stands still.
    motion->TotalWeight += weight;
    if (track == nullptr || track->KeyframeCount <= 0 || track->Keyframes == nullptr || !(duration > 0.0f) ||
        !std::isfinite(duration))
        return;
    float translation[3] = {0, 0, 0}, rotation[3] = {0, 0, 0};
    const float a = ClockOf(fromTime, duration, looping);
    const float b = ClockOf(toTime, duration, looping);
    if (!looping)
    {
        MotionBetween(*track, a, b, translation, rotation);
    }
    else
    {
        // Whole repetitions crossed: each adds one run through the animation; the ends add the rest.
        const double crossed = std::floor(double(toTime) / duration) - std::floor(double(fromTime) / duration);
        float t[3], r[3];
        if (crossed == 0.0)
        {
            MotionBetween(*track, a, b, translation, rotation);
        }
        else
        {
            // With a duration of 2, going from 1.5 to 4.5 crosses 2 boundaries, so whole is 1: the
            // parts 1.5 to 2 and 0 to 0.5 plus one full run make 3 seconds of motion. Going
            // backwards, the end pieces swap and the full runs are subtracted.
            const double sign = crossed > 0.0 ? 1.0 : -1.0;
            const double whole = std::fabs(crossed) - 1.0;
            MotionBetween(*track, a, sign > 0 ? duration : 0.0f, translation, rotation);
            MotionBetween(*track, sign > 0 ? 0.0f : duration, b, t, r);
            float lt[3], lr[3];
            MotionBetween(*track, 0.0f, duration, lt, lr);
            for (int i = 0; i < 3; ++i)
            {
                translation[i] += t[i] + float(sign * whole) * lt[i];
                rotation[i] += r[i] + float(sign * whole) * lr[i];
            }
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        motion->Translation[i] += weight * translation[i];
        motion->Rotation[i] += weight * rotation[i];
    }
}

// Returns the first track whose name matches exactly, including case, or null. The pointer refers
// into the group's own array and lives no longer than that array.
const TransformTrack* FindTrack(const TrackGroup* group, const char* name)
{
    Record(KitCall::FindTrack, group, 0.0f);
    for (int32_t i = 0;
         group != nullptr && name != nullptr && group->TransformTracks != nullptr && i < group->TransformTrackCount;
         ++i)
    {
        const char* bone = group->TransformTracks[i].BoneName;
        if (bone != nullptr && std::strcmp(bone, name) == 0)
            return &group->TransformTracks[i];
    }
    return nullptr;
}

bool TrackIsConstant(const TransformTrack& track)
{
    return track.KeyframeCount == 1;
}

// The recorded entry point for sampling. Code in this file calls SampleTrack directly, so its
// internal sampling is not reported to the recorder as EvaluateTrack.
void EvaluateTrack(const TransformTrack& track, float time, float position[3], float orientation[4])
{
    Record(KitCall::EvaluateTrack, &track, time);
    SampleTrack(track, time, position, orientation);
}

namespace
{
// Interpolates between the two keys around the time and holds the first or last key outside their
// range. Keys must be sorted by ascending time for the search to work. A track without keys gives
// the identity transform.
void SampleTrack(const TransformTrack& track, float time, float position[3], float orientation[4])
{
    if (track.KeyframeCount <= 0 || track.Keyframes == nullptr)
    {
        position[0] = position[1] = position[2] = 0.0f;
        orientation[0] = orientation[1] = orientation[2] = 0.0f;
        orientation[3] = 1.0f;
        return;
    }
    const Keyframe* keys = track.Keyframes;
    const int32_t last = track.KeyframeCount - 1;
    const Keyframe* from = &keys[0];
    const Keyframe* to = &keys[0];
    float u = 0.0f;
    // The negated test also sends a NaN time to the first key.
    if (TrackIsConstant(track) || !(time > keys[0].Time))
    {
        from = to = &keys[0];
    }
    else if (!(time < keys[last].Time))
    {
        from = to = &keys[last];
    }
    else
    {
        // The last key at or before the time.
        int32_t lo = 0, hi = last;
        // The earlier branches ensure that the time lies between keys lo and hi, and each step
        // keeps it so. With keys at 0, 1, 2 and 3 and a time of 1.5, lo becomes 1, then hi becomes
        // 2, and u is 0.5.
        while (hi - lo > 1)
        {
            const int32_t mid = lo + (hi - lo) / 2;
            (keys[mid].Time <= time ? lo : hi) = mid;
        }
        from = &keys[lo];
        to = &keys[hi];
        const float span = to->Time - from->Time;
        u = span > 0.0f ? (time - from->Time) / span : 0.0f;
    }
    for (int i = 0; i < 3; ++i)
        position[i] = from->Position[i] + u * (to->Position[i] - from->Position[i]);
    // Flips the second key when it lies on the opposite side, so the blend takes the shorter arc
    // and does not pass near zero length.
    const float sign = Dot4(from->Orientation, to->Orientation) < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i)
        orientation[i] = from->Orientation[i] + u * (sign * to->Orientation[i] - from->Orientation[i]);
    Normalize4(orientation);
}
} // namespace

// Affects the calling thread only. Passing a null recorder turns recording off; user is handed
// back unchanged on each call, so it must stay valid for as long as the recorder uses it.
void SetThreadCallRecorder(KitCallRecorder recorder, void* user)
{
    t_recorder = recorder;
    t_recorderUser = user;
}
} // namespace ModelKit
