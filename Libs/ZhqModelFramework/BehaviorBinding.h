#pragma once
// The run-time view of one behaviour description for the models of a loaded package entry:
// per-model views of its bone labels, special bones and mesh bindings, its animations
// resolved to kit animations, one kit binding per animation and model, and one slot table per
// model. All arrays live in one zeroed block; the views point into the description, which
// (with its package) must outlive the binding. No lock of its own: the kit calls take the kit
// lock themselves.
#include <cstdint>

#include "ZhqModelFramework/BehaviorDesc.h"
#include "ZhqModelFramework/DDT/DDT_TransitionIndex.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace BLP
{
class Package;
}

namespace ZhqModelFramework
{
class BehaviorBinding
{
public:
    struct MeshBindingEntry
    {
        uint32_t nStateMask;
        uint16_t nTransformElementsPerBone;
        uint16_t nBoneCount;
        uint32_t nFirstTransformElement; // running sum within the model
        const int32_t* pBones;
    };
    struct MeshBindingView
    {
        uint32_t nCount;
        const MeshBindingEntry* pFirst;
    };
    struct SpecialBoneView
    {
        uint32_t nCount;
        const int32_t* pBoneIDs;
        const ZhqMatrixRow* pOffsets;
    };
    struct BoneLabelView
    {
        uint32_t nCount;
        const BehaviorDesc::BoneLabel* pFirst;
    };
    struct SlotEntry
    {
        float fDuration;
        float fTimeStep;
        granny_animation_binding* pBinding;
    };
    struct SlotTable
    {
        const granny_skeleton* pSkeleton;
        SlotEntry* pSlots;
        uint32_t nSlotCount;
    };

    BehaviorBinding() = default;
    ~BehaviorBinding() { Release(); }
    BehaviorBinding(const BehaviorBinding&) = delete;
    BehaviorBinding& operator=(const BehaviorBinding&) = delete;

    // Builds from `description` (the binding released first). With a package the animations
    // are resolved against its animation entries and bound to the models; without one (the
    // wonder-movie context) every animation stays null and nothing is acquired. Ranges and
    // indices of the description are checked: a bad element is skipped, with one log line per
    // description naming the first bad field. False only when the block cannot be had (the
    // binding then stays cleared).
    bool Build(const BLP::Package* package, const BehaviorDesc& description);
    // Releases the animation bindings, frees the block and clears the binding.
    void Release();

    uint32_t GetTransformElementCount() const { return m_nTransformElementCount; }
    // The bone of the first label pair, over all of the description's labels, whose key is
    // `key`; false (out untouched) when none matches.
    bool FindBoneByLabel(uint32_t key, uint32_t& bone) const;
    // The first animation of the kit file of the package's animation entry `sourceIndex`;
    // null past the entries or for an entry without a file or animations. The source type
    // takes no part.
    static const granny_animation* FindPackageAnimation(const BLP::Package& package, uint32_t sourceType,
                                                        uint32_t sourceIndex);

    // The description the binding was built from; null before a build or after Release.
    const BehaviorDesc* GetDescription() const { return m_pDescription; }
    uint32_t GetModelCount() const { return m_nModelCount; }
    uint32_t GetAnimationCount() const { return m_nAnimationCount; }
    uint16_t GetSlotCount() const { return m_pDescription ? m_pDescription->m_nSlotCount : 0; }
    const MeshBindingView* GetMeshBindingViews() const { return m_pMeshBindingViews; }
    const SpecialBoneView* GetSpecialBoneViews() const { return m_pSpecialBoneViews; }
    const BoneLabelView* GetBoneLabelViews() const { return m_pBoneLabelViews; }
    const SlotTable* GetSlotTables() const { return m_pSlotTables; }
    const float* GetSlotDurations() const { return m_pSlotDurations; }
    const granny_animation* GetAnimation(uint32_t index) const
    {
        return index < m_nAnimationCount && m_pAnimations ? m_pAnimations[index] : nullptr;
    }
    granny_animation_binding* GetAnimationBinding(uint32_t animation, uint32_t model) const
    {
        return animation < m_nAnimationCount && model < m_nModelCount && m_pAnimationBindings
                   ? m_pAnimationBindings[uint64_t(animation) * m_nModelCount + model]
                   : nullptr;
    }
    const void* GetBlock() const { return m_pBlock; }
    // The transitions of the description's state graph; it covers no graph when there is none
    // or its memory could not be had (callers then walk the graph).
    const DDT::StateGraph::TransitionIndex& GetTransitionIndex() const { return m_Transitions; }

private:
    void Clear();

    const BehaviorDesc* m_pDescription = nullptr;
    const BehaviorDesc::BoneLabel* m_pBoneLabels = nullptr;
    void* m_pUnused16 = nullptr;
    uint32_t m_nBoneLabelCount = 0;
    uint32_t m_nModelCount = 0;
    uint32_t m_nMeshBindingCount = 0;
    uint32_t m_nAnimationCount = 0;
    uint32_t m_nSpecialBoneCount = 0;
    uint32_t m_nTransformElementCount = 0;
    BoneLabelView* m_pBoneLabelViews = nullptr;
    SpecialBoneView* m_pSpecialBoneViews = nullptr;
    MeshBindingView* m_pMeshBindingViews = nullptr;
    void* m_pUnused72 = nullptr;
    float* m_pSlotDurations = nullptr;
    const granny_animation** m_pAnimations = nullptr;
    granny_animation_binding** m_pAnimationBindings = nullptr;
    SlotTable* m_pSlotTables = nullptr;
    // The block all arrays are carved from (kept also when it does not begin with the views).
    void* m_pBlock = nullptr;
    DDT::StateGraph::TransitionIndex m_Transitions;
};

static_assert(sizeof(BehaviorBinding::MeshBindingEntry) == 24 && sizeof(BehaviorBinding::MeshBindingView) == 16 &&
                  sizeof(BehaviorBinding::SpecialBoneView) == 24 && sizeof(BehaviorBinding::BoneLabelView) == 16 &&
                  sizeof(BehaviorBinding::SlotTable) == 24 && sizeof(BehaviorBinding::SlotEntry) == 16,
              "binding block element sizes");
} // namespace ZhqModelFramework
