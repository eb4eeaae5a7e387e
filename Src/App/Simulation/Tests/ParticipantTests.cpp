// Combat participants as their sides drive them: walking to a goal and arriving, the attack
// range, attacks that land the side's allotment, death and its animation, dodges, blast damage
// spread to neighbours, and the incoming-damage counts, which return to 0 whatever happens.
#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/Simulation_CombatProjectile.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Tests/CombatTestSupport.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace CombatTest;
using Simulation::ActionType;
using Simulation::CombatParticipant;
using Simulation::CombatSide;
using Simulation::CommandType;
using Simulation::ParticipantCommand;
using Simulation::ParticipantKind;
using Simulation::PhasedCombatScene;

constexpr float kDegrees = Math::kPi / 180.0f;
constexpr float kStep = 0.1f;

class ParticipantTest : public Fixture
{
protected:
    // A side of n real participants on the unit, member i at (x0 + 10 i, y0).
    CombatSide* SideOf(int32_t slot, ComponentRef unit, size_t n, float x0 = 0.0f, float y0 = 0.0f)
    {
        CombatSide* side = scene.CreateSide(unit, unit, slot);
        for (size_t i = 0; i < n; ++i)
        {
            auto p = std::make_unique<CombatParticipant>(&scene, unit, slot, static_cast<int32_t>(i),
                                                         static_cast<int32_t>(i), ParticipantKind::kFoot);
            p->m_Position = {x0 + 10.0f * static_cast<float>(i), y0, 0.0f};
            if (SimMemberState* state = visuals.Find(Key(unit), static_cast<int32_t>(i)))
                state->X = p->m_Position.x, state->Y = p->m_Position.y;
            side->AdoptParticipant(std::move(p));
        }
        return side;
    }
    // Steps the participant until it reports done; the steps it took, or -1 past the limit.
    int Run(CombatParticipant* p, int limit = 400)
    {
        for (int i = 0; i < limit; ++i)
        {
            if (p->Update(clock, kStep))
                return i + 1;
            clock += kStep;
        }
        return -1;
    }
    void ExpectNoIncoming(const char* when)
    {
        for (const auto& side : scene.m_Sides)
            for (size_t i = 0; side && i < side->m_Participants.size(); ++i)
            {
                const CombatParticipant* p = side->GetParticipant(i);
                EXPECT_EQ(p->m_nIncomingDamage, 0) << when << ": side " << side->m_nSlot << " #" << p->m_Ref.index;
                EXPECT_EQ(p->m_nPendingDamage, 0) << when << ": side " << side->m_nSlot << " #" << p->m_Ref.index;
            }
    }
    std::vector<std::string>& Animations(ComponentRef unit, int32_t member)
    {
        return visuals.animations[Key(unit)][member];
    }

    using SimMemberState = AppSimulation::SimMemberState;
    PhasedCombatScene scene;
    float clock = 0.0f;
};

TEST_F(ParticipantTest, AWalkEasesToTheGoalAndCountsAsArrivedAfterTheHold)
{
    const ComponentRef unit = AddUnit(0, 5, 3, 2, 1);
    CombatParticipant* p = SideOf(0, unit, 1)->GetParticipant(0);
    ParticipantCommand walk;
    walk.type = CommandType::kGoTo;
    walk.goalPoint = {60.0f, 20.0f, 0.0f};
    walk.goalHeading = 1.0f;
    walk.holdTime = 0.3f;
    p->PushCommand(walk);
    const int steps = Run(p);
    ASSERT_GT(steps, 10) << "60 units at 50 per second take more than a second";
    EXPECT_LE(std::hypot(p->m_Position.x - 60.0f, p->m_Position.y - 20.0f), 1.5f);
    EXPECT_NEAR(Math::AngleDifference(p->m_fHeading, 1.0f), 0.0f, 2.0f * kDegrees);
    // The pose reached the unit visuals, and the names ran, then stood; never one twice in a row.
    const SimMemberState& member = visuals.members[Key(unit)][0];
    EXPECT_FLOAT_EQ(member.X, p->m_Position.x);
    EXPECT_FLOAT_EQ(member.Heading, p->m_fHeading);
    const std::vector<std::string>& names = Animations(unit, 0);
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "RUN_COMBAT"), names.end());
    EXPECT_EQ(names.back(), "IDLE_COMBAT");
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_NE(names[i], names[i - 1]) << i;

    // Near the goal: 1.4 units and within two degrees is there, and done once the hold is over.
    const struct
    {
        const char* name;
        float distance;
        float headingOff;
        bool arrivesAtOnce;
    } kRows[] = {
        {"1.4 units, 1.9 degrees", 1.4f, 1.9f * kDegrees, true},
        {"1.6 units", 1.6f, 0.0f, false},
        {"1.4 units, 3 degrees off", 1.4f, 3.0f * kDegrees, false},
    };
    for (const auto& row : kRows)
    {
        ParticipantCommand near;
        near.type = CommandType::kGoTo;
        near.goalPoint = {p->m_Position.x + row.distance, p->m_Position.y, 0.0f};
        near.goalHeading = p->m_fHeading + row.headingOff;
        near.holdTime = 0.5f;
        p->PushCommand(near);
        p->NextCommand(clock);
        p->MoveStep(clock, kStep);
        EXPECT_EQ(p->m_fArrivedTime > 0.0f, row.arrivesAtOnce) << row.name;
        if (row.arrivesAtOnce)
        {
            EXPECT_FALSE(p->MoveStep(clock + 0.4f, kStep)) << row.name << ": still holding";
            EXPECT_TRUE(p->MoveStep(clock + 0.6f, kStep)) << row.name;
        }
        clock += 1.0f;
    }
}

TEST_F(ParticipantTest, RangesByProjectileAndAttacksLandTheSidesShare)
{
    AppSimulation::MemberCombatDef bow;
    bow.CombatAttacks[0].IsDefined = true;
    bow.CombatAttacks[0].ProjectileSpeed = 300.0f;
    AppSimulation::MemberCombatDef sword;
    sword.CombatAttacks[0].IsDefined = true;
    AppSimulation::MemberCombatDef spear;
    spear.CombatAttacks[0].Range = 22.0f;
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 1);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    CombatSide* a = SideOf(0, attacker, 1);
    CombatSide* d = SideOf(1, defender, 2, 8.0f, 0.0f);
    CombatParticipant* shooter = a->GetParticipant(0);
    for (const auto& [def, range] : {std::pair{&bow, 40.0f}, {&sword, 15.0f}, {&spear, 22.0f}})
    {
        shooter->m_Movement.ApplyMemberCombat(*def);
        EXPECT_FLOAT_EQ(shooter->AttackRange(), range);
    }
    shooter->m_Movement.ApplyMemberCombat(sword);

    // An engaged attack on a target that fights back: it resolves, waits its start, and lands
    // what the side must take when the (absent) animation has played.
    a->m_nDamageToTake = 0;
    d->m_nDamageToTake = 60;
    d->m_nMaxDamage = 200;
    CombatParticipant* target = d->GetParticipant(0);
    ParticipantCommand attack;
    attack.engage = true;
    attack.target = target->m_Ref;
    attack.attackRange = shooter->AttackRange();
    shooter->StartCommand(attack);
    target->SetTarget(shooter->m_Ref);
    for (int i = 0; i < 40 && target->m_nHealth == 0; ++i, clock += kStep)
        shooter->Update(clock, kStep);
    EXPECT_TRUE(shooter->m_bHasAttacked);
    EXPECT_EQ(target->m_nHealth, 60u);
    for (int i = 0; i < 20; ++i, clock += kStep)
        shooter->Update(clock, kStep);
    EXPECT_EQ(target->m_nHealth, 60u) << "the side has taken all it must";
    const std::vector<std::string>& names = Animations(attacker, 0);
    EXPECT_NE(std::find(names.begin(), names.end(), "ATTACK"), names.end());
    ExpectNoIncoming("after the exchange");

    // A registration moves with the target and is withdrawn from the old one.
    shooter->SetPendingDamage(15);
    EXPECT_EQ(target->m_nIncomingDamage, 15);
    shooter->SetTarget(d->GetParticipant(1)->m_Ref);
    EXPECT_EQ(target->m_nIncomingDamage, 0);
    shooter->ReleasePendingDamage();
    ExpectNoIncoming("after retargeting");
}

TEST_F(ParticipantTest, DeathPlaysOnceAndDodgesGetRarer)
{
    const ComponentRef unit = AddUnit(1, 6, 4, 2, 2);
    CombatSide* side = SideOf(1, unit, 2);
    CombatParticipant* p = side->GetParticipant(0);
    p->SetHealth(95, 0);
    EXPECT_TRUE(p->IsAlive());
    p->SetHealth(115, 0b1010);
    EXPECT_EQ(p->m_nHealth, 100u);
    EXPECT_EQ(p->CurrentAction().type, ActionType::kDeath);
    const uint32_t variant = p->m_nDeathVariant;
    EXPECT_TRUE(variant == 2 || variant == 4) << variant;
    p->SetHealth(100, 0b0001);
    EXPECT_EQ(p->m_nDeathVariant, variant) << "no second death";
    EXPECT_FALSE(p->Update(clock, kStep)) << "the death is still playing";
    EXPECT_EQ(Animations(unit, 0).back(), "DEATH_" + std::to_string(variant));
    EXPECT_GT(Run(p), 0) << "the death ends, the dead are done";
    const std::vector<std::string>& names = Animations(unit, 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "DEATH_" + std::to_string(variant)), 1);

    // A dodge plays and makes the next one ten times rarer.
    CombatParticipant* other = side->GetParticipant(1);
    other->React(4, 0, false);
    EXPECT_EQ(other->CurrentAction().type, ActionType::kDodge);
    EXPECT_FLOAT_EQ(other->m_Movement.dodgeChance, 0.025f);
    other->Update(clock, kStep);
    EXPECT_EQ(Animations(unit, 1).back(), "DODGE");
    // The dead neither dodge nor react.
    p->React(2, 0, false);
    EXPECT_EQ(p->CurrentAction().type, ActionType::kNone);
    ExpectNoIncoming("after the death");
}

// A blast of radius 5 from a killed target reaches the living neighbours within 5 that target
// nobody (or the attacker), nearest first and DiesLast members last, as long as the side must
// still take damage.
TEST_F(ParticipantTest, ABlastHitsFreeNeighboursByDistanceDiesLastLast)
{
    AppSimulation::MemberCombatDef mortar;
    mortar.CombatAttacks[0].IsDefined = true;
    mortar.CombatAttacks[0].BlastRadius = 5.0f;
    mortar.CombatAttacks[0].ProjectileSpeed = 100.0f;
    AppSimulation::MemberCombatDef last;
    last.DiesLast = true;
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 1);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 6);
    CombatSide* a = SideOf(0, attacker, 1);
    CombatSide* d = SideOf(1, defender, 6);
    a->m_bAtRange = true;
    CombatParticipant* shooter = a->GetParticipant(0);
    shooter->m_Movement.ApplyMemberCombat(mortar);
    struct Member
    {
        const char* name;
        float x, y;
        bool diesLast;
        bool busy;
        uint32_t damageAfter;
    };
    // The killed target, then its neighbours; the side must take 250 in all.
    const Member kMembers[] = {
        {"the killed target", 0.0f, 0.0f, false, false, 100},  {"DiesLast, nearest", 1.0f, 0.0f, true, false, 0},
        {"nearer free member", 2.0f, 0.0f, false, false, 100}, {"farther free member", 0.0f, -4.0f, false, false, 50},
        {"busy with another", 0.0f, 3.0f, false, true, 0},     {"outside the blast", 6.0f, 0.0f, false, false, 0},
    };
    for (size_t i = 0; i < std::size(kMembers); ++i)
    {
        CombatParticipant* m = d->GetParticipant(i);
        m->m_Position = {kMembers[i].x, kMembers[i].y, 0.0f};
        if (kMembers[i].diesLast)
            m->m_Movement.ApplyMemberCombat(last);
        if (kMembers[i].busy)
            m->SetTarget(d->GetParticipant(5)->m_Ref);
    }
    d->m_nDamageToTake = 250;
    d->m_nMaxDamage = 600;
    CombatParticipant* killed = d->GetParticipant(0);
    shooter->SetTarget(killed->m_Ref);
    Simulation::ApplyHit(shooter, killed, 100);
    ASSERT_FALSE(killed->IsAlive());
    shooter->Retarget(killed->m_Ref, 5.0f, 0.0f);
    for (size_t i = 0; i < std::size(kMembers); ++i)
        EXPECT_EQ(d->GetParticipant(i)->m_nHealth, kMembers[i].damageAfter) << kMembers[i].name;
    ExpectNoIncoming("after the blast");
}
// A ranged attack's "FIRE" trigger launches the side's projectile with the damage the shooter
// had registered: it flies, lands the hit on the target, and leaves no registration behind.
TEST_F(ParticipantTest, AShotFiredByTheAnimationFliesAndLands)
{
    AppSimulation::MemberCombatDef bow;
    bow.CombatAttacks[0].IsDefined = true;
    bow.CombatAttacks[0].ProjectileSpeed = 100.0f;
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 1);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 1);
    CombatSide* a = SideOf(0, attacker, 1);
    CombatSide* d = SideOf(1, defender, 1, 30.0f, 0.0f);
    a->m_bAtRange = true;
    d->m_nDamageToTake = 70;
    d->m_nMaxDamage = 100;
    CombatParticipant* archer = a->GetParticipant(0);
    CombatParticipant* target = d->GetParticipant(0);
    archer->m_Movement.ApplyMemberCombat(bow);
    ParticipantCommand volley;
    volley.engage = true;
    volley.target = target->m_Ref;
    volley.attackRange = archer->AttackRange();
    archer->StartCommand(volley);
    for (int i = 0; i < 20 && archer->IsActionIdle(); ++i, clock += kStep)
        archer->Update(clock, kStep);
    ASSERT_EQ(archer->CurrentAction().type, ActionType::kAttack);
    EXPECT_EQ(target->m_nIncomingDamage, 70);

    UnitSimTriggerData fire;
    fire.unitId = Simulation::ToUnitKey(attacker);
    fire.instanceIndex = 0;
    fire.triggerId = CombatNames::kTriggerFire;
    fire.transform = ZhqMatrixRow::Identity();
    Graphics::VisualEffectSystem effects;
    fire.effects = &effects;
    scene.OnTransferTrigger(&fire);
    ASSERT_EQ(a->m_Projectiles.size(), 1u);
    EXPECT_EQ(a->m_Projectiles[0]->m_pEffects, &effects) << "the shot's model is drawn by the visuals' effect system";
    ASSERT_FALSE(effects.PeekModelCommands().empty());
    EXPECT_EQ(effects.PeekModelCommands()[0].kind, Graphics::VFXModelCommand::Kind::kAdd);
    EXPECT_NE(archer->m_LastProjectile.serial, 0);
    EXPECT_EQ(a->FindProjectile(archer->m_LastProjectile), a->m_Projectiles[0].get());
    EXPECT_EQ(archer->m_nPendingDamage, 0) << "the projectile holds the registration now";
    EXPECT_EQ(target->m_nIncomingDamage, 70);
    // The attack ends without a hit of its own; the shot lands when its flight is over.
    scene.m_fStep = kStep;
    for (int i = 0; i < 40 && !a->m_Projectiles.empty(); ++i, clock += kStep)
    {
        scene.m_fElapsed = clock;
        archer->Update(clock, kStep);
        a->Step(0);
    }
    EXPECT_TRUE(a->m_Projectiles.empty());
    EXPECT_EQ(a->m_nShotsLaunched, 1u);
    EXPECT_EQ(a->m_nShotsLanded, 1u) << "the log counts the shot as landed";
    EXPECT_EQ(target->m_nHealth, 70u);
    ExpectNoIncoming("after the shot");
    EXPECT_EQ(a->FindProjectile(archer->m_LastProjectile), nullptr);
    EXPECT_EQ(a->FindProjectile({}), nullptr);
}

// An attack lasts its member's animation as the visuals report it (duration, elapsed): it
// ends the step after the animation has played out, and a model's transfer inside it launches
// the shot from the trigger's point (here 12 above the member). A member whose model plays no
// animation (both times 0) ends its attack the step after it starts, whether its model sent a
// transfer before or not: nothing waits for a shot.
TEST_F(ParticipantTest, AnAttackLastsItsAnimationAndItsShotLeavesFromTheTriggersPoint)
{
    AppSimulation::MemberCombatDef bow;
    bow.CombatAttacks[0].IsDefined = true;
    bow.CombatAttacks[0].ProjectileSpeed = 100.0f;
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 3);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 3);
    CombatSide* a = SideOf(0, attacker, 3);
    CombatSide* d = SideOf(1, defender, 3, 30.0f, 0.0f);
    a->m_bAtRange = true;
    d->m_nDamageToTake = 210;
    d->m_nMaxDamage = 300;
    UnitSimTriggerData fire;
    fire.unitId = Simulation::ToUnitKey(attacker);
    fire.triggerId = CombatNames::kTriggerFire;
    Graphics::VisualEffectSystem effects;
    fire.effects = &effects;
    // Member 2's model sent a transfer before any attack (nobody shoots with it).
    fire.instanceIndex = 2;
    fire.transform = ZhqMatrixRow::Identity();
    scene.OnTransferTrigger(&fire);
    ASSERT_TRUE(a->m_Projectiles.empty());
    struct Shooter
    {
        const char* name;
        float duration; // of its attack animation; 0: its model plays none
        bool transfer;  // its animation sends one at 0.4 s
    };
    const Shooter kShooters[] = {{"a one-second animation with a transfer", 1.0f, true},
                                 {"a one-second animation without one", 1.0f, false},
                                 {"no animation, a transfer sent before", 0.0f, false}};
    float started[3] = {-1.0f, -1.0f, -1.0f};
    float ended[3] = {-1.0f, -1.0f, -1.0f};
    for (size_t i = 0; i < std::size(kShooters); ++i)
    {
        CombatParticipant* archer = a->GetParticipant(i);
        archer->m_Movement.ApplyMemberCombat(bow);
        ParticipantCommand volley;
        volley.engage = true;
        volley.target = d->GetParticipant(i)->m_Ref;
        volley.attackRange = archer->AttackRange();
        archer->StartCommand(volley);
    }
    ZhqVector3 muzzle{};
    for (int n = 0; n < 40; ++n)
    {
        scene.m_fElapsed = clock;
        for (size_t i = 0; i < std::size(kShooters); ++i)
        {
            CombatParticipant* archer = a->GetParticipant(i);
            SimMemberState& state = *visuals.Find(Key(attacker), static_cast<int32_t>(i));
            const bool attacking = archer->CurrentAction().type == ActionType::kAttack &&
                                   archer->CurrentAction().armed && archer->CurrentAction().start < 0.005f;
            if (attacking && started[i] < 0.0f)
                started[i] = clock;
            // The visuals play the attack from the step it started.
            state.Duration = started[i] >= 0.0f && ended[i] < 0.0f ? kShooters[i].duration : 0.0f;
            state.Elapsed = started[i] >= 0.0f ? std::min(clock - started[i], kShooters[i].duration) : 0.0f;
            if (kShooters[i].transfer && started[i] >= 0.0f && a->m_Projectiles.empty() &&
                clock - started[i] >= 0.4f - 1e-4f)
            {
                fire.instanceIndex = static_cast<uint32_t>(i);
                muzzle = {state.X, state.Y, state.Z + 12.0f};
                fire.transform = ZhqMatrixRow::Identity();
                fire.transform.mRow3 = ZhqVector4(muzzle.x, muzzle.y, muzzle.z, 1.0f);
                scene.OnTransferTrigger(&fire);
            }
            archer->Update(clock, kStep);
            if (started[i] >= 0.0f && ended[i] < 0.0f && archer->CurrentAction().type == ActionType::kNone)
                ended[i] = clock;
        }
        clock += kStep;
    }
    for (size_t i = 0; i < std::size(kShooters); ++i)
    {
        SCOPED_TRACE(kShooters[i].name);
        ASSERT_GE(started[i], 0.0f) << "it attacked";
        ASSERT_GE(ended[i], 0.0f);
        // The step that reads the played-out animation ends the attack on the next.
        EXPECT_NEAR(ended[i] - started[i], kShooters[i].duration + (kShooters[i].duration > 0.0f ? kStep : 0.0f),
                    kStep + 1e-3f);
    }
    ASSERT_EQ(a->m_nShotsLaunched, 1u) << "only the transfer launches a shot";
    ASSERT_FALSE(a->m_Projectiles.empty());
    const ZhqMatrixRow& launched = a->m_Projectiles[0]->m_LaunchTransform;
    EXPECT_FLOAT_EQ(launched.mRow3.x, muzzle.x) << "from the trigger's point, not the member";
    EXPECT_FLOAT_EQ(launched.mRow3.z, muzzle.z);
    EXPECT_EQ(a->m_Projectiles[0]->m_Source.member, 0);
    scene.m_fStep = kStep;
    for (int i = 0; i < 40 && !a->m_Projectiles.empty(); ++i)
        a->Step(0);
    EXPECT_EQ(a->m_nShotsLanded, 1u);
    ExpectNoIncoming("after the volley");
}
} // namespace
