#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"

#include "Synthesis/HexKernel.h"
#include "Synthesis/HexSampling.h"
#include "Types/Math/Hex.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace FOWVisibilityGridTests
{
namespace
{
uint64_t Key(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(y)) << 32) | uint32_t(x);
}

// A grid whose world positions are axial hex coordinates already.
FOWVisibilityGrid Grid(int32_t width, int32_t height, int32_t wrapMode)
{
    FOWVisibilityGrid grid;
    grid.Create(width, height, wrapMode, ZhqMatrixRow::Identity());
    return grid;
}
} // namespace

TEST(FOWVisibilityGrid, DominantStateAndTheNoisyEdge)
{
    struct Case
    {
        float hidden, revealed, visible;
        uint8_t expected;
    };
    const Case cases[] = {
        {0.2f, 0.4f, 0.4f, 2},                        // visible equals revealed, revealed beats hidden
        {0.2f, 0.5f, 0.3f, 1}, {0.5f, 0.5f, 0.0f, 0}, // hidden against revealed: hidden
        {0.5f, 0.0f, 0.5f, 2},                        // hidden against visible: visible
        {0.6f, 0.0f, 0.4f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FOWVisibilityGrid::Dominant(c.hidden, c.revealed, c.visible), c.expected)
            << c.hidden << " " << c.revealed << " " << c.visible;

    // Texel 255 puts the threshold at 0: any visible weight from 0.01 on counts whole.
    EXPECT_FLOAT_EQ(FOWVisibilityGrid::ShapeVisible(0.5f, 255), 0.5f);
    // Texel 0 puts it at 1: half a visible weight is no weight.
    EXPECT_EQ(FOWVisibilityGrid::ShapeVisible(0.5f, 0), 0.0f);
    // At the threshold itself, half the smooth step.
    EXPECT_NEAR(FOWVisibilityGrid::ShapeVisible(0.6f, 102), 0.6f * 0.5f, 1e-3f);
}

TEST(FOWVisibilityGrid, NoiseCoordinatesWrapAndRoundUpToTexelZero)
{
    FOWVisibilityGrid grid = Grid(4, 4, 0);
    std::vector<uint8_t> image(300 * 260, 7);
    ASSERT_TRUE(grid.LoadNoiseImage(image.data(), 300, 260, 1.0f));
    struct Case
    {
        float x, y;
        uint32_t index;
    };
    const Case cases[] = {
        {0.999f, 0.0f, 0}, // 255.74 rounds to 256: texel 0
        {0.5f, 0.25f, 128 + 64 * 256},
        {-0.25f, 0.0f, 192}, // negative positions wrap
        {std::numeric_limits<float>::infinity(), 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.NoiseIndex(c.x, c.y), c.index) << c.x << "," << c.y;

    // A smaller image is refused and the noise kept.
    std::vector<uint8_t> small(255 * 256, 9);
    EXPECT_FALSE(grid.LoadNoiseImage(small.data(), 255, 256, 2.0f));
    EXPECT_FALSE(grid.LoadNoiseImage(nullptr, 256, 256, 2.0f));
    EXPECT_EQ(grid.GetNoise()[0], 7);
    EXPECT_EQ(grid.GetNoiseScale(), 1.0f);

    // The built-in fill stays in bytes and is not flat.
    grid.LoadNoise(0.5f);
    EXPECT_EQ(grid.GetFlags() & FOWVisibilityGrid::kFlagNoiseLoaded, FOWVisibilityGrid::kFlagNoiseLoaded);
    uint8_t low = 255, high = 0;
    for (uint32_t i = 0; i < 256 * 256; ++i)
    {
        low = std::min(low, grid.GetNoise()[i]);
        high = std::max(high, grid.GetNoise()[i]);
    }
    EXPECT_LT(low, high);
    grid.Reset();
    EXPECT_EQ(grid.GetFlags() & FOWVisibilityGrid::kFlagNoiseLoaded, 0);
}

TEST(FOWVisibilityGrid, ColumnsWrapOnlyOnWrappingGridsAndBadInputIsHidden)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int32_t wrapMode;
        int32_t column;   // written
        int32_t readBack; // where it lands, -1 nowhere
    };
    const Case cases[] = {{"wrapping, column -1", 1, -1, 5},
                          {"wrapping, one width past", 1, 6, 0},
                          {"fixed, column -1", 0, -1, -1},
                          {"wrap mode 2 does not wrap", 2, -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FOWVisibilityGrid grid = Grid(6, 4, c.wrapMode);
        grid.SetPlotState(2, Key(c.column, 2));
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(grid.GetPlotState(x, 2), x == c.readBack ? 2 : 0) << x;
        // Reading the position of that column through the same rules.
        grid.SetAll(2);
        EXPECT_EQ(grid.GetStateAtPosition(float(c.column) - 1.0f, 2.0f), c.readBack >= 0 ? 2 : 0);
        EXPECT_EQ(grid.GetPlotState(-1, 2), 0) << "no wrap for plot reads";
    }

    FOWVisibilityGrid grid = Grid(6, 4, 1);
    grid.SetAll(2);
    for (float bad : {nan, std::numeric_limits<float>::infinity(), 3.0e38f})
    {
        EXPECT_EQ(grid.GetStateAtPosition(bad, 1.0f), 0);
        EXPECT_EQ(grid.ClassifyPosition(1.0f, bad), 0);
    }
    EXPECT_EQ(grid.ClassifyPosition(2.0f, 2.0f), 2);
    grid.SetPlotState(1, Key(3, 99)); // outside: nothing
    grid.SetPlotState(1, Key(3, -1));

    // A 1 x 1 map; a 10,000 x 10,000 request gives no cells; reads of an empty grid are hidden.
    FOWVisibilityGrid one = Grid(1, 1, 1);
    one.SetAll(2);
    EXPECT_EQ(one.GetStateAtPosition(0.2f, 0.1f), 2);
    EXPECT_EQ(one.ClassifyPosition(0.0f, 0.0f), 2); // the centre: its own weight whole
    FOWVisibilityGrid huge = Grid(10000, 10000, 0);
    EXPECT_EQ(huge.GetWidth(), 0);
    EXPECT_EQ(huge.ClassifyPosition(1.0f, 1.0f), 0);
    huge.SetPlotState(2, Key(0, 0));
    one.Destroy();
    EXPECT_EQ(one.GetWidth(), 0);
    EXPECT_EQ(one.GetStateAtPosition(0.0f, 0.0f), 0);
}

TEST(FOWVisibilityGrid, ClassifyFollowsTheBlendedNeighbours)
{
    // Left half visible, right half hidden, noise texel 128 (threshold about 0.5).
    FOWVisibilityGrid grid = Grid(8, 8, 0);
    std::vector<uint8_t> image(256 * 256, 128);
    ASSERT_TRUE(grid.LoadNoiseImage(image.data(), 256, 256, 1.0f));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 4; ++x)
            grid.SetPlotState(2, Key(x, y));
    // Hex centres: their own state. Column x of axial (q, r) is q + (r >> 1).
    EXPECT_EQ(grid.ClassifyPosition(1.0f - 2.0f, 4.0f), 2); // q = -1, r = 4: column 1
    EXPECT_EQ(grid.ClassifyPosition(6.0f - 2.0f + 1.0f, 4.0f), 0);
    // Revealed beats hidden where nothing is visible.
    grid.SetPlotState(1, Key(6, 4));
    EXPECT_EQ(grid.ClassifyPosition(6.0f - 2.0f, 4.0f), 1);
}
// The grid's hex rounding names the hex the cube rounding does, and the rhombus table's
// corner and sector are that hex and the blend's sector of the point: at the ties of every
// rhombus (twelfths and the lines' own points), near the lines, far from the origin and past
// the rhombus range, and over a spread of positions.
TEST(FOWVisibilityGrid, HexRoundingAgreesWithTheCubeRounding)
{
    uint32_t mismatches = 0, checked = 0, inRhombus = 0;
    auto check = [&](float hx, float hy) {
        int32_t q = 0, r = 0;
        ASSERT_TRUE(FOWVisibilityGrid::RoundToHex(hx, hy, q, r)) << hx << "," << hy;
        const Synthesis::HexCoord expected = Synthesis::RoundHex(hx, hy, -hx - hy);
        ++checked;
        if (q != expected.q || r != expected.r)
        {
            ++mismatches;
            ADD_FAILURE() << hx << "," << hy << " gives " << q << "," << r << " not " << expected.q << ","
                          << expected.r;
        }
        FOWVisibilityGrid::RhombusPoint point;
        if (!FOWVisibilityGrid::InRhombus(hx, hy, point))
            return;
        ++inRhombus;
        const int32_t cornerQ = point.a + int32_t(point.corner & 1), cornerR = point.b + int32_t(point.corner >> 1);
        const float fracQ = hx - float(expected.q), fracR = hy - float(expected.r);
        const auto sector = uint32_t(Synthesis::Detail::HexSectorOf(fracQ, fracR));
        if (cornerQ != expected.q || cornerR != expected.r || point.sector != sector)
        {
            ++mismatches;
            ADD_FAILURE() << hx << "," << hy << ": corner " << point.corner << " sector " << point.sector << ", not "
                          << expected.q - point.a << "," << expected.r - point.b << " sector " << sector;
        }
    };
    for (const float originX : {0.0f, -1.0f, 7.0f, -53.0f, 4000.0f, -4095.0f, 4096.0f, 70000.0f})
        for (const float originY : {0.0f, -1.0f, 12.0f, -4000.0f, 4095.0f})
        {
            for (int i = 0; i <= 24; ++i)
                for (int j = 0; j <= 24; ++j)
                    check(originX + float(i) / 24.0f, originY + float(j) / 24.0f);
            // Just either side of each line of the rhombus and of its edges.
            for (const float step : {1.0f / 64.0f, 1.0f / 200.0f, 1.0f / 4096.0f, 1.0f / 65536.0f})
                for (const float base : {0.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f})
                    for (const float side : {-step, step})
                        for (int k = 0; k <= 12; ++k)
                        {
                            check(originX + base + side, originY + float(k) / 12.0f);
                            check(originX + float(k) / 12.0f, originY + base + side);
                        }
        }
    uint32_t seed = 99;
    auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    for (int i = 0; i < 20000; ++i)
        check((next() - 0.5f) * 200.0f, (next() - 0.5f) * 200.0f);
    EXPECT_EQ(mismatches, 0u) << "of " << checked;
    EXPECT_GT(inRhombus, checked / 2) << "most points are clear of the lines";

    int32_t q = 0, r = 0;
    EXPECT_FALSE(FOWVisibilityGrid::RoundToHex(std::numeric_limits<float>::quiet_NaN(), 0.0f, q, r));
    EXPECT_FALSE(FOWVisibilityGrid::RoundToHex(0.0f, 2.0e9f, q, r));
}

// The shortcut for areas of one state answers as the blend would, after single plot writes,
// rewrites and whole-map sets, on wrapping and fixed maps, with states past 2 mixed in, for
// positions inside, on the edge of and outside the map.
TEST(FOWVisibilityGrid, ClassifyAgreesWithTheBlendEverywhere)
{
    struct Case
    {
        int32_t width, height, wrapMode;
    };
    for (const Case& c : {Case{9, 7, 0}, Case{9, 7, 1}, Case{2, 3, 1}, Case{1, 1, 1}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " wrap " +
                     std::to_string(c.wrapMode));
        FOWVisibilityGrid grid = Grid(c.width, c.height, c.wrapMode);
        grid.LoadNoise(0.25f);
        uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
        auto expectAgreement = [&](const char* after) {
            SCOPED_TRACE(after);
            uint32_t mismatches = 0;
            for (float y = -3.0f; y <= float(c.height) + 3.0f; y += 0.13f)
                for (float x = -3.0f - float(c.height); x <= float(c.width) + 3.0f; x += 0.13f)
                    mismatches += grid.ClassifyPosition(x, y) != grid.ClassifyPositionBlended(x, y);
            // Exact twelfths: hex edges, corners and rhombus edges.
            for (int j = -36; j <= 12 * (c.height + 3); ++j)
                for (int i = -12 * (3 + c.height); i <= 12 * (c.width + 3); i += 5)
                {
                    const float x = float(i) / 12.0f, y = float(j) / 12.0f;
                    mismatches += grid.ClassifyPosition(x, y) != grid.ClassifyPositionBlended(x, y);
                }
            EXPECT_EQ(mismatches, 0u);
        };
        expectAgreement("create");
        // Blocks of one state (the shortcut's ground), a few odd plots, one value past 2.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                grid.SetPlotState(uint8_t((x / 3 + y / 3) % 3), Key(x, y));
        for (int i = 0; i < 6; ++i)
            grid.SetPlotState(uint8_t(next() % 3),
                              Key(int32_t(next() % uint32_t(c.width)), int32_t(next() % uint32_t(c.height))));
        grid.SetPlotState(7, Key(c.width / 2, c.height / 2));
        expectAgreement("plot writes");
        grid.SetPlotState(uint8_t((c.width / 2 / 3 + c.height / 2 / 3) % 3), Key(c.width / 2, c.height / 2));
        grid.SetPlotState(1, Key(-1, 0)); // past the left edge: wraps or is ignored
        expectAgreement("rewrites");
        for (uint8_t state : {uint8_t(2), uint8_t(1), uint8_t(0), uint8_t(200)})
        {
            grid.SetAll(state);
            expectAgreement("set all");
        }
        grid.SetAll(2);
        grid.SetPlotState(0, Key(0, 0));
        expectAgreement("one hidden plot in the visible map");
        // Single writes into an area of one state change the answers all round the plot.
        grid.SetAll(2);
        grid.SetPlotState(0, Key(c.width / 2, c.height / 2));
        expectAgreement("one hidden plot in the middle");
        grid.SetPlotState(1, Key(c.width / 2 + 1, c.height / 2));
        grid.SetPlotState(2, Key(c.width / 2, c.height / 2));
        expectAgreement("a revealed plot beside a visible one in the middle");
        // Noise that leaves no partial visible weight: any weight of the revealed plot decides,
        // so every answer that plot reaches must have seen the write.
        std::vector<uint8_t> flat(256 * 256, 0);
        ASSERT_TRUE(grid.LoadNoiseImage(flat.data(), 256, 256, 1.0f));
        grid.SetAll(2);
        grid.SetPlotState(1, Key(c.width / 2, c.height / 2));
        expectAgreement("a revealed plot in a visible map, no partial visible weight");
    }
}

// The hex kernel's bounds that the table of settled answers rests on: along either axis of hex
// coordinates it changes by at most kKernelSlope per unit, and a point's four blended weights
// sum to 1.
TEST(FOWVisibilityGrid, KernelBoundsTheSettledAnswersRestOn)
{
    uint32_t seed = 7;
    auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    double steepest = 0.0, worstSum = 0.0;
    for (int n = 0; n < 40000; ++n)
    {
        const float x = (next() - 0.5f) * 5.0f, y = (next() - 0.5f) * 5.0f, h = 1.0f / 1024.0f;
        const double k = Synthesis::HexKernel(x, y);
        steepest = std::max({steepest, std::fabs(Synthesis::HexKernel(x + h, y) - k) / h,
                             std::fabs(Synthesis::HexKernel(x, y + h) - k) / h});
        Synthesis::HexWeights4Result blend;
        const Synthesis::HexCoord hex = Synthesis::RoundHex(x, y, -x - y);
        Synthesis::HexWeights4(x - float(hex.q), y - float(hex.r), blend);
        worstSum = std::max(worstSum, std::fabs(double(blend.weights[0]) + blend.weights[1] + blend.weights[2] +
                                                blend.weights[3] - 1.0));
    }
    EXPECT_LE(steepest, FOWVisibilityGrid::kKernelSlope);
    EXPECT_GT(steepest, 1.3) << "the bound is near the kernel's own steepness";
    EXPECT_LT(worstSum, 1e-5);
}

// The noise ranges over wrapped rectangles hold every texel of the rectangle, by blocks and by
// the windows of one size.
TEST(FOWVisibilityGrid, NoiseRangesHoldTheirRectangles)
{
    std::vector<uint8_t> noise(256 * 256);
    uint32_t seed = 3;
    for (uint8_t& texel : noise)
        texel = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    FOWNoiseRange range;
    range.Build(noise.data());
    range.BuildWindows(noise.data(), 5, 7);
    struct Case
    {
        uint32_t u0, width, v0, height;
    };
    const Case cases[] = {{0, 1, 0, 1}, {10, 5, 20, 7},   {253, 5, 254, 7}, // a window, wrapping both ways
                          {3, 4, 3, 4}, {250, 9, 100, 2}, {0, 256, 0, 256}, {17, 40, 200, 64}};
    for (const Case& c : cases)
    {
        uint8_t low = 255, high = 0;
        for (uint32_t v = 0; v < c.height; ++v)
            for (uint32_t u = 0; u < c.width; ++u)
            {
                const uint8_t texel = noise[((c.u0 + u) & 255) + ((c.v0 + v) & 255) * 256];
                low = std::min(low, texel);
                high = std::max(high, texel);
            }
        uint8_t gotLow = 0, gotHigh = 0;
        range.Query(c.u0, c.width, c.v0, c.height, gotLow, gotHigh);
        EXPECT_LE(gotLow, low) << c.u0 << "+" << c.width << ", " << c.v0 << "+" << c.height;
        EXPECT_GE(gotHigh, high) << c.u0 << "+" << c.width << ", " << c.v0 << "+" << c.height;
        if (c.width <= 5 && c.height <= 7)
        {
            uint8_t windowLow = 255, windowHigh = 0; // the window is the 5 x 7 rectangle from u0, v0
            for (uint32_t v = 0; v < 7; ++v)
                for (uint32_t u = 0; u < 5; ++u)
                {
                    windowLow = std::min(windowLow, noise[((c.u0 + u) & 255) + ((c.v0 + v) & 255) * 256]);
                    windowHigh = std::max(windowHigh, noise[((c.u0 + u) & 255) + ((c.v0 + v) & 255) * 256]);
                }
            EXPECT_EQ(gotLow, windowLow);
            EXPECT_EQ(gotHigh, windowHigh);
        }
    }
}

// The table of settled answers gives what the blend gives, wherever it settles: over maps whose
// world positions reach the hexes through several matrices and noise scales, wrapping and not,
// after the fill, after single writes anywhere (edges, corners, past the wrap), after new noise
// and after whole-map sets; sampled all over, on the pieces' edges and densely round each write.
TEST(FOWVisibilityGrid, SettledAnswersAgreeWithTheBlendAfterEveryWrite)
{
    ZhqMatrixRow unskewed = ZhqMatrixRow::Identity();
    unskewed.mRow1.x = -0.5f;
    // Hexes of the game's shape, 7 world units apart, the map shifted off the origin.
    ZhqMatrixRow world = Math::Hex::WorldToAxialMatrix();
    for (float* value : {&world.mRow0.x, &world.mRow0.y, &world.mRow1.x, &world.mRow1.y})
        *value /= 7.0f;
    world.mRow3.x = -3.25f;
    world.mRow3.y = 1.5f;
    struct Case
    {
        const char* what;
        int32_t width, height, wrapMode;
        ZhqMatrixRow worldToHex;
        float noiseScale;
    };
    const Case cases[] = {
        {"identity, wrapping", 12, 9, 1, ZhqMatrixRow::Identity(), 0.25f},
        {"unskewed, fixed", 12, 9, 0, unskewed, 1.0f / 3.0f},
        {"game hexes, shifted, wrapping", 10, 8, 1, world, 1.0f / 40.0f},
        {"small wrapping map", 2, 3, 1, ZhqMatrixRow::Identity(), -0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FOWVisibilityGrid grid;
        grid.Create(c.width, c.height, c.wrapMode, c.worldToHex);
        grid.LoadNoise(c.noiseScale);
        // Hex coordinates to world positions, for sampling in hex space.
        const double m00 = c.worldToHex.mRow0.x, m10 = c.worldToHex.mRow1.x, m01 = c.worldToHex.mRow0.y,
                     m11 = c.worldToHex.mRow1.y, det = m00 * m11 - m10 * m01;
        auto worldOf = [&](double hx, double hy, float& x, float& y) {
            hx -= c.worldToHex.mRow3.x;
            hy -= c.worldToHex.mRow3.y;
            x = float((m11 * hx - m10 * hy) / det);
            y = float((-m01 * hx + m00 * hy) / det);
        };
        uint32_t seed = 2024;
        auto next = [&seed] { return double((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0; };
        uint32_t mismatches = 0;
        auto compare = [&](double hx, double hy) {
            float x = 0.0f, y = 0.0f;
            worldOf(hx, hy, x, y);
            if (grid.ClassifyPosition(x, y) != grid.ClassifyPositionBlended(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "hex (" << hx << ", " << hy << ") world (" << x << ", " << y
                              << "): " << int(grid.ClassifyPosition(x, y)) << " not "
                              << int(grid.ClassifyPositionBlended(x, y));
        };
        // Anywhere over the map and a hex past it; on the edges of pieces (sixteenths) and a
        // hair either side of them.
        auto sampleMap = [&](int count) {
            for (int n = 0; n < count; ++n)
            {
                const double r = next() * (c.height + 2) - 1.0;
                const double q = next() * (c.width + 2) - 1.0 - std::floor(r) / 2.0;
                compare(q, r);
                const double edgeQ = std::floor(q * 16.0) / 16.0, hair = (next() - 0.5) * 1e-5;
                compare(edgeQ + hair, r);
                compare(q, std::floor(r * 16.0) / 16.0 + hair);
            }
        };
        auto sampleAround = [&](int32_t column, int32_t row) {
            const double q = column - (row >> 1);
            for (int n = 0; n < 1500; ++n)
                compare(q + (next() - 0.5) * 5.0, row + (next() - 0.5) * 5.0);
        };
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                grid.SetPlotState(uint8_t((x / 3 + y / 2) % 3), Key(x, y));
        sampleMap(6000);
        EXPECT_EQ(mismatches, 0u) << "after the fill";

        struct Write
        {
            int32_t x, y;
            uint8_t state;
        };
        const Write writes[] = {{0, 0, 2},
                                {c.width - 1, 0, 1},
                                {0, c.height - 1, 2},
                                {c.width - 1, c.height - 1, 0},
                                {-1, 1, 2},
                                {c.width, 2, 1},
                                {c.width / 2, c.height / 2, 7},
                                {c.width / 2, c.height / 2, 1},
                                {1, 1, 1},
                                {1, 1, 2},
                                {2, 1, 0}};
        for (const Write& w : writes)
        {
            grid.SetPlotState(w.state, Key(w.x, w.y));
            sampleAround(w.x, w.y);
        }
        for (int n = 0; n < 10; ++n)
        {
            const auto x = int32_t(next() * c.width), y = int32_t(next() * c.height);
            grid.SetPlotState(uint8_t(next() * 3.0), Key(x, y));
            sampleAround(x, y);
        }
        EXPECT_EQ(mismatches, 0u) << "after single writes";

        // New noise settles anew: flat, so that the visible edge sits at one weight, then an
        // image of two values.
        std::vector<uint8_t> image(256 * 256, 128);
        ASSERT_TRUE(grid.LoadNoiseImage(image.data(), 256, 256, c.noiseScale));
        sampleMap(3000);
        for (size_t k = 0; k < image.size(); ++k)
            image[k] = ((k / 5 + k / 256 / 3) & 1) ? 250 : 20;
        ASSERT_TRUE(grid.LoadNoiseImage(image.data(), 256, 256, c.noiseScale));
        sampleMap(3000);
        EXPECT_EQ(mismatches, 0u) << "after new noise";

        grid.SetAll(1);
        grid.SetPlotState(2, Key(c.width / 2, c.height / 2));
        grid.SetPlotState(0, Key(c.width / 2 + 1, c.height / 2));
        sampleMap(3000);
        EXPECT_EQ(mismatches, 0u) << "after a whole-map set and two writes";

        // Every plot at once (a state past 2 among them): the same cells, settled answers and
        // classes as a grid written plot by plot, and the table agrees with the blend.
        FOWVisibilityGrid byPlot;
        byPlot.Create(c.width, c.height, c.wrapMode, c.worldToHex);
        ASSERT_TRUE(byPlot.LoadNoiseImage(image.data(), 256, 256, c.noiseScale));
        std::vector<uint8_t> states(size_t(c.width) * size_t(c.height));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
            {
                const uint8_t state = (x * 5 + y * 3) % 11 == 4 ? 7 : uint8_t((x / 2 + y / 3) % 3);
                states[size_t(x) + size_t(y) * size_t(c.width)] = state;
                byPlot.SetPlotState(state, Key(x, y));
            }
        grid.SetPlotStates(states.data());
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(grid.GetPlotState(x, y), byPlot.GetPlotState(x, y)) << x << ", " << y;
        for (int n = 0; n < 4000; ++n)
        {
            float x = 0.0f, y = 0.0f;
            const double r = next() * (c.height + 2) - 1.0;
            worldOf(next() * (c.width + 2) - 1.0 - std::floor(r) / 2.0, r, x, y);
            if ((grid.SettledAnswer(x, y) != byPlot.SettledAnswer(x, y) ||
                 grid.ClassifyPosition(x, y) != byPlot.ClassifyPosition(x, y)) &&
                ++mismatches <= 5)
                ADD_FAILURE() << "world (" << x << ", " << y << "): at once " << int(grid.SettledAnswer(x, y)) << "/"
                              << int(grid.ClassifyPosition(x, y)) << ", plot by plot "
                              << int(byPlot.SettledAnswer(x, y)) << "/" << int(byPlot.ClassifyPosition(x, y));
        }
        sampleMap(3000);
        EXPECT_EQ(mismatches, 0u) << "after every plot at once";
    }
}

// A write settles a mixed slot from a decision made once for its box and the pattern of its
// four states: it must give what the full bounds give at every noise range, the texels where
// it changes most of all.
TEST(FOWVisibilityGrid, MixedSlotDecisionsAgreeWithTheFullBounds)
{
    EXPECT_EQ(FOWVisibilityGrid::MixedDecisionsDisagreeing(5), 0u);
}

// A map too large for the grid to keep its noise ranges settles its pieces with the noise
// looked up each time: a mixed patch written plot by plot, then new noise, agree with the blend.
TEST(FOWVisibilityGrid, SettledAnswersAgreeWithTheBlendOnAMapThatKeepsNoNoiseRanges)
{
    FOWVisibilityGrid grid;
    grid.Create(260, 256, 1, ZhqMatrixRow::Identity());
    ASSERT_GT(size_t(grid.GetWidth()) * size_t(grid.GetHeight()), size_t(1) << 16);
    grid.LoadNoise(0.25f);
    grid.SetAll(1);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            grid.SetPlotState(uint8_t((x / 3 + y / 2) % 3), Key(x, y));
    uint32_t seed = 77;
    auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f; };
    uint32_t mismatches = 0;
    auto sample = [&] {
        for (int n = 0; n < 6000; ++n)
        {
            const float y = next() * 11.0f - 1.0f, x = next() * 14.0f - 1.0f - std::floor(y) / 2.0f;
            if (grid.ClassifyPosition(x, y) != grid.ClassifyPositionBlended(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << int(grid.ClassifyPosition(x, y)) << " not "
                              << int(grid.ClassifyPositionBlended(x, y));
        }
    };
    sample();
    std::vector<uint8_t> image(256 * 256);
    for (size_t k = 0; k < image.size(); ++k)
        image[k] = ((k / 5 + k / 256 / 3) & 1) ? 250 : 20;
    ASSERT_TRUE(grid.LoadNoiseImage(image.data(), 256, 256, 0.25f));
    sample();
    EXPECT_EQ(mismatches, 0u);
}

// The table is there to be read: inside an area of one state, and inside a visible hex whose
// noise leaves no partial visible weight (its centre too, a corner of the rhombi round it),
// positions are settled; off the map they are not.
TEST(FOWVisibilityGrid, AreasOfOneStateAndClearHexInteriorsAreSettled)
{
    FOWVisibilityGrid grid = Grid(9, 7, 0);
    std::vector<uint8_t> image(256 * 256, 255);
    ASSERT_TRUE(grid.LoadNoiseImage(image.data(), 256, 256, 1.0f));
    grid.SetAll(1);
    EXPECT_EQ(grid.SettledAnswer(2.3f, 3.4f), 1);
    // Column 4, row 3: axial (3, 3); a visible hex among revealed ones.
    grid.SetPlotState(2, Key(4, 3));
    EXPECT_EQ(grid.SettledAnswer(3.1f, 3.05f), 2);
    EXPECT_EQ(grid.SettledAnswer(3.01f, 3.01f), 2);
    EXPECT_EQ(grid.SettledAnswer(3.0f, 3.0f), 2);
    // Across its edge with a revealed neighbour, settled or not, the blend's answers.
    for (float x : {3.3f, 3.49f, 3.4999f, 3.5f, 3.5001f, 3.51f, 3.7f})
        EXPECT_EQ(grid.ClassifyPosition(x, 3.0f), grid.ClassifyPositionBlended(x, 3.0f)) << x;
    EXPECT_EQ(grid.SettledAnswer(-20.0f, 3.0f), 3) << "off the map";
}
} // namespace FOWVisibilityGridTests

#include "Graphics/Common/Tests/PythonOracle.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace FOWVisibilityGridTests
{
// ClassifyPosition over a small map drawn as a picture: a visible disc, a revealed ring round
// it, hidden elsewhere, with the generated noise roughening the visible edge. python3 (zlib)
// writes the PNG and counts its grey levels, which must match what was classified.
TEST(FOWVisibilityGrid, APictureOfTheClassifiedMap)
{
    const std::string python = WorldViewTest::PythonWith("zlib");
    if (python.empty())
        GTEST_SKIP() << "python3 writes the picture";
    constexpr int32_t kWidth = 24, kHeight = 16, kScale = 8;
    // World units are a hex's axial coordinates shown unskewed: x = q + r / 2, y = r.
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    worldToHex.mRow1.x = -0.5f;
    FOWVisibilityGrid grid;
    grid.Create(kWidth, kHeight, 0, worldToHex);
    grid.LoadNoise(1.0f / 4.0f);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const float dx = float(x) - 11.5f, dy = float(y) - 7.5f;
            const float distance = std::sqrt(dx * dx + dy * dy);
            grid.SetPlotState(distance < 4.5f ? 2 : distance < 7.0f ? 1 : 0, Key(x, y));
        }

    const int32_t width = kWidth * kScale, height = kHeight * kScale;
    std::vector<uint8_t> pixels(size_t(width) * height);
    uint32_t counts[3] = {};
    for (int32_t py = 0; py < height; ++py)
        for (int32_t px = 0; px < width; ++px)
        {
            const uint8_t state = grid.ClassifyPosition((float(px) + 0.5f) / kScale, (float(py) + 0.5f) / kScale);
            ASSERT_LE(state, 2);
            ++counts[state];
            pixels[size_t(px) + size_t(py) * width] = static_cast<uint8_t>(state * 127);
        }
    EXPECT_GT(counts[0], 0u);
    EXPECT_GT(counts[1], 0u);
    EXPECT_GT(counts[2], 0u);

    const std::filesystem::path folder = std::filesystem::path(testing::TempDir());
    const std::string raw = (folder / "fow_classify.raw").string();
    const std::string png = (folder / "fow_classify.png").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    const std::string script =
        "import sys, zlib, struct\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "rows = b''.join(b'\\\\x00' + data[y * w:(y + 1) * w] for y in range(h))\n"
        "def chunk(kind, body):\n"
        "    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))\n"
        "png = b'\\\\x89PNG\\\\r\\\\n\\\\x1a\\\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0))\n"
        "png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')\n"
        "open(sys.argv[2], 'wb').write(png)\n"
        "back = zlib.decompress(png[png.index(b'IDAT') + 4:png.index(b'IEND') - 8])\n"
        "grey = [back[y * (w + 1) + 1 + x] for y in range(h) for x in range(w)]\n"
        "print(grey.count(0), grey.count(127), grey.count(254))\n";
    int status = 0;
    const std::string output =
        WorldViewTest::RunCapturingOutput(python + " -c \"" + script + "\" " + raw + " " + png + " " +
                                              std::to_string(width) + " " + std::to_string(height),
                                          status);
    std::filesystem::remove(raw);
    ASSERT_EQ(status, 0) << output;
    std::istringstream read(output);
    uint32_t hidden = 0, revealed = 0, visible = 0;
    read >> hidden >> revealed >> visible;
    EXPECT_EQ(hidden, counts[0]);
    EXPECT_EQ(revealed, counts[1]);
    EXPECT_EQ(visible, counts[2]);
    EXPECT_TRUE(std::filesystem::exists(png));
}
} // namespace FOWVisibilityGridTests
