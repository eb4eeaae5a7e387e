/*
 * Keeps the table of units and passes requests about them and their members to the registered
 * handler sets. Operations on a unit first find its record through the key index; those that
 * change the unit itself write the record and then call the handlers, so a handler sees the new
 * values. Setters for members leave the record as it is and only forward. Queries differ in how
 * they treat several handler sets: some stop at the first answer, others let the last one decide.
 * The table and its index describe the same slots and have to change together.
 */
#include "App/Simulation/SimUnitSystem.h"

#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitIndex.h"

#include <algorithm>
#include <cmath>

namespace AppSimulation
{
namespace SimUnitSystem
{
namespace
{
// The table and the slot index of every unit in it. Callers look units up many times a frame
// (combat, the scripts, the events); a linear search of a few thousand records was twenty
// times a hash look-up, so the contiguous table keeps an index beside it. Function-local so
// that nothing is built before main.
struct UnitTable
{
    // Records stay packed without gaps, so a removal moves the last one; a slot number is no
    // lasting identity for a unit, its key is.
    std::vector<SimUnit> units;
    // Holds for each key the position of its record in units; a stale entry would make FindUnit
    // return another unit or read past the end.
    SimUnitIndex index;
};

UnitTable& Registry()
{
    static UnitTable table;
    return table;
}

std::vector<SimUnit>& Table()
{
    return Registry().units;
}

SimUnitIndex& Index()
{
    return Registry().index;
}

std::vector<const SimUnitHandlers*>& HandlerList()
{
    // The list does not own the sets: each has to outlive its registration, up to RemoveHandlers.
    static std::vector<const SimUnitHandlers*> handlers;
    return handlers;
}

bool Finite(float value)
{
    return std::isfinite(value);
}

bool Finite(const ZhqVector3& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

// Calls the slot of every handler set that has a function for it, in list order.
template <class Slot, class... Args> void CallEach(Slot SimUnitHandlers::*slot, Args... args)
{
    // The loop runs over the live list, which is why a handler must not change it: a push_back
    // could reallocate it in mid-loop. Results of the calls are dropped.
    for (const SimUnitHandlers* handlers : HandlerList())
        if ((handlers->*slot).Callable())
            (handlers->*slot)(args...);
}

// Forwards to the slot with the worker, the key and the record, when the unit is known.
template <class Slot, class... Args>
void Forward(Slot SimUnitHandlers::*slot, uint32_t worker, uint64_t unitKey, Args... args)
{
    // The record is looked up once and the same pointer goes to every set, so it has to stay in
    // its slot until the last one returns.
    if (SimUnit* unit = FindUnit(unitKey))
        CallEach(slot, worker, unitKey, unit, args...);
}
} // namespace

void AddHandlers(const SimUnitHandlers* handlers)
{
    std::vector<const SimUnitHandlers*>& list = HandlerList();
    // Null and repeated sets are ignored; a set listed twice would receive every request twice.
    if (handlers != nullptr && std::find(list.begin(), list.end(), handlers) == list.end())
        list.push_back(handlers);
}

void RemoveHandlers(const SimUnitHandlers* handlers)
{
    std::erase(HandlerList(), handlers);
}

std::span<const SimUnitHandlers* const> Handlers()
{
    // A view of the live list, good only until a set is added or removed.
    return HandlerList();
}

SimUnit* FindUnit(uint64_t unitKey)
{
    UnitTable& table = Registry();
    const uint32_t slot = table.index.Find(unitKey);
    return slot != SimUnitIndex::kNone ? &table.units[slot] : nullptr;
}

uint32_t UnitCount()
{
    return static_cast<uint32_t>(Table().size());
}

std::span<SimUnit> Units()
{
    return Table();
}

void AddUnit(uint32_t worker, uint64_t unitKey, uint64_t plotKey, uint32_t stateHash)
{
    (void)worker;
    // Adding a known key changes nothing: the first record keeps its position, paths and state.
    if (FindUnit(unitKey) != nullptr)
        return;
    std::vector<SimUnit>& table = Table();
    // Grows in steps of 16, 32, 64 and so on. With the room made here, emplace_back below does not
    // reallocate; this step is where pointers to other records become invalid.
    if (table.size() == table.capacity())
        table.reserve(std::max<size_t>(16, table.capacity() * 2));
    const ZhqVector3 centre = PlotToWorld(plotKey);
    // The size before the append is the slot the new record gets: with five records it is 5.
    Index().Set(unitKey, static_cast<uint32_t>(table.size()));
    SimUnit& unit = table.emplace_back();
    unit.UnitKey = unitKey;
    // A layout without finite values places the unit at the origin rather than nowhere.
    if (Finite(centre))
    {
        unit.X = centre.x;
        unit.Y = centre.y;
    }
    // The height starts at 0 whatever the layout gives, unlike in TeleportToPlot, which takes the
    // plot's z.
    unit.Z = 0.0f;
    unit.StateHash = stateHash;
}

void RemoveUnit(uint32_t worker, uint64_t unitKey)
{
    (void)worker;
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr)
        return;
    std::vector<SimUnit>& table = Table();
    // The paths go with the unit; the last record moves into the freed slot.
    SimUnitIndex& index = Index();
    // Read before the key is erased, since the look-up would fail afterwards.
    const uint32_t slot = index.Find(unitKey);
    index.Erase(unitKey);
    // The record holds only path ids. Overwriting it first would lose them and leave the paths in
    // the pool.
    unit->ClearPaths();
    // Removing A from A, B, C moves C into slot 0, points C's index entry there and drops the last
    // slot. For the last record itself the move is skipped: it would assign the record to itself
    // and put the erased key back into the index.
    if (unit != &table.back())
    {
        *unit = std::move(table.back());
        index.Set(unit->UnitKey, slot);
    }
    table.pop_back();
}

void DestroyUnit(uint32_t worker, uint64_t unitKey)
{
    if (FindUnit(unitKey) == nullptr)
        return;
    // Handlers are told while the record still exists, so they can still query the unit.
    // RemoveUnit on its own tells them nothing.
    CallEach(&SimUnitHandlers::UnitDestroyed, worker, unitKey);
    RemoveUnit(worker, unitKey);
}

uint64_t SpawnUnit(uint32_t worker, uint64_t requestedKey, uint64_t plotKey, uint32_t unitArtHash, uint32_t word,
                   uint32_t cultureHash, uint32_t word2, uint32_t word3)
{
    // Every creating set is asked with the requested key and the last answer counts. If 7 is
    // requested and the sets answer 7 and then 9, unit 9 is added. An unchanged key means that no
    // set made a unit, and no record is added.
    uint64_t answer = requestedKey;
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->CreateUnit.Callable())
            answer = handlers->CreateUnit(worker, requestedKey, plotKey, unitArtHash, word, cultureHash, word2, word3);
    if (answer != requestedKey)
    {
        // If the answered key is already in the table, its record stays as it is and is only made
        // visible.
        AddUnit(worker, answer, plotKey, kSimSpawnedState);
        SetUnitVisible(worker, answer, true);
    }
    return answer;
}

void SetAllVisible(uint32_t worker, bool visible)
{
    (void)worker;
    // Only the records change; no handler is called for visibility, here or in SetUnitVisible.
    for (SimUnit& unit : Table())
        unit.Visible = visible;
}

void SetUnitVisible(uint32_t worker, uint64_t unitKey, bool visible)
{
    (void)worker;
    if (SimUnit* unit = FindUnit(unitKey))
        unit->Visible = visible;
}

void SetUnitState(uint32_t worker, uint64_t unitKey, uint32_t stateHash)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr)
        return;
    unit->StateHash = stateHash;
    CallEach(&SimUnitHandlers::UnitState, worker, unitKey, unit, stateHash);
}

void TeleportToPlot(uint32_t worker, uint64_t unitKey, uint64_t plotKey)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr)
        return;
    const ZhqVector3 position = PlotToWorld(plotKey);
    // Tested before the first write, so a bad layout leaves the unit where it was.
    if (!Finite(position))
        return;
    unit->X = position.x;
    unit->Y = position.y;
    unit->Z = position.z;
    // The whole-unit index makes the members follow. The handlers get the address of a local,
    // which they must not keep after the call.
    CallEach(&SimUnitHandlers::MemberPosition, worker, unitKey, unit, kSimWholeUnit, &position);
}

void SetUnitPosition(uint32_t worker, uint64_t unitKey, const ZhqVector3& position)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr || !Finite(position))
        return;
    unit->X = position.x;
    unit->Y = position.y;
    unit->Z = position.z;
    // Same slot as in TeleportToPlot, but the index limits the change to the unit's own position.
    CallEach(&SimUnitHandlers::MemberPosition, worker, unitKey, unit, kSimUnitOnly, &position);
}

void SetUnitPosition2D(uint32_t worker, uint64_t unitKey, float x, float y)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr || !Finite(x) || !Finite(y))
        return;
    unit->X = x;
    unit->Y = y;
    // The record's height is reset, while the handlers receive only x and y.
    unit->Z = 0.0f;
    CallEach(&SimUnitHandlers::MemberPosition2D, worker, unitKey, unit, kSimWholeUnit, x, y);
}

void SetHexHeading(uint32_t worker, uint64_t unitKey, float heading)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr || !Finite(heading))
        return;
    unit->Heading = heading;
    // The difference from SetUnitHeading is this index: here the members turn too. Neither brings
    // the angle into a fixed range.
    CallEach(&SimUnitHandlers::MemberHeading, worker, unitKey, unit, kSimWholeUnit, heading);
}

void SetUnitHeading(uint32_t worker, uint64_t unitKey, float heading)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr || !Finite(heading))
        return;
    unit->Heading = heading;
    CallEach(&SimUnitHandlers::MemberHeading, worker, unitKey, unit, kSimUnitOnly, heading);
}

bool IsPositionVisible(uint32_t worker, const ZhqVector3& position)
{
    // One refusal is enough to hide the point, and without handlers it is visible. The call stands
    // left of the && so that every set is still asked after a refusal.
    bool visible = true;
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->PointVisible.Callable())
            visible = handlers->PointVisible(worker, &position) && visible;
    return visible;
}

bool GetMemberMovement(uint64_t unitKey, int32_t member, SimMemberMovement& out)
{
    // Stops at the first set that answers true. The key is not checked against the table, so an
    // unknown unit reaches the handlers as well.
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->MemberMovement.Callable() && handlers->MemberMovement(unitKey, member, &out))
            return true;
    // Clears whatever a set that answered false may have written.
    out = SimMemberMovement{};
    return false;
}

uint32_t GetMemberCount(uint32_t worker, uint64_t unitKey)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr)
        return 0;
    // Only the first set that has the delegate is asked.
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->MemberCount.Present())
            return handlers->MemberCount.Callable() ? handlers->MemberCount(worker, unitKey, unit) : 0;
    return 0;
}

bool GetMemberState(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberState& out)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr)
        return false;
    // The first set that answers true ends the search. On failure out is not reset, unlike in
    // GetMemberMovement, so callers have to check the result.
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->MemberState.Callable() && handlers->MemberState(worker, unitKey, unit, member, &out))
            return true;
    return false;
}

bool GetMemberArtState(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberArtState& out)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr)
        return false;
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->MemberArtState.Callable() && handlers->MemberArtState(worker, unitKey, unit, member, &out))
            return true;
    return false;
}

void GetMemberHitOffset(ZhqVector3& out, uint32_t worker, uint64_t unitKey, int32_t member, const ZhqVector3& shooter)
{
    out = {0.0f, 0.0f, 0.0f};
    if (FindUnit(unitKey) == nullptr)
        return;
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->MemberHitOffset.Callable())
        {
            // Each set gets a copy of the answer so far and its return value replaces it, so the
            // last callable set decides. With no set the offset stays zero.
            ZhqVector3 answer = out;
            out = handlers->MemberHitOffset(&answer, worker, unitKey, member, &shooter);
        }
}

float GetGroundHeight(uint32_t worker, float x, float y, float& out)
{
    out = 0.0f;
    float answer = 0.0f;
    // There are two results: the return value comes from the last callable set, while out is
    // shared, so a later set can overwrite what an earlier one wrote. Both are 0 without a
    // handler.
    for (const SimUnitHandlers* handlers : HandlerList())
        if (handlers->GroundHeight.Callable())
            answer = handlers->GroundHeight(worker, x, y, &out);
    return answer;
}

void SetAnimationState(uint32_t worker, uint64_t unitKey, const char* state)
{
    SetMemberAnimationState(worker, unitKey, kSimWholeUnit, state);
}

void SetMemberAnimationState(uint32_t worker, uint64_t unitKey, int32_t member, const char* state)
{
    // A null state is dropped here, so handlers never receive one from this call.
    if (state != nullptr)
        Forward(&SimUnitHandlers::AnimationState, worker, unitKey, member, state);
}

void SetMemberPosition2D(uint32_t worker, uint64_t unitKey, int32_t member, float x, float y)
{
    if (Finite(x) && Finite(y))
        Forward(&SimUnitHandlers::MemberPosition2D, worker, unitKey, member, x, y);
}

void SetMemberPosition(uint32_t worker, uint64_t unitKey, int32_t member, const ZhqVector3& position)
{
    // The record's own position stays unchanged whatever the member index; SetUnitPosition is the
    // call that moves it.
    if (Finite(position))
        Forward(&SimUnitHandlers::MemberPosition, worker, unitKey, member, &position);
}

void SetMemberHeading(uint32_t worker, uint64_t unitKey, int32_t member, float heading)
{
    if (Finite(heading))
        Forward(&SimUnitHandlers::MemberHeading, worker, unitKey, member, heading);
}

void SetMemberPitchRoll(uint32_t worker, uint64_t unitKey, int32_t member, float pitch, float roll)
{
    if (Finite(pitch) && Finite(roll))
        Forward(&SimUnitHandlers::MemberPitchRoll, worker, unitKey, member, pitch, roll);
}

void SetMemberDamage(uint32_t worker, uint64_t unitKey, int32_t member, int32_t damage)
{
    // 130 is passed on as 100 and -5 as 0.
    Forward(&SimUnitHandlers::MemberDamage, worker, unitKey, member, std::clamp(damage, 0, 100));
}

void ChangeMemberArtVariation(uint32_t worker, uint64_t unitKey, int32_t member, int32_t variation)
{
    Forward(&SimUnitHandlers::ChangeArtVariation, worker, unitKey, member, variation);
}

void ChangeMemberArtAttachment(uint32_t worker, uint64_t unitKey, int32_t member, int32_t attachment, int32_t value)
{
    Forward(&SimUnitHandlers::ChangeArtAttachment, worker, unitKey, member, attachment, value);
}

void ChangeMemberArtAttachmentTint(uint32_t worker, uint64_t unitKey, int32_t member, int32_t attachment, int32_t tint)
{
    Forward(&SimUnitHandlers::ChangeAttachmentTint, worker, unitKey, member, attachment, tint);
}

void SetFormation(uint32_t worker, uint64_t unitKey, int32_t formation)
{
    Forward(&SimUnitHandlers::Formation, worker, unitKey, formation);
}

void SetActivity(uint32_t worker, uint64_t unitKey, uint32_t activity)
{
    Forward(&SimUnitHandlers::Activity, worker, unitKey, activity);
}

void SetMemberTarget(uint32_t worker, uint64_t unitKey, int32_t member, uint64_t targetKey, int32_t value)
{
    // This slot takes no record pointer, so Forward does not fit and the unit is checked by hand.
    if (FindUnit(unitKey) != nullptr)
        CallEach(&SimUnitHandlers::MemberTarget, worker, unitKey, member, targetKey, value);
}

void GetFormationOffsets(uint32_t worker, uint64_t unitKey, uint8_t faceAbout, int32_t flag,
                         std::vector<SimFormationOffset>* offsets)
{
    // Every callable set gets the same vector, so a later one sees what an earlier one put in.
    if (FindUnit(unitKey) != nullptr)
        CallEach(&SimUnitHandlers::FormationOffsets, worker, unitKey, faceAbout, flag, offsets);
}

void NotifyPathStarted(uint32_t worker, uint64_t unitKey, SimPath* path)
{
    Forward(&SimUnitHandlers::PathStarted, worker, unitKey, path);
}

void OnLocalPlayerChanged(uint32_t worker)
{
    SetAllVisible(worker, false);
}

void Shutdown()
{
    // The storage stays allocated for the next game.
    for (SimUnit& unit : Table())
        unit.ClearPaths();
    // Comes after the loop because the path ids needed to free the paths are in these records.
    Table().clear();
    // Has to go with the table: a leftover entry would send FindUnit to a slot that no longer
    // exists.
    Index().Clear();
    // Comes last, once no record refers to a path any more.
    SimPathPool::Clear();
}
} // namespace SimUnitSystem
} // namespace AppSimulation
