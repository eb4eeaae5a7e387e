/*
 * Checks a combat projectile from its launch to its impact, against a real scene with one
 * participant on each side. A launch takes speed, gravity and turn radius from the shooter's
 * attack, reserves its damage on the target, and is then stepped with Update until that returns
 * true. The impact turns the reservation into a hit, and a projectile destroyed earlier gives it
 * back. The later tests add an effect system built from art documents in memory and read its
 * queued commands and requests to follow the model and the impact effect. Two arc and path
 * properties are also handed to a script or compared with hand-computed numbers.
 */
#include "App/Simulation/Simulation_CombatProjectile.h"

#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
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
    // The same reference serves as combatant and as simulation unit. CreateSide returns the side
    // already in the slot, so repeated calls add to one side; the result is used unchecked, so the
    // slot must be 0 to 4 and the unit present.
    Simulation::CombatSide* side = scene.CreateSide(unit, unit, slot);
    // The index is the count before the insertion, which is the place the new participant takes;
    // lookups by reference depend on the two agreeing.
    const int32_t index = static_cast<int32_t>(side->m_Participants.size());
    // Ownership passes to the side. Callers keep the reference and go through FindParticipant, the
    // same way the projectile reaches its target.
    return side
        ->AdoptParticipant(
            std::make_unique<CombatParticipant>(&scene, unit, slot, index, 0, Simulation::ParticipantKind::kFoot))
        ->m_Ref;
}

// Side 0 is a real slot, so an empty reference cannot be told by its side; the ids and the index
// of -1 mark it.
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
    // Three different numbers, so a serial read from the wrong place in the id would show.
    const CombatProjectile projectile(&scene, ProjectileId{1, 2, 3});
    EXPECT_EQ(projectile.m_pScene, &scene);
    EXPECT_EQ(projectile.m_Id.serial, 3);
    // This is the value before any launch. A launch with an attack gravity of 0 ends up with 512.2
    // instead, as the flight test expects.
    EXPECT_EQ(projectile.m_fGravity, 512.0f);
    ExpectEmptyRef(projectile.m_Target);
    ExpectEmptyRef(projectile.m_Source);
    EXPECT_FALSE(projectile.m_bImpacted);
    EXPECT_FALSE(projectile.m_bAlignImpactWithWorld);
    EXPECT_EQ(projectile.m_nPendingDamage, 0);
    EXPECT_EQ(projectile.m_pEffects, nullptr);
    // Every other number is 0.
    const float* floats[] = {&projectile.m_fRetargetRadius,
                             &projectile.m_Acceleration.x,
                             &projectile.m_Velocity.z,
                             &projectile.m_LaunchPos.y,
                             &projectile.m_Position.x,
                             &projectile.m_Orientation.mRow3.w,
                             &projectile.m_LaunchTransform.mRow0.x,
                             &projectile.m_fElapsed,
                             &projectile.m_fDuration,
                             &projectile.m_fSpeed,
                             &projectile.m_fAccelerationTime,
                             &projectile.m_fTorpedoTurnRadius,
                             &projectile.m_fImpactRatio};
    // The samples include the matrices' mRow3.w and mRow0.x, which would be 1 in an identity: a
    // new record holds zero matrices until the launch fills them.
    for (const float* f : floats)
        EXPECT_EQ(*f, 0.0f);
    // The numbers are joined with OR, so the result is 0 just when each of them is 0.
    EXPECT_EQ(projectile.m_ModelKey[0] | projectile.m_ModelKey[1], 0u);
    EXPECT_EQ(projectile.m_nModelIndex |
                  static_cast<int32_t>(projectile.m_nImpactElement | projectile.m_nImpactCollection),
              0);

    // References that find nothing: the empty one, side 5 and beyond, an index at the
    // side's count.
    const ParticipantRef archer = AddParticipant(scene, 1, {2, 1, 40});
    // The unchanged reference must be found first; without that, the empty results below could
    // come from a bad set-up and not from the one field each copy changes.
    ASSERT_NE(scene.FindParticipant(archer), nullptr);
    ParticipantRef sideFive = archer;
    sideFive.side = 5;
    ParticipantRef sideNegative = archer;
    sideNegative.side = -1;
    ParticipantRef atCount = archer;
    // The side holds one participant, at index 0, so 1 is the first index past its end.
    atCount.index = 1;
    for (const ParticipantRef& ref : {ParticipantRef{}, sideFive, sideNegative, atCount})
        EXPECT_EQ(scene.FindParticipant(ref), nullptr) << ref.side << " / " << ref.index;
}

// A target's m_nIncomingDamage is the sum of what all shots have reserved on it, and each shot
// remembers its own share in m_nPendingDamage. Setting a new amount takes the old share back
// first. The sum runs 7, 12, 12, 16, 20, 16 and ends at 7.
TEST(CombatProjectile, PendingDamageIsReplacedAndWithdrawn)
{
    // Declared before the projectiles, so it outlives them: their destructors reach the target
    // through the scene to withdraw what they reserved.
    PhasedCombatScene scene;
    const ParticipantRef shooter = AddParticipant(scene, 0, {1, 1, 10});
    const ParticipantRef target = AddParticipant(scene, 1, {2, 1, 20});
    CombatParticipant* victim = scene.FindParticipant(target);
    // Starting from 7 and not 0 shows whether a withdrawal subtracts the shot's own share or
    // simply clears the sum.
    victim->m_nIncomingDamage = 7; // someone else's reservation

    auto launched = std::make_unique<CombatProjectile>(&scene, ProjectileId{0, 0, 1});
    launched->m_Source = shooter;
    launched->m_Target = target;
    launched->SetPendingDamage(5);
    launched->SetPendingDamage(5);
    EXPECT_EQ(victim->m_nIncomingDamage, 12) << "5 up, not 10";
    EXPECT_EQ(launched->m_nPendingDamage, 5);
    // 12 - 5 + 9 = 16: the former 5 goes before the 9 is added.
    launched->SetPendingDamage(9);
    EXPECT_EQ(victim->m_nIncomingDamage, 16);

    // A second shot at the same target. Its 4 comes on top of the first one's 9 and must leave
    // again without touching it.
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
    // The side has a single participant, so index 3 finds nobody.
    lost->m_Target.index = 3;
    lost->SetPendingDamage(6);
    EXPECT_EQ(lost->m_nPendingDamage, 0);
    // The destructor has to go by the recorded amount, which is 0, and not by the 6 that was asked
    // for; otherwise the sum would drop from 7 to 1.
    lost->m_Target = target; // even if the reference is mended before it goes
    lost.reset();
    EXPECT_EQ(victim->m_nIncomingDamage, 7);

    // Without a scene there is no bookkeeping.
    CombatProjectile sceneless(nullptr, ProjectileId{});
    // The target is valid, but without a scene it cannot be looked up, so the amount stays
    // unrecorded and there is nothing to undo later.
    sceneless.m_Target = target;
    sceneless.SetPendingDamage(3);
    EXPECT_EQ(sceneless.m_nPendingDamage, 0);
    EXPECT_EQ(victim->m_nIncomingDamage, 7);
}
} // namespace

namespace
{
using Simulation::ProjectileModel;

// A shooter on side 0 with one attack, and a target on side 1, both where the test puts them.
struct Range
{
    // Both participants live in this scene and are looked up by reference at each use, which is
    // why the struct keeps references and no pointers.
    PhasedCombatScene scene;
    AppSimulation::MemberCombatDef art;
    ParticipantRef shooter;
    ParticipantRef target;

    explicit Range(const AppSimulation::CombatAttackDef& attack, const ZhqVector3& at, const ZhqVector3& targetAt)
    {
        // The attack goes into slot 0 and is marked as defined here, so the tests fill in only the
        // numbers they are about.
        art.CombatAttacks[0] = attack;
        art.CombatAttacks[0].IsDefined = true;
        // The participants have to exist before Shooter() and Target() can find them; the lines
        // below use the results without a check.
        shooter = AddParticipant(scene, 0, {1, 1, 10});
        target = AddParticipant(scene, 1, {2, 1, 20});
        Shooter()->m_Movement.ApplyMemberCombat(art);
        Shooter()->m_Position = at;
        Target()->m_Position = targetAt;
        // A goal at its own position keeps the target standing, so launches do not lead it. The
        // walking case replaces this goal afterwards.
        Target()->SetGoal(targetAt, 0.0f);
    }
    CombatParticipant* Shooter() { return scene.FindParticipant(shooter); }
    CombatParticipant* Target() { return scene.FindParticipant(target); }
    std::unique_ptr<CombatProjectile> Launch(int32_t damage, const ZhqVector3& from)
    {
        // Identity rotation with the launch point in the fourth row, the row that holds the
        // translation in this matrix layout.
        ZhqMatrixRow muzzle = ZhqMatrixRow::Identity();
        muzzle.mRow3 = ZhqVector4(from.x, from.y, from.z, 1.0f);
        std::unique_ptr<CombatProjectile> shot;
        // No effect system and an empty model: these flights are checked by their numbers alone.
        // The fixed id is enough while a scene has one shot.
        CombatProjectile::Create(shot, &scene, ProjectileId{0, 0, 1}, shooter, target, damage, nullptr,
                                 ProjectileModel{}, 0, muzzle);
        return shot;
    }
};

// The default gravity of 0 stands for "none given"; the launch then uses 512.2, not a flat flight.
AppSimulation::CombatAttackDef Shot(float speed, float gravity = 0.0f)
{
    AppSimulation::CombatAttackDef attack;
    attack.ProjectileSpeed = speed;
    attack.ProjectileGravity = gravity;
    return attack;
}

TEST(CombatProjectileFlight, SpeedsFlightTimesAndTheArc)
{
    // The speed is first brought into 25 to 2500, then the duration is distance over speed, with 6
    // s as the longest. In the third row 300 / 25 = 12 s is too long, so the speed becomes 300 / 6
    // = 50.
    const struct
    {
        const char* name;
        float speed;
        float distance;
        float flownSpeed;
        float duration;
    } kRows[] = {
        {"speed 10 is raised to 25", 10.0f, 100.0f, 25.0f, 4.0f},
        {"speed 5000 is lowered to 2500", 5000.0f, 5000.0f, 2500.0f, 2.0f},
        {"300 units at 25 would take 12 s: 6 s at 50", 25.0f, 300.0f, 50.0f, 6.0f},
        {"100 units at 100", 100.0f, 100.0f, 100.0f, 1.0f},
    };
    for (const auto& row : kRows)
    {
        Range range(Shot(row.speed), {0, 0, 0}, {row.distance, 0, 0});
        const auto shot = range.Launch(10, {0, 0, 0});
        EXPECT_FLOAT_EQ(shot->m_fSpeed, row.flownSpeed) << row.name;
        EXPECT_NEAR(shot->m_fDuration, row.duration, 1e-4f) << row.name;
        EXPECT_FLOAT_EQ(shot->m_fGravity, 512.2f) << row.name << ": the default gravity";
        // To come back to its starting height after T seconds a shot needs an upward speed of g *
        // T / 2; the first row, with 4 s, gives 1024.4.
        EXPECT_NEAR(shot->m_Velocity.z, 512.2f * row.duration * 0.5f, 1e-2f) << row.name;
        // The damage is reserved at the launch, before the first step.
        EXPECT_EQ(range.Target()->m_nIncomingDamage, 10) << row.name;
    }
    // Gravity 512.2 over 1 s to a target at the same height: 256.1 upward, the peak at 0.5 s,
    // and the hit lands at the end, when the registration goes.
    Range range(Shot(100.0f), {0, 0, 0}, {100.0f, 0, 0});
    auto shot = range.Launch(30, {0, 0, 0});
    EXPECT_NEAR(shot->m_Velocity.z, 256.1f, 1e-3f);
    float peak = 0.0f, peakAt = 0.0f;
    int steps = 0;
    // The step that lands makes Update return true and ends the loop before the increment, so 20
    // calls leave steps at 19. The landing position is not considered for the peak.
    for (; steps < 20 && !shot->Update(0.0f, 0.05f); ++steps)
        if (shot->m_Position.z > peak)
            peak = shot->m_Position.z, peakAt = shot->m_fElapsed;
    EXPECT_NEAR(peakAt, 0.5f, 1e-3f);
    // 128.05 - 64.025 = 64.025 units, the height at half of the 1 s flight.
    EXPECT_NEAR(peak, 256.1f * 0.5f - 0.5f * 512.2f * 0.25f, 1e-2f);
    EXPECT_EQ(steps, 19) << "20 steps of 0.05 s, the last one lands";
    EXPECT_TRUE(shot->m_bImpacted);
    // m_nHealth rises with a hit here: a landed shot of 30 leaves 30, and the reservation drops to
    // 0 in the same step, so the damage is not counted twice.
    EXPECT_EQ(range.Target()->m_nHealth, 30u);
    EXPECT_EQ(range.Target()->m_nIncomingDamage, 0);
    EXPECT_NEAR(shot->m_Position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(shot->m_Position.z, 0.0f, 1e-3f);

    // A walking target is led: the aim moves toward where it goes, at most at its speed.
    Range walking(Shot(100.0f), {0, 0, 0}, {100.0f, 0, 0});
    // The goal is 40 units aside, but at speed 30 the target covers only 30 of them in the 1 s
    // flight. The aim shifts by 30, which makes the sideways speed 30; aiming at the goal itself
    // would give 40.
    walking.Target()->SetGoal({100.0f, 40.0f, 0.0f}, 0.0f);
    walking.Target()->m_Movement.speed = 30.0f;
    EXPECT_NEAR(walking.Launch(5, {0, 0, 0})->m_Velocity.y, 30.0f, 1e-3f);
}

TEST(CombatProjectileFlight, EaseInImpactRatioAndTorpedoes)
{
    // Acceleration 2.0: the flight clock starts at 1 % of real time and is at full speed once
    // it has passed 2.0 s.
    AppSimulation::CombatAttackDef easing = Shot(25.0f);
    easing.ProjectileAcceleration = 2.0f;
    // 150 units at speed 25 take 6 s, so the clock values checked below, up to 2.1 s, lie well
    // before the landing.
    Range eased(easing, {0, 0, 0}, {150.0f, 0, 0});
    auto shot = eased.Launch(0, {0, 0, 0});
    // One step of 0.1 s at 1 % moves the flight clock by 0.001 s.
    shot->Update(0.0f, 0.1f);
    EXPECT_NEAR(shot->m_fElapsed, 0.001f, 1e-6f);
    // The clock is set by hand to skip the slow beginning; from here a step of 0.1 s counts in
    // full.
    shot->m_fElapsed = 2.0f;
    shot->Update(0.0f, 0.1f);
    EXPECT_NEAR(shot->m_fElapsed, 2.1f, 1e-5f);

    // Impact ratio 0.5: the hit lands half-way, the shot flies on to its end.
    AppSimulation::CombatAttackDef halfway = Shot(100.0f);
    halfway.ImpactRatio = 0.5f;
    Range half(halfway, {0, 0, 0}, {100.0f, 0, 0});
    shot = half.Launch(40, {0, 0, 0});
    // The flight lasts 1 s, so the hit is due at 0.5 s. Four steps reach 0.4 s and must leave the
    // target untouched.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(shot->Update(0.0f, 0.1f));
    EXPECT_EQ(half.Target()->m_nHealth, 0u);
    // The fifth step lands the hit and still returns false: the return value reports the end of
    // the flight, not the impact.
    EXPECT_FALSE(shot->Update(0.0f, 0.1f));
    EXPECT_EQ(half.Target()->m_nHealth, 40u) << "landed at 0.5 s";
    EXPECT_EQ(half.Target()->m_nIncomingDamage, 0);
    int more = 0;
    // Steps six to nine return false and the tenth ends the flight, hence 4. The bound of 20 keeps
    // a shot that never ends from hanging the test.
    while (!shot->Update(0.0f, 0.1f) && more < 20)
        ++more;
    EXPECT_EQ(more, 4) << "flies on to 1.0 s";
    EXPECT_EQ(half.Target()->m_nHealth, 40u) << "one hit only";

    // A torpedo runs level, snaps to its target within radius + 3 and hits.
    AppSimulation::CombatAttackDef torpedo = Shot(50.0f);
    torpedo.TorpedoTurnRadius = 30.0f;
    // The target is about 41 units away and the snap distance is 30 + 3 = 33, so at 5 units a step
    // the torpedo comes within reach early.
    Range sea(torpedo, {0, 0, 0}, {40.0f, 10.0f, 0});
    shot = sea.Launch(25, {0, 0, -2.0f});
    int steps = 0;
    while (!shot->Update(0.0f, 0.1f) && steps < 100)
        ++steps;
    // 20 steps are 2 s, well under the 4 s after which a torpedo snaps regardless, so passing
    // shows that the distance triggered it.
    EXPECT_LT(steps, 20);
    EXPECT_EQ(sea.Target()->m_nHealth, 25u);
    EXPECT_FLOAT_EQ(shot->m_Position.x, 40.0f);
    EXPECT_FLOAT_EQ(shot->m_Position.y, 10.0f);
    // One that cannot turn toward a target behind it snaps after 4 s of flight.
    torpedo.TorpedoTurnRadius = 1e6f;
    Range behind(torpedo, {0, 0, 0}, {-500.0f, 0.0f, 0});
    shot = behind.Launch(25, {0, 0, 0});
    // Overwrites the orientation from the launch, so the test and not the launch decides which way
    // the torpedo faces at the start.
    shot->m_Orientation = ZhqMatrixRow::Identity();
    steps = 0;
    while (!shot->Update(0.0f, 0.1f) && steps < 100)
        ++steps;
    // 4 s are 40 steps; the tolerance of 0.15 s allows one step either way for rounding.
    EXPECT_NEAR(static_cast<float>(steps) * 0.1f, 4.0f, 0.15f);
    EXPECT_EQ(behind.Target()->m_nHealth, 25u);
}

// A launch whose aim is its own launch point, or whose muzzle is no point, lands at once and
// never holds a value that is not finite.
TEST(CombatProjectileFlight, ShotsWithNowhereToGoLandAtOnce)
{
    const float nan = std::nanf("");
    // The first row has a distance of 0, and a division by it would spoil speed and direction. In
    // the others a NaN would spread through each sum it enters, and comparisons with it are false,
    // so a plain range check can let it through.
    const struct
    {
        const char* name;
        ZhqVector3 muzzle;
        ZhqVector3 target;
    } kRows[] = {
        {"aim at the launch point", {5, 5, 0}, {5, 5, 0}},
        {"muzzle not a number", {nan, 0, 0}, {50, 0, 0}},
        {"target not a number", {0, 0, 0}, {nan, nan, 0}},
    };
    for (const auto& row : kRows)
    {
        Range range(Shot(100.0f), {0, 0, 0}, row.target);
        auto shot = range.Launch(20, row.muzzle);
        // A single step must end the flight, although 0.1 s would be far too short for an ordinary
        // shot over 50 units.
        EXPECT_TRUE(shot->Update(0.0f, 0.1f)) << row.name;
        EXPECT_TRUE(shot->m_bImpacted) << row.name;
        const float* values[] = {&shot->m_Position.x, &shot->m_Position.y,          &shot->m_Position.z,
                                 &shot->m_Velocity.x, &shot->m_Orientation.mRow3.x, &shot->m_Orientation.mRow0.x};
        for (const float* v : values)
            EXPECT_TRUE(std::isfinite(*v)) << row.name;
        // The launch was given 20 damage; none of it may stay reserved on the target after such a
        // landing.
        EXPECT_EQ(range.Target()->m_nIncomingDamage, 0) << row.name;
    }
}
// Sampled positions of an arc to a target higher up and aside, checked by an independent
// script against p0 + v t + a t^2 / 2.
TEST(CombatProjectileFlight, SampledArcFollowsTheClosedForm)
{
    // The attack brings its own gravity of 300, and the muzzle and the target differ on all three
    // axes, so a mixed-up axis or the default gravity cannot pass unnoticed.
    Range range(Shot(180.0f, 300.0f), {0, 0, 0}, {120.0f, -70.0f, 35.0f});
    auto shot = range.Launch(10, {2.0f, 1.0f, 6.0f});
    const std::string written = ::testing::TempDir() + "projectile_arc.csv";
    {
        std::ofstream out(written);
        char line[160];
        // The first record holds the launch values the script computes from: nine numbers, then
        // four on each later line.
        std::snprintf(line, sizeof line, "%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", shot->m_LaunchPos.x,
                      shot->m_LaunchPos.y, shot->m_LaunchPos.z, shot->m_Velocity.x, shot->m_Velocity.y,
                      shot->m_Velocity.z, shot->m_Acceleration.x, shot->m_Acceleration.y, shot->m_Acceleration.z);
        out << "# p0, v, a; then t, position\n" << line;
        // Update runs in the condition, so the landing step is not written and the samples are all
        // from the flight. Forty steps make 1 s, enough for about 141 units at speed 180.
        for (int i = 0; i < 40 && !shot->Update(0.0f, 0.025f); ++i)
        {
            std::snprintf(line, sizeof line, "%.6f,%.6f,%.6f,%.6f\n", shot->m_fElapsed, shot->m_Position.x,
                          shot->m_Position.y, shot->m_Position.z);
            out << line;
        }
    }
    // The position left by the landing step, which the file does not contain, is checked here
    // against the target.
    EXPECT_NEAR(shot->m_Position.x, 120.0f, 1e-3f);
    EXPECT_NEAR(shot->m_Position.z, 35.0f, 1e-3f);
    const std::string python = WorldViewTest::PythonWith("csv");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " '" + APP_SIMULATION_FIXTURES_DIR + "/projectile_arc_check.py' '" + written + "'", status);
    EXPECT_EQ(status, 0) << output;
}
} // namespace

namespace
{
// An effect system whose "VFX" art has a terrain impact with a grass variant and a material
// impact with a metal variant (each with its default), effect records by name.
class ImpactArt final : public AssetObjects::BLPEntryResolver, public Graphics::VFXEffectRegistry
{
public:
    // Writes the art as XML text, merges it into the set, resolves its entries to the records in
    // m_Entries and loads the result into the effect system. The order matters: the consumer reads
    // a set whose entries are already resolved.
    ImpactArt()
    {
        const auto value = [](const char* kind, const std::string& body, const char* name) {
            return std::string("<Element class=\"AssetObjects::") + kind + "\">" + body + "<m_ParamName text=\"" +
                   name + "\"/></Element>";
        };
        const auto element = [](const std::string& name, const std::string& values, const std::string& children) {
            return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
                   "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
        };
        // One variant couples two fields: the asset to play and a reference to the terrain or
        // material type it is meant for.
        const auto variant = [&](const char* field, const char* type, const char* asset) {
            // The bare index expression inserts an empty entry under the asset's name, so that
            // Resolve finds it later; without it the variant would resolve to null.
            m_Entries[asset];
            return element("V",
                           value("BLPEntryValue",
                                 std::string("<m_EntryName text=\"") + asset +
                                     "\"/><m_XLPClass text=\"VFXLibrary\"/><m_XLPPath text=\"vfx.xlp\"/>"
                                     "<m_BLPPackage text=\"vfx\"/><m_LibraryName text=\"VFX\"/>",
                                 "Asset") +
                               value("ArtDefReferenceValue",
                                     std::string("<m_ElementName text=\"") + type +
                                         "\"/><m_RootCollectionName text=\"ImpactTypes\"/><m_ArtDefPath "
                                         "text=\"Types.artdef\"/><m_CollectionIsLocked>false</m_CollectionIsLocked>"
                                         "<m_TemplateName text=\"\"/>",
                                     field),
                           "");
        };
        const std::string collections =
            ArtTest::CollectionXml(
                "TerrainVFX",
                element("DIRT", "",
                        ArtTest::CollectionXml("VFX", variant("TerrainType", "DEFAULT", "Dust") +
                                                          variant("TerrainType", "TERRAIN_GRASS", "GrassDust")))) +
            ArtTest::CollectionXml(
                "MaterialVFX", element("STRUCK", "",
                                       ArtTest::CollectionXml("VFX", variant("MaterialType", "DEFAULT", "Blood") +
                                                                         variant("MaterialType", "METAL", "Sparks")))) +
            ArtTest::CollectionXml("ImpactTypes", element("DEFAULT", "", "") + element("TERRAIN_GRASS", "", "") +
                                                      element("METAL", "", ""));
        // The outcome is kept in a member because fatal assertions cannot be used in a
        // constructor; the test asserts it before anything else.
        loaded = ArtTest::MergeDocuments({ArtTest::ArtDefDocument("VFX", collections)}, set);
        AssetObjects::ResolvePackageEntries(set, *this);
        consumer.Configure(set);
        consumer.SetRegistries(this, nullptr);
        consumer.Load(&effects);
        effects.Configure(Graphics::VFXSettings{});
        // 20 plots of 64 units, the grid's x and y the world's over 64; grass east of x = 640.
        ZhqMatrixRow worldToGrid = ZhqMatrixRow::Identity();
        // Dividing by 64 turns world units into columns: x = 700 falls in column 10, x = 300 in
        // column 4.
        worldToGrid.mRow0.x = 1.0f / 64.0f;
        worldToGrid.mRow1.y = 1.0f / 64.0f;
        effects.SetMap(worldToGrid, 20, 10, true, 64);
        // West of column 10 the lookup answers 0, no named terrain, which makes the impact take
        // its DEFAULT variant.
        effects.SetTerrainHashLookup(
            [](int32_t column, int32_t) { return column >= 10 ? Platform::HashString("TERRAIN_GRASS") : 0u; });
    }
    // Members go in reverse order, so m_Entries would be the first to vanish. The teardown runs in
    // the body, while the records, the consumer and the effect system all still exist.
    ~ImpactArt() override { consumer.Teardown(&effects); }
    // Both registry lookups answer null, so the effects the test sees come from the entries
    // resolved out of the art.
    const VFXEffectRecord* FindEffect(uint32_t) const override { return nullptr; }
    const VFXEffectRecord* DefaultEffect() const override { return nullptr; }
    // The returned pointers stay valid while further entries are added, because a std::map does
    // not move its elements.
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        const auto found = m_Entries.find(entry ? entry : "");
        return found == m_Entries.end() ? nullptr : &found->second.m_Header;
    }
    // An unknown name inserts a fresh entry, so a misspelt expectation yields a record that no
    // request can match and the comparison fails.
    const VFXEffectRecord* Effect(const char* name) { return &m_Entries[name].m_Effect; }

    AssetObjects::ArtDefSet set;
    bool loaded = false;
    Graphics::VFXArtDefConsumer consumer;
    Graphics::VisualEffectSystem effects;

private:
    std::map<std::string, VFXEntry> m_Entries;
};

// The map layout is shared state of SimUnitSystem. The destructor puts a default layout back, so
// the wrapping does not reach tests that run afterwards, even when an assertion ends this one
// early.
struct WrappedMap
{
    WrappedMap()
    {
        AppSimulation::MapGridLayout layout;
        layout.WrapMode = 1;
        layout.PlotSpacing = 64.0f;
        layout.AxisQ = {64.0f, 0.0f, 0.0f};
        // Both axes are 64 units long, 60 degrees apart: 32 squared plus 55.425626 squared is 64
        // squared.
        layout.AxisR = {32.0f, 55.425626f, 0.0f};
        layout.Width = 20; // 1280 units: the seam at +-640
        AppSimulation::SimUnitSystem::SetMapLayout(layout);
    }
    ~WrappedMap() { AppSimulation::SimUnitSystem::SetMapLayout(AppSimulation::MapGridLayout{}); }
};

// The shot's model rides the effect system from the launch to the impact, under one key that
// no other shot shares; the impact plays the terrain variant under the shot at the target's
// feet, or the target's material where the shot is, at the position wrapped into the map.
TEST(CombatProjectileEffects, ModelFollowsTheShotAndTheImpactPicksItsVariant)
{
    ImpactArt art;
    ASSERT_TRUE(art.loaded);
    const WrappedMap map;
    using Kind = Graphics::VFXModelCommand::Kind;
    // The positions east of the seam at 640 expect an effect one map width further west: 700 -
    // 1280 = -580 and 650 - 1280 = -630. WOOD has no variant in the art, so it takes the default.
    const struct
    {
        const char* name;
        const char* impact;
        const char* collection;
        uint32_t material;
        float targetX;
        const char* effect;
        float effectX;
    } kRows[] = {
        {"terrain: grass under the shot, at the feet across the seam", "DIRT", "TerrainVFX", 0, 700.0f, "GrassDust",
         700.0f - 1280.0f},
        {"terrain: no named terrain, the default", "DIRT", "TerrainVFX", 0, 300.0f, "Dust", 300.0f},
        {"material: metal, across the seam", "STRUCK", "MaterialVFX", Platform::HashString("METAL"), 650.0f, "Sparks",
         650.0f - 1280.0f},
        {"material: none named, the default", "STRUCK", "MaterialVFX", Platform::HashString("WOOD"), 300.0f, "Blood",
         300.0f},
    };
    for (const auto& row : kRows)
    {
        AppSimulation::CombatAttackDef attack = Shot(200.0f);
        attack.VFXImpactElement = Platform::HashString(row.impact);
        attack.VFXImpactCollection = Platform::HashString(row.collection);
        attack.AlignImpactWithWorld = true;
        // The shooter stands 200 units west of the target and the speed is 200, so a flight takes
        // 1 s, about ten steps of 0.1 s.
        Range range(attack, {row.targetX - 200.0f, 0, 0}, {row.targetX, 0, 0});
        range.Target()->m_Movement.materialTag = row.material;
        ZhqMatrixRow muzzle = ZhqMatrixRow::Identity();
        muzzle.mRow3 = ZhqVector4(row.targetX - 200.0f, 0.0f, 0.0f, 1.0f);
        std::unique_ptr<CombatProjectile> shot;
        // The model's counts 7, 3, 4 and the index 2 are all different, so a mixed-up field shows
        // in the commands checked below.
        CombatProjectile::Create(shot, &range.scene, ProjectileId{0, 0, 41}, range.shooter, range.target, 10,
                                 &art.effects, ProjectileModel{7, 3, 4}, 2, muzzle);
        const Graphics::VFXKey key = shot->ModelKey();
        // Same shooter, target and model, different id: the keys must differ, or removing this
        // shot's model would take the first one's with it.
        std::unique_ptr<CombatProjectile> second;
        CombatProjectile::Create(second, &range.scene, ProjectileId{0, 1, 42}, range.shooter, range.target, 0,
                                 &art.effects, ProjectileModel{7, 3, 4}, 2, muzzle);
        const Graphics::VFXKey secondKey = second->ModelKey();
        EXPECT_FALSE(secondKey == key) << row.name << ": two shots of one shooter, two models";
        // Destroyed before its first step, so its model has to go with the object and not with an
        // impact. The key was copied beforehand for the count below.
        second.reset();
        int steps = 0;
        while (!shot->Update(0.0f, 0.1f) && steps < 50)
            ++steps;
        // The expected queue is: both adds, the second shot's removal, the first one's moves, its
        // removal. The adds and removals alone make the minimum of four.
        const std::vector<Graphics::VFXModelCommand> commands = art.effects.PeekModelCommands();
        ASSERT_GE(commands.size(), 4u) << row.name;
        EXPECT_EQ(commands.front().kind, Kind::kAdd) << row.name;
        EXPECT_TRUE(commands.front().key == key) << row.name;
        EXPECT_EQ(commands.front().model.count, 7u);
        EXPECT_EQ(commands.front().model.second, 4u);
        EXPECT_EQ(commands.back().kind, Kind::kRemove) << row.name << ": the model goes with the impact";
        EXPECT_TRUE(commands.back().key == key) << row.name;
        uint32_t moves = 0;
        // Below any position on the map, so the first move passes. In the first row the flight
        // from 500 to 700 crosses the seam and x must still rise: the model's position is not
        // wrapped in flight, unlike the impact's, since a wrap would drop it by 1280.
        float lastX = -1e9f;
        for (const auto& command : commands)
            if (command.kind == Kind::kMove && command.key == key)
            {
                ++moves;
                EXPECT_EQ(command.modelIndex, 2);
                EXPECT_FLOAT_EQ(command.scale, 1.0f);
                EXPECT_GT(command.transform[12], lastX) << row.name << ": the model flies toward the target";
                lastX = command.transform[12];
            }
        // The landing call is not counted in steps and sends no move, so the two numbers agree.
        EXPECT_EQ(moves, static_cast<uint32_t>(steps)) << row.name << ": one move a step in flight";
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [&](const auto& c) { return c.kind == Kind::kRemove && c.key == secondKey; }),
                  1)
            << row.name << ": a shot that goes in flight takes its model along";
        const std::vector<Graphics::VFXRequest> played = art.effects.PeekRequests();
        // One request for two shots: the one destroyed in flight plays no impact. Fatal, because
        // the lines below read the first element.
        ASSERT_EQ(played.size(), 1u) << row.name;
        // Compares addresses, so it must be the very record of the expected variant.
        EXPECT_EQ(played[0].asset, art.Effect(row.effect)) << row.name;
        EXPECT_NEAR(played[0].position[0], row.effectX, 1e-2f) << row.name;
        EXPECT_FLOAT_EQ(played[0].rotation[2][2], 1.0f) << row.name << ": upright";
        // The next frame step leaves no model behind.
        art.effects.VFX_Update(0, RenderView{});
        EXPECT_EQ(art.effects.GetProjectileModelCount(), 0u) << row.name;
        EXPECT_EQ(range.Target()->m_nIncomingDamage, 0) << row.name;
    }
}
} // namespace
