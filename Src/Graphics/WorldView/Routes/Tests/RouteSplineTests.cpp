/*
 * Checks the route spline in four tests: which samples survive thinning, what evaluation returns
 * at the ends and outside them, how capacity grows, and whether random splines agree with a Python
 * script. The first three tests use fixed inputs with expected values worked out by hand. The last
 * writes each spline's points together with the results computed here into a temporary JSON file,
 * then runs the script on it and reads its exit status and output. Two helpers build splines from
 * point lists and collect samples into a vector.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Routes/RouteSpline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace RouteSplineTests
{
using namespace WorldView;

// The buffer has one slot more than the n passed to Sample. The returned count then sets the
// vector's length, so callers see just what was produced and the -1 filler past it is cut off.
std::vector<float> SampleOf(const RouteSpline& spline, uint32_t n, float area = 0.25f, float cosine = 0.95f)
{
    std::vector<float> values(n + 1, -1.0f);
    values.resize(spline.Sample(values.data(), n, area, cosine));
    return values;
}

RouteSpline Through(std::initializer_list<RouteSplinePoint> points)
{
    RouteSpline spline;
    for (const RouteSplinePoint& point : points)
        spline.AddPoint(point.position, point.tangent);
    return spline;
}

TEST(RouteSpline, SamplesKeepOnlyBends)
{
    // Both tangents equal the chord (10, 0), so the Hermite curve is x = 10t at constant speed and
    // no inner sample bends.
    const RouteSpline straight = Through({{{0, 0}, {10, 0}}, {{10, 0}, {10, 0}}});
    // A V: in along +x, out along +y, with its corner at the middle point.
    const RouteSpline bend = Through({{{0, 0}, {1, 0}}, {{10, 0}, {0, 0}}, {{10, 10}, {0, 1}}});
    struct Row
    {
        const char* what;
        const RouteSpline* spline;
        uint32_t n;
        std::vector<float> values;
    };
    const Row rows[] = {
        {"n = 2", &bend, 2, {0.0f, 1.0f}},
        {"n below 2", &bend, 1, {}},
        {"a straight spline, n = 6", &straight, 6, {0.0f, 1.0f}},
        {"a straight spline, n = 40", &straight, 40, {0.0f, 1.0f}},
        // The corner at t = 0.5 falls between samples 2 and 3 of 5: the one before it stays,
        // and the one after, where the curve turns back to its chord.
        {"a sharp bend keeps the sample before it", &bend, 5, {0.0f, 0.4f, 0.6f, 1.0f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::vector<float> values = SampleOf(*row.spline, row.n);
        // ASSERT rather than EXPECT, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(values.size(), row.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], row.values[i], 1e-6f) << i;
    }
}

// Three points split 0 to 1 into two equal segments, so t = 0.5 lands on the middle point. Values
// outside the range clamp to the nearer end, and a NaN t gives the first point. The comparisons
// are exact, so the points must come back without rounding error.
TEST(RouteSpline, EvaluateAtTheEndsAndBeyond)
{
    const RouteSpline spline = Through({{{1, 2}, {3, 0}}, {{5, 5}, {0, 3}}, {{9, -1}, {1, 1}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        float t;
        ZhqVector2 at;
    };
    const Row rows[] = {{0.0f, {1, 2}},  {0.5f, {5, 5}},  {1.0f, {9, -1}},
                        {-3.0f, {1, 2}}, {7.0f, {9, -1}}, {nan, {1, 2}}};
    for (const Row& row : rows)
    {
        const ZhqVector2 at = spline.Evaluate(row.t);
        EXPECT_EQ(at.x, row.at.x) << row.t;
        EXPECT_EQ(at.y, row.at.y) << row.t;
    }
    EXPECT_EQ(RouteSpline().Evaluate(0.5f).x, 0.0f) << "no points";
    // Points of NaN still give ordered parameters from 0 to 1 within the room (the route
    // paths drop such a curve as degenerate).
    const RouteSpline broken = Through({{{nan, 0}, {0, 0}}, {{1, nan}, {0, 0}}});
    const std::vector<float> values = SampleOf(broken, 6);
    ASSERT_GE(values.size(), 2u);
    EXPECT_LE(values.size(), 6u);
    EXPECT_EQ(values.front(), 0.0f);
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

// With false, capacity becomes the larger of the request and twice the old capacity: 6 after 5
// gives 10. With true it becomes the request itself, so 11 after 10 gives 11, not 20.
TEST(RouteSpline, ReserveGrowsByTheRule)
{
    RouteSpline spline;
    spline.Reserve(5, false);
    EXPECT_EQ(spline.Capacity(), 5u) << "twice nothing is less";
    spline.Reserve(6, false);
    EXPECT_EQ(spline.Capacity(), 10u);
    spline.Reserve(11, true);
    EXPECT_EQ(spline.Capacity(), 11u);
    spline.Reserve(3, true);
    EXPECT_EQ(spline.Capacity(), 11u) << "never shrinks";
}

// 50 random splines against the Hermite curve and the sampling rule written again in python3.
TEST(RouteSpline, MatchesAnIndependentHermiteCurve)
{
    const std::string python = WorldViewTest::PythonWith("json");
    // An unusable Python fails the test instead of skipping it.
    ASSERT_FALSE(python.empty());
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    // A fixed seed makes runs repeatable. The top 24 bits of the state, divided by their maximum,
    // give a float from 0 to 1 with both ends possible.
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((seed >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
    };
    auto number = [](float v) {
        char text[32];
        // Nine significant digits are enough to restore a float exactly, so the script sees the
        // same values as the C++ code.
        std::snprintf(text, sizeof(text), "%.9g", v);
        return std::string(text);
    };
    std::string json = "[";
    for (int s = 0; s < 50; ++s)
    {
        RouteSpline spline;
        // Cycles through 2, 3, 4 and 5 points.
        const int count = 2 + s % 4;
        for (int i = 0; i < count; ++i)
            spline.AddPoint({next() * 20 - 10, next() * 20 - 10}, {next() * 20 - 10, next() * 20 - 10});
        json += s ? ",{" : "{";
        json += "\"points\":[";
        for (uint32_t i = 0; i < spline.Count(); ++i)
        {
            const RouteSplinePoint& p = spline.Points()[i];
            json += (i ? ",[[" : "[[") + number(p.position.x) + "," + number(p.position.y) + "],[" +
                    number(p.tangent.x) + "," + number(p.tangent.y) + "]]";
        }
        json += "],\"evaluated\":[";
        for (int k = 0; k <= 12; ++k)
        {
            // Eleven even steps from 0 to 1, then two random parameters.
            const float t = k < 11 ? static_cast<float>(k) / 10.0f : next();
            const ZhqVector2 at = spline.Evaluate(t);
            json += (k ? ",[" : "[") + number(t) + "," + number(at.x) + "," + number(at.y) + "]";
        }
        json += "],\"samples\":[";
        const uint32_t ns[] = {2, 3, 6, 9};
        for (size_t k = 0; k < std::size(ns); ++k)
        {
            // The third case, n = 6, uses SampleOf's default limits; the others draw an area from
            // 0 to 1 and a cosine from 0.9 to 1.
            const float area = k == 2 ? 0.25f : next();
            const float cosine = k == 2 ? 0.95f : 0.9f + next() * 0.1f;
            json += (k ? ",{" : "{") + std::string("\"n\":") + std::to_string(ns[k]) + ",\"area\":" + number(area) +
                    ",\"cosine\":" + number(cosine) + ",\"values\":[";
            const std::vector<float> values = SampleOf(spline, ns[k], area, cosine);
            for (size_t v = 0; v < values.size(); ++v)
                json += (v ? "," : "") + number(values[v]);
            json += "]}";
        }
        json += "]}";
    }
    json += "]";
    // A writable array, since mkstemp replaces the X characters in place with the name it created.
    char path[] = "/tmp/route_spline_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, json.data(), json.size()), static_cast<ssize_t>(json.size()));
    close(fd);
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + ROUTES_TEST_FIXTURES_DIR + "/route_spline_check.py " + path, status);
    // Removed before the checks below, so a mismatch leaves no file behind.
    unlink(path);
    EXPECT_EQ(status, 0) << output;
    // The count must follow the loop bound above. Checking it as well as the status shows that the
    // script really got through every spline.
    EXPECT_NE(output.find("matched 50 splines"), std::string::npos) << output;
}
} // namespace RouteSplineTests
