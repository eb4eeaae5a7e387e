#pragma once
// A model vis: the render record of one world object drawn with models. Its instances may
// hang from each other's bones; the group table lists them depth first by attachment tree and
// the draw records say which submesh of which instance draws. World-view systems change a vis
// only through the messages of ModelVisSystem, applied once a frame.
#include "Graphics/Scene/ModelVisSystem/ModelInstanceGroup.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"
#include "Graphics/Scene/VisManager/VisManager.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
struct ModelVisInstance
{
    enum Flags : uint16_t
    {
        kNew = 0x1,
        kRemoved = 0x2,
        kModified = 0x4,
        kCarriesLight = 0x8,
    };
    static constexpr uint16_t kNoBone = 0xFFFF;

    const ModelVisModel* model;
    const ModelVisBinding* binding;
    uint32_t id;
    uint32_t parentId; // its own id for a root
    uint32_t boneHash;
    uint32_t lightHash;
    uint16_t flags;
    uint16_t boneIndex;
    uint16_t parentIndex; // its own index for a root
    uint32_t meshMask;
    uint32_t registration;
    float opacity;
    uint8_t userData[8];
    uint32_t state; // the owner's build state bits, carried to the draw records

    bool IsRoot() const { return parentId == id; }
};
static_assert(sizeof(ModelVisInstance) == 64, "an instance record is 64 bytes");

// What callers fill for a root (short form) and for an attached instance (long form).
struct ModelVisInstanceInput
{
    const ModelVisModel* model;
    const ModelVisBinding* binding;
    uint32_t id;
    uint32_t meshMask;
    uint32_t registration;
    uint32_t reserved;
};
static_assert(sizeof(ModelVisInstanceInput) == 32, "the short form is 32 bytes");

struct ModelVisAttachedInput : ModelVisInstanceInput
{
    uint32_t parentId;
    uint32_t boneHash;
};
static_assert(sizeof(ModelVisAttachedInput) == 40, "the long form is 40 bytes");

struct ModelVisGroupEntry
{
    uint32_t id;
    uint16_t subtreeSize; // the entry itself included
    uint16_t instanceIndex;
    uint32_t meshMask;
};
static_assert(sizeof(ModelVisGroupEntry) == 12, "a group entry is 12 bytes");

struct ModelVisDrawRecord
{
    const ModelDrawTemplate* templates;
    const uint8_t* constantSource; // or null
    uint8_t setupKind;
    uint32_t constantWord;
    uint32_t vectorIndex;
    uint16_t matrixIndex;
    uint16_t lightIndex; // the instance's root number - 1
    uint16_t templateCount;
    uint32_t instanceId;
    uint16_t instanceIndex;
    uint16_t opacityModes;
    uint32_t constantBytes; // of constantSource, to the end of the model's constants
};
static_assert(sizeof(ModelVisDrawRecord) == 48, "a draw record is 48 bytes");

// A material's state parameter for one instance: its state's name hash, a second name hash,
// a value in [0, 1) and the owner's flags.
struct ModelVisMaterialParameter
{
    uint32_t stateHash = 0;
    uint32_t secondHash = 0;
    float random = 0.0f;
    uint32_t flags = 0;
    bool operator==(const ModelVisMaterialParameter&) const = default;
};

struct ModelVis final : VisRecord
{
    enum State : uint8_t
    {
        kRegroup = 0x1,  // instances added or removed
        kModified = 0x2, // the kit must hear of modified instances
        kRebuildDraws = 0x4,
    };
    enum Options : uint32_t
    {
        kOwnTime = 0x1,
        // With kOwnTime: the system's shared clock (ModelVisSystem::SetSharedClock), which
        // many vises follow for one store a frame, instead of the vis's own time.
        kSharedClock = 0x2,
    };
    static constexpr uint32_t kMaxInstances = 1024;

    ~ModelVis() override;
    // The base constructor: an empty vis with the definition (the default when null).
    void Construct(const ModelVisDefinition* definition);

    // True when the first instance with the id is a root; false when attached or unknown.
    static bool IsRootInstance(const ModelVis& vis, uint32_t id);
    // The first instance with the id, or null.
    const ModelVisInstance* FindInstance(uint32_t id) const;
    int32_t FindInstanceIndex(uint32_t id) const;
    // The first group entry with the id, or -1.
    int32_t FindGroupEntry(uint32_t id) const;
    // The material parameter set for the instance id, or null.
    const ModelVisMaterialParameter* FindMaterialParameter(uint32_t id) const;

    // Applied messages (ModelVisMessages.cpp).
    // Appends converted records and keeps those that pass acceptance.
    void AcceptNew(uint32_t firstNew);
    void MarkRemoved(uint32_t id);
    // Drops at once the instances the kit never saw that are removed.
    void DropNewRemoved();

    // Derived state (ModelVisGroups.cpp).
    // Purge, register, rebuild the group table; bit 0 off, bit 2 on.
    void Regroup();
    void NotifyModified();
    void RebuildDrawRecords();
    // Brings state bit 0 (and 1) up to date, as the update job does, before a change through the kit.
    void BringUpToDate();
    // Calls fn(instance index) for the entry's subtree.
    template <class Fn> void ForEachInSubtree(int32_t entry, Fn fn) const
    {
        if (entry < 0)
            return;
        const uint32_t end = static_cast<uint32_t>(entry) + groups[static_cast<uint32_t>(entry)].subtreeSize;
        for (uint32_t e = static_cast<uint32_t>(entry); e < end && e < groups.size(); ++e)
            fn(groups[e].instanceIndex);
    }

    double ownTime = 0.0;
    double lastTime = 0.0;
    uint32_t options = 0;
    uint8_t state = 0;
    std::vector<ModelVisInstance> instances;
    std::vector<ModelVisGroupEntry> groups;
    std::vector<ModelVisDrawRecord> draws;
    ModelInstanceGroup kit;
    ModelVisDefinition definition;
    // By instance id, in the order first set; at most kMaxInstances.
    std::vector<std::pair<uint32_t, ModelVisMaterialParameter>> materialParameters;
    // The caller's own record (CreateVis's record size), 16-aligned and zeroed, or null.
    void* record = nullptr;
};

} // namespace Graphics
