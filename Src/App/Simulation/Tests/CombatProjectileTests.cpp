#include "App/Simulation/Simulation_CombatProjectile.h"

#include "App/Simulation/CombatSide.h"
#include "App/Simulation/Simulation_PhasedCombat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using Simulation::CombatParticipant;
using Simulation::CombatProjectile;
using Simulation::ParticipantRef;
using Simulation::PhasedCombatScene;
using Simulation::ProjectileId;

// A participant of the unit on the side, as the side builds them.
ParticipantRef AddParticipant(PhasedCombatScene& scene, int32_t slot, GameCore::ComponentRef unit)
{
    Simulation::CombatSide* side = scene.CreateSide(unit, unit, slot);
    const int32_t index = static_cast<int32_t>(side->m_Participants.size());
    return side
        ->AdoptParticipant(std::make_unique<CombatParticipant>(&scene, unit, slot, index, 0,
                                                               Simulation::ParticipantKind::kFoot))
        ->m_Ref;
}

void ExpectEmptyRef(const ParticipantRef& ref)
{
    EXPECT_EQ(ref.unit.playerId, -1);
    EXPECT_EQ(ref.unit.type, 0);
    EXPECT_EQ(ref.unit.id, -1);
    EXPECT_EQ(ref.side, 0);
    EXPECT_EQ(ref.index, -1);
    EXPECT_EQ(ref.member, 0);
}

TEST(CombatProjectile, NewRecordAndParticipantLookup)
{
    PhasedCombatScene scene;
    const CombatProjectile projectile(&scene, ProjectileId{1, 2, 3});
    EXPECT_EQ(projectile.m_pScene, &scene);
    EXPECT_EQ(projectile.m_Id.serial, 3);
    EXPECT_EQ(projectile.m_fGravity, 512.0f);
    ExpectEmptyRef(projectile.m_Target);
    ExpectEmptyRef(projectile.m_Source);
    EXPECT_FALSE(projectile.m_bImpacted);
    EXPECT_FALSE(projectile.m_bAlignImpactWithWorld);
    EXPECT_EQ(projectile.m_nPendingDamage, 0);
    EXPECT_EQ(projectile.m_pEffects, nullptr);
    // Every other number is 0.
    const float* floats[] = {&projectile.m_fRetargetRadius, &projectile.m_Acceleration.x, &projectile.m_Velocity.z,
                             &projectile.m_LaunchPos.y,     &projectile.m_Position.x,     &projectile.m_Orientation.mRow3.w,
                             &projectile.m_LaunchTransform.mRow0.x, &projectile.m_fElapsed, &projectile.m_fDuration,
                             &projectile.m_fSpeed,          &projectile.m_fAccelerationTime,
                             &projectile.m_fTorpedoTurnRadius, &projectile.m_fImpactRatio};
    for (const float* f : floats)
        EXPECT_EQ(*f, 0.0f);
    EXPECT_EQ(projectile.m_ModelKey[0] | projectile.m_ModelKey[1], 0u);
    EXPECT_EQ(projectile.m_nModelIndex | static_cast<int32_t>(projectile.m_nImpactElement | projectile.m_nImpactCollection), 0);

    // References that find nothing: the empty one, side 5 and beyond, an index at the
    // side's count.
    const ParticipantRef archer = AddParticipant(scene, 1, {2, 1, 40});
    ASSERT_NE(scene.FindParticipant(archer), nullptr);
    ParticipantRef sideFive = archer;
    sideFive.side = 5;
    ParticipantRef sideNegative = archer;
    sideNegative.side = -1;
    ParticipantRef atCount = archer;
    atCount.index = 1;
    for (const ParticipantRef& ref : {ParticipantRef{}, sideFive, sideNegative, atCount})
        EXPECT_EQ(scene.FindParticipant(ref), nullptr) << ref.side << " / " << ref.index;
}

TEST(CombatProjectile, PendingDamageIsReplacedAndWithdrawn)
{
    PhasedCombatScene scene;
    const ParticipantRef shooter = AddParticipant(scene, 0, {1, 1, 10});
    const ParticipantRef target = AddParticipant(scene, 1, {2, 1, 20});
    CombatParticipant* victim = scene.FindParticipant(target);
    victim->m_nIncomingDamage = 7; // someone else's reservation

    auto launched = std::make_unique<CombatProjectile>(&scene, ProjectileId{0, 0, 1});
    launched->m_Source = shooter;
    launched->m_Target = target;
    launched->SetPendingDamage(5);
    launched->SetPendingDamage(5);
    EXPECT_EQ(victim->m_nIncomingDamage, 12) << "5 up, not 10";
    EXPECT_EQ(launched->m_nPendingDamage, 5);
    launched->SetPendingDamage(9);
    EXPECT_EQ(victim->m_nIncomingDamage, 16);

    auto withdrawn = std::make_unique<CombatProjectile>(&scene, ProjectileId{0, 1, 2});
    withdrawn->m_Target = target;
    withdrawn->SetPendingDamage(4);
    EXPECT_EQ(victim->m_nIncomingDamage, 20);
    withdrawn->SetPendingDamage(0);
    EXPECT_EQ(victim->m_nIncomingDamage, 16) << "0 withdraws and reserves nothing";
    EXPECT_EQ(withdrawn->m_nPendingDamage, 0);
    withdrawn.reset();
    EXPECT_EQ(victim->m_nIncomingDamage, 16) << "nothing left to withdraw";
    launched.reset();
    EXPECT_EQ(victim->m_nIncomingDamage, 7) << "destruction withdraws the launched amount";

    // A target that is not found takes nothing, and destruction touches nobody.
    auto lost = std::make_unique<CombatProjectile>(&scene, ProjectileId{0, 2, 3});
    lost->m_Target = target;
    lost->m_Target.index = 3;
    lost->SetPendingDamage(6);
    EXPECT_EQ(lost->m_nPendingDamage, 0);
    lost->m_Target = target; // even if the reference is mended before it goes
    lost.reset();
    EXPECT_EQ(victim->m_nIncomingDamage, 7);

    // Without a scene there is no bookkeeping.
    CombatProjectile sceneless(nullptr, ProjectileId{});
    sceneless.m_Target = target;
    sceneless.SetPendingDamage(3);
    EXPECT_EQ(sceneless.m_nPendingDamage, 0);
    EXPECT_EQ(victim->m_nIncomingDamage, 7);
}
} // namespace
