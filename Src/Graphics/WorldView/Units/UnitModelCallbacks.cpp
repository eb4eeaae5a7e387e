/*
 * Connects animated unit models to the unit system through one published context. Build fills the
 * callback table; a trigger callback then looks up the unit visual by its model vis and either
 * plays an effect at once or queues a record in its worker's cache. ReplayCaches later hands the
 * queued records to their handlers, grouped by unit. Transform makes an instance's matrix and
 * carries root motion back into the member record, while SetupMemberModel posts a member's body
 * and attachments. Without a published context the trigger callbacks do nothing.
 */
#include "Graphics/WorldView/Units/UnitModelCallbacks.h"

#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Units/UnitArtRecords.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Root motion below this (squared lengths of rotation and translation together) is ignored.
constexpr float kMinRootMotion = 0.005f;
constexpr uint32_t kRootPointHash = Platform::HashStringConstexpr("Root");
constexpr const char* kUnitSystemSource = "Src/Graphics/WorldView/WorldView_UnitSystem";

std::atomic<UnitCallbackContext*> g_pContext{nullptr};

void NoOp(void*)
{
}
void NoTrigger(uint32_t, const void*, void*, const UnitTriggerData&)
{
}

float LengthSquared(const ZhqVector3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// False for infinities as well as for values that are no numbers.
bool Finite(const float* values, size_t count)
{
    return std::all_of(values, values + count, [](float value) { return std::isfinite(value); });
}

// Vectors are rows here, with the translation in mRow3, so the product turns about x first, then
// y, then z.
ZhqMatrixRow Rotations(const ZhqVector3& angles)
{
    ZhqMatrixRow x, y, z;
    ZhqMatrixRow::RotationX(x, angles.x);
    ZhqMatrixRow::RotationY(y, angles.y);
    ZhqMatrixRow::RotationZ(z, angles.z);
    return x * y * z;
}

ZhqVector3 Translation(const ZhqMatrixRow& m)
{
    return {m.mRow3.x, m.mRow3.y, m.mRow3.z};
}

// Takes the box around the instance positions, inactive ones included, and uses its middle and
// half its diagonal. Positions (0,0,0) and (6,8,0) give the centre (3,4,0) and radius 5. Without
// instances the old sphere stays.
void RecomputeSphere(UnitMemberModelVis& vis)
{
    const uint32_t count = std::min(vis.instanceCount, kUnitMemberVisInstances);
    if (count == 0)
        return;
    ZhqVector3 low = vis.positions[0], high = vis.positions[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        low = {std::fmin(low.x, vis.positions[i].x), std::fmin(low.y, vis.positions[i].y),
               std::fmin(low.z, vis.positions[i].z)};
        high = {std::fmax(high.x, vis.positions[i].x), std::fmax(high.y, vis.positions[i].y),
                std::fmax(high.z, vis.positions[i].z)};
    }
    const ZhqVector3 half = (high - low) * 0.5f;
    vis.sphere[0] = low.x + half.x;
    vis.sphere[1] = low.y + half.y;
    vis.sphere[2] = low.z + half.z;
    vis.sphere[3] = std::sqrt(LengthSquared(half));
}

// The worker's cache, or null (and one line) for a worker the caches do not cover.
UnitInstructionCache* CacheOf(UnitCallbackContext& context, uint32_t worker)
{
    // The caches take no lock of their own: the worker number picks the cache, so two threads must
    // not run under the same number at once.
    if (worker < context.caches.size())
        return &context.caches[worker];
    Platform::LogLinePrintf(u"Units.log", "Unit trigger record of worker %u dropped: only %zu instruction caches\r\n",
                            worker, context.caches.size());
    return nullptr;
}

// The visual raising a trigger, with the trigger itself for the queueing callbacks.
struct RaisedTrigger
{
    UnitCallbackContext* context = nullptr;
    UnitVisualRecord* visual = nullptr;
    const UnitTimelineTrigger* trigger = nullptr;
};

// The trigger is set last, and only if the context, the visual and a valid trigger index were all
// found. Callers can therefore test the trigger alone before using the other two.
RaisedTrigger FindRaised(const void* vis, const UnitTriggerData& data)
{
    RaisedTrigger raised;
    raised.context = UnitModelCallbacks::Published();
    if (raised.context == nullptr)
        return raised;
    raised.visual = raised.context->FindByVis(vis);
    if (raised.visual != nullptr && data.triggers != nullptr && data.triggerIndex < data.triggerCount)
        raised.trigger = &data.triggers[data.triggerIndex];
    return raised;
}

// Needs a raised trigger that is not null. The size must be that of the whole record, since Append
// copies that many bytes starting at the header.
template <class Record>
void FillCommon(Record& record, const RaisedTrigger& raised, const UnitTriggerData& data, uint32_t worker,
                UnitInstructionReplay replay)
{
    record.header.size = Record::kSize;
    record.header.worker = worker;
    record.header.receiver = raised.context;
    record.header.replay = replay;
    record.unitId = raised.visual->id;
    record.instanceIndex = data.instanceIndex;
    record.triggerId = raised.trigger->id;
    record.transform = raised.trigger->hasTransform ? raised.trigger->transform : ZhqMatrixRow::Identity();
}

// Sound and animation event share one record type. They differ in the replay handler, and only the
// animation event fills in the value and target flag. A handler that is null here makes the replay
// skip the record.
void QueueTriggerRecord(uint32_t worker, const void* vis, const UnitTriggerData& data, bool animationEvent)
{
    const RaisedTrigger raised = FindRaised(vis, data);
    if (raised.trigger == nullptr)
        return;
    UnitInstructionCache* cache = CacheOf(*raised.context, worker);
    if (cache == nullptr)
        return;
    UnitTriggerRecord record;
    FillCommon(record, raised, data, worker,
               animationEvent ? raised.context->animationEventHandler : raised.context->soundHandler);
    if (animationEvent)
    {
        record.value = raised.trigger->value;
        record.hasTarget = raised.trigger->hasTarget ? 1 : 0;
    }
    cache->Append(record.header);
}

// The effect turned about z toward the trigger's forward vector (its negated side vector when
// the forward one is too short), at the given position.
ZhqMatrixRow PlacedImpact(const ZhqMatrixRow& trigger, const ZhqVector3& at)
{
    // Only the direction in the ground plane counts. A forward vector of (0,0,1) has no length
    // there, so a side vector of (0,-1,0) is negated to (0,1) and the effect turns by 90 degrees.
    float dx = trigger.mRow1.x, dy = trigger.mRow1.y;
    if (dx * dx + dy * dy < kMinRootMotion)
    {
        dx = -trigger.mRow0.x;
        dy = -trigger.mRow0.y;
    }
    ZhqMatrixRow placed;
    ZhqMatrixRow::RotationZ(placed, std::atan2(dy, dx));
    placed.mRow3 = {at.x, at.y, at.z, 1.0f};
    return placed;
}

// The member's hit location nearest the trigger's position; the origin without any.
ZhqVector3 PickHitPoint(const UnitMemberType& type, const ZhqVector3& memberPosition, const ZhqVector3& toward)
{
    // A negative best distance means nothing has been chosen yet, and on a tie the earlier
    // location stays. For a member at (10,0,0) with locations (0,0,12) and (3,0,0) and a trigger
    // at (20,0,0), the squared distances are 244 and 49, so (3,0,0) is returned, still relative to
    // the member.
    ZhqVector3 best;
    float bestDistance = -1.0f;
    for (const ZhqVector3& location : type.hitLocations)
    {
        const float distance = LengthSquared(memberPosition + location - toward);
        if (bestDistance < 0.0f || distance < bestDistance)
        {
            best = location;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace

// Clearing first destroys the old caches along with any records still queued in them. A count of 0
// still makes one cache, so worker 0 always has a place to write.
void UnitCallbackContext::ResizeCaches(uint32_t count)
{
    caches.clear();
    caches.resize(count == 0 ? 1u : count);
}

// m_Replay holds pointers into the caches' blocks, not copies. No worker and no handler may append
// while this runs: a growing cache frees the block those pointers lead to, and the final Clear
// would drop the new record unplayed.
void UnitCallbackContext::ReplayCaches()
{
    m_Replay.clear();
    for (const UnitInstructionCache& cache : caches)
        for (size_t at = 0; at < cache.Used();)
        {
            const auto* record = reinterpret_cast<const UnitInstructionHeader*>(cache.Data() + at);
            uint64_t unitId = 0;
            // The unit id is read from the eight bytes right behind the 32-byte header, so a
            // record type has to keep it as the first field of its payload. A record too short to
            // hold one sorts as unit 0.
            if (record->size >= sizeof(UnitInstructionHeader) + sizeof unitId)
                std::memcpy(&unitId, cache.Data() + at + sizeof(UnitInstructionHeader), sizeof unitId);
            m_Replay.push_back({unitId, record});
            at += static_cast<size_t>(record->size);
        }
    if (m_Replay.empty())
        return;
    // The sort must be stable to keep a unit's records in worker order and, within a worker, in
    // the order they were queued. If worker 0 queued units 7, 3 and worker 1 queued 3, 7, the
    // replay runs 3 and 3, then 7 and 7, with worker 0's record first in each pair.
    std::stable_sort(m_Replay.begin(), m_Replay.end(),
                     [](const Queued& a, const Queued& b) { return a.unitId < b.unitId; });
    for (const Queued& queued : m_Replay)
        if (queued.record->replay != nullptr)
            queued.record->replay(queued.record->receiver, *queued.record);
    m_Replay.clear();
    for (UnitInstructionCache& cache : caches)
        cache.Clear();
}

// Compares addresses only and reads nothing through vis, so callbacks can pass the untyped pointer
// they were given. The cost grows with the number of visuals, as the list is walked from the
// start.
UnitVisualRecord* UnitCallbackContext::FindByVis(const void* vis) const
{
    for (UnitVisualRecord* visual : visuals)
        if (visual != nullptr && visual->modelVis == vis)
            return visual;
    return nullptr;
}

UnitVisualRecord* UnitCallbackContext::FindById(uint64_t id) const
{
    for (UnitVisualRecord* visual : visuals)
        if (visual != nullptr && visual->id == id)
            return visual;
    return nullptr;
}

namespace UnitModelCallbacks
{
// The release store pairs with the acquire load in Published: a worker that sees the pointer also
// sees what was written to the context before this call. Only the pointer is kept, so the context
// must outlive its use by the workers; publishing null stops later lookups.
void Publish(UnitCallbackContext* context)
{
    g_pContext.store(context, std::memory_order_release);
}

UnitCallbackContext* Published()
{
    return g_pContext.load(std::memory_order_acquire);
}

// The defaults matter only for trigger slots outside 1 to 6 and for members of the set not
// assigned here. Model entries are replaced by NoOp even if the defaults had them, and empty
// trigger slots get NoTrigger, so both tables can be called without a null test. The query is
// stored as given, null included.
void Build(CallbackSet& set, const CallbackSet* defaults, ModelCallback entry8, ModelCallback entry9,
           QueryCallback query)
{
    set = defaults != nullptr ? *defaults : CallbackSet{};
    for (ModelCallback& callback : set.model)
        callback = &NoOp;
    set.model[8] = entry8 != nullptr ? entry8 : &NoOp;
    set.model[9] = entry9 != nullptr ? entry9 : &NoOp;
    for (TriggerCallback& callback : set.triggers)
        if (callback == nullptr)
            callback = &NoTrigger;
    set.transform = &Transform;
    set.triggers[1] = &OnPlayEffect;
    set.triggers[2] = &OnSound;
    set.triggers[3] = &OnLinkedEvent;
    set.triggers[4] = &OnAnimationEvent;
    set.triggers[5] = &OnWeaponImpact;
    set.triggers[6] = &OnPlaySecondaryEffect;
    set.query = query;
}

// The result says whether root motion moved the instance, not whether out was written. An instance
// standing still returns false with a valid matrix; one that is out of range or inactive returns
// false and leaves out untouched.
bool Transform(uint32_t worker, UnitMemberModelVis& vis, uint32_t instance, const float rootMotion[6],
               ZhqMatrixRow& out)
{
    (void)worker;
    if (instance >= kUnitMemberVisInstances || instance >= vis.instanceCount || !vis.active[instance])
        return false;
    ZhqVector3& position = vis.positions[instance];
    ZhqVector3& angles = vis.angles[instance];
    const float scale = vis.scales[instance];
    ZhqMatrixRow rotations = Rotations(angles);
    bool moved = false;
    // A root motion that is not finite counts as none.
    if (rootMotion != nullptr && Finite(rootMotion, 6))
    {
        // The first three values are a rotation axis whose length is the angle in radians, the
        // last three a step. Both are weighed together: a lone step of 0.05 has the squared length
        // 0.0025 and is ignored, while one of 0.1 gives 0.01 and counts.
        const ZhqVector3 axis{rootMotion[0], rootMotion[1], rootMotion[2]};
        const ZhqVector3 step{rootMotion[3], rootMotion[4], rootMotion[5]};
        if (LengthSquared(axis) + LengthSquared(step) > kMinRootMotion)
        {
            ZhqMatrixRow motion = ZhqMatrixRow::Identity();
            const float angle = std::sqrt(LengthSquared(axis));
            // A pure step has no axis, and dividing by its zero length must be avoided; the motion
            // then keeps its identity rotation.
            if (angle > 0.0f)
                ZhqMatrixRow::RotationAxis(motion, axis * (1.0f / angle), angle);
            motion.mRow3 = {step.x, step.y, step.z, 1.0f};
            // The motion stands on the left, so it happens in the instance's own frame and is then
            // turned by its angles. At a heading of 90 degrees and scale 2, a step of (1,0,0)
            // becomes a delta of (0,2,0).
            const ZhqMatrixRow moving = motion * rotations;
            const ZhqVector3 delta = Translation(moving) * scale;
            const float x = moving.mRow0.x, y = moving.mRow0.y;
            const float length = std::sqrt(x * x + y * y);
            float heading = 0.0f;
            if (length > kMinRootMotion)
            {
                // The heading is read off the turned x axis. acos yields only 0 to pi, so the sign
                // comes from y: an axis of (0,-1) gives -90 degrees. The clamp keeps a rounding
                // error just above 1 from making acos return no number. An axis pointing almost
                // straight up or down leaves the heading at 0.
                heading = std::acos(std::clamp(x / length, -1.0f, 1.0f));
                if (y < 0.0f)
                    heading = -heading;
            }
            // Instance angles or scales that are no numbers would carry into the member record.
            const float result[4] = {delta.x, delta.y, delta.z, heading};
            if (Finite(result, 4))
            {
                rotations = moving;
                position = position + delta;
                angles.z = heading;
                angles.x = 0.0f;
                moved = true;
            }
        }
    }
    ZhqMatrixRow scaling;
    ZhqMatrixRow::UniformScaling(scaling, scale);
    out = scaling * rotations;
    out.mRow3.x += position.x;
    out.mRow3.y += position.y;
    out.mRow3.z += position.z;
    RecomputeSphere(vis);

    // The instance index is also the member index, so the member record follows what the animation
    // did to position and angles. Without motion there is nothing to write back.
    UnitCallbackContext* context = Published();
    if (!moved || context == nullptr)
        return moved;
    if (UnitVisualRecord* visual = context->FindByVis(&vis); visual != nullptr && instance < visual->members.size())
    {
        visual->members[instance].position = position;
        visual->members[instance].orientation = angles;
    }
    return moved;
}

void OnPlayEffect(uint32_t worker, const void* vis, void*, const UnitTriggerData& data)
{
    const RaisedTrigger raised = FindRaised(vis, data);
    if (raised.trigger == nullptr || raised.context->effects == nullptr)
        return;
    (void)worker;
    // Only the trigger's position is taken over; its turn and scale are dropped. The matrix is
    // passed as a pointer to its first float.
    ZhqMatrixRow at = ZhqMatrixRow::Identity();
    at.mRow3 = raised.trigger->transform.mRow3;
    raised.context->effects->PlayVFXOnce(Graphics::VFXKey(raised.visual->id, data.instanceIndex, 0, 0),
                                         raised.trigger->effectHash, &at.mRow0.x, 1.0f,
                                         (raised.trigger->flags & 1) != 0);
}

void OnPlaySecondaryEffect(uint32_t, const void*, void*, const UnitTriggerData&)
{
    // The second effect table is not part of the effect system: nothing plays.
}

void OnSound(uint32_t worker, const void* vis, void*, const UnitTriggerData& data)
{
    QueueTriggerRecord(worker, vis, data, false);
}

// The event goes two ways: the queued record reaches the handler at the next replay, while the
// forward to the models happens at once on this worker, even if no cache took the record.
void OnAnimationEvent(uint32_t worker, const void* vis, void*, const UnitTriggerData& data)
{
    const RaisedTrigger raised = FindRaised(vis, data);
    if (raised.trigger == nullptr)
        return;
    QueueTriggerRecord(worker, vis, data, true);
    if (raised.context->models != nullptr)
        raised.context->models->ForwardAnimationEvent(worker, vis, data);
}

void OnLinkedEvent(uint32_t worker, const void* vis, void* extra, const UnitTriggerData& data)
{
    const RaisedTrigger raised = FindRaised(vis, data);
    if (raised.trigger == nullptr)
        return;
    UnitInstructionCache* cache = CacheOf(*raised.context, worker);
    if (cache == nullptr)
        return;
    UnitLinkedEventRecord record;
    FillCommon(record, raised, data, worker, raised.context->linkedEventHandler);
    // The short index keeps just the low 16 bits; the full one is in the common fields set by
    // FillCommon.
    record.instanceIndex16 = static_cast<uint16_t>(data.instanceIndex);
    record.linkedId = raised.trigger->linkedId;
    record.linkedIndex = raised.trigger->linkedIndex;
    // Both pointers are stored as they are, so what they point to has to live until the record is
    // replayed.
    record.modelInstance = vis;
    record.extra = extra;
    cache->Append(record.header);
}

void OnWeaponImpact(uint32_t worker, const void* vis, void*, const UnitTriggerData& data)
{
    const RaisedTrigger raised = FindRaised(vis, data);
    if (raised.trigger == nullptr || raised.context->effects == nullptr ||
        data.instanceIndex >= raised.visual->members.size())
        return;
    // The instance that raised the trigger is the shooting member, and its record names the target
    // unit and member. A negative target member index means there is none, and then no impact
    // plays.
    const UnitMemberVisual& shooter = raised.visual->members[data.instanceIndex];
    const UnitVisualRecord* target = raised.context->FindById(shooter.targetUnitId);
    if (target == nullptr || target->modelVis == nullptr || shooter.targetMemberIndex < 0 ||
        static_cast<size_t>(shooter.targetMemberIndex) >= target->members.size())
        return;
    const UnitMemberVisual& member = target->members[static_cast<size_t>(shooter.targetMemberIndex)];
    const UnitMemberType* type = nullptr;
    if (target->type != nullptr && member.group >= 0 &&
        static_cast<uint32_t>(member.group) < target->type->memberEntryCount)
        type = target->type->memberTypes[member.group];

    const UnitTimelineTrigger& trigger = *raised.trigger;
    ZhqMatrixRow placed = trigger.transform;
    uint32_t hash = 0;
    // The mode decides both the material hash and the place. Mode 1 keeps the trigger's transform
    // and uses the target type's weapon impact; mode 2 asks for the ground material under the
    // trigger but places the effect at the target member; mode 3 uses the type's material at a hit
    // location. Other modes keep the transform with hash 0.
    switch (trigger.impactMode)
    {
    case 1:
        hash = type != nullptr ? type->weaponImpact : 0;
        break;
    case 2:
        hash = raised.context->terrainMaterial != nullptr
                   ? raised.context->terrainMaterial(trigger.transform.mRow3.x, trigger.transform.mRow3.y)
                   : 0;
        placed = PlacedImpact(trigger.transform, member.position);
        break;
    case 3:
    {
        ZhqVector3 at = member.position;
        if (type != nullptr)
        {
            hash = type->materialType;
            // Both ways of picking are used as an offset from the member, hence the addition to
            // its position. Without a member type the effect stays at the member's position with
            // hash 0.
            at = at + (raised.context->pickHitPoint != nullptr
                           ? raised.context->pickHitPoint(*target, static_cast<uint32_t>(shooter.targetMemberIndex),
                                                          Translation(trigger.transform))
                           : PickHitPoint(*type, member.position, Translation(trigger.transform)));
        }
        placed = PlacedImpact(trigger.transform, at);
        break;
    }
    default:
        break;
    }
    (void)worker;
    raised.context->effects->PlayImpactVFXOnce(Graphics::VFXKey(target->id, trigger.flags, 0, 0), trigger.effectHash,
                                               &placed.mRow0.x, Platform::HashStringConstexpr("MaterialVFX"), hash,
                                               1.0f, false);
}

namespace
{
// Entry 0 is the body, which SetupMemberModel posts itself, so both loops start at 1. The records
// are requested by exact count beforehand; both loops must skip the same incomplete entries, or
// the second would write past the end of the records.
void PostAttachments(uint32_t worker, const void* vis, const std::vector<UnitAttachmentInstance>& attachments,
                     uint32_t member, UnitMemberModelPosts& models)
{
    uint32_t count = 0;
    for (size_t i = 1; i < attachments.size(); ++i)
        count += attachments[i].model != nullptr && attachments[i].modelData != nullptr ? 1u : 0u;
    if (count == 0)
        return;
    UnitMemberModelPosts::Attachment* records = models.AddAttachments(worker, vis, count, kUnitSystemSource, 3003);
    if (records == nullptr)
        return;
    uint32_t ordinal = 0;
    for (size_t i = 1; i < attachments.size(); ++i)
    {
        const UnitAttachmentInstance& entry = attachments[i];
        if (entry.model == nullptr || entry.modelData == nullptr)
            continue;
        UnitMemberModelPosts::Attachment& record = records[ordinal++];
        const bool root = entry.pointHash == kRootPointHash;
        record.parent = -1;
        // The ordinal has already been raised, so ids count from 1 in the upper 16 bits with the
        // member in the lower ones. The first attachment of member 2 gets 2 + 65,536 = 65,538. A
        // member index of 65,536 or more would spill into the ordinal.
        record.id = member | ordinal << 16;
        record.model = entry.model;
        record.modelData = entry.modelData;
        record.parentGroup = member | entry.parentIndex << 16;
        record.pointHash = root ? 0 : entry.pointHash;
        // An attachment on the root point has its point hash cleared and is told apart by its
        // flags: 5, or 17 if its model data does not attach itself. Other points get 1.
        record.flags = root ? 5u : 1u;
        if (root && !entry.modelDataAttaches)
            record.flags += 12u;
    }
}
} // namespace

// The body's model is set before the attachments are added to the instance. A body without a model
// does not stop the attachments, and hit points are built only if the body has model data and a
// published context offers the function.
void SetupMemberModel(uint32_t worker, const void* vis, UnitVisualRecord* unit,
                      const std::vector<UnitAttachmentInstance>& attachments, uint32_t member,
                      UnitMemberModelPosts& models)
{
    if (attachments.empty())
        return;
    const UnitAttachmentInstance& body = attachments.front();
    if (body.model != nullptr)
        models.SetInstanceModel(worker, vis, body.model, member, -1, kUnitSystemSource, 2973);
    PostAttachments(worker, vis, attachments, member, models);
    UnitCallbackContext* context = Published();
    if (body.modelData != nullptr && unit != nullptr && context != nullptr && context->buildHitPoints != nullptr)
        context->buildHitPoints(*unit, member, body.modelData);
}
} // namespace UnitModelCallbacks
