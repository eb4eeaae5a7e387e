// Ships and aircraft in a combat: the actions they can start, where a ship takes station or
// rams, a ship sailing to its goal, the circles aircraft wait on, banking back to level, and a
// shot-down aircraft's spiral to the ground.
#include "App/Simulation/CombatParticipantKinds.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Tests/CombatTestSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ParticipantKindsTests
{
using namespace CombatTest;
using Simulation::ActionType;
using Simulation::AirParticipant;
using Simulation::CombatParticipant;
using Simulation::CombatSide;
using Simulation::CommandType;
using Simulation::NavalParticipant;
using Simulation::ParticipantCommand;
using Simulation::ParticipantKind;
using Simulation::PhasedCombatScene;
using Simulation::VehicleParticipant;

constexpr float kDegrees = Math::kPi / 180.0f;
constexpr float kStep = 0.1f;

class ParticipantKindsTest : public Fixture
{
protected:
    template <typename Kind>
    Kind* Add(int32_t slot, ComponentRef unit, int32_t index, const ZhqVector3& at, float heading = 0.0f)
    {
        CombatSide* side = scene.CreateSide(unit, unit, slot);
        auto owned = Simulation::MakeParticipant(&scene, unit, slot, index, index,
                                                 std::is_same_v<Kind, NavalParticipant>     ? ParticipantKind::kNaval
                                                 : std::is_same_v<Kind, VehicleParticipant> ? ParticipantKind::kVehicle
                                                                                            : ParticipantKind::kAir);
        Kind* p = dynamic_cast<Kind*>(owned.get());
        EXPECT_NE(p, nullptr);
        while (side->m_Participants.size() < static_cast<size_t>(index))
            side->AdoptParticipant(std::make_unique<CombatParticipant>(
                &scene, unit, slot, static_cast<int32_t>(side->m_Participants.size()),
                static_cast<int32_t>(side->m_Participants.size()), ParticipantKind::kFoot));
        side->AdoptParticipant(std::move(owned));
        p->m_Position = at;
        p->m_fHeading = heading;
        p->SetGoal(at, heading);
        if (auto* state = visuals.Find(Key(unit), index))
            state->X = at.x, state->Y = at.y, state->Z = at.z, state->Heading = heading;
        return p;
    }
    PhasedCombatScene scene;
};

TEST_F(ParticipantKindsTest, ShipsTakeStationOrRamAndNeverReactOrDodge)
{
    const ComponentRef fleet = AddUnit(0, 5, 3, 2, 2);
    const ComponentRef prey = AddUnit(1, 6, 4, 2, 1);
    NavalParticipant* ship = Add<NavalParticipant>(0, fleet, 0, {0.0f, 5.0f, 0.0f});
    NavalParticipant* target = Add<NavalParticipant>(1, prey, 0, {100.0f, 0.0f, 0.0f});
    target->SetGoal({100.0f, 0.0f, 0.0f}, 0.0f);
    ParticipantCommand attack;
    attack.type = CommandType::kAttackTarget;
    attack.target = target->m_Ref;
    ship->StartCommand(attack);
    float heading = 0.0f;
    ZhqVector3 goal = ship->NavalGoal(heading);
    // Behind a target sailing along +x, on its left: 1.5 x (3 + 3) to the side, heading along +x.
    EXPECT_NEAR(goal.x, 100.0f, 1e-4f);
    EXPECT_NEAR(goal.y, 9.0f, 1e-4f);
    EXPECT_NEAR(heading, 0.0f, 1e-5f);

    AppSimulation::MemberCombatDef ram;
    ram.CombatAttacks[0].IsDefined = true;
    ram.CombatAttacks[0].IsNavalRam = true;
    ship->m_Movement.ApplyMemberCombat(ram);
    ship->SetGoal(ship->m_Position, 0.0f);
    goal = ship->NavalGoal(heading);
    EXPECT_NEAR(goal.x, 100.0f - 2.25f, 1e-4f);
    EXPECT_NEAR(goal.y, 0.3f * 9.0f, 1e-4f);
    EXPECT_NEAR(heading, Math::HeadingOf({2.25f, -2.7f, 0.0f}), 1e-5f) << "heading at the target's goal";

    // No plain reaction, no dodge; a ranged reaction plays.
    target->React(2, 0, false);
    EXPECT_EQ(target->CurrentAction().type, ActionType::kNone);
    target->React(4, 0, false);
    EXPECT_EQ(target->CurrentAction().type, ActionType::kNone);
    EXPECT_FLOAT_EQ(target->m_Movement.dodgeChance, 0.25f);
    target->React(3, 0, false);
    EXPECT_EQ(target->CurrentAction().type, ActionType::kRangedReaction);
}

TEST_F(ParticipantKindsTest, AShipSailsToItsGoalAndStopsThere)
{
    const ComponentRef fleet = AddUnit(0, 5, 3, 2, 1);
    NavalParticipant* ship = Add<NavalParticipant>(0, fleet, 0, {0.0f, 0.0f, 0.0f});
    ParticipantCommand sail;
    sail.type = CommandType::kGoTo;
    sail.goalPoint = {200.0f, 0.0f, 0.0f};
    sail.goalHeading = 0.0f;
    ship->PushCommand(sail);
    float clock = 0.0f;
    int steps = 0;
    bool moved = false;
    for (; steps < 400 && !ship->Update(clock, kStep); ++steps, clock += kStep)
        moved = moved || ship->m_fSailSpeed > 0.0f;
    ASSERT_LT(steps, 400);
    EXPECT_TRUE(moved);
    EXPECT_NEAR(ship->m_Position.x, 200.0f, 6.0f);
    EXPECT_NEAR(ship->m_Position.y, 0.0f, 1.0f);
    // At the end of its path it loses way without going on.
    const float x = ship->m_Position.x;
    for (int i = 0; i < 10; ++i, clock += kStep)
        ship->Update(clock, kStep);
    EXPECT_FLOAT_EQ(ship->m_fSailSpeed, 0.0f);
    EXPECT_FLOAT_EQ(ship->m_Position.x, x);
}

TEST_F(ParticipantKindsTest, AircraftCircleInSlotsBankBackAndSpiralDownWhenShot)
{
    const ComponentRef wing = AddUnit(0, 5, 3, 2, 9);
    const struct
    {
        int32_t slot;
        float radius;
        float height;
    } kSlots[] = {{0, 64.0f, 0.0f}, {3, 40.0f, 24.0f}, {7, 16.0f, 56.0f}, {8, 16.0f, 64.0f}};
    for (const auto& row : kSlots)
    {
        AirParticipant* plane = Add<AirParticipant>(0, wing, row.slot, {0.0f, 0.0f, 100.0f});
        plane->m_Movement.flightAltitude = 100.0f;
        EXPECT_FLOAT_EQ(plane->LoiterRadius(), row.radius) << row.slot;
        EXPECT_FLOAT_EQ(plane->LoiterHeight(), 100.0f + row.height) << row.slot;
        // Aircraft neither react, dodge nor counter-attack.
        EXPECT_FALSE(plane->CanStartAction(ActionType::kReaction));
        EXPECT_FALSE(plane->CanStartAction(ActionType::kDodge));
        EXPECT_FALSE(plane->CanStartAction(ActionType::kCounterAttack));
        EXPECT_TRUE(plane->CanStartAction(ActionType::kAttack));
        EXPECT_TRUE(plane->IsNotAttacking());
    }

    AirParticipant* plane = static_cast<AirParticipant*>(scene.FindSide(0)->GetParticipant(0));
    // Straight flight: the bank comes back to level at 90 degrees per second.
    plane->m_fRoll = 0.5f;
    plane->Bank(0.0f, kStep, 50.0f);
    EXPECT_NEAR(plane->m_fRoll, 0.5f - 90.0f * kDegrees * kStep, 1e-4f);
    for (int i = 0; i < 20; ++i)
        plane->Bank(0.0f, kStep, 50.0f);
    EXPECT_NEAR(plane->m_fRoll, 0.0f, 1e-3f);

    // Circling: a plane far from its side closes in on its slot's circle and height.
    plane->m_Position = {300.0f, 0.0f, 60.0f};
    for (int i = 0; i < 600; ++i)
        plane->Loiter({0.0f, 0.0f, 0.0f}, kStep);
    const float r = std::hypot(plane->m_Position.x, plane->m_Position.y);
    EXPECT_NEAR(r, 64.0f, 12.0f);
    EXPECT_NEAR(plane->m_Position.z, 100.0f, 1e-3f);

    // Shot down while banked to the left: it turns left, comes down and stops on the ground.
    plane->m_Position = {0.0f, 0.0f, 100.0f};
    plane->m_fHeading = 0.0f;
    plane->m_fRoll = -0.3f;
    plane->SetHealth(100, 0);
    float clock = 0.0f;
    int steps = 0;
    float lowest = plane->m_Position.z;
    for (; steps < 400 && !plane->MoveStep(clock, kStep); ++steps, clock += kStep)
        lowest = std::min(lowest, plane->m_Position.z);
    ASSERT_LT(steps, 400);
    EXPECT_TRUE(plane->m_bLanded);
    EXPECT_FLOAT_EQ(plane->m_Position.z, 0.0f);
    EXPECT_GT(plane->m_fHeading, 0.0f) << "turned to its left";
    plane->SelectAnimation();
    EXPECT_EQ(visuals.animations[Key(wing)][0].back(), "DEATH");
}
// A vehicle ordered to a point close behind it backs up when the forward curve (a turn about)
// is longer than the reverse one by more than its turn radius; farther goals are driven to.
TEST_F(ParticipantKindsTest, VehiclesBackUpWhenTheForwardCurveIsLonger)
{
    const ComponentRef column = AddUnit(0, 5, 3, 2, 3);
    AppSimulation::MemberCombatDef tank;
    tank.VehicleTurnRadius = 12.0f;
    tank.Speed = 20.0f;
    const struct
    {
        const char* name;
        ZhqVector3 goal;
        bool reverses;
    } kRows[] = {
        {"just behind, within the small-move distance", {-20.0f, 0.0f, 0.0f}, true},
        {"ahead", {60.0f, 0.0f, 0.0f}, false},
        {"far behind, beyond the small-move distance", {-100.0f, 0.0f, 0.0f}, false},
    };
    int32_t index = 0;
    for (const auto& row : kRows)
    {
        VehicleParticipant* v = Add<VehicleParticipant>(0, column, index++, {0.0f, 0.0f, 0.0f});
        v->m_Movement.ApplyMemberCombat(tank);
        ParticipantCommand drive;
        drive.type = CommandType::kGoTo;
        drive.goalPoint = row.goal;
        drive.goalHeading = 0.0f;
        v->StartCommand(drive);
        v->MoveStep(0.0f, kStep);
        EXPECT_EQ(v->IsReversing(), row.reverses) << row.name;
        if (!row.reverses)
            continue;
        // It backs all the way there still facing forward.
        float clock = 0.0f;
        int steps = 0;
        while (steps < 300 && !v->MoveStep(clock, kStep))
            ++steps, clock += kStep;
        ASSERT_LT(steps, 300) << row.name;
        EXPECT_NEAR(v->m_Position.x, -20.0f, 3.0f);
        EXPECT_NEAR(v->m_fHeading, 0.0f, 5.0f * kDegrees);
    }
}
} // namespace ParticipantKindsTests
