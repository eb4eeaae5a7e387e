#pragma once
// The run-time record of one loaded model of a model library: the behaviour binding of its
// description, with the accessors the world view, the effects and the model run time read it
// through, and the remapping of its mesh bindings onto another model's skeleton by bone name.
// The model run time reads it here, below the libraries that fill it.
#include <cstdint>

#include "ZhqModelFramework/BehaviorBinding.h"

namespace DDT::StateGraph
{
struct Root;
}

namespace ZhqModelFramework
{
// One mesh binding drawn with another skeleton's bones.
struct RemappedBinding
{
    uint32_t nStateMask;
    uint16_t nTransformElementsPerBone;
    uint16_t nBoneCount;
    uint32_t nFirstTransformElement; // running sum over the bindings before it
    const uint32_t* pBones;          // nBoneCount target-skeleton bones, in the entry's BoneIndices
};
static_assert(sizeof(RemappedBinding) == 24, "remapped binding layout");

// The bindings of one kit model remapped onto one target skeleton. The bone pointers point
// into BoneIndices, which is not changed once the entry is filled.
struct BindingRemap
{
    const granny_skeleton* pSourceSkeleton;
    const granny_skeleton* pTargetSkeleton;
    BehaviorVector<RemappedBinding> Bindings;
    BehaviorVector<uint32_t> Spare; // created empty
    BehaviorVector<uint32_t> BoneIndices;
};
static_assert(sizeof(BindingRemap) == 88, "binding remap layout");

// Owned by the caller (the model run time's instance set); calls for one cache must not overlap.
using BindingRemapCache = BehaviorVector<BindingRemap>;
// Frees every entry's lists and the cache's own block.
void ReleaseBindingRemaps(BindingRemapCache& cache);

class ModelLibraryModel : public BehaviorBinding
{
public:
    // Null without behaviour.
    const DDT::StateGraph::Root* GetStateGraph() const;
    // 0 without behaviour or without a state graph.
    uint32_t GetMaxDecisionCount() const;
    const TimelineSet* GetTimelineSet() const;

    // Indexed accessors: callers pass indices below the description's counts.
    uint32_t GetModelStateMask(uint32_t model) const;
    const granny_model* GetGrannyModel(uint32_t model) const;
    const granny_skeleton* GetSkeleton(uint32_t model) const;
    // The bone of attachment point (bone label) `attachment` of kit model `model`.
    uint32_t GetAttachmentBone(uint32_t model, uint32_t attachment) const;

    // The cache entry for (skeleton of this model's kit model `model`, skeleton of `target`'s
    // kit model `targetModel`), made on first request; null, with the cache unchanged, when
    // either has no behaviour, either kit model is out of range or has no skeleton, or the
    // entry cannot get memory.
    BindingRemap* FindBindingRemap(uint32_t model, const ModelLibraryModel& target, uint32_t targetModel,
                                   BindingRemapCache& cache) const;
    // Fills `entry` (its skeletons set) from kit model `model`'s mesh bindings: a bone name the
    // target lacks maps to bone 0, and a binding whose ranges or skeletons lie outside the
    // description gets a run of zeros of its length. False when memory runs out.
    bool BuildBindingRemap(BindingRemap& entry, uint32_t model) const;
};
} // namespace ZhqModelFramework
