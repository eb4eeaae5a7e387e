/*
 * Checks terrain heights and plot weights with small hand-worked maps, random points and an
 * external oracle script. Each sampler is initialized first, then filled through its own grid, and
 * only then asked for heights; a mask handed to Initialize pulls the height towards the base
 * height where plots are marked. Height queries write the clamped position back to the caller, so
 * the tests pass copies. The mask tests use an identity matrix, which lets world points double as
 * hex coordinates, and follow one marked plot through its byte, its dirty state and the bits of
 * its neighbours.
 */
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainHeightSampler.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
using Engine::HeightGrid;
using Engine::PlotMask;
using Engine::TerrainHeightParameters;
using Engine::TerrainHeightSampler;

TerrainHeightParameters HeightParameters(uint32_t width, uint32_t height, float minX, float minY, float maxX,
                                         float maxY, float base = 0.0f)
{
    TerrainHeightParameters p;
    p.width = width;
    p.height = height;
    p.minX = minX;
    p.minY = minY;
    p.maxX = maxX;
    p.maxY = maxY;
    p.lowHeight = -1.0f;
    p.baseHeight = base;
    return p;
}

// World points are hex coordinates.
ZhqMatrixRow HexIdentity()
{
    return ZhqMatrixRow::Identity();
}

// Nine significant digits bring a float back unchanged from text, so the oracle works on the same
// values as the sampler.
std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

TEST(TerrainHeightSampler, ClampsTilesAndLayer)
{
    TerrainHeightSampler sampler;
    ASSERT_TRUE(sampler.Initialize(HeightParameters(64, 64, 0.0f, 0.0f, 63.0f, 63.0f), nullptr));
    HeightGrid& grid = sampler.GetGrid();
    // Tiles are 32 samples on a side, so 64 samples need two per row and two rows, numbered 0 to
    // 3; tile 4 is the first one past the end and gives null.
    EXPECT_EQ(grid.GetTilesPerRow(), 2u);
    EXPECT_EQ(grid.GetTileRows(), 2u);
    grid.SetSample(33, 2, 7.0f);
    EXPECT_EQ(grid.GetTile(1)[2 * 32 + 1], 7.0f) << "sample (33, 2) is tile 1, index 65";
    EXPECT_EQ(grid.GetSample(33, 2), 7.0f);
    // Sample indices clamp per axis: -5 becomes column 0 and 1000 becomes row 63.
    EXPECT_EQ(grid.GetSample(-5, 1000), grid.GetSample(0, 63));
    EXPECT_EQ(grid.GetTile(4), nullptr);

    // Positions move into [min, max - 0.1], and the caller sees it.
    struct Case
    {
        ZhqVector2 in, out;
    };
    // The upper limit is 63 - 0.1 = 62.9 on both axes, and NaN lands on the minimum instead of
    // spreading into the height.
    const Case cases[] = {
        {{-4.0f, 10.0f}, {0.0f, 10.0f}},
        {{63.0f, 63.0f}, {62.9f, 62.9f}},
        {{NAN, 5.0f}, {0.0f, 5.0f}},
        {{20.5f, 1e30f}, {20.5f, 62.9f}},
    };
    for (const Case& c : cases)
    {
        ZhqVector2 position = c.in;
        sampler.GetHeightAt(position);
        EXPECT_NEAR(position.x, c.out.x, 1e-5f);
        EXPECT_NEAR(position.y, c.out.y, 1e-5f);
    }
    float minX, minY, maxX, maxY;
    sampler.GetBounds(minX, minY, maxX, maxY);
    // The bounds stay as given; the 0.1 margin applies to positions only.
    EXPECT_EQ(maxX, 63.0f);
    EXPECT_EQ(sampler.GetLowHeight(), -1.0f);

    // A layer that weighs 1 everywhere leaves the plain sample; one at the minimum weight 0
    // with base -5 gives min(h, -5).
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            grid.SetSample(x, y, (x + y) % 3 == 0 ? -10.0f : 3.0f);
    // With no plot marked, this mask weighs 1 at every point used below.
    PlotMask clear;
    ASSERT_TRUE(clear.Initialize(80, 80, 0, HexIdentity()));
    // Every plot marked, and the world rectangle well inside the map.
    PlotMask everywhere;
    ZhqMatrixRow shifted = HexIdentity();
    shifted.mRow3 = ZhqVector4(5.0f, 5.0f, 0.0f, 1.0f);
    ASSERT_TRUE(everywhere.Initialize(120, 90, 0, shifted));
    for (int32_t row = 0; row < 90; ++row)
        for (int32_t column = 0; column < 120; ++column)
            everywhere.SetMarked(column - (row >> 1), row, true);
    // Three samplers with equal samples and base height -5 differ only in their mask, so a
    // difference in height comes from the weight alone.
    TerrainHeightSampler plain, weighOne, weighZero;
    ASSERT_TRUE(plain.Initialize(HeightParameters(64, 64, 0.0f, 0.0f, 63.0f, 63.0f, -5.0f), nullptr));
    ASSERT_TRUE(weighOne.Initialize(HeightParameters(64, 64, 0.0f, 0.0f, 63.0f, 63.0f, -5.0f), &clear));
    ASSERT_TRUE(weighZero.Initialize(HeightParameters(64, 64, 0.0f, 0.0f, 63.0f, 63.0f, -5.0f), &everywhere));
    for (TerrainHeightSampler* s : {&plain, &weighOne, &weighZero})
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                s->GetGrid().SetSample(x, y, (x + y) % 3 == 0 ? -10.0f : 3.0f);
    // The fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 63.0f);
    for (int i = 0; i < 200; ++i)
    {
        ZhqVector2 p{coordinate(random), coordinate(random)};
        // One copy for each call: points above 62.9 are moved, and a shared variable would give
        // the later samplers an already clamped position.
        ZhqVector2 a = p, b = p, c = p;
        const float h = plain.GetHeightAt(a);
        // Weight 1 must return exactly the plain height, while the weight 0 blend may differ by
        // rounding. A plain height of 3 becomes -5 there, and -10 stays -10.
        EXPECT_EQ(weighOne.GetHeightAt(b), h);
        EXPECT_FLOAT_EQ(weighZero.GetHeightAt(c), std::min(h, -5.0f));
    }
}

TEST(TerrainHeightSampler, AgreesWithBilinearOracle)
{
    struct GridCase
    {
        uint32_t width, height;
        float minX, minY, maxX, maxY;
    };
    // The first grid has sides that 32 does not divide, a negative minimum and different spacing
    // per axis; the second fills its tiles exactly.
    const GridCase grids[] = {{40, 37, -50.0f, 10.0f, 70.0f, 90.0f}, {64, 64, 0.0f, 0.0f, 100.0f, 100.0f}};
    std::mt19937 random(2024);
    for (const GridCase& g : grids)
    {
        TerrainHeightSampler sampler;
        ASSERT_TRUE(sampler.Initialize(HeightParameters(g.width, g.height, g.minX, g.minY, g.maxX, g.maxY), nullptr));
        std::uniform_real_distribution<float> height(-1.0f, 1.0f);
        // The oracle reads the size and bounds, then the samples row by row with x running
        // fastest, then the number of positions and one position per line. A change of this order
        // has to be made in the script as well.
        std::string input = std::to_string(g.width) + " " + std::to_string(g.height) + " " + FloatText(g.minX) + " " +
                            FloatText(g.minY) + " " + FloatText(g.maxX) + " " + FloatText(g.maxY) + "\n";
        for (uint32_t y = 0; y < g.height; ++y)
        {
            for (uint32_t x = 0; x < g.width; ++x)
            {
                const float h = height(random);
                sampler.GetGrid().SetSample(x, y, h);
                input += FloatText(h) + " ";
            }
        }
        // Mostly inside, some beyond each edge.
        std::uniform_real_distribution<float> px(g.minX - 5.0f, g.maxX + 5.0f);
        std::uniform_real_distribution<float> py(g.minY - 5.0f, g.maxY + 5.0f);
        std::vector<ZhqVector2> positions;
        // Braces evaluate from left to right, so x is drawn before y and the sequence of points is
        // fixed.
        for (int i = 0; i < 1000; ++i)
            positions.push_back({px(random), py(random)});
        input += "\n" + std::to_string(positions.size()) + "\n";
        for (const ZhqVector2& p : positions)
            input += FloatText(p.x) + " " + FloatText(p.y) + "\n";
        // One run answers all 1000 positions. The size check after it must stay an ASSERT, because
        // the loop below indexes the results by position.
        const std::vector<double> expected = EngineTest::RunOracle("heights_oracle.py", input);
        ASSERT_EQ(expected.size(), positions.size()) << "the oracle ran";
        for (size_t i = 0; i < positions.size(); ++i)
        {
            ZhqVector2 p = positions[i];
            ASSERT_NEAR(sampler.GetHeightAt(p), expected[i], 1e-5) << g.width << " x " << g.height << " at " << i;
        }
    }
}

TEST(PlotMask, MarkingDirtyBytesAndNeighbourBits)
{
    PlotMask mask;
    ASSERT_TRUE(mask.Initialize(6, 4, 0, HexIdentity()));
    // SetMarked takes cube coordinates and GetByte takes offset ones: the column is 2 + (2 >> 1) =
    // 3. Its dirty byte is at column + row * width = 3 + 2 * 6 = 15.
    EXPECT_TRUE(mask.SetMarked(2, 2, true)); // column 3, row 2
    EXPECT_TRUE(mask.IsDirty());
    EXPECT_EQ(mask.GetByte(3, 2), PlotMask::kMarkedBit);
    EXPECT_EQ(mask.GetDirtyBytes()[3 + 2 * 6], 1);
    // Clears both the flag and the bytes per plot, so the repeated marking below would show up if
    // it dirtied anything.
    mask.ClearDirty();
    EXPECT_FALSE(mask.IsDirty());
    EXPECT_FALSE(mask.SetMarked(2, 2, true)) << "marking twice changes nothing";
    EXPECT_FALSE(mask.IsDirty());
    EXPECT_EQ(mask.GetDirtyBytes()[3 + 2 * 6], 0);

    // Neighbours (cube direction i) got bit (i + 3) % 6.
    struct Neighbour
    {
        int32_t column, row;
        uint8_t bit;
    };
    // Columns here are offset, the remarks give cube coordinates: (2, 3) is column 2 + (3 >> 1) =
    // 3. The bit names the side that faces back to the marked plot, so direction 4 gives (4 + 3) %
    // 6 = 1.
    const Neighbour neighbours[] = {
        {3, 3, 3}, // (2, 3), direction 0
        {2, 2, 4}, // (1, 2), direction 1
        {3, 1, 5}, // (3, 1), direction 2
        {2, 1, 0}, // (2, 1), direction 3
        {4, 2, 1}, // (3, 2), direction 4
        {2, 3, 2}, // (1, 3), direction 5
    };
    for (const Neighbour& n : neighbours)
    {
        EXPECT_EQ(mask.GetByte(n.column, n.row), 1u << n.bit) << n.column << ", " << n.row;
        // IsMarkedAt asks whether the byte is non-zero, so it is also true for a plot that only
        // borders a marked one.
        EXPECT_TRUE(mask.IsMarkedAt(n.column, n.row)) << "neighbour bits count";
    }
    EXPECT_TRUE(mask.SetMarked(2, 2, false));
    EXPECT_EQ(mask.GetByte(3, 2), 0);
    // The bits round an unmarked plot remain, unlike those of TerrainFlattenGrid, which go away
    // with the plot.
    EXPECT_EQ(mask.GetByte(3, 3), 1u << 3) << "unmarking keeps neighbour bits";
    EXPECT_FALSE(mask.SetMarked(40, 1, true)) << "off the map";
    EXPECT_FALSE(mask.IsMarkedAt(-1, 0));

    // Across column 0 only when wrapping; a later Initialize with 0 keeps the wrap.
    PlotMask flat;
    ASSERT_TRUE(flat.Initialize(6, 4, 0, HexIdentity()));
    flat.SetMarked(0, 0, true);
    EXPECT_EQ(flat.GetByte(5, 0), 0);
    PlotMask wrapping;
    ASSERT_TRUE(wrapping.Initialize(6, 4, 1, HexIdentity()));
    wrapping.SetMarked(0, 0, true);
    // Direction 1 from column 0 leads to column -1, which wraps to 5 and gets bit (1 + 3) % 6 = 4.
    EXPECT_EQ(wrapping.GetByte(5, 0), 1u << 4);
    ASSERT_TRUE(wrapping.Initialize(6, 4, 0, HexIdentity()));
    EXPECT_TRUE(wrapping.IsWrapping());
    EXPECT_EQ(wrapping.GetByte(0, 0), 0) << "new data";
    EXPECT_FALSE(wrapping.IsDirty());
    EXPECT_FALSE(wrapping.Initialize(0, 4, 1, HexIdentity()));
    EXPECT_FALSE(wrapping.Initialize(6, -1, 1, HexIdentity()));
}

TEST(PlotMask, WeightsRoundMarkedPlots)
{
    struct SumCase
    {
        float sum, expected;
    };
    const float minimum = 0.2f;
    // Sums up to 0.4 give the minimum, 0.61 already gives 1, and 0.5 lies midway: (0.2 + 1) / 2 =
    // 0.6. A NaN sum counts as the minimum.
    for (const SumCase& c : {SumCase{0.0f, minimum}, SumCase{0.4f, minimum}, SumCase{0.5f, (minimum + 1.0f) / 2.0f},
                             SumCase{0.61f, 1.0f}, SumCase{1.0f, 1.0f}, SumCase{NAN, minimum}})
        EXPECT_NEAR(PlotMask::WeightFromSum(c.sum, minimum), c.expected, 1e-6f) << c.sum;

    PlotMask mask;
    ASSERT_TRUE(mask.Initialize(10, 10, 0, HexIdentity()));
    mask.SetMinimumWeight(minimum);
    mask.SetMarked(3, 4, true);
    EXPECT_FLOAT_EQ(mask.GetWeight(3.0f, 4.0f), minimum) << "centre of a marked plot";
    EXPECT_EQ(mask.GetWeight(7.0f, 1.0f), 1.0f) << "a plot whose byte is 0";
    // A neighbour's centre: its byte has a direction bit, but the plot itself is unmarked.
    EXPECT_FLOAT_EQ(mask.GetWeight(3.0f, 5.0f), 1.0f);
    // Half way between them the weights split evenly: 0.5 of unmarked ground.
    const float halfway = mask.GetWeight(3.0f, 4.5f);
    // Only the range is checked here, since the point lies on the ramp between both weights.
    EXPECT_GT(halfway, minimum);
    EXPECT_LT(halfway, 1.0f);
    // Positions that are not finite or far off the map weigh 1, as unmarked ground does. This
    // differs from a NaN sum, which gives the minimum.
    for (float bad : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f})
    {
        EXPECT_EQ(mask.GetWeight(bad, 4.0f), 1.0f) << bad;
        EXPECT_EQ(mask.GetWeight(3.0f, bad), 1.0f) << bad;
    }
}
} // namespace
