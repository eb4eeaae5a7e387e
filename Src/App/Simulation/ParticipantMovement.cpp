// How a foot participant moves: toward its command's goal at walk or run speed, turning toward
// its travel or stepping without turning near the goal, kept apart from its side's members, and
// where it stands to attack.
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "App/Simulation/UnitCombatArt.h"

#include <algorithm>
#include <cmath>

namespace Simulation
{
namespace
{
constexpr float kDegrees = Math::kPi / 180.0f;
// Heading differences up to two degrees are not turned out and do not prevent arrival.
constexpr float kTurnFloor = 2.0f * kDegrees;

// Side and index must both match, since an index alone repeats across sides.
bool Targets(const CombatParticipant& who, const CombatParticipant& whom)
{
    return who.GetTarget().side == whom.m_Ref.side && who.GetTarget().index == whom.m_Ref.index;
}

// Left of the direction, in the plane.
ZhqVector3 LeftOf(const ZhqVector3& direction)
{
    // A quarter turn in the plane: direction (1, 0) gives (0, 1). The length is kept.
    return {-direction.y, direction.x, 0.0f};
}

bool Finite(const ZhqVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Finds where to stand to attack the target, measured from the target's goal rather than its
// position, so that a moving target is met where it is heading. The result lies on the near side
// of that goal, shifted left by the attack's offset.
ZhqVector3 CombatParticipant::ApproachPoint(const CombatParticipant& target) const
{
    const bool mutual = Targets(target, *this);
    const float r1 = (mutual ? target.AttackRange() : AttackRange()) + m_Movement.radius;
    const float r2 = AttackRange() + target.m_Movement.radius;
    // With both ranges 20 and both radii 5, two members aiming at each other get 25, and the 2
    // taken off below leaves 23. When the target aims elsewhere the extra 10 makes it 33.
    const float reach = std::min(r1, r2) + (mutual ? 0.0f : 10.0f);
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    const float offset = entry ? entry->Offset : 0.0f;
    const float near = std::max(reach - 2.0f, 0.0f);
    // Splits the distance into a part along the line and the sideways offset: 25 with an offset of
    // 7 gives 24 along. The floor of 0.1 keeps the root valid when the offset is the larger.
    const float standOff = std::sqrt(std::max(near * near - offset * offset, 0.1f));
    ZhqVector3 away{m_Position.x - target.m_Goal.x, m_Position.y - target.m_Goal.y, 0.0f};
    const float m = Math::NormalizeLength(away);
    // Written as a negation so that NaN is caught too. Standing on the target's goal gives no
    // direction, so the heading serves instead.
    if (!(m > Math::kCombatEpsilon))
        away = Math::DirectionFromAngle(m_fHeading);
    // Sideways to the left of the line from this participant to the target.
    const ZhqVector3 side = LeftOf({-away.x, -away.y, 0.0f});
    // A member already closer than the stand-off keeps its distance and does not back away.
    const float along = std::min(standOff, m);
    return {target.m_Goal.x + away.x * along + side.x * offset, target.m_Goal.y + away.y * along + side.y * offset,
            target.m_Goal.z};
}

// Pushes the member's next position away from living members of its own side. Only the part across
// the facing is kept, so crowding moves it sideways without speeding it up or slowing it down.
ZhqVector3 CombatParticipant::Separation(const ZhqVector3& step) const
{
    ZhqVector3 push{0.0f, 0.0f, 0.0f};
    const float h = m_Movement.radius;
    const CombatSide* own = OwnSide();
    if (!(h > 0.5f) || !own)
        return push;
    const ZhqVector3 next{m_Position.x + step.x, m_Position.y + step.y, 0.0f};
    const ZhqVector3 facing = Math::DirectionFromAngle(m_fHeading);
    for (const auto& other : own->m_Participants)
    {
        if (!other || other.get() == this || !other->IsAlive())
            continue;
        const float o = other->m_Movement.radius;
        if (!(o > 0.5f))
            continue;
        ZhqVector3 offset{next.x - other->m_Position.x, next.y - other->m_Position.y, 0.0f};
        const float v = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // Below 0.1 the direction between the two is meaningless and the division by v would blow
        // up; beyond 2h + o the neighbour has no effect.
        if (!(v > 0.1f && v < 2.0f * h + o))
            continue;
        const float a = Math::Ramp01(o + h, 2.0f * h + o, v);
        // Dividing by v cancels the offset's own length, so a neighbour pushes by (1 - a) * 0.25
        // at whatever distance: a ramp value of 0.5 gives 0.125.
        const float strength = (1.0f - a) * 0.25f / v;
        offset = {offset.x * strength, offset.y * strength, 0.0f};
        const float along = offset.x * facing.x + offset.y * facing.y;
        push.x += offset.x - facing.x * along;
        push.y += offset.y - facing.y * along;
    }
    return push;
}

// One step of movement: choose goal and heading, travel, add the separation push, turn, then test
// for arrival. Returns true once the goal has been held long enough, and at once for the dead.
bool CombatParticipant::MoveStep(float clock, float step)
{
    if (!IsAlive())
        return true;
    const CommandType type = m_Current.type;
    // Starting from the current position means that a command without a point, such as kFace,
    // moves nobody.
    ZhqVector3 goal = m_Position;
    if (type == CommandType::kMoveTo || type == CommandType::kGoTo || type == CommandType::kStepTo)
        goal = m_Current.goalPoint;
    float goalHeading = m_fHeading;
    if (type == CommandType::kGoTo || type == CommandType::kStepTo || type == CommandType::kFace)
        goalHeading = m_Current.goalHeading;
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    if (const CombatParticipant* target = FindTarget(); target && target->IsAlive())
    {
        if (type == CommandType::kAttackTarget)
            goal = ApproachPoint(*target);
        // An engaged member faces its target even while its command walks it somewhere else.
        if (type == CommandType::kAttackTarget || m_Current.engage)
        {
            ZhqVector3 toTarget{target->m_Position.x - m_Position.x, target->m_Position.y - m_Position.y, 0.0f};
            Math::NormalizeLength(toTarget);
            const float offset = entry ? entry->Offset : 0.0f;
            const ZhqVector3 side = LeftOf(toTarget);
            const ZhqVector3 aim{target->m_Position.x + side.x * offset - m_Position.x,
                                 target->m_Position.y + side.y * offset - m_Position.y, 0.0f};
            goalHeading = Math::HeadingOf(aim);
        }
    }
    const bool attacking = m_Action.type == ActionType::kAttack || m_Action.type == ActionType::kCounterAttack;
    // An attack with momentum keeps its direction until it is over, even if the target moves
    // aside.
    if (entry && entry->HasMomentum && attacking)
        goalHeading = m_fHeading;
    if (!Finite(goal) || !std::isfinite(goalHeading))
    {
        // A goal that is no point keeps the member where it stands.
        goal = m_Position;
        goalHeading = m_fHeading;
    }
    // ApproachPoint of other participants reads this goal, so it is stored before the travel is
    // worked out.
    SetGoal(goal, goalHeading);

    ZhqVector3 travel{goal.x - m_Position.x, goal.y - m_Position.y, 0.0f};
    const float u = std::sqrt(travel.x * travel.x + travel.y * travel.y);
    const bool counterWaiting = m_Action.type == ActionType::kCounterAttack && m_Action.start > Math::kCombatEpsilon;
    // During other actions the member does not travel, but it may still turn.
    const bool free = m_Action.type == ActionType::kNone || counterWaiting;
    const float arrival = m_Current.arrivalDistance > Math::kCombatEpsilon ? m_Current.arrivalDistance : 1.5f;
    float headingTarget = goalHeading;
    ZhqVector3 displacement{0.0f, 0.0f, 0.0f};
    if (u > arrival && free)
    {
        const float turnDist = std::max(m_Movement.pathTurnDist, 1.0f);
        // The choice is made only while not yet running and then stays, so a member does not
        // switch between stepping and running as the distance shrinks.
        if (!m_bRunning && u > 2.0f)
        {
            const ZhqVector3 facing = Math::DirectionFromAngle(goalHeading);
            const bool behind = travel.x * facing.x + travel.y * facing.y < 0.0f;
            m_bSmallMove = u < m_Movement.maxSmallMoveDistance &&
                           (u < 2.0f * m_Movement.pathTurnDist || (type == CommandType::kStepTo && behind));
        }
        // Slows down near the goal: with a turn distance of 20, 10 left gives 0.5, while 2 left
        // gives the floor of 0.35 instead of 0.1, so the last stretch does not crawl.
        const float slow = std::max(0.35f, std::min(1.0f, u / turnDist));
        // Limiting the length to u keeps a long step from overshooting the goal.
        const float length = std::min(step * m_Movement.speed, u) * slow;
        if (!m_bSmallMove)
        {
            const float towardTravel = Math::WrapAngle(Math::HeadingOf(travel) - goalHeading);
            // Far away the member faces its travel, and nearer the goal it swings to the goal
            // heading. At a quarter of the turn distance, with travel 80 degrees off, it aims 20
            // degrees off.
            headingTarget = Math::WrapAngle(goalHeading + std::min(1.0f, u / turnDist) * towardTravel);
        }
        m_bRunning = u > 2.0f;
        displacement = {travel.x / u * length, travel.y / u * length, 0.0f};
    }
    else
        m_bRunning = false;
    if (m_bRunning || type == CommandType::kAttackTarget)
    {
        const ZhqVector3 push = Separation(displacement);
        displacement.x += push.x;
        displacement.y += push.y;
    }

    const float difference = Math::WrapAngle(headingTarget - m_fHeading);
    float heading = m_fHeading;
    m_bTurning = std::fabs(difference) > kTurnFloor;
    if (m_bTurning)
    {
        const float scale = 0.25f + 0.75f * Math::Ramp01(0.0f, 45.0f * kDegrees, std::fabs(difference));
        // Small corrections turn at about a quarter of the rate, and those of 45 degrees or more
        // at the full rate. The clamp below stops the turn exactly on the target heading.
        const float most = step * m_Movement.turnRate * scale;
        heading = Math::WrapAngle(m_fHeading + std::clamp(difference, -most, most));
    }
    // A step without time keeps the previous roll.
    if (step > Math::kCombatEpsilon)
        m_fRoll =
            AppSimulation::SimPath::ClampLean(Math::WrapAngle(heading - m_fHeading), step, m_Movement.leanFactor, 0.0f);
    if (displacement.x != 0.0f || displacement.y != 0.0f || heading != m_fHeading)
        m_bDirty = true;
    m_Position.x += displacement.x;
    m_Position.y += displacement.y;
    m_fHeading = heading;
    m_fHeadingError = difference;

    // Distance and difference were taken before this step's motion, so arrival is noticed on the
    // step after the goal is reached.
    if (u <= arrival && std::fabs(difference) <= std::max(m_Current.headingTolerance, kTurnFloor))
    {
        return HeldAtGoal(clock);
    }
    // Leaving the goal forgets the arrival, so the hold time starts over on return.
    m_fArrivedTime = 0.0f;
    return false;
}

// Zero means not arrived, so an arrival at clock 0 is stored as a tiny positive time. Arriving at
// 10 with a hold of 1.5 gives true after 11.5. The arriving step itself gives false even with no
// hold time, since the comparison is strict.
bool CombatParticipant::HeldAtGoal(float clock)
{
    if (m_fArrivedTime == 0.0f)
        m_fArrivedTime = std::max(clock, Math::kCombatEpsilon);
    return clock > m_fArrivedTime + m_Current.holdTime;
}
} // namespace Simulation
