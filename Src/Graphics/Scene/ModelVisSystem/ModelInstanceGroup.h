#pragma once
// The model kit's instances of one model vis: per instance its binding, parent and bone, mesh
// mask, tag, named bits, switches and animation state, in the order they were added. A root is
// placed by the placement callback; an attached instance takes its parent's matrix, unless it
// hangs on a bone of its parent's skeleton: then it follows that bone as the parent's bone
// animation moves it. Indices are positions; removal closes the gaps. One thread at a time.
#include "Graphics/Scene/ModelVisSystem/ModelVisKit.h"
#include "ZhqModelFramework/AnimationRequest.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
struct ScratchMatrix;
struct ScratchVector;

// A placement request of the pose evaluation: the world matrix to fill for an instance.
struct ModelPlacementRequest
{
    float* worldMatrix; // 16 floats, row-major
    uint32_t secondValue;
    uint32_t instanceIndex;
};
using ModelPlacementFn = void (*)(void* user, const ModelPlacementRequest& request);

struct ModelTriggerEvent
{
    const ModelTriggerRecord* record; // the model's trigger of triggerIndex
    uint32_t owner;                   // the instance's tag
    const float* transform;           // the trigger point's world matrix (the instance's, moved)
    uint16_t value;
    uint32_t triggerIndex;
    uint32_t id;
    uint8_t suppressed;

    const ModelTriggerRecord& Record() const { return *record; }
};
using ModelTriggerFn = void (*)(void* user, const ModelTriggerEvent& event);

class ModelInstanceGroup
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct Animation
    {
        uint32_t state = 0; // 0: no state
        uint32_t source = 0;
        uint32_t selector = 0;
        float weight = 1.0f;
        float rate = 1.0f;
        float start = 0.0f;
        float choice = 1.0f; // the last request's chance value and flags
        uint8_t flags = 0;
        uint32_t requests = 0; // requests applied since the last reset
    };

    uint32_t AddRoot(const ModelVisBinding* binding, uint32_t meshMask, uint32_t registration);
    // kNone when the parent is no instance.
    uint32_t AddAttached(const ModelVisBinding* binding, uint32_t parent, uint32_t bone, uint32_t meshMask,
                         uint32_t registration);
    void SetTag(uint32_t index, uint32_t tag);
    uint32_t GetTag(uint32_t index) const;
    // Any order, duplicates allowed; indices that are no instance are ignored. The parents of
    // the instances above each removed one are renumbered.
    void Remove(const uint32_t* indices, uint32_t count);
    struct MaskChange
    {
        uint32_t index;
        uint32_t meshMask;
    };
    void ApplyMaskChanges(const MaskChange* changes, uint32_t count);

    void AdvanceTo(float time) { m_fTime = time; }
    float GetTime() const { return m_fTime; }
    // Fills matrices[i] for every instance i and zeroes each instance's vectors. Roots come from
    // the callback. An instance on a bone of its parent's skeleton asks the callback too, its
    // matrix first set to where that bone rests: the answer is its place while the skeleton
    // rests, and it keeps that place relative to the bone as the bone moves. Other attached
    // instances take their parent's matrix.
    void EvaluatePoses(ScratchMatrix* matrices, ScratchVector* vectors, float previousTime, float time,
                       ModelPlacementFn placement, void* user);
    // Reports the triggers each instance's clock passes in (previousTime, time]: of a model with
    // states only those of the instance's current state, timed from the state's start.
    void EvaluateTriggers(float previousTime, float time, const ScratchMatrix* matrices, ModelTriggerFn callback,
                          void* user) const;
    // The instance's last evaluated world matrix; false for an index that is no instance.
    bool GetTransform(uint32_t index, float time, float out[16]) const;

    void ApplyAnimation(uint32_t index, const ZhqModelFramework::AnimationRequest& request, uint32_t selector);
    // The state query of an instance at a time: whether its current state is one its model
    // has, the state's duration and the playback position (rate x time since the request,
    // held at the duration). False for no state, a state the model lacks, or no instance.
    struct StateQuery
    {
        float duration = 0.0f;
        float position = 0.0f;
    };
    bool QueryState(uint32_t index, float time, StateQuery& out) const;
    void ResetAnimation(uint32_t index);
    void SetNamedBit(uint32_t index, uint32_t bit, bool on);
    // The caller has checked the switch against the instance's model.
    void SetSwitch(uint32_t index, uint32_t switchId, bool on);
    void SetAllSwitches(uint32_t index, bool on);
    bool IsSwitchOn(uint32_t index, uint32_t switchId) const;

    uint32_t GetInstanceCount() const { return static_cast<uint32_t>(m_Instances.size()); }
    uint32_t GetBoneCount() const { return m_uBones; }
    uint32_t GetMatrixCount() const { return GetInstanceCount(); }
    uint32_t GetVectorCount() const { return m_uVectors; }
    uint32_t GetPoseBoneCount() const { return m_uPoseBones; }
    // The first vector of the instance's vectors.
    uint32_t GetVectorBase(uint32_t index) const { return m_Instances[index].vectorBase; }
    uint32_t GetNamedBits(uint32_t index) const { return m_Instances[index].namedBits; }
    uint32_t GetMeshMask(uint32_t index) const { return m_Instances[index].meshMask; }
    uint32_t GetParent(uint32_t index) const { return m_Instances[index].parent; }
    const Animation& GetAnimation(uint32_t index) const { return m_Instances[index].animation; }
    void Clear();

private:
    struct Instance
    {
        const ModelVisBinding* binding;
        uint32_t parent; // its own index for a root
        uint32_t bone;
        uint32_t meshMask;
        uint32_t registration;
        uint32_t tag;
        uint32_t namedBits;
        uint32_t vectorBase;
        std::vector<uint8_t> switches; // one byte per (group, item); on by default
        Animation animation;
        float matrix[16];
    };
    uint32_t Add(const ModelVisBinding* binding, uint32_t parent, uint32_t bone, uint32_t meshMask,
                 uint32_t registration);
    void Recount();
    // The world matrices, in the model's own space, of the bone of the instance's skeleton at
    // rest and posed at the time; false when its model has no such bone. `moved` is false when
    // no bone animation plays (the two are then the same).
    bool PoseBone(uint32_t index, uint32_t bone, float time, const float*& rest, const float*& posed, bool& moved);

    // Pose workspaces, made for the first instance hung on a bone; they keep the last
    // instance posed so its children share one evaluation.
    struct BonePoses;
    struct BonePosesDeleter
    {
        void operator()(BonePoses* poses) const;
    };
    std::unique_ptr<BonePoses, BonePosesDeleter> m_pBonePoses;

    std::vector<Instance> m_Instances;
    uint32_t m_uBones = 0;
    uint32_t m_uVectors = 0;
    uint32_t m_uPoseBones = 0;
    float m_fTime = 0.0f;
};
} // namespace Graphics
