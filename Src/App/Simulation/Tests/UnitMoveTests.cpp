// A unit moved by the unit simulation through the unit visuals' callback table: the members'
// positions and headings over a three-plot path against a golden table, and hostile paths.
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSeam.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/UnitSerial.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Units/Tests/UnitContextTestArt.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace UnitMoveTests
{
using namespace UnitContextTest;

// Runs the unit visuals and the unit simulation together, joined by the seam and the visuals'
// callback table. The simulation is reached through static functions, so its state outlives a
// fixture unless TearDown shuts it down.
class UnitMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(models.Init(nullptr, nullptr, nullptr));
        Configure(art, Document(UnitType("UNIT_TRIO", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_FOOT", 3))));
        march.totalTime = 0.6f;
        march.easeIn = 0.2f;
        march.easeOut = 0.2f;
        march.roll = 0.5f;
        // The movement is attached after Configure, which creates the member types. The type keeps
        // a pointer to the fixture's march, so march must stay in place while the units use this
        // art.
        for (UnitMemberType& type : art.MemberTypes())
            if (type.name == "MEMBER_FOOT")
                type.movement = &march;
        // Set before the unit system starts and cleared last in TearDown, so the units have the
        // simulation at hand for their whole life.
        SetUnitSimulationAccess(&simulation);
        units.Init();
        units.Load(&art, &models);
        CreateGame();
    }
    void TearDown() override
    {
        // The units go first because their shutdown takes their callback table out of the
        // simulation, which must still be there for that.
        units.Shutdown();
        models.UpdateVises();
        AppSimulation::SimUnitSystem::Shutdown();
        SetUnitSimulationAccess(nullptr);
    }
    // The simulation and the visuals on the same 20 x 10 grid.
    void CreateGame()
    {
        WorldGrid grid;
        WorldGrid::Init(grid, {20, 10}, false, 64);
        // Both sides get their layout from this one grid. If they differed, the same plot key
        // would mean different world positions to the simulation and to the visuals.
        AppSimulation::SimUnitSystem::SetMapLayout(AppSimulation::MapGridLayout::FromGrid(grid, 0, 64, 20));
        // Serials start over with each game, so that two runs of the same move can be compared as
        // equal text.
        AppSimulation::UnitSerial::Reset();
        units.Create(UnitMapTransforms::FromGrid(grid, 20, 10, false), {}, EraOrder());
    }
    // One game-view tick: the simulation first, the visuals after it.
    void Step(float dt)
    {
        // In the other order the visuals would show the positions of the tick before. A dt of 0
        // still runs all three updates, but moves no time on.
        AppSimulation::SimUnitSystem::Update(dt);
        units.Update(0, dt);
        models.UpdateVises();
    }
    // x takes the low 32 bits and y the high 32, so Plot(2, 3) is 0x0000000300000002. The casts
    // through uint32_t keep a negative x from spreading its sign bits over y.
    static uint64_t Plot(int32_t x, int32_t y) { return static_cast<uint32_t>(x) | (uint64_t(uint32_t(y)) << 32); }
    // Added, shown and past its model's first frame.
    void Ready(uint64_t id)
    {
        // The unit is added to both systems under the same id and plot. A failed assertion here
        // returns from this helper only; the calling test goes on.
        ASSERT_GE(units.AddUnit(0, id, Plot(2, 3), Platform::HashString("UNIT_TRIO"), 0, 0, 0, 0, 0, 0), 0);
        units.SetVisible(0, id, true);
        AppSimulation::SimUnitSystem::AddUnit(0, id, Plot(2, 3), 0xFFFFFFFFu);
        AppSimulation::SimUnitSystem::SetUnitVisible(0, id, true);
        // Two steps of zero seconds get the model past its first frame without using up any time,
        // so a move that follows still starts at time 0.
        Step(0.0f);
        Step(0.0f);
    }
    // The game's report of a move: one plot at a time, then its completion.
    void MoveOverPlots(uint64_t id, std::initializer_list<int32_t> xs)
    {
        // The plots are all in row 3, the row where Ready puts the unit. They are only collected
        // here; StartPath then sets the whole path going.
        for (int32_t x : xs)
            AppSimulation::SimUnitSystem::MoveToPlot(0, id, Plot(x, 3), true, false);
        AppSimulation::SimUnitSystem::StartPath(0, id, 0.0f, true, 0, 0x6B25012Eu);
    }
    // The table of one move from a fresh game: t, member, x, y, heading.
    std::string MoveTable()
    {
        // Tears down the game that SetUp or an earlier call made, so each call starts from the
        // same state. Init and Load are not repeated; CreateGame is enough after a shutdown.
        units.Shutdown();
        models.UpdateVises();
        AppSimulation::SimUnitSystem::Shutdown();
        CreateGame(); // serials from the first again
        Ready(1);
        MoveOverPlots(1, {3, 4});
        // Checked before the first step, while the path is still there. Members holds 4 entries
        // for a unit of 3 members, one more than the member count. EXPECT is used because this
        // function returns a value, which ASSERT does not allow.
        const AppSimulation::SimUnit* moving = AppSimulation::SimUnitSystem::FindUnit(1);
        EXPECT_TRUE(moving != nullptr && moving->GetFirstPath() != nullptr &&
                    moving->GetFirstPath()->Members.size() == 4)
            << "the visuals built a path for each of the three members";
        std::ostringstream table;
        table << "# t,member,x,y,heading\n";
        // Tick 0 is written before any step and so records the start. Ticks 0 to 25 with three
        // members give 78 rows, the last at 2.5 seconds.
        for (int tick = 0; tick <= 25; ++tick)
        {
            if (tick > 0)
                Step(0.1f);
            const UnitVisual* unit = units.Find(1);
            for (size_t m = 0; m < unit->members.size(); ++m)
            {
                // The time is computed from the tick number and not summed up, so rounding errors
                // cannot build up in the first column.
                char line[128];
                std::snprintf(line, sizeof line, "%.1f,%zu,%.5f,%.5f,%.5f\n", tick * 0.1, m,
                              unit->members[m].position.x, unit->members[m].position.y, unit->members[m].orientation.z);
                table << line;
            }
        }
        return table.str();
    }

    // models and art are declared before units and so are destroyed after it, since units was
    // given pointers to both in Load.
    Graphics::ModelVisSystem models;
    UnitArtDefinitions art;
    UnitMovementType march;
    const AppSimulation::SimUnitSeam& simulation = AppSimulation::GetSimUnitSeam();
    Graphics::UnitContext units;
};

TEST_F(UnitMoveTest, AMoveAlongThreePlotsMatchesTheGoldenTable)
{
    const std::string first = MoveTable();
    // The second run catches state left over from the first, such as serials or paths. It also
    // leaves its finished unit in place for the checks below.
    const std::string second = MoveTable();
    EXPECT_EQ(first, second) << "the same move twice";
    const std::string written = ::testing::TempDir() + "unit_move.csv";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script reads it.
    std::ofstream(written, std::ios::binary) << first;
    const std::string fixtures = APP_SIMULATION_FIXTURES_DIR;
    // With this variable set, the golden table is replaced by the current one first, and the
    // script then compares the run with itself. Set it only when a change of the motion is
    // intended.
    if (std::getenv("AUREVANT_WRITE_GOLDEN") != nullptr)
        std::ofstream(fixtures + "/unit_move.golden.csv", std::ios::binary) << first;
    const UnitVisual* unit = units.Find(1);
    ASSERT_NE(unit, nullptr);
    const ZhqVector2 end = units.PlotToWorld(4, 3);
    EXPECT_NEAR(unit->position.x, end.x, 0.01f) << "the unit stands on the last plot";
    EXPECT_NEAR(unit->position.y, end.y, 0.01f);
    // A finished path must be gone in three places: the record the visuals read, the unit's own
    // list of path ids, and the pool, whose count of 0 shows that nothing leaked.
    UnitSimulationRecord record;
    ASSERT_TRUE(simulation.FindRecord(1, record));
    EXPECT_FALSE(record.combat.present) << "the finished path dropped itself";
    EXPECT_TRUE(AppSimulation::SimUnitSystem::FindUnit(1)->PathIds.empty());
    EXPECT_EQ(AppSimulation::SimPathPool::InUseCount(), 0u);
    const std::string python = WorldViewTest::PythonWith("csv");
    // The skip comes after the checks in C++, so without Python only the comparison with the
    // golden table is lost.
    if (python.empty())
        GTEST_SKIP() << "no python3";
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " '" + fixtures + "/unit_move_check.py' '" + written + "' '" + fixtures + "/unit_move.golden.csv'",
        status);
    EXPECT_EQ(status, 0) << output;
}

TEST_F(UnitMoveTest, TheTableIsRegisteredOnceAndTheSlotsAnswer)
{
    // The one entry is the table of units, registered while SetUp made the game.
    EXPECT_EQ(AppSimulation::SimUnitSystem::Handlers().size(), 1u);
    simulation.RegisterCallbacks(&units.GetSimulationCallbacks());
    EXPECT_EQ(AppSimulation::SimUnitSystem::Handlers().size(), 1u) << "kept once";
    Ready(1);
    const UnitVisualCallbacks& table = units.GetSimulationCallbacks();
    UnitMovementType out;
    // The template argument names the function type of the slot, so the type and the index have to
    // match; the context is fetched with the same index.
    const auto movement = table.Get<UnitVisualCallbacks::MovementParameters>(0);
    EXPECT_TRUE(movement(table.Context(0), 1, 0, out));
    EXPECT_FLOAT_EQ(out.totalTime, 0.6f);
    EXPECT_FALSE(movement(table.Context(0), 1, 1, out)) << "an index other than 0 is not found";
    EXPECT_FALSE(movement(table.Context(0), 99, 0, out)) << "an id never added";
    UnitMemberQuery query;
    const auto ask = table.Get<UnitVisualCallbacks::QueryMember>(8);
    // Member 2 is the last of three and member 3 the first outside. The failing query still writes
    // its result, so a caller that ignores the return value reads a dead member and not stale
    // data.
    ASSERT_TRUE(ask(table.Context(8), 0, 1, 2, query));
    EXPECT_EQ(query.animationTimes[0], 0.0f);
    EXPECT_EQ(query.animationTimes[1], 0.0f);
    EXPECT_EQ(query.artTypeHash, Platform::HashString("UNIT_TRIO"));
    EXPECT_FALSE(ask(table.Context(8), 0, 1, 3, query));
    EXPECT_EQ(query.state, kUnitDeadState) << "an absent member reads as dead";
    EXPECT_EQ(table.Get<UnitVisualCallbacks::MemberCount>(13)(table.Context(13), 1), 3);
    EXPECT_EQ(table.Get<UnitVisualCallbacks::MemberCount>(13)(table.Context(13), 99), 0);
    for (uint32_t slot = 0; slot < UnitVisualCallbacks::kSlotCount; ++slot)
        EXPECT_EQ(table.slots[slot].context, &units) << "every slot has the unit system: " << slot;
    // A colour change without a rebuild posts the tints again; a member out of range does nothing.
    const auto colour = table.Get<UnitVisualCallbacks::ChangeAttachment>(12);
    colour(table.Context(12), 0, 1, 7, 0, 1);
    colour(table.Context(12), 0, 99, 0, 0, 1);
    // Remembered before slot 10 rebuilds the unit. Equal values afterwards show that the draw
    // depends on the seed and not on how often it is made.
    const int32_t variation = units.Find(1)->members[0].variationIndex;
    table.Get<UnitVisualCallbacks::ChangeVariation>(10)(table.Context(10), 0, 1, 0, 1);
    EXPECT_EQ(units.Find(1)->members[0].variationIndex, variation) << "rebuilt: the seed draws the variation again";
    EXPECT_NE(units.Find(1)->vis, nullptr);
    EXPECT_EQ(units.Find(1)->members[0].animation, "IDLE") << "the rebuilt members stand idle";
    const auto spawn = table.Get<UnitVisualCallbacks::SpawnCopy>(18);
    // The spawned unit gets an id of its own, which is returned and is the only way to find it
    // here.
    const uint64_t copy = spawn(table.Context(18), 0, 1, Plot(5, 5), Platform::HashString("UNIT_TRIO"), 0, 0, 0, 0);
    EXPECT_NE(copy, 1u);
    ASSERT_NE(units.Find(copy), nullptr);
    EXPECT_TRUE(units.Find(copy)->visible);
    units.Shutdown();
    EXPECT_TRUE(AppSimulation::SimUnitSystem::Handlers().empty()) << "removed at shutdown";
    // TearDown shuts the unit system down again, so it is created once more, this time with
    // default transforms.
    units.Create(UnitMapTransforms{}, {}, EraOrder());
}

TEST_F(UnitMoveTest, OddPathsGiveClearResults)
{
    using namespace AppSimulation;
    Ready(1);
    // A copy and not a reference, because the member's position is compared with it after two more
    // moves.
    const ZhqVector3 start = units.Find(1)->members[0].position;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Points that are not numbers: the path completes where the unit stands.
    const ZhqVector3 bad[] = {{nan, 0.0f, 0.0f}, {nan, nan, nan}};
    SimUnitSystem::MoveTo(0, 1, 2, bad, true, false);
    SimUnitSystem::StartPath(0, 1, 0.0f, true, 0, 0);
    // Must be ignored, since there is no unit to hold such a path; the steps below run with it
    // already requested.
    SimUnitSystem::MoveTo(0, 99, 2, bad, true, false); // an id never added
    for (int i = 0; i < 10; ++i)
        Step(0.1f);
    // A single NaN taken into a position would spread through all later arithmetic on it, so each
    // member is tested and not just the unit.
    for (const UnitMemberVisual& member : units.Find(1)->members)
        EXPECT_TRUE(std::isfinite(member.position.x) && std::isfinite(member.position.y)) << "members stay on the map";
    EXPECT_TRUE(SimUnitSystem::FindUnit(1)->PathIds.empty());
    // A move to where the unit stands makes no path at all.
    const ZhqVector2 here = units.Find(1)->position;
    const ZhqVector3 same = {here.x, here.y, 0.0f};
    SimUnitSystem::MoveTo(0, 1, 1, &same, true, false);
    SimUnitSystem::StartPath(0, 1, 0.0f, true, 0, 0);
    // Asked before any step, which shows that no path was made, rather than one that was made and
    // finished at once.
    EXPECT_TRUE(SimUnitSystem::FindUnit(1)->PathIds.empty());
    for (int i = 0; i < 10; ++i)
        Step(0.1f);
    // start was taken before the path with NaN points, so this shows that neither of the two moves
    // shifted the member.
    EXPECT_FLOAT_EQ(units.Find(1)->members[0].position.x, start.x);
    EXPECT_FLOAT_EQ(units.Find(1)->members[0].position.y, start.y);
    // A long move: the members end on its last plot.
    MoveOverPlots(1, {3, 4, 5, 6});
    // 80 steps of 0.1 are 8 seconds for four plots; the golden table covers its two plots in 2.5.
    for (int i = 0; i < 80; ++i)
        Step(0.1f);
    const ZhqVector2 far = units.PlotToWorld(6, 3);
    for (const UnitMemberVisual& member : units.Find(1)->members)
    {
        EXPECT_TRUE(std::isfinite(member.position.x));
        // Members stand spread around the unit's point in their formation and not on it, so a
        // distance of up to 40 is accepted.
        EXPECT_NEAR(std::hypot(member.position.x - far.x, member.position.y - far.y), 0.0f, 40.0f);
    }
}
} // namespace UnitMoveTests
