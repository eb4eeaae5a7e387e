#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"

#include <limits>

#include <gtest/gtest.h>

namespace PlotVisibilityMapTests
{
uint64_t Key(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}
} // namespace PlotVisibilityMapTests

using PlotVisibilityMapTests::Key;

TEST(PlotVisibilityMap, SetVisibilityByKeyChangesOnePlotsStateBitsOnly)
{
    PlotVisibilityMap map;
    map.Create(5, 4);
    map.GetStates()[2 + 5 * 3] = 0xF0; // bits of other users
    map.SetVisibility(2, Key(2, 3));
    EXPECT_EQ(map.GetStates()[2 + 5 * 3], 0xF2);
    map.SetVisibility(7, Key(2, 3)); // only the state bits are taken
    EXPECT_EQ(map.GetStates()[2 + 5 * 3], 0xF3);
    // Off the map in every direction: nothing changes, nothing is written out of bounds.
    for (uint64_t key : {Key(-1, 0), Key(5, 0), Key(0, 4), Key(0, -1), ~uint64_t{0}})
        map.SetVisibility(1, key);
    int touched = 0;
    for (int i = 0; i < 20; ++i)
        touched += map.GetStates()[i] != 0;
    EXPECT_EQ(touched, 1);
}

TEST(PlotVisibilityMap, CreateSizesResetClearsAndHostileSizesGiveNoMap)
{
    PlotVisibilityMap map;
    map.Create(3, 2);
    map.SetAll(2);
    map.GetFade(1, 2, 1).active = 1;
    map.Reset();
    EXPECT_EQ(map.GetWidth(), 3);
    EXPECT_EQ(map.GetStates()[5], 0);
    EXPECT_EQ(map.GetFade(1, 2, 1).active, 0);
    const struct
    {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    } cases[] = {{0, 10, 0, 0}, {-4, 3, 0, 0}, {10, -1, 0, 0}, {100000, 2, 4096, 2}};
    for (const auto& c : cases)
    {
        map.Create(c.width, c.height);
        EXPECT_EQ(map.GetWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(map.GetHeight(), c.expectedHeight) << c.width << " x " << c.height;
        EXPECT_EQ(map.GetStates() == nullptr, c.expectedWidth == 0);
    }
    map.Release();
    map.SetVisibility(1, Key(0, 0)); // no map: nothing
    EXPECT_EQ(map.GetStates(), nullptr);
}

TEST(PlotVisibilityMapReadsTest, StatesAtWorldPositionsAndPlotBits)
{
    for (bool wraps : {true, false})
    {
        SCOPED_TRACE(wraps ? "wrapping" : "flat");
        WorldGrid grid;
        WorldGrid::Init(grid, {6, 4}, wraps, 32);
        PlotVisibilityMap map;
        map.Init(grid);
        // Plot (x, y) gets state (x + y) % 3.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                map.SetVisibility(static_cast<uint8_t>((x + y) % 3), static_cast<uint32_t>(x) | (uint64_t(y) << 32));
        const ZhqVector2 origin = WorldGrid::GetPlotCentre(grid, 0, 0);
        const float step = WorldGrid::GetPlotCentre(grid, 1, 0).x - origin.x;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Case
        {
            const char* name;
            ZhqVector2 at;
            uint8_t state;
        };
        const ZhqVector2 c21 = WorldGrid::GetPlotCentre(grid, 2, 1);
        const ZhqVector2 c53 = WorldGrid::GetPlotCentre(grid, 5, 3);
        const Case cases[] = {
            {"centre", c21, 0},
            {"short of the border to the east", {c21.x + 0.45f * step, c21.y}, 0},
            {"past the border to the east", {c21.x + 0.55f * step, c21.y}, 1},
            {"past the border to the west", {c21.x - 0.55f * step, c21.y}, 2},
            {"last plot", c53, 2},
            {"one map width east of column 0", {origin.x + 6 * step, origin.y}, 0},
            {"one map width east of column 1", {origin.x + 7 * step, origin.y}, wraps ? uint8_t{1} : uint8_t{0}},
            {"one column west of column 0", {origin.x - step, origin.y}, wraps ? uint8_t{2} : uint8_t{0}},
            {"below the map", {origin.x + step, origin.y - 4 * step}, 0},
            {"above the map", {c53.x, c53.y + 4 * step}, 0},
            {"not a number", {nan, origin.y}, 0},
            {"far away", {1e30f, -1e30f}, 0},
        };
        for (const Case& c : cases)
            EXPECT_EQ(map.GetVisibilityAt(c.at.x, c.at.y), c.state) << c.name;

        // The bits: the state's own, and the second fade's previous state while it plays.
        const uint64_t key = 2u | (uint64_t{1} << 32); // state 0
        EXPECT_EQ(map.GetPlotVisibilityBits(key), 1u);
        PlotFadeRecord& second = map.GetFade(1, 2, 1);
        second.previousState = 2;
        EXPECT_EQ(map.GetPlotVisibilityBits(key), 1u); // inactive: not counted
        second.active = 1;
        EXPECT_EQ(map.GetPlotVisibilityBits(key), 1u | 4u);
        map.GetFade(0, 2, 1) = {1, 1, {}, {}, 0, 0, 0, 0, 0, 0, {}}; // the first record is not read
        EXPECT_EQ(map.GetPlotVisibilityBits(key), 1u | 4u);
        EXPECT_EQ(map.GetPlotVisibilityBits(6u), 0u);
        EXPECT_EQ(map.GetPlotVisibilityBits(uint64_t{4} << 32), 0u);
        EXPECT_EQ(map.GetPlotVisibilityBits(~uint64_t{0}), 0u);
    }
}

namespace
{
uint64_t PlotKey(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(y)) << 32) | uint32_t(x);
}
} // namespace

TEST(PlotVisibilityMap, EdgesHashAndStatesKeepTheTerrainBits)
{
    PlotVisibilityMap map;
    // No map: the hash's start value (python3: FNV-1a offset basis).
    EXPECT_EQ(map.GetWaterHash(), 2166136261u);

    map.Create(4, 4);
    uint8_t* states = map.GetStates();
    ASSERT_NE(states, nullptr);
    states[3 + 2 * 4] = PlotVisibilityMap::kDeepWater;
    map.SetVisibility(2, PlotKey(1, 2));
    // python3: h = 2166136261; for c in cells: h = ((h ^ (c & 0x0C)) * 16777619) & 0xFFFFFFFF
    EXPECT_EQ(map.GetWaterHash(), 2661504797u);

    // At column 0 the missing west neighbour: the state mask reflects it onto column 1 (so
    // both west and east read (1, 2)), the land mask wraps it onto column 3 (the water).
    struct Case
    {
        const char* what;
        uint32_t mask;
        uint32_t expected;
    };
    const Case cases[] = {
        {"visible neighbours", map.GetVisibilityNeighbourMask(0, 2, 2), 0x12},
        {"land neighbours", map.GetLandNeighbourMask(0, 2), 0x3Fu & ~0x02u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, c.expected) << c.what;

    // Every state to visible: the terrain bits stay.
    map.SetAll(2);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(states[i] & PlotVisibilityMap::kStateMask, 2) << i;
    EXPECT_EQ(states[3 + 2 * 4] & PlotVisibilityMap::kWaterMask, PlotVisibilityMap::kDeepWater);
    EXPECT_EQ(map.GetWaterHash(), 2661504797u);
}
