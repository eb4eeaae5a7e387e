// Model accessors and the per-skeleton-pair remap of mesh bindings.
#include "ZhqModelFramework/ModelLibraryModel.h"

#include <cstring>
#include <new>

#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace ZhqModelFramework
{
namespace
{
// The kit's find-bone-by-name: the first bone so named, else -1.
int32_t FindBoneByName(const granny_skeleton& skeleton, const char* name)
{
    // With a null name there is nothing to match, and bones without a name are skipped below, so
    // strcmp is handed two real strings.
    if (name == nullptr || skeleton.Bones == nullptr)
        return -1;
    for (int32_t b = 0; b < skeleton.BoneCount; ++b)
    {
        const char* other = skeleton.Bones[b].Name;
        if (other != nullptr && std::strcmp(other, name) == 0)
            return b;
    }
    return -1;
}

// Tells whether a binding's two skeleton indices and two bone runs lie inside the description. The
// sums are made in 64 bits, so a start near the 32-bit limit plus its count cannot wrap to a small
// number and pass. A run may end exactly at the list's end: start 8 with count 4 fits 12 ids.
bool BindingInRange(const BehaviorDesc& d, const BehaviorDesc::MeshBinding& binding)
{
    const uint32_t models = d.m_GrannyModels.Size();
    const uint64_t bones = d.m_MeshBindingBoneIDs.Size();
    return binding.nFromSkeleton < models && binding.nToSkeleton < models &&
           uint64_t(binding.nToStart) + binding.nToCount <= bones &&
           uint64_t(binding.nFromStart) + binding.nFromCount <= bones;
}

// The target bone of source bone `id`; 0 for an id outside the source or a name the target lacks.
uint32_t RemapBone(const granny_skeleton& source, const granny_skeleton& target, int32_t id)
{
    if (id < 0 || id >= source.BoneCount || source.Bones == nullptr)
        return 0;
    const int32_t found = FindBoneByName(target, source.Bones[id].Name);
    // A miss becomes bone 0, so the caller cannot tell it from a true match on bone 0.
    return found >= 0 ? uint32_t(found) : 0;
}
} // namespace

// The entries lie in the cache's own block, so their lists go first; freeing the block first would
// lose the pointers to them. Pointers handed out by FindBindingRemap are dead afterwards.
void ReleaseBindingRemaps(BindingRemapCache& cache)
{
    for (BindingRemap& entry : cache)
    {
        entry.Bindings.Release();
        entry.Spare.Release();
        entry.BoneIndices.Release();
    }
    cache.Release();
}

const DDT::StateGraph::Root* ModelLibraryModel::GetStateGraph() const
{
    const BehaviorDesc* d = GetDescription();
    return d != nullptr ? static_cast<const DDT::StateGraph::Root*>(static_cast<const void*>(d->m_pDSG.m_p.Get()))
                        : nullptr;
}

uint32_t ModelLibraryModel::GetMaxDecisionCount() const
{
    const DDT::StateGraph::Root* graph = GetStateGraph();
    return graph != nullptr ? uint32_t(graph->MaxDecisionCount) : 0;
}

const TimelineSet* ModelLibraryModel::GetTimelineSet() const
{
    const BehaviorDesc* d = GetDescription();
    return d != nullptr ? &d->m_Timelines : nullptr;
}

// Does not test the description for null, as GetGrannyModel does, so the caller must know that
// behaviour is present.
uint32_t ModelLibraryModel::GetModelStateMask(uint32_t model) const
{
    return GetDescription()->m_ModelInfo[model].nStateMask;
}

const granny_model* ModelLibraryModel::GetGrannyModel(uint32_t model) const
{
    const BehaviorDesc* d = GetDescription();
    if (d == nullptr)
        return nullptr;
    const Granny::PackageModel* record = d->m_GrannyModels[model].Get();
    return record != nullptr ? &record->m_Model : nullptr;
}

const granny_skeleton* ModelLibraryModel::GetSkeleton(uint32_t model) const
{
    const granny_model* kit = GetGrannyModel(model);
    return kit != nullptr ? kit->Skeleton : nullptr;
}

uint32_t ModelLibraryModel::GetAttachmentBone(uint32_t model, uint32_t attachment) const
{
    return GetBoneLabelViews()[model].pFirst[attachment].second;
}

// Searches the cache by the two skeleton addresses, so entries hold good while those skeletons
// stay where they are. A miss appends an entry, which may move the others: a pointer returned
// earlier must not be kept across a later call on the same cache.
BindingRemap* ModelLibraryModel::FindBindingRemap(uint32_t model, const ModelLibraryModel& target, uint32_t targetModel,
                                                  BindingRemapCache& cache) const
{
    const BehaviorDesc* source = GetDescription();
    const BehaviorDesc* other = target.GetDescription();
    // `model` is checked against two lists because BuildBindingRemap also indexes m_ModelInfo with
    // it; the target model gives just its skeleton.
    if (source == nullptr || other == nullptr || model >= source->m_GrannyModels.Size() ||
        model >= source->m_ModelInfo.Size() || targetModel >= other->m_GrannyModels.Size())
        return nullptr;
    const granny_skeleton* from = GetSkeleton(model);
    const granny_skeleton* to = target.GetSkeleton(targetModel);
    if (from == nullptr || to == nullptr)
        return nullptr;
    for (BindingRemap& entry : cache)
        if (entry.pSourceSkeleton == from && entry.pTargetSkeleton == to)
            return &entry;

    BindingRemap fresh{};
    fresh.pSourceSkeleton = from;
    fresh.pTargetSkeleton = to;
    // The entry is built in a local and the cache grown last, so a failure at either step adds
    // nothing to the cache and leaves just the local's lists to free.
    if (!BuildBindingRemap(fresh, model) || !cache.Reserve(cache.Size() + 1))
    {
        fresh.Bindings.Release();
        fresh.BoneIndices.Release();
        return nullptr;
    }
    // Entries move bytewise when the cache grows; their bone pointers point into their own
    // lists' blocks, which do not move with them.
    BindingRemap* entry = cache.Data() + cache.Size();
    // The copy hands the lists over to the cached entry, so `fresh` must not release them from
    // here on.
    std::memcpy(static_cast<void*>(entry), &fresh, sizeof(fresh));
    ++cache.m_nCurrSize;
    return entry;
}

// Works in two passes: the first fills the bone runs end to end in BoneIndices, the second gives
// each binding its element offset and its pointer to its run.
bool ModelLibraryModel::BuildBindingRemap(BindingRemap& entry, uint32_t model) const
{
    const BehaviorDesc& d = *GetDescription();
    const BehaviorDesc::ModelInfo& info = d.m_ModelInfo[model];
    // A model whose binding range overruns the list counts as having no bindings, and the build
    // still succeeds: start 6 with count 3 over 8 bindings ends at 9, so none are taken.
    const uint32_t bindingCount = uint64_t(info.nMeshBindingStart) + info.nMeshBindingCount <= d.m_MeshBindings.Size()
                                      ? info.nMeshBindingCount
                                      : 0;
    const BehaviorDesc::MeshBinding* bindings = d.m_MeshBindings.Data() + (bindingCount ? info.nMeshBindingStart : 0);

    uint64_t total = 0;
    for (uint32_t b = 0; b < bindingCount; ++b)
        total += bindings[b].nToCount;
    // Both lists get their full size before they are filled, since the loop below writes past
    // their current size and never grows them. The total is tested before it is narrowed to 32
    // bits.
    if (!entry.Bindings.Reserve(bindingCount, true) || total > UINT32_MAX ||
        !entry.BoneIndices.Reserve(entry.BoneIndices.Size() + uint32_t(total), true))
        return false;

    const granny_skeleton& source = *entry.pSourceSkeleton;
    const granny_skeleton& target = *entry.pTargetSkeleton;
    const uint32_t firstBone = entry.BoneIndices.Size();
    entry.Bindings.m_nCurrSize = 0;
    for (uint32_t b = 0; b < bindingCount; ++b)
    {
        const BehaviorDesc::MeshBinding& binding = bindings[b];
        RemappedBinding& out = entry.Bindings[b];
        out = RemappedBinding{binding.nStateMask, binding.nTransformElementsPerBone, binding.nToCount, 0, nullptr};
        const bool inRange = BindingInRange(d, binding);
        uint32_t* run = entry.BoneIndices.Data() + entry.BoneIndices.Size();
        for (uint32_t k = 0; k < binding.nToCount; ++k)
            run[k] = inRange ? RemapBone(source, target, d.m_MeshBindingBoneIDs[binding.nToStart + k]) : 0;
        // Advancing the size here is what makes the next binding's run start right after this one.
        entry.BoneIndices.m_nCurrSize += binding.nToCount;
    }
    entry.Bindings.m_nCurrSize = bindingCount;

    // Only now, with the bone list no longer growing, do the runs get their pointers.
    uint32_t element = 0;
    uint32_t bone = firstBone;
    // Bindings of 3 and 2 bones with 12 elements per bone get first elements 0 and 36, and runs at
    // firstBone and firstBone + 3.
    for (RemappedBinding& out : entry.Bindings)
    {
        out.nFirstTransformElement = element;
        out.pBones = entry.BoneIndices.Data() + bone;
        // The cast keeps the product unsigned; two 16-bit operands would be multiplied as int,
        // which 65535 times 65535 overflows.
        element += uint32_t(out.nTransformElementsPerBone) * out.nBoneCount;
        bone += out.nBoneCount;
    }
    return true;
}
} // namespace ZhqModelFramework
