// The simulation as the unit visuals' seam answers it: records of the registry's units, the
// movement description, serials, member steps along the first path, and dropping paths.
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSeam.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/Tests/SimMoveTestSupport.h"
#include "App/Simulation/Tests/SimUnitRecordingHandlers.h"
#include "App/Simulation/UnitSerial.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"

#include <gtest/gtest.h>

#include <limits>

namespace SimUnitSeamTests
{
using namespace AppSimulation;
using namespace SimMoveTest;

// Works on the registry directly, without a game view or events: each test starts with one visible
// unit on plot (2, 4) and reaches it through the seam as the visuals would.
class SimUnitSeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimUnitSystem::SetMapLayout(HexLayout(0));
        SimUnitSystem::AddUnit(0, unit, SimUnitSystem::MakePlotKey(2, 4), 0);
        SimUnitSystem::SetUnitVisible(0, unit, true);
    }
    void TearDown() override
    {
        // Runs for every test, including those that never added the recorder. The layout is reset
        // separately because Shutdown leaves it in place.
        SimUnitSystem::RemoveHandlers(recorder.Set());
        SimUnitSystem::Shutdown();
        SimUnitSystem::SetMapLayout(MapGridLayout{});
    }
    // A started path of two plots with `members` member paths, each a copy of the unit's.
    SimPath& StartedPath(uint32_t members)
    {
        SimUnitSystem::MoveToPlot(0, unit, SimUnitSystem::MakePlotKey(3, 4), true, false);
        SimUnitSystem::MoveToPlot(0, unit, SimUnitSystem::MakePlotKey(4, 4), true, false);
        SimUnitSystem::StartPath(0, unit, 0.0f, true, 0, 0);
        SimPath& path = *SimUnitSystem::FindUnit(unit)->GetFirstPath();
        path.SetMemberCount(members);
        for (uint32_t i = 1; i <= members; ++i)
            path.Members[i] = path.Members[0];
        return path;
    }

    const SimUnitSeam& seam = GetSimUnitSeam();
    SimUnitTest::RecordingHandlers recorder;
    PositionEvents events;
    const uint64_t unit = UnitKey(0, 3);
};

TEST_F(SimUnitSeamTest, RecordsFollowTheRegistry)
{
    UnitSimulationRecord record;
    EXPECT_FALSE(seam.FindRecord(UnitKey(0, 99), record));
    ASSERT_TRUE(seam.FindRecord(unit, record));
    EXPECT_TRUE(record.hasPosition);
    EXPECT_FLOAT_EQ(record.x, -480.0f);
    EXPECT_EQ(record.flags, 0u);
    EXPECT_FALSE(record.combat.present);
    // A record can be found for a resting unit, yet HoldsAnyRecord stays false until a path
    // exists.
    EXPECT_FALSE(seam.HoldsAnyRecord()) << "no unit moves";

    StartedPath(0);
    EXPECT_TRUE(seam.HoldsAnyRecord());
    ASSERT_TRUE(seam.FindRecord(unit, record));
    EXPECT_FALSE(record.combat.present) << "the unit's own path is the simulation's to advance";
    SimUnitSystem::Update(0.1f);
    ASSERT_TRUE(seam.FindRecord(unit, record));
    EXPECT_EQ(record.flags, UnitSimulationRecord::kDriven) << "moved in this frame";
    EXPECT_GT(record.x, -480.0f);

    // The unit starts over so that its path can be built with two member paths. Only then is
    // combat.present set, because the members' steps are left to the caller of the seam.
    SimUnitSystem::Shutdown();
    SimUnitSystem::AddUnit(0, unit, SimUnitSystem::MakePlotKey(2, 4), 0);
    StartedPath(2);
    ASSERT_TRUE(seam.FindRecord(unit, record));
    EXPECT_TRUE(record.combat.present);
    EXPECT_TRUE(record.combat.active);
    EXPECT_TRUE(record.combat.dropWhenDone);
}

TEST_F(SimUnitSeamTest, MembersStepAlongTheirPathsAndFinishedPathsDrop)
{
    SimPath& path = StartedPath(2);
    // The seam counts members from 0 while Members keeps the unit itself at 0, so member 1 walks
    // Members[2] and must end with this heading.
    path.Members[2].FinalHeading = 0.5f;
    UnitMemberStep step;
    step.x = -480.0f;
    EXPECT_FALSE(seam.AdvanceMember(unit, 1, 0.5f, false, step));
    EXPECT_GT(step.x, -480.0f) << "member 1 walks the second member path";
    // Two plots of 64 each, from column 2 to column 4.
    EXPECT_NEAR(step.length, 128.0f, 0.01f);
    EXPECT_GT(step.progress, 0.0f);
    EXPECT_LT(step.progress, step.length);
    // A step far beyond the end is clamped: progress stops at length and the result turns true.
    EXPECT_TRUE(seam.AdvanceMember(unit, 1, 100.0f, false, step));
    EXPECT_FLOAT_EQ(step.progress, step.length);
    EXPECT_FLOAT_EQ(step.heading, 0.5f) << "an arrived member takes its final heading";
    // Unknown members and units answer true, so a caller waiting for the end of a walk does not
    // wait forever.
    EXPECT_TRUE(seam.AdvanceMember(unit, 7, 0.1f, false, step)) << "no such member: done";
    EXPECT_TRUE(seam.AdvanceMember(UnitKey(0, 99), 0, 0.1f, false, step)) << "no such unit: done";

    // The path goes although member 0 was never advanced; only member 1 has arrived.
    seam.DropCombatRecords(unit, true);
    EXPECT_TRUE(SimUnitSystem::FindUnit(unit)->PathIds.empty());
    StartedPath(1);
    // The first path has already started, so this move opens a second one that waits behind it.
    SimUnitSystem::MoveToPlot(0, unit, SimUnitSystem::MakePlotKey(5, 4), true, false);
    EXPECT_EQ(SimUnitSystem::FindUnit(unit)->PathIds.size(), 2u);
    seam.DropCombatRecords(unit, false);
    EXPECT_TRUE(SimUnitSystem::FindUnit(unit)->PathIds.empty()) << "every path, pending ones too";
    // Dropped paths must also return to the pool, not merely leave the unit's list.
    EXPECT_EQ(SimPathPool::InUseCount(), 0u);
}

TEST_F(SimUnitSeamTest, MovementSerialsAndAngles)
{
    UnitMovementParameters parameters;
    // Even when the answer is false, the parameters hold usable values.
    EXPECT_FALSE(seam.QueryMovementParameters(unit, nullptr, parameters)) << "no handler answers";
    EXPECT_FLOAT_EQ(parameters.easeOut, 0.1f);
    EXPECT_FLOAT_EQ(parameters.totalTime, 0.75f);
    EXPECT_EQ(parameters.subdivisions, 1);
    recorder.answerMovement = true;
    SimUnitSystem::AddHandlers(recorder.Set());
    EXPECT_TRUE(seam.QueryMovementParameters(unit, nullptr, parameters));
    EXPECT_FLOAT_EQ(parameters.totalTime, 2.0f);
    UnitMovementType type;
    // The recorder is still attached and would answer 2.0, so 0.6 shows that a given type takes
    // precedence.
    type.totalTime = 0.6f;
    EXPECT_TRUE(seam.QueryMovementParameters(unit, &type, parameters));
    EXPECT_FLOAT_EQ(parameters.totalTime, 0.6f) << "a movement type given is its own answer";

    // No game view is started here to reset the shared counter, so the test does it itself.
    UnitSerial::Reset();
    EXPECT_EQ(seam.NextSerial(), 0x12345678u);
    EXPECT_EQ(seam.NextSerial(), 0x12345679u);
    // 7.0 is just over one full turn and wraps to about 0.717. NaN becomes 0, which keeps it out
    // of later angles.
    EXPECT_NEAR(seam.WrapAngle(7.0f), 7.0f - 6.2831853f, 1e-5f);
    EXPECT_EQ(seam.WrapAngle(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}
} // namespace SimUnitSeamTests
