// The curved path of vehicles: the shortest turn-tangent-turn candidate, arcs in 20-degree
// steps, the run-out past the end, sampling by arc length, and an independent Python check of
// the printed curve's spacing and headings.
#include "App/Simulation/CombatPath.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace CombatPathTests
{
using namespace AppSimulation;

constexpr float kPi = 3.14159265358979f;

// Writes the points as one line of text, x and y only, so a whole curve can be compared with a
// single expected string. Heights are checked by a case of their own.
std::string Points(const CombatPath& path)
{
    std::string text;
    for (uint32_t i = 0; i < path.Points().GetCount(); ++i)
    {
        char point[64];
        const ZhqVector3& p = path.Points().GetPoints()[i];
        // Adding 0.0f turns a negative zero into a plain one; otherwise it would print as "-0" and
        // the comparison would fail on a correct point.
        std::snprintf(point, sizeof point, "%s(%.3g %.3g)", i ? " " : "", p.x + 0.0f, p.y + 0.0f);
        text += point;
    }
    return text;
}

// Each case reduces its result to one string, so a failure shows the full outcome beside the
// expected one. The lambdas run in the loop below, under the trace that names the case.
TEST(CombatPath, BuildsTheCurvesItShould)
{
    struct Case
    {
        const char* name;
        std::function<std::string()> run;
        const char* expected;
    };
    const Case cases[] = {
        {"straight ahead with radius 10: no arcs, the segment and the 5.0 run-out",
         [] {
             // The points reach x = 105 while the length stays at 100: the run-out is part of the
             // curve's points but not of its length.
             CombatPath path;
             path.BuildCurve({0, 0, 0}, {1, 0, 0}, {100, 0, 0}, {1, 0, 0}, 10.0f, true);
             char length[48];
             std::snprintf(length, sizeof length, " length %.2f run-out %g", path.Length(), path.Extension());
             return Points(path) + length;
         },
         "(0 0) (100 0) (105 0) length 100.00 run-out 5"},
        {"a quarter turn on the start circle: four arc points 18 degrees apart",
         [] {
             // The start circle has its centre at (0, 10). The quarter turn runs from -90 to 0
             // degrees around it; 90 / 20 rounds up to five steps of 18 degrees, hence four points
             // between the ends before the tangent point (10, 10).
             CombatPath path;
             path.BuildCurve({0, 0, 0}, {1, 0, 0}, {10, 30, 0}, {0, 1, 0}, 10.0f, true);
             std::string angles;
             for (uint32_t i = 1; i <= 4; ++i)
             {
                 const ZhqVector3& p = path.Points().GetPoints()[i];
                 char angle[16];
                 // The angle is taken around the circle's centre, so its y of 10 is subtracted
                 // first.
                 std::snprintf(angle, sizeof angle, "%s%.0f", i > 1 ? " " : "",
                               std::atan2(p.y - 10.0f, p.x) * 180.0f / kPi);
                 angles += angle;
             }
             return angles + " then " + Points(path).substr(Points(path).rfind("(10 10)"));
         },
         "-72 -54 -36 -18 then (10 10) (10 30) (10 35)"},
        {"an end behind within 2r: no crossing tangent, and the curve runs forward first",
         [] {
             // The two centres, (0, 10) and (-10, 10), are 10 apart. A tangent crossing between
             // circles of radius 10 needs at least 20, and -1 reports that there is none.
             const float inner = CombatPath::TangentLength({0, 10, 0}, 0.0f, true, {-10, 10, 0}, kPi, false, 10.0f);
             CombatPath path;
             path.BuildCurve({0, 0, 0}, {1, 0, 0}, {-10, 0, 0}, {-1, 0, 0}, 10.0f, true);
             char text[64];
             std::snprintf(text, sizeof text, "inner %g forward %d", inner, path.Points().GetPoints()[1].x > 0.0f);
             return std::string(text);
         },
         "inner -1 forward 1"},
        {"finished 0.005 before the end, the run-out not counted",
         [] {
             CombatPath path;
             path.BuildCurve({0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {1, 0, 0}, 10.0f, true);
             ZhqVector3 at, direction;
             // Advance adds to the distance already travelled. 49.99 is not finished, 49.996 is,
             // and the further 100 units stop at 50 instead of entering the run-out.
             const bool early = path.Advance(path.Length() - 0.01f, at, direction);
             const bool late = path.Advance(0.006f, at, direction);
             const bool beyond = path.Advance(100.0f, at, direction);
             char text[96];
             std::snprintf(text, sizeof text, "%d %d %d travelled %.2f dir %.2f", early, late, beyond, path.Travelled(),
                           direction.x);
             return std::string(text);
         },
         "0 1 1 travelled 50.00 dir 1.00"},
        {"one point: length 0 and finished at once; fewer than two polyline points build nothing",
         [] {
             CombatPath path;
             path.AddPoint({3, 4, 0});
             CombatPath none;
             const ZhqVector3 single[] = {{1, 1, 0}};
             none.BuildFromPolyline(single, {0, 0, 0}, {1, 0, 0}, 5.0f);
             char text[64];
             std::snprintf(text, sizeof text, "%g %d points %u", path.Length(), path.IsFinished(),
                           none.Points().GetCount());
             return std::string(text);
         },
         "0 1 points 0"},
        {"straight west, the heading once +pi and once -pi: the segment, not a loop",
         [] {
             CombatPath path;
             // The y of -0.0f makes atan2 return -pi where +0 gives +pi, though both mean west.
             // Taken as a difference of 2 pi, that would add a full circle of radius 12, about
             // 75.4 units, to the length of 20.
             path.BuildCurve({0, 0, 0}, {-1, -0.0f, 0}, {-20, 0, 0}, {-1, -0.0f, 0}, 12.0f, true);
             char text[32];
             std::snprintf(text, sizeof text, "length %.2f", path.Length());
             return std::string(text);
         },
         "length 20.00"},
        {"heights run evenly from the start's to the end's",
         [] {
             CombatPath path;
             path.BuildCurve({0, 0, 0}, {1, 0, 0}, {100, 0, 10}, {1, 0, 0}, 10.0f, true);
             char text[48];
             std::snprintf(text, sizeof text, "%g %g", path.Points().GetPoints()[0].z, path.Points().GetPoints()[1].z);
             return std::string(text);
         },
         "0 10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

// A vehicle turning onto a polyline: the printed curve, at forty even distances, is checked by
// an independent script for even spacing and a heading without jumps.
TEST(CombatPath, APolylineCurveIsEvenlySpacedAndTurnsSmoothly)
{
    // The start heading is +x while the first segment leaves at 45 degrees, so the vehicle has to
    // turn at once; the two inner corners turn it by 45 degrees each.
    const ZhqVector3 polyline[] = {{0, 0, 0}, {40, 40, 0}, {80, 40, 0}, {120, 0, 0}};
    CombatPath path;
    path.BuildFromPolyline(polyline, {0, 0, 0}, {1, 0, 0}, 12.0f);
    // Fatal, because the samples of an empty or collapsed path would say nothing about spacing.
    ASSERT_GT(path.Length(), 100.0f);
    const std::string written = ::testing::TempDir() + "combat_path.csv";
    {
        // The inner scope closes the stream, so the whole file is on disk before the script reads
        // it.
        std::ofstream out(written);
        out << "# distance,x,y\n";
        // Both ends are included: 41 points with forty equal gaps between them.
        for (int32_t k = 0; k <= 40; ++k)
        {
            const float d = path.Length() * static_cast<float>(k) / 40.0f;
            const ZhqVector3 at = path.PositionAt(d);
            char line[96];
            std::snprintf(line, sizeof line, "%.4f,%.5f,%.5f\n", d, at.x, at.y);
            out << line;
        }
    }
    const std::string python = WorldViewTest::PythonWith("csv");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    int status = 0;
    // The script's exit status is the verdict, and its output is printed if that is not 0. The
    // quotes keep paths with spaces in one piece.
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " '" + APP_SIMULATION_FIXTURES_DIR + "/combat_path_check.py' '" + written + "'", status);
    EXPECT_EQ(status, 0) << output;
}
} // namespace CombatPathTests
