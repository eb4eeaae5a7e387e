/*
 * Covers the path from a wall's curve to the pieces that fill it: resampling into whole units, the
 * line intersection used for control points, and the choice of pieces by length. Most tests run
 * tables of rows through WallCurveMath or EraArtSet and name the row on failure. The last one runs
 * a separate dump program twice, compares its files byte for byte and has a Python script check
 * the numbers.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryArt.h"
#include "Graphics/WorldView/Landmarks/WallCurve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace WallCurveTests
{
using namespace WorldView;

// A straight chain of one segment along x.
std::vector<ZhqVector3> Straight(float length)
{
    // A segment takes a start, a middle and an end point, and the middle lies halfway so that the
    // line stays even.
    return {{0, 0, 0}, {length / 2, 0, 0}, {length, 0, 0}};
}

// The length is rounded to a whole number of units, at least one, and the result has two points
// per unit plus the starting point. A measured length of 10 with units of 2.5 gives 4 units, a
// fitted length of 10 and 9 points.
TEST(WallCurve, ResamplingFitsWholeUnits)
{
    struct Row
    {
        const char* name;
        std::vector<ZhqVector3> points;
        float unit;
        float fitted;
        size_t resampledPoints;
    };
    // The sampled length stops at t = 0.99, so a straight line counts 0.989 of its length.
    const Row rows[] = {
        {"2.4 units fit 2", Straight(2.4f / 0.989f), 1.0f, 2.0f, 5},
        {"under half a unit still gets one", Straight(0.3f), 1.0f, 1.0f, 3},
        {"2.6 units round up to 3", Straight(2.6f / 0.989f), 1.0f, 3.0f, 7},
        {"a unit of 2.5 world units", Straight(10.0f / 0.989f), 2.5f, 10.0f, 9},
        {"a single point is one unit at that point", {{4, 5, 6}}, 1.0f, 1.0f, 3},
    };
    for (const Row& row : rows)
    {
        ResampledWallCurve out;
        ASSERT_TRUE(WallCurveMath::Resample(row.points.data(), row.points.size(), row.unit, out)) << row.name;
        EXPECT_FLOAT_EQ(out.fittedLength, row.fitted) << row.name;
        EXPECT_EQ(out.points.size(), row.resampledPoints) << row.name;
    }
}

TEST(WallCurve, SharpBendsUseTheMiddlePointAsControl)
{
    // A right-angle corner in the middle of one unit: the tangent there is at 90 degrees to
    // one of the unit's ends, so the control point is the curve's own point at the corner.
    const std::vector<ZhqVector3> corner = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}};
    ResampledWallCurve out;
    // The corner curve is about 2 long, so a unit of 2 yields a single unit: start, control and
    // end, with the control at index 1.
    ASSERT_TRUE(WallCurveMath::Resample(corner.data(), corner.size(), 2.0f, out));
    ASSERT_EQ(out.points.size(), 3u);
    EXPECT_NEAR(out.points[1].x, 1.0f, 0.02f);
    EXPECT_NEAR(out.points[1].y, 0.0f, 0.02f);

    // A gentle arc keeps the averaged intersection: the control lies off the curve, outside it.
    const std::vector<ZhqVector3> arc = {{0, 0, 0}, {5, 1, 0}, {10, 0, 0}};
    // The same output object is used again; the size check below also shows that earlier points
    // are replaced, not added to.
    ASSERT_TRUE(WallCurveMath::Resample(arc.data(), arc.size(), 20.0f, out));
    ASSERT_EQ(out.points.size(), 3u);
    EXPECT_GT(out.points[1].y, WallCurveMath::Evaluate(arc, 0.5f).position.y + 0.1f);
}

// Each line is a point and a direction. Lines that never meet give the midpoint of their two
// points, so (0, 0) and (2, 0) give (1, 0). Vertical directions have rows of their own because
// their slope would divide by zero.
TEST(WallCurve, LineIntersectionCases)
{
    struct Row
    {
        const char* name;
        ZhqVector2 p1, d1, p2, d2, expected;
    };
    const Row rows[] = {
        {"crossing", {0, 0}, {1, 1}, {2, 0}, {-1, 1}, {1, 1}},
        {"parallel: the midpoint", {0, 0}, {1, 1}, {2, 0}, {1, 1}, {1, 0}},
        {"first vertical", {3, 0}, {0, 1}, {0, 1}, {1, 0}, {3, 1}},
        {"second vertical", {0, 2}, {1, 0}, {5, 0}, {0, -1}, {5, 2}},
        {"both vertical: the midpoint", {0, 0}, {0, 1}, {4, 2}, {0, 1}, {2, 1}},
    };
    for (const Row& row : rows)
    {
        const ZhqVector2 got = WallCurveMath::IntersectLines(row.p1, row.d1, row.p2, row.d2);
        EXPECT_NEAR(got.x, row.expected.x, 1e-5f) << row.name;
        EXPECT_NEAR(got.y, row.expected.y, 1e-5f) << row.name;
    }
}

// Input that cannot give a finite, bounded wall must be refused, with false returned and the
// output left empty. NaN needs rows of its own because every ordered comparison with it is false,
// so a plain test for zero or less lets it through.
TEST(WallCurve, HostileCurvesGiveClearResults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        std::vector<ZhqVector3> points;
        float unit;
    };
    const Row refused[] = {
        {"no points", {}, 1.0f},
        {"a NaN point", {{0, 0, 0}, {nan, 0, 0}, {2, 0, 0}}, 1.0f},
        {"an infinite point", {{0, 0, 0}, {1, 0, 0}, {inf, 0, 0}}, 1.0f},
        {"zero unit length", Straight(5.0f), 0.0f},
        {"negative unit length", Straight(5.0f), -1.0f},
        {"NaN unit length", Straight(5.0f), nan},
        {"more units than a wall may have", Straight(1e9f), 1.0f},
    };
    for (const Row& row : refused)
    {
        ResampledWallCurve out;
        // The output starts with one point, so finding it empty proves that a refusal clears old
        // results.
        out.points.push_back({});
        EXPECT_FALSE(WallCurveMath::Resample(row.points.data(), row.points.size(), row.unit, out)) << row.name;
        EXPECT_TRUE(out.points.empty()) << row.name;
    }

    // 10,000 points along a zigzag: sampled, not walked point by point.
    std::vector<ZhqVector3> many;
    // An odd number of points, 10001, makes 5000 complete segments.
    for (int i = 0; i < 10001; ++i)
        many.push_back({i * 0.01f, (i % 2) * 0.01f, 0.0f});
    const auto start = std::chrono::steady_clock::now();
    ResampledWallCurve out;
    EXPECT_TRUE(WallCurveMath::Resample(many.data(), many.size(), 1.0f, out));
    // Two points per unit plus the start is always odd.
    EXPECT_EQ(out.points.size() % 2, 1u);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
}

// Each pass goes from the longest piece to the shortest and takes each one at most once if it
// still fits, then passes repeat on what is left. For 3 and 2 over 7 units the first pass takes 3
// and 2, leaving 2, and the next skips 3 and takes 2. A shortest piece of no length would never
// use up the remainder, so such sets give nothing.
TEST(WallCurve, FillUsesEachSizeOncePerPassLongestFirst)
{
    DynGeoAsset assets[3];
    auto art = [&](std::vector<uint32_t> units, float unitLength) {
        EraArtSet set;
        set.unitLength = unitLength;
        for (size_t i = 0; i < units.size(); ++i)
        {
            // Pieces are stored from index 1, longest first. The assets only provide addresses,
            // and the array must outlive the sets that point to it.
            set.assets[i + 1] = &assets[i % 3];
            set.units[i + 1] = units[i];
        }
        set.pieceCount = static_cast<uint8_t>(units.size());
        return set;
    };
    struct Row
    {
        const char* name;
        std::vector<uint32_t> units;
        float unitLength;
        float length;
        std::vector<uint32_t> expected;
    };
    const Row rows[] = {
        {"3 and 2 over 7 units", {3, 2}, 1.0f, 7.001f, {3, 2, 2}},
        {"4, 2, 1 over 10 units", {4, 2, 1}, 1.0f, 10.001f, {4, 2, 1, 2, 1}},
        {"units of 2.5", {2, 1}, 2.5f, 10.001f, {2, 1, 1}},
        {"nothing fits", {3}, 1.0f, 2.0f, {}},
        {"zero unit length", {2, 1}, 0.0f, 10.0f, {}},
        {"negative unit length", {2, 1}, -1.0f, 10.0f, {}},
        {"a shortest piece of no units", {2, 0}, 1.0f, 10.0f, {}},
        {"no pieces", {}, 1.0f, 10.0f, {}},
    };
    for (const Row& row : rows)
    {
        std::vector<uint32_t> got;
        for (const WallPieceChoice& choice : art(row.units, row.unitLength).FillLength(row.length))
            got.push_back(choice.units);
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

// Two runs of the same program must write identical files, so any dependence on addresses, time or
// unset memory that reaches the output shows up as a difference.
TEST(WallCurve, TheFixtureCurvesDumpTheSameEachRunAndAgreeWithPython)
{
    const std::string python = WorldViewTest::PythonWith("json");
    ASSERT_FALSE(python.empty());
    const std::string folder = ::testing::TempDir() + "wall_runs_";
    std::string files, svgs, jsons;
    for (int run = 0; run < 2; ++run)
    {
        const std::string sub = folder + std::to_string(run);
        int status = 0;
        const std::string output =
            WorldViewTest::RunCapturingOutput("mkdir -p " + sub + " && " WALL_RUNS_DUMP " " + sub, status);
        ASSERT_EQ(status, 0) << output;
        // Each path is added with a space before it, so the list can be appended directly to a
        // command.
        jsons += " " + sub + "/wall_runs.json";
        svgs += " " + sub + "/wall_runs.svg";
    }
    int status = 0;
    // The JSON files are compared only if the SVG files match, and the status is 0 only if both
    // pairs do.
    std::string output = WorldViewTest::RunCapturingOutput("cmp" + svgs + " && cmp" + jsons, status);
    EXPECT_EQ(status, 0) << "the runs differ: " << output;
    // The search for a space starts at 1 to skip the leading one, which cuts the list down to the
    // first run's JSON path. One is enough, as the two files were just compared.
    output = WorldViewTest::RunCapturingOutput(
        python + " " LANDMARK_TESTS_DIR "/Fixtures/wall_runs_check.py" + jsons.substr(0, jsons.find(' ', 1)), status);
    EXPECT_EQ(status, 0) << output;
    // A zero exit status is not enough on its own; the script must also report that it compared
    // all four curves.
    EXPECT_NE(output.find("all agree (4 curves)"), std::string::npos) << output;
}
} // namespace WallCurveTests
