// A unit moved by the stand-in simulation through the unit visuals' callback table: the members'
// positions and headings over a three-plot path against a golden table, and hostile paths.
#include "App/Simulation/UnitSimulationStandIn.h"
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
        for (UnitMemberType& type : art.MemberTypes())
            if (type.name == "MEMBER_FOOT")
                type.movement = &march;
        SetUnitSimulationAccess(&simulation);
        units.Init();
        units.Load(&art, &models);
        WorldGrid grid;
        WorldGrid::Init(grid, {20, 10}, false, 64);
        units.Create(UnitMapTransforms::FromGrid(grid, 20, 10, false), {}, EraOrder());
    }
    void TearDown() override
    {
        units.Shutdown();
        models.UpdateVises();
        SetUnitSimulationAccess(nullptr);
    }
    void Step(float dt)
    {
        units.Update(0, dt);
        models.UpdateVises();
    }
    static uint64_t Plot(int32_t x, int32_t y) { return static_cast<uint32_t>(x) | (uint64_t(uint32_t(y)) << 32); }
    // Added, shown and past its model's first frame.
    void Ready(uint64_t id)
    {
        ASSERT_GE(units.AddUnit(0, id, Plot(2, 3), Platform::HashString("UNIT_TRIO"), 0, 0, 0, 0, 0, 0), 0);
        units.SetVisible(0, id, true);
        Step(0.0f);
        Step(0.0f);
    }
    std::vector<ZhqVector3> ThreePlots() const
    {
        std::vector<ZhqVector3> points;
        for (int32_t x : {2, 3, 4})
        {
            const ZhqVector2 at = units.PlotToWorld(x, 3);
            points.push_back({at.x, at.y, 0.0f});
        }
        return points;
    }
    // The table of one move from a fresh game: t, member, x, y, heading.
    std::string MoveTable()
    {
        units.Shutdown();
        models.UpdateVises();
        simulation = AppSimulation::UnitSimulationStandIn(); // serials from 1 again
        SetUnitSimulationAccess(&simulation);
        WorldGrid grid;
        WorldGrid::Init(grid, {20, 10}, false, 64);
        units.Create(UnitMapTransforms::FromGrid(grid, 20, 10, false), {}, EraOrder());
        Ready(1);
        EXPECT_TRUE(simulation.MoveAlong(0, 1, ThreePlots()));
        std::ostringstream table;
        table << "# t,member,x,y,heading\n";
        for (int tick = 0; tick <= 10; ++tick)
        {
            if (tick > 0)
                Step(0.1f);
            const UnitVisual* unit = units.Find(1);
            for (size_t m = 0; m < unit->members.size(); ++m)
            {
                char line[128];
                std::snprintf(line, sizeof line, "%.1f,%zu,%.5f,%.5f,%.5f\n", tick * 0.1, m,
                              unit->members[m].position.x, unit->members[m].position.y,
                              unit->members[m].orientation.z);
                table << line;
            }
        }
        return table.str();
    }

    Graphics::ModelVisSystem models;
    UnitArtDefinitions art;
    UnitMovementType march;
    AppSimulation::UnitSimulationStandIn simulation;
    Graphics::UnitContext units;
};

TEST_F(UnitMoveTest, AMoveAlongThreePlotsMatchesTheGoldenTable)
{
    const std::string first = MoveTable();
    const std::string second = MoveTable();
    EXPECT_EQ(first, second) << "the same move twice";
    const std::string written = ::testing::TempDir() + "unit_move.csv";
    std::ofstream(written, std::ios::binary) << first;
    const std::string fixtures = APP_SIMULATION_FIXTURES_DIR;
    if (std::getenv("AUREVANT_WRITE_GOLDEN") != nullptr)
        std::ofstream(fixtures + "/unit_move.golden.csv", std::ios::binary) << first;
    const UnitVisual* unit = units.Find(1);
    ASSERT_NE(unit, nullptr);
    const ZhqVector2 end = units.PlotToWorld(4, 3);
    EXPECT_FLOAT_EQ(unit->position.x, end.x) << "the unit stands on the last plot";
    EXPECT_FLOAT_EQ(unit->position.y, end.y);
    UnitSimulationRecord record;
    EXPECT_FALSE(simulation.FindRecord(1, record)) << "the finished record dropped itself";
    const std::string python = WorldViewTest::PythonWith("csv");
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
    EXPECT_EQ(simulation.TableCount(), 1u);
    simulation.RegisterCallbacks(&units.GetSimulationCallbacks());
    EXPECT_EQ(simulation.TableCount(), 1u) << "kept once";
    Ready(1);
    const UnitVisualCallbacks& table = units.GetSimulationCallbacks();
    UnitMovementType out;
    const auto movement = table.Get<UnitVisualCallbacks::MovementParameters>(0);
    EXPECT_TRUE(movement(table.Context(0), 1, 0, out));
    EXPECT_FLOAT_EQ(out.totalTime, 0.6f);
    EXPECT_FALSE(movement(table.Context(0), 1, 1, out)) << "an index other than 0 is not found";
    EXPECT_FALSE(movement(table.Context(0), 99, 0, out)) << "an id never added";
    UnitMemberQuery query;
    const auto ask = table.Get<UnitVisualCallbacks::QueryMember>(8);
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
    const int32_t variation = units.Find(1)->members[0].variationIndex;
    table.Get<UnitVisualCallbacks::ChangeVariation>(10)(table.Context(10), 0, 1, 0, 1);
    EXPECT_EQ(units.Find(1)->members[0].variationIndex, variation) << "rebuilt: the seed draws the variation again";
    EXPECT_NE(units.Find(1)->vis, nullptr);
    EXPECT_EQ(units.Find(1)->members[0].animation, "IDLE") << "the rebuilt members stand idle";
    const auto spawn = table.Get<UnitVisualCallbacks::SpawnCopy>(18);
    const uint64_t copy = spawn(table.Context(18), 0, 1, Plot(5, 5), Platform::HashString("UNIT_TRIO"), 0, 0, 0, 0);
    EXPECT_NE(copy, 1u);
    ASSERT_NE(units.Find(copy), nullptr);
    EXPECT_TRUE(units.Find(copy)->visible);
    units.Shutdown();
    EXPECT_EQ(simulation.TableCount(), 0u) << "removed at shutdown";
    units.Create(UnitMapTransforms{}, {}, EraOrder());
}

TEST_F(UnitMoveTest, OddPathsGiveClearResults)
{
    Ready(1);
    const ZhqVector3 start = units.Find(1)->members[0].position;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(simulation.MoveAlong(0, 1, {{nan, 0.0f, 0.0f}, {nan, nan, nan}})) << "no point left";
    EXPECT_FALSE(simulation.MoveAlong(0, 99, ThreePlots())) << "an id never added";
    // One point: every member keeps a path of its own position.
    const ZhqVector2 here = units.Find(1)->position;
    ASSERT_TRUE(simulation.MoveAlong(0, 1, {{here.x, here.y, 0.0f}}));
    for (int i = 0; i < 10; ++i)
        Step(0.1f);
    EXPECT_FLOAT_EQ(units.Find(1)->members[0].position.x, start.x);
    EXPECT_FLOAT_EQ(units.Find(1)->members[0].position.y, start.y);
    // Ten thousand points: the members end on the last.
    std::vector<ZhqVector3> many;
    const ZhqVector2 far = units.PlotToWorld(6, 3);
    for (int i = 0; i < 10000; ++i)
    {
        const float f = static_cast<float>(i) / 9999.0f;
        many.push_back({here.x + (far.x - here.x) * f, here.y + (far.y - here.y) * f, 0.0f});
    }
    ASSERT_TRUE(simulation.MoveAlong(0, 1, many));
    for (int i = 0; i < 10; ++i)
        Step(0.1f);
    for (const UnitMemberVisual& member : units.Find(1)->members)
    {
        EXPECT_TRUE(std::isfinite(member.position.x));
        EXPECT_NEAR(std::hypot(member.position.x - far.x, member.position.y - far.y), 0.0f, 40.0f);
    }
}
} // namespace UnitMoveTests
