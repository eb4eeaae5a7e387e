/*
 * Keeps a list of model instances, places them in the world and reports the timed triggers their
 * animations pass. An instance is a root, stored as its own parent, or hangs from a bone of an
 * instance earlier in the list; Add and Remove keep that order so that EvaluatePoses can place
 * everything in one forward pass. PoseBone supplies the bone matrices from a cache holding one
 * instance's poses at a time. EvaluateTriggers and GetTransform read the matrices that
 * EvaluatePoses stored, so they come after it. Indices are positions in the list and change when
 * instances are removed.
 */
#include "Graphics/Scene/ModelVisSystem/ModelInstanceGroup.h"

#include "Graphics/Common/ThreadScratchBuffer.h"
#include "ModelKit/KitPose.h"
#include "Platform/Memory.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// An instance may have no binding, or a binding without a model; it then counts as having no
// bones, vectors or triggers.
const ModelVisModel* ModelOf(const ModelVisBinding* binding)
{
    return binding ? binding->model : nullptr;
}

uint32_t SwitchSlot(const ModelVisModel& model, uint32_t switchId)
{
    // The group is in the high 16 bits and the item in the low 16. With 8 items per group, group 2
    // item 3 is slot 19. Nothing is range-checked here, so callers ask HasSwitch first.
    return (switchId >> 16) * model.switchItems + (switchId & 0xFFFFu);
}

ZhqMatrixRow MatrixOf(const float* m)
{
    ZhqMatrixRow out;
    std::memcpy(static_cast<void*>(&out), m, sizeof(out));
    return out;
}

// A world pose of its own memory (the kit wants it 16-byte aligned); null without memory.
ModelKit::WorldPose* NewWorldPose(int32_t bones)
{
    const int32_t size = ModelKit::GetWorldPoseSize(bones, false);
    void* memory = size > 0 ? Platform::AllocateAligned(static_cast<size_t>(size), 16) : nullptr;
    ModelKit::WorldPose* pose = memory ? ModelKit::NewWorldPoseInPlace(bones, false, memory) : nullptr;
    // Memory the kit could not turn into a pose is given back here.
    if (!pose)
        Platform::Free(memory);
    return pose;
}

// The clock of a bone animation: a state's from its start, held at its end; the loop's wrapped.
float BoneAnimationTime(const ModelBoneAnimation& animation, const ModelInstanceGroup::Animation& state, float time)
{
    // A negative or non-finite duration counts as 0, which also keeps clamp's bounds in order.
    const float duration = std::isfinite(animation.duration) ? std::max(animation.duration, 0.0f) : 0.0f;
    const float elapsed = (time - state.start) * state.rate;
    if (!std::isfinite(elapsed))
        return 0.0f;
    if (animation.stateHash != 0)
        return std::clamp(elapsed, 0.0f, duration);
    // With a duration of 2, an elapsed 5 wraps to 1 and an elapsed -0.5 to 1.5. A state's clip
    // would instead be held at 2 and 0. A zero duration must not reach the division.
    return duration > 0.0f ? elapsed - std::floor(elapsed / duration) * duration : 0.0f;
}
} // namespace

// Scratch poses for one instance at one time, kept between calls so that several attachments to
// the same parent share one evaluation.
struct ModelInstanceGroup::BonePoses
{
    int32_t capacity = 0;
    ModelKit::LocalPose* local = nullptr;
    ModelKit::WorldPose* rest = nullptr;
    ModelKit::WorldPose* posed = nullptr;
    // What the poses hold: the instance, its skeleton and the time.
    uint32_t index = kNone;
    const ModelKit::Skeleton* skeleton = nullptr;
    float time = 0.0f;
    bool moved = false;

    void Free()
    {
        // The local pose came from the kit and goes back to it; the two world poses lie in
        // platform memory.
        ModelKit::FreeLocalPose(local);
        Platform::Free(rest);
        Platform::Free(posed);
        local = nullptr;
        rest = posed = nullptr;
        capacity = 0;
    }
    // Grows and never shrinks, and it is all or nothing: a failed allocation leaves capacity at 0,
    // so the next call tries again. Growing discards what the poses held.
    bool Fit(int32_t bones)
    {
        if (bones <= capacity)
            return true;
        Free();
        local = ModelKit::NewLocalPose(bones);
        rest = NewWorldPose(bones);
        posed = NewWorldPose(bones);
        if (!local || !rest || !posed)
        {
            Free();
            return false;
        }
        capacity = bones;
        return true;
    }
};

// BonePoses has no destructor that releases its memory, so Free has to run before the delete.
void ModelInstanceGroup::BonePosesDeleter::operator()(BonePoses* poses) const
{
    if (poses)
        poses->Free();
    delete poses;
}

const ModelBoneAnimation* ModelVisModel::FindBoneAnimation(uint32_t stateHash) const
{
    // The first match wins when a hash occurs twice. Hash 0 names the loop that plays without a
    // state.
    for (uint32_t i = 0; i < boneAnimationCount && boneAnimations; ++i)
        if (boneAnimations[i].stateHash == stateHash)
            return &boneAnimations[i];
    return nullptr;
}

// On a miss value is left as it was, so a caller may preset a default.
bool ModelVisBinding::Find(uint32_t nameHash, uint32_t& value) const
{
    for (uint32_t i = 0; i < entryCount && entries; ++i)
        if (entries[i].nameHash == nameHash)
        {
            value = entries[i].value;
            return true;
        }
    return false;
}

const ModelAnimationState* ModelVisModel::FindState(uint32_t stateHash) const
{
    for (uint32_t i = 0; i < stateCount && states; ++i)
        if (states[i].stateHash == stateHash)
            return &states[i];
    return nullptr;
}

const ModelDrawTemplate* ModelVisModel::TemplatesOf(const ModelSubmeshDesc& submesh) const
{
    // Subtracts instead of adding offset and count, whose sum could wrap. With 10 templates,
    // offset 8 and count 3 fail because 3 is more than the 2 left. An empty range at the very end
    // passes, and its pointer must not be read.
    if (!templates || submesh.templateOffset > templateCount ||
        submesh.templateCount > templateCount - submesh.templateOffset)
        return nullptr;
    return templates + submesh.templateOffset;
}

uint32_t ModelInstanceGroup::Add(const ModelVisBinding* binding, uint32_t parent, uint32_t bone, uint32_t meshMask,
                                 uint32_t registration)
{
    const ModelVisModel* model = ModelOf(binding);
    Instance instance{binding, parent, bone, meshMask, registration, 0, 0, 0, {}, {}, {}};
    // Every switch starts on. The size is fixed here from the model's counts, and SetSwitch and
    // IsSwitchOn index by those counts later, so they must not grow while the instance exists.
    if (model)
        instance.switches.assign(size_t(model->switchGroups) * model->switchItems, 1);
    std::memcpy(instance.matrix, kIdentity, sizeof(kIdentity));
    m_Instances.push_back(std::move(instance));
    Recount();
    return static_cast<uint32_t>(m_Instances.size() - 1);
}

uint32_t ModelInstanceGroup::AddRoot(const ModelVisBinding* binding, uint32_t meshMask, uint32_t registration)
{
    // The current size is the index the new instance will get, which makes it its own parent.
    return Add(binding, static_cast<uint32_t>(m_Instances.size()), 0xFFFFu, meshMask, registration);
}

uint32_t ModelInstanceGroup::AddAttached(const ModelVisBinding* binding, uint32_t parent, uint32_t bone,
                                         uint32_t meshMask, uint32_t registration)
{
    // Accepting just existing parents guarantees that a parent's index is lower than its child's;
    // EvaluatePoses depends on this.
    if (parent >= m_Instances.size())
        return kNone;
    return Add(binding, parent, bone, meshMask, registration);
}

void ModelInstanceGroup::SetTag(uint32_t index, uint32_t tag)
{
    if (index < m_Instances.size())
        m_Instances[index].tag = tag;
}

uint32_t ModelInstanceGroup::GetTag(uint32_t index) const
{
    return index < m_Instances.size() ? m_Instances[index].tag : kNone;
}

// Duplicate and out-of-range indices do no harm. Removing 1 from four instances maps 0, 2 and 3 to
// 0, 1 and 2, so indices held elsewhere go stale.
void ModelInstanceGroup::Remove(const uint32_t* indices, uint32_t count)
{
    std::vector<uint8_t> gone(m_Instances.size(), 0);
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < gone.size())
            gone[indices[i]] = 1;
    // New index of every kept instance; a removed parent leaves its child a root.
    std::vector<uint32_t> renumber(m_Instances.size(), kNone);
    uint32_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
        if (!gone[i])
            renumber[i] = kept++;
    size_t out = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        if (gone[i])
            continue;
        Instance instance = std::move(m_Instances[i]);
        const uint32_t parent = instance.parent < renumber.size() ? renumber[instance.parent] : kNone;
        // The parent is translated to its new index. A child of a removed instance gets its own
        // new index instead, which marks it as a root; a root that is kept maps to itself.
        instance.parent = parent == kNone ? static_cast<uint32_t>(out) : parent;
        // The write position is never ahead of the read position, so no unread instance is
        // overwritten.
        m_Instances[out++] = std::move(instance);
    }
    m_Instances.resize(out);
    Recount();
}

void ModelInstanceGroup::ApplyMaskChanges(const MaskChange* changes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (changes[i].index < m_Instances.size())
            m_Instances[changes[i].index].meshMask = changes[i].meshMask;
}

void ModelInstanceGroup::Recount()
{
    // Rebuilds the totals from nothing after the list changes. Vector counts of 3, 0 and 5 give
    // bases 0, 3 and 3 and a total of 8. The pose bone figure is the largest single model's count,
    // not a sum.
    m_uBones = m_uVectors = m_uPoseBones = 0;
    for (Instance& instance : m_Instances)
    {
        const ModelVisModel* model = ModelOf(instance.binding);
        instance.vectorBase = m_uVectors;
        const uint32_t bones = model ? model->boneCount : 0;
        m_uBones += bones;
        m_uVectors += model ? model->vectorCount : 0;
        m_uPoseBones = std::max(m_uPoseBones, bones);
    }
}

// Index must be valid; the caller passes a parent it has already checked. The returned pointers
// lead into the shared cache, so they must be used before a call for another instance or time
// overwrites them.
bool ModelInstanceGroup::PoseBone(uint32_t index, uint32_t bone, float time, const float*& rest, const float*& posed,
                                  bool& moved)
{
    const ModelVisModel* model = ModelOf(m_Instances[index].binding);
    const ModelKit::Skeleton* skeleton = model ? model->skeleton : nullptr;
    if (!skeleton || !skeleton->Bones || skeleton->BoneCount <= 0 || bone >= uint32_t(skeleton->BoneCount))
        return false;
    if (!m_pBonePoses)
        m_pBonePoses.reset(new BonePoses);
    BonePoses& poses = *m_pBonePoses;
    if (poses.index != index || poses.skeleton != skeleton || poses.time != time)
    {
        // Marked empty before anything changes, so a failed Fit cannot leave a key that matches
        // freed poses.
        poses.index = kNone;
        if (!poses.Fit(skeleton->BoneCount))
            return false;
        ModelKit::BuildWorldPose(*skeleton, nullptr, nullptr, poses.rest);
        const Animation& state = m_Instances[index].animation;
        const ModelBoneAnimation* animation = model->FindBoneAnimation(state.state);
        if (!animation && state.state != 0)
            animation = model->FindBoneAnimation(0); // a state without bones of its own keeps the loop
        // Without tracks no second pose is built, and the rest pose serves as the posed one below.
        poses.moved = animation && animation->tracks;
        if (poses.moved)
        {
            // Tracked bones take their track; the others are topped up with their rest.
            const float at = BoneAnimationTime(*animation, state, time);
            ModelKit::PrepareLocalPose(poses.local, skeleton->BoneCount, 0.5f);
            for (int32_t b = 0; b < skeleton->BoneCount; ++b)
                if (const ModelKit::TransformTrack* track = animation->tracks[b])
                {
                    ModelKit::LocalPoseBone& out = poses.local->Bones[b];
                    ModelKit::EvaluateTrack(*track, at, out.Position, out.Orientation);
                    // A track yields position and orientation only, so the scale comes from the
                    // diagonal of the bone's rest scale.
                    for (int axis = 0; axis < 3; ++axis)
                        out.Scale[axis] = skeleton->Bones[b].LocalTransform.ScaleShear[axis][axis];
                    out.Weight = 1.0f;
                }
            ModelKit::NormalizeLocalPose(*poses.local, *skeleton, poses.local);
            ModelKit::BuildWorldPose(*skeleton, poses.local, nullptr, poses.posed);
        }
        // The key is written last, once the poses it describes are complete.
        poses.index = index;
        poses.skeleton = skeleton;
        poses.time = time;
    }
    rest = ModelKit::GetWorldPose4x4(*poses.rest, int32_t(bone));
    posed = ModelKit::GetWorldPose4x4(*(poses.moved ? poses.posed : poses.rest), int32_t(bone));
    moved = poses.moved;
    return rest && posed;
}

// Places the instances in list order and stores each matrix in its instance, where children,
// triggers and GetTransform read it. Both output arrays are optional; matrices needs one element
// per instance and vectors needs m_uVectors elements.
void ModelInstanceGroup::EvaluatePoses(ScratchMatrix* matrices, ScratchVector* vectors, float, float time,
                                       ModelPlacementFn placement, void* user)
{
    if (m_pBonePoses)
        m_pBonePoses->index = kNone; // the instances may have changed since
    // Parents come before their children: an attachment is only made to an existing instance
    // and removal keeps the order.
    for (uint32_t i = 0; i < m_Instances.size(); ++i)
    {
        Instance& instance = m_Instances[i];
        const float* rest = nullptr;
        const float* posed = nullptr;
        bool moved = false;
        // The first instance can only be a root, since no index is lower than 0.
        if (instance.parent == i || instance.parent >= i)
        {
            std::memcpy(instance.matrix, kIdentity, sizeof(kIdentity));
            // The callback may edit the matrix in place. A root hands it the identity, an
            // attachment the resting bone's world matrix.
            if (placement)
                placement(user, {instance.matrix, 0, i});
        }
        else if (PoseBone(instance.parent, instance.bone, time, rest, posed, moved))
        {
            const ZhqMatrixRow parent = MatrixOf(m_Instances[instance.parent].matrix);
            // Vectors are rows here, with the translation in elements 12 to 14, so the bone's
            // matrix stands left of the parent's.
            const ZhqMatrixRow resting = ZhqMatrixRow::Multiply(MatrixOf(rest), parent);
            std::memcpy(instance.matrix, &resting, sizeof(instance.matrix));
            if (placement)
                placement(user, {instance.matrix, 0, i});
            float determinant = 0.0f;
            ZhqMatrixRow back;
            ZhqMatrixRow::Inverse(back, &determinant, resting);
            // A bone that stands where it rests leaves the placement exactly as it was.
            if (moved && std::memcmp(rest, posed, sizeof(float) * 16) != 0 && std::isnormal(determinant))
            {
                // Its place relative to the resting bone, carried to where the bone stands now.
                const ZhqMatrixRow now = ZhqMatrixRow::Multiply(MatrixOf(posed), parent);
                // Undoes the resting bone, then applies the moved one. With translations alone, a
                // bone resting at x 10, a placement at 12 and the bone now at 15 give 12 - 10 + 15
                // = 17.
                const ZhqMatrixRow placed = ZhqMatrixRow::Multiply(MatrixOf(instance.matrix), back) * now;
                std::memcpy(instance.matrix, &placed, sizeof(instance.matrix));
            }
        }
        else
            std::memcpy(instance.matrix, m_Instances[instance.parent].matrix, sizeof(instance.matrix));
        if (matrices)
            std::memcpy(matrices[i].m, instance.matrix, sizeof(instance.matrix));
    }
    // The vectors are cleared, not computed.
    if (vectors)
        std::memset(static_cast<void*>(vectors), 0, sizeof(ScratchVector) * m_uVectors);
}

// Reports triggers in the interval after previousTime up to and including time, so frames that
// follow on from each other neither skip nor repeat one at the boundary.
void ModelInstanceGroup::EvaluateTriggers(float previousTime, float time, const ScratchMatrix* matrices,
                                          ModelTriggerFn callback, void* user) const
{
    // Written as a negated comparison so that a NaN time returns here as well.
    if (!callback || !(time > previousTime))
        return;
    for (uint32_t i = 0; i < m_Instances.size(); ++i)
    {
        const Instance& instance = m_Instances[i];
        const ModelVisModel* model = ModelOf(instance.binding);
        if (!model || !model->triggers || model->triggerCount == 0)
            continue;
        const float rate = instance.animation.rate;
        // Moves both ends to the instance's own clock: with start 1 and rate 2, the times 2 and
        // 2.5 become 2 and 3.
        const float from = (previousTime - instance.animation.start) * rate;
        const float to = (time - instance.animation.start) * rate;
        uint32_t first = 0, count = model->triggerCount;
        float length = model->loopLength;
        if (model->stateCount != 0)
        {
            // A state's triggers play while it does, once, from its start.
            const ModelAnimationState* state = model->FindState(instance.animation.state);
            if (instance.animation.state == 0 || !state || state->firstTrigger > model->triggerCount ||
                state->triggerCount > model->triggerCount - state->firstTrigger)
                continue;
            first = state->firstTrigger;
            count = state->triggerCount;
            // A length of 0 turns off the wrapping below, so a state's triggers do not come round
            // again.
            length = 0.0f;
        }
        // Bounded: a long frame over a short loop reports each trigger at most once.
        for (uint32_t t = first; t < first + count; ++t)
        {
            const float at = model->triggers[t].time;
            bool passed = from < at && at <= to;
            if (length > 0.0f && std::isfinite(from) && std::isfinite(to))
            {
                // Tests the trigger in the loop turn holding from and in the next one. With length
                // 2, from 1.5 and to 2.5, a trigger at 0.25 is missed at 0.25 but hit at 2.25.
                const float base = std::floor(from / length) * length;
                passed =
                    (from < base + at && base + at <= to) || (from < base + length + at && base + length + at <= to);
            }
            if (!passed)
                continue;
            // The trigger's world transform: the instance's, moved to the trigger's point.
            const ModelTimedTrigger& trigger = model->triggers[t];
            float placed[16];
            // A caller's array must follow the instance order; without one the last evaluated
            // matrix is used.
            std::memcpy(placed, matrices ? matrices[i].m : instance.matrix, sizeof placed);
            // Writes just the translation and reads just the axes, so updating in place does not
            // disturb the sum.
            for (uint32_t c = 0; c < 3; ++c)
                placed[12 + c] +=
                    trigger.point[0] * placed[c] + trigger.point[1] * placed[4 + c] + trigger.point[2] * placed[8 + c];
            // Points at the local array above, so a callback that needs the transform later has to
            // copy it.
            const ModelTriggerEvent event{&trigger.record, instance.tag, placed, 0, t, instance.tag, 0};
            callback(user, event);
        }
    }
}

// Out is zeroed first, so a false return also leaves defined values. False means a bad index, no
// state playing, or a state the model does not have.
bool ModelInstanceGroup::QueryState(uint32_t index, float time, StateQuery& out) const
{
    out = StateQuery{};
    if (index >= m_Instances.size())
        return false;
    const Instance& instance = m_Instances[index];
    const ModelVisModel* model = ModelOf(instance.binding);
    const ModelAnimationState* state =
        model && instance.animation.state != 0 ? model->FindState(instance.animation.state) : nullptr;
    if (!state)
        return false;
    out.duration = std::isfinite(state->duration) ? std::max(state->duration, 0.0f) : 0.0f;
    const float elapsed = (time - instance.animation.start) * instance.animation.rate;
    // Held within the state: a duration of 1.5 with 4 elapsed gives 1.5, and a start still ahead
    // gives 0.
    out.position = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0f, out.duration) : 0.0f;
    return true;
}

bool ModelInstanceGroup::GetTransform(uint32_t index, float, float out[16]) const
{
    if (index >= m_Instances.size())
        return false;
    // Returns what EvaluatePoses last stored, whatever time is asked for; before the first
    // evaluation that is the identity.
    std::memcpy(out, m_Instances[index].matrix, sizeof(float) * 16);
    return true;
}

void ModelInstanceGroup::ApplyAnimation(uint32_t index, const ZhqModelFramework::AnimationRequest& request,
                                        uint32_t selector)
{
    if (index >= m_Instances.size())
        return;
    Animation& animation = m_Instances[index].animation;
    animation.source = request.nCurrentStateHash;
    animation.state = request.nTargetStateHash;
    animation.selector = selector;
    // Starts from the group's own clock, so asking for the same state again restarts it. The rate
    // is left as it was.
    animation.start = m_fTime;
    animation.choice = request.fChoice;
    animation.flags = request.nFlags;
    // Counts repeats too, so two identical requests can still be told apart.
    ++animation.requests;
}

void ModelInstanceGroup::ResetAnimation(uint32_t index)
{
    if (index < m_Instances.size())
        m_Instances[index].animation = Animation{};
}

void ModelInstanceGroup::SetNamedBit(uint32_t index, uint32_t bit, bool on)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such bits are refused.
    if (index >= m_Instances.size() || bit >= 32)
        return;
    uint32_t& bits = m_Instances[index].namedBits;
    bits = on ? bits | (1u << bit) : bits & ~(1u << bit);
}

void ModelInstanceGroup::SetSwitch(uint32_t index, uint32_t switchId, bool on)
{
    if (index >= m_Instances.size())
        return;
    Instance& instance = m_Instances[index];
    const ModelVisModel* model = ModelOf(instance.binding);
    // HasSwitch must pass before the slot is computed; an unknown id is ignored.
    if (model && model->HasSwitch(switchId))
        instance.switches[SwitchSlot(*model, switchId)] = on ? 1 : 0;
}

void ModelInstanceGroup::SetAllSwitches(uint32_t index, bool on)
{
    if (index < m_Instances.size())
        std::fill(m_Instances[index].switches.begin(), m_Instances[index].switches.end(), on ? 1 : 0);
}

bool ModelInstanceGroup::IsSwitchOn(uint32_t index, uint32_t switchId) const
{
    if (index >= m_Instances.size())
        return false;
    const Instance& instance = m_Instances[index];
    const ModelVisModel* model = ModelOf(instance.binding);
    // A model without switches has every submesh on.
    if (!model || model->switchGroups == 0)
        return true;
    // A model that has switches answers false for an id it does not know.
    return model->HasSwitch(switchId) && instance.switches[SwitchSlot(*model, switchId)] != 0;
}

void ModelInstanceGroup::Clear()
{
    m_Instances.clear();
    // Brings the totals back to 0. The pose cache keeps its memory, and EvaluatePoses drops its
    // contents before using it again.
    Recount();
    m_fTime = 0.0f;
}
} // namespace Graphics
