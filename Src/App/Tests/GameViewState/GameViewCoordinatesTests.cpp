#include "App/GameViewState/GameViewCoordinates.h"

#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace GameViewCoordinatesTests
{
using namespace App::GameViewCoordinates;

WorldGrid MakeGrid(int32_t columns, int32_t rows, bool wraps)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {columns, rows}, wraps, 64);
    return grid;
}

// World position of cube coordinates (q, r, -q - r) on the ground.
ZhqVector3 CubeToWorld(const WorldGrid& grid, float q, float r)
{
    return ZhqMatrixRow::Transform4(ZhqVector4(q, r, -q - r, 1.0f), grid.hexToWorld).XYZ();
}

ZhqVector3 HexToWorld(const WorldGrid& grid, int32_t column, int32_t row)
{
    return CubeToWorld(grid, static_cast<float>(column - (row >> 1)), static_cast<float>(row));
}

std::string RunScript(const std::string& name, const std::string& arguments)
{
    std::string script = __FILE__;
    script = script.substr(0, script.rfind('/'));
    script = script.substr(0, script.rfind('/')) + "/Fixtures/" + name;
    const std::string command = "python3 '" + script + "' " + arguments;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

TEST(GameViewCoordinates, WorldToHexTakesTheOffsetLayoutAndWraps)
{
    const WorldGrid wrapping = MakeGrid(80, 50, true);
    const WorldGrid bounded = MakeGrid(80, 50, false);
    const struct
    {
        const WorldGrid* grid;
        bool wraps;
        float q, r;
        TZhqInt2 expected;
    } cases[] = {
        // cube (3, 5, -8): row 5, column 3 + (5 >> 1)
        {&wrapping, true, 3.0f, 5.0f, {5, 5}},
        // cube (3, -1, -2): row -1 keeps its row on a wrapping map, column 3 + (-1 >> 1)
        {&wrapping, true, 3.0f, -1.0f, {2, -1}},
        {&bounded, false, 3.0f, -1.0f, {-1, -1}},
        // a hex near the centre, slightly off its centre
        {&bounded, false, 40.3f - 12.0f, 24.1f, {40, 24}},
        // column 83 and -2 on 80 wrapping columns, row 4 (q = column - 2)
        {&wrapping, true, 81.0f, 4.0f, {3, 4}},
        {&wrapping, true, -4.0f, 4.0f, {78, 4}},
        // two whole map widths away
        {&wrapping, true, 163.0f - 2.0f, 4.0f, {3, 4}},
        // column 80 without wrap is off the map; 79 is not
        {&bounded, false, 78.0f, 4.0f, {-1, -1}},
        {&bounded, false, 77.0f, 4.0f, {79, 4}},
        {&bounded, false, 0.0f, 50.0f, {-1, -1}},
    };
    for (const auto& c : cases)
    {
        const TZhqInt2 hex = WorldToHex(*c.grid, c.wraps, CubeToWorld(*c.grid, c.q, c.r));
        EXPECT_EQ(hex, c.expected) << c.q << "," << c.r << " wraps " << c.wraps << " got " << hex.i << "," << hex.j;
    }
    EXPECT_EQ(PackHex({5, -1}), 5ull | 0xFFFFFFFFull << 32);
}

TEST(GameViewCoordinates, WrapWorldPositionMovesByWholeMapWidths)
{
    const WorldGrid wrapping = MakeGrid(80, 50, true);
    const ZhqVector3 inside = HexToWorld(wrapping, 10, 7);
    const ZhqVector3 twoRight = {inside.x + 2.0f * 80.0f * 64.0f, inside.y, 0.0f};
    const ZhqVector3 moved = WrapWorldPosition(wrapping, true, twoRight);
    EXPECT_FLOAT_EQ(moved.x, twoRight.x - 2.0f * 80.0f * 64.0f);
    EXPECT_EQ(moved.y, inside.y);
    const ZhqVector3 oneLeft = {inside.x - 80.0f * 64.0f, inside.y, 0.0f};
    EXPECT_FLOAT_EQ(WrapWorldPosition(wrapping, true, oneLeft).x, inside.x);
    // Inside the map, or on a map that does not wrap, nothing moves.
    EXPECT_EQ(WrapWorldPosition(wrapping, true, inside).x, inside.x);
    EXPECT_EQ(WrapWorldPosition(wrapping, false, twoRight).x, twoRight.x);
}

TEST(GameViewCoordinates, NonFiniteAndHugePositionsHaveDefinedResults)
{
    const WorldGrid wrapping = MakeGrid(80, 50, true);
    const WorldGrid bounded = MakeGrid(80, 50, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ZhqVector3 nonFinite[] = {{nan, 0.0f, 0.0f}, {0.0f, nan, 0.0f}, {inf, 0.0f, 0.0f}, {0.0f, -inf, 0.0f}};
    for (const ZhqVector3& p : nonFinite)
    {
        EXPECT_EQ(WorldToHex(wrapping, true, p), (TZhqInt2{-1, -1}));
        EXPECT_EQ(WorldToHex(bounded, false, p), (TZhqInt2{-1, -1}));
        const ZhqVector3 same = WrapWorldPosition(wrapping, true, p);
        EXPECT_EQ(std::isnan(same.x), std::isnan(p.x));
        EXPECT_EQ(std::isnan(same.y), std::isnan(p.y));
        if (!std::isnan(p.x))
        {
            EXPECT_EQ(same.x, p.x);
        }
    }
    for (const float huge : {1e30f, -1e30f, 3e38f})
    {
        const ZhqVector3 p = {huge, 100.0f, 0.0f};
        const TZhqInt2 wrapped = WorldToHex(wrapping, true, p);
        EXPECT_GE(wrapped.i, 0);
        EXPECT_LT(wrapped.i, 80);
        EXPECT_EQ(WorldToHex(bounded, false, p), (TZhqInt2{-1, -1}));
        EXPECT_TRUE(std::isfinite(WrapWorldPosition(wrapping, true, p).x));
        const ZhqVector3 tall = {100.0f, huge, 0.0f};
        EXPECT_EQ(WorldToHex(bounded, false, tall), (TZhqInt2{-1, -1}));
        (void)WorldToHex(wrapping, true, tall);
        (void)GetHexDirectionAt(wrapping, tall);
    }
}

TEST(GameViewCoordinates, DirectionTiesGoInTheExaminedOrder)
{
    const struct
    {
        float fq, fr;
        int32_t expected;
    } cases[] = {
        {0.0f, 0.0f, 0},   // all six equal: the first examined
        {0.2f, -0.1f, 2},  // 2 and 1 tie: 2 is examined before 1
        {-0.1f, -0.1f, 4}, // 4 and 3 tie: 4 first
        {0.1f, 0.1f, 0},   // 0 and 1 tie: 0 first
        {-0.2f, 0.1f, 4},  // 4 and 5 tie: 4 first
        {0.1f, -0.2f, 2},  // 2 and 3 tie: 2 first
        {0.3f, 0.0f, 1},   // clear winners
        {-0.3f, 0.3f, 5},  {0.0f, -0.3f, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickHexDirection(c.fq, c.fr), c.expected) << c.fq << "," << c.fr;

    // Through the grid: a point a third of the way to each neighbour names that neighbour.
    const WorldGrid grid = MakeGrid(20, 20, false);
    const float offsets[6][2] = {{0, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}};
    for (int32_t code = 0; code < 6; ++code)
    {
        const float q = 5.0f + offsets[code][0] * 0.3f;
        const float r = 8.0f + offsets[code][1] * 0.3f;
        EXPECT_EQ(GetHexDirectionAt(grid, CubeToWorld(grid, q, r)), code);
    }
}

TEST(GameViewCoordinates, WorldToHexAgreesWithNearestCentresByBruteForce)
{
    for (const int wraps : {0, 1})
    {
        const WorldGrid grid = MakeGrid(80, 50, wraps != 0);
        std::istringstream lines(RunScript("hex_grid_oracle.py", "80 50 " + std::to_string(wraps) + " 10000 31"));
        int checked = 0;
        int wrong = 0;
        float x, y;
        int32_t column, row;
        while (lines >> x >> y >> column >> row)
        {
            ++checked;
            const TZhqInt2 hex = WorldToHex(grid, wraps != 0, {x, y, 0.0f});
            if (hex != TZhqInt2{column, row} && ++wrong <= 5)
                ADD_FAILURE() << x << "," << y << " expected " << column << "," << row << " got " << hex.i << ","
                              << hex.j;
        }
        EXPECT_EQ(checked, 10000) << "python3 did not run";
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GameViewCoordinates, WidestGapAroundTheRing)
{
    std::vector<uint8_t> marks(80, 0);
    for (int c = 70; c < 80; ++c)
        marks[c] = 1;
    for (int c = 0; c <= 5; ++c)
        marks[c] = 1;
    EXPECT_EQ(WidestUnmarkedGap(marks.data(), 80), (TZhqInt2{86, 70}));
    std::fill(marks.begin(), marks.end(), 1);
    EXPECT_EQ(WidestUnmarkedGap(marks.data(), 80), (TZhqInt2{80, 0}));

    std::istringstream lines(RunScript("revealed_gap_oracle.py", "2000 7"));
    std::string mask;
    int32_t g0, g1;
    int checked = 0;
    while (lines >> mask >> g0 >> g1)
    {
        std::vector<uint8_t> bytes(mask.size());
        for (size_t i = 0; i < mask.size(); ++i)
            bytes[i] = mask[i] == '1';
        EXPECT_EQ(WidestUnmarkedGap(bytes.data(), static_cast<int32_t>(bytes.size())), (TZhqInt2{g0, g1})) << mask;
        ++checked;
    }
    EXPECT_EQ(checked, 2000) << "python3 did not run";
}

TEST(GameViewCoordinates, RevealedBoundsCoverTheRevealedColumnsAndRows)
{
    const WorldGrid grid = MakeGrid(80, 50, true);
    const ZhqVector4 whole = {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
    std::vector<uint8_t> states(80 * 50, 0);
    // Bits above the two visibility bits do not count as revealed.
    states[10 * 80 + 10] = 0xFC;
    EXPECT_EQ(ComputeRevealedBounds(grid, states.data(), nullptr, 0), whole);

    // Columns 70..79 and 0..5 in rows 20..30: the rectangle crosses the wrap seam.
    for (int y = 20; y <= 30; ++y)
    {
        for (int x = 70; x < 80; ++x)
            states[y * 80 + x] = 1;
        for (int x = 0; x <= 5; ++x)
            states[y * 80 + x] = 2;
    }
    ZhqVector4 r = ComputeRevealedBounds(grid, states.data(), nullptr, 0);
    // Corner hexes (69, 19) and (87, 31); the outline reaches half a hex beyond the centres.
    EXPECT_NEAR(r.x, WorldGrid::GetPlotCentre(grid, 69, 19).x - 32.0f, 0.01f);
    EXPECT_NEAR(r.z, WorldGrid::GetPlotCentre(grid, 87, 31).x + 32.0f, 0.01f);
    EXPECT_LT(r.y, WorldGrid::GetPlotCentre(grid, 69, 19).y);
    EXPECT_GT(r.w, WorldGrid::GetPlotCentre(grid, 87, 31).y);
    EXPECT_GT(r.y, WorldGrid::GetPlotCentre(grid, 69, 18).y);

    // A pin widens the rows and columns; one off the map changes nothing.
    const TZhqInt2 pins[] = {{40, 45}, {500, 2}, {-3, -3}};
    const ZhqVector4 pinned = ComputeRevealedBounds(grid, states.data(), pins, 3);
    EXPECT_GT(pinned.w, WorldGrid::GetPlotCentre(grid, 40, 46).y);
    EXPECT_NEAR(pinned.y, r.y, 0.1f);
    const ZhqVector4 pinOnly = ComputeRevealedBounds(grid, nullptr, pins, 1);
    EXPECT_NEAR(pinOnly.x, WorldGrid::GetPlotCentre(grid, 39, 44).x - 32.0f, 0.01f);

    // Every column revealed: from column 0 to column W + 1, wider than the map, so the
    // minimap framing leaves nothing outside and the whole map is the answer.
    std::fill(states.begin(), states.end(), 1);
    EXPECT_EQ(ComputeRevealedBounds(grid, states.data(), nullptr, 0), whole);
}

// The revealed rectangle framed at the minimap's aspect: a tall strip frames nearly as wide as
// the map, so less than ten hexes would stay outside and the whole map is the answer; a small
// patch keeps its own rectangle. The minimap's view rectangle is the framing, at its aspect.
TEST(GameViewCoordinates, FramedWidthNearTheMapsFallsBackToTheWholeMap)
{
    const WorldGrid grid = MakeGrid(80, 50, false);
    const ZhqVector4 whole = {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
    const float aspect = 256.0f / std::floor((whole.w - whole.y) / (whole.z - whole.x) * 256.0f);
    const struct
    {
        int32_t firstRow;
        int32_t lastRow;
        bool whole;
    } cases[] = {
        {25, 25, false}, // one plot
        {20, 30, false},
        {0, 49, true}, // a strip over every row frames about the map's width
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> states(80 * 50, 0);
        for (int32_t y = c.firstRow; y <= c.lastRow; ++y)
            states[size_t(y) * 80 + 40] = 2;
        const ZhqVector4 r = ComputeRevealedBounds(grid, states.data(), nullptr, 0);
        EXPECT_EQ(r == whole, c.whole) << c.firstRow << ".." << c.lastRow;
        float framed[4];
        Minimap_GetViewRect(framed);
        EXPECT_NEAR((framed[2] - framed[0]) / (framed[3] - framed[1]), aspect, 1e-3f) << c.firstRow;
        EXPECT_GE(framed[2] - framed[0], 2.0f * 64.0f) << "at least the strip's three columns";
    }
}
} // namespace GameViewCoordinatesTests
