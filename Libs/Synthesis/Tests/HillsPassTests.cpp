// The hills passes: hex predicates near and away from rivers, hill layers blending their
// images by weight and gain (one grid width over next to the wrap seam), and dune ridges that
// leave cells without a dune hex near exactly as they were.
#include "PassRunFixture.h"

#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/HillsPass.h"
#include "Synthesis/Passes/SandDunePass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HillsPassTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;
using SynthesisTest::HeightPass;

constexpr uint32_t kLand = 0x1000000;

TEST(HillPredicateTest, RiversNearAndAwayDecideTheHexes)
{
    // A row of hexes of class 0 (bit 1) with one of class 1 (bit 2) at column 3.
    std::vector<HexMapCell> cells(6 * 3, HexMapCell{});
    const HexMap map{6, 3, 0, cells.data()};
    const auto at = [&](int32_t c, int32_t r) -> HexMapCell& { return cells[static_cast<size_t>(r) * 6 + c]; };
    at(3, 1) = HexMapCell{1, 1, 0, 0, 0, {0, 0}};
    const uint32_t masks[4] = {1, 1, 2, 2}; // the hex of class 0, a neighbour of class 1
    // Hex (2, 1) neighbours (3, 1) in direction 4 (cube (1, 0)); the shared edge is that
    // neighbour's direction 1.
    EXPECT_FALSE(HexClassNearRiverTest(map, masks, 2, 1)) << "no river";
    at(3, 1).riverEdges = 1u << 1;
    EXPECT_TRUE(HexClassNearRiverTest(map, masks, 2, 1)) << "a river on the shared edge";
    EXPECT_FALSE(HexClassNearRiverTest(map, masks, 0, 1)) << "no neighbour of class 1";
    EXPECT_FALSE(HexClassNearRiverTest(map, masks, 3, 1)) << "not of class 0 itself";
    at(3, 1).riverEdges = 1u << 0; // another edge of the neighbour: not shared
    EXPECT_FALSE(HexClassNearRiverTest(map, masks, 2, 1));
    at(2, 1).riverEdges = 1u << 5; // a river on the hex itself
    EXPECT_TRUE(HexClassNearRiverTest(map, masks, 2, 1));

    const uint32_t away[4] = {1, 1, 2, 2};
    EXPECT_TRUE(HexClassAwayFromRiverTest(map, away, 0, 1)) << "no river, no class-1 neighbour";
    EXPECT_FALSE(HexClassAwayFromRiverTest(map, away, 2, 1)) << "its own river";
    at(2, 1).riverEdges = 0;
    EXPECT_FALSE(HexClassAwayFromRiverTest(map, away, 2, 1)) << "a class-1 neighbour";
    at(1, 1).riverEdges = 1u << 1; // the edge (1, 1) shares with (0, 1)
    EXPECT_FALSE(HexClassAwayFromRiverTest(map, away, 0, 1)) << "a river on a shared edge";
}

// Heights 0 to 65,535 in steps of 1, 32 cells a hex, 12 x 10 hexes all of class 0.
struct HillRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    HeightCapturePass heights;
    HillRun() : PassRun({192, 128}, 12, 10, 32.0f)
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        settings.minApron = {64, 64};
        settings.tileSize = {128, 128};
        fill.value = kLand;
    }
    bool Run(MapPass& pass, MapPass* before = nullptr)
    {
        std::vector<MapPass*> passes{&fill};
        if (before)
            passes.push_back(before);
        passes.push_back(&pass);
        passes.push_back(&heights);
        return Go(passes, 4);
    }
};

struct Image
{
    std::vector<uint8_t> texels;
    HillImage image;
    Image(int32_t width, int32_t height, uint8_t (*texel)(int32_t, int32_t))
    {
        texels.resize(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                texels[static_cast<size_t>(y) * width + x] = texel(x, y);
        image = HillImage{texels.data(), 0.0f, 1.0f, static_cast<uint32_t>(width), width, height};
    }
};

const uint32_t kEveryHex[4] = {1, 1, 0, 0};

TEST(HillsPassTest, ALayerBlendsItsImageByTheReshapedWeight)
{
    const Image flat(64, 64, [](int32_t, int32_t) -> uint8_t { return 20; });
    // Sampled at half scale with strength 0.75: weight 0.75, then the gain.
    const struct
    {
        float gain;
        float height;
    } cases[] = {{0.5f, 15.0f}, {0.25f, 17.0f}, {0.75f, 12.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gain);
        HillRun run;
        HeightPass ground([](int32_t, int32_t) { return 0u; });
        HillsPass pass;
        pass.cellMask = kLand;
        pass.baseHeight = 0.0f;
        pass.layerCount = 1;
        pass.layers[0] = HillLayer{0.5f, 0.75f, c.gain, &flat.image, kEveryHex, &HexClassTest};
        ASSERT_TRUE(run.Run(pass, &ground));
        // Hex centres (weights of exactly 1) in map columns 2 to 10, away from the seam.
        const float expected = c.height;
        EXPECT_EQ(run.heights.At(128, 96), expected);
        EXPECT_EQ(run.heights.At(96, 112), expected);
    }
}

TEST(HillsPassTest, HexesNextToTheSeamSampleOneGridWidthOverAndOthersKeepTheirHeight)
{
    // Texel value = column (mod 256), so a sample names its column.
    const Image ramp(512, 256, [](int32_t x, int32_t) -> uint8_t { return static_cast<uint8_t>(x & 255); });
    HillRun run;
    HeightPass base([](int32_t, int32_t) { return 7u; });
    HillsPass pass;
    pass.cellMask = kLand;
    pass.layerCount = 2;
    pass.layers[0] = HillLayer{1.0f, 1.0f, 0.5f, &ramp.image, kEveryHex, &HexClassTest};
    static const uint32_t none[4] = {1 << 9, 1 << 9, 0, 0};
    pass.layers[1] = HillLayer{1.0f, 1.0f, 0.5f, &ramp.image, none, &HexClassTest}; // true nowhere
    ASSERT_TRUE(run.Run(pass, &base));
    // The centre of hex (0, 2), column 1 of the map: the seam's code, texel column 0 + 192.
    EXPECT_EQ(run.heights.At(0, 64), 192.0f);
    // The centre of hex (2, 2), column 3: the plain code, texel column 64.
    EXPECT_EQ(run.heights.At(64, 96), 64.0f);

    // Only hexes of class 1 carry the layer: cells whose four hexes have code 0 keep 7.
    HillRun partial;
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t c = 6; c < 12; ++c)
            partial.Hex(c, r) = HexMapCell{1, 1, 0, 0, 0, {0, 0}};
    static const uint32_t classOne[4] = {2, 2, 0, 0};
    HillsPass onlyOne;
    onlyOne.cellMask = kLand;
    onlyOne.layerCount = 1;
    onlyOne.layers[0] = HillLayer{1.0f, 1.0f, 0.5f, &ramp.image, classOne, &HexClassTest};
    HeightPass again([](int32_t, int32_t) { return 7u; });
    ASSERT_TRUE(partial.Run(onlyOne, &again));
    EXPECT_EQ(partial.heights.At(64, 96), 7.0f) << "hex column 3 is of class 0";
}

TEST(SandDunePassTest, DunesRiseNearDuneHexesAndNowhereElse)
{
    HillRun run;
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t c = 0; c < 3; ++c)
            run.Hex(c, r) = HexMapCell{7, 1, 0, 0, 0, {0, 0}}; // desert hills: bits 128 and 2
    HeightPass base([](int32_t, int32_t) { return 100u; });
    SandDunePass pass;
    pass.hexClassMask1 = 2;
    pass.hexClassMask2 = 128;
    pass.cellMask = kLand;
    pass.baseLift = 1.0f;
    pass.duneHeight = 6.0f;
    pass.frequency = 1.0f / 16.0f;
    pass.distortion = 2.0f;
    pass.directionSin = 0.0f;
    pass.directionCos = 1.0f;
    ASSERT_TRUE(run.Run(pass, &base));
    uint32_t raised = 0;
    for (int32_t y = 32; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
        {
            const float h = run.heights.At(x, y);
            const float a = static_cast<float>(x) / 32.0f, b = static_cast<float>(y - (x >> 1)) / 32.0f;
            const int32_t column = static_cast<int32_t>(std::lround(a)) + (static_cast<int32_t>(std::lround(b)) >> 1);
            if (column >= 5)
            {
                ASSERT_EQ(h, 100.0f) << x << "," << y << ": no dune hex near";
            }
            ASSERT_GE(h, 100.0f);
            ASSERT_LE(h, 100.0f + (3.0f * 6.0f + 1.0f) * 1.8f) << x << "," << y;
            raised += h > 100.0f;
        }
    EXPECT_GT(raised, 1000u);
}
} // namespace HillsPassTests
