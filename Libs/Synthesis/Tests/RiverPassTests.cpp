// River beds: cells blended toward the bed along curves through the river lines, measured in
// half-widths, with the profile class choosing the profiles and the river material.
#include "PassRunFixture.h"
#include "PythonCheck.h"

#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/QuadraticNearest.h"
#include "Synthesis/Passes/RiverPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include <unistd.h>

namespace RiverPassTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;
using SynthesisTest::HeightPass;
using SynthesisTest::LinesGraph;

constexpr uint32_t kLand = 0x1000000;
constexpr uint32_t kRiver = 20;

// Channels as the terrain context gives them: 0 half-width, 1 bed height, 3 profile class.
constexpr uint32_t kHalfWidth = 0, kBed = 1, kClass = 3;

// Every profile falls from 1 on the centre line to 0 at one half-width.
const float kFall[2] = {1.0f, 0.0f};
const RiverProfile kProfiles[3] = {
    {FLT_MAX, 0, CurveTable{kFall, 2}}, {0.0f, 1, CurveTable{kFall, 2}}, {0.0f, 0, CurveTable{kFall, 2}}};

// Heights 0 to 65,535 in steps of 1 (stored by truncation), all 10.
struct RiverRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    HeightPass base{[](int32_t, int32_t) { return 10u; }};
    HeightCapturePass heights;
    RiverPass pass;
    RiverRun() : PassRun({192, 128}, 12, 10, 32.0f)
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        settings.minApron = {64, 64};
        settings.tileSize = {128, 128};
        fill.value = kLand;
        pass.idMask1 = 0x7000000;
        pass.idMask2 = 0xFFFFFFFFu;
        pass.riverId = kRiver;
        pass.channels[0] = kHalfWidth;
        pass.channels[1] = kBed;
        pass.channels[2] = kClass;
        pass.graphIdA = 12;
        pass.graphIdB = 13;
        pass.chainIndexId = 14;
        pass.profileCount = 3;
        pass.profiles = kProfiles;
    }
    bool Run(const LinesGraph& b, const LinesGraph& a, int32_t threads = 4)
    {
        structures.push_back(a.Slot(12));
        structures.push_back(b.Slot(13));
        return Go({&fill, &base, &pass, &heights}, threads);
    }
};

// A river along world y = `y` from x = 16 to 176 with points 16 apart.
std::vector<Float2> Straight(float y, int points = 11)
{
    std::vector<Float2> line;
    for (int i = 0; i < points; ++i)
        line.push_back({16.0f + 16.0f * static_cast<float>(i), y});
    return line;
}

void SetRiver(LinesGraph& g, uint32_t first, uint32_t end, float halfWidth, float bed, float profileClass)
{
    g.Set(kHalfWidth, first, end, halfWidth);
    g.Set(kBed, first, end, bed);
    g.Set(kClass, first, end, profileClass);
}

TEST(RiverPassTest, ProfileClassesShapeTheBedAndChooseTheMaterial)
{
    const uint8_t one = 1;
    const struct
    {
        float profileClass;
        bool noise; // edge noise of 1 half-width
        int32_t y;  // the river runs along y = 64, half-width 8
        float height;
        uint32_t id;
    } cases[] = {
        {0.0f, false, 64, 0, kLand},  // centre: sample 0 of profile 0, which never paints
        {0.0f, false, 68, 5, kLand},  // half a half-width out
        {0.0f, false, 76, 10, kLand}, // beyond one half-width: kept
        {1.5f, false, 64, 0, kRiver}, // between profiles 1 and 2 on the centre line: river
        {1.5f, false, 68, 5, kRiver}, {2.0f, false, 64, 0, kRiver},
        {7.0f, false, 68, 5, kRiver}, // clamped to the last profile
        {-3.0f, false, 64, 0, kLand}, // clamped to the first
        {1.0f, true, 68, 10, kLand},  // noisy: 0.5 + 1 half-widths is beyond the river
        {2.0f, true, 68, 5, kRiver},  // plain: the noise does not count
    };
    for (const auto& c : cases)
    {
        LinesGraph b({Straight(64)}, 4), a({}, 4);
        SetRiver(b, 0, 11, 8.0f, 0.0f, c.profileClass);
        RiverRun run;
        if (c.noise)
            run.pass.edgeNoise = ImageView{&one, 0.0f, 1.0f, 1, 1, 1};
        ASSERT_TRUE(run.Run(b, a));
        EXPECT_EQ(run.heights.At(64, c.y), c.height) << "class " << c.profileClass << " row " << c.y;
        EXPECT_EQ(run.capture.At(64, c.y), c.id) << "class " << c.profileClass << " row " << c.y;
    }
}

TEST(RiverPassTest, RiversApplyInOrderAndShortRunsFormNoCurve)
{
    {
        // Graph 13's river (bed 0, y = 60) first, then graph 12's (bed 100, y = 68): a cell
        // half a half-width from both goes to 5, then to 52.5.
        LinesGraph b({Straight(60)}, 4), a({Straight(68)}, 4);
        SetRiver(b, 0, 11, 8.0f, 0.0f, 2.0f);
        SetRiver(a, 0, 11, 8.0f, 100.0f, 2.0f);
        RiverRun run;
        ASSERT_TRUE(run.Run(b, a));
        EXPECT_EQ(run.heights.At(64, 64), 52.0f);
        EXPECT_EQ(run.capture.At(64, 64), kRiver);
    }
    {
        // Two points make no curve.
        LinesGraph b({Straight(64, 2)}, 4), a({}, 4);
        SetRiver(b, 0, 2, 8.0f, 0.0f, 2.0f);
        RiverRun run;
        ASSERT_TRUE(run.Run(b, a));
        EXPECT_EQ(run.heights.At(24, 64), 10.0f);
        EXPECT_EQ(run.capture.At(24, 64), kLand);
    }
}

TEST(RiverPassTest, HostileRiversChangeNothingTheyCannotReach)
{
    const struct
    {
        int points;
        float halfWidth;
        int32_t profileCount;
        bool bothGraphs;
    } cases[] = {
        {0, 8.0f, 3, true},   {1, 8.0f, 3, true}, {2, 8.0f, 3, true},   // runs of 0 to 2 points
        {11, 0.0f, 3, true},  {11, NAN, 3, true}, {11, -4.0f, 3, true}, // no width
        {11, 8.0f, 0, true},                                            // no profiles: inert
        {11, 8.0f, 3, false},                                           // one graph missing: inert
    };
    for (const auto& c : cases)
    {
        LinesGraph b({Straight(64, c.points)}, 4), a({}, 4);
        SetRiver(b, 0, 11, c.halfWidth, 0.0f, 2.0f);
        RiverRun run;
        run.pass.profileCount = c.profileCount;
        if (!c.bothGraphs)
            run.pass.graphIdA = 99;
        ASSERT_TRUE(run.Run(b, a));
        for (int32_t y = 56; y <= 72; y += 4)
        {
            EXPECT_EQ(run.heights.At(64, y), 10.0f) << c.points << " " << c.halfWidth << " " << y;
            EXPECT_EQ(run.capture.At(64, y), kLand) << c.points << " " << c.halfWidth << " " << y;
        }
    }
}

TEST(RiverPassTest, FortyRiversMeetingAtOneHexBlendInOrderWithoutHarm)
{
    // Forty rivers radiating from one point; the point ends under all of them at their beds.
    std::vector<std::vector<Float2>> lines;
    for (int i = 0; i < 40; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / 40.0f;
        std::vector<Float2> line;
        for (int k = 0; k < 4; ++k)
            line.push_back({96.0f + std::cos(angle) * 12.0f * static_cast<float>(k),
                            64.0f + std::sin(angle) * 12.0f * static_cast<float>(k)});
        lines.push_back(line);
    }
    LinesGraph b(lines, 4), a({}, 4);
    SetRiver(b, 0, 160, 6.0f, 2.0f, 2.0f);
    RiverRun run;
    ASSERT_TRUE(run.Run(b, a));
    // (96, 72) lies on the river going up the y axis: it goes to the bed, and the rivers after
    // it keep it there; a far corner is kept.
    EXPECT_EQ(run.heights.At(96, 72), 2.0f);
    EXPECT_EQ(run.capture.At(96, 72), kRiver);
    EXPECT_EQ(run.heights.At(8, 8), 10.0f);
}

TEST(RiverPassTest, OneThreadAndEightGiveTheSameGround)
{
    std::vector<std::vector<float>> heights;
    std::vector<std::vector<uint32_t>> ids;
    for (const int32_t threads : {1, 8})
    {
        // Winding rivers of several widths and classes, over every tile of the grid.
        std::vector<std::vector<Float2>> lines;
        for (int k = 0; k < 3; ++k)
        {
            std::vector<Float2> line;
            for (int i = 0; i < 16; ++i)
                line.push_back(
                    {4.0f + 12.0f * static_cast<float>(i),
                     24.0f + 36.0f * static_cast<float>(k) + 10.0f * std::sin(0.7f * static_cast<float>(i + k))});
            lines.push_back(line);
        }
        LinesGraph b(lines, 4), a({}, 4);
        SetRiver(b, 0, 16, 5.0f, 1.0f, 0.5f);
        SetRiver(b, 16, 32, 9.0f, 3.0f, 1.5f);
        SetRiver(b, 32, 48, 3.0f, 0.0f, 2.0f);
        RiverRun run;
        const uint8_t noise[4] = {0, 3, 1, 2};
        run.pass.edgeNoise = ImageView{noise, -0.1f, 0.1f, 2, 2, 2};
        ASSERT_TRUE(run.Run(b, a, threads));
        heights.push_back(run.heights.heights);
        ids.push_back(run.capture.words);
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(std::count(ids[0].begin(), ids[0].end(), kRiver), 0);
}

TEST(RiverPassTest, NearestPointsOnCurvesAgreeWithDenseSampling)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    const std::string path = "/tmp/quadratic_nearest_" + std::to_string(::getpid()) + ".txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(file);
    for (int i = 0; i < 1000; ++i)
    {
        float v[8];
        for (float& x : v)
            x = coordinate(random);
        if (i % 4 == 0)
        {
            // Nearly straight curves, where the cubic's leading coefficient vanishes.
            v[2] = 0.5f * (v[0] + v[4]) + 1e-4f * v[2];
            v[3] = 0.5f * (v[1] + v[5]);
        }
        const CurvePoint near = NearestOnQuadratic(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        std::fprintf(file, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                     v[7], std::sqrt(static_cast<double>(near.distanceSquared)));
    }
    std::fclose(file);
    std::string output;
    EXPECT_EQ(SynthesisTest::RunPythonCheck("quadratic_nearest.py", path, output), 0) << output;
    std::remove(path.c_str());
}

TEST(RiverPassTest, CubicRootsAreFoundInTheUnitIntervalOnly)
{
    const struct
    {
        double a, b, c, d;
        std::vector<double> roots;
    } cases[] = {
        {1, -1.5, 0.66, -0.08, {0.2, 0.5, 0.8}}, // (s - .2)(s - .5)(s - .8)
        {1, -0.1, -0.16, -0.02, {0.5}},          // a double root outside at -0.2
        {0, 1, -1, 0.21, {0.3, 0.7}},            // quadratic
        {0, 0, 2, -1, {0.5}},                    // linear
        {1, 0, 1, 5, {}},                        // its one real root lies outside
        {NAN, 1, 1, 1, {}},
        {0, 0, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        double roots[3];
        const uint32_t count = CubicRootsInUnit(c.a, c.b, c.c, c.d, roots);
        std::vector<double> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found.size(), c.roots.size()) << c.a << " " << c.b << " " << c.c << " " << c.d;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], c.roots[i], 1e-9);
    }
}
} // namespace RiverPassTests
