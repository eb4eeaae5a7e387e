// The first map passes through the whole synthesis: the fill, the class mask of hexes with its
// doubled-lattice boundary rule, and the contour strip of quads; on one thread and on eight.
#include "PassRunFixture.h"

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/PartitionMaskPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace MaskPassTests
{
using namespace Synthesis;

constexpr uint32_t kOcean = 0x2000002;
constexpr uint32_t kLand = 0x1000000;
constexpr float kCellsPerHex = 32.0f; // a 32 x 32 block is smaller than a hex, as in a game
constexpr int32_t kLandColumns = 4;   // hex columns 0-3 are land, the rest water
constexpr int32_t kMapWidth = 10, kMapHeight = 8;
constexpr int32_t kGridX = 256, kGridY = 192;

struct MaskRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    PartitionMaskPass mask;

    explicit MaskRun(bool land) : PassRun({kGridX, kGridY}, kMapWidth, kMapHeight, kCellsPerHex)
    {
        for (int32_t y = 0; y < kMapHeight; ++y)
            for (int32_t x = 0; x < kMapWidth; ++x)
                Hex(x, y) = land && x < kLandColumns ? HexMapCell{0, 0, 0, 0, 0, {0, 0}}  // land: class bit 1
                                                     : HexMapCell{1, 1, 0, 0, 0, {0, 0}}; // water: bit 2
        fill.value = kOcean;
        mask.quadWidthShift = 4; // a strip of 125 / 16 cells
        mask.hexClassMask = 1;
        mask.conditionMask = 0xFFFFFFFF;
        mask.setBits = kLand;
        mask.keepMask = 0;
        mask.offsetGraphId = 2;
        mask.splineGraphId = 1;
    }
    bool Go(int32_t threads) { return PassRun::Go({&fill, &mask}, threads); }

    // The hex a cell lies in, as the passes round it.
    static HexCoord HexOf(int32_t x, int32_t y)
    {
        const float a = static_cast<float>(x) / kCellsPerHex, b = static_cast<float>(y - (x >> 1)) / kCellsPerHex;
        return RoundHex(a, b, -a - b);
    }
    static bool LandHex(int32_t q, int32_t r)
    {
        const int32_t column = q + (r >> 1);
        return r >= 0 && r < kMapHeight && column >= 0 && column < kLandColumns;
    }
    static bool WaterHexOnTheMap(HexCoord hex)
    {
        const int32_t column = hex.q + (hex.r >> 1);
        return hex.r >= 0 && hex.r < kMapHeight && column >= kLandColumns && column < kMapWidth;
    }
    // A hex and its six neighbours all land.
    static bool DeepLand(HexCoord hex)
    {
        static const int32_t around[7][2] = {{0, 0}, {0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
        for (const auto& d : around)
            if (!LandHex(hex.q + d[0], hex.r + d[1]))
                return false;
        return true;
    }
};

using SynthesisTest::LineGraph;

TEST(MaskPassTest, AMapWithoutLandOrContoursKeepsTheFill)
{
    MaskRun run(false);
    ASSERT_TRUE(run.Go(4));
    for (uint32_t word : run.capture.words)
        ASSERT_EQ(word, kOcean);
    EXPECT_EQ(run.mask.Blocks().entryCount, 0u) << "no block touches the class";
}

TEST(MaskPassTest, LandHexesAreSetInsideAndAtTheirBoundaryByTheDoubledLattice)
{
    std::vector<uint32_t> first;
    for (const int32_t threads : {1, 8})
    {
        SCOPED_TRACE(threads);
        MaskRun run(true);
        ASSERT_TRUE(run.Go(threads));
        uint32_t wrong = 0, set = 0;
        for (int32_t y = 0; y < kGridY; ++y)
            for (int32_t x = 0; x < kGridX; ++x)
            {
                const HexCoord hex = MaskRun::HexOf(x, y);
                const uint32_t word = run.capture.At(x, y);
                ASSERT_TRUE(word == kOcean || word == kLand) << x << "," << y;
                set += word == kLand;
                // A cell of a water hex is never land; a cell deep in land always is (cells of
                // hexes off the map take the nearest row's class, and are not checked).
                const int32_t column = hex.q + (hex.r >> 1);
                if (hex.r < 0 || hex.r >= kMapHeight || column < 0 || column >= kMapWidth)
                    continue;
                if (!MaskRun::LandHex(hex.q, hex.r) && word == kLand)
                    ++wrong;
                if (MaskRun::DeepLand(hex) && word != kLand)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(set, 0u);
        // The centre of land hex (q 2, r 2), next to the water hex (3, 2): set; the cell on
        // the midpoint of their shared edge (a = 80, b = 64, so x = 80, y = 104): not.
        EXPECT_TRUE(MaskRun::LandHex(2, 2));
        EXPECT_FALSE(MaskRun::LandHex(3, 2));
        EXPECT_EQ(run.capture.At(64, 96), kLand) << "a boundary hex's centre";
        EXPECT_EQ(run.capture.At(80, 104), kOcean) << "the midpoint of a land-water edge";
        if (first.empty())
            first = run.capture.words;
        EXPECT_EQ(run.capture.words, first) << "the same picture on any number of threads";
    }
}

TEST(MaskPassTest, TheContourStripSetsCellsOnOneSideOfTheContourOnly)
{
    MaskRun run(true);
    // A straight contour in water hexes along cell cube column a = 200.
    const auto contour = [](float, float b) { return Float2{200.0f, b}; };
    const LineGraph offset(6, contour), spline(6, contour);
    run.structures = {spline.Slot(1), offset.Slot(2)};
    ASSERT_TRUE(run.Go(8));
    int32_t nearest = 1000, furthest = 0, sides[2] = {0, 0};
    for (int32_t y = 0; y < kGridY; ++y)
        for (int32_t x = 0; x < kGridX; ++x)
        {
            if (!MaskRun::WaterHexOnTheMap(MaskRun::HexOf(x, y)) || run.capture.At(x, y) != kLand)
                continue;
            const int32_t away = x - 200;
            nearest = std::min(nearest, std::abs(away));
            furthest = std::max(furthest, std::abs(away));
            ++sides[away >= 0 ? 1 : 0];
        }
    EXPECT_GT(sides[0] + sides[1], 0) << "the strip sets cells in the water";
    EXPECT_TRUE(sides[0] == 0 || sides[1] == 0) << sides[0] << " left, " << sides[1] << " right";
    // 125 / 16 cells in the hex metric reach about 9 cells along the cube's first axis.
    EXPECT_LE(nearest, 1);
    EXPECT_LE(furthest, 10);
    EXPECT_GE(furthest, 7);

    // Without its partner graph the pass keeps no quads: no water cell is set.
    MaskRun alone(true);
    alone.structures = {spline.Slot(1)};
    ASSERT_TRUE(alone.Go(2));
    uint32_t waterSet = 0;
    for (int32_t y = 0; y < kGridY; ++y)
        for (int32_t x = 0; x < kGridX; ++x)
        {
            waterSet += MaskRun::WaterHexOnTheMap(MaskRun::HexOf(x, y)) && alone.capture.At(x, y) == kLand;
        }
    EXPECT_EQ(waterSet, 0u);
}

TEST(MaskPassTest, AStripWiderThanABlockHasNoHoles)
{
    MaskRun run(false);          // all water: only the strip sets cells
    run.mask.quadWidthShift = 1; // 62.5 cells: quads about 72 cells wide, blocks 32
    // Two nodes 80 cells apart: one quad, 72 x 80 cells, that holds whole blocks.
    const auto contour = [](float j, float) { return Float2{40.0f, 8.0f + 80.0f * j}; };
    const LineGraph offset(2, contour), spline(2, contour);
    run.structures = {spline.Slot(1), offset.Slot(2)};
    ASSERT_TRUE(run.Go(4));
    // The quad is a parallelogram from the contour (a = 40, b from 8 to 88) to its side 72
    // cells along a and 36 down b. Every cell well inside it is set, also in the blocks no
    // quad corner or edge reaches; nothing left of the contour is.
    uint32_t holes = 0, inside = 0, left = 0;
    for (int32_t x = 0; x < 150; ++x)
        for (int32_t b = -40; b < 100; ++b)
        {
            const int32_t y = b + (x >> 1);
            if (y < 0 || y >= kGridY)
                continue;
            const bool set = run.capture.At(x, y) == kLand;
            const float slide = 0.5f * static_cast<float>(x - 40);
            if (x < 40)
                left += set;
            else if (x >= 44 && x <= 108 && b >= 10 - slide && b <= 86 - slide)
            {
                ++inside;
                holes += !set;
            }
        }
    EXPECT_EQ(left, 0u);
    EXPECT_GT(inside, 1000u);
    EXPECT_EQ(holes, 0u);
}

TEST(MaskPassTest, APointInsideAQuadIsStrictlyInside)
{
    // Corner 0 absolute, the others relative: the unit square at (10, 20), either way round.
    const Float2 square[4] = {{10, 20}, {1, 0}, {1, 1}, {0, 1}};
    const Float2 reversed[4] = {{10, 20}, {0, 1}, {1, 1}, {1, 0}};
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {{10.5f, 20.5f, true},  {10.1f, 20.9f, true},  {10.0f, 20.5f, false}, {10.5f, 21.0f, false},
                 {10.0f, 20.0f, false}, {11.5f, 20.5f, false}, {9.5f, 20.5f, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(PartitionMaskPass::QuadContains(square, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(PartitionMaskPass::QuadContains(reversed, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}
} // namespace MaskPassTests
