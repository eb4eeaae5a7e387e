#pragma once
// All animated model instances of one kind in flat arrays, so one pass evaluates them all:
// an instance record each (a root, or a child attached to a special-bone slot of its parent),
// one part record per kit model of the instance's model, a block of behaviour state nodes per
// part, ranges in two bit arrays (mesh visibility and special-bone enable, each range a whole
// number of bytes), ranges of special-bone matrices and skinning rows, and an optional command
// record. Removal compacts everything and renumbers every stored index. One thread at a time.
#include <cstdint>

#include "ZhqModelFramework/BehaviorStateNode.h"
#include "ZhqModelFramework/ModelInstanceCommands.h"
#include "ZhqModelFramework/ModelLibraryModel.h"
#include "ZhqModelFramework/TimelineTriggerEvaluator.h"

namespace DDT::StateGraph
{
struct Root;
}

namespace ModelKit
{
struct LocalPose;
struct PoseCache;
} // namespace ModelKit

namespace ZhqModelFramework
{
struct ModelInstanceRecord
{
    const DDT::StateGraph::Root* pStateGraph;
    const TimelineSet* pTimelines;
    const float* pDurations; // per animation slot
    const ModelLibraryModel* pModel;
    uint32_t nFirstSkinningRow;
    uint16_t nFirstStateNode;
    uint16_t nStateNodesPerTree; // 0: no state nodes
    uint16_t nAttachMatrix;      // a root: its root ordinal; a child: the parent's matrix of its slot, or 0xffff
    uint16_t nOrdinal;           // a root: among the roots; a child: among the children
    uint16_t nHiddenMeshCount;   // filler bits count as hidden
    uint16_t nFirstPart;
    uint16_t nFirstPartMatrix;
    uint16_t nFirstMeshBit;
    uint16_t nMeshBitSpan;
    uint16_t nFirstBoneBit;
    uint16_t nBoneBitSpan;
    uint16_t nParent; // its own index for a root
    uint16_t nPartCount;
    uint16_t nPartMatrixCount;
    uint16_t nCommandRecord; // 0xffff: none
    uint32_t nOwnMask;
    uint32_t nCombinedMask; // own mask with the own masks of all descendants
    uint32_t nOwnerHandle;
    uint32_t nFlags;

    bool IsRoot(uint32_t index) const { return nParent == index; }
};
static_assert(sizeof(ModelInstanceRecord) == 88, "an instance record is 88 bytes");

struct ModelPartRecord
{
    const granny_model* pKitModel; // null: the part samples nothing
    const BehaviorBinding::SlotEntry* pSlots;
    uint32_t nSlotCount;
    const int32_t* pSpecialBoneIDs;
    const ZhqMatrixRow* pSpecialBoneOffsets;
    const BehaviorDesc::BoneLabel* pBoneLabels; // {attachment point name hash, special bone}
    uint16_t nBoneLabelCount;
    // The part's own mesh bindings or their remap onto the parent's skeleton; both kinds of
    // entry share one layout (MeshBindingAt).
    const void* pMeshBindings;
    uint16_t nMeshCount;
    uint16_t nInstance;
    uint16_t nSpecialBoneCount;
    uint16_t nHiddenMeshCount;
    uint32_t nFirstMatrix;
    uint32_t nPartMask;
    uint16_t nFirstMeshBit;
    uint16_t nFirstBoneBit;
    uint32_t nSkinningRowOffset; // within the instance's rows

    int32_t BoneCount() const
    {
        return pKitModel != nullptr && pKitModel->Skeleton != nullptr ? pKitModel->Skeleton->BoneCount : 0;
    }
    BehaviorBinding::MeshBindingEntry MeshBindingAt(uint32_t mesh) const;
};
static_assert(sizeof(ModelPartRecord) == 88, "a part record is 88 bytes");

// The motion of an instance's root between two updates: translation and rotation vector.
struct ModelRootMotion
{
    float Translation[3];
    float Rotation[3];
};

// What the placement callback receives for every instance: its root matrix (to be placed in
// the world), its root motion and its index.
struct ModelPlacement
{
    ZhqMatrixRow* pRootMatrix;
    const ModelRootMotion* pMotion;
    uint32_t nInstance;
};
using ModelPlacementCallback = void (*)(void* user, const ModelPlacement& placement);

class ModelInstanceTable
{
public:
    static constexpr uint32_t kNoInstance = 0xffffffffu;
    static constexpr uint16_t kNone = 0xffff;
    static constexpr uint32_t kEmptyFreeList = 0x0fffffffu;
    enum InstanceFlags : uint32_t
    {
        kRootMotion = 0x1,
        kAlwaysEvaluate = 0x2,     // evaluated even with every mesh hidden
        kFollowParentRoot = 0x4,   // a child's root follows the parent's root, not its slot
        kParentMeshBindings = 0x8, // a child's meshes are drawn with the parent's skeleton
    };

    template <class T> struct Array
    {
        T* pData = nullptr;
        uint32_t nCapacity = 0;
        uint32_t nCount = 0;
    };
    struct BitArray
    {
        uint32_t* pWords = nullptr;
        uint32_t nCapacity = 0; // in words
        uint32_t nWordCount = 0;
        uint32_t nBitCount = 0;

        bool Get(uint32_t bit) const { return bit < nBitCount && (pWords[bit >> 5] >> (bit & 31)) & 1u; }
    };
    struct MaskUpdate
    {
        uint32_t nIndex;
        uint32_t nOwnMask;
    };
    struct StateTime
    {
        bool bValid;
        float fLocalTime;
        float fLimit;
    };

    ModelInstanceTable();
    ~ModelInstanceTable();
    ModelInstanceTable(const ModelInstanceTable&) = delete;
    ModelInstanceTable& operator=(const ModelInstanceTable&) = delete;

    // Append an instance and return its index; kNoInstance when the model is null, the parent
    // does not exist, memory runs out or the instance's ranges would pass the table's 16-bit
    // indices (the table is then unchanged).
    uint32_t AddRootInstance(const ModelLibraryModel* model, uint32_t ownMask, uint32_t flags);
    uint32_t AddChildInstance(const ModelLibraryModel* model, uint32_t parent, uint32_t attachSlot, uint32_t ownMask,
                              uint32_t flags);
    void SetOwnerHandle(uint32_t index, uint32_t handle);
    uint32_t GetOwnerHandle(uint32_t index) const;
    // Any order, duplicates allowed; indices that are not instances are ignored.
    void RemoveInstances(const uint32_t* indices, uint32_t count);
    void SetInstanceMasks(const MaskUpdate* updates, uint32_t count);
    // `partMesh` is part << 16 | mesh.
    void SetMeshVisible(uint32_t index, uint32_t partMesh, bool visible);
    void SetAllMeshesVisible(uint32_t index, bool visible);
    bool IsMeshVisible(uint32_t index, uint32_t partMesh) const;
    void SetBoneEnabled(uint32_t index, uint32_t bone, bool enabled);
    void ResetRootState(uint32_t index);
    const granny_model* GetPartModel(uint32_t part) const;
    // Empties the table; its blocks stay for reuse until it is destroyed.
    void Clear();

    // Whether the request names a destination with something to play.
    bool FindStateTarget(uint32_t instance, const ModelPlayRequest& request) const;
    // Replaces the instance's pending commands with a play of the request's destination.
    void QueueStateChange(uint32_t instance, const ModelPlayRequest& request);
    // Once per update: runs the command records; a time that is not finite counts as the last one.
    void UpdateCommands(float time);
    StateTime GetStateTime(float time, uint32_t instance) const;
    // Once per update: reports to `callback` the triggers of the timelines the instances'
    // states play between the two times. `frameMatrices` is the pass's matrix buffer (the
    // instances' root matrices, then the special-bone matrices); it may be null.
    void ReportTimelineTriggers(const ZhqMatrixRow* frameMatrices, float previousTime, float currentTime,
                                TimelineTriggerCallback callback, void* user);
    // Once per update: root matrices and root motion of every instance, then the sampled
    // poses, special-bone matrices and skinning rows of every qualifying part. The local pose
    // and world pose are the caller's workspaces for GetLargestBoneCount bones; `matrices`
    // holds GetInstanceCount root matrices followed by GetPartMatrixTotal special-bone
    // matrices, `skinningRows` GetSkinningRowTotal rows. A time that is not finite counts as
    // the last finite one.
    void EvaluatePoses(ModelKit::LocalPose* localPose, ModelKit::WorldPose* worldPose, ModelKit::PoseCache* cache,
                       ZhqMatrixRow* matrices, float (*skinningRows)[4], float previousTime, float currentTime,
                       ModelPlacementCallback callback, void* user);
    // Root motion of the instance's first qualifying part between the two times; zero unless
    // the instance computes root motion.
    ModelRootMotion GetRootMotion(uint32_t instance, float before, float now) const;
    // Timelines the trigger passes passed over so far (bad durations, runs or times).
    uint32_t GetSkippedTimelineCount() const { return m_nSkippedTimelines; }

    // ---- reading ----
    uint32_t GetInstanceCount() const { return m_Instances.nCount; }
    uint32_t GetPartCount() const { return m_Parts.nCount; }
    uint32_t GetStateNodeCount() const { return m_StateNodes.nCount; }
    uint32_t GetRootCount() const { return m_nRootCount; }
    uint32_t GetPartMatrixTotal() const { return m_nPartMatrixTotal; }
    uint32_t GetSkinningRowTotal() const { return m_nSkinningRowTotal; }
    uint32_t GetMeshBitTotal() const { return m_nMeshBitTotal; }
    uint32_t GetBoneBitTotal() const { return m_nBoneBitTotal; }
    uint32_t GetLargestBoneCount() const { return m_nLargestBoneCount; }
    const ModelInstanceRecord& GetInstance(uint32_t index) const { return m_Instances.pData[index]; }
    const ModelPartRecord& GetPart(uint32_t index) const { return m_Parts.pData[index]; }
    const BehaviorStateNode* GetStateNodes() const { return m_StateNodes.pData; }
    BehaviorStateNode* GetStateNodes() { return m_StateNodes.pData; }
    // The instance's first tree, or null without state nodes.
    BehaviorStateNode* GetRootNode(uint32_t index);
    const BehaviorStateNode* GetRootNode(uint32_t index) const;
    const BitArray& GetMeshVisibleBits() const { return m_MeshVisible; }
    const BitArray& GetBoneEnabledBits() const { return m_BoneEnabled; }
    uint32_t GetFreeCommandHead() const { return m_nFreeCommandHead; }
    uint32_t GetLiveCommandCount() const { return m_nLiveCommands; }
    uint32_t GetCommandRecordCount() const { return m_Commands.nCount; }
    const InstanceCommandRecord& GetCommandRecord(uint32_t index) const { return m_Commands.pData[index]; }

private:
    uint32_t AddInstance(const ModelLibraryModel* model, uint32_t parent, uint32_t attachSlot, uint32_t ownMask,
                         uint32_t flags);
    uint32_t TakeCommandRecord();
    void ReturnCommandRecord(uint32_t index);
    void OrIntoAncestors(uint32_t index, uint32_t mask);
    void SetMeshBit(ModelInstanceRecord& instance, ModelPartRecord& part, uint32_t mesh, bool visible);

    uint32_t m_nLargestBoneCount = 0;
    uint32_t m_nPartMatrixTotal = 0;
    uint32_t m_nSkinningRowTotal = 0;
    uint32_t m_nRootCount = 0;
    uint32_t m_nMeshBitTotal = 0;
    uint32_t m_nBoneBitTotal = 0;
    Array<ModelInstanceRecord> m_Instances;
    Array<ModelPartRecord> m_Parts;
    Array<BehaviorStateNode> m_StateNodes;
    BitArray m_MeshVisible;
    BitArray m_BoneEnabled;
    uint32_t m_nFreeCommandHead = kEmptyFreeList;
    uint32_t m_nLiveCommands = 0;
    Array<InstanceCommandRecord> m_Commands;
    BindingRemapCache m_Remaps{};
    float m_fCommandTime = 0.0f; // the last finite time UpdateCommands saw
    uint32_t m_nSkippedTimelines = 0;
    float m_fPoseTime = 0.0f; // the last finite time EvaluatePoses saw
};
} // namespace ZhqModelFramework
