/*
 * Moves one side's participants into place around the fighting, with regroup, advance, approach
 * and face-off told apart by the phase type. Nearly all decisions fall on entry: heading and
 * destination come from the two units' poses, the formation slots are laid out anew where needed,
 * and each slot becomes a world position in a pushed command, with separate courses for ships and
 * fixed-wing flyers. Updates only step the participants and count arrivals against a share that
 * depends on the type. The unit itself is turned or moved on entry, not when its participants
 * arrive.
 */
#include "App/Simulation/CombatPhaseSupport.h"

#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Simulation::PhaseSupport
{
namespace
{
// Regroup, advance, approach and face off.
class MovePhase final : public CombatPhase
{
public:
    using CombatPhase::CombatPhase;

    void Enter() override
    {
        CombatPhase::Enter();
        namespace Sim = AppSimulation::SimUnitSystem;
        if (!m_pScene || !m_pSide)
            return;
        const int32_t t = m_nType;
        ZhqVector3 own;
        float unitHeading = 0.0f;
        // Without a pose for the own unit there is nothing to place slots around, so the
        // participants keep what they were doing.
        if (!UnitPose(m_pScene, m_pSide->m_SimUnit, own, unitHeading, true))
            return;
        const float cohesion = std::clamp(static_cast<float>(m_pSide->m_nCohesion) * 0.01f, 0.0f, 1.0f);
        const bool attacking = m_pSide->IsAttacking();
        float heading = Math::WrapAngle(unitHeading);
        ZhqVector3 destination = own;
        ZhqVector3 enemyPosition = own;
        bool enemyExists = false;
        if (CombatSide* enemy = EnemySide())
        {
            float enemyHeading = 0.0f;
            if (UnitPose(m_pScene, enemy->m_SimUnit, enemyPosition, enemyHeading, false))
            {
                enemyExists = true;
                // With an enemy the formation faces it; otherwise it keeps the unit's own heading.
                heading = Math::HeadingOf({enemyPosition.x - own.x, enemyPosition.y - own.y, enemyPosition.z - own.z});
            }
        }
        // Any new slot layout has to come before ForwardPush and the participant loop, since both
        // read the slots.
        if ((t == kPhaseRegroup || t == kPhaseAdvance) && m_pSide->TotalDamage() > 99)
            m_pSide->LayoutSlots(0, 0);
        float push = 0.0f;
        if (enemyExists)
        {
            // When the enemy lies more than 90 degrees off the unit's heading, the slots are laid
            // out again before they are used with the new heading.
            if ((t == kPhaseApproach || t == kPhaseFaceOff) &&
                std::fabs(Math::AngleDifference(heading, unitHeading)) > Math::kPi * 0.5f)
                m_pSide->LayoutSlots(1, 1);
            if (t == kPhaseApproach && !m_pSide->m_bAtRange)
                push = ForwardPush(own, enemyPosition, unitHeading);
            if (t == kPhaseAdvance)
                destination = enemyPosition;
        }
        // A side at range holds its ground in a face-off, and a defender also does so in the other
        // types as long as there is no side 2. Participants then keep their positions but may
        // still turn, and the unit's heading is not written.
        const bool keepPlace = m_pSide->m_bAtRange && (t == kPhaseFaceOff || (!attacking && !m_pScene->FindSide(2)));
        const AppSimulation::CombatFormationDef& formation = m_pSide->FormationForRole();
        const bool hasFormation = formation.IsDefined && !formation.Offsets.empty();
        bool navalDefenderMet = false;
        for (const auto& owned : m_pSide->m_Participants)
        {
            CombatParticipant& p = *owned;
            p.Reset();
            if (!p.IsAlive())
                continue;
            // Flyers with a climb profile do not count as fixed-wing and take the ordinary slot
            // command.
            const bool fixedWing = p.m_Movement.flightAltitude > Math::kCombatEpsilon && !p.m_Movement.useClimbProfile;
            bool landedFlyer = false;
            if (fixedWing)
            {
                // A landed flyer in regroup or advance comes back with its flight course already
                // pushed, and the ordinary command below is pushed after it.
                if (PlaceFlyer(p, attacking, destination, enemyPosition))
                    continue;
                landedFlyer = true;
            }
            ParticipantCommand command;
            command.goalHeading = heading;
            command.type = (t == kPhaseRegroup || t == kPhaseApproach) ? CommandType::kStepTo : CommandType::kGoTo;
            // Low cohesion spreads the starts more widely. At 40 percent the draw is scaled by 0.6
            // * 0.75 + 0.4 * 0.25 = 0.55 seconds; at full cohesion by 0.25. A landed flyer starts
            // its second command without delay.
            command.delay = landedFlyer ? 0.0f : Rnd(m_pScene) * ((1.0f - cohesion) * 0.75f + cohesion * 0.25f);
            const size_t k = FormationIndexOf(p);
            CombatSide::Slot slot =
                (t == kPhaseRegroup || t == kPhaseAdvance) ? m_pSide->GetDefaultSlot(k) : m_pSide->GetSlot(k);
            slot.forward += push;
            if (t == kPhaseApproach || t == kPhaseFaceOff)
            {
                slot.height = p.m_Movement.flightAltitude;
                // With a side 2 present, the other sides start 1.5 seconds later.
                if (m_pScene->FindSide(2) && m_pSide->m_nSlot != 2)
                    command.delay += 1.5f;
            }
            else if (p.m_Movement.flightAltitude > Math::kCombatEpsilon)
                slot.height = -3.0f;
            command.goalPoint = Math::LocalToWorld(destination, heading, slot.forward, slot.left, slot.height);
            // Loose units may stop further off the wanted heading: 90 degrees at cohesion 0, 47.5
            // at 50 percent and 5 at full cohesion.
            if (t == kPhaseApproach)
                command.headingTolerance = ((1.0f - cohesion) * 90.0f + cohesion * 5.0f) * kDegrees;
            else if (t == kPhaseAdvance)
                command.holdTime = 0.5f;
            else if (t == kPhaseRegroup)
                command.holdTime = 0.2f;
            const bool naval = t == kPhaseApproach && p.GetKind() == ParticipantKind::kNaval;
            const bool navalDefender = !attacking && p.GetKind() == ParticipantKind::kNaval;
            navalDefenderMet = navalDefenderMet || navalDefender;
            const bool noFormup = p.m_Movement.noFormup && (m_pSide->m_bAtRange || !attacking);
            // The order of these branches matters. A ship at range manoeuvres in an approach even
            // when it defends; in other cases a defending ship keeps both position and heading, as
            // does a ship approaching without a formation or a participant that does not form up.
            // Only the last branch keeps the position and still turns to the new heading.
            if (naval && m_pSide->m_bAtRange && !noFormup)
                NavalManoeuvre(p, heading, command);
            else if (navalDefender || (naval && !hasFormation) || noFormup)
            {
                command.goalPoint = p.m_Position;
                command.goalHeading = p.m_fHeading;
            }
            else if (keepPlace)
                command.goalPoint = p.m_Position;
            p.PushCommand(command);
            // A second command with the idle animation follows the move, holding as long as the
            // move command does.
            if (t == kPhaseRegroup || t == kPhaseAdvance)
            {
                ParticipantCommand idle;
                idle.idleAnimation = CombatNames::StateName(CombatNames::State::kIdle);
                idle.holdTime = t == kPhaseAdvance ? 0.5f : 0.2f;
                p.PushCommand(idle);
            }
        }
        const uint32_t worker = CombatWorker();
        const uint64_t key = ToUnitKey(m_pSide->m_SimUnit);
        // Defending ships kept their own headings above, so after a regroup with one of them the
        // unit's heading stays as it was too. An advance writes the unit's pose in any case,
        // except for the heading of a side that keeps its place.
        if (t == kPhaseAdvance || (t == kPhaseRegroup && !navalDefenderMet))
        {
            if (!keepPlace)
                Sim::SetUnitHeading(worker, key, heading);
            if (t == kPhaseAdvance)
                Sim::SetUnitPosition(worker, key, destination);
            if (m_pSide->ShowsProxy())
                m_pSide->PushMemberDamage();
        }
        if (m_pScene->IsFast() && (t == kPhaseRegroup || t == kPhaseAdvance))
            if (AppSimulation::SimUnit* unit = Sim::FindUnit(key))
                unit->CombatState = 1;
    }

    bool Update() override
    {
        if (!m_pScene || !m_pSide)
            return true;
        int64_t alive = 0;
        int64_t arrived = 0;
        bool all = true;
        for (const auto& participant : m_pSide->m_Participants)
        {
            // Dead participants are stepped as well and count towards all, but not towards the
            // share of arrivals.
            const bool done = participant->Update(Clock(), m_pScene->m_fStep);
            all = all && done;
            if (participant->IsAlive())
            {
                ++alive;
                arrived += done ? 1 : 0;
            }
        }
        // Required arrivals in percent of the living: everyone for regroup and advance, the
        // cohesion value for an approach, and none for a face-off, which therefore ends on its
        // first update.
        int64_t required = 100;
        if (m_nType == kPhaseApproach)
            required = m_pSide->m_nCohesion;
        else if (m_nType == kPhaseFaceOff)
            required = 0;
        const bool regroup = m_nType == kPhaseRegroup || m_nType == kPhaseAdvance;
        // The division rounds down: at cohesion 50 with 5 alive, 250 / 100 gives 2, so two
        // arrivals are enough. With nobody alive the test holds at once. A side that shows its
        // proxy does not wait for a regroup or advance.
        return arrived >= required * alive / 100 || TimedOut() || all || (regroup && m_pSide->ShowsProxy());
    }

    void Exit() override
    {
        if (!m_pScene || !m_pSide || !m_pScene->IsFast() || (m_nType != kPhaseApproach && m_nType != kPhaseFaceOff))
            return;
        AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(ToUnitKey(m_pSide->m_SimUnit));
        if (unit && unit->Visible)
            unit->CombatState = 3;
    }

private:
    // How far the front slot must move up so that the formation's front meets the enemy.
    float ForwardPush(const ZhqVector3& own, const ZhqVector3& enemy, float unitHeading) const
    {
        // Height is left out, so a difference in altitude does not shorten the projections below.
        ZhqVector3 toward{enemy.x - own.x, enemy.y - own.y, 0.0f};
        Math::NormalizeLength(toward);
        float best = -1e30f;
        float bestForward = 0.0f;
        for (size_t i = 0; i < m_pSide->m_Slots.size(); ++i)
        {
            const CombatSide::Slot slot = m_pSide->GetSlot(i);
            const ZhqVector3 rotated =
                Math::LocalToWorld({0.0f, 0.0f, 0.0f}, unitHeading, slot.forward, slot.left, 0.0f);
            const float projection = rotated.x * toward.x + rotated.y * toward.y;
            if (projection > best)
            {
                best = projection;
                bestForward = slot.forward;
            }
        }
        // The slot reaching furthest towards the enemy is measured under the unit's old heading,
        // and its forward offset is taken off because the caller adds the push to that offset. A
        // slot 2 forward and 10 left, with the enemy due left, projects to 10 and gives a push of
        // 8. The result is never negative, so the formation is not drawn back.
        return m_pSide->m_Slots.empty() ? 0.0f : std::max(best - bestForward, 0.0f);
    }

    void NavalManoeuvre(const CombatParticipant& n, float heading, ParticipantCommand& command) const
    {
        // The turn rate counts as at least 1, which limits the radius for slow turners: speed 50
        // with rate 0.5 gives 55.
        const float radius = 1.1f * n.m_Movement.speed / std::max(n.m_Movement.turnRate, 1.0f);
        const ZhqVector3 forward = Math::DirectionFromAngle(heading);
        const ZhqVector3 facing = Math::DirectionFromAngle(n.m_fHeading);
        const AppSimulation::CombatAttackDef* entry = n.AttackEntryInUse();
        if (entry && entry->IsBroadside)
        {
            // The sign of the cross product tells on which side the enemy lies: 1 for left or
            // straight ahead, -1 for right. The ship swings to that side and on past the enemy's
            // direction, ending at a right angle to it. Facing (1, 0) with the enemy towards (0,
            // 1), the goal is two radii along y and the final facing is (-1, 0), which puts the
            // enemy to starboard.
            const float side = facing.x * forward.y - facing.y * forward.x >= 0.0f ? 1.0f : -1.0f;
            command.goalPoint = {n.m_Position.x + side * radius * -facing.y + forward.x * radius,
                                 n.m_Position.y + side * radius * facing.x + forward.y * radius, n.m_Position.z};
            const ZhqVector3 across = Math::DirectionFromAngle(heading + Math::kPi * 0.5f);
            command.goalHeading = Math::HeadingOf({side * across.x, side * across.y, 0.0f});
            return;
        }
        // Without a broadside, a ship facing within about 45 degrees of the enemy stays as it is;
        // others move half a radius forward while turning.
        if (facing.x * forward.x + facing.y * forward.y > 0.707f)
        {
            command.goalPoint = n.m_Position;
            command.goalHeading = n.m_fHeading;
            return;
        }
        command.goalPoint = {n.m_Position.x + forward.x * radius * 0.5f, n.m_Position.y + forward.y * radius * 0.5f,
                             n.m_Position.z};
        command.goalHeading = heading;
    }

    // A fixed-wing flyer's own course; true when it needs no ordinary command.
    bool PlaceFlyer(CombatParticipant& f, bool attacking, const ZhqVector3& destination, const ZhqVector3& enemy)
    {
        ParticipantCommand command;
        command.goalHeading = f.m_fHeading;
        command.type = CommandType::kGoTo;
        const float r = f.m_Movement.speed / std::max(f.m_Movement.turnRate, Math::kCombatEpsilon);
        if (m_nType == kPhaseApproach || m_nType == kPhaseFaceOff)
        {
            // An airborne flyer gets no command here but still counts as handled, so the caller
            // does not give it a slot on the formation.
            if (f.m_bAirborne)
                return true;
            command.goalHeading = Math::WrapAngle(f.m_fHeading + Math::kPi);
            const ZhqVector3 left = Math::DirectionFromAngle(f.m_fHeading + Math::kPi * 0.5f);
            // A positive value means the enemy is on the left, and the goal then goes to the
            // right. With r at 20 the flyer heads for a point 50 units to the side away from the
            // enemy, ending with its heading reversed.
            const float toEnemy = left.x * (enemy.x - f.m_Position.x) + left.y * (enemy.y - f.m_Position.y);
            const float away = toEnemy > 0.0f ? -2.5f : 2.5f;
            command.goalPoint = {f.m_Position.x + left.x * away * r, f.m_Position.y + left.y * away * r,
                                 f.m_Movement.flightAltitude};
            if (!attacking)
                command.delay = Rnd(m_pScene) * 0.5f + 0.25f;
            f.PushCommand(command);
            return true;
        }
        command.goalHeading = Math::HeadingOf({destination.x - f.m_Position.x, destination.y - f.m_Position.y, 0.0f});
        const ZhqVector3 left = Math::DirectionFromAngle(command.goalHeading + Math::kPi * 0.5f);
        // The goal lies to the right of the course, so the flyer passes beside the destination,
        // and the index spreads neighbours over four lanes 8 units apart. Index 6 with r at 20
        // gives 2 * 8 + 50 = 66 units. Indices four apart share a lane.
        const float across = -(static_cast<float>(f.m_Ref.index % 4) * 8.0f + r * 2.5f);
        command.goalPoint = {destination.x + left.x * across, destination.y + left.y * across,
                             f.m_Movement.flightAltitude};
        f.PushCommand(command);
        // Only an airborne flyer is finished here; a landed one still needs its place in the
        // formation.
        return f.m_bAirborne;
    }
};

} // namespace

std::unique_ptr<CombatPhase> MakeMovePhase(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return std::make_unique<MovePhase>(scene, side, type);
}
} // namespace Simulation::PhaseSupport
