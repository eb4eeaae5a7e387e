// What a unit's members show of its state: the formation they stand in, members falling to
// damage and coming back on healing, charges shown as members, the embarked swap, and taking
// a unit off the map.
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitFormationTypes.h"
#include "Graphics/WorldView/Units/UnitModelMessages.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kHideOnKillAlpha = 0.1f;
constexpr float kRemakeAlpha = 0.005f;
constexpr float kFlyingHeight = 0.005f;

// The cast to unsigned turns a negative group into a huge number, so one comparison rejects both
// ends of the range. A null result is normal: the helpers below read it as a member that takes
// damage and has no special place in the dying order.
const UnitMemberType* MemberTypeOf(const UnitVisual& unit, const UnitMemberVisual& member)
{
    const auto group = static_cast<uint32_t>(member.group);
    return unit.type != nullptr && group < kUnitMaxMemberEntries ? unit.type->memberTypes[group] : nullptr;
}

bool IsDamageable(const UnitVisual& unit, const UnitMemberVisual& member)
{
    const UnitMemberType* type = MemberTypeOf(unit, member);
    return type == nullptr || !type->noDamage;
}

bool DiesLast(const UnitVisual& unit, const UnitMemberVisual& member)
{
    const UnitMemberType* type = MemberTypeOf(unit, member);
    return type != nullptr && type->diesLast;
}

bool IsDead(const UnitMemberVisual& member)
{
    return member.state == kUnitDeadState;
}
} // namespace

namespace Graphics
{
void UnitContext::RotateFormationPoints(float heading, ZhqVector2 origin, int32_t count, const ZhqVector2* points,
                                        ZhqVector2* out)
{
    // Layout points run across in x and row by row toward larger y. The quarter turn maps them
    // onto the heading: at heading 0 the point (0, 1) lands at (-1, 0) from the origin, so later
    // rows extend toward negative x.
    const float turn = heading + kQuarterTurn;
    const float c = std::cos(turn), s = std::sin(turn);
    for (int32_t i = 0; i < count; ++i)
        out[i] = {points[i].x * c - points[i].y * s + origin.x, points[i].x * s + points[i].y * c + origin.y};
}

float UnitContext::TerrainHeight(float x, float y) const
{
    return m_Heights.heightAt != nullptr ? m_Heights.heightAt(m_Heights.object, x, y) : 0.0f;
}

float UnitContext::WaterHeight() const
{
    return m_Heights.heightAt != nullptr && m_Heights.waterHeight != nullptr ? m_Heights.waterHeight(m_Heights.object)
                                                                             : 0.0f;
}

float UnitContext::GroundHeight(float x, float y) const
{
    // Members over water stand on its surface, not on the bed below it. With a terrain callback
    // but no water callback the water level counts as 0, so the result does not drop below 0.
    return m_Heights.heightAt != nullptr ? std::max(TerrainHeight(x, y), WaterHeight()) : 0.0f;
}

bool UnitContext::LayoutFormation(UnitVisual& unit)
{
    if (unit.formation == nullptr || m_pArt == nullptr)
        return false;
    UnitFormationTypeTable& table = m_pArt->Formations();
    // The formation table is shared between units and keeps its last seed, so this unit's seed
    // goes in before its layout. The same seed and member count then give the same places again,
    // and the results must be read before another layout overwrites them.
    table.SetLayoutSeed(unit.layoutSeed);
    const auto n = static_cast<int32_t>(unit.members.size());
    const int32_t laid = table.LayoutMembers(n, *unit.formation, n);
    ZhqVector2 points[kUnitMaxMembers];
    RotateFormationPoints(unit.heading, unit.position, std::min<int32_t>(laid, kUnitMaxMembers), table.Positions(),
                          points);
    for (UnitMemberVisual& member : unit.members)
    {
        member.motion[0] = 0.0f; // turn rate
        member.orientation.x = member.orientation.y = 0.0f;
        // A dead member keeps the place where it fell and only follows the unit's heading.
        if (IsDead(member))
        {
            member.orientation.z = unit.heading;
            continue;
        }
        // A member without a slot (-1) is clamped to slot 0.
        const auto slot = static_cast<uint32_t>(std::clamp(member.formationSlot, 0, std::max(0, laid - 1)));
        member.position.x = points[slot].x;
        member.position.y = points[slot].y;
        member.position.z = GroundHeight(member.position.x, member.position.y);
        member.orientation.z = table.Facings()[slot] + unit.heading;
    }
    unit.dirty = true;
    return true;
}

void UnitContext::SetFormationState(uint32_t, uint64_t id, int32_t value)
{
    UnitVisual* unit = FindMutable(id);
    if (unit == nullptr || value == unit->formationState || value == 1)
        return;
    // A new seed gives the formation fresh random offsets. It must change before LayoutFormation,
    // which reads it.
    ++unit->layoutSeed;
    unit->formationState = value;
    unit->formation = unit->type != nullptr ? unit->type->formation : nullptr;
    LayoutFormation(*unit);
}

// Without a visual the damage is only recorded. The value is stored as given, while ApplyDamage
// works on a clamped copy.
void UnitContext::SetDamage(uint32_t worker, uint64_t id, int32_t damage)
{
    UnitVisual* unit = FindMutable(id);
    if (unit == nullptr)
        return;
    if (unit->vis != nullptr)
        ApplyDamage(worker, *unit, unit->damage, damage);
    unit->damage = damage;
}

// Compares how many members should stand with how many do stand, then kills or revives the
// difference. The old damage plays no part, so applying the same damage twice changes nothing the
// second time.
void UnitContext::ApplyDamage(uint32_t worker, UnitVisual& unit, int32_t oldDamage, int32_t newDamage)
{
    (void)oldDamage;
    const std::string revive = m_pArt != nullptr ? m_pArt->GetActivityAnimation(unit.activity) : "IDLE";
    const auto members = static_cast<int32_t>(unit.members.size());
    int32_t c = 0;
    for (const UnitMemberVisual& member : unit.members)
        c += IsDamageable(unit, member) ? 1 : 0;
    // Damage outside 0..100 would kill more members than stand or revive more than exist.
    int32_t d = std::clamp(newDamage, 0, 100);
    // Charges override damage on units that show them, except at full damage. With 4 damageable
    // members and 3 charges, d is 100 - 75 = 25, which leaves 3 standing; more charges than
    // members give d = 0.
    if (unit.type != nullptr && unit.type->displayCharges && unit.charges > 0 && d < 100)
        d = c < unit.charges ? 0 : std::min(100, 100 - unit.charges * 100 / std::max(c, 1));
    // At 100 the members that normally take no damage count as well and may be killed, so the
    // whole unit falls.
    const bool all = d == 100;
    int32_t n = 0;
    std::vector<bool> used(static_cast<size_t>(members), false);
    for (const UnitMemberVisual& member : unit.members)
        if (!IsDead(member))
        {
            n += all || IsDamageable(unit, member) ? 1 : 0;
            if (member.formationSlot >= 0 && member.formationSlot < members)
                used[static_cast<size_t>(member.formationSlot)] = true;
        }
    // The division rounds the number of dead down. With 4 members, damage 24 kills none, 30 kills
    // one and 99 kills three, so the last damageable member falls only at 100.
    const int32_t t = c - c * d / 100;
    bool changed = false;
    if (t < n)
    {
        int32_t kills = n - t;
        // Members fall from the highest index down. The first pass spares those marked to die
        // last, and the second takes them only if more must fall.
        for (int pass = 0; pass < 2 && kills > 0; ++pass)
            for (int32_t i = members - 1; i >= 0 && kills > 0; --i)
            {
                UnitMemberVisual& member = unit.members[static_cast<size_t>(i)];
                if (IsDead(member) || (pass == 0 && DiesLast(unit, member)) || (!all && !IsDamageable(unit, member)))
                    continue;
                member.state = kUnitDeadState;
                // A member that is already almost invisible has nothing left to fade, so its model
                // is hidden at once.
                if (member.fadeAlpha[0] < kHideOnKillAlpha && m_pVis != nullptr)
                    UnitModelMessages::HideMemberGroup(*m_pVis, worker, unit.vis, static_cast<uint32_t>(i));
                --kills;
                changed = true;
            }
    }
    else if (t > n)
    {
        int32_t revivals = t - n;
        // Revival runs the killing order backwards: members marked to die last return first, then
        // the others from the lowest index up.
        for (int pass = 0; pass < 2 && revivals > 0; ++pass)
            for (int32_t i = 0; i < members && revivals > 0; ++i)
            {
                UnitMemberVisual& member = unit.members[static_cast<size_t>(i)];
                if (!IsDead(member) || (pass == 0 && !DiesLast(unit, member)))
                    continue;
                member.state = 0;
                member.animation.clear();
                // The model is built again only once it has practically faded out; a member still
                // fading keeps the one it has. This comes before the spawn animation, which plays
                // on that model.
                if (member.fadeAlpha[0] < kRemakeAlpha)
                    SetupMemberModel(worker, unit, static_cast<uint32_t>(i));
                PlayAnimation(worker, unit, "SPAWN", i, revive, false, false, false);
                // The revived member takes the lowest slot that no standing member holds, and
                // marks it so the next one revived picks another. If none is free it keeps its old
                // slot.
                int32_t slot = 0;
                while (slot < members && used[static_cast<size_t>(slot)])
                    ++slot;
                if (slot < members)
                {
                    member.formationSlot = slot;
                    used[static_cast<size_t>(slot)] = true;
                }
                --revivals;
                changed = true;
            }
    }
    if (changed)
    {
        unit.settledInputs = -1; // the fallen fade out, the revived in
        // Slots are assigned first because LayoutFormation places each member by its slot.
        AssignFormationSlots(unit, false, false, nullptr);
        LayoutFormation(unit);
    }
}

// Copies state and slot into plain records, lets the formation code match them, and copies the
// slots back. A member that gets no new slot keeps its old one.
void UnitContext::AssignFormationSlots(UnitVisual& unit, bool mirror, bool flip, std::vector<ZhqVector3>* positions)
{
    if (m_pArt == nullptr || unit.formation == nullptr)
        return;
    std::vector<UnitFormationMember> slots(unit.members.size());
    for (size_t i = 0; i < unit.members.size(); ++i)
        slots[i] = {unit.members[i].state, unit.members[i].formationSlot};
    UnitFormationSlotRequest request;
    request.formation = unit.formation;
    request.layoutSeed = unit.layoutSeed;
    request.mirrorFrontToBack = mirror;
    request.flipLeftToRight = flip;
    request.positions = positions;
    UnitFormation::AssignFormationSlots(m_pArt->Formations(), request, slots);
    for (size_t i = 0; i < unit.members.size(); ++i)
        unit.members[i].formationSlot = slots[i].slot;
}

void UnitContext::SetCharges(uint32_t worker, uint64_t id, int32_t charges, int32_t referenceCharges)
{
    UnitVisual* unit = FindMutable(id);
    if (unit == nullptr)
        return;
    // Stored before the charges are applied, because ApplyDamage reads the unit's charge count.
    unit->charges = charges;
    if (unit->vis != nullptr)
        ApplyCharges(worker, *unit, charges, referenceCharges);
}

void UnitContext::ApplyCharges(uint32_t worker, UnitVisual& unit, int32_t charges, int32_t referenceCharges)
{
    if (unit.type != nullptr && !unit.type->displayCharges)
        return;
    int32_t j = 0;
    // Remembers who stood before the damage is applied, so that the members felled by this change
    // can be found afterwards.
    std::vector<bool> alive(unit.members.size());
    for (size_t i = 0; i < unit.members.size(); ++i)
    {
        j += IsDamageable(unit, unit.members[i]) ? 1 : 0;
        alive[i] = !IsDead(unit.members[i]);
    }
    // In 64 bits: charges near the limits must not overflow before the clamp.
    const int64_t e = static_cast<int64_t>(charges) * 100 / std::max(j, 1);
    const auto damage = static_cast<int32_t>(std::clamp<int64_t>(100 - e, 0, 100));
    if (unit.vis != nullptr)
        ApplyDamage(worker, unit, unit.damage, damage);
    unit.damage = damage;
    // The expend animation plays only when charges have dropped below the reference count.
    if (charges >= referenceCharges || m_pArt == nullptr)
        return;
    const std::string expend = m_pArt->GetExpendAnimation(unit.activity);
    if (expend.empty())
        return;
    const std::string& animation = m_pArt->GetActivityAnimation(unit.activity);
    const std::string next = animation.empty() ? "IDLE" : animation;
    for (size_t i = unit.members.size(); i-- > 0;)
        if (alive[i] && IsDead(unit.members[i]))
            PlayAnimation(worker, unit, expend, static_cast<int32_t>(i), next, false, true, false);
    // With at least as many charges as members, nobody falls to show the use, so the first member
    // acts it out. Going from 6 charges to 5 with 4 members is such a case.
    if (charges >= static_cast<int32_t>(unit.members.size()) && !unit.members.empty())
        PlayAnimation(worker, unit, expend, 0, next, false, true, false);
}

// Keeps the low half of the id and tries up to 1024 high halves, counting down from 0xFFFFFEFF. If
// every one is taken the id itself comes back, which the caller must treat as failure.
uint64_t UnitContext::MakeTemporaryId(uint64_t id) const
{
    for (uint32_t i = 256; i < 256 + 1024; ++i)
    {
        const uint64_t candidate = (static_cast<uint64_t>(~i) << 32) | (id & 0xFFFFFFFFu);
        if (Find(candidate) == nullptr)
            return candidate;
    }
    return id;
}

float UnitContext::FlyingHeightOf(const UnitVisual& unit) const
{
    if (unit.members.empty())
        return 0.0f;
    const UnitMemberType* type = MemberTypeOf(unit, unit.members.front());
    return type != nullptr && type->movement != nullptr ? type->movement->flyingHeight : 0.0f;
}

// Crossing into or out of the embarked class needs other models, so a second unit is built under a
// temporary id and the two then trade ids. Other class changes, and units whose first member
// flies, only record the new class.
void UnitContext::SetFormationClass(uint32_t worker, uint64_t id, uint32_t formationClass)
{
    UnitVisual* unit = FindMutable(id);
    if (unit == nullptr || unit->formationClass == formationClass)
        return;
    const uint32_t before = unit->formationClass;
    unit->formationClass = formationClass;
    if ((before != kUnitEmbarkedClass && formationClass != kUnitEmbarkedClass) ||
        FlyingHeightOf(*unit) >= kFlyingHeight)
        return;
    const uint64_t temp = MakeTemporaryId(id);
    if (temp == id)
        return;
    int32_t plotX = 0, plotY = 0;
    WorldToPlot(unit->position.x, unit->position.y, plotX, plotY);
    // Packs x into the low half and y into the high half. Going through uint32_t stops a negative
    // x from spreading its sign bits over y.
    const uint64_t plot = static_cast<uint32_t>(plotX) | (static_cast<uint64_t>(static_cast<uint32_t>(plotY)) << 32);
    const UnitVisual copy = *unit; // adding may move the records
    if (AddUnit(worker, temp, plot, copy.baseTypeHash, 0, copy.damage, copy.culture, copy.era, copy.charges,
                formationClass) < 0)
        return;
    // Both records are looked up again because AddUnit may have invalidated the earlier pointer.
    UnitVisual* fresh = FindMutable(temp);
    UnitVisual* old = FindMutable(id);
    if (fresh == nullptr || old == nullptr)
        return;
    fresh->heading = old->heading;
    fresh->formationState = old->formationState;
    fresh->activity = old->activity;
    fresh->layoutSeed = old->layoutSeed;
    fresh->revealFlags = old->revealFlags;
    // Must run before the ids are swapped, while the temporary id still names the new unit.
    SetVisible(worker, temp, old->visible);
    // From here the caller's id names the new unit, and the old one goes under the temporary id,
    // marked as being removed.
    fresh->id = id;
    old->id = temp;
    old->removing = true;
    Publish();
}

void UnitContext::RemoveUnit(uint32_t worker, uint64_t id, bool playDeath)
{
    const size_t at = IndexOf(id);
    if (at >= m_Units.size())
        return;
    UnitVisual& unit = *m_Units[at];
    Wake(unit);
    // The first call with playDeath only marks the unit and leaves it on the map so the deaths can
    // be seen. A later call finds it marked and goes on to destroy it.
    if (playDeath && unit.vis != nullptr && !unit.removing)
    {
        unit.removing = true;
        if (unit.type != nullptr && unit.type->playDeathOnDestroy)
            for (size_t i = 0; i < unit.members.size(); ++i)
                if (unit.members[i].animation == "IDLE" || unit.members[i].animation == "IDLE_COMBAT")
                    RequestState(worker, unit, static_cast<uint32_t>(i), "DEATH", "", false);
        return;
    }
    // The visual is destroyed while the record still exists, since TakeOff removes the unit at
    // this index.
    if (unit.vis != nullptr)
        DestroyVis(worker, unit);
    TakeOff(at);
}
} // namespace Graphics
