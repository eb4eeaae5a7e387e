// Unit movement paths: pending paths from plot moves, resampling and timing at the start, the
// eased stepping, the seam rule, member paths and their timing, and hostile moves.
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "App/Simulation/Tests/SimMoveTestSupport.h"
#include "App/Simulation/Tests/SimUnitRecordingHandlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace SimPathTests
{
using namespace AppSimulation;
using namespace SimMoveTest;
using SimUnitTest::RecordingHandlers;

// Turns measured values into the text a case compares. The arguments arrive as double, so a format
// needs floating conversions such as %g, also for counts and booleans; arguments it does not use
// are ignored. %g keeps six significant digits, which hides small float errors: -415.99999 prints
// as -416.
std::string Text(const char* format, double a = 0, double b = 0, double c = 0, double d = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// Gives each test a hex map that does not wrap, a fake host and a recorder that answers for the
// unit's movement. The simulation is global and refers to members of this fixture, so TearDown has
// to detach them before they are destroyed.
class SimPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimUnitSystem::SetMapLayout(HexLayout(0));
        SetSimulationHost(&host);
        recorder.answerMovement = true; // 2 seconds a plot, the other defaults
        SimUnitSystem::AddHandlers(recorder.Set());
    }
    void TearDown() override
    {
        SimUnitSystem::RemoveHandlers(recorder.Set());
        SimUnitSystem::Shutdown();
        // The layout survives Shutdown, so it is reset on its own.
        SimUnitSystem::SetMapLayout(MapGridLayout{});
        SetSimulationHost(nullptr);
    }
    // A visible unit of player 0 at the plot.
    void Add(int32_t x, int32_t y)
    {
        SimUnitSystem::AddUnit(0, unit, SimUnitSystem::MakePlotKey(x, y), 0xFFFFFFFFu);
        SimUnitSystem::SetUnitVisible(0, unit, true);
    }
    // Makes one animated move for each x. Until the path starts, the moves extend the same one:
    // Move({3, 4}) from plot 2 gives a single path of three points.
    void Move(std::initializer_list<int32_t> xs, int32_t y = 4)
    {
        for (int32_t x : xs)
            SimUnitSystem::MoveToPlot(0, unit, SimUnitSystem::MakePlotKey(x, y), true, false);
    }
    // Turns the pending path into a running one, which resamples its points and sets its travel
    // time. A later Move then opens a second path.
    void Complete() { SimUnitSystem::StartPath(0, unit, 0.0f, true, 0, 0); }
    // The unit must be in the table, since the lookup is used unchecked.
    SimPath* First() { return SimUnitSystem::FindUnit(unit)->GetFirstPath(); }

    FakeHost host;
    RecordingHandlers recorder;
    PositionEvents events;
    // The owner sits in the low 16 bits, a 1 at bit 16 and the id from bit 32 up: 0x500010000.
    const uint64_t unit = UnitKey(0, 5);
};

// Each case starts from an empty table and answers what it saw.
TEST_F(SimPathTest, MovesAndTheirPaths)
{
    struct Case
    {
        const char* name;
        std::function<std::string()> run;
        const char* expected;
    };
    const Case cases[] = {
        {"a move without animation places the unit and posts one event, not moving",
         [&] {
             // Plot x of row 4 lies at -608 + 64 * x, so plots 2, 3 and 4 are at -480, -416 and
             // -352, figures that return in the cases below.
             Add(2, 4);
             SimUnitSystem::MoveToPlot(0, unit, SimUnitSystem::MakePlotKey(3, 4), false, false);
             const auto heard = events.Take();
             const SimUnit* u = SimUnitSystem::FindUnit(unit);
             // The counts stand before their labels: 0 paths, 1 events. The 0 after that is Text's
             // default for d.
             return Text("%g %g paths %g events %g", u->X, u->PathIds.size(), heard.size()) +
                    Text(" moving %g complete %g", heard.at(0).m_bFlagA, heard.at(0).m_bFlagB);
         },
         "-416 0 paths 1 events 0 moving 0 complete 1"},
        {"two plots and the completion: start and two plots, five after one subdivision, 2 x TimePerPlot",
         [&] {
             Add(2, 4);
             Move({3, 4});
             // Read before the start, which halves each segment: three points have two segments,
             // so two points are added. Two plots at 2 seconds each give the 4.
             const uint32_t before = First()->Members[0].Points.GetCount();
             // Empties the recorder, so that the last entry read after Complete comes from the
             // start.
             recorder.Take();
             Complete();
             const SimMemberPath& own = First()->Members[0];
             const bool started = recorder.Take().back() == "PathStarted: 0 " + SimUnitTest::Key(unit) + " unit path";
             return Text("%g %g %g started %g", before, own.Points.GetCount(), own.TravelTime, started);
         },
         "3 5 4 started 1"},
        {"a requested point within 1.0 of the start is not added",
         [&] {
             Add(2, 4);
             // The unit stands at -480. The first point is 0.5 away and is dropped; the second, 64
             // away, joins the start.
             const ZhqVector3 near[] = {{-479.5f, 221.7025f, 0.0f}, {-416.0f, 221.7025f, 0.0f}};
             SimUnitSystem::MoveTo(0, unit, 2, near, true, false);
             return Text("%g", First()->Members[0].Points.GetCount());
         },
         "2"},
        {"speed factors: ease-in 1 at 0.5 and ease-out 1 at 0.2 before the end",
         [&] {
             // The arguments are the elapsed time, the total and the two easing times. At 0 and
             // below the factor is 1: a factor of 0 would keep a path from ever leaving its start,
             // and a delayed member has to count down its wait.
             return Text("%.4g %.4g %g %g", SimPath::SpeedFactor(0.5f, 10.0f, 1.0f, 1.0f),
                         SimPath::SpeedFactor(9.8f, 10.0f, 1.0f, 1.0f), SimPath::SpeedFactor(0.0f, 10.0f, 1.0f, 1.0f),
                         SimPath::SpeedFactor(-1.0f, 10.0f, 1.0f, 1.0f));
         },
         "0.9 0.552 1 1"},
        {"a path the local player cannot see completes in the first update",
         [&] {
             // In sight, two plots would take 4 seconds. Unseen, a tick of 0.01 reaches plot 4 and
             // posts a single, finishing event.
             recorder.pointVisible = false;
             Add(2, 4);
             Move({3, 4});
             Complete();
             events.Take();
             SimUnitSystem::Update(0.01f);
             const auto heard = events.Take();
             const SimUnit* u = SimUnitSystem::FindUnit(unit);
             return Text("%g paths %g events %g complete %g", u->X, u->PathIds.size(), heard.size(),
                         heard.at(0).m_bFlagB);
         },
         "-352 paths 0 events 1 complete 1"},
        {"a path of the local observer's unit is seen wherever it goes",
         [&] {
             recorder.pointVisible = false;
             // Player 0 owns the unit. Visible is read here without a start, so the move itself
             // has settled it.
             host.localPlayer = 0;
             Add(2, 4);
             Move({3});
             return Text("%g", First()->Visible);
         },
         "1"},
        {"quick movement steps ten times as far",
         [&] {
             SimPath path;
             // Members[0] is the unit's own path and exists even with a count of 0.
             path.SetMemberCount(0);
             path.Visible = true;
             // Easing this short does not touch the two steps, which come out as 0.1 and then 0.1
             // x 10 = 1.
             path.AccelTime = path.DecelTime = 0.01f;
             path.Members[0].TravelTime = 10.0f;
             ZhqVector3 at{};
             float heading = 0.0f, lean = 0.0f;
             path.Advance(0, 0.1f, at, heading, lean);
             const float slow = path.Members[0].Elapsed;
             host.quick = true;
             path.Advance(0, 0.1f, at, heading, lean);
             return Text("%.3g %.3g", slow, path.Members[0].Elapsed - slow);
         },
         "0.1 1"},
        {"a member of a dead state gets no path; a living one a turning one ending where it was sent",
         [&] {
             Add(2, 4);
             // Members 0 and 1 exist, so index 2 used below is the first one past the end.
             recorder.memberCount = 2;
             recorder.answerState = true;
             SimMemberPath dead;
             dead.Points.AddPoint(-480.0f, 221.0f, 0.0f);
             dead.Points.AddPoint(-352.0f, 221.0f, 0.0f);
             SimMemberPath living = dead;
             // The limit is exact: at 100 the member is dead and its path keeps the two points, at
             // 99 the path is rebuilt.
             recorder.state.DamageState = 100;
             SimUnitSystem::BuildMemberPath(0, unit, 1, dead, {-480.0f, 221.0f, 0.0f}, 0.0f, 0);
             recorder.state.DamageState = 99;
             SimUnitSystem::BuildMemberPath(0, unit, 1, living, {-480.0f, 221.0f, 0.0f}, 0.0f, 0);
             // The state still answers 99, so the index alone is the reason this path stays as it
             // was.
             SimMemberPath beyond = dead;
             SimUnitSystem::BuildMemberPath(0, unit, 2, beyond, {-480.0f, 221.0f, 0.0f}, 0.0f, 0);
             // 128 long: floor(128 / 3) = 42 samples, then the kept end point.
             return Text("%g %g %g end %g", dead.Points.GetCount(), living.Points.GetCount(), beyond.Points.GetCount(),
                         LastPoint(living.Points).x);
         },
         "2 43 2 end -352"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the units and their paths but keeps the layout and handlers from SetUp, which
        // the cases need. It runs first, so that the two Take calls also discard anything it
        // causes.
        SimUnitSystem::Shutdown();
        events.Take();
        recorder.Take();
        recorder.pointVisible = true;
        recorder.answerState = false;
        recorder.memberCount = 0;
        // Assigned in place, because the simulation still holds the address of this object.
        host = FakeHost{};
        EXPECT_EQ(c.run(), c.expected);
    }
}

// Across the seam of a wrapping map the control points run on past +W/2 and the positions the
// events carry come back in from -W/2 without a step backwards.
TEST_F(SimPathTest, APathAcrossTheSeamKeepsGoing)
{
    SimUnitSystem::SetMapLayout(HexLayout(1));
    Add(17, 4);
    // Plots 17, 18 and 19 lie at 480, 544 and 608. Plot 0 lies at -608 but is entered as -608 +
    // 1280 = 672, and plot 1 as 736, so x keeps rising.
    Move({18, 19, 0, 1});
    const Spline& points = First()->Members[0].Points;
    // Checked before Complete, whose subdivision would change the count.
    ASSERT_EQ(points.GetCount(), 5u);
    for (uint32_t i = 1; i < points.GetCount(); ++i)
        EXPECT_GT(points.GetPoints()[i].x, points.GetPoints()[i - 1].x) << "control point " << i;
    Complete();
    events.Take();
    float travelled = 0.0f;
    float last = SimUnitSystem::FindUnit(unit)->X;
    // Four plots at 2 seconds need 8 seconds. 200 ticks allow 20, and the cap stops the loop if
    // the path never ends.
    for (int tick = 0; tick < 200 && !SimUnitSystem::FindUnit(unit)->PathIds.empty(); ++tick)
    {
        SimUnitSystem::Update(0.1f);
        for (const PositionRecord& heard : events.Take())
        {
            float step = heard.m_fX - last;
            // A drop of more than half the map width is a crossing of the seam, not a step back.
            // From 638 to -639 is -1277, and adding 1280 gives the 3 units really travelled.
            if (step < -640.0f)
                step += 1280.0f; // back in from the far side
            EXPECT_GE(step, 0.0f);
            EXPECT_LT(step, 64.0f);
            EXPECT_GE(heard.m_fX, -640.0f);
            EXPECT_LE(heard.m_fX, 640.0f);
            travelled += step;
            last = heard.m_fX;
        }
    }
    EXPECT_NEAR(travelled, 4 * 64.0f, 0.01f);
    EXPECT_NEAR(SimUnitSystem::FindUnit(unit)->X, -544.0f, 0.01f) << "plot 1 of row 4";
}

// Member paths get their travel times from their lengths and start one after another.
TEST_F(SimPathTest, MemberPathsAreTimedByLengthMemberAndRow)
{
    SimPath path;
    // Makes four entries: the unit's own path at 0 and members 1 to 3.
    path.SetMemberCount(3);
    path.MemberDelay = 0.5f;
    path.RowDelay = 2.0f;
    for (uint32_t i = 0; i < 4; ++i)
        if (i != 2) // member 2 has no points: it takes no part
        {
            path.Members[i].Points.AddPoint(0.0f, 0.0f, 0.0f);
            path.Members[i].Points.AddPoint(64.0f * static_cast<float>(i + 1), 0.0f, 0.0f);
        }
    const int32_t rows[] = {0, 1, 0, 1};
    SimUnitSystem::NormalizeMemberPaths(path, 0.75f, rows, 0.25f);
    // Each 64 units of length take 0.75: lengths of 64, 128 and 256 give 0.75, 1.5 and 3.
    const float expectedTravel[] = {0.75f, 1.5f, 0.0f, 3.0f};
    // Negative elapsed time is a wait. Those that take part wait 0.25; row 1 adds 2.0, which makes
    // -2.25 for member 1, and member 3 adds one member delay of 0.5 to that, which makes -2.75.
    const float expectedElapsed[] = {-0.25f, -2.25f, 0.0f, -2.75f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(path.Members[i].TravelTime, expectedTravel[i]) << i;
        EXPECT_FLOAT_EQ(path.Members[i].Elapsed, expectedElapsed[i]) << i;
    }
    // A delayed member stays put until its start, then moves; its end heading is its own.
    path.Active = path.Visible = true;
    path.AccelTime = path.DecelTime = 0.01f;
    path.Members[3].FinalHeading = 1.25f;
    // Starts off the path, so a write during the wait would show.
    ZhqVector3 at = {7.0f, 7.0f, 7.0f};
    float heading = 0.0f, lean = 0.0f;
    // Elapsed goes from -2.75 to -1.75 here, to 0.25 with the next call, and with the last one
    // beyond the travel time of 3.
    EXPECT_FALSE(path.Advance(3, 1.0f, at, heading, lean));
    EXPECT_FLOAT_EQ(at.x, 7.0f) << "still waiting";
    EXPECT_FALSE(path.IsMemberMoving(3));
    EXPECT_FALSE(path.Advance(3, 2.0f, at, heading, lean));
    EXPECT_TRUE(path.IsMemberMoving(3));
    EXPECT_TRUE(path.Advance(3, 5.0f, at, heading, lean));
    EXPECT_FLOAT_EQ(at.x, 256.0f);
    EXPECT_FLOAT_EQ(heading, 1.25f);
    // Reporting it as done keeps a caller from waiting for a member that does not exist.
    EXPECT_TRUE(path.Advance(9, 1.0f, at, heading, lean)) << "a member beyond the list is done";
}

// Paths go back to the pool with their unit, and an id kept after its path went never finds
// the slot's next path: the next move then places the unit at once.
TEST_F(SimPathTest, PathsReturnToThePoolAndStaleIdsPlaceTheUnit)
{
    Add(2, 4);
    Move({3});
    const uint32_t stale = SimUnitSystem::FindUnit(unit)->PathIds.front();
    EXPECT_EQ(SimPathPool::InUseCount(), 1u);
    // Frees the path without telling the unit, which goes on listing an id that now names nothing.
    SimPathPool::Free(stale);
    EXPECT_EQ(SimPathPool::Get(stale), nullptr);
    // With the slot in use again, a lookup by slot alone would hand the unit a path that is not
    // its own.
    const uint32_t other = SimPathPool::Allocate(0);
    EXPECT_NE(other, stale) << "the reused slot has another id";
    EXPECT_EQ(SimPathPool::Get(stale), nullptr);
    events.Take();
    Move({4});
    const auto heard = events.Take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].m_bFlagA, 0) << "placed, not moving";
    EXPECT_FLOAT_EQ(SimUnitSystem::FindUnit(unit)->X, -352.0f);
    EXPECT_TRUE(SimUnitSystem::FindUnit(unit)->PathIds.empty());
    // No unit owns this path, so the test gives it back; the counts below would otherwise be one
    // too high.
    SimPathPool::Free(other);

    Move({3});
    Complete();
    Move({4}); // a started path: this move queues a second
    EXPECT_EQ(SimUnitSystem::FindUnit(unit)->PathIds.size(), 2u);
    EXPECT_EQ(SimPathPool::InUseCount(), 2u);
    SimUnitSystem::RemoveUnit(0, unit);
    EXPECT_EQ(SimPathPool::InUseCount(), 0u) << "the removed unit's paths are free";
    Add(2, 4);
    Move({3});
    Complete();
    SimUnitSystem::Shutdown();
    EXPECT_EQ(SimPathPool::InUseCount(), 0u);
}

// A move of 5,000 plots keeps 1,024 points and ends at the last kept one; layout values that
// are not numbers make no event carry one; unknown units change nothing.
TEST_F(SimPathTest, HostileMovesStayBounded)
{
    Add(2, 4);
    std::vector<ZhqVector3> far;
    // The points lie 2 apart, so none falls under the limit of 1.0 within which a point is
    // skipped.
    for (int32_t i = 1; i <= 5000; ++i)
        far.push_back({-480.0f + 2.0f * static_cast<float>(i), 221.7f, 0.0f});
    SimUnitSystem::MoveTo(0, unit, static_cast<uint32_t>(far.size()), far.data(), true, false);
    SimUnitSystem::MoveTo(0, unit, 1, &far.back(), true, false);
    ASSERT_EQ(First()->Members[0].Points.GetCount(), kSimMaxPendingPoints);
    const ZhqVector3 lastKept = LastPoint(First()->Members[0].Points);
    // The start takes one of the 1,024 places and leaves 1,023 for requested points. The last one
    // kept is far[1022], at -480 + 2 x 1023 = 1566.
    EXPECT_FLOAT_EQ(lastKept.x, far[kSimMaxPendingPoints - 2].x);
    // Out of sight it arrives in one step (a curve of two thousand points is slow to walk).
    recorder.pointVisible = false;
    // The path is full, so this move adds no point; it comes after the change of visibility and
    // before the start.
    SimUnitSystem::MoveTo(0, unit, 1, &far.back(), true, false);
    Complete();
    SimUnitSystem::Update(0.1f);
    EXPECT_TRUE(SimUnitSystem::FindUnit(unit)->PathIds.empty());
    // 1566 lies beyond the map edge at 640 and is not folded back, because this layout does not
    // wrap.
    EXPECT_NEAR(SimUnitSystem::FindUnit(unit)->X, lastKept.x, 0.01f);

    MapGridLayout broken = HexLayout(1);
    // One unit already stands on the map from the intact layout; the other is added under this
    // broken one.
    broken.AxisQ.x = std::numeric_limits<float>::quiet_NaN();
    broken.PlotSpacing = std::numeric_limits<float>::infinity();
    SimUnitSystem::SetMapLayout(broken);
    const uint64_t other = UnitKey(0, 6);
    SimUnitSystem::AddUnit(0, other, SimUnitSystem::MakePlotKey(3, 3), 0);
    SimUnitSystem::SetUnitVisible(0, other, true);
    events.Take();
    // Sends both units through animated moves, a start, a direct placement and a teleport, so the
    // bad layout meets each of these ways to a position.
    for (uint64_t key : {unit, other})
    {
        SimUnitSystem::MoveToPlot(0, key, SimUnitSystem::MakePlotKey(5, 3), true, false);
        SimUnitSystem::MoveToPlot(0, key, SimUnitSystem::MakePlotKey(6, 3), true, false);
        SimUnitSystem::StartPath(0, key, 0.0f, true, 0, 0);
        SimUnitSystem::MoveToPlot(0, key, SimUnitSystem::MakePlotKey(7, 3), false, false);
        SimUnitSystem::TeleportToPlot(0, key, SimUnitSystem::MakePlotKey(7, 3));
    }
    // 10 seconds in all, more than the 4 that two plots take at 2 seconds each.
    for (int tick = 0; tick < 20; ++tick)
        SimUnitSystem::Update(0.5f);
    for (const PositionRecord& heard : events.Take())
        EXPECT_TRUE(std::isfinite(heard.m_fX) && std::isfinite(heard.m_fY) && std::isfinite(heard.m_fZ));
    for (const SimUnit& u : SimUnitSystem::Units())
        EXPECT_TRUE(std::isfinite(u.X) && std::isfinite(u.Y) && std::isfinite(u.Z));

    const uint64_t unknown = UnitKey(3, 99);
    SimUnitSystem::MoveToPlot(0, unknown, 0, true, false);
    SimUnitSystem::StartPath(0, unknown, 0.0f, true, 0, 0);
    EXPECT_EQ(SimUnitSystem::FindUnit(unknown), nullptr);
    // Commands for an unknown key must not create a unit, so just unit and other remain.
    EXPECT_EQ(SimUnitSystem::UnitCount(), 2u);
}
} // namespace SimPathTests
