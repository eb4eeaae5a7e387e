/*
 * Flattens single plots of a 6 x 4 grid and checks which bits and dirty marks change. CubeQ turns
 * offset plots into the cube coordinate SetFlattened takes, while At and IsPlotDirty read by
 * offset. SetFlattened returns whether the grid changed, so repeated or off-map calls give false.
 */
#include "App/Engine/TerrainFlattenGrid.h"

#include <gtest/gtest.h>

namespace
{
using Engine::TerrainFlattenGrid;

// q of the offset plot (x, y).
int32_t CubeQ(int32_t x, int32_t y)
{
    return x - y / 2;
}
} // namespace

TEST(TerrainFlattenGrid, SetsThePlotAndTheFacingSidesOfItsNeighbours)
{
    TerrainFlattenGrid grid;
    grid.Create(6, 4, false);
    ASSERT_TRUE(grid.SetFlattened(CubeQ(2, 2), 2, true));
    EXPECT_EQ(grid.At(2, 2), TerrainFlattenGrid::kFlattened);
    EXPECT_TRUE(grid.IsDirty());
    EXPECT_TRUE(grid.IsPlotDirty(2, 2));
    // Plot (3, 2) does get a side bit, yet only the plot that was set counts as dirty.
    EXPECT_FALSE(grid.IsPlotDirty(3, 2));
    // Row 2 has q = x - 1; (dq, dr) = (0, +1) is (x 2, y 3); its side 3 (0, -1) faces back.
    struct Neighbour
    {
        int32_t x, y;
        uint8_t side;
    };
    // For example (3, 2) has q = 2, one more than the centre's 1, and its side 1 faces back.
    const Neighbour neighbours[] = {{2, 3, 1u << 3}, {1, 2, 1u << 4}, {2, 1, 1u << 5},
                                    {1, 1, 1u << 0}, {3, 2, 1u << 1}, {1, 3, 1u << 2}};
    for (const Neighbour& n : neighbours)
        EXPECT_EQ(grid.At(n.x, n.y), n.side) << n.x << "," << n.y;
    EXPECT_FALSE(grid.SetFlattened(CubeQ(2, 2), 2, true)) << "already set";
    // Cleared first, so the dirty plot at the end can only come from unflattening.
    grid.ClearDirty();
    ASSERT_TRUE(grid.SetFlattened(CubeQ(2, 2), 2, false));
    for (const Neighbour& n : neighbours)
        EXPECT_EQ(grid.At(n.x, n.y), 0) << n.x << "," << n.y;
    EXPECT_EQ(grid.At(2, 2), 0);
    EXPECT_TRUE(grid.IsPlotDirty(2, 2));
}

TEST(TerrainFlattenGrid, OffTheMapNothingAndXWrapsOnAWrappingGrid)
{
    struct Case
    {
        const char* name;
        bool wrap;
        int32_t x, y;
        bool changes;
        int32_t shownX; // where the bit lands
    };
    // Only x wraps: -1 becomes 5, and 6002 becomes 6002 % 6 = 2, so any number of turns round the
    // map works.
    const Case cases[] = {{"row above", false, 1, -1, false, 0},
                          {"row below", false, 1, 4, false, 0},
                          {"left, no wrap", false, -1, 1, false, 0},
                          {"right, no wrap", false, 6, 1, false, 0},
                          {"left, wrapping", true, -1, 1, true, 5},
                          {"right, wrapping", true, 6, 1, true, 0},
                          {"far right, wrapping", true, 6 * 1000 + 2, 1, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainFlattenGrid grid;
        grid.Create(6, 4, c.wrap);
        EXPECT_EQ(grid.SetFlattened(CubeQ(c.x, c.y), c.y, true), c.changes);
        if (c.changes)
        {
            EXPECT_EQ(grid.At(c.shownX, c.y), TerrainFlattenGrid::kFlattened);
        }
        EXPECT_EQ(grid.IsDirty(), c.changes);
    }
    // A hex of the largest q does not overflow into the map.
    TerrainFlattenGrid grid;
    grid.Create(6, 4, false);
    // The column would be q + 3 / 2, one more than INT32_MAX holds.
    EXPECT_FALSE(grid.SetFlattened(INT32_MAX, 3, true));
}
