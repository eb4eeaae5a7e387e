/*
 * Keeps a vis's instance list: finds records by linear scan, admits appended ones and takes out
 * removed ones. Admission and dropping compact the vector in place, so parentIndex always means a
 * slot of the compacted list. The group table and draws are not rebuilt here; kRegroup records
 * that they are due. Removal reaches descendants through the group table for instances already in
 * it, and through parentIndex for new ones.
 */
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"

#include "Platform/Memory.h"

namespace Graphics
{
ModelVis::~ModelVis()
{
    Platform::Free(record);
}

void ModelVis::Construct(const ModelVisDefinition* given)
{
    ownTime = lastTime = 0.0;
    options = 0;
    state = 0;
    instances.clear();
    groups.clear();
    draws.clear();
    kit.Clear();
    definition = given ? *given : ModelVisDefinition::Default();
}

const ModelVisInstance* ModelVis::FindInstance(uint32_t id) const
{
    const int32_t index = FindInstanceIndex(id);
    // Points into the vector, so adding or compacting instances can invalidate it.
    return index < 0 ? nullptr : &instances[static_cast<uint32_t>(index)];
}

int32_t ModelVis::FindInstanceIndex(uint32_t id) const
{
    // Flags are not looked at, so a record marked removed but still in the list can be the match.
    for (size_t i = 0; i < instances.size(); ++i)
        if (instances[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t ModelVis::FindGroupEntry(uint32_t id) const
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

const ModelVisMaterialParameter* ModelVis::FindMaterialParameter(uint32_t id) const
{
    for (const auto& entry : materialParameters)
        if (entry.first == id)
            return &entry.second;
    return nullptr;
}

bool ModelVis::IsRootInstance(const ModelVis& vis, uint32_t id)
{
    const ModelVisInstance* instance = vis.FindInstance(id);
    return instance && instance->IsRoot();
}

void ModelVis::AcceptNew(uint32_t firstNew)
{
    // The next free slot; it never passes i, so accepted records slide down over refused ones.
    // With records 3 to 5 new and 4 refused, record 5 lands in slot 4 and the size ends at 5.
    uint32_t kept = firstNew;
    bool accepted = false;
    for (uint32_t i = firstNew; i < instances.size(); ++i)
    {
        ModelVisInstance candidate = instances[i];
        if (!candidate.model || !candidate.binding || candidate.binding->model != candidate.model)
            continue;
        if ((candidate.flags & ModelVisInstance::kCarriesLight) && candidate.lightHash == 0)
            continue;
        // Removed records still in the list count towards the limit.
        if (kept >= kMaxInstances)
            continue;
        bool duplicate = false, parentFound = candidate.IsRoot();
        for (uint32_t a = 0; a < kept && !duplicate; ++a)
        {
            const ModelVisInstance& other = instances[a];
            // A removed record does not block its id, which can be added again while the old
            // record is still listed.
            duplicate = other.id == candidate.id && !(other.flags & ModelVisInstance::kRemoved);
            if (!candidate.IsRoot() && !parentFound && other.id == candidate.parentId &&
                !(other.flags & ModelVisInstance::kRemoved))
            {
                // Only an accepted instance can be a parent, so a child never hangs under its
                // own descendant: no record names one that comes after it.
                parentFound = true;
                candidate.parentIndex = static_cast<uint16_t>(a);
            }
        }
        if (duplicate || !parentFound)
            continue;
        if (candidate.IsRoot())
        {
            candidate.parentIndex = static_cast<uint16_t>(kept);
            candidate.boneIndex = ModelVisInstance::kNoBone;
        }
        else if (candidate.boneHash != 0)
        {
            uint32_t bone = 0;
            const ModelVisBinding* parentBinding = instances[candidate.parentIndex].binding;
            // The index must stay below 0xFFFF, both to fit 16 bits and not to read as kNoBone.
            if (!parentBinding->Find(candidate.boneHash, bone) || bone >= ModelVisInstance::kNoBone)
                continue;
            candidate.boneIndex = static_cast<uint16_t>(bone);
        }
        else
            candidate.boneIndex = ModelVisInstance::kNoBone;
        instances[kept++] = candidate;
        accepted = true;
    }
    instances.resize(kept);
    if (accepted)
        state |= kRegroup;
}

void ModelVis::MarkRemoved(uint32_t id)
{
    bool any = false;
    for (uint32_t i = 0; i < instances.size(); ++i)
    {
        ModelVisInstance& instance = instances[i];
        if (instance.id != id || (instance.flags & ModelVisInstance::kRemoved))
            continue;
        any = true;
        instance.flags |= ModelVisInstance::kRemoved;
        if (instance.flags & ModelVisInstance::kNew)
        {
            // Not yet in the group table: follow parent ids. Children come after their
            // parents, so one forward walk reaches every descendant.
            for (uint32_t c = i + 1; c < instances.size(); ++c)
                if (!instances[c].IsRoot() && (instances[instances[c].parentIndex].flags & ModelVisInstance::kRemoved))
                    instances[c].flags |= ModelVisInstance::kRemoved;
        }
        else
            ForEachInSubtree(FindGroupEntry(instance.id),
                             [&](uint32_t index) { instances[index].flags |= ModelVisInstance::kRemoved; });
    }
    // Dropping waits until the scan is over, because it moves records and would shift the indices
    // in use.
    if (any)
        DropNewRemoved();
}

void ModelVis::DropNewRemoved()
{
    constexpr uint16_t kNewAndRemoved = ModelVisInstance::kNew | ModelVisInstance::kRemoved;
    std::vector<uint16_t> renumber(instances.size());
    uint32_t kept = 0;
    for (uint32_t i = 0; i < instances.size(); ++i)
    {
        // Written for dropped slots too, which map to the next survivor's place. With slot 2 of
        // four dropped the map is 0, 1, 2, 2, so a root at 3 moves to 2 and its parentIndex
        // becomes 2.
        renumber[i] = static_cast<uint16_t>(kept);
        if ((instances[i].flags & kNewAndRemoved) != kNewAndRemoved)
            instances[kept++] = instances[i];
    }
    instances.resize(kept);
    // Needs the parent of each survivor to survive as well. A removed record that is not new stays
    // in the list, so indices to it remain valid.
    for (ModelVisInstance& instance : instances)
        instance.parentIndex = renumber[instance.parentIndex];
    state |= kRegroup;
}
} // namespace Graphics
