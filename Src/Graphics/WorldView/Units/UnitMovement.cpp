// Where units and members stand: moves of the unit and of single members, and the plot rules
// that choose the one unit shown on a crowded plot and hide units in fading districts and
// wonders.
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitModelMessages.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// One tolerance for several quantities here: path left or travelled, alpha differences and the
// flying height below which a unit does not circle.
constexpr float kArrivalMargin = 0.005f;

// Dead members are left out, so path left over at a member's death cannot keep the unit ranked as
// moving.
bool IsMoving(const UnitVisual& unit)
{
    return std::any_of(unit.members.begin(), unit.members.end(), [](const UnitMemberVisual& m) {
        return m.state != kUnitDeadState && m.pathRemaining > kArrivalMargin;
    });
}

// A unit the simulation has no record of counts as not driven.
bool IsDriven(uint64_t id)
{
    UnitSimulationRecord record;
    return GetUnitSimulationAccess().FindRecord(id, record) && (record.flags & UnitSimulationRecord::kDriven) != 0;
}
} // namespace

namespace Graphics
{
void UnitContext::MoveUnit(uint32_t, uint64_t id, float x, float y)
{
    UnitVisual* unit = FindMutable(id);
    // A position that is not a number would put every member off the map for good.
    if (unit == nullptr || !std::isfinite(x) || !std::isfinite(y) || (unit->position.x == x && unit->position.y == y))
        return;
    const ZhqVector2 old = unit->position;
    // The position is stored before the plots are marked, because the later walk over the units
    // ranks them by their current position.
    unit->position = {x, y};
    OnUnitPlotChanged(unit->position, old);
    LayoutFormation(*unit);
}

// Puts the member on the ground at the point; SetMemberPoint is the variant that keeps a height
// above it.
void UnitContext::SetMemberPosition(UnitVisual& unit, uint32_t member, ZhqVector2 p)
{
    if (member >= unit.members.size() || !std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    ZhqVector3& at = unit.members[member].position;
    at = {p.x, p.y, GroundHeight(p.x, p.y)};
    unit.dirty = true;
}

void UnitContext::SetMemberPoint(UnitVisual& unit, uint32_t member, ZhqVector3 p)
{
    if (member >= unit.members.size() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return;
    // The ground is a lower limit: with ground at 5, a z of 3 becomes 5 and a z of 9 stays.
    unit.members[member].position = {p.x, p.y, std::max(p.z, GroundHeight(p.x, p.y))};
    unit.dirty = true;
}

void UnitContext::OnUnitPlotChanged(ZhqVector2 now, ZhqVector2 before)
{
    int32_t nx = 0, ny = 0, bx = 0, by = 0;
    WorldToPlot(now.x, now.y, nx, ny);
    WorldToPlot(before.x, before.y, bx, by);
    if (nx == bx && ny == by)
        return;
    // Both plots need a new choice: the one left may have to show another unit, and the one
    // entered has one more candidate.
    UpdatePlotTopUnit(before);
    UpdatePlotTopUnit(now);
}

// Whether the candidate is shown before the best so far (whose driven and moving flags are
// known).
bool UnitContext::ShownBefore(const UnitVisual& candidate, bool candidateDriven, bool candidateMoving,
                              const UnitVisual& best, bool bestDriven, bool bestMoving) const
{
    // The criteria apply strictly in order, each deciding only when the earlier ones tie: driven,
    // moving, later selection, higher display level, later creation. A moving unit therefore beats
    // a resting one that was selected more recently.
    if (candidateDriven != bestDriven)
        return candidateDriven;
    if (candidateMoving != bestMoving)
        return candidateMoving;
    if (candidate.selectionSerial != best.selectionSerial)
        return candidate.selectionSerial > best.selectionSerial;
    // A unit without a type ranks at level 0 instead of being left out.
    const int32_t candidateLevel = candidate.type != nullptr ? candidate.type->displayLevel : 0;
    const int32_t bestLevel = best.type != nullptr ? best.type->displayLevel : 0;
    if (candidateLevel != bestLevel)
        return candidateLevel > bestLevel;
    return candidate.creationSerial >= best.creationSerial;
}

// Marks the plot; the walk over all units runs once for every marked plot when a cell is
// next read, so a burst of events (thousands of units shown at once) walks the list once.
void UnitContext::UpdatePlotTopUnit(ZhqVector2 p)
{
    int32_t x = 0, y = 0;
    WorldToPlot(p.x, p.y, x, y);
    // A position without a writable cell marks nothing. The same plot may be marked repeatedly;
    // the flush removes the duplicates.
    if (WritableCell(PackPlot(x, y)) != nullptr)
        m_StalePlots.push_back(PackPlot(x, y));
}

// Settles every marked plot in one pass over the units. Whatever reads a cell's topUnit has to
// call this first, as IsHiddenOnPlot and UpdateMembers do.
void UnitContext::FlushPlotTopUnits() const
{
    if (m_StalePlots.empty())
        return;
    // The binary search below needs sorted keys, and removing duplicates gives each plot exactly
    // one slot in best, which runs parallel to this list.
    std::sort(m_StalePlots.begin(), m_StalePlots.end());
    m_StalePlots.erase(std::unique(m_StalePlots.begin(), m_StalePlots.end()), m_StalePlots.end());
    struct Best
    {
        const UnitVisual* unit = nullptr;
        bool driven = false;
        bool moving = false;
    };
    std::vector<Best> best(m_StalePlots.size());
    for (const auto& unit : m_Units)
    {
        // A unit without a vis cannot be the top unit, so it does not hide the others on its plot.
        if (unit->vis == nullptr)
            continue;
        // Plots from the unwrapped position, as the marked ones.
        if (unit->plotOf.x != unit->position.x || unit->plotOf.y != unit->position.y)
        {
            WorldToPlot(unit->position.x, unit->position.y, unit->plotX, unit->plotY);
            unit->plotOf = unit->position;
        }
        const uint64_t key = PackPlot(unit->plotX, unit->plotY);
        const auto at = std::lower_bound(m_StalePlots.begin(), m_StalePlots.end(), key);
        if (at == m_StalePlots.end() || *at != key)
            continue;
        // This comes before the ranking so that losing units are woken as well: one that was on
        // top until now has to fade out.
        Wake(*unit); // its plot's top unit may change
        Best& chosen = best[static_cast<size_t>(at - m_StalePlots.begin())];
        const bool driven = IsDriven(unit->id);
        const bool moving = IsMoving(*unit);
        if (chosen.unit == nullptr || ShownBefore(*unit, driven, moving, *chosen.unit, chosen.driven, chosen.moving))
            chosen = {unit.get(), driven, moving};
    }
    // A marked plot where no unit was found gets top unit 0, which clears the id of the unit that
    // left it.
    for (size_t i = 0; i < m_StalePlots.size(); ++i)
        if (UnitPlotCell* cell = const_cast<UnitContext*>(this)->WritableCell(m_StalePlots[i]))
            cell->topUnit = best[i].unit != nullptr ? best[i].unit->id : 0;
    m_StalePlots.clear();
}

bool UnitContext::IsHiddenOnPlot(ZhqVector2 p, uint64_t id) const
{
    FlushPlotTopUnits();
    int32_t x = 0, y = 0;
    WorldToPlot(p.x, p.y, x, y);
    const UnitPlotCell& cell = CellAt(x, y);
    // CellAt hands back this shared cell for plots off the map, so the address is compared, not
    // the contents. Nothing is hidden there.
    if (&cell == &m_OutOfRange)
        return false;
    // Two separate reasons to hide: a fading plot whose progress has reached its threshold, or
    // another unit being the plot's top unit.
    return (cell.fading != 0 && cell.progress >= cell.threshold) || cell.topUnit != id;
}
} // namespace Graphics

namespace
{
constexpr float kFadeTime = 1.0f;
constexpr float kHideFadeTime = 0.75f;
constexpr float kQuickFadeTime = 0.25f;
// Fraction of a quick combat move spent fading out; the unit fades back in over the rest.
constexpr float kQuickSplit = 0.25f;
constexpr float kCircleRadius = 64.0f;
constexpr float kRingStep = 8.0f;
constexpr float kSmallestRing = 16.0f;
constexpr float kShortestLap = 0.5f;
constexpr float kLargestStep = 0.1f;
constexpr float kPi = 3.14159265358979f;

// Alpha change per second for a full fade: 0.25 s gives 4. The clamp prevents a division by zero
// and keeps the speed between 0.1 and 200.
float FadeSpeed(float seconds)
{
    return 1.0f / std::clamp(seconds, 0.005f, 10.0f);
}

// Moves the alpha toward its target; true when an alpha must be posted.
bool StepFade(UnitMemberVisual& member, float dt)
{
    float& alpha = member.fadeAlpha[0];
    const float target = member.fadeAlpha[1];
    // Alpha and target may have been set together by the caller, which leaves nothing to step but
    // still a value to post; fadePending tells the two cases apart.
    if (alpha == target)
        return member.fadePending != 0;
    member.fadePending = 1;
    const float step = member.fadeSpeed * dt;
    // Snaps to the target when the step would reach or pass it, so the alpha cannot swing around
    // it. At speed 4 and dt 0.1 an alpha goes 0, 0.4, 0.8, 1.
    if (std::fabs(target - alpha) - step <= kArrivalMargin)
        alpha = target;
    else
        alpha += target > alpha ? step : -step;
    return true;
}

// The first member's type supplies the movement for the whole unit. A negative group turns into a
// large unsigned value and fails the range check, giving null like a missing type.
const UnitMovementType* MovementOf(const UnitVisual& unit)
{
    if (unit.type == nullptr || unit.members.empty())
        return nullptr;
    const auto group = static_cast<uint32_t>(unit.members.front().group);
    const UnitMemberType* type = group < kUnitMaxMemberEntries ? unit.type->memberTypes[group] : nullptr;
    return type != nullptr ? type->movement : nullptr;
}

// Negative, infinite and NaN times become 0, so a bad frame time advances nothing.
float SafeTime(float dt)
{
    return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
}
} // namespace

namespace Graphics
{
void UnitContext::PostMemberAlpha(uint32_t worker, UnitVisual& unit, float alpha, uint32_t member)
{
    UnitMemberVisual& m = unit.members[member];
    // Cleared even without a vis system to post to; otherwise StepFade would go on reporting the
    // alpha as pending and the unit could not settle.
    m.fadePending = 0;
    if (m_pVis == nullptr)
        return;
    UnitModelMessages::PostGroupAlpha(*m_pVis, worker, unit.vis, member, alpha);
    // Attachments are separate instances, so each gets the alpha under its own id: the second
    // attachment of member 3 is 2 * 65536 + 3 = 131075.
    for (size_t k = 0; k < m.attachments.size(); ++k)
        UnitModelMessages::PostGroupAlpha(*m_pVis, worker, unit.vis, static_cast<uint32_t>((k + 1) * 65536u + member),
                                          alpha);
}

// Advances each living member along its simulated path, stores the path left for IsMoving and
// UpdateMembers, and picks the run animation. The result has one bit per arrived or dead member,
// in the same layout as the memberMask of UpdateCircling.
uint32_t UnitContext::StepPaths(uint32_t worker, UnitVisual& unit, const UnitSimulationRecord& record, float elapsed)
{
    const UnitSimulationAccess& simulation = GetUnitSimulationAccess();
    const bool quick = WorldView_GetHost().IsQuickMovement();
    const UnitMovementType* movement = MovementOf(unit);
    uint32_t arrivedMask = 0;
    bool everyoneArrived = true;
    for (uint32_t j = 0; j < unit.members.size(); ++j)
    {
        UnitMemberVisual& member = unit.members[j];
        if (member.state == kUnitDeadState)
        {
            // Dead members count as arrived and do not hold back everyoneArrived, so a unit's
            // combat records can be dropped despite losses.
            arrivedMask |= 1u << j;
            continue;
        }
        // The step carries the current pose in and the new one out. Each output is checked
        // separately below, so an invalid heading does not discard a valid position.
        UnitMemberStep step;
        step.x = member.position.x;
        step.y = member.position.y;
        step.z = member.position.z;
        step.heading = member.orientation.z;
        step.roll = member.orientation.x;
        const bool arrived = simulation.AdvanceMember(unit.id, j, SafeTime(elapsed), quick, step);
        // A position that is not a number keeps the member where it was.
        if (std::isfinite(step.x) && std::isfinite(step.y) && std::isfinite(step.z))
        {
            member.position = {step.x, step.y, step.z};
            if (m_Heights.heightAt != nullptr)
            {
                const float ground = GroundHeight(step.x, step.y);
                // Only a combat that keeps height may hold a member above the ground; everyone
                // else is set onto it. Without a height source the simulated z stays.
                member.position.z = record.combat.keepHeight ? std::max(ground, step.z) : ground;
            }
        }
        if (std::isfinite(step.heading))
            member.orientation.z = step.heading;
        if (std::isfinite(step.roll))
            member.orientation.x = step.roll;
        const float length = std::isfinite(step.length) ? std::max(step.length, 0.0f) : 0.0f;
        // An invalid progress counts as the full length, leaving no path, so the member cannot
        // appear to be moving forever.
        const float progress = std::isfinite(step.progress) ? step.progress : length;
        member.pathLength = length;
        member.pathRemaining = std::max(length - progress, 0.0f);
        std::string state;
        std::string next;
        if (arrived)
        {
            // A stop that already leads into IDLE is left to finish; setting IDLE here would cut
            // it short.
            if (!(member.animation == "RUN_STOP" && member.nextAnimation == "IDLE"))
                state = "IDLE";
        }
        else if (movement != nullptr && progress > kArrivalMargin && progress < length - kArrivalMargin)
        {
            // With runStopTime 0.5 and 0.3 of the path left the member stops. On a path short
            // enough for both conditions, stopping wins over starting.
            bool stop = movement->runStopTime > member.pathRemaining;
            bool start = movement->runStartTime > progress;
            if (movement->flyingHeight > 1.0f)
            {
                // Flyers use the start and stop animations only when that end of the path is low:
                // at flying height 20, an end height of 15 or more keeps them in RUN.
                stop = stop && step.endHeight < 0.75f * movement->flyingHeight;
                start = start && step.startHeight < 0.75f * movement->flyingHeight;
            }
            if (stop)
                state = "RUN_STOP", next = "IDLE";
            else
                state = start ? "RUN_START" : "RUN";
        }
        else if (movement == nullptr && progress > kArrivalMargin && progress < length - kArrivalMargin)
            state = "RUN";
        // Requested only on a change, so a running animation is not restarted every frame.
        if (!state.empty() && state != member.animation)
            PlayAnimation(worker, unit, state, static_cast<int32_t>(j), next, false, false, false);
        if (arrived)
            arrivedMask |= 1u << j;
        else
            everyoneArrived = false;
    }
    unit.dirty = true;
    if (everyoneArrived && record.combat.dropWhenDone)
    {
        simulation.DropCombatRecords(unit.id, true);
        // The ranking depends on the driven and moving flags, which may have changed here without
        // the unit leaving its plot.
        UpdatePlotTopUnit(unit.position);
    }
    return arrivedMask;
}

// Steers the chosen members around the unit's position, each on its own ring and height, and
// reports whether any of them moved. Needs a ready vis and a movement type that flies.
bool UnitContext::UpdateCircling(uint32_t worker, UnitVisual& unit, float elapsed, uint32_t memberMask)
{
    if (!unit.visReady)
        return false;
    const UnitMovementType* movement = MovementOf(unit);
    if (movement == nullptr || movement->flyingHeight <= kArrivalMargin)
        return false;
    const UnitSimulationAccess& simulation = GetUnitSimulationAccess();
    // A totalTime of 4 gives a speed of 16 units per second; the shortest lap caps it at 128.
    const float speed = kCircleRadius / std::max(movement->totalTime, kShortestLap);
    // Long frames are cut to 0.1 s, so a stall cannot throw members far off their ring in a single
    // step.
    const float dt = std::min(SafeTime(elapsed), kLargestStep);
    const float ground = GroundHeight(unit.position.x, unit.position.y);
    // The bank's limit from the roll's size, as the simulation leans: a negative roll still
    // banks into the turn, and a limit below 0 would make the clamp meaningless.
    const float roll = std::isfinite(movement->roll) ? movement->roll : 0.0f;
    const float bankLimit = 45.0f * kPi / 180.0f * std::fabs(roll);
    bool moved = false;
    uint32_t n = 0;
    for (uint32_t i = 0; i < unit.members.size(); ++i)
    {
        UnitMemberVisual& member = unit.members[i];
        if (member.state == kUnitDeadState || i >= 32 || (memberMask & (1u << i)) == 0)
            continue;
        // The slot n counts only members that circle, so dead or unmasked ones leave no gap. Radii
        // run 64, 56, 48 down to 16, and later members share the smallest ring but still fly 8
        // higher each.
        const float ring = std::max(kCircleRadius - static_cast<float>(n) * kRingStep, kSmallestRing);
        float dx = unit.position.x - member.position.x;
        float dy = unit.position.y - member.position.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Following a ring exactly needs a turn rate of speed / ring; twice that leaves room to
        // correct. Speed 16 on ring 64 allows 0.5 radians per second.
        const float limit = 2.0f * speed / ring;
        float turn = 0.0f;
        float& heading = member.orientation.z;
        // Close to the centre the direction to it is unreliable, so the member flies straight on
        // until it is farther out.
        if (distance > 1.0f)
        {
            dx /= distance;
            dy /= distance;
            const float v = speed * dt;
            // Angle between the ring's tangent and a chord of length v, so that a straight step
            // from the ring ends on the ring again instead of drifting outward.
            const float a = std::asin(std::min(v / (2.0f * ring), 1.0f));
            // Pulls toward the ring: at distance 80 on ring 64 this is +0.25, inward; at 48 it is
            // -0.25, outward.
            const float e = std::clamp((distance - ring) / ring, -0.25f, 0.25f);
            const float wx = dy * std::cos(a) * v + dx * (std::sin(a) + e) * v;
            const float wy = -dx * std::cos(a) * v + dy * (std::sin(a) + e) * v;
            const float wanted = std::sqrt(wx * wx + wy * wy) < kArrivalMargin ? 0.0f : std::atan2(wy, wx);
            turn = simulation.WrapAngle(wanted - heading);
        }
        turn = std::clamp(turn, -limit * dt, limit * dt);
        heading = simulation.WrapAngle(heading + turn);
        member.position.x += std::cos(heading) * speed * dt;
        member.position.y += std::sin(heading) * speed * dt;
        // The clamped height difference serves as a climb rate, so height changes at no more than
        // a quarter of the flying speed and eases off near the goal.
        const float dz =
            std::clamp(static_cast<float>(n) * kRingStep + movement->flyingHeight + ground - member.position.z,
                       -0.25f * speed, 0.25f * speed);
        member.position.z += dz * dt;
        // The floor on dt avoids dividing by zero on a frame without time.
        const float turnRate = turn / std::max(dt, 0.01f);
        // The bank goes against the sign of the turn for a positive roll. A roll of 0.5 limits it
        // to 22.5 degrees, and the next lines approach it at no more than 90 degrees per second.
        const float wantedRoll = std::clamp(-(turnRate * roll), -bankLimit, bankLimit);
        const float rollStep = kPi / 2.0f * dt;
        member.orientation.x +=
            std::clamp(simulation.WrapAngle(wantedRoll - member.orientation.x), -rollStep, rollStep);
        member.motion[0] = turnRate;
        if (member.animation != "RUN")
            PlayAnimation(worker, unit, "RUN", static_cast<int32_t>(i), "", false, false, false);
        ++n;
        moved = true;
    }
    return moved;
}

// Decides for each member whether it is shown, steps and posts its alpha, and returns whether the
// unit still counts as visible. A unit with nothing left to change is remembered as settled and
// skipped until one of its inputs changes.
bool UnitContext::UpdateMembers(uint32_t worker, UnitVisual& unit, const UnitSimulationRecord& record, float elapsed)
{
    const float dt = SafeTime(elapsed);
    const bool quick = WorldView_GetHost().IsQuickMovement();
    const bool revealHide = (unit.revealFlags & m_RevealBits & 1u) != 0;
    bool plotHide = false;
    // The selected unit is exempt from the plot rules, so it stays visible on a crowded plot.
    if (unit.id != m_SelectedUnit)
    {
        // Every frame: the plot from the unit's cache, not from its position again. The moves
        // of the frame marked their plots before any unit shows (one pass settles them all);
        // what marks a plot since settles before this read.
        FlushPlotTopUnits();
        if (unit.plotOf.x != unit.position.x || unit.plotOf.y != unit.position.y)
        {
            WorldToPlot(unit.position.x, unit.position.y, unit.plotX, unit.plotY);
            unit.plotOf = unit.position;
        }
        const UnitPlotCell& cell = CellAt(unit.plotX, unit.plotY);
        plotHide = &cell != &m_OutOfRange &&
                   ((cell.fading != 0 && cell.progress >= cell.threshold) || cell.topUnit != unit.id);
    }
    const bool combat = record.combat.present;
    const bool keepVisible = record.combat.keepVisible;
    const bool driven = (record.flags & UnitSimulationRecord::kDriven) != 0;
    // Packs everything the decision depends on beyond the members' own state. A visible unit
    // hidden only by its plot gives 2 | 4 = 6. A new condition that affects hiding needs a bit
    // here, or settled units will not react to it.
    const int32_t inputs = (revealHide ? 1 : 0) | (plotHide ? 2 : 0) | (unit.visible ? 4 : 0) |
                           (unit.removing ? 8 : 0) | (driven ? 16 : 0) | (combat ? 32 : 0) |
                           ((record.flags & UnitSimulationRecord::kHide) != 0 ? 64 : 0) |
                           (unit.circling != 0 ? 128 : 0) | (unit.id == m_SelectedUnit ? 256 : 0) | (quick ? 512 : 0);
    if (unit.settledInputs == inputs)
        return unit.settledVisible;
    bool settled = !combat;
    bool anyVisible = false;
    for (uint32_t i = 0; i < unit.members.size(); ++i)
    {
        const bool stillPlaying = StepNextState(worker, unit, i);
        UnitMemberVisual& member = unit.members[i];
        const bool dead = member.state == kUnitDeadState;
        // A dying member stays while its death is chained, a removed unit's members while their
        // current animation (its death) plays.
        const bool forced = (dead && !member.nextAnimation.empty()) || stillPlaying;
        bool hide = ((dead || !unit.visible || unit.removing) && !forced) || revealHide;
        const float remaining = member.pathRemaining;
        // Driven and circling units ignore the plot and combat rules. For others the plot rule
        // waits until the path is done, so a unit crossing an occupied plot stays visible.
        if (!driven && unit.circling == 0)
        {
            hide = hide || (remaining < 1.0f && combat && !keepVisible);
            hide = hide || (remaining <= kArrivalMargin && plotHide);
        }
        float fadeTime = kFadeTime;
        // Applies to driven units too; a member already hidden for another reason keeps the slower
        // fade.
        if (!hide && (record.flags & UnitSimulationRecord::kHide) != 0)
            hide = true, fadeTime = kHideFadeTime;
        float quickAlpha = 1.0f;
        const float length = member.pathLength;
        // Quick combat moves tie alpha to the path instead of time. On a length of 8 the split is
        // at 2: alpha is 0.5 after 1, 0 at 2 and 0.5 again after 5.
        if (quick && combat && remaining > kArrivalMargin && length > kArrivalMargin)
        {
            const float travelled = std::clamp(length - remaining, 0.0f, length);
            const float split = kQuickSplit * length;
            const float part = travelled > split ? length - split : split;
            quickAlpha = std::clamp(std::fabs(split - travelled) / std::max(part, kArrivalMargin), 0.0f, 1.0f);
            // A member due to hide must not brighten again; the value 1 passes it on to the
            // ordinary fade-out below, starting from its current alpha.
            if (hide && quickAlpha >= member.fadeAlpha[0])
                quickAlpha = 1.0f;
        }
        if (revealHide)
        {
            // Setting both values makes the change immediate, and the pending flag gets it posted
            // although there is no fade to step.
            member.fadeAlpha[0] = member.fadeAlpha[1] = 0.0f;
            member.fadePending = 1;
        }
        else if (quickAlpha < 1.0f)
        {
            member.fadeAlpha[0] = member.fadeAlpha[1] = quickAlpha;
            member.fadePending = 1;
        }
        else if (hide)
        {
            member.fadeAlpha[1] = 0.0f;
            member.fadeSpeed = FadeSpeed(fadeTime);
        }
        else
        {
            member.fadeAlpha[1] = 1.0f;
            member.fadeSpeed = FadeSpeed(driven || unit.id == m_SelectedUnit ? kQuickFadeTime : kFadeTime);
        }
        if (StepFade(member, dt))
        {
            settled = false;
            PostMemberAlpha(worker, unit, member.fadeAlpha[0], i);
            unit.dirty = true;
            // Once its fade is over, a dead member is hidden altogether rather than kept at a
            // near-zero alpha.
            if (dead && member.fadeAlpha[0] < kArrivalMargin && m_pVis != nullptr)
                UnitModelMessages::HideMemberGroup(*m_pVis, worker, unit.vis, i);
        }
        // In combat a living member counts as visible even when fully faded out.
        anyVisible = anyVisible || member.fadeAlpha[0] > kArrivalMargin || (!dead && combat);
        settled =
            settled && !stillPlaying && member.nextAnimation.empty() && member.fadeAlpha[0] == member.fadeAlpha[1];
    }
    // The packed inputs are never negative, so -1 forces the next call through the whole loop.
    unit.settledInputs = settled ? inputs : -1;
    unit.settledVisible = anyVisible;
    return anyVisible;
}
} // namespace Graphics
