/*
 * Forwards the registry's requests about units and their members to the callback tables of the
 * unit visuals. Attaching a table makes one Bridge, binds a delegate for every filled slot in the
 * slot list and registers the set; detaching unregisters it and frees the Bridge. A bound delegate
 * carries the table itself as its object, so the forwarding functions cast it back, fetch the
 * typed function and context of their slot, and convert arguments and results between the two
 * sides. The slot number written in a forwarding function must agree with the one in
 * SimUnitHandlerSlots.def, because Bind tests the listed slot while the function calls its own.
 */
#include "App/Simulation/UnitVisualHandlerBridge.h"

#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSeam.h"
#include "App/Simulation/SimUnitSystem.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace AppSimulation
{
namespace
{
struct Bridge
{
    // Not owned; it also serves as the key by which attach and detach find the bridge.
    const UnitVisualCallbacks* table = nullptr;
    // Registered and unregistered by address, so it must stay in one place; holding each Bridge by
    // unique_ptr keeps that address fixed while the vector grows.
    SimUnitHandlers handlers;
};

// Function-local: a global with a destructor would be built in link order.
std::vector<std::unique_ptr<Bridge>>& Bridges()
{
    static std::vector<std::unique_ptr<Bridge>> bridges;
    return bridges;
}

// Undoes the const_cast made in Bind, so the forwarding functions only see a const table.
const UnitVisualCallbacks& TableOf(void* object)
{
    return *static_cast<const UnitVisualCallbacks*>(object);
}

// The caller has to name the right function type for the slot. The type alone does not identify a
// slot: 11 and 12 share ChangeAttachment. Empty slots are not tested here because Bind leaves
// their delegates unset.
template <class Fn> Fn Slot(const UnitVisualCallbacks& table, uint32_t slot)
{
    return table.Get<Fn>(slot);
}

using V = UnitVisualCallbacks;

// When the table answers false, out is left untouched.
bool MemberMovement(void* object, uint64_t key, int32_t member, SimMemberMovement* out)
{
    const V& table = TableOf(object);
    UnitMovementType type;
    if (!Slot<V::MovementParameters>(table, 0)(table.Context(0), key, member, type))
        return false;
    out->AccelTime = type.easeIn;
    out->DecelTime = type.easeOut;
    out->TimePerPlot = type.totalTime;
    out->MemberDelay = type.memberDelay;
    out->RowDelay = type.rowDelay;
    out->TurnRate = type.roll;
    out->FlightHeight = type.flyingHeight;
    out->Subdivisions = type.subdivisions;
    // Nothing in UnitMovementType is read for this, so it is set explicitly rather than left as
    // the registry passed it in.
    out->UseClimbProfile = false;
    return true;
}

// The visuals lay their members' paths out from the unit's own path; the seam's calls during
// the layout fill the started path's member paths.
void PathStarted(void* object, uint32_t worker, uint64_t key, SimUnit*, SimPath* path)
{
    // This has to come first, as front() below needs at least one member.
    if (path == nullptr || path->Members.empty())
        return;
    const V& table = TableOf(object);
    UnitCombatRecord record;
    UnitCombatPath own;
    // The first member's points stand for the unit's own path; the other members' points are not
    // read.
    const Spline& points = path->Members.front().Points;
    own.points.assign(points.GetPoints(), points.GetPoints() + points.GetCount());
    own.length = PolylineLength(points);
    record.paths.push_back(std::move(own));
    // The path is made known to the seam before the callback and withdrawn right after it. The
    // record is local and ends with this function, so the layout reaches the path only through the
    // seam's calls in between.
    SetPathBeingPlaced(key, worker, path);
    Slot<V::PlaceCombatFormation>(table, 1)(table.Context(1), worker, key, record);
    SetPathBeingPlaced(0, 0, nullptr);
}

void AnimationState(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, const char* state)
{
    const V& table = TableOf(object);
    Slot<V::PlayAnimation>(table, 2)(table.Context(2), worker, key, member, state);
}

void MemberPosition2D(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, float x, float y)
{
    const V& table = TableOf(object);
    Slot<V::SetPosition>(table, 3)(table.Context(3), worker, key, member, ZhqVector2{x, y});
}

void MemberPosition(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, const ZhqVector3* p)
{
    const V& table = TableOf(object);
    Slot<V::SetPoint>(table, 4)(table.Context(4), worker, key, member, *p);
}

void MemberHeading(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, float heading)
{
    const V& table = TableOf(object);
    Slot<V::SetHeading>(table, 5)(table.Context(5), worker, key, member, heading);
}

// Slot 6 takes no worker index, so it is dropped here, as in the other functions that leave the
// parameter unnamed.
void MemberPitchRoll(void* object, uint32_t, uint64_t key, SimUnit*, int32_t member, float pitch, float roll)
{
    const V& table = TableOf(object);
    Slot<V::SetPitchRoll>(table, 6)(table.Context(6), key, member, pitch, roll);
}

void MemberDamage(void* object, uint32_t, uint64_t key, SimUnit*, int32_t member, int32_t damage)
{
    const V& table = TableOf(object);
    Slot<V::SetMemberState>(table, 7)(table.Context(7), key, member, damage);
}

bool MemberState(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, SimMemberState* out)
{
    const V& table = TableOf(object);
    UnitMemberQuery query;
    const bool answered = Slot<V::QueryMember>(table, 8)(table.Context(8), worker, key, member, query);
    // Written before the answer is tested, so the damage state is set even when the function
    // returns false; the remaining fields are filled only on true.
    out->DamageState = query.state;
    if (!answered)
        return false;
    out->AnimState = query.animation;
    out->Duration = query.animationTimes[0];
    out->Elapsed = query.animationTimes[1];
    out->X = query.position.x;
    out->Y = query.position.y;
    out->Z = query.position.z;
    out->Heading = query.heading;
    out->Pitch = query.pitch;
    out->Roll = query.roll;
    out->MemberTypeHash = query.memberTypeHash;
    out->ArtHashes[0] = query.weaponImpactHash;
    out->ArtHashes[1] = query.materialTypeHash;
    out->UnitTypeHash = query.artTypeHash;
    // A negative slot wraps in this cast: -1 would arrive as 4294967295.
    out->Reserved = static_cast<uint32_t>(query.formationSlot);
    return true;
}

// The visuals describe an attachment as "asset tint:colour"; the tint part names the colour.
bool MemberArtState(void* object, uint32_t, uint64_t key, SimUnit*, int32_t member, SimMemberArtState* out)
{
    const V& table = TableOf(object);
    UnitMemberDescription description;
    if (!Slot<V::DescribeMember>(table, 9)(table.Context(9), key, member, description))
        return false;
    out->UnitType = description.artType;
    out->Type = description.memberType;
    out->Culture = description.culture;
    out->Variation = description.variation;
    // The caller may pass in a used object; without this the attachments would pile up behind the
    // old ones.
    out->Attachments.clear();
    for (const std::string& line : description.attachments)
    {
        SimMemberAttachment attachment;
        // Splits at the first blank only: "shield tint:red" gives the name "shield" and the rest
        // "tint:red". Without a blank, find returns npos, substr takes the whole line as the name,
        // and TintColor keeps its default.
        const size_t blank = line.find(' ');
        attachment.Name = line.substr(0, blank);
        if (blank != std::string::npos)
            attachment.TintColor = line.substr(blank + 1);
        out->Attachments.push_back(std::move(attachment));
    }
    return true;
}

void ChangeArtVariation(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, int32_t variation)
{
    const V& table = TableOf(object);
    Slot<V::ChangeVariation>(table, 10)(table.Context(10), worker, key, member, variation);
}

void ChangeArtAttachment(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, int32_t k,
                         int32_t value)
{
    const V& table = TableOf(object);
    Slot<V::ChangeAttachment>(table, 11)(table.Context(11), worker, key, member, k, value);
}

void ChangeAttachmentTint(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t member, int32_t k,
                          int32_t tint)
{
    const V& table = TableOf(object);
    Slot<V::ChangeAttachment>(table, 12)(table.Context(12), worker, key, member, k, tint);
}

uint32_t MemberCount(void* object, uint32_t, uint64_t key, SimUnit*)
{
    const V& table = TableOf(object);
    // A negative count becomes 0; cast directly, -1 would turn into 4294967295 members.
    const int32_t count = Slot<V::MemberCount>(table, 13)(table.Context(13), key);
    return static_cast<uint32_t>(std::max(count, 0));
}

void Formation(void* object, uint32_t worker, uint64_t key, SimUnit*, int32_t value)
{
    const V& table = TableOf(object);
    Slot<V::FormationState>(table, 14)(table.Context(14), worker, key, value);
}

void Activity(void* object, uint32_t worker, uint64_t key, SimUnit*, uint32_t activity)
{
    const V& table = TableOf(object);
    Slot<V::Activity>(table, 15)(table.Context(15), worker, key, activity);
}

// With null offsets the slot is still called, but gets a null list. Otherwise the old contents are
// replaced, and an empty answer leaves the list empty.
void FormationOffsets(void* object, uint32_t worker, uint64_t key, uint8_t faceAbout, int32_t flag,
                      std::vector<SimFormationOffset>* offsets)
{
    const V& table = TableOf(object);
    std::vector<ZhqVector3> points;
    Slot<V::AssignSlots>(table, 16)(table.Context(16), worker, key, faceAbout != 0, flag != 0,
                                    offsets != nullptr ? &points : nullptr);
    if (offsets != nullptr)
    {
        offsets->clear();
        for (const ZhqVector3& p : points)
            offsets->push_back({p.x, p.y, p.z});
    }
}

void MemberTarget(void* object, uint32_t, uint64_t key, int32_t member, uint64_t target, int32_t value)
{
    const V& table = TableOf(object);
    Slot<V::MemberTarget>(table, 17)(table.Context(17), key, member, target, value);
}

// The signed casts match the slot's parameter types and keep the bits; the new unit's id is passed
// back as it comes.
uint64_t CreateUnit(void* object, uint32_t worker, uint64_t key, uint64_t plot, uint32_t art, uint32_t word,
                    uint32_t culture, uint32_t word2, uint32_t word3)
{
    const V& table = TableOf(object);
    return Slot<V::SpawnCopy>(table, 18)(table.Context(18), worker, key, plot, art, static_cast<int32_t>(word), culture,
                                         word2, static_cast<int32_t>(word3));
}

void UnitDestroyed(void* object, uint32_t worker, uint64_t key)
{
    const V& table = TableOf(object);
    Slot<V::RemoveVisual>(table, 19)(table.Context(19), worker, key);
}

void UnitState(void* object, uint32_t worker, uint64_t key, SimUnit*, uint32_t state)
{
    const V& table = TableOf(object);
    Slot<V::FormationClass>(table, 20)(table.Context(20), worker, key, state);
}

// The point is delivered twice, through out and as the return value. Both out and shooter are
// dereferenced, so neither may be null.
ZhqVector3 MemberHitOffset(void* object, ZhqVector3* out, uint32_t, uint64_t key, int32_t member,
                           const ZhqVector3* shooter)
{
    const V& table = TableOf(object);
    *out = Slot<V::HitPoint>(table, 21)(table.Context(21), key, member, *shooter);
    return *out;
}

// Two results: the returned height is the slot's own return value, while out is handed on to the
// slot and must not be null.
float GroundHeight(void* object, uint32_t, float x, float y, float* out)
{
    const V& table = TableOf(object);
    const float height = Slot<V::GroundHeight>(table, 22)(table.Context(22), ZhqVector2{x, y}, *out);
    return height;
}

bool PointVisible(void* object, uint32_t, const ZhqVector3* p)
{
    const V& table = TableOf(object);
    return Slot<V::PointInView>(table, 23)(table.Context(23), *p);
}

// Sets the delegate only when the visuals fill the slot, so an empty slot stays absent.
template <class Delegate>
void Bind(Delegate& delegate, const UnitVisualCallbacks& table, uint32_t slot, typename Delegate::Function function)
{
    // Tested once, at attach: a slot filled later stays unbound until the table is detached and
    // attached again.
    if (table.slots[slot].function == nullptr)
        return;
    delegate.object = const_cast<UnitVisualCallbacks*>(&table);
    delegate.function = function;
}
} // namespace

void AttachUnitVisuals(const UnitVisualCallbacks* table)
{
    std::vector<std::unique_ptr<Bridge>>& bridges = Bridges();
    // Null is tested first because the binding below dereferences the table. The search keeps at
    // most one handler set per table.
    if (table == nullptr ||
        std::any_of(bridges.begin(), bridges.end(), [table](const auto& bridge) { return bridge->table == table; }))
        return;
    auto bridge = std::make_unique<Bridge>();
    bridge->table = table;
    SimUnitHandlers& handlers = bridge->handlers;
// Each line of the slot list expands to one Bind call, so a forwarding function must bear the name
// of its member in SimUnitHandlers. A line with slot 13 and name MemberCount, say, becomes
// Bind(handlers.MemberCount, *table, 13, &MemberCount). The result and argument types are ignored
// here.
#define SIM_UNIT_SLOT(slot, name, result, ...) Bind(handlers.name, *table, slot, &name);
#include "App/Simulation/SimUnitHandlerSlots.def"
#undef SIM_UNIT_SLOT
    SimUnitSystem::AddHandlers(&bridge->handlers);
    bridges.push_back(std::move(bridge));
}

// Null matches no bridge, since attach never stores one, so it does nothing.
void DetachUnitVisuals(const UnitVisualCallbacks* table)
{
    std::vector<std::unique_ptr<Bridge>>& bridges = Bridges();
    std::erase_if(bridges, [table](const std::unique_ptr<Bridge>& bridge) {
        if (bridge->table != table)
            return false;
        // Must happen before true is returned: erasing destroys the Bridge and with it the handler
        // set the registry was given.
        SimUnitSystem::RemoveHandlers(&bridge->handlers);
        return true;
    });
}
} // namespace AppSimulation
