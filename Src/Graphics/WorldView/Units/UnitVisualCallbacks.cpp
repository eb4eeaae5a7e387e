// The unit visuals' side of the simulation: the callback table's slots, and the placement of a
// unit's members along its combat path.
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

#include <algorithm>
#include <cmath>

namespace
{
// PointInView tests a sphere of this radius instead of the bare point, so a point a little outside
// the culling volumes can still count as in view.
constexpr float kViewRadius = 64.0f;
// Passed to TimePaths as its last argument when the unit is hidden on its plot; any other unit
// passes 0.
constexpr float kHiddenStartDelay = 0.33f;

// The heading of the polyline at parameter t in 0..1 (of its segment there); 0 for fewer than
// two points.
float PathHeadingAt(const std::vector<ZhqVector3>& points, float t)
{
    if (points.size() < 2)
        return 0.0f;
    const auto segments = static_cast<float>(points.size() - 1);
    // The inner clamp bounds t and the outer one keeps at + 1 inside the array. With 5 points
    // there are 4 segments: t = 0.5 gives index 2, the segment from point 2 to point 3, while t =
    // 1 gives 4, which is pulled back to 3 so that the end of the path takes the last segment's
    // heading.
    const auto at =
        static_cast<size_t>(std::clamp(std::floor(std::clamp(t, 0.0f, 1.0f) * segments), 0.0f, segments - 1));
    const ZhqVector3& a = points[at];
    const ZhqVector3& b = points[at + 1];
    return std::atan2(b.y - a.y, b.x - a.x);
}
} // namespace

namespace Graphics
{
// The slots: each finds its unit by id and does nothing for an id no visual has.
struct UnitVisualCallbackSlots
{
    // The cast is unchecked. It holds because FillUnitVisualCallbacks stores the address of a
    // UnitContext in the slots, so a slot must be called with its own context.
    static UnitContext& Of(void* context) { return *static_cast<UnitContext*>(context); }
    // Accepts a null unit so that callers can hand over the result of a lookup directly. A
    // non-null result therefore also proves that the unit exists, and the callers rely on this
    // when they use the unit afterwards. The pointer goes into the members vector and must not be
    // kept across a change of its size.
    static UnitMemberVisual* MemberOf(UnitVisual* unit, int32_t member)
    {
        return unit != nullptr && member >= 0 && static_cast<size_t>(member) < unit->members.size()
                   ? &unit->members[static_cast<size_t>(member)]
                   : nullptr;
    }

    // Answers only for index 0, with a copy of the movement type of the first member's group. On
    // false, out is left as the caller had it.
    static bool MovementParameters(void* context, uint64_t id, int32_t index, UnitMovementType& out)
    {
        const UnitVisual* unit = Of(context).Find(id);
        if (index != 0 || unit == nullptr || unit->members.empty() || unit->type == nullptr)
            return false;
        // The cast to unsigned lets one comparison cover both bounds: a group of -1 would become
        // 4294967295 and fail the test against kUnitMaxMemberEntries.
        const auto group = static_cast<uint32_t>(unit->members.front().group);
        const UnitMemberType* type = group < kUnitMaxMemberEntries ? unit->type->memberTypes[group] : nullptr;
        if (type == nullptr || type->movement == nullptr)
            return false;
        out = *type->movement;
        return true;
    }
    static bool PlaceCombatFormation(void* context, uint32_t worker, uint64_t id, UnitCombatRecord& record)
    {
        return Of(context).PlaceCombatFormation(worker, id, record);
    }
    static void PlayAnimation(void* context, uint32_t worker, uint64_t id, int32_t member, const char* state)
    {
        if (UnitVisual* unit = Of(context).FindMutable(id); unit != nullptr && state != nullptr)
            Of(context).PlayAnimation(worker, *unit, state, member, "", false, false, false);
    }
    // The value of c picks the target: -1 moves the whole unit through MoveUnit, -2 overwrites
    // just the stored unit position, and 0 or more places that one member. Other negative values
    // do nothing.
    static void SetPosition(void* context, uint32_t worker, uint64_t id, int32_t c, ZhqVector2 p)
    {
        UnitContext& units = Of(context);
        UnitVisual* unit = units.FindMutable(id);
        if (unit == nullptr)
            return;
        if (c == -1)
            units.MoveUnit(worker, id, p.x, p.y);
        else if (c == -2)
        {
            // A NaN or infinite coordinate is dropped here, because the value goes straight into
            // the unit with no further call that could reject it. The members stay where they are.
            if (std::isfinite(p.x) && std::isfinite(p.y))
                unit->position = p;
        }
        else if (c >= 0)
            units.SetMemberPosition(*unit, static_cast<uint32_t>(c), p);
    }
    // Uses the same c values as SetPosition. The height p.z reaches only the single-member case;
    // for the unit as a whole just x and y are used.
    static void SetPoint(void* context, uint32_t worker, uint64_t id, int32_t c, ZhqVector3 p)
    {
        UnitContext& units = Of(context);
        UnitVisual* unit = units.FindMutable(id);
        if (unit == nullptr)
            return;
        if (c == -1)
            units.MoveUnit(worker, id, p.x, p.y);
        else if (c == -2)
        {
            if (std::isfinite(p.x) && std::isfinite(p.y))
                unit->position = {p.x, p.y};
        }
        else if (c >= 0)
            units.SetMemberPoint(*unit, static_cast<uint32_t>(c), p);
    }
    // For c, -1 turns the unit and lays its formation out again, -2 changes the stored heading
    // alone, and 0 or more turns one member.
    static void SetHeading(void* context, uint32_t, uint64_t id, int32_t c, float angle)
    {
        UnitContext& units = Of(context);
        UnitVisual* unit = units.FindMutable(id);
        // A NaN compares unequal to everything, so without the finite test it would pass the
        // change check below, be stored, and force a new layout on every later call.
        if (unit == nullptr || !std::isfinite(angle))
            return;
        if (c == -1)
        {
            // Laying out the formation is skipped when the heading is unchanged, so repeating the
            // same angle costs nothing and leaves the members alone.
            if (angle != unit->heading)
            {
                unit->heading = angle;
                units.LayoutFormation(*unit);
            }
        }
        else if (c == -2)
            unit->heading = angle;
        else if (UnitMemberVisual* member = MemberOf(unit, c))
        {
            // The member's orientation holds roll in x, pitch in y and heading in z; SetPitchRoll
            // and QueryMember use the same order. Setting the heading directly also clears the
            // first motion value.
            member->orientation.z = angle;
            member->motion[0] = 0.0f;
            unit->dirty = true;
        }
    }
    static void SetPitchRoll(void* context, uint64_t id, int32_t member, float pitch, float roll)
    {
        UnitVisual* unit = Of(context).FindMutable(id);
        if (UnitMemberVisual* m = MemberOf(unit, member))
        {
            m->orientation.y = pitch;
            m->orientation.x = roll;
            unit->dirty = true;
        }
    }
    static void SetMemberState(void* context, uint64_t id, int32_t member, int32_t state)
    {
        UnitVisual* unit = Of(context).FindMutable(id);
        if (UnitMemberVisual* m = MemberOf(unit, member))
        {
            m->state = state;
            unit->dirty = true;
        }
    }
    // Resets out before anything else, so no value from an earlier query survives. For a unit or
    // member that does not exist it returns false with the state set to dead, so a caller that
    // looks only at the state treats it as a dead member.
    static bool QueryMember(void* context, uint32_t, uint64_t id, int32_t member, UnitMemberQuery& out)
    {
        const UnitVisual* unit = Of(context).Find(id);
        // MemberOf takes a mutable unit, hence the const_cast; the member is only read here.
        const UnitMemberVisual* m = MemberOf(const_cast<UnitVisual*>(unit), member);
        out = UnitMemberQuery{};
        if (m == nullptr)
        {
            out.state = kUnitDeadState;
            return false;
        }
        out.animation = m->animation;
        out.state = m->state;
        // The current animation's duration and elapsed time, while its model plays it.
        UnitAnimationTimes current;
        // Both times stay 0 for a dead member, for a unit whose model is not ready, and when
        // CurrentAnimation has nothing to report. A duration of 0 must therefore be expected by
        // whoever divides by it.
        if (m->state != kUnitDeadState && unit->visReady &&
            Of(context).CurrentAnimation(*unit, static_cast<uint32_t>(member), current))
        {
            out.animationTimes[0] = current.duration;
            out.animationTimes[1] = current.elapsed;
        }
        out.position = m->position;
        out.heading = m->orientation.z;
        out.pitch = m->orientation.y;
        out.roll = m->orientation.x;
        const auto group = static_cast<uint32_t>(m->group);
        const UnitMemberType* type =
            unit->type != nullptr && group < kUnitMaxMemberEntries ? unit->type->memberTypes[group] : nullptr;
        // Without a member type the three hashes keep their default of 0, yet the query still
        // succeeds with the member's position and state.
        if (type != nullptr)
        {
            out.memberTypeHash = type->nameHash;
            out.weaponImpactHash = type->weaponImpact;
            out.materialTypeHash = type->materialType;
        }
        out.artTypeHash = unit->typeHash;
        out.formationSlot = m->formationSlot;
        return true;
    }
    // Clears out first and returns false without a member or a unit type. Names that cannot be
    // found further on stay empty and do not make the call fail.
    static bool DescribeMember(void* context, uint64_t id, int32_t member, UnitMemberDescription& out)
    {
        const UnitVisual* unit = Of(context).Find(id);
        const UnitMemberVisual* m = MemberOf(const_cast<UnitVisual*>(unit), member);
        out = UnitMemberDescription{};
        if (m == nullptr || unit->type == nullptr)
            return false;
        out.artType = unit->type->name;
        const auto group = static_cast<uint32_t>(m->group);
        if (const UnitMemberType* type = group < kUnitMaxMemberEntries ? unit->type->memberTypes[group] : nullptr)
        {
            out.memberType = type->name;
            // The unit stores its culture only as a hash, so the name is looked up among the
            // cultures of the member's type.
            for (const UnitMemberCulture& culture : type->cultures)
                if (culture.nameHash == unit->culture)
                    out.culture = culture.name;
        }
        if (m->variation != nullptr)
            out.variation = m->variation->name;
        // Adds one line per attachment, even when its asset is null, so a line's index equals the
        // k that ChangeChoice and ChangeColour take. An asset named Hat with a tint named Red and
        // colour index 2 gives "Hat Red:2".
        for (const UnitAttachmentInstance& a : m->attachments)
        {
            std::string line = a.asset != nullptr ? a.asset->name : "";
            if (a.tint != nullptr)
                line += " " + a.tint->name + ":" + std::to_string(a.colorIndex);
            out.attachments.push_back(line);
        }
        return true;
    }
    static void ChangeVariation(void* context, uint32_t worker, uint64_t id, int32_t member, int32_t delta)
    {
        // The last argument selects the counter: 0 here, 1 in ChangeChoice and 2 in ChangeColour.
        // A variation belongs to the member itself, so -1 stands in for the attachment index.
        Of(context).ChangeMemberCounter(worker, id, member, -1, delta, 0);
    }
    static void ChangeChoice(void* context, uint32_t worker, uint64_t id, int32_t member, int32_t k, int32_t delta)
    {
        Of(context).ChangeMemberCounter(worker, id, member, k, delta, 1);
    }
    static void ChangeColour(void* context, uint32_t worker, uint64_t id, int32_t member, int32_t k, int32_t delta)
    {
        Of(context).ChangeMemberCounter(worker, id, member, k, delta, 2);
    }
    // Counts dead members too, since they keep their place in the list and differ only in state.
    // An unknown id gives 0.
    static int32_t MemberCount(void* context, uint64_t id)
    {
        const UnitVisual* unit = Of(context).Find(id);
        return unit != nullptr ? static_cast<int32_t>(unit->members.size()) : 0;
    }
    static void FormationState(void* context, uint32_t worker, uint64_t id, int32_t value)
    {
        Of(context).SetFormationState(worker, id, value);
    }
    static void Activity(void* context, uint32_t worker, uint64_t id, uint32_t activity)
    {
        Of(context).SetActivity(worker, id, activity);
    }
    static void AssignSlots(void* context, uint32_t, uint64_t id, bool mirror, bool flip, std::vector<ZhqVector3>* out)
    {
        if (UnitVisual* unit = Of(context).FindMutable(id))
            Of(context).AssignFormationSlots(*unit, mirror, flip, out);
    }
    static void MemberTarget(void* context, uint64_t id, int32_t member, uint64_t target, int32_t targetMember)
    {
        if (UnitMemberVisual* m = MemberOf(Of(context).FindMutable(id), member))
        {
            m->targetUnitId = target;
            m->targetMemberIndex = targetMember;
        }
    }
    // Adds a second visual under a temporary id derived from id and shows it once AddUnit has
    // returned 0 or more. The temporary id is returned whether or not a visual was added; a result
    // equal to id means that none was tried.
    static uint64_t SpawnCopy(void* context, uint32_t worker, uint64_t id, uint64_t plot, uint32_t artType,
                              int32_t damage, uint32_t culture, uint32_t era, int32_t charges)
    {
        UnitContext& units = Of(context);
        const uint64_t temp = units.MakeTemporaryId(id);
        if (temp != id &&
            units.AddUnit(worker, temp, plot, artType, artType, damage, culture, era, charges, 0xFFFFFFFFu) >= 0)
            units.SetVisible(worker, temp, true);
        return temp;
    }
    static void RemoveVisual(void* context, uint32_t worker, uint64_t id) { Of(context).RemoveUnit(worker, id, false); }
    static void FormationClass(void* context, uint32_t worker, uint64_t id, uint32_t classHash)
    {
        Of(context).SetFormationClass(worker, id, classHash);
    }
    static ZhqVector3 HitPoint(void* context, uint64_t id, int32_t member, ZhqVector3 target)
    {
        const UnitVisual* unit = Of(context).Find(id);
        // A negative member must be turned away before the cast below, which would make it a huge
        // index. The zero vector is also the answer for an unknown unit.
        if (unit == nullptr || member < 0)
            return {0.0f, 0.0f, 0.0f};
        return Of(context).PickHitPoint(*unit, static_cast<uint32_t>(member), target);
    }
    // Gives two heights at once: the terrain height at p as the result and the water height, which
    // does not depend on p, through the reference.
    static float GroundHeight(void* context, ZhqVector2 p, float& waterHeight)
    {
        waterHeight = Of(context).WaterHeight();
        return Of(context).TerrainHeight(p.x, p.y);
    }
    static bool PointInView(void* context, ZhqVector3 p)
    {
        // Without a game view, or with its state value other than 0, every point counts as in
        // view. With a view in state 0 the culling volumes decide, and if there are none the point
        // counts as out of view.
        const WorldViewHost& host = WorldView_GetHost();
        if (!host.HasGameView() || host.GetGameViewStateValue() != 0)
            return true;
        const CullingVolumeSet* volumes = Of(context).m_HasCulling ? Of(context).m_pCulling.get() : nullptr;
        return volumes != nullptr && volumes->TestSphere(p, kViewRadius) != 0;
    }
};

// which: 0 the variation, 1 attachment k's choice, 2 its colour. Only for a living member of a
// unit whose model is ready.
void UnitContext::ChangeMemberCounter(uint32_t worker, uint64_t id, int32_t member, int32_t k, int32_t delta, int which)
{
    // Changes one counter, then lets RefreshMemberVariation decide how much has to be redone: a
    // true result rebuilds the unit's whole model, while a false one leaves the model standing and
    // at most sends new tints.
    UnitVisual* unit = FindMutable(id);
    UnitMemberVisual* m = UnitVisualCallbackSlots::MemberOf(unit, member);
    if (m == nullptr || m->state == kUnitDeadState || unit->vis == nullptr || !unit->visReady || unit->type == nullptr)
        return;
    // The sum is done in unsigned arithmetic, where wrapping is defined, so a large delta cannot
    // cause signed overflow. An index of 5 with delta -1 becomes 5 + 4294967295, which wraps to 4.
    // This branch comes before the check of k because k has no meaning for a variation.
    if (which == 0)
        m->variationIndex =
            static_cast<int32_t>(static_cast<uint32_t>(m->variationIndex) + static_cast<uint32_t>(delta));
    else if (k < 0 || static_cast<size_t>(k) >= m->attachments.size())
        return;
    else if (which == 1)
        m->attachments[static_cast<size_t>(k)].choiceIndex += static_cast<uint32_t>(delta);
    else
        m->attachments[static_cast<size_t>(k)].colorIndex += static_cast<uint32_t>(delta);
    if (RefreshMemberVariation(*m, *unit->type, unit->culture))
    {
        // The model is destroyed before its replacement is created, and the animation requests
        // follow because they are meant for the new model. They go to every living member whose
        // recorded animation is not IDLE, not just to the member that changed.
        DestroyVis(worker, *unit);
        CreateVis(worker, *unit);
        for (size_t i = 0; i < unit->members.size(); ++i)
            if (unit->members[i].state != kUnitDeadState && unit->members[i].animation != "IDLE")
                RequestState(worker, *unit, static_cast<uint32_t>(i), "IDLE", "", false);
    }
    else if (which == 2)
        PostAttachmentTints(worker, *unit);
}

// Turns the unit's own path, the first in the record, into one path per member at index j + 1.
// Each living member starts at its present position, passes its formation slot at every inner
// point and ends in its slot at the last point. Returns false, with the record untouched, when the
// unit, its model, its formation, the art or the path is missing.
bool UnitContext::PlaceCombatFormation(uint32_t, uint64_t id, UnitCombatRecord& record)
{
    UnitVisual* unit = FindMutable(id);
    if (unit == nullptr || unit->vis == nullptr || unit->formation == nullptr || record.paths.empty() ||
        m_pArt == nullptr)
        return false;
    const UnitSimulationAccess& simulation = GetUnitSimulationAccess();
    // This has to be a copy, not a reference: SetUpPaths is given the whole record for n + 1
    // paths, and the front path is written back from the copy afterwards.
    const UnitCombatPath own = record.paths.front();
    const auto n = static_cast<uint32_t>(unit->members.size());
    const size_t s = own.points.size();
    const float length = own.length;
    const float progress = own.progress;
    // Far from x = 0: the simulation may move member starts one map width to the right.
    const float mapWidth = std::fabs(PlotToWorld(m_Map.width, 0).x - PlotToWorld(0, 0).x);
    // Example: on a map 4000 units wide, a path whose first point has x = 1200 or x = -1200 sets
    // wrap, as 1200 exceeds 1000; one starting at x = 900 does not.
    const bool wrap = s != 0 && std::fabs(own.points.front().x) > 0.25f * mapWidth;
    const float flyingHeight = FlyingHeightOf(*unit);

    simulation.SetUpPaths(record, n + 1);
    record.paths.front() = own;
    for (uint32_t j = 0; j < n; ++j)
    {
        UnitCombatPath& path = record.paths[j + 1];
        path.length = length;
        path.wrap = wrap;
        // A dead member gets no points from this function. Its progress is set to the full length,
        // so its path already counts as finished.
        if (unit->members[j].state == kUnitDeadState)
            path.progress = length;
        else
        {
            path.progress = progress;
            // The member's current position becomes the first point, replacing whatever the path
            // held. The later steps only append, so this must run before them.
            path.points = {unit->members[j].position};
            path.endHeading = 0.0f;
        }
    }
    UnitFormationTypeTable& table = m_pArt->Formations();
    ZhqVector2 placed[kUnitMaxMembers];
    if (s != 0)
    {
        const size_t d = s - 1;
        // A changed copy is used for the inner points, so the unit's own formation stays as it is.
        // Members walk at three quarters of the normal x spacing and with more scatter: a
        // randomness of 0 becomes 0.55 and 1 becomes 1.95.
        UnitFormationType march = *unit->formation;
        march.spacingX *= 0.75f;
        march.memberRandomness = march.memberRandomness * 1.4f + 0.55f;
        // Visits the inner points only; the start is already stored and the end is handled after
        // the loop. With 4 points d is 3 and k takes 1 and 2, so a living member ends up with 1 +
        // 2 + 1 = 4 points, as many as the unit's path. With 1 or 2 points the loop does not run.
        for (size_t k = 1; k < d; ++k)
        {
            // The seed differs at each point, so the scatter can vary along the way, yet it
            // depends only on the unit's seed and k. The order matters: set the seed, lay out,
            // then read Positions, as the table is shared and holds the result of the latest
            // layout.
            table.SetLayoutSeed(unit->layoutSeed + static_cast<int32_t>(k));
            const int32_t laid = table.LayoutMembers(static_cast<int32_t>(n), march, static_cast<int32_t>(n));
            const ZhqVector3& at = own.points[k];
            const float heading = PathHeadingAt(own.points, static_cast<float>(k) / static_cast<float>(d));
            RotateFormationPoints(heading, {at.x, at.y}, std::min<int32_t>(laid, kUnitMaxMembers), table.Positions(),
                                  placed);
            for (uint32_t j = 0; j < n; ++j)
            {
                UnitCombatPath& path = record.paths[j + 1];
                path.length = length;
                if (unit->members[j].state == kUnitDeadState)
                {
                    path.progress = length;
                    continue;
                }
                // Keeps the slot within what was laid out: with 4 positions a slot of 6 becomes 3.
                // The inner max keeps the upper bound from dropping below 0 when nothing was laid
                // out.
                const auto slot =
                    static_cast<size_t>(std::clamp(unit->members[j].formationSlot, 0, std::max(0, laid - 1)));
                path.points.push_back({placed[slot].x, placed[slot].y, at.z + flyingHeight});
                path.progress = progress;
            }
        }
        // The end point goes back to the unit's plain seed and its unchanged formation, so the
        // members leave the tighter marching order when they arrive.
        table.SetLayoutSeed(unit->layoutSeed);
        const int32_t laid = table.LayoutMembers(static_cast<int32_t>(n), *unit->formation, static_cast<int32_t>(n));
        const ZhqVector3& end = own.points.back();
        const float heading = PathHeadingAt(own.points, 1.0f);
        RotateFormationPoints(heading, {end.x, end.y}, std::min<int32_t>(laid, kUnitMaxMembers), table.Positions(),
                              placed);
        // Inner points are always raised by the flying height, but the last one only for the
        // circling activity; otherwise the path ends at the height of the unit's own end point.
        const float endHeight = record.activity == kUnitCirclingActivity ? end.z + flyingHeight : end.z;
        for (uint32_t j = 0; j < n; ++j)
        {
            UnitCombatPath& path = record.paths[j + 1];
            path.length = length;
            if (unit->members[j].state == kUnitDeadState)
            {
                path.progress = length;
                path.endHeading = heading;
                unit->heading = heading;
                continue;
            }
            const auto slot = static_cast<size_t>(std::clamp(unit->members[j].formationSlot, 0, std::max(0, laid - 1)));
            path.progress = progress;
            // The member's final heading is the direction of the last segment plus the facing of
            // its slot. Facings belongs to the layout just made, so it must be read before the
            // table is used again.
            path.endHeading = heading + table.Facings()[slot];
            path.points.push_back({placed[slot].x, placed[slot].y, endHeight});
            // Comes after the last point and the end heading are set, so the simulation receives a
            // finished path. Its first point is the member's current position stored earlier.
            if (unit->visReady)
                simulation.OnMemberPathStart(unit->id, j, path, path.points.front(), unit->members[j].orientation.z,
                                             record.activity);
        }
    }
    std::vector<int32_t> rows(n, 0);
    int32_t ends[kUnitMaxMembers] = {};
    const uint32_t rowCount =
        UnitFormation::ComputeRowEnds(static_cast<int32_t>(n), *unit->formation, static_cast<int32_t>(n), ends);
    for (uint32_t j = 0; j < n; ++j)
    {
        const int32_t slot = unit->members[j].formationSlot;
        int32_t row = 0;
        // Finds the first row whose end is not below the slot. With ends 2 and 5, slot 2 falls in
        // row 0 and slot 3 in row 1; a slot of 9 stays in the last row, because the first
        // condition stops the search there.
        while (static_cast<uint32_t>(row) + 1 < rowCount && slot > ends[row])
            ++row;
        rows[j] = row;
    }
    const UnitMovementType* movement = nullptr;
    if (!unit->members.empty() && unit->type != nullptr)
    {
        const auto group = static_cast<uint32_t>(unit->members.front().group);
        if (const UnitMemberType* type = group < kUnitMaxMemberEntries ? unit->type->memberTypes[group] : nullptr)
            movement = type->movement;
    }
    // The first member's movement type sets the time for the whole unit; without one the default
    // of UnitMovementParameters is used.
    const float totalTime = movement != nullptr ? movement->totalTime : UnitMovementParameters{}.totalTime;
    // Timing comes last because it needs the finished paths and one row for each member, dead ones
    // included.
    simulation.TimePaths(unit->id, record, totalTime, rows,
                         IsHiddenOnPlot(unit->position, unit->id) ? kHiddenStartDelay : 0.0f);
    return true;
}
} // namespace Graphics

// Stores a plain pointer to context in the slots, so the context must outlive any use of the
// table.
void FillUnitVisualCallbacks(UnitVisualCallbacks& table, Graphics::UnitContext& context)
{
    using Slots = Graphics::UnitVisualCallbackSlots;
    using Function = UnitVisualCallbacks::Function;
    // The position in this list is the slot number, and the casts erase the signatures, so the
    // compiler cannot catch a swapped entry or a changed parameter. Order and signatures must be
    // kept in step with the numbered aliases in the header, because a caller casts each pointer
    // back through Get before calling it.
    const Function functions[UnitVisualCallbacks::kSlotCount] = {
        reinterpret_cast<Function>(&Slots::MovementParameters),
        reinterpret_cast<Function>(&Slots::PlaceCombatFormation),
        reinterpret_cast<Function>(&Slots::PlayAnimation),
        reinterpret_cast<Function>(&Slots::SetPosition),
        reinterpret_cast<Function>(&Slots::SetPoint),
        reinterpret_cast<Function>(&Slots::SetHeading),
        reinterpret_cast<Function>(&Slots::SetPitchRoll),
        reinterpret_cast<Function>(&Slots::SetMemberState),
        reinterpret_cast<Function>(&Slots::QueryMember),
        reinterpret_cast<Function>(&Slots::DescribeMember),
        reinterpret_cast<Function>(&Slots::ChangeVariation),
        reinterpret_cast<Function>(&Slots::ChangeChoice),
        reinterpret_cast<Function>(&Slots::ChangeColour),
        reinterpret_cast<Function>(&Slots::MemberCount),
        reinterpret_cast<Function>(&Slots::FormationState),
        reinterpret_cast<Function>(&Slots::Activity),
        reinterpret_cast<Function>(&Slots::AssignSlots),
        reinterpret_cast<Function>(&Slots::MemberTarget),
        reinterpret_cast<Function>(&Slots::SpawnCopy),
        reinterpret_cast<Function>(&Slots::RemoveVisual),
        reinterpret_cast<Function>(&Slots::FormationClass),
        reinterpret_cast<Function>(&Slots::HitPoint),
        reinterpret_cast<Function>(&Slots::GroundHeight),
        reinterpret_cast<Function>(&Slots::PointInView),
    };
    // An entry left out at the end of the list would be null, and its context is then made null as
    // well, which marks the slot as one to skip.
    for (uint32_t i = 0; i < UnitVisualCallbacks::kSlotCount; ++i)
        table.slots[i] = {functions[i] != nullptr ? &context : nullptr, functions[i]};
}
