#pragma once
// The behaviour description that model package entries hold: timelines, animations, bone
// tables, mesh and slot bindings and the kit models of one behaviour. Stored in packages as it
// lies in memory.
//
// Stands in for the full record of the behaviour-description work, which replaces the plain
// word records below with the real element types; the 288-byte layout, the field offsets,
// construction, the copy and destruction are final.
#include <cstdint>

#include "BLP/Package/AssetEntry.h"
#include "BLP/Records/RuntimePtrVoid.h"

namespace ZhqModelFramework
{
class BehaviorDesc
{
public:
    // Element records by size only, until their own types land.
    struct Trigger
    {
        uint32_t m_Words[7];
    };
    struct Pair
    {
        uint32_t m_Words[2];
    };
    struct Quad
    {
        uint32_t m_Words[4];
    };
    struct MeshBinding
    {
        uint32_t m_Words[5];
    };
    struct TimelineSet
    {
        BLP::PackageString Name;
        BLP::BLPVector<Trigger> Triggers;
        BLP::BLPVector<Pair> Timelines;
    };

    BehaviorDesc() = default;
    // Frees every block and the timeline name unless they lie in package memory.
    ~BehaviorDesc();
    // A copy on the heap: every block of exactly the source's count, the timeline name through
    // Assign (left the shared empty string when memory runs out), the three words as they are.
    // The DSG pointer is shared. A block that cannot be had leaves that vector empty.
    BehaviorDesc(const BehaviorDesc& other);
    BehaviorDesc& operator=(const BehaviorDesc&) = delete;

    BLP::RuntimePtrVoid m_pDSG;
    TimelineSet m_Timelines;
    BLP::BLPVector<Pair> m_Animations;
    BLP::BLPVector<int32_t> m_SpecialBoneIDs;
    BLP::BLPVector<Quad> m_SpecialBoneOffsets;
    BLP::BLPVector<int32_t> m_MeshBindingBoneIDs;
    BLP::BLPVector<Pair> m_BoneLabels;
    BLP::BLPVector<MeshBinding> m_MeshBindings;
    BLP::BLPVector<uint32_t> m_SlotBindings;
    BLP::BLPVector<Quad> m_ModelInfo;
    BLP::BLPVector<Pair> m_GrannyModels;
    uint16_t m_nWord280 = 0;
    uint16_t m_nWord282 = 0;
    uint32_t m_nWord284 = 0;
};

static_assert(sizeof(BehaviorDesc) == 288 && alignof(BehaviorDesc) == 8, "a behaviour description is 288 bytes");
static_assert(sizeof(BehaviorDesc::TimelineSet) == 56 && sizeof(BehaviorDesc::Trigger) == 28 &&
                  sizeof(BehaviorDesc::MeshBinding) == 20,
              "behaviour element sizes");
static_assert(offsetof(BehaviorDesc, m_Timelines) == 8 && offsetof(BehaviorDesc, m_Animations) == 64 &&
                  offsetof(BehaviorDesc, m_SpecialBoneIDs) == 88 && offsetof(BehaviorDesc, m_SpecialBoneOffsets) == 112 &&
                  offsetof(BehaviorDesc, m_MeshBindingBoneIDs) == 136 && offsetof(BehaviorDesc, m_BoneLabels) == 160 &&
                  offsetof(BehaviorDesc, m_MeshBindings) == 184 && offsetof(BehaviorDesc, m_SlotBindings) == 208 &&
                  offsetof(BehaviorDesc, m_ModelInfo) == 232 && offsetof(BehaviorDesc, m_GrannyModels) == 256 &&
                  offsetof(BehaviorDesc, m_nWord280) == 280 && offsetof(BehaviorDesc, m_nWord284) == 284,
              "behaviour description layout");

// Grows `behaviors` to hold `count` (exactly when `exact`, else at least twice the old
// capacity): each element is copied into the new block, then destroyed in the old one, whose
// block is freed unless it lies in package memory. False when memory runs out (unchanged).
bool ReserveBehaviorDescs(BLP::BLPVector<BehaviorDesc>& behaviors, uint32_t count, bool exact);
} // namespace ZhqModelFramework
