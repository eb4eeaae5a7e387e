#include "Graphics/Scene/PlotVisibilityMap.h"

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
