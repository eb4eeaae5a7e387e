/*
 * Moves and animates the ships, vehicles and aircraft of a phased battle one step at a time, and
 * creates the participant for a given kind. A MoveStep derives a goal from the current command and
 * target, then follows m_Path, turns on the spot or circles, and asks HeldAtGoal once the movement
 * counts as arrived. The SelectAnimation methods read the path, speed and action state that
 * MoveStep leaves behind. Ships and vehicles compare a new goal with the one kept from the step
 * before, so m_Goal must be overwritten after those comparisons.
 */
#include "App/Simulation/CombatParticipantKinds.h"

#include "App/Simulation/CombatAnimationNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/CombatTuning.h"
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "App/Simulation/UnitCombatArt.h"

#include <algorithm>
#include <cmath>

namespace Simulation
{
namespace
{
// Lengths, angles, speeds and start times at or below this count as zero throughout the file.
constexpr float kEpsilon = Math::kCombatEpsilon;
constexpr float kDegrees = Math::kPi / 180.0f;

// Moves a value toward its target by at most `most` and lands exactly on it without overshooting:
// from 0 to 10 with 3 gives 3, from 9 to 10 gives 10. `most` must not be negative, since
// std::clamp needs its lower bound below its upper one.
float StepToward(float from, float to, float most)
{
    return from + std::clamp(to - from, -most, most);
}

// Tells whether goalPoint of a command is used as a destination. kMoveTo brings a point without an
// end heading, while kGoTo and kStepTo bring both; kFace has just a heading and so is tested
// separately by the callers.
bool HasGoal(CommandType type)
{
    return type == CommandType::kMoveTo || type == CommandType::kGoTo || type == CommandType::kStepTo;
}

// Guards positions and goals: one NaN or infinity written to m_Position would spread into every
// later step computed from it.
bool Finite(const ZhqVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Ignores height. With a unit vector as one argument the result is the signed distance along it,
// which is how the station tests below use it.
float Dot2(const ZhqVector3& a, const ZhqVector3& b)
{
    return a.x * b.x + a.y * b.y;
}
} // namespace

// The three special classes set their own kind in their constructors; any other kind is passed
// through to the base class, which handles it by itself.
std::unique_ptr<CombatParticipant> MakeParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit,
                                                   int32_t slot, int32_t index, int32_t member, ParticipantKind kind)
{
    switch (kind)
    {
    case ParticipantKind::kNaval:
        return std::make_unique<NavalParticipant>(scene, simUnit, slot, index, member);
    case ParticipantKind::kAir:
        return std::make_unique<AirParticipant>(scene, simUnit, slot, index, member);
    case ParticipantKind::kVehicle:
        return std::make_unique<VehicleParticipant>(scene, simUnit, slot, index, member);
    default:
        return std::make_unique<CombatParticipant>(scene, simUnit, slot, index, member, kind);
    }
}

// ---- Ships

NavalParticipant::NavalParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot,
                                   int32_t index, int32_t member)
    : CombatParticipant(scene, simUnit, slot, index, member, ParticipantKind::kNaval)
{
}

bool NavalParticipant::CanStartAction(ActionType type) const
{
    return type == ActionType::kAttack || type == ActionType::kRangedReaction || type == ActionType::kCounterAttack ||
           type == ActionType::kDeath || type == ActionType::kAnimation;
}

// Chooses the goal for this step and writes the matching heading. It reads m_Goal and
// m_fGoalHeading as the station planned in the previous step, so MoveStep must call it before
// SetGoal.
ZhqVector3 NavalParticipant::NavalGoal(float& heading)
{
    const CommandType type = CurrentCommand().type;
    ZhqVector3 goal = HasGoal(type) ? CurrentCommand().goalPoint : m_Position;
    // Without a commanded heading the present one is kept, so a plain kMoveTo does not ask for a
    // turn at its end.
    heading = type == CommandType::kGoTo || type == CommandType::kStepTo || type == CommandType::kFace
                  ? CurrentCommand().goalHeading
                  : m_fHeading;
    const CombatParticipant* t = FindTarget();
    // Ships of the other sides keep to their command's goal and do not take station on a target.
    const bool attacking = m_Ref.side == 0 || m_Ref.side == 2;
    if (!attacking || type != CommandType::kAttackTarget || !t || !t->IsAlive())
        return goal;
    // The station is laid out around the target's goal rather than its present position, so it
    // stays put while the target is still sailing there. h points along the target's goal heading
    // and n is h turned a quarter circle: h = (1, 0) gives n = (0, 1).
    const ZhqVector3 g = t->m_Goal;
    const ZhqVector3 h = Math::DirectionFromAngle(t->m_fGoalHeading);
    const ZhqVector3 n{-h.y, h.x, 0.0f};
    // Sideways distance between the two ships, scaled from both radii: radii of 10 and 20 with a
    // factor of 1.5 would give 45.
    const float passing = CombatTuning::g_NavalPassingFactor * (t->m_Movement.radius + m_Movement.radius);
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    const bool ram = entry && entry->IsNavalRam;
    const ZhqVector3 fromGoal{m_Goal.x - g.x, m_Goal.y - g.y, 0.0f};
    const float planned = Math::AngleDifference(m_fGoalHeading, t->m_fGoalHeading);
    // The planned station is dropped when it lies too far sideways or along the track from the
    // target's goal, or, unless ramming, when the planned course is not roughly parallel to the
    // target's. The absolute cosine accepts both the same and the opposite course: differences of
    // 0 and 180 degrees both give 1.
    const bool offStation = std::fabs(Dot2(fromGoal, n)) > CombatTuning::g_NavalPassingFactor * passing ||
                            std::fabs(Dot2(fromGoal, h)) > CombatTuning::g_NavalAlongTrack ||
                            (!ram && std::fabs(std::cos(planned)) < std::cos(CombatTuning::g_NavalAlignmentCone));
    // Keeping a station that still fits stops the ship from switching sides or courses whenever
    // its own position crosses one of the dividing lines below.
    if (!offStation)
    {
        heading = m_fGoalHeading;
        return m_Goal;
    }
    const ZhqVector3 fromTarget{m_Position.x - g.x, m_Position.y - g.y, 0.0f};
    // By default the ship stays on the side of the target where it already is; a ship exactly on
    // the track takes the positive side.
    float side = Dot2(fromTarget, n) >= 0.0f ? 1.0f : -1.0f;
    // A target busy with another ship: take the other side of that one.
    if (const CombatParticipant* other = m_pScene ? m_pScene->FindParticipant(t->GetTarget()) : nullptr;
        other && other != this)
    {
        const ZhqVector3 otherFrom{other->m_Position.x - g.x, other->m_Position.y - g.y, 0.0f};
        // The signs are reversed compared with the default, which puts this ship opposite the one
        // the target is dealing with.
        side = Dot2(otherFrom, n) >= 0.0f ? -1.0f : 1.0f;
    }
    // From here `side` is a signed distance, no longer just a sign, and the ram offset below is
    // scaled by it too.
    side *= passing;
    if (ram)
    {
        // The ram starts from a point ahead of or behind the target, whichever end the ship is
        // nearer to, shifted a little sideways. Its heading then points from there back at the
        // target's goal.
        const float along =
            Dot2(fromTarget, h) >= 0.0f ? CombatTuning::g_NavalRamForward : -CombatTuning::g_NavalRamForward;
        goal = {g.x + h.x * along + n.x * CombatTuning::g_NavalRamLateral * side,
                g.y + h.y * along + n.y * CombatTuning::g_NavalRamLateral * side, g.z};
        heading = Math::HeadingOf({g.x - goal.x, g.y - goal.y, 0.0f});
        return goal;
    }
    goal = {g.x + n.x * side, g.y + n.y * side, g.z};
    // A ship astern of or level with the target takes the same course; one ahead takes the
    // opposite course and so meets it going the other way. For a target heading of 0 that is 0 or
    // pi.
    heading = Dot2(fromTarget, h) <= 0.0f ? t->m_fGoalHeading : Math::WrapAngle(t->m_fGoalHeading + Math::kPi);
    return goal;
}

// Advances one step along the planned curve, or slows and turns on the spot when there is none
// left. Returns true once no turn remains; the step that finishes the curve still returns false,
// so arrival is decided in the following step at the earliest.
bool NavalParticipant::SailStep(const ZhqVector3& goal, float goalHeading, float step)
{
    // Without a radius of its own the ship uses the one its speed and turn rate imply: speed 6 at
    // 1.5 radians per second gives 4. The floor on the turn rate prevents a division by zero.
    const float turnRadius = m_Movement.vehicleTurnRadius > kEpsilon
                                 ? m_Movement.vehicleTurnRadius
                                 : m_Movement.speed / std::max(m_Movement.turnRate, kEpsilon);
    // A new curve is planned for the first goal and when the goal has moved or turned noticeably
    // from the planned one. Comparing with the planned goal, not last step's, lets small drifts
    // add up until they trigger a new plan.
    const bool moved =
        !m_bPlanned ||
        std::hypot(goal.x - m_PlannedGoal.x, goal.y - m_PlannedGoal.y) > CombatTuning::g_NavalReplanDistance ||
        std::fabs(Math::AngleDifference(goalHeading, m_fPlannedHeading)) > CombatTuning::g_NavalReplanHeading;
    if (moved)
    {
        m_Path.Reset();
        const bool away =
            std::hypot(goal.x - m_Position.x, goal.y - m_Position.y) > CombatTuning::g_NavalReplanDistance ||
            std::fabs(Math::AngleDifference(goalHeading, m_fHeading)) > CombatTuning::g_NavalReplanHeading;
        // A ship already close to the goal in place and heading gets no curve, since a bounded
        // turning radius could send it around a loop for a tiny correction. The branch for a
        // finished path turns it instead.
        if (away)
            m_Path.BuildCurve(m_Position, Math::DirectionFromAngle(m_fHeading), goal,
                              Math::DirectionFromAngle(goalHeading), turnRadius, true);
        m_PlannedGoal = goal;
        m_fPlannedHeading = goalHeading;
        m_bPlanned = true;
    }
    bool arrived = true;
    if (!m_Path.IsFinished() && m_Path.Length() > kEpsilon)
    {
        m_fSailSpeed = StepToward(m_fSailSpeed, m_Movement.speed, CombatTuning::g_NavalSpeedChange * step);
        ZhqVector3 at = m_Position, direction = Math::DirectionFromAngle(m_fHeading);
        const bool ends = m_Path.Advance(m_fSailSpeed * step, at, direction);
        const float before = m_fHeading;
        // Height is left unchanged; ships move in the plane.
        if (Finite(at))
            m_Position = {at.x, at.y, m_Position.z};
        // The hull turns toward the curve's direction at its limited rate, so it can lag behind
        // the curve while the position stays on it.
        m_fHeading = Math::StepAngleToward(m_fHeading, Math::HeadingOf(direction), m_Movement.turnRate, step);
        // The lean follows the turn actually made in this step and goes back to level when the
        // curve ends.
        m_fRollTarget = ends ? 0.0f
                             : AppSimulation::SimPath::ClampLean(Math::WrapAngle(m_fHeading - before), step,
                                                                 m_Movement.leanFactor, 0.0f);
        arrived = false;
    }
    else
    {
        // The speed fades out without moving the ship any further. SelectAnimation reads it as
        // `moving`, so the sailing state outlasts the curve while the ship slows.
        m_fSailSpeed = StepToward(m_fSailSpeed, 0.0f, CombatTuning::g_NavalSpeedChange * step);
        const float turn = std::clamp(Math::AngleDifference(goalHeading, m_fHeading), -m_Movement.turnRate * step,
                                      m_Movement.turnRate * step);
        m_fHeading = Math::WrapAngle(m_fHeading + turn);
        arrived = std::fabs(turn) <= kEpsilon;
        m_fRollTarget = 0.0f;
    }
    m_bDirty = true;
    return arrived;
}

bool NavalParticipant::MoveStep(float clock, float step)
{
    if (!IsAlive())
    {
        // A dead ship takes its own place as its goal, so ships that station themselves by it no
        // longer follow its old destination.
        SetGoal(m_Position, m_fHeading);
        return true;
    }
    float goalHeading = m_fHeading;
    const ZhqVector3 goal = NavalGoal(goalHeading);
    // Returning before SetGoal keeps the last valid goal in place.
    if (!Finite(goal) || !std::isfinite(goalHeading))
        return true;
    SetGoal(goal, goalHeading);
    const CommandType type = CurrentCommand().type;
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    const bool ram = entry && entry->IsNavalRam;
    const bool counterWaiting = m_Action.type == ActionType::kCounterAttack && m_Action.start > kEpsilon;
    const CombatSide* own = OwnSide();
    // A ramming ship holds still during an action, except while its counter-attack is still
    // waiting to start or once its side is at range. Other ships may sail during their actions.
    const bool maySail = !ram || m_Action.type == ActionType::kNone || counterWaiting || (own && own->m_bAtRange);
    bool arrived = true;
    if (maySail && (HasGoal(type) || type == CommandType::kAttackTarget))
        arrived = SailStep(goal, goalHeading, step);
    else
        m_Path.Reset();
    // The roll eases toward the lean set by SailStep, and the ship does not count as arrived while
    // it is still rocking back. StepToward ends exactly on the target, so this wait comes to an
    // end.
    const float roll = StepToward(m_fRoll, m_fRollTarget, CombatTuning::g_NavalRollRate * step);
    if (std::fabs(roll - m_fRoll) > kEpsilon)
        arrived = false;
    m_fRoll = roll;
    m_bRunning = !arrived;
    if (!arrived)
    {
        m_fArrivedTime = 0.0f;
        return false;
    }
    return HeldAtGoal(clock);
}

void NavalParticipant::SelectAnimation()
{
    // The pose is pushed just when SailStep has changed it; a ship that stays put costs nothing
    // here.
    if (m_bDirty)
    {
        PushPose();
        m_bDirty = false;
    }
    CombatAnimationNames::AnimationInput in;
    in.dead = !IsAlive();
    in.deathVariant = m_nDeathVariant;
    in.actionType = static_cast<int32_t>(m_Action.type);
    in.waiting = m_Action.start >= kEpsilon;
    in.actionName = m_Action.name;
    in.attackClass = m_nAttackClass;
    in.attackIndex = m_nAttackIndex;
    const CombatParticipant* target = FindTarget();
    in.attackHasTarget = target != nullptr;
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    // The firing side depends on where the target lies relative to the heading, so it is worked
    // out only for broadside attacks that have a target.
    if (entry && entry->IsBroadside && target)
        in.broadside = CombatAnimationNames::BroadsideOf(m_fHeading, target->m_Position.x - m_Position.x,
                                                         target->m_Position.y - m_Position.y);
    in.speed = m_Movement.speed;
    in.runStopTime = m_Movement.runStopTime;
    in.runStartTime = m_Movement.runStartTime;
    CombatAnimationNames::SailingInput sailing;
    sailing.atPathEnd = m_Path.IsFinished();
    sailing.moving = m_fSailSpeed > kEpsilon;
    sailing.travelled = m_Path.Travelled();
    sailing.totalLength = m_Path.Length();
    SendAnimation(CombatAnimationNames::ChooseNavalAnimation(in, sailing));
}

// ---- Vehicles

VehicleParticipant::VehicleParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot,
                                       int32_t index, int32_t member)
    : CombatParticipant(scene, simUnit, slot, index, member, ParticipantKind::kVehicle)
{
}

// Radius for planning curves: the vehicle's own if set, otherwise speed divided by turn rate, with
// a floor that keeps a zero turn rate from dividing by zero.
float VehicleParticipant::TurnRadius() const
{
    return m_Movement.vehicleTurnRadius > kEpsilon ? m_Movement.vehicleTurnRadius
                                                   : m_Movement.speed / std::max(m_Movement.turnRate, kEpsilon);
}

// Chooses goal and heading, keeps or rebuilds the path, then drives along it or turns on the spot.
// m_bSmallMove means the current path is driven backwards and must be cleared or set together with
// the path.
bool VehicleParticipant::MoveStep(float clock, float step)
{
    if (!IsAlive())
        return true;
    const CommandType type = CurrentCommand().type;
    ZhqVector3 goal = HasGoal(type) ? CurrentCommand().goalPoint : m_Position;
    float goalHeading = type == CommandType::kGoTo || type == CommandType::kStepTo || type == CommandType::kFace
                            ? CurrentCommand().goalHeading
                            : m_fHeading;
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    const bool attacking = m_Action.type == ActionType::kAttack || m_Action.type == ActionType::kCounterAttack;
    if (const CombatParticipant* t = FindTarget(); t && t->IsAlive())
    {
        const float facing = Math::HeadingOf({t->m_Position.x - m_Position.x, t->m_Position.y - m_Position.y, 0.0f});
        if (type == CommandType::kAttackTarget)
        {
            goal = ApproachPoint(*t);
            // While a path exists the wanted heading is the direction at its end, so the vehicle
            // does not aim for a heading the drive will not finish with. Without one it faces the
            // target.
            goalHeading = m_Path.IsFinished() || m_Path.Length() <= kEpsilon
                              ? facing
                              : Math::HeadingOf(m_Path.DirectionAt(m_Path.Length()));
        }
        // An engage command overrides the heading chosen above and faces the target.
        if (CurrentCommand().engage)
            goalHeading = facing;
    }
    // During an attack with momentum the heading is locked, so the vehicle cannot swing round
    // after its target in the middle of the charge.
    const bool mayTurn = !(attacking && entry && entry->HasMomentum);
    if (!mayTurn)
        goalHeading = m_fHeading;
    if (!Finite(goal) || !std::isfinite(goalHeading))
        return true;

    // Attacks and counter-attacks are carried out standing: the path is dropped below and not
    // rebuilt until the action is over.
    const bool drives = (HasGoal(type) || type == CommandType::kAttackTarget) && !attacking;
    const float keep = type == CommandType::kAttackTarget
                           ? CombatTuning::g_VehicleShortestDrive
                           : std::max(CombatTuning::g_VehicleShortestDrive, m_Movement.maxSmallMoveDistance);
    // m_Goal still holds the previous step's goal here. A shift within `keep` leaves the path
    // alone, which avoids replanning for small corrections; an attack uses the tighter limit
    // because its target may move.
    if (std::hypot(goal.x - m_Goal.x, goal.y - m_Goal.y) > keep || !drives)
    {
        m_Path.Reset();
        m_bSmallMove = false;
    }
    SetGoal(goal, goalHeading);
    const float away = std::hypot(goal.x - m_Position.x, goal.y - m_Position.y);
    const bool havePath = !m_Path.IsFinished() && m_Path.Length() > kEpsilon;
    // A path is built for a goal beyond the shortest drive (within it the vehicle turns in place).
    if (drives && !havePath && away > CombatTuning::g_VehicleShortestDrive)
    {
        const float radius = TurnRadius();
        const ZhqVector3 ahead = Math::DirectionFromAngle(m_fHeading);
        if (type == CommandType::kGoTo || type == CommandType::kStepTo)
        {
            const ZhqVector3 end = Math::DirectionFromAngle(goalHeading);
            // These commands fix the end heading, so the curve has to meet both the present and
            // the final direction.
            m_Path.BuildCurve(m_Position, ahead, goal, end, radius, true);
            m_bSmallMove = false;
            if (away < m_Movement.maxSmallMoveDistance)
            {
                AppSimulation::CombatPath back;
                // Both directions are negated because the path is followed tail first: travelling
                // along the reversed end direction leaves the front pointing at goalHeading.
                back.BuildCurve(m_Position, {-ahead.x, -ahead.y, 0.0f}, goal, {-end.x, -end.y, 0.0f}, radius, true);
                // Backing up must save more than a margin that grows with the turning radius. With
                // radius 5 and an advantage of 1, a forward curve of 30 loses to a reverse one of
                // 20, since 30 > 25, but a forward curve of 24 is kept.
                if (m_Path.Length() > back.Length() + CombatTuning::g_VehicleReverseAdvantage * radius)
                {
                    m_Path = back;
                    m_bSmallMove = true;
                }
            }
        }
        else
        {
            // No end heading is required here, so a straight line to the goal will do; the builder
            // receives the present direction and radius for the start.
            const ZhqVector3 line[2] = {m_Position, goal};
            m_Path.BuildFromPolyline(line, m_Position, ahead, radius);
            m_bSmallMove = false;
        }
    }
    bool arrived = false;
    if (!drives || m_Path.IsFinished() || m_Path.Length() <= kEpsilon)
    {
        m_bRunning = false;
        const float difference = Math::AngleDifference(goalHeading, m_fHeading);
        if (mayTurn && std::fabs(difference) > kEpsilon)
        {
            const float most = m_Movement.turnRate * step;
            m_fHeading = Math::WrapAngle(m_fHeading + std::clamp(difference, -most, most));
            m_bDirty = true;
        }
        m_fRoll = 0.0f;
        // The error is measured again after the turn, so arrival and m_bTurning reflect the new
        // heading. Arrival accepts anything inside the cone, while m_bTurning stays set until the
        // error is practically zero.
        m_fHeadingError = Math::AngleDifference(goalHeading, m_fHeading);
        m_bTurning = std::fabs(m_fHeadingError) > kEpsilon;
        arrived = std::fabs(m_fHeadingError) <= CombatTuning::g_VehicleArrivalCone;
    }
    else
    {
        const bool back = m_bSmallMove;
        const float reach = m_Movement.speed * step;
        const ZhqVector3 lookAt = m_Path.PositionAt(std::min(m_Path.Travelled() + reach, m_Path.Length()));
        float towards = Math::HeadingOf({lookAt.x - m_Position.x, lookAt.y - m_Position.y, 0.0f});
        // In reverse the front points away from the direction of travel, so half a turn is added
        // before comparing with the heading.
        if (back)
            towards = Math::WrapAngle(towards + Math::kPi);
        const float q = std::fabs(Math::AngleDifference(towards, m_fHeading));
        const float turnLimit = m_Movement.turnRate * step;
        float length = reach;
        // The vehicle slows when it cannot turn far enough in one step: needing 0.4 radians with
        // 0.1 allowed cuts the distance to a quarter, unless the slowest turn speed sets a higher
        // floor.
        if (q > turnLimit)
            length = reach * std::clamp(turnLimit / q, CombatTuning::g_VehicleSlowestTurnSpeed, 1.0f);
        ZhqVector3 at = m_Position, direction = Math::DirectionFromAngle(m_fHeading);
        const bool ends = m_Path.Advance(length, at, direction);
        if (back)
            direction = {-direction.x, -direction.y, 0.0f};
        const float before = m_fHeading;
        if (Finite(at))
            m_Position = {at.x, at.y, m_Position.z};
        m_fHeading = Math::StepAngleToward(m_fHeading, Math::HeadingOf(direction), m_Movement.turnRate, step);
        m_fRoll = ends ? 0.0f
                       : AppSimulation::SimPath::ClampLean(Math::WrapAngle(m_fHeading - before), step,
                                                           m_Movement.leanFactor, 0.0f);
        // The reported heading error looks further ahead than the steering does, by a distance
        // proportional to speed, so an upcoming bend shows up before the vehicle reaches it.
        const ZhqVector3 facingPoint = m_Path.PositionAt(
            std::min(m_Path.Travelled() + CombatTuning::g_VehicleFacingLookAhead * m_Movement.speed, m_Path.Length()));
        float facing = Math::HeadingOf({facingPoint.x - m_Position.x, facingPoint.y - m_Position.y, 0.0f});
        if (back)
            facing = Math::WrapAngle(facing + Math::kPi);
        m_fHeadingError = Math::AngleDifference(facing, m_fHeading);
        m_bRunning = true;
        m_bDirty = true;
        arrived = m_Path.IsFinished();
    }
    if (!arrived)
    {
        m_fArrivedTime = 0.0f;
        return false;
    }
    return HeldAtGoal(clock);
}

// ---- Aircraft

AirParticipant::AirParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot,
                               int32_t index, int32_t member)
    : CombatParticipant(scene, simUnit, slot, index, member, ParticipantKind::kAir)
{
}

bool AirParticipant::CanStartAction(ActionType type) const
{
    return type == ActionType::kAttack || type == ActionType::kDeath || type == ActionType::kAnimation;
}

// Higher slots circle closer in until the smallest radius stops them: by the numbers in the
// header, slot 2 gets 64 - 16 = 48 and slot 7 gets 16 instead of 8. A negative index counts as
// slot 0.
float AirParticipant::LoiterRadius() const
{
    return std::max(CombatTuning::g_AirLoiterSmallest,
                    CombatTuning::g_AirLoiterRadius -
                        CombatTuning::g_AirLoiterRadiusStep * static_cast<float>(std::max(m_Ref.index, 0)));
}

// Each further slot circles higher, which also separates aircraft whose radius has reached the
// smallest value.
float AirParticipant::LoiterHeight() const
{
    return m_Movement.flightAltitude +
           CombatTuning::g_AirLoiterHeightStep * static_cast<float>(std::max(m_Ref.index, 0));
}

void AirParticipant::Bank(float headingChange, float step, float speed)
{
    // Written as a negated comparison so that a NaN step is caught along with zero and negative
    // ones; the division below needs a positive step.
    if (!(step > 0.0f))
    {
        m_fRoll = 0.0f;
        return;
    }
    // Heading change over step is the turn rate, and times speed it is the sideways acceleration,
    // whose arctangent gives the bank. With a constant of 10, turning 0.05 radians in 0.1 seconds
    // at speed 20 gives atan(1), or 45 degrees.
    const float target = std::atan(headingChange * speed / (CombatTuning::g_AirBankConstant * step));
    m_fRoll = Math::StepAngleToward(m_fRoll, target, CombatTuning::g_AirBankRate, step);
}

void AirParticipant::FlyToward(const ZhqVector3& direction, float speed, float turnRate, float step)
{
    if (!(step > 0.0f))
    {
        m_fRoll = 0.0f;
        m_fPitch = 0.0f;
        return;
    }
    const float before = m_fHeading;
    m_fHeading = Math::StepAngleToward(m_fHeading, Math::HeadingOf(direction), turnRate, step);
    ZhqVector3 along = direction;
    Math::NormalizeLength(along);
    const float steepest = IsAlive() ? CombatTuning::g_AirClimbAlive : CombatTuning::g_AirClimbDead;
    // Limits the climb or dive. The horizontal part has length 1, so `slope` is rise per unit of
    // ground distance; normalizing afterwards keeps the travelled distance at speed times step
    // however steep the flight is.
    const float slope = std::clamp(along.z, -steepest, steepest);
    ZhqVector3 flight = Math::DirectionFromAngle(m_fHeading);
    flight.z = slope;
    Math::NormalizeLength(flight);
    const ZhqVector3 next{m_Position.x + flight.x * speed * step, m_Position.y + flight.y * speed * step,
                          m_Position.z + flight.z * speed * step};
    if (Finite(next))
        m_Position = next;
    Bank(Math::WrapAngle(m_fHeading - before), step, speed);
    // Pitch has the opposite sign to the climb, so a descending aircraft has a positive pitch.
    m_fPitch = StepToward(m_fPitch, -std::asin(std::clamp(flight.z, -1.0f, 1.0f)), CombatTuning::g_AirPitchRate * step);
}

void AirParticipant::Loiter(const ZhqVector3& centre, float step)
{
    const float radius = LoiterRadius();
    const float speed = m_Movement.speed;
    const float before = m_fHeading;
    const ZhqVector3 toCentre{centre.x - m_Position.x, centre.y - m_Position.y, 0.0f};
    const float r = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y);
    // Right above the centre there is no usable direction to it, so the aircraft flies straight on
    // until it has one.
    if (r > 1.0f && speed > kEpsilon)
    {
        const ZhqVector3 c{toCentre.x / r, toCentre.y / r, 0.0f};
        // The tangent keeps the centre on the aircraft's left: at (10, 0) from the centre, c is
        // (-1, 0) and the tangent (0, 1), a counter-clockwise circle.
        const ZhqVector3 tangent{c.y, -c.x, 0.0f};
        // Steers inward when outside the circle and outward when inside. At distance 58 with
        // radius 48 and speed 20 the pull is 0.5, if the correction limit allows that much.
        const float pull =
            std::clamp((r - radius) / speed, -CombatTuning::g_AirLoiterCorrection, CombatTuning::g_AirLoiterCorrection);
        const ZhqVector3 wanted{tangent.x + c.x * pull, tangent.y + c.y * pull, 0.0f};
        // speed / radius is the turn rate that the circle itself needs; the factor scales the
        // allowed rate from there.
        const float limit = CombatTuning::g_AirLoiterTurnFactor * speed / radius * step;
        m_fHeading = Math::WrapAngle(m_fHeading +
                                     std::clamp(Math::WrapAngle(Math::HeadingOf(wanted) - m_fHeading), -limit, limit));
    }
    // The position moves along the heading from before the turn; the new heading takes effect in
    // the next step.
    const ZhqVector3 ahead = Math::DirectionFromAngle(before);
    m_Position.x += ahead.x * speed * step;
    m_Position.y += ahead.y * speed * step;
    m_Position.z = StepToward(m_Position.z, LoiterHeight(), CombatTuning::g_AirLoiterClimb * speed * step);
    Bank(Math::WrapAngle(m_fHeading - before), step, speed);
    m_fPitch = StepToward(m_fPitch, 0.0f, CombatTuning::g_AirPitchRate * step);
}

// The lookup yields two heights for one spot; the higher one counts as ground.
float AirParticipant::GroundUnder() const
{
    float second = 0.0f;
    const float first =
        AppSimulation::SimUnitSystem::GetGroundHeight(CombatWorker(), m_Position.x, m_Position.y, second);
    return std::max(first, second);
}

// Brings a dead aircraft down. The wanted direction is a quarter turn to one side of the present
// heading and is worked out anew each step, so the aircraft keeps turning and descends in a
// spiral. Once landed it no longer moves.
void AirParticipant::Crash(float step)
{
    if (m_bLanded)
        return;
    const float side = m_fRoll < 0.0f ? Math::kPi * 0.5f : -Math::kPi * 0.5f;
    ZhqVector3 down = Math::DirectionFromAngle(m_fHeading + side);
    down.z = CombatTuning::g_AirCrashDescent;
    FlyToward(down, CombatTuning::g_AirCrashSpeedFactor * m_Movement.speed,
              CombatTuning::g_AirCrashTurnFactor * m_Movement.turnRate, step);
    const float ground = GroundUnder();
    // Snapping to the ground height removes any overshoot of the last step.
    if (m_Position.z < ground + kEpsilon)
    {
        m_Position.z = ground;
        m_bLanded = true;
    }
}

bool AirParticipant::MoveStep(float clock, float step)
{
    const CombatSide* own = OwnSide();
    // The side's position is the centre of the circle, so nothing can be done without it.
    if (!own)
        return true;
    m_bDirty = true;
    if (!IsAlive())
    {
        Crash(step);
        return m_bLanded;
    }
    const CommandType type = CurrentCommand().type;
    // The curve is built when the command starts and then flown to its end; rebuilding it every
    // step would begin it again from the current position.
    if (m_bCommandStarted && HasGoal(type))
    {
        m_fArrivedTime = 0.0f;
        const float radius = m_Movement.speed / std::max(m_Movement.turnRate, kEpsilon);
        m_Path.Reset();
        m_Path.BuildCurve(m_Position, Math::DirectionFromAngle(m_fHeading), CurrentCommand().goalPoint,
                          Math::DirectionFromAngle(CurrentCommand().goalHeading), radius, true);
        m_bLoitering = false;
    }
    const float speed = std::max(m_Movement.speed, 3.0f);
    // This is the aircraft's own height before the move, not the terrain's; it serves to detect
    // take-off below.
    const float groundBefore = m_Position.z;
    bool arrived = false;
    const CombatParticipant* target = FindTarget();
    if (CurrentCommand().engage && target && target->IsAlive())
    {
        m_Path.Reset();
        m_bLoitering = false;
        // The goal is never lower than flight altitude, so the aircraft does not dive to a target
        // on the ground.
        const ZhqVector3 goal{target->m_Position.x, target->m_Position.y,
                              std::max(target->m_Position.z, m_Movement.flightAltitude)};
        ZhqVector3 toward{goal.x - m_Position.x, goal.y - m_Position.y, goal.z - m_Position.z};
        ZhqVector3 flat = toward;
        flat.z = 0.0f;
        Math::NormalizeLength(flat);
        const float alignment = Dot2(Math::DirectionFromAngle(m_fHeading), flat);
        // Turning is at half rate with the target directly behind and at full rate once it is
        // within 60 degrees of the nose, where the cosine reaches 0.5.
        const float r = Math::Ramp01(-1.0f, 0.5f, alignment);
        FlyToward(toward, speed, m_Movement.turnRate * (0.5f * (1.0f - r) + r), step);
        SetGoal(goal, Math::HeadingOf(toward));
        arrived = true;
    }
    else if (m_Path.IsFinished() || m_Path.Length() <= kEpsilon)
    {
        // With the flag set the aircraft holds its position and levels wings and nose; without it,
        // it circles its side's position. The flag is set further down when a path ends below
        // three quarters of flight altitude.
        if (m_bLoitering)
        {
            Bank(0.0f, step, speed);
            m_fPitch = StepToward(m_fPitch, 0.0f, CombatTuning::g_AirPitchRate * step);
        }
        else
            Loiter(own->m_Position, step);
        arrived = true;
    }
    else
    {
        ZhqVector3 at = m_Position, direction = Math::DirectionFromAngle(m_fHeading);
        m_Path.Advance(speed * step, at, direction);
        const float before = m_fHeading;
        m_fHeading =
            Math::WrapAngle(Math::TurnLimited(Math::HeadingOf(direction), m_fHeading, m_Movement.turnRate, step));
        if (Finite(at))
        {
            const float rise = at.z - m_Position.z;
            m_Position = at;
            m_fPitch = StepToward(m_fPitch, -std::asin(std::clamp(rise / speed, -1.0f, 1.0f)),
                                  CombatTuning::g_AirPitchRate * step);
        }
        Bank(Math::WrapAngle(m_fHeading - before), step, speed);
        if (m_Path.IsFinished() && m_Position.z < 0.75f * m_Movement.flightAltitude)
            m_bLoitering = true;
    }
    // Near the ground the wings level out.
    const float clearance = m_Position.z - GroundUnder();
    // Roll is scaled down from a clearance of twice the radius plus one: a radius of 4 starts
    // levelling below 10, and at ground level the roll is zero.
    const float fade = Math::Ramp01(0.0f, 2.0f * (m_Movement.radius + 1.0f), clearance);
    if (fade < 1.0f)
        m_fRoll *= fade;
    // Zero means not yet taken off, so the first climb is recorded once. The floor on the clock
    // keeps a take-off at time 0 from looking like none.
    if (m_fTakeOffTime == 0.0f && m_Position.z > groundBefore + kEpsilon)
    {
        m_fTakeOffTime = std::max(clock, kEpsilon);
        m_fTakeOffHeight = groundBefore;
    }
    // An aircraft circling its side still counts as running; it stops doing so when it has arrived
    // with the flag set.
    m_bRunning = !arrived || !m_bLoitering;
    return arrived && HeldAtGoal(clock);
}

void AirParticipant::SelectAnimation()
{
    // Aircraft push their pose every step.
    PushPose();
    CombatAnimationNames::AnimationInput in;
    in.dead = !IsAlive();
    in.deathVariant = m_nDeathVariant;
    in.actionType = static_cast<int32_t>(m_Action.type);
    in.waiting = m_Action.start >= kEpsilon;
    in.actionName = m_Action.name;
    in.attackClass = m_nAttackClass;
    in.attackIndex = m_nAttackIndex;
    in.speed = m_Movement.speed;
    in.runStopTime = m_Movement.runStopTime;
    in.runStartTime = m_Movement.runStartTime;
    in.idleOverride = CurrentCommand().idleAnimation;
    in.runOverride = CurrentCommand().runAnimation;
    CombatAnimationNames::FlightInput flight;
    // A low aircraft with path left to fly counts as flying, which covers the climb after take-off
    // and the last part of a descent.
    flight.flying = m_Position.z > 0.75f * m_Movement.flightAltitude || !m_Path.IsFinished();
    flight.sinceTakeOff = m_fTakeOffTime > 0.0f && m_pScene ? m_pScene->m_fElapsed - m_fTakeOffTime : 0.0f;
    flight.takeOffHeight = m_fTakeOffHeight;
    flight.flightAltitude = m_Movement.flightAltitude;
    flight.pathDone = m_Path.IsFinished();
    const float length = m_Path.Length();
    // Without a path the present height stands in for the end height, so no height difference is
    // reported.
    flight.pathEndHeight = length > kEpsilon ? m_Path.PositionAt(length).z : m_Position.z;
    flight.remainingLength = std::max(length - m_Path.Travelled(), 0.0f);
    SendAnimation(CombatAnimationNames::ChooseAirAnimation(in, flight));
}
} // namespace Simulation
