/*
 * Carries a unit's member placement, tints, animation, alpha and hide requests to its model vis,
 * and gives the vis system the callbacks that place and cull the member bodies. A Post function
 * writes a payload into a message; the matching Apply function later copies it into the vis's
 * UnitModelVisRecord, which MemberMatrix and ViewMaskOf read when the vis is placed and tested
 * against the views. Timeline triggers run the other way: UnitTrigger repacks a model system event
 * and calls the unit callback bound to its slot. Culled vises share one atomically published
 * pointer to the culling volumes.
 */
#include "Graphics/WorldView/Units/UnitModelMessages.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Units/UnitModelCallbacks.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{
constexpr const char* kSource = "Src/Graphics/WorldView/WorldView_UnitSystem";
// The source of the state requests and hides, so the journal can tell them from others.
constexpr const char* kAnimationSource = "Src/Graphics/WorldView/WorldView_UnitAnimation";
// These values are labels that the posts below stamp on their messages. DescribeMessage recognises
// a message by them, so the three must stay different from one another.
constexpr uint32_t kAnimationLine = 1204;
constexpr uint32_t kHideLine = 1260;
constexpr uint32_t kAlphaLine = 1290;
// Trivially copyable implies a trivial destructor. A std::vector or std::string member in the
// record would stop the build here instead of leaking when the record's memory is dropped.
static_assert(std::is_trivially_copyable_v<UnitModelVisRecord>, "vis records are freed without a destructor");

// The release store pairs with the acquire load in CulledViews, so a thread that sees a new
// pointer also sees the volumes written before it was set. The pointer is not owned.
std::atomic<const CullingVolumeSet*> g_pCulling{nullptr};

const UnitModelVisRecord* RecordOf(const Graphics::ModelVis& vis)
{
    // The cast is unchecked: it holds only for vises made by CreateUnitVis, whose record is of
    // this type. Callers handle a null record.
    return static_cast<const UnitModelVisRecord*>(vis.record);
}

// Bodies are roots: their id's low half is the member; attachments follow their parents.
void PlaceMember(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float worldMatrix[16])
{
    // An id of 0x00020003 gives member 3. Without a record the matrix stays as the caller passed
    // it.
    if (const UnitModelVisRecord* record = RecordOf(vis))
        UnitModelMessages::MemberMatrix(*record, id & 0xFFFFu, worldMatrix);
}

uint32_t CulledViews(const Graphics::ModelVis& vis, const RenderView&)
{
    const UnitModelVisRecord* record = RecordOf(vis);
    // A vis without a record is in no view. The RenderView is not needed, as the mask answers for
    // all views at once.
    return record != nullptr ? UnitModelMessages::ViewMaskOf(*record, g_pCulling.load(std::memory_order_acquire)) : 0u;
}

uint32_t PreviewViews(const Graphics::ModelVis& vis, const RenderView&)
{
    // Passing null volumes skips the sphere test, so only state 1 keeps a preview vis out of the
    // views.
    const UnitModelVisRecord* record = RecordOf(vis);
    return record != nullptr ? UnitModelMessages::ViewMaskOf(*record, nullptr) : 0u;
}

// A model's timeline trigger as the unit callbacks read it: raised by the member whose body
// (or attachment) carries it, named by the record's name hash, with the instance's matrix.
// Effects stay off while the world's effects are suppressed; sounds and events do not.
template <UnitModelCallbacks::TriggerCallback Callback, bool kEffect>
void UnitTrigger(uint32_t worker, Graphics::ModelVis& vis, void* owner, Graphics::ModelVisSystem&,
                 const Graphics::ModelTriggerEvent& event)
{
    if (event.record == nullptr || (kEffect && event.suppressed))
        return;
    const Graphics::ModelTriggerRecord& record = event.Record();
    UnitTimelineTrigger trigger;
    trigger.id = record.nameHash;
    // The record has one name, so its hash serves both as the trigger's id and as its effect hash.
    trigger.effectHash = record.nameHash;
    trigger.value = record.value;
    trigger.flags = record.boneKey;
    // An instance key of -1 means no target. linkedIndex then becomes 0xFFFFFFFF, so hasTarget is
    // what tells whether it means anything.
    trigger.hasTarget = record.instanceKey != -1;
    trigger.linkedId = record.slotValue;
    trigger.linkedIndex = static_cast<uint32_t>(record.instanceKey);
    // An event without a matrix leaves hasTransform false, and the trigger's matrix is then not
    // filled from the event.
    if (event.transform != nullptr)
    {
        static_assert(sizeof(ZhqMatrixRow) == 16 * sizeof(float), "a trigger matrix is 16 floats");
        std::memcpy(&trigger.transform, event.transform, sizeof trigger.transform);
        trigger.hasTransform = true;
    }
    // The trigger and this data live on the stack of this call, so a callback that queues work has
    // to copy what it needs before it returns.
    UnitTriggerData data;
    data.instanceIndex = event.owner & 0xFFFFu;
    data.triggerCount = 1;
    data.triggerIndex = 0;
    data.triggers = &trigger;
    Callback(worker, vis.handle, owner, data);
}

// Entries 1 to 6 of the unit model vis type; entry 0 keeps the model system's.
void SetUnitTriggers(Graphics::ModelVisDefinition& d)
{
    // The slots that pass true (1, 5 and 6) fall silent while effects are suppressed; 2, 3 and 4
    // are still raised.
    d.triggers[1] = &UnitTrigger<&UnitModelCallbacks::OnPlayEffect, true>;
    d.triggers[2] = &UnitTrigger<&UnitModelCallbacks::OnSound, false>;
    d.triggers[3] = &UnitTrigger<&UnitModelCallbacks::OnLinkedEvent, false>;
    d.triggers[4] = &UnitTrigger<&UnitModelCallbacks::OnAnimationEvent, false>;
    d.triggers[5] = &UnitTrigger<&UnitModelCallbacks::OnWeaponImpact, true>;
    d.triggers[6] = &UnitTrigger<&UnitModelCallbacks::OnPlaySecondaryEffect, true>;
}

// Every member's draws carry its instance's placement, which the software device's model path
// draws them by.
Graphics::ModelVisDefinition MemberDefinition(uint32_t (*viewMask)(const Graphics::ModelVis&, const RenderView&))
{
    // Starting from the defaults leaves each entry not set here, trigger 0 among them, with the
    // model system's behaviour.
    Graphics::ModelVisDefinition d = Graphics::ModelVisDefinition::Default();
    d.transform = &PlaceMember;
    d.viewMask = viewMask;
    d.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
    SetUnitTriggers(d);
    return d;
}

const Graphics::ModelVisDefinition& UnitVisDefinition(bool culled)
{
    // Built once on first use, which the language makes thread-safe, and kept until the program
    // ends, so the address given to CreateVis outlives the vises. The order matters: index 0 is
    // the preview definition, index 1 the culled one.
    static const Graphics::ModelVisDefinition kDefinitions[2] = {MemberDefinition(&PreviewViews),
                                                                 MemberDefinition(&CulledViews)};
    return kDefinitions[culled ? 1 : 0];
}

// Leads the tint payload. The colours follow it directly, three floats each, member by member.
struct TintsHeader
{
    uint32_t memberCount;
    uint32_t attachmentsPerMember;
};

void InitRecord(void*, uint32_t, void* record, const void* unitId, uint32_t)
{
    // Construction in place runs the member initialisers, so a new vis starts in state 1 with no
    // members and is in no view until an instance update is applied.
    auto* vis = new (record) UnitModelVisRecord();
    std::memcpy(&vis->unitId, unitId, sizeof vis->unitId);
}

// The receiving side: copy the members and recompute the bounding sphere.
void ApplyInstanceUpdate(uint32_t, void* target, void* payload)
{
    auto& vis = *static_cast<UnitModelVisRecord*>(target);
    UnitInstanceUpdate update;
    // The payload is raw message memory; copying it into a local avoids relying on its alignment
    // or on an object living there.
    std::memcpy(&update, payload, sizeof update);
    // The record's arrays hold 16 members, so a larger count is cut. Slots past the count keep
    // their older values, which MemberMatrix does not read.
    const uint32_t count = std::min<uint32_t>(update.memberCount, 16);
    vis.memberCount = count;
    vis.state = update.state;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            vis.positions[i][k] = update.memberPositions[i][k];
            vis.orientations[i][k] = update.memberOrientations[i][k];
            centre[k] += update.memberPositions[i][k];
        }
        vis.scales[i] = update.memberScales[i];
    }
    float radius = 0.0f;
    // The count test avoids dividing by zero: with no members the sphere is a point at the origin.
    for (int k = 0; k < 3 && count > 0; ++k)
        centre[k] /= static_cast<float>(count);
    // The radius reaches the farthest member position from the average. Members at x = 0 and x =
    // 10 give centre 5 and radius 5; a single member gives radius 0, so its body's extent is
    // covered only by the margin that ViewMaskOf adds.
    for (uint32_t i = 0; i < count; ++i)
    {
        const float dx = vis.positions[i][0] - centre[0], dy = vis.positions[i][1] - centre[1],
                    dz = vis.positions[i][2] - centre[2];
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    vis.sphere[0] = centre[0];
    vis.sphere[1] = centre[1];
    vis.sphere[2] = centre[2];
    vis.sphere[3] = radius;
}

void ApplyAttachmentTints(uint32_t, void* target, void* payload, uint32_t size, const Graphics::VisSourceLocation*)
{
    auto& vis = *static_cast<UnitModelVisRecord*>(target);
    TintsHeader header;
    if (size < sizeof header)
        return;
    std::memcpy(&header, payload, sizeof header);
    const uint32_t members = std::min<uint32_t>(header.memberCount, 16);
    const uint32_t kept = std::min(header.attachmentsPerMember, kUnitVisMaxTintedAttachments);
    const auto* colours = reinterpret_cast<const float*>(static_cast<const char*>(payload) + sizeof header);
    // Counts whole colours in the payload: 36 bytes after the header hold three, and a partial
    // colour at the end is ignored.
    const size_t available = (size - sizeof header) / (3 * sizeof(float));
    // The sender's count is kept beside the number of tints stored, so a reader can tell that an
    // attachment past the limit has no tint here.
    vis.attachmentsPerMember = header.attachmentsPerMember;
    vis.tintedAttachments = kept;
    for (uint32_t m = 0; m < members; ++m)
        for (uint32_t a = 0; a < kept; ++a)
        {
            // The stride is the sender's count, not the kept one. With 10 attachments per member
            // and 8 kept, member 1 starts at slot 10, and slots 8 and 9 are skipped.
            const size_t slot = size_t(m) * header.attachmentsPerMember + a;
            // Slots only rise through these loops, so the first one past the payload ends the
            // copy; the remaining tints keep their earlier values.
            if (slot >= available)
                return;
            std::memcpy(vis.tints[m][a], colours + slot * 3, 3 * sizeof(float));
        }
}
} // namespace

namespace UnitModelMessages
{
Graphics::VisRef CreateUnitVis(Graphics::ModelVisSystem& system, uint32_t worker, uint64_t unitId, bool culled)
{
    // The size and InitRecord belong together: one reserves the room in which the other constructs
    // the record.
    return system.CreateVis(worker, sizeof(UnitModelVisRecord), &unitId, {nullptr, &InitRecord},
                            &UnitVisDefinition(culled));
}

void SetCullingVolumes(const CullingVolumeSet* volumes)
{
    g_pCulling.store(volumes, std::memory_order_release);
}

uint32_t ViewMaskOf(const UnitModelVisRecord& record, const CullingVolumeSet* volumes)
{
    // Tested before the volumes, so a unit with no visible member stays out of every view even
    // when nothing is culled.
    if (record.state == 1)
        return 0u;
    if (volumes == nullptr)
        return ~0u;
    const ZhqVector3 centre{record.sphere[0], record.sphere[1], record.sphere[2]};
    // The margin makes room for bodies, which reach beyond the member positions the sphere is
    // built from: a radius of 5 is tested as 37.
    const uint32_t mask = volumes->TestSphere(centre, record.sphere[3] + kUnitVisCullMargin);
    // The condition binds as (mask == 0 and state == 2). A sphere that reaches no view gives all
    // bits in state 2 and stays 0 in state 0.
    return mask == 0 && record.state == 2 ? ~0u : mask;
}

void MemberMatrix(const UnitModelVisRecord& record, uint32_t member, float out[16])
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    if (member < std::min<uint32_t>(record.memberCount, 16))
    {
        const float* angles = record.orientations[member];
        ZhqMatrixRow scale, x, y, z;
        ZhqMatrixRow::UniformScaling(scale, record.scales[member]);
        ZhqMatrixRow::RotationX(x, angles[0]);
        ZhqMatrixRow::RotationY(y, angles[1]);
        ZhqMatrixRow::RotationZ(z, angles[2]);
        // Points are row vectors, so the leftmost factor acts first: scale, then the turns about
        // x, y and z. Changing the order changes the pose.
        m = scale * x * y * z;
        // Added to the last row after the product, so the position is neither scaled nor turned.
        // With scale 2, no rotation and position (10, 0, 0), the point (1, 0, 0) lands at (12, 0,
        // 0).
        m.mRow3.x += record.positions[member][0];
        m.mRow3.y += record.positions[member][1];
        m.mRow3.z += record.positions[member][2];
    }
    static_assert(sizeof(ZhqMatrixRow) == 16 * sizeof(float), "a world matrix is 16 floats");
    std::memcpy(out, &m, sizeof m);
}

void DestroyUnitVis(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis)
{
    system.DestroyVis(worker, vis, {kSource, 1093, 0});
}

bool PostInstanceUpdate(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis,
                        const UnitInstanceUpdate& update)
{
    // This gives room inside the message, which is filled below. The record itself changes only
    // when ApplyInstanceUpdate runs; a null result means the post was refused and nothing was
    // sent.
    void* payload = system.PostToRecord(worker, vis, Graphics::MakeVisCallbacks(&ApplyInstanceUpdate), sizeof update,
                                        {kSource, 1167, 0});
    if (payload == nullptr)
        return false;
    std::memcpy(payload, &update, sizeof update);
    return true;
}

bool PostAttachmentTints(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t memberCount,
                         uint32_t attachmentsPerMember, const std::vector<float>& colours)
{
    // Computed in size_t and limited before it is narrowed to 32 bits. A full set of 16 members
    // with 8 tints each takes 8 + 16 * 8 * 12 = 1544 bytes.
    const size_t bytes = sizeof(TintsHeader) + colours.size() * sizeof(float);
    if (bytes > 65536)
        return false;
    void* payload = system.PostToRecord(worker, vis, Graphics::MakeVisCallbacks(&ApplyAttachmentTints),
                                        static_cast<uint32_t>(bytes), {kSource, 1218, 0});
    if (payload == nullptr)
        return false;
    // The counts are sent as given, even if the colours are fewer; ApplyAttachmentTints stops at
    // the end of the payload.
    const TintsHeader header{memberCount, attachmentsPerMember};
    std::memcpy(payload, &header, sizeof header);
    // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
    if (!colours.empty())
        std::memcpy(static_cast<char*>(payload) + sizeof header, colours.data(), colours.size() * sizeof(float));
    return true;
}

const UnitModelVisRecord* FindRecord(const Graphics::VisHandle* vis)
{
    return static_cast<const UnitModelVisRecord*>(Graphics::ModelVisSystem::FindRecord(vis));
}

void PostAnimationRequest(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t group,
                          const ZhqModelFramework::AnimationRequest& request)
{
    // A null vis makes this and the two functions below do nothing, so a caller gets no sign that
    // the request was dropped.
    if (vis != nullptr)
        system.RequestAnimation(worker, vis, group, request, 0, {kAnimationSource, kAnimationLine, 0});
}

void PostGroupAlpha(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t group,
                    float alpha)
{
    if (vis != nullptr)
        system.SetInstanceOpacity(worker, vis, group, alpha, {kAnimationSource, kAlphaLine, 0});
}

void HideMemberGroup(Graphics::ModelVisSystem& system, uint32_t worker, Graphics::VisRef vis, uint32_t group)
{
    if (vis != nullptr)
        system.RemoveInstance(worker, vis, group, {kAnimationSource, kHideLine, 0});
}

const char* DescribeMessage(const Graphics::VisMessage& message, uint32_t size, std::vector<double>& values)
{
    // The size is compared with payload sizes alone; the header before the payload does not count
    // towards it.
    const void* payload = reinterpret_cast<const char*>(&message) + Graphics::kVisMessageHeaderBytes;
    // The first three kinds go through the model system's own calls, so they are known by their
    // source label. The file is compared by address, not by text, which works because the posts
    // use this same constant.
    if (message.source.file == kAnimationSource && message.source.line == kAnimationLine &&
        size >= sizeof(uint32_t) + 28)
    {
        // The vis system's animation message: the group, then the request's first 28 bytes.
        uint32_t group = 0;
        ZhqModelFramework::AnimationRequest request;
        // Initialised first because the message fills only the leading 28 bytes of the request.
        request.Init(0, 0);
        std::memcpy(&group, payload, sizeof group);
        std::memcpy(&request, static_cast<const char*>(payload) + sizeof group, 28);
        values = {double(group), double(request.nTargetStateHash), double(request.nCurrentStateHash),
                  double(request.fChoice), double(request.nFlags)};
        return "UnitAnimation";
    }
    if (message.source.file == kAnimationSource && message.source.line == kHideLine && size >= sizeof(uint32_t))
    {
        uint32_t group = 0;
        std::memcpy(&group, payload, sizeof group);
        values = {double(group)};
        return "UnitHideGroup";
    }
    if (message.source.file == kAnimationSource && message.source.line == kAlphaLine && size >= 2 * sizeof(uint32_t))
    {
        uint32_t group = 0;
        float alpha = 0.0f;
        std::memcpy(&group, payload, sizeof group);
        std::memcpy(&alpha, static_cast<const char*>(payload) + sizeof group, sizeof alpha);
        values = {double(group), double(alpha)};
        return "UnitAlpha";
    }
    // The last two kinds carry an apply function defined here, which identifies them without a
    // label. A payload too short for its type is not decoded.
    if (message.apply == reinterpret_cast<Graphics::VisApplyFunction>(&ApplyInstanceUpdate) &&
        size >= sizeof(UnitInstanceUpdate))
    {
        UnitInstanceUpdate update;
        std::memcpy(&update, payload, sizeof update);
        values = {double(update.memberCount), update.position[0], update.position[1], update.heading,
                  double(update.state)};
        return "UnitInstanceUpdate";
    }
    if (message.apply == reinterpret_cast<Graphics::VisApplyFunction>(&ApplyAttachmentTints) &&
        size >= sizeof(TintsHeader))
    {
        TintsHeader header;
        std::memcpy(&header, payload, sizeof header);
        values = {double(header.memberCount), double(header.attachmentsPerMember)};
        return "UnitAttachmentTints";
    }
    // For a message that is not recognised, values keeps whatever the caller had in it.
    return nullptr;
}
} // namespace UnitModelMessages
