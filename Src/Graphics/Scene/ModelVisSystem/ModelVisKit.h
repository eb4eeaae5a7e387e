#pragma once
// What a model vis reads of a model: its submeshes, the draw-item templates and constant data
// they point into, its switches, bone and vector counts and its timeline triggers; and a
// skeleton binding, which names bones and flag bits by 32-bit name hash.
#include <cstdint>

namespace ModelKit
{
struct Skeleton;
struct TransformTrack;
} // namespace ModelKit

namespace Graphics
{
struct ModelVisModel;

// One item a drawn submesh adds per frame. The draw key and the second state key are never 0
// in an item; a template with either 0 adds nothing.
struct ModelDrawTemplate
{
    uint32_t drawKey;
    uint16_t secondKey;
    uint16_t reserved0;
    uint32_t passFlags;
    uint16_t firstKey;
    uint16_t reserved1;
};
static_assert(sizeof(ModelDrawTemplate) == 16, "a draw template is 16 bytes");

struct ModelSubmeshDesc
{
    static constexpr uint8_t kConstantSource = 0x1;
    uint32_t meshMask;       // drawn when it shares a bit with the instance's mesh mask
    uint32_t switchId;       // group << 16 | item; drawn only while that switch is on
    uint32_t templateOffset; // into the model's templates
    uint16_t templateCount;
    uint8_t setupKind; // index into the definition's draw-setup table
    uint8_t flags;
    uint32_t constantWord;
    uint32_t vectorOffset;   // within the instance's vectors
    uint16_t opacityModes;   // bit 0: drawn while opaque, bit 1: while not
    uint32_t constantOffset; // into the model's constant data, with kConstantSource
};

// A timeline trigger of a model: 28 bytes, the kind first. The meaning of the words between
// depends on the kind: for an animation request the state is nameHash and the rate the float
// in value; an impact effect carries boneKey and value as its two flag words.
struct ModelTriggerRecord
{
    uint32_t kind;
    int32_t instanceKey; // -1: none
    uint32_t slotValue;
    uint32_t boneKey;
    uint32_t value;
    uint32_t nameHash;
    uint32_t categoryHash;
};
static_assert(sizeof(ModelTriggerRecord) == 28, "a trigger record is 28 bytes");

// A trigger placed on a model's clock, in seconds from the start of its loop (or its state),
// at a point of the model (in its own space; the origin: the instance's own place).
struct ModelTimedTrigger
{
    float time;
    ModelTriggerRecord record;
    float point[3] = {0.0f, 0.0f, 0.0f};
};

// An animation state of a model: its length, and its triggers, the run [firstTrigger,
// firstTrigger + triggerCount) of the model's triggers, timed from the state's start.
struct ModelAnimationState
{
    uint32_t stateHash;
    float duration;
    uint32_t firstTrigger;
    uint32_t triggerCount;
};

// An animation of a model's bones: per bone of its skeleton the track that moves it (null: the
// bone rests), over `duration` seconds. State 0 is the model's own loop, played while an
// instance has no state; any other plays while its state does, from the state's start, and
// holds at its end.
struct ModelBoneAnimation
{
    uint32_t stateHash = 0;
    float duration = 0.0f;
    const ModelKit::TransformTrack* const* tracks = nullptr; // one per skeleton bone
};

struct ModelBindingEntry
{
    uint32_t nameHash;
    uint32_t value; // a bone index or a flag bit
};

struct ModelVisBinding
{
    const ModelVisModel* model = nullptr; // the model the binding belongs to
    const ModelBindingEntry* entries = nullptr;
    uint32_t entryCount = 0;

    // True and the value when the hash is named.
    bool Find(uint32_t nameHash, uint32_t& value) const;
};

struct ModelVisModel
{
    const ModelSubmeshDesc* submeshes = nullptr;
    uint32_t submeshCount = 0;
    const ModelDrawTemplate* templates = nullptr;
    uint32_t templateCount = 0;
    const uint8_t* constants = nullptr;
    uint32_t constantBytes = 0;
    // Switch groups and items per group; switch (group, item) exists below both.
    uint16_t switchGroups = 0;
    uint16_t switchItems = 0;
    uint32_t boneCount = 1;
    uint32_t vectorCount = 0;
    const ModelTimedTrigger* triggers = nullptr;
    uint32_t triggerCount = 0;
    float loopLength = 0.0f; // 0: the triggers fire once
    // With states, only the current state's triggers fire, each once from its start; without,
    // every trigger runs on the instance's one clock.
    const ModelAnimationState* states = nullptr;
    uint32_t stateCount = 0;
    // The skeleton the kit poses (null: a rigid model; the binding's bone values index it) and
    // its bones' animations. An instance hung on one of its bones follows the bone.
    const ModelKit::Skeleton* skeleton = nullptr;
    const ModelBoneAnimation* boneAnimations = nullptr;
    uint32_t boneAnimationCount = 0;

    // The state of that hash, or null.
    const ModelAnimationState* FindState(uint32_t stateHash) const;
    // The bone animation of that state (0: the model's loop), or null.
    const ModelBoneAnimation* FindBoneAnimation(uint32_t stateHash) const;
    // The submesh's templates when they lie inside the table, else null.
    const ModelDrawTemplate* TemplatesOf(const ModelSubmeshDesc& submesh) const;
    bool HasSwitch(uint32_t switchId) const
    {
        return (switchId >> 16) < switchGroups && (switchId & 0xFFFFu) < switchItems;
    }
};
} // namespace Graphics
