#include "Graphics/WorldView/FogOfWar/FOWContext.h"

#include <gtest/gtest.h>

namespace
{
// A 3 x 2 game: terrain indexes per plot and what the observer sees.
class FixtureGame final : public FOWMapGameSource
{
public:
    int32_t GetTerrainIndex(int32_t x, int32_t y) const override { return kTerrain[y][x]; }
    int32_t GetVisibility(int32_t x, int32_t y) const override { return kSeen[y][x]; }
    static constexpr int32_t kTerrain[2][3] = {{15, 3, 16}, {16, -1, 15}};
    static constexpr int32_t kSeen[2][3] = {{2, 1, 0}, {0, 7, 2}};
};
} // namespace

TEST(FOWMap, InitFromGameSetsWaterBitsAndTheObserversView)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {3, 2}, false, 64);
    PlotVisibilityMap map;
    FOWMap_InitFromGame(map, grid, FixtureGame());
    ASSERT_EQ(map.GetWidth(), 3);
    const uint8_t expected[6] = {0x04 | 2, 1, 0x08, 0x08, 0, 0x04 | 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(map.GetStates()[i], expected[i]) << i;
    // The hash sees the water bits only: the same layout with other visibility hashes alike.
    const uint32_t hash = map.GetWaterHash();
    map.SetAll(0);
    EXPECT_EQ(map.GetWaterHash(), hash);
    // FNV-1a over (4, 0, 8, 8, 0, 4), computed apart from the code.
    EXPECT_EQ(hash, 0x07F34FD5u);
}

TEST(FOWMap, WaterHashOfNoMapIsTheOffsetBasis)
{
    PlotVisibilityMap map;
    EXPECT_EQ(map.GetWaterHash(), 0x811C9DC5u);
}

TEST(FOWMap, NeighbourMasksWrapColumnsAndReflectRows)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {4, 3}, true, 64);
    PlotVisibilityMap map;
    map.Init(grid);
    // Every plot water but (3, 1), on the seam's far side.
    for (int i = 0; i < 12; ++i)
        map.GetStates()[i] = PlotVisibilityMap::kDeepWater;
    map.GetStates()[3 + 4 * 1] = 1;
    // (0, 1): its west neighbour (-1, 1) wraps to (3, 1), direction (-1, 0) is bit 1.
    EXPECT_EQ(map.GetLandNeighbourMask(0, 1), 1u << 1);
    // The visibility mask reflects columns instead: (-1, 1) reads (0, 1), not the seam.
    EXPECT_EQ(map.GetVisibilityNeighbourMask(0, 1, 1), 0u);
    EXPECT_EQ(map.GetVisibilityNeighbourMask(2, 1, 1), 1u << 4) << "(3, 1) east of (2, 1)";
    // Top and bottom rows reflect onto the map: every mask bit reads a plot of the map.
    map.GetStates()[3 + 4 * 1] = PlotVisibilityMap::kDeepWater;
    for (int32_t x = 0; x < 4; ++x)
    {
        EXPECT_EQ(map.GetLandNeighbourMask(x, 0), 0u) << x;
        EXPECT_EQ(map.GetLandNeighbourMask(x, 2), 0u) << x;
        EXPECT_EQ(map.GetVisibilityNeighbourMask(x, 0, 0), 63u) << x;
    }
    EXPECT_EQ(map.GetLandNeighbourMask(9, 0), 0u) << "off the map";
}
