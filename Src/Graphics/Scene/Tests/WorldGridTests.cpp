/*
 * Checks where hex centres, outer bounds and corners lie in world units, and that the grid's two
 * matrices undo each other. Each test initialises its own grids with hexes 64 units wide and
 * compares them with values worked out from the layout rule, so the tests can run in any order.
 */
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kRowStep = 0.866f * 64.0f;

ZhqVector2 GridCentre(const WorldGrid& grid, int32_t column, int32_t row)
{
    return WorldGrid::GetPlotCentre(grid, column, row);
}

TEST(WorldGridTest, CentresFollowTheOffsetLayoutAroundTheMapCentre)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {80, 50}, true, 64);
    EXPECT_EQ(grid.wraps, 1u);
    EXPECT_EQ(grid.columns, 80u);
    EXPECT_EQ(grid.rows, 50u);
    // Hex (0, 0) sits half a map from the origin; columns 64 apart, odd rows shifted by 32.
    const struct
    {
        // Rows may be negative: row -1 counts as odd and is shifted right like row 1, so {3, -1}
        // lies at x = -37 * 64 + 32 = -2336.
        int32_t column, row;
        float x, y;
    } cases[] = {
        {0, 0, -40.0f * 64.0f, -25.0f * kRowStep},         {1, 0, -39.0f * 64.0f, -25.0f * kRowStep},
        {0, 1, -40.0f * 64.0f + 32.0f, -24.0f * kRowStep}, {3, -1, -37.0f * 64.0f + 32.0f, -26.0f * kRowStep},
        {79, 49, 39.0f * 64.0f + 32.0f, 24.0f * kRowStep},
    };
    for (const auto& c : cases)
    {
        const ZhqVector2 p = GridCentre(grid, c.column, c.row);
        // The layout's rounded constants drift the far corner by about a tenth of a unit.
        EXPECT_NEAR(p.x, c.x, 0.2f) << c.column << "," << c.row;
        EXPECT_NEAR(p.y, c.y, 0.2f) << c.column << "," << c.row;
    }
    // Every hex lies on the ground, and the way back lands on whole cube coordinates.
    const ZhqVector4 world = ZhqMatrixRow::Transform4(ZhqVector4(7.0f, 3.0f, -10.0f, 1.0f), grid.hexToWorld);
    EXPECT_EQ(world.z, 0.0f);
    const ZhqVector4 cube = ZhqMatrixRow::TransformVector4(world.XYZ(), grid.worldToHex);
    EXPECT_NEAR(cube.x, 7.0f, 1e-3f);
    EXPECT_NEAR(cube.y, 3.0f, 1e-3f);
    EXPECT_NEAR(cube.z, -10.0f, 1e-3f);
}

TEST(WorldGridTest, BoundsSpanTheFirstAndLastHexOutlines)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {80, 50}, false, 64);
    EXPECT_EQ(grid.wraps, 0u);
    const float halfHeight = 64.0f / std::sqrt(3.0f); // centre to the pointed top
    EXPECT_NEAR(grid.boundsMin.x, -40.0f * 64.0f - 32.0f, 0.01f);
    // The last hex is in row 49, an odd row, so the right edge carries the 32-unit shift as well
    // as half a hex: 2496 + 32 + 32 = 2560. The left edge comes from row 0 and adds the half hex
    // alone.
    EXPECT_NEAR(grid.boundsMax.x, 39.0f * 64.0f + 32.0f + 32.0f, 0.2f);
    EXPECT_NEAR(grid.boundsMin.y, -25.0f * kRowStep - halfHeight, 0.05f);
    EXPECT_NEAR(grid.boundsMax.y, 24.0f * kRowStep + halfHeight, 0.2f);
    EXPECT_EQ(grid.boundsMin.z, -50.0f);
    EXPECT_EQ(grid.boundsMax.z, 64.0f);
    EXPECT_EQ(grid.groundPlane[2], 1.0f);

    // A one-hex map: first and last hex are the same, the box is one outline.
    WorldGrid one;
    WorldGrid::Init(one, {1, 1}, false, 64);
    EXPECT_NEAR(one.boundsMax.x - one.boundsMin.x, 64.0f, 0.01f);
    EXPECT_NEAR(one.boundsMax.y - one.boundsMin.y, 2.0f * halfHeight, 0.05f);
    EXPECT_NEAR(one.boundsMin.x + one.boundsMax.x, 2.0f * GridCentre(one, 0, 0).x, 0.01f);
}

TEST(WorldGridTest, PlotTransformTakesTheAxialHex)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    ZhqMatrixRow plot, hex;
    // The key holds the column in its low 32 bits and the row in its high 32. Column 5 in row 3 is
    // axial 5 - (3 - 1) / 2 = 4, hence the hex {4, 3} to compare with.
    WorldGrid::GetPlotTransform(grid, 5ull | 3ull << 32, plot);
    WorldGrid::GetHexTransform(grid, {4, 3}, hex);
    EXPECT_EQ(plot, hex);
    const ZhqVector2 centre = GridCentre(grid, 5, 3);
    EXPECT_NEAR(plot.mRow3.x, centre.x, 0.01f);
    EXPECT_NEAR(plot.mRow3.y, centre.y, 0.01f);
    // A hostile key does not overflow.
    WorldGrid::GetPlotTransform(grid, 0x80000000ull | 0x7FFFFFFFull << 32, plot);
}

TEST(HexLayoutTest, CornerOffsetsOutlineAPointedHex)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {10, 10}, false, 64);
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    const float radius = 64.0f / std::sqrt(3.0f);
    for (int k = 0; k < 6; ++k)
    {
        // Corner 0 lies 30 degrees below the x axis, at about (32, -18.5), and the others follow
        // counter-clockwise, with corner 2 at the top.
        const float angle = (-30.0f + 60.0f * static_cast<float>(k)) * 3.14159265f / 180.0f;
        EXPECT_NEAR(corners[k].x, radius * std::cos(angle), 0.05f) << k;
        EXPECT_NEAR(corners[k].y, radius * std::sin(angle), 0.05f) << k;
    }

    ZhqMatrixRow translation;
    ZhqMatrixRow::Translation(translation, 100.0f, -7.0f, 3.0f);
    // With the three direction rows at zero, just the translation is left, and it must not leak
    // into offsets measured from the centre.
    translation.mRow0 = translation.mRow1 = translation.mRow2 = ZhqVector4(0.0f, 0.0f, 0.0f, 0.0f);
    HexMath::GetCornerOffsets(translation, corners);
    for (const ZhqVector2& c : corners)
    {
        EXPECT_EQ(c.x, 0.0f);
        EXPECT_EQ(c.y, 0.0f);
    }
}
} // namespace
