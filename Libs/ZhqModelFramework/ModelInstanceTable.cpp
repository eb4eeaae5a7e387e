// The instance table: adding, removing with renumbering, masks, mesh visibility and bone enable.
#include "ZhqModelFramework/ModelInstanceTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "Platform/Memory.h"

namespace ZhqModelFramework
{
namespace
{
// Bit 8 of a word is the lowest bit of its second byte only on a little-endian machine.
// RemoveInstances relies on this when it shifts whole bytes inside the 32-bit words.
static_assert(std::endian::native == std::endian::little, "bit ranges move as bytes of their words");

// Indices are 16-bit and 0xffff means none: every total stays at or below it.
constexpr uint64_t kIndexLimit = 0xffff;

// Makes room for `needed` elements and leaves nCount alone; the caller raises it once the elements
// exist. Elements are moved as raw bytes, so T must tolerate that. On failure the old block and
// its contents stay as they were; on growth every pointer or reference into the array becomes
// invalid.
template <class T> bool Reserve(ModelInstanceTable::Array<T>& array, uint64_t needed)
{
    if (needed <= array.nCapacity)
        return true;
    if (needed > UINT32_MAX)
        return false;
    // Doubling keeps repeated appends cheap, and a larger request wins: from a capacity of 8,
    // needing 9 gives 16 and needing 40 gives 40.
    const uint64_t capacity = std::max<uint64_t>(needed, uint64_t(array.nCapacity) * 2);
    if (capacity > UINT32_MAX)
        return false;
    auto* data = static_cast<T*>(Platform::AllocateAligned(size_t(capacity) * sizeof(T), 16));
    if (data == nullptr)
        return false;
    if (array.nCount != 0)
        std::memcpy(static_cast<void*>(data), array.pData, size_t(array.nCount) * sizeof(T));
    Platform::Free(array.pData);
    array.pData = data;
    array.nCapacity = uint32_t(capacity);
    return true;
}

template <class T> void FreeArray(ModelInstanceTable::Array<T>& array)
{
    Platform::Free(array.pData);
    array = {};
}

// The bit counterpart of Reserve: capacity is in words, so 40 bits need 2. Only words in use are
// copied and the rest stay uninitialized until SetBitCount zeroes them.
bool ReserveBits(ModelInstanceTable::BitArray& bits, uint64_t bitCount)
{
    const uint64_t words = (bitCount + 31) / 32;
    if (words <= bits.nCapacity)
        return true;
    const uint64_t capacity = std::max<uint64_t>(words, uint64_t(bits.nCapacity) * 2);
    auto* data = static_cast<uint32_t*>(Platform::AllocateAligned(size_t(capacity) * 4, 16));
    if (data == nullptr)
        return false;
    if (bits.nWordCount != 0)
        std::memcpy(data, bits.pWords, size_t(bits.nWordCount) * 4);
    Platform::Free(bits.pWords);
    bits.pWords = data;
    bits.nCapacity = uint32_t(capacity);
    return true;
}

// Bit 37 is bit 5 of word 1. There is no range check, so the caller must pass a bit inside the
// reserved words.
void PutBit(ModelInstanceTable::BitArray& bits, uint32_t bit, bool value)
{
    uint32_t& word = bits.pWords[bit >> 5];
    const uint32_t mask = 1u << (bit & 31);
    word = value ? (word | mask) : (word & ~mask);
}

// Resizes to `bitCount` (reserved before); new words and the bits past the end are cleared.
void SetBitCount(ModelInstanceTable::BitArray& bits, uint32_t bitCount)
{
    // Growing clears from the old word count on, which also wipes stale words left by an earlier
    // shrink or by Clear.
    const uint32_t words = (bitCount + 31) / 32;
    for (uint32_t w = bits.nWordCount; w < words; ++w)
        bits.pWords[w] = 0;
    bits.nWordCount = words;
    bits.nBitCount = bitCount;
    // Masks the tail of the last word: with 40 bits the second word keeps its low 8. A multiple of
    // 32 has no tail, and at 0 bits there is no last word to touch.
    if (bitCount & 31)
        bits.pWords[words - 1] &= (1u << (bitCount & 31)) - 1u;
}

// Appends a range of `used` set bits followed by zeroed filler up to the next byte.
void AppendRange(ModelInstanceTable::BitArray& bits, uint32_t first, uint32_t used, uint32_t span)
{
    // The count must grow first: it zeroes the new words that PutBit then reads and modifies. With
    // 10 used bits in a span of 16, bits 0 to 9 become set and 10 to 15 stay clear.
    SetBitCount(bits, first + span);
    for (uint32_t b = 0; b < span; ++b)
        PutBit(bits, first + b, b < used);
}

// 0 stays 0, 10 becomes 16 and 16 stays 16. Spans in whole bytes let removal close gaps with a
// byte move instead of shifting bits.
uint32_t RoundUpToByte(uint64_t bits)
{
    return uint32_t((bits + 7) & ~uint64_t(7));
}

// The per-part tables of kit model `k` of a model, bounds checked.
struct PartSource
{
    const granny_model* kitModel = nullptr;
    const BehaviorBinding::SlotTable* slots = nullptr;
    BehaviorBinding::SpecialBoneView special{};
    BehaviorBinding::BoneLabelView labels{};
    // Points either at the model's own entries or at a remap onto the parent's skeleton; the part
    // record later takes over this pointer.
    const void* meshBindings = nullptr;
    uint32_t meshCount = 0;
    uint32_t mask = 0;
};
} // namespace

// pMeshBindings is untyped because it may point at either of two entry types. Copying the bytes
// out gives one result type for both, which holds only while their layouts match, hence the
// assertion. `mesh` is not checked against nMeshCount.
BehaviorBinding::MeshBindingEntry ModelPartRecord::MeshBindingAt(uint32_t mesh) const
{
    static_assert(sizeof(RemappedBinding) == sizeof(BehaviorBinding::MeshBindingEntry) &&
                      offsetof(RemappedBinding, nTransformElementsPerBone) ==
                          offsetof(BehaviorBinding::MeshBindingEntry, nTransformElementsPerBone) &&
                      offsetof(RemappedBinding, nBoneCount) ==
                          offsetof(BehaviorBinding::MeshBindingEntry, nBoneCount) &&
                      offsetof(RemappedBinding, nFirstTransformElement) ==
                          offsetof(BehaviorBinding::MeshBindingEntry, nFirstTransformElement) &&
                      offsetof(RemappedBinding, pBones) == offsetof(BehaviorBinding::MeshBindingEntry, pBones),
                  "own and remapped mesh bindings share one layout");
    BehaviorBinding::MeshBindingEntry entry;
    std::memcpy(&entry, static_cast<const uint8_t*>(pMeshBindings) + size_t(mesh) * sizeof(entry), sizeof(entry));
    return entry;
}

ModelInstanceTable::ModelInstanceTable() = default;

ModelInstanceTable::~ModelInstanceTable()
{
    // Clear releases the steps' arguments, so it must run while the command array still exists.
    // The remaps go last because part records may point at their bindings.
    Clear();
    FreeArray(m_Instances);
    FreeArray(m_Commands);
    Platform::Free(m_MeshVisible.pWords);
    Platform::Free(m_BoneEnabled.pWords);
    ReleaseBindingRemaps(m_Remaps);
}

uint32_t ModelInstanceTable::AddRootInstance(const ModelLibraryModel* model, uint32_t ownMask, uint32_t flags)
{
    return AddInstance(model, kNoInstance, 0, ownMask, flags);
}

uint32_t ModelInstanceTable::AddChildInstance(const ModelLibraryModel* model, uint32_t parent, uint32_t attachSlot,
                                              uint32_t ownMask, uint32_t flags)
{
    // A parent must already be in the table, so its index is lower than the child's.
    // OrIntoAncestors and the reparenting in RemoveInstances depend on that order. This test also
    // rejects kNoInstance, which would otherwise create a root.
    if (parent >= m_Instances.nCount)
        return kNoInstance;
    return AddInstance(model, parent, attachSlot, ownMask, flags);
}

// Works in three phases: measure all ranges, check limits and reserve memory, then write. Every
// failure return lies before the first write to a record or total, so a refused instance leaves
// none of them half changed. A failed reservation may still leave some arrays with more capacity.
uint32_t ModelInstanceTable::AddInstance(const ModelLibraryModel* model, uint32_t parent, uint32_t attachSlot,
                                         uint32_t ownMask, uint32_t flags)
{
    if (model == nullptr || m_Instances.nCount >= kIndexLimit)
        return kNoInstance;
    const uint32_t index = m_Instances.nCount;
    const bool root = parent == kNoInstance;
    const BehaviorDesc* description = model->GetDescription();
    const uint32_t kitModels = model->GetModelCount();
    // Copied: the instance array may move below.
    const ModelInstanceRecord parentRecord = root ? ModelInstanceRecord{} : m_Instances.pData[parent];
    const bool remap = !root && (flags & kParentMeshBindings) && parentRecord.pModel != nullptr;

    // Every range is measured in 64 bits before anything changes.
    std::vector<PartSource> sources(kitModels);
    uint64_t specialBones = 0, meshes = 0, rows = 0;
    // Held locally until the instance is certain to be added. The table's value only grows here
    // and is not lowered by RemoveInstances, so workspaces sized from it may be larger than the
    // present instances need.
    uint32_t largestBones = m_nLargestBoneCount;
    for (uint32_t k = 0; k < kitModels; ++k)
    {
        PartSource& s = sources[k];
        s.kitModel = model->GetGrannyModel(k);
        const int32_t bones =
            s.kitModel != nullptr && s.kitModel->Skeleton != nullptr ? s.kitModel->Skeleton->BoneCount : 0;
        if (bones < 0 || bones > ModelKit::kMaxBoneCount)
            return kNoInstance;
        largestBones = std::max(largestBones, uint32_t(bones));
        if (model->GetSlotTables() != nullptr)
            s.slots = &model->GetSlotTables()[k];
        if (model->GetSpecialBoneViews() != nullptr)
            s.special = model->GetSpecialBoneViews()[k];
        if (model->GetBoneLabelViews() != nullptr)
            s.labels = model->GetBoneLabelViews()[k];
        if (model->GetMeshBindingViews() != nullptr)
        {
            s.meshBindings = model->GetMeshBindingViews()[k].pFirst;
            s.meshCount = model->GetMeshBindingViews()[k].nCount;
        }
        // Without a remap entry the part keeps its own bindings. This has to happen before the
        // counting below, since a remap may have a different number of meshes and rows.
        if (remap)
        {
            const BindingRemap* entry = model->FindBindingRemap(k, *parentRecord.pModel, 0, m_Remaps);
            if (entry != nullptr)
            {
                s.meshBindings = entry->Bindings.Data();
                s.meshCount = entry->Bindings.Size();
            }
        }
        // The count is stored in 16 bits, and a mesh is addressed by the low 16 bits of
        // `partMesh`.
        if (s.meshCount > kIndexLimit)
            return kNoInstance;
        s.mask = description != nullptr && k < description->m_ModelInfo.Size() ? model->GetModelStateMask(k) : 0;
        specialBones += s.special.nCount;
        meshes += s.meshCount;
        for (uint32_t m = 0; m < s.meshCount; ++m)
        {
            BehaviorBinding::MeshBindingEntry binding;
            std::memcpy(&binding, static_cast<const uint8_t*>(s.meshBindings) + size_t(m) * sizeof(binding),
                        sizeof(binding));
            // A mesh takes one skinning row per transform element of each bone: 3 elements and 20
            // bones take 60 rows. The product is widened first so that the sum cannot wrap before
            // the limit test.
            rows += uint64_t(binding.nTransformElementsPerBone) * binding.nBoneCount;
        }
    }

    uint32_t treeSize = model->GetMaxDecisionCount();
    // A complete binary tree has 2^n - 1 nodes, so adding one must leave no bits in common: 7 & 8
    // is 0 and passes, while 6 & 7 is 6 and is refused. The instance is still added, only without
    // nodes.
    if (treeSize > kIndexLimit || ((treeSize + 1) & treeSize) != 0)
        treeSize = 0; // only complete trees are built: other sizes get no state nodes
    // Each kit model gets its own tree: 7 nodes and 2 kit models take 14 nodes, with the second
    // tree starting at offset 7.
    const uint64_t nodes = uint64_t(treeSize) * kitModels;
    const uint32_t meshSpan = RoundUpToByte(meshes);
    const uint32_t boneSpan = RoundUpToByte(specialBones);
    const bool commands = model->GetStateGraph() != nullptr;
    // These checks make the 16-bit casts of the first indices and spans below lossless. Mesh and
    // bone bits are tested with their rounded spans, as those are what the totals advance by. A
    // new command record counts only when the free list is empty.
    if (uint64_t(m_Parts.nCount) + kitModels > kIndexLimit || uint64_t(m_StateNodes.nCount) + nodes > kIndexLimit ||
        uint64_t(m_nPartMatrixTotal) + specialBones > kIndexLimit ||
        uint64_t(m_nMeshBitTotal) + meshSpan > kIndexLimit || uint64_t(m_nBoneBitTotal) + boneSpan > kIndexLimit ||
        uint64_t(m_nSkinningRowTotal) + rows > UINT32_MAX ||
        (commands && m_nFreeCommandHead == kEmptyFreeList && m_Commands.nCount >= kIndexLimit))
        return kNoInstance;
    if (!Reserve(m_Instances, uint64_t(index) + 1) || !Reserve(m_Parts, uint64_t(m_Parts.nCount) + kitModels) ||
        !Reserve(m_StateNodes, m_StateNodes.nCount + nodes) ||
        !ReserveBits(m_MeshVisible, m_nMeshBitTotal + meshSpan) ||
        !ReserveBits(m_BoneEnabled, m_nBoneBitTotal + boneSpan) ||
        (commands && m_nFreeCommandHead == kEmptyFreeList && !Reserve(m_Commands, uint64_t(m_Commands.nCount) + 1)))
        return kNoInstance;

    // All memory is reserved by now and nothing below grows an array, so this reference and the
    // part references stay valid to the end of the function.
    ModelInstanceRecord& r = m_Instances.pData[index];
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    if (root)
    {
        // A root's matrix sits at its root ordinal, so both fields receive the count before it is
        // raised.
        r.nAttachMatrix = uint16_t(m_nRootCount);
        r.nOrdinal = uint16_t(m_nRootCount++);
        r.nParent = uint16_t(index);
    }
    else
    {
        // The slot counts through the special bones of all the parent's parts. A slot past them is
        // not an error: the child is added with no attach matrix.
        r.nAttachMatrix =
            attachSlot < parentRecord.nPartMatrixCount ? uint16_t(parentRecord.nFirstPartMatrix + attachSlot) : kNone;
        // The number of children before this one: at index 5 with 2 roots in the table it is 3.
        r.nOrdinal = uint16_t(index - m_nRootCount);
        r.nParent = uint16_t(parent);
    }
    ++m_Instances.nCount;
    r.pStateGraph = model->GetStateGraph();
    r.pTimelines = model->GetTimelineSet();
    r.pDurations = model->GetSlotDurations();
    r.pModel = model;
    r.nFirstStateNode = uint16_t(m_StateNodes.nCount);
    r.nStateNodesPerTree = uint16_t(treeSize);
    r.nFirstPart = uint16_t(m_Parts.nCount);
    r.nFirstMeshBit = uint16_t(m_nMeshBitTotal);
    r.nFirstBoneBit = uint16_t(m_nBoneBitTotal);
    r.nFirstSkinningRow = m_nSkinningRowTotal;
    m_nSkinningRowTotal += uint32_t(rows);
    r.nFirstPartMatrix = uint16_t(m_nPartMatrixTotal);
    r.nOwnMask = ownMask;
    // Left empty here; OrIntoAncestors fills it at the end, starting with the instance itself.
    r.nCombinedMask = 0;
    r.nFlags = flags;

    uint32_t rowOffset = 0;
    for (uint32_t k = 0; k < kitModels; ++k)
    {
        const PartSource& s = sources[k];
        ModelPartRecord& p = m_Parts.pData[m_Parts.nCount++];
        std::memset(static_cast<void*>(&p), 0, sizeof(p));
        p.pKitModel = s.kitModel;
        p.pSlots = s.slots != nullptr ? s.slots->pSlots : nullptr;
        p.nSlotCount = s.slots != nullptr && s.slots->pSlots != nullptr ? s.slots->nSlotCount : 0;
        p.pSpecialBoneIDs = s.special.pBoneIDs;
        p.pSpecialBoneOffsets = s.special.pOffsets;
        p.pBoneLabels = s.labels.pFirst;
        p.nBoneLabelCount = uint16_t(s.labels.nCount);
        p.pMeshBindings = s.meshBindings;
        p.nMeshCount = uint16_t(s.meshCount);
        p.nInstance = uint16_t(index);
        p.nSpecialBoneCount = uint16_t(s.special.nCount);
        p.nFirstMatrix = m_nPartMatrixTotal;
        p.nPartMask = s.mask;
        p.nFirstMeshBit = uint16_t(m_nMeshBitTotal);
        p.nFirstBoneBit = uint16_t(m_nBoneBitTotal);
        p.nSkinningRowOffset = rowOffset;
        // Repeats the measuring loop's sum to advance the offset, so the next part starts where
        // this one's rows end. It reads through the part record, so pMeshBindings must be set
        // first.
        for (uint32_t m = 0; m < s.meshCount; ++m)
        {
            const BehaviorBinding::MeshBindingEntry binding = p.MeshBindingAt(m);
            rowOffset += uint32_t(binding.nTransformElementsPerBone) * binding.nBoneCount;
        }
        // Within an instance the parts' bits are packed without gaps, so a part need not start on
        // a byte. Only the whole instance is rounded up, after this loop.
        m_nPartMatrixTotal += s.special.nCount;
        m_nBoneBitTotal += s.special.nCount;
        m_nMeshBitTotal += s.meshCount;
    }
    m_nLargestBoneCount = largestBones;

    // Byte-aligned ranges: the new bits set, the filler up to the byte cleared and hidden.
    m_nMeshBitTotal = r.nFirstMeshBit + meshSpan;
    AppendRange(m_MeshVisible, r.nFirstMeshBit, uint32_t(meshes), meshSpan);
    m_nBoneBitTotal = r.nFirstBoneBit + boneSpan;
    AppendRange(m_BoneEnabled, r.nFirstBoneBit, uint32_t(specialBones), boneSpan);

    // Filler starts out counted as hidden: 10 meshes in a span of 16 give 6. Hiding all 10 gives
    // 16, so the count equals nMeshBitSpan exactly when no mesh is visible.
    r.nHiddenMeshCount = uint16_t(meshSpan - meshes);
    r.nMeshBitSpan = uint16_t(meshSpan);
    r.nBoneBitSpan = uint16_t(boneSpan);
    r.nPartCount = uint16_t(kitModels);
    r.nPartMatrixCount = uint16_t(specialBones);
    r.nCommandRecord = commands ? uint16_t(TakeCommandRecord()) : kNone;

    if (treeSize != 0)
    {
        BehaviorStateNode* first = m_StateNodes.pData + m_StateNodes.nCount;
        std::memset(static_cast<void*>(first), 0, size_t(nodes) * sizeof(BehaviorStateNode));
        m_StateNodes.nCount += uint32_t(nodes);
        for (uint32_t k = 0; k < kitModels; ++k)
            BehaviorStateNode::BuildStateTree(first + uint64_t(k) * treeSize, treeSize);
    }
    OrIntoAncestors(index, ownMask);
    return index;
}

// Hands out a zeroed record, neither running nor free. With an empty free list it appends without
// checking capacity, so AddInstance must have reserved the space before calling.
uint32_t ModelInstanceTable::TakeCommandRecord()
{
    uint32_t index;
    if (m_nFreeCommandHead != kEmptyFreeList)
    {
        index = m_nFreeCommandHead;
        // The link lives in nStepCount and has to be read before the record is zeroed below.
        m_nFreeCommandHead = m_Commands.pData[index].nStepCount;
    }
    else
    {
        index = m_Commands.nCount++;
    }
    InstanceCommandRecord& record = m_Commands.pData[index];
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    ++m_nLiveCommands;
    return index;
}

void ModelInstanceTable::ReturnCommandRecord(uint32_t index)
{
    InstanceCommandRecord& record = m_Commands.pData[index];
    // Steps are released while nStepCount is still a step count; further down it becomes the link
    // to the next free record.
    record.ClearSteps();
    record.nFlags = InstanceCommandRecord::kFree;
    // Kept in ascending position near the head, so low records are reused first.
    if (m_nFreeCommandHead == kEmptyFreeList || index < m_nFreeCommandHead)
    {
        record.nStepCount = m_nFreeCommandHead;
        m_nFreeCommandHead = index;
    }
    else
    {
        // Only the head is compared, so the list behind it is not fully sorted: with 1, 3, 5 free,
        // returning 4 gives 1, 4, 3, 5.
        InstanceCommandRecord& head = m_Commands.pData[m_nFreeCommandHead];
        record.nStepCount = head.nStepCount;
        head.nStepCount = index;
    }
    --m_nLiveCommands;
}

// Adds `mask` to the instance and to every ancestor. It can only set bits, so taking bits away
// needs the full rebuild in SetInstanceMasks.
void ModelInstanceTable::OrIntoAncestors(uint32_t index, uint32_t mask)
{
    // Parents lie below their children, so the walk ends at a root.
    for (uint32_t i = index;;)
    {
        ModelInstanceRecord& r = m_Instances.pData[i];
        r.nCombinedMask |= mask;
        if (r.nParent >= i)
            break;
        i = r.nParent;
    }
}

void ModelInstanceTable::SetOwnerHandle(uint32_t index, uint32_t handle)
{
    if (index < m_Instances.nCount)
        m_Instances.pData[index].nOwnerHandle = handle;
}

uint32_t ModelInstanceTable::GetOwnerHandle(uint32_t index) const
{
    // 0 stands both for an index outside the table and for an instance whose handle was not set,
    // since records start zeroed.
    return index < m_Instances.nCount ? m_Instances.pData[index].nOwnerHandle : 0;
}

// Compacts in one ascending pass that slides each kept instance and its ranges down over the gaps.
// Parents, ordinals and masks are then repaired in separate passes. Indices held by callers at or
// above the lowest removed one are stale afterwards.
void ModelInstanceTable::RemoveInstances(const uint32_t* indices, uint32_t count)
{
    if (indices == nullptr || count == 0)
        return;
    // Callers hand over their own lists: sort them, drop duplicates and indices past the table.
    std::vector<uint32_t> removed;
    if (std::is_sorted(indices, indices + count) && std::adjacent_find(indices, indices + count) == indices + count)
    {
        removed.assign(indices, indices + count);
    }
    else
    {
        removed.assign(indices, indices + count);
        std::sort(removed.begin(), removed.end());
        removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    }
    // The list is sorted, so everything from the first index not below the count is cut: {2, 5, 9}
    // with 6 instances leaves {2, 5}.
    removed.erase(std::lower_bound(removed.begin(), removed.end(), m_Instances.nCount), removed.end());
    if (removed.empty())
        return;

    const uint32_t total = m_Instances.nCount;
    // Instances below this one keep their index and ranges, so the compaction starts here.
    const uint32_t first = removed.front();
    // Per old index: removed instances below it, and its part-matrix shift (for the children).
    std::vector<uint32_t> removedBelow(total), matrixShift(total), gone(total), parentOf(total);
    for (uint32_t i : removed)
        gone[i] = 1;
    // Parents are saved up front because the pass below overwrites records that a later child may
    // still need to climb through.
    for (uint32_t i = 0; i < total; ++i)
        parentOf[i] = m_Instances.pData[i].nParent;

    uint32_t rInstances = 0, rNodes = 0, rRows = 0, rMatrices = 0, rMeshBits = 0, rBoneBits = 0, rParts = 0, rRoots = 0;
    uint8_t* meshBytes = reinterpret_cast<uint8_t*>(m_MeshVisible.pWords);
    uint8_t* boneBytes = reinterpret_cast<uint8_t*>(m_BoneEnabled.pWords);
    for (uint32_t i = first; i < total; ++i)
    {
        // Recorded before this instance is counted, so it is exactly how far the instance moves
        // down.
        removedBelow[i] = rInstances;
        matrixShift[i] = rMatrices;
        // A copy, as it is adjusted and then written to a lower position.
        ModelInstanceRecord r = m_Instances.pData[i];
        const uint32_t nodes = uint32_t(r.nStateNodesPerTree) * r.nPartCount;
        // The row count is not stored but taken from the start of the next instance. That record
        // is still unmodified, since writes only go to lower positions.
        const uint32_t nextRow = i + 1 < total ? m_Instances.pData[i + 1].nFirstSkinningRow : m_nSkinningRowTotal;
        const uint32_t rows = nextRow - r.nFirstSkinningRow;
        const bool isRoot = r.IsRoot(i);
        if (gone[i])
        {
            ++rInstances;
            rNodes += nodes;
            rRows += rows;
            rMatrices += r.nPartMatrixCount;
            rMeshBits += r.nMeshBitSpan;
            rBoneBits += r.nBoneBitSpan;
            rParts += r.nPartCount;
            rRoots += isRoot ? 1 : 0;
            // Command records are not compacted. They return to the free list, so the
            // nCommandRecord of the kept instances stays valid.
            if (r.nCommandRecord != kNone)
                ReturnCommandRecord(r.nCommandRecord);
            continue;
        }
        if (rInstances == 0)
            continue;
        // Source and target can overlap when the gap is smaller than the block, hence memmove.
        // Going upward, the target covers only removed or already moved data.
        if (nodes != 0)
            std::memmove(static_cast<void*>(m_StateNodes.pData + r.nFirstStateNode - rNodes),
                         m_StateNodes.pData + r.nFirstStateNode, size_t(nodes) * sizeof(BehaviorStateNode));
        if (r.nMeshBitSpan != 0)
            std::memmove(meshBytes + (r.nFirstMeshBit - rMeshBits) / 8, meshBytes + r.nFirstMeshBit / 8,
                         r.nMeshBitSpan / 8);
        if (r.nBoneBitSpan != 0)
            std::memmove(boneBytes + (r.nFirstBoneBit - rBoneBits) / 8, boneBytes + r.nFirstBoneBit / 8,
                         r.nBoneBitSpan / 8);
        // Parts hold table-wide indices of their own, so each is shifted as well.
        // nSkinningRowOffset is relative to the instance and stays.
        for (uint32_t k = 0; k < r.nPartCount; ++k)
        {
            ModelPartRecord p = m_Parts.pData[r.nFirstPart + k];
            p.nInstance = uint16_t(p.nInstance - rInstances);
            p.nFirstMatrix -= rMatrices;
            p.nFirstMeshBit = uint16_t(p.nFirstMeshBit - rMeshBits);
            p.nFirstBoneBit = uint16_t(p.nFirstBoneBit - rBoneBits);
            m_Parts.pData[r.nFirstPart + k - rParts] = p;
        }
        r.nFirstStateNode = uint16_t(r.nFirstStateNode - rNodes);
        r.nFirstSkinningRow -= rRows;
        r.nFirstPart = uint16_t(r.nFirstPart - rParts);
        r.nFirstPartMatrix = uint16_t(r.nFirstPartMatrix - rMatrices);
        r.nFirstMeshBit = uint16_t(r.nFirstMeshBit - rMeshBits);
        r.nFirstBoneBit = uint16_t(r.nFirstBoneBit - rBoneBits);
        if (!isRoot)
        {
            // The slot moves with the parent's matrices. A removed parent takes its slot with it
            // and hands the child to its nearest kept ancestor; without one the child becomes a
            // root (the ordinals are recounted below).
            uint32_t parent = r.nParent;
            if (r.nAttachMatrix != kNone)
                r.nAttachMatrix = gone[parent] ? kNone : uint16_t(r.nAttachMatrix - matrixShift[parent]);
            // Climbs by old indices until it meets a kept instance or a removed root. If 0 is the
            // parent of 1 and 1 of 2, removing 1 gives 2 the parent 0; removing 0 and 1 leaves no
            // kept ancestor, so 2 stores its own index and becomes a root.
            while (gone[parent] && parentOf[parent] < parent)
                parent = parentOf[parent];
            r.nParent = uint16_t(gone[parent] ? i : parent);
        }
        m_Instances.pData[i - rInstances] = r;
    }

    m_Instances.nCount -= rInstances;
    m_Parts.nCount -= rParts;
    m_StateNodes.nCount -= rNodes;
    m_nSkinningRowTotal -= rRows;
    m_nPartMatrixTotal -= rMatrices;
    m_nMeshBitTotal -= rMeshBits;
    m_nBoneBitTotal -= rBoneBits;
    // Shrinks the arrays and clears the bits past the new end within the last word.
    SetBitCount(m_MeshVisible, m_nMeshBitTotal);
    SetBitCount(m_BoneEnabled, m_nBoneBitTotal);

    for (uint32_t i = first; i < m_Instances.nCount; ++i)
    {
        ModelInstanceRecord& r = m_Instances.pData[i];
        // nParent still holds old numbers here, a root's own index included: parent 5 with two
        // removed below it becomes 3. Parents below `first` did not move. The root test in the
        // next loop needs this done.
        if (r.nParent >= first)
            r.nParent = uint16_t(r.nParent - removedBelow[r.nParent]);
    }
    // Ordinals count the roots and the children before each instance; a root's attach matrix
    // is its ordinal.
    uint32_t roots = 0, children = 0;
    for (uint32_t i = 0; i < m_Instances.nCount; ++i)
    {
        ModelInstanceRecord& r = m_Instances.pData[i];
        if (r.IsRoot(i))
            r.nAttachMatrix = r.nOrdinal = uint16_t(roots++);
        else
            r.nOrdinal = uint16_t(children++);
    }
    m_nRootCount = roots;
    // A removed descendant's mask must not keep its ancestors qualifying.
    SetInstanceMasks(nullptr, 0);
}

// Rebuilds every combined mask from zero, because a bit dropped from one own mask may still be
// supplied by another descendant. Null updates just rebuild, indices past the table are ignored,
// and for a repeated index the last entry wins.
void ModelInstanceTable::SetInstanceMasks(const MaskUpdate* updates, uint32_t count)
{
    for (uint32_t i = 0; i < m_Instances.nCount; ++i)
        m_Instances.pData[i].nCombinedMask = 0;
    for (uint32_t u = 0; updates != nullptr && u < count; ++u)
        if (updates[u].nIndex < m_Instances.nCount)
            m_Instances.pData[updates[u].nIndex].nOwnMask = updates[u].nOwnMask;
    for (uint32_t i = 0; i < m_Instances.nCount; ++i)
        OrIntoAncestors(i, m_Instances.pData[i].nOwnMask);
}

void ModelInstanceTable::SetMeshBit(ModelInstanceRecord& instance, ModelPartRecord& part, uint32_t mesh, bool visible)
{
    const uint32_t bit = uint32_t(part.nFirstMeshBit) + mesh;
    // Setting a bit to the value it already has must not touch the counters, or they would drift
    // from the bits.
    if (m_MeshVisible.Get(bit) == visible)
        return;
    PutBit(m_MeshVisible, bit, visible);
    const int delta = visible ? -1 : 1;
    instance.nHiddenMeshCount = uint16_t(instance.nHiddenMeshCount + delta);
    part.nHiddenMeshCount = uint16_t(part.nHiddenMeshCount + delta);
}

void ModelInstanceTable::SetMeshVisible(uint32_t index, uint32_t partMesh, bool visible)
{
    if (index >= m_Instances.nCount)
        return;
    ModelInstanceRecord& r = m_Instances.pData[index];
    const uint32_t part = partMesh >> 16;
    const uint32_t mesh = partMesh & 0xffff;
    // 0x00020005 is mesh 5 of part 2. Testing against the part's own mesh count keeps a bad number
    // from reaching the next part's bits or the filler.
    if (part >= r.nPartCount || mesh >= m_Parts.pData[r.nFirstPart + part].nMeshCount)
        return;
    SetMeshBit(r, m_Parts.pData[r.nFirstPart + part], mesh, visible);
}

void ModelInstanceTable::SetAllMeshesVisible(uint32_t index, bool visible)
{
    if (index >= m_Instances.nCount)
        return;
    ModelInstanceRecord& r = m_Instances.pData[index];
    for (uint32_t k = 0; k < r.nPartCount; ++k)
    {
        ModelPartRecord& p = m_Parts.pData[r.nFirstPart + k];
        for (uint32_t m = 0; m < p.nMeshCount; ++m)
            SetMeshBit(r, p, m, visible);
    }
}

bool ModelInstanceTable::IsMeshVisible(uint32_t index, uint32_t partMesh) const
{
    if (index >= m_Instances.nCount)
        return false;
    const ModelInstanceRecord& r = m_Instances.pData[index];
    const uint32_t part = partMesh >> 16;
    const uint32_t mesh = partMesh & 0xffff;
    if (part >= r.nPartCount || mesh >= m_Parts.pData[r.nFirstPart + part].nMeshCount)
        return false;
    return m_MeshVisible.Get(uint32_t(m_Parts.pData[r.nFirstPart + part].nFirstMeshBit) + mesh);
}

void ModelInstanceTable::SetBoneEnabled(uint32_t index, uint32_t bone, bool enabled)
{
    if (index >= m_Instances.nCount)
        return;
    const ModelInstanceRecord& r = m_Instances.pData[index];
    // `bone` counts through the special bones of all parts. The limit is the real bone count and
    // not the rounded span, so filler bits stay clear.
    if (bone < r.nPartMatrixCount)
        PutBit(m_BoneEnabled, uint32_t(r.nFirstBoneBit) + bone, enabled);
}

BehaviorStateNode* ModelInstanceTable::GetRootNode(uint32_t index)
{
    // The pointer goes into the state node array, so adding or removing instances or clearing the
    // table can invalidate it.
    if (index >= m_Instances.nCount || m_Instances.pData[index].nStateNodesPerTree == 0)
        return nullptr;
    return m_StateNodes.pData + m_Instances.pData[index].nFirstStateNode;
}

const BehaviorStateNode* ModelInstanceTable::GetRootNode(uint32_t index) const
{
    return const_cast<ModelInstanceTable*>(this)->GetRootNode(index);
}

void ModelInstanceTable::ResetRootState(uint32_t index)
{
    // Resets only the root node of the first part's tree; an instance without state nodes is
    // passed over.
    if (BehaviorStateNode* root = GetRootNode(index))
        root->Reset();
}

const granny_model* ModelInstanceTable::GetPartModel(uint32_t part) const
{
    return part < m_Parts.nCount ? m_Parts.pData[part].pKitModel : nullptr;
}

void ModelInstanceTable::Clear()
{
    m_nLargestBoneCount = m_nPartMatrixTotal = m_nSkinningRowTotal = m_nRootCount = 0;
    m_nMeshBitTotal = m_nBoneBitTotal = 0;
    FreeArray(m_Parts);
    FreeArray(m_StateNodes);
    // The words keep their old contents, but with a word count of 0 the next append zeroes them
    // before use.
    m_MeshVisible.nWordCount = m_MeshVisible.nBitCount = 0;
    m_BoneEnabled.nWordCount = m_BoneEnabled.nBitCount = 0;
    // Instances and command records would point at the freed parts: they go as well.
    for (uint32_t c = 0; c < m_Commands.nCount; ++c)
        m_Commands.pData[c].ClearSteps();
    m_Instances.nCount = 0;
    m_Commands.nCount = 0;
    m_nFreeCommandHead = kEmptyFreeList;
    m_nLiveCommands = 0;
}
} // namespace ZhqModelFramework
