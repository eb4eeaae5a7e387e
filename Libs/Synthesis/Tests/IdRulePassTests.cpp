// The rule passes over written heights: materials by height threshold near the hexes of a
// rule, the noisy border between a rule's core and its edge, and the final pass's altitude
// and low bands, flat-cell reversion and stripped class flags.
#include "PassRunFixture.h"

#include "Synthesis/HexSampling.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/IDFromMaskPass.h"
#include "Synthesis/Passes/RuleMaskPass.h"

#include <gtest/gtest.h>

#include <functional>

namespace IdRulePassTests
{
using namespace Synthesis;

constexpr uint32_t kLand = 0x1000000;
constexpr uint32_t kAll = 0xFFFFFFFF;

using SynthesisTest::HeightPass;

// Heights 0 to 65,535 in steps of exactly 1.
struct RuleRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    RuleRun() : PassRun({192, 128}, 12, 10, 32.0f)
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        // Padded tiles of whole 128-cell blocks, as the terrain's tiles are.
        settings.minApron = {64, 64};
        settings.tileSize = {128, 128};
        fill.value = kLand | 3;
    }
    static float Step()
    {
        HeightGrid grid;
        grid.SetRange(0.0f, 65535.0f);
        return grid.Dequantize(1) - grid.Dequantize(0);
    }
};

IdRule Rule(uint32_t core, uint32_t region, float threshold, uint32_t lowId, uint32_t highId, uint32_t cellMask = kLand)
{
    return IdRule{core, kAll, region, kAll, cellMask, kAll, cellMask, kAll, threshold, lowId, highId};
}

TEST(RuleMaskPassTest, CellsAtOrBelowTheThresholdTakeTheLowIdAndTheLastApplyingRuleWins)
{
    ASSERT_EQ(RuleRun::Step(), 1.0f) << "the fixture's heights are whole numbers";
    RuleRun run; // every hex of class 0 (bit 1)
    HeightPass heights([](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    const IdRule rules[] = {
        Rule(1, 1, 1000.0f, 90, 91),         // overridden by the next
        Rule(1, 1, 100.0f, 10, 11),          // applies everywhere
        Rule(1, 1, 5.0f, 70, 71, 0x2000000), // its cells carry the water flag: none here
        Rule(1 << 5, 1 << 5, 5.0f, 80, 81),  // no hex of its class: no block
    };
    RuleMaskPass pass;
    pass.rules = rules;
    pass.ruleCount = 4;
    ASSERT_TRUE(run.Go({&run.fill, &heights, &pass}, 4));
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
            ASSERT_EQ(run.capture.At(x, y), x <= 100 ? 10u : 11u) << x << "," << y;
}

TEST(RuleMaskPassTest, TheBorderOfARuleWandersAroundTheHexOutline)
{
    RuleRun run;
    // Hex columns 0-5 are the rule's core (class 1, bit 2), the rest its edge (class 0).
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 6; ++column)
            run.Hex(column, row) = HexMapCell{1, 1, 0, 0, 0, {0, 0}};
    HeightPass heights([](int32_t, int32_t) { return 50u; });
    const IdRule rules[] = {Rule(2, 3, 100.0f, 40, 41)};
    RuleMaskPass pass;
    pass.rules = rules;
    pass.ruleCount = 1;
    ASSERT_TRUE(run.Go({&run.fill, &heights, &pass}, 8));

    uint32_t set = 0, offOutline = 0, onMap = 0;
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
        {
            const float a = static_cast<float>(x) / 32.0f, b = static_cast<float>(y - (x >> 1)) / 32.0f;
            const HexCoord hex = RoundHex(a, b, -a - b);
            const int32_t column = hex.q + (hex.r >> 1);
            const uint32_t word = run.capture.At(x, y);
            ASSERT_TRUE(word == 40u || word == (kLand | 3)) << x << "," << y;
            if (hex.r < 1 || hex.r >= 9 || column < 1 || column >= 11)
                continue; // near the map's own edge
            ++onMap;
            set += word == 40u;
            offOutline += (word == 40u) != (column < 6);
            // Far from the border the hexes decide.
            if (column <= 3)
            {
                EXPECT_EQ(word, 40u) << x << "," << y;
            }
            if (column >= 8)
            {
                EXPECT_EQ(word, kLand | 3) << x << "," << y;
            }
        }
    EXPECT_GT(set, 0u);
    EXPECT_GT(offOutline, 0u) << "the border does not follow the hex edges";
    EXPECT_LT(offOutline, onMap / 10) << "but stays near them";
}

struct FinalRun : RuleRun
{
    IDFromMaskPass pass;
    FinalRun()
    {
        IDFromMaskPass::Parameters& p = pass.parameters;
        p.baseId = kLand | 1;
        p.flatIdA = kLand | 7;
        p.flatIdB = kLand | 8;
        p.finalMask = 0xFFFFFF;
        p.landBandId = kLand | 2;
        p.landBandLow = 10.0f;
        p.landBandHigh = 20.0f;
        p.altitudeId1 = 0x4000000 | 30;
        p.altitudeHeight1 = 1000.0f;
        p.altitudeId2 = 0x4000000 | 31;
        p.altitudeHeight2 = 2000.0f;
        p.altitudeMask1 = 0x4000000;
        p.altitudeMask2 = kAll;
        p.landBandMask1 = kLand;
        p.landBandMask2 = kAll;
    }
};

TEST(IDFromMaskPassTest, TheLowBandStartsAboveItsLowerLimitAndTheFlagsAreStripped)
{
    ASSERT_EQ(RuleRun::Step(), 1.0f);
    FinalRun run;
    HeightPass heights([](int32_t x, int32_t) { return static_cast<uint32_t>(x % 32); });
    ASSERT_TRUE(run.Go({&run.fill, &heights, &run.pass}, 4));
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
        {
            const int32_t h = x % 32;
            const uint32_t expected = h < 10 ? 1u : (h == 10 || h >= 20 ? 3u : 2u);
            ASSERT_EQ(run.capture.At(x, y), expected) << x << "," << y << " height " << h;
        }
}

TEST(IDFromMaskPassTest, FlatCellsRevertToTheBaseAndASlopeOfOneKeepsItsMaterial)
{
    ASSERT_EQ(RuleRun::Step(), 1.0f);
    const struct
    {
        const char* ground;
        std::function<uint32_t(int32_t, int32_t)> height;
        uint32_t expected;
    } cases[] = {
        {"flat", [](int32_t, int32_t) { return 500u; }, 1u},
        {"a slope of one between opposite neighbours", [](int32_t x, int32_t) { return 500u + uint32_t(x) / 2; }, 7u},
        {"steeper", [](int32_t x, int32_t) { return 500u + uint32_t(x) * 3; }, 7u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ground);
        FinalRun run;
        run.fill.value = kLand | 7;
        run.pass.parameters.landBandMask1 = 0; // the band would turn these cells too
        HeightPass heights(c.height);
        ASSERT_TRUE(run.Go({&run.fill, &heights, &run.pass}, 2));
        uint32_t wrong = 0;
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 192; ++x)
                wrong += run.capture.At(x, y) != c.expected;
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(IDFromMaskPassTest, MountainCellsTakeTheAltitudeBandsOfTheirNoisyHeight)
{
    ASSERT_EQ(RuleRun::Step(), 1.0f);
    FinalRun run;
    run.fill.value = 0x4000000 | 17;
    // Heights rise by 10 a column: the bands start near columns 100 and 150 (noise moves the
    // sample by up to about 15 cells; a sample above or below the grid reads 0).
    HeightPass heights([](int32_t x, int32_t) { return static_cast<uint32_t>(std::max(0, x) * 10); });
    run.pass.parameters.altitudeHeight2 = 1500.0f;
    ASSERT_TRUE(run.Go({&run.fill, &heights, &run.pass}, 4));
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
        {
            const uint32_t word = run.capture.At(x, y);
            EXPECT_EQ(word & 0xFF000000u, 0u);
            const bool sampled = y >= 16 && y < 112;
            const uint32_t expected =
                x < 80 ? 17u : (!sampled ? word : (x > 120 && x < 130 ? 30u : (x > 170 ? 31u : word)));
            ASSERT_EQ(word, expected) << x << "," << y;
        }
}
} // namespace IdRulePassTests
