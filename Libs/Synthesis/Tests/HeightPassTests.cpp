// The height passes from hex data: one height for one ID, the detail grid at twice the hex
// resolution (whole where flat, blended elsewhere), and ridges raising cells along a profile.
#include "PassRunFixture.h"

#include "Synthesis/HexSampling.h"
#include "Synthesis/Passes/ConstantHeightPass.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/HeightFromHexGridPass.h"
#include "Synthesis/Passes/MountainHeightPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace HeightPassTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;
using SynthesisTest::HeightPass;

constexpr uint32_t kLand = 0x1000000;
constexpr uint32_t kMountain = 0x4000000 | 17;

// Heights 0 to 65,535 in steps of 1; 32 cells a hex, so 16 cells a detail point.
struct HeightRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    HeightCapturePass heights;
    std::vector<float> detail;
    HeightRun() : PassRun({192, 128}, 12, 10, 32.0f)
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        settings.minApron = {64, 64};
        settings.tileSize = {128, 128};
        fill.value = kLand;
    }
    // A detail grid of 24 x 20 points with value(column, row).
    void AddDetailGrid(uint32_t id, float (*value)(int32_t, int32_t))
    {
        detail.resize(24 * 20);
        for (int32_t r = 0; r < 20; ++r)
            for (int32_t c = 0; c < 24; ++c)
                detail[static_cast<size_t>(r) * 24 + c] = value(c, r);
        StructureSlot slot{};
        slot.id = id;
        slot.kind = PayloadKind::DetailGrid;
        slot.payload.detailGrid = FloatGridPayload{24, 20, 0, detail.data()};
        structures.push_back(slot);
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

TEST(HeightPassTest, OneHeightGoesOnlyToCellsOfExactlyThatId)
{
    for (const uint32_t id : {kLand, kLand | 0x10000000u})
    {
        HeightRun run;
        HeightPass base([](int32_t, int32_t) { return 2u; });
        ConstantHeightPass pass;
        pass.cellId = id;
        pass.height = 12.5f;
        ASSERT_TRUE(run.Run(pass, &base));
        const float expected = id == kLand ? 12.0f : 2.0f; // quantised by truncation
        for (float h : run.heights.heights)
            ASSERT_EQ(h, expected) << std::hex << id;
    }
}

TEST(HeightPassTest, TheDetailGridGivesFlatPointsWholeAndBlendsTheRest)
{
    HeightRun run;
    // Flat at 300 in the left half; a ramp of 40 a column in the right half.
    run.AddDetailGrid(18,
                      [](int32_t c, int32_t) { return c < 8 ? 300.0f : 300.0f + 40.0f * static_cast<float>(c - 8); });
    HeightFromHexGridPass pass;
    pass.cellId = kLand;
    pass.hexClassMask1 = pass.hexClassMask2 = 1; // every hex of the map is of class 0
    pass.gridId = 18;
    ASSERT_TRUE(run.Run(pass));
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
        {
            const float h = run.heights.At(x, y);
            const float a = static_cast<float>(x) / 16.0f, b = static_cast<float>(y - (x >> 1)) / 16.0f;
            const HexCoord point = RoundHex(a, b, -a - b);
            const int32_t column = point.q + (point.r >> 1);
            if (point.r < 0)
                continue; // wraps to the grid's far rows
            if (column >= 1 && column <= 6)
            {
                ASSERT_EQ(h, 300.0f) << x << "," << y;
            }
            else if (column >= 10 && column <= 20)
            {
                ASSERT_TRUE(h >= 300.0f + 40.0f * (column - 9) && h <= 300.0f + 40.0f * (column - 7))
                    << x << "," << y << " " << h;
            }
        }
    // A cell on a detail point of the ramp takes that point's value: (a, b) = (16 q, 16 r).
    const int32_t q = 11, r = 2, x = 16 * q, y = 16 * r + (x >> 1);
    ASSERT_LT(y, 128);
    EXPECT_EQ(run.heights.At(x, y), 300.0f + 40.0f * static_cast<float>(q + (r >> 1) - 8));

    HeightRun missing;
    HeightPass base([](int32_t, int32_t) { return 9u; });
    ASSERT_TRUE(missing.Run(pass, &base));
    for (float h : missing.heights.heights)
        ASSERT_EQ(h, 9.0f) << "no detail grid: the pass does nothing";
}

TEST(HeightPassTest, RidgesRaiseCellsAlongTheProfileAndMakeMountainsOfTheHighOnes)
{
    HeightRun run;
    // A ridge along world y = 64 (cell cube b = 64 - a / 2) from a = 16 to a = 176.
    const SynthesisTest::LineGraph ridge(11, [](float j, float) {
        return Float2{16.0f + 16.0f * j, 64.0f - 8.0f - 8.0f * j};
    });
    run.structures.push_back(ridge.Slot(11));
    static const float samples[2] = {0.0f, 1.0f};
    MountainHeightPass pass;
    pass.graphId = 11;
    pass.cellId = kLand;
    pass.mountainId = kMountain;
    pass.heightScale = 100.0f;
    pass.radius = 16.0f;
    pass.profile = CurveTable{samples, 2};
    ASSERT_TRUE(run.Run(pass));
    const struct
    {
        int32_t x, y;
        float height;
        uint32_t id;
    } cases[] = {
        {96, 64, 100.0f, kMountain}, // on the ridge
        {96, 72, 50.0f, kMountain},  // half the reach away
        {97, 79, 3.0f, kLand},       // 15.5 away: raised by 3.125, not a mountain
        {96, 84, 0.0f, kLand},       // beyond the reach
        {8, 64, 50.0f, kMountain},   // 8 before the ridge's first end
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(run.heights.At(c.x, c.y), c.height) << c.x << "," << c.y;
        EXPECT_EQ(run.capture.At(c.x, c.y), c.id) << c.x << "," << c.y;
    }
}
TEST(HeightPassTest, RidgeHeightsAreTheHighestRaiseOfAnySegmentNearTheCell)
{
    // A zigzag ridge with a short reach against blocks of 32 cells: each cell's height must be
    // the highest raise over all the ridge's segments, worked out here the long way in double,
    // so a segment left out near its reach or a cell missed at a block's edge shows.
    HeightRun run;
    const auto at = [](float j, float) {
        const float a = 6.0f + 15.0f * j;
        const float worldY = (static_cast<int32_t>(j) % 2 ? 70.0f : 40.0f) + 0.37f * j;
        return Float2{a, worldY - 0.5f * a};
    };
    const SynthesisTest::LineGraph ridge(12, at);
    run.structures.push_back(ridge.Slot(11));
    static const float samples[3] = {0.0f, 0.3f, 1.0f};
    MountainHeightPass pass;
    pass.graphId = 11;
    pass.cellId = kLand;
    pass.mountainId = kMountain;
    pass.heightScale = 1000.0f;
    pass.radius = 11.0f;
    pass.profile = CurveTable{samples, 3};
    ASSERT_TRUE(run.Run(pass));

    const auto profileAt = [](double s) {
        if (s <= 0.0)
            return 0.0;
        if (s >= 2.0)
            return 1.0;
        const int32_t i = static_cast<int32_t>(s);
        return samples[i] + (samples[i + 1] - samples[i]) * (s - i);
    };
    int32_t raised = 0;
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 192; ++x)
        {
            // Cell (x, y) lies at world (x, y - floor(x / 2) + x / 2).
            const double wx = x, wy = y - (x >> 1) + 0.5 * x;
            double best = 0.0;
            // The map wraps: the ridge's copies one map width (192 cells) either side count too.
            for (int32_t k = 0; k < 3 * 11; ++k)
            {
                const int32_t j = k % 11;
                const double shift = 192.0 * (k / 11 - 1);
                const Float2 a = at(static_cast<float>(j), 0.0f), b = at(static_cast<float>(j + 1), 0.0f);
                const double ax = a.x + shift, ay = a.y + 0.5 * a.x, bx = b.x + shift, by = b.y + 0.5 * b.x;
                const double dx = bx - ax, dy = by - ay;
                const double t = std::clamp(((wx - ax) * dx + (wy - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                const double distance = std::hypot(wx - ax - t * dx, wy - ay - t * dy);
                best = std::max(best, 1000.0 * profileAt((11.0 - distance) / 11.0 * 2.0));
            }
            raised += best > 0.0;
            ASSERT_NEAR(run.heights.At(x, y), best, 1.0) << x << "," << y;
            ASSERT_EQ(run.capture.At(x, y), best > MountainHeightPass::kMountainRise ? kMountain : kLand)
                << x << "," << y;
        }
    EXPECT_GT(raised, 2000) << "the ridge raises a band of cells";
}
} // namespace HeightPassTests
