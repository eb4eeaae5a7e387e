#pragma once
// The behaviour description that model package entries hold: how one animated asset drives
// its kit models (state graph, timeline set, animations and the slots they go into, bone
// labels, special bones, mesh-binding transform layout). Stored in packages as it lies in
// memory; read in place by BehaviorBinding.
//
// m_pDSG is an untyped run-time slot: its readers take it as the state graph's root
// (DDT::StateGraph::Root, DDT/DDT_StateGraph.h).
#include <cstdint>

#include "BLP/Records/RuntimePtrVoid.h"
#include "Serialization/Package/PackagePtr64.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Pair.h"
#include "ZhqModelFramework/TimelineSet.h"

namespace Granny
{
struct PackageModel;
}

namespace ZhqModelFramework
{
class BehaviorDesc
{
public:
    struct AnimationDesc
    {
        uint32_t nSourceType = 0;  // handed to the lookup, which resolves by the index alone
        uint32_t nSourceIndex = 0; // animation entry of the package holding the behaviour
    };
    struct MeshBinding
    {
        uint8_t nFromSkeleton = 0; // stored only
        uint8_t nToSkeleton = 0;   // stored only
        uint8_t nTransformElementsPerBone = 0;
        uint8_t _PAD = 0;
        uint32_t nToStart = 0;   // first entry in m_MeshBindingBoneIDs
        uint32_t nFromStart = 0; // stored only
        uint16_t nFromCount = 0; // stored only
        uint16_t nToCount = 0;   // bound bones from nToStart on
        uint32_t nStateMask = 0;
    };
    struct ModelInfo
    {
        uint16_t nBoneLabelStart = 0;
        uint16_t nBoneLabelCount = 0;
        uint16_t nSpecialBoneStart = 0;
        uint16_t nSpecialBoneCount = 0;
        uint16_t nMeshBindingStart = 0;
        uint16_t nMeshBindingCount = 0;
        uint32_t nStateMask = 0; // stored only
    };
    struct SlotBinding
    {
        uint16_t nSlotIndex = 0; // below m_nSlotCount
        uint16_t nItemIndex = 0; // index into m_Animations
    };
    using BoneLabel = Types::pair<uint32_t, uint32_t>; // {label key, bone index}

    BehaviorDesc() = default;
    // Frees every block and string unless it lies in package memory.
    ~BehaviorDesc();
    // A heap copy: every vector of exactly the source's count, the timeline strings copied, the
    // state graph shared, the three words after the described fields as they are. A block that
    // cannot be had leaves that vector empty.
    BehaviorDesc(const BehaviorDesc& other);
    BehaviorDesc& operator=(const BehaviorDesc&) = delete;

    BLP::RuntimePtrVoid m_pDSG;
    TimelineSet m_Timelines;
    BehaviorVector<AnimationDesc> m_Animations;
    BehaviorVector<int32_t> m_SpecialBoneIDs;
    BehaviorVector<ZhqMatrixRow> m_SpecialBoneOffsets;
    BehaviorVector<int32_t> m_MeshBindingBoneIDs;
    BehaviorVector<BoneLabel> m_BoneLabels;
    BehaviorVector<MeshBinding> m_MeshBindings;
    BehaviorVector<SlotBinding> m_SlotBindings;
    BehaviorVector<ModelInfo> m_ModelInfo;
    BehaviorVector<PackagePtr64<Granny::PackageModel>> m_GrannyModels;
    // Not described: stored and copied with the record, counts read by the run time.
    uint16_t m_nSlotCount = 0;
    uint16_t m_nSlotBindingCount = 0; // leading m_SlotBindings entries that are applied
    uint32_t m_nReserved = 0;
};

static_assert(sizeof(BehaviorDesc) == 288 && alignof(BehaviorDesc) == 8, "a behaviour description is 288 bytes");
static_assert(sizeof(BehaviorDesc::AnimationDesc) == 8 && sizeof(BehaviorDesc::MeshBinding) == 20 &&
                  sizeof(BehaviorDesc::ModelInfo) == 16 && sizeof(BehaviorDesc::SlotBinding) == 4 &&
                  sizeof(BehaviorDesc::BoneLabel) == 8 && sizeof(ZhqMatrixRow) == 64,
              "behaviour element sizes");
static_assert(offsetof(BehaviorDesc::MeshBinding, nToStart) == 4 &&
                  offsetof(BehaviorDesc::MeshBinding, nFromCount) == 12 &&
                  offsetof(BehaviorDesc::MeshBinding, nToCount) == 14 &&
                  offsetof(BehaviorDesc::MeshBinding, nStateMask) == 16 &&
                  offsetof(BehaviorDesc::ModelInfo, nStateMask) == 12,
              "behaviour element layouts");
static_assert(offsetof(BehaviorDesc, m_Timelines) == 8 && offsetof(BehaviorDesc, m_Animations) == 64 &&
                  offsetof(BehaviorDesc, m_SpecialBoneIDs) == 88 &&
                  offsetof(BehaviorDesc, m_SpecialBoneOffsets) == 112 &&
                  offsetof(BehaviorDesc, m_MeshBindingBoneIDs) == 136 && offsetof(BehaviorDesc, m_BoneLabels) == 160 &&
                  offsetof(BehaviorDesc, m_MeshBindings) == 184 && offsetof(BehaviorDesc, m_SlotBindings) == 208 &&
                  offsetof(BehaviorDesc, m_ModelInfo) == 232 && offsetof(BehaviorDesc, m_GrannyModels) == 256 &&
                  offsetof(BehaviorDesc, m_nSlotCount) == 280 && offsetof(BehaviorDesc, m_nSlotBindingCount) == 282 &&
                  offsetof(BehaviorDesc, m_nReserved) == 284,
              "behaviour description layout");

// Grows `behaviors` to hold `count` (exactly when `exact`, else at least twice the old
// capacity): each element is copied into the new block, then destroyed in the old one, whose
// block is freed unless it lies in package memory. False when memory runs out (unchanged).
bool ReserveBehaviorDescs(BLP::BLPVector<BehaviorDesc>& behaviors, uint32_t count, bool exact);
} // namespace ZhqModelFramework
