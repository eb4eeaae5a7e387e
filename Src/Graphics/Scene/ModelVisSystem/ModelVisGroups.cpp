// The derived state of a model vis: registration with the kit, the group table and the draw
// records.
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"

#include <algorithm>

namespace Graphics
{
namespace
{
// What the sort and the tree walk need of an instance; index is its place in the instance array.
struct GroupItem
{
    uint32_t id;
    uint32_t parentId;
    uint16_t index;
};
} // namespace

// Purges, registers and regroups in that order, because the later steps use array positions as kit
// numbers. Afterwards groups holds each tree as one unbroken run, a parent before its children.
void ModelVis::Regroup()
{
    // 1: purge what the kit knows and the messages removed.
    std::vector<uint32_t> purged;
    for (uint32_t i = 0; i < instances.size(); ++i)
        if ((instances[i].flags & ModelVisInstance::kRemoved) && !(instances[i].flags & ModelVisInstance::kNew))
            purged.push_back(i);
    if (!purged.empty())
    {
        // The kit is given the positions from before the packing, so it is told first.
        kit.Remove(purged.data(), static_cast<uint32_t>(purged.size()));
        std::vector<uint16_t> renumber(instances.size());
        uint32_t kept = 0;
        for (uint32_t i = 0; i < instances.size(); ++i)
        {
            // The number of survivors before i, which is a survivor's new position. With 1 and 3
            // of five removed the table reads 0, 1, 1, 2, 2, so old 4 moves to 2.
            renumber[i] = static_cast<uint16_t>(kept);
            if (!(instances[i].flags & ModelVisInstance::kRemoved))
                instances[kept++] = instances[i];
        }
        instances.resize(kept);
        for (ModelVisInstance& instance : instances)
            instance.parentIndex = renumber[instance.parentIndex];
    }
    // 2: register the new ones; the kit's numbers follow the instance array.
    for (uint32_t i = 0; i < instances.size(); ++i)
    {
        ModelVisInstance& instance = instances[i];
        if (!(instance.flags & ModelVisInstance::kNew))
            continue;
        const uint32_t number = instance.IsRoot()
                                    ? kit.AddRoot(instance.binding, instance.meshMask, instance.registration)
                                    : kit.AddAttached(instance.binding, instance.parentIndex, instance.boneIndex,
                                                      instance.meshMask, instance.registration);
        kit.SetTag(number, instance.id);
        instance.flags &= static_cast<uint16_t>(~ModelVisInstance::kNew);
    }
    // 3: the group table, roots first, then children sorted by parent id (in the order they
    // were added among one parent's), each tree depth first.
    std::vector<GroupItem> items;
    items.reserve(instances.size());
    for (uint32_t i = 0; i < instances.size(); ++i)
        items.push_back({instances[i].id, instances[i].parentId, static_cast<uint16_t>(i)});
    size_t roots = 0, last = items.size();
    // The slot is tested again after a swap, as it now holds an item from the end. This loses the
    // order of adding: child A with roots B and C ends as C, B, A, which is why the sort below
    // breaks ties by index.
    while (roots < last)
    {
        if (items[roots].id == items[roots].parentId)
            ++roots;
        else
            std::swap(items[roots], items[--last]);
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(roots), items.end(),
              [](const GroupItem& a, const GroupItem& b) {
                  return a.parentId != b.parentId ? a.parentId < b.parentId : a.index < b.index;
              });
    groups.clear();
    std::vector<uint8_t> placed(instances.size(), 0);
    struct Frame
    {
        uint32_t entry;
        uint32_t id;
    };
    std::vector<Frame> stack;
    // The items of one parent id as a range: a binary search for the start, then a scan to the
    // end. It relies on the sort above and begins past the roots, so a root never comes back as a
    // child.
    auto childrenOf = [&](uint32_t id) {
        const auto first = std::lower_bound(items.begin() + static_cast<std::ptrdiff_t>(roots), items.end(), id,
                                            [](const GroupItem& item, uint32_t key) { return item.parentId < key; });
        auto end = first;
        while (end != items.end() && end->parentId == id)
            ++end;
        return std::make_pair(first, end);
    };
    for (size_t r = 0; r < roots; ++r)
    {
        // Depth first, children in their sorted order: push them reversed. Each instance is
        // placed once, so no attachment can make the walk loop.
        std::vector<const GroupItem*> pending{&items[r]};
        while (!pending.empty())
        {
            const GroupItem* item = pending.back();
            pending.pop_back();
            // A null marks the end of a subtree. It lies below the children on the stack, so when
            // it surfaces they are already in groups: a root at entry 0 with two leaves then sees
            // three entries and gets size 3.
            if (item == nullptr)
            {
                const Frame frame = stack.back();
                stack.pop_back();
                groups[frame.entry].subtreeSize = static_cast<uint16_t>(groups.size() - frame.entry);
                continue;
            }
            // Skipped before a frame or a marker is pushed, so the two stay paired.
            if (placed[item->index])
                continue;
            placed[item->index] = 1;
            stack.push_back({static_cast<uint32_t>(groups.size()), item->id});
            groups.push_back({item->id, 1, item->index, instances[item->index].meshMask});
            pending.push_back(nullptr);
            const auto [first, end] = childrenOf(item->id);
            for (auto child = end; child != first;)
                pending.push_back(&*--child);
        }
    }
    // Positions and masks in the table may have changed, so draw records built from the old one
    // are stale.
    state = static_cast<uint8_t>((state & ~kRegroup) | kRebuildDraws);
}

void ModelVis::NotifyModified()
{
    std::vector<ModelInstanceGroup::MaskChange> changes;
    for (uint32_t i = 0; i < instances.size(); ++i)
        if (instances[i].flags & ModelVisInstance::kModified)
        {
            instances[i].flags &= static_cast<uint16_t>(~ModelVisInstance::kModified);
            changes.push_back({i, instances[i].meshMask});
        }
    kit.ApplyMaskChanges(changes.data(), static_cast<uint32_t>(changes.size()));
    // The group entries hold a copy of the mesh mask, which RebuildDrawRecords tests, so the table
    // has to be made again.
    Regroup();
    state = static_cast<uint8_t>((state & ~kModified) | kRebuildDraws);
}

// Regroup goes first, since NotifyModified hands array positions to the kit as its numbers and a
// pending purge or registration would shift them.
void ModelVis::BringUpToDate()
{
    if (state & kRegroup)
        Regroup();
    if (state & kModified)
        NotifyModified();
}

// Reads the group table and the kit by instance index, so both must be up to date. Records follow
// the table's order, and within an entry the model's submesh order.
void ModelVis::RebuildDrawRecords()
{
    draws.clear();
    std::vector<uint16_t> rootNumber(instances.size(), 0);
    uint16_t roots = 0;
    for (const ModelVisGroupEntry& entry : groups)
    {
        uint32_t root = entry.instanceIndex;
        // The step limit ends the climb even if the parents formed a ring.
        for (uint32_t step = 0; step < kMaxInstances && instances[root].parentIndex != root; ++step)
            root = instances[root].parentIndex;
        // 0 means not numbered yet, so numbers start at 1 and the light index below takes 1 off.
        // Instances of one tree share a light index.
        if (rootNumber[root] == 0)
            rootNumber[root] = ++roots;
        const ModelVisInstance& instance = instances[entry.instanceIndex];
        const ModelVisModel& model = *instance.model;
        for (uint32_t s = 0; s < model.submeshCount && model.submeshes; ++s)
        {
            const ModelSubmeshDesc& submesh = model.submeshes[s];
            const ModelDrawTemplate* templates = model.TemplatesOf(submesh);
            if (!templates || !(submesh.meshMask & entry.meshMask) ||
                !kit.IsSwitchOn(entry.instanceIndex, submesh.switchId))
                continue;
            // The offset must lie inside the model's data: of 64 bytes, offset 48 leaves 16
            // readable, while offset 64 gives null and 0.
            const bool ownConstants = (submesh.flags & ModelSubmeshDesc::kConstantSource) && model.constants &&
                                      submesh.constantOffset < model.constantBytes;
            ModelVisDrawRecord record{};
            record.templates = templates;
            record.constantSource = ownConstants ? model.constants + submesh.constantOffset : nullptr;
            record.constantBytes = ownConstants ? model.constantBytes - submesh.constantOffset : 0;
            record.setupKind = submesh.setupKind;
            record.constantWord = submesh.constantWord;
            record.vectorIndex = kit.GetVectorBase(entry.instanceIndex) + submesh.vectorOffset;
            record.matrixIndex = entry.instanceIndex;
            record.lightIndex = static_cast<uint16_t>(rootNumber[root] - 1);
            record.templateCount = submesh.templateCount;
            record.instanceId = instance.id;
            record.instanceIndex = entry.instanceIndex;
            record.opacityModes = submesh.opacityModes;
            draws.push_back(record);
        }
    }
    state = static_cast<uint8_t>(state & ~kRebuildDraws);
}
} // namespace Graphics
