#include "Graphics/Scene/FOWVisibilityGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
        {0.2f, 0.4f, 0.4f, 2}, // visible equals revealed, revealed beats hidden
        {0.2f, 0.5f, 0.3f, 1},
        {0.5f, 0.5f, 0.0f, 0}, // hidden against revealed: hidden
        {0.5f, 0.0f, 0.5f, 2}, // hidden against visible: visible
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
        {0.999f, 0.0f, 0},                 // 255.74 rounds to 256: texel 0
        {0.5f, 0.25f, 128 + 64 * 256},
        {-0.25f, 0.0f, 192},               // negative positions wrap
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
} // namespace FOWVisibilityGridTests
