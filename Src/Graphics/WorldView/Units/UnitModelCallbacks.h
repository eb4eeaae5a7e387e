#pragma once
// The callbacks the model vis system calls for the member vises of units: the transform of each
// member instance (with its animation's root motion) and the timeline triggers, which start
// effects or queue instruction records that the unit system's update replays. They run on the
// model system's workers and read the published unit context without a lock; each writes only
// its own worker's cache and its own unit's members.
#include "Graphics/WorldView/Units/UnitInstructionCache.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Graphics
{
class VisualEffectSystem;
}
struct UnitArtType;
struct UnitVariation;

constexpr uint32_t kUnitMemberVisInstances = 16;
// Caches a context starts with; the unit system sizes them by the job manager's threads.
constexpr uint32_t kUnitInstructionCaches = 16;

// The model vis holding a unit's member instances.
struct UnitMemberModelVis
{
    uint32_t instanceCount = 0;
    bool active[kUnitMemberVisInstances] = {};
    float scales[kUnitMemberVisInstances] = {};
    ZhqVector3 positions[kUnitMemberVisInstances] = {};
    ZhqVector3 angles[kUnitMemberVisInstances] = {}; // about x, y and z (the heading)
    float sphere[4] = {};                            // centre and radius
    std::vector<ZhqVector3> tintColors;
    uint32_t state = 1;
};

struct UnitAttachmentAsset;
struct UnitAttachmentPoint;
struct UnitTintType;

// A member's chosen attachment: the first is the body. The art side (asset, point, tint and
// the indices of the choice) is kept so that a rebuild or a refresh repeats it.
struct UnitAttachmentInstance
{
    const void* model = nullptr;
    const void* modelData = nullptr;
    bool modelDataAttaches = false;
    uint32_t pointHash = 0;
    uint32_t parentIndex = 0;
    const UnitAttachmentAsset* asset = nullptr;
    const UnitAttachmentPoint* point = nullptr;
    const UnitTintType* tint = nullptr;
    uint32_t choiceIndex = 0;
    uint32_t colorIndex = 0;
    uint32_t start = 0; // the member's attachment count when this point's choice began
};

// A member of a unit visual, as a new record starts.
struct UnitMemberVisual
{
    static constexpr uint32_t kInitialSeed = 0x12345678u;
    ZhqVector3 position;
    ZhqVector3 orientation;
    float motion[4] = {};
    float timeOffset = 0.0f;
    float deadline = 0.0f;
    int32_t state = 0;
    int32_t group = 0; // the member entry of the unit type
    int32_t index = 0;
    int32_t formationSlot = 0;
    int32_t variationIndex = 0;
    float fadeAlpha[2] = {};
    float fadeSpeed = 0.0f;
    uint8_t fadePending = 1;
    uint64_t targetUnitId = 0;
    int32_t targetMemberIndex = 0;
    float pathLength = 0.0f;    // of the member's current path
    float pathRemaining = 0.0f; // still to go on it
    std::string animation;
    std::string nextAnimation;
    const UnitVariation* variation = nullptr;
    uint32_t seed = kInitialSeed;
    std::vector<UnitAttachmentInstance> attachments;
};

// What the callbacks see of a unit visual.
struct UnitVisualRecord
{
    uint64_t id = 0;
    const void* modelVis = nullptr; // the UnitMemberModelVis of its members
    const UnitArtType* type = nullptr;
    std::vector<UnitMemberVisual> members;
};

// One raised timeline trigger.
struct UnitTimelineTrigger
{
    uint32_t id = 0;
    uint32_t value = 0;
    uint32_t effectHash = 0;
    uint32_t flags = 0;
    uint32_t impactMode = 0; // 1 weapon impact, 2 terrain material, 3 member material
    bool hasTransform = false;
    bool hasTarget = false;
    ZhqMatrixRow transform;
    uint32_t linkedId = 0;
    uint32_t linkedIndex = 0;
};

struct UnitTriggerData
{
    uint32_t instanceIndex = 0;
    uint32_t triggerCount = 0;
    uint32_t triggerIndex = 0;
    const UnitTimelineTrigger* triggers = nullptr;
};

// The model-vis posts of a member's set-up and of forwarded events; the world view's model vis
// system fills it.
class UnitMemberModelPosts
{
public:
    struct Attachment
    {
        int32_t parent = -1;
        uint32_t id = 0;
        const void* model = nullptr;
        const void* modelData = nullptr;
        uint32_t parentGroup = 0;
        uint32_t pointHash = 0;
        uint32_t flags = 0;
    };
    virtual ~UnitMemberModelPosts() = default;
    virtual void SetInstanceModel(uint32_t worker, const void* vis, const void* model, uint32_t member, int32_t parent,
                                  const char* file, int line) = 0;
    // Room for count records to fill; null when refused.
    virtual Attachment* AddAttachments(uint32_t worker, const void* vis, uint32_t count, const char* file,
                                       int line) = 0;
    virtual void ForwardAnimationEvent(uint32_t worker, const void* vis, const UnitTriggerData& trigger) = 0;
};

// The process-wide state the callbacks read: the unit visuals, the effects and one
// instruction cache per worker index (a deque: caches neither copy nor move).
struct UnitCallbackContext
{
    std::vector<UnitVisualRecord*> visuals;
    Graphics::VisualEffectSystem* effects = nullptr;
    UnitMemberModelPosts* models = nullptr;
    // The terrain's material at a world position (0 without one).
    uint32_t (*terrainMaterial)(float x, float y) = nullptr;
    std::deque<UnitInstructionCache> caches = std::deque<UnitInstructionCache>(kUnitInstructionCaches);
    // One cache per worker index 0..count - 1 (at least one); the old ones are released.
    void ResizeCaches(uint32_t count);
    // Replays every cache's records and empties the caches, ordered by the unit each record is
    // about and, within a unit, as they were appended: which worker ran a unit's callbacks
    // follows the threads' timing, and that order must not reach the replayed events.
    void ReplayCaches();
    // Replayed for the queued records.
    UnitInstructionReplay soundHandler = nullptr;
    UnitInstructionReplay linkedEventHandler = nullptr;
    UnitInstructionReplay animationEventHandler = nullptr;
    // Fills the hit locations of a member's type from its body's model data (the unit visuals'
    // code); a member set-up calls it when the body has model data.
    void (*buildHitPoints)(UnitVisualRecord& unit, uint32_t member, const void* modelData) = nullptr;
    // Where on a member a shot toward the target lands, as an offset from its position; null:
    // the hit location nearest the target.
    ZhqVector3 (*pickHitPoint)(const UnitVisualRecord& unit, uint32_t member, const ZhqVector3& target) = nullptr;
    // The unit system the two above belong to.
    void* owner = nullptr;

    UnitVisualRecord* FindByVis(const void* vis) const;
    UnitVisualRecord* FindById(uint64_t id) const;

private:
    struct Queued
    {
        uint64_t unitId;
        const UnitInstructionHeader* record;
    };
    std::vector<Queued> m_Replay; // kept from frame to frame
};

// The records a queueing callback writes.
struct UnitTriggerRecord
{
    static constexpr uint64_t kSize = 128;
    UnitInstructionHeader header;
    uint64_t unitId = 0;
    uint32_t instanceIndex = 0;
    uint32_t triggerId = 0;
    ZhqMatrixRow transform; // identity when the trigger carries none
    uint32_t value = 0;     // animation events
    uint8_t hasTarget = 0;  // animation events
    uint8_t reserved[11] = {};
};
static_assert(sizeof(UnitTriggerRecord) == UnitTriggerRecord::kSize);
// A queued record's payload starts with its unit's id: the replay orders by it.
static_assert(offsetof(UnitTriggerRecord, unitId) == sizeof(UnitInstructionHeader));

struct UnitLinkedEventRecord
{
    static constexpr uint64_t kSize = 160;
    UnitInstructionHeader header;
    uint64_t unitId = 0;
    uint32_t instanceIndex = 0;
    uint32_t triggerId = 0;
    ZhqMatrixRow transform;
    uint16_t instanceIndex16 = 0;
    uint16_t reserved16 = 0;
    uint32_t linkedId = 0;
    uint32_t linkedIndex = 0;
    uint32_t reserved32 = 0;
    const void* modelInstance = nullptr;
    void* extra = nullptr;
    uint8_t reserved[16] = {};
};
static_assert(sizeof(UnitLinkedEventRecord) == UnitLinkedEventRecord::kSize);
static_assert(offsetof(UnitLinkedEventRecord, unitId) == sizeof(UnitInstructionHeader));

namespace UnitModelCallbacks
{
using TransformCallback = bool (*)(uint32_t worker, UnitMemberModelVis& vis, uint32_t instance,
                                   const float rootMotion[6], ZhqMatrixRow& out);
using ModelCallback = void (*)(void*);
using TriggerCallback = void (*)(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);
using QueryCallback = uint32_t (*)(const void* vis);

struct CallbackSet
{
    static constexpr uint32_t kModelCallbacks = 49;
    static constexpr uint32_t kTriggerCallbacks = 7;
    TransformCallback transform = nullptr;
    ModelCallback model[kModelCallbacks] = {};
    TriggerCallback triggers[kTriggerCallbacks] = {};
    QueryCallback query = nullptr;
};

// Starts from the model system's defaults (none: no-ops) and sets the unit entries; model
// entries 8 and 9 and the query are the unit system's.
void Build(CallbackSet& set, const CallbackSet* defaults, ModelCallback entry8, ModelCallback entry9,
           QueryCallback query);

// The context the callbacks read; null makes every callback return at once.
void Publish(UnitCallbackContext* context);
UnitCallbackContext* Published();

bool Transform(uint32_t worker, UnitMemberModelVis& vis, uint32_t instance, const float rootMotion[6],
               ZhqMatrixRow& out);
void OnPlayEffect(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);
void OnSound(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);
void OnLinkedEvent(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);
void OnAnimationEvent(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);
void OnWeaponImpact(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);
void OnPlaySecondaryEffect(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& trigger);

// Posts the model messages of one member: the body's model, then its attachments; then has
// the published context build the hit locations from the body's model data.
void SetupMemberModel(uint32_t worker, const void* vis, UnitVisualRecord* unit,
                      const std::vector<UnitAttachmentInstance>& attachments, uint32_t member,
                      UnitMemberModelPosts& models);
} // namespace UnitModelCallbacks
