/*
 * Checks the hex arithmetic from the bottom up: neighbour rules and corner tables against
 * hand-written values, then a WorldGrid built on them, then the search that gathers the visible
 * region of a copy. The grid tests go both ways, from a plot to its world position and back
 * through worldToHex. Some compare floats for exact equality, so the order of the arithmetic
 * counts there. Each test builds what it needs and shares no state with the others.
 */
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/ViewRegion.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Types/Math/Bounds.h"
#include "Types/Math/HexMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace
{
TEST(HexGeometryTest, OppositeDirectionsPairUpAndEverythingElseIsNone)
{
    const struct
    {
        // Below 6 the expected value is the direction with its lowest bit flipped, so 4 gives 5
        // and -1 gives -2: negatives are not turned into none. From 6 up the answer is 6.
        int32_t direction, opposite;
    } cases[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 5}, {5, 4}, {6, 6}, {7, 6}, {1000, 6}, {-1, -2}, {-2, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HexMath::OppositeDirection(c.direction), c.opposite) << c.direction;
}

TEST(HexGeometryTest, OffsetNeighboursFollowTheShiftedRows)
{
    // Directions 2 and 5 both lead to row y - 1. From a shifted row they reach columns x + 1 and
    // x, from an unshifted one x and x - 1: direction 2 takes (3, 1) to (4, 0), but (3, 2) to (3,
    // 1). The directions 6 and -3 give the plot itself.
    const struct
    {
        bool evenRowsShifted;
        int32_t direction, x, y, nx, ny;
    } cases[] = {
        {false, 2, 3, 1, 4, 0},
        {false, 5, 3, 1, 3, 0},
        {false, 2, 3, 2, 3, 1},
        {false, 5, 3, 2, 2, 1},
        {false, 0, 3, 2, 4, 2},
        {false, 1, 3, 2, 2, 2},
        {false, 4, 3, 1, 4, 2},
        {false, 3, 3, 1, 3, 2},
        {false, 6, 3, 1, 3, 1},
        {false, -3, 3, 1, 3, 1},
        // Row -1 is odd.
        {false, 2, 0, -1, 1, -2},
        // Shifting the even rows swaps the rule.
        {true, 2, 3, 1, 3, 0},
        {true, 2, 3, 2, 4, 1},
    };
    for (const auto& c : cases)
    {
        int32_t x = 0, y = 0;
        HexMath::GetOffsetNeighbour(c.evenRowsShifted, c.direction, c.x, c.y, x, y);
        EXPECT_EQ(x, c.nx) << c.evenRowsShifted << " " << c.direction << " (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(y, c.ny) << c.evenRowsShifted << " " << c.direction << " (" << c.x << ", " << c.y << ")";
    }
}

TEST(HexGeometryTest, TablesCoverTheHexAndItsTextureSquare)
{
    uint16_t indices[12];
    HexMath::CopyHexFanIndices(indices);
    // Twelve indices make four triangles, as many as six corners need; the set drops the repeats
    // and shows that no corner is left out.
    std::set<uint16_t> used(indices, indices + 12);
    EXPECT_EQ(used, (std::set<uint16_t>{0, 1, 2, 3, 4, 5}));

    ZhqVector4 corners[6];
    HexMath::CopyHexCorners(corners);
    for (const ZhqVector4& c : corners)
    {
        EXPECT_NEAR(c.x + c.y + c.z, 0.0f, 1e-6f);
        EXPECT_EQ(c.w, 1.0f);
    }

    // Every corner lands inside the unit square; the pointed ends touch v = 0 and v = 1 and
    // the flat sides u = 0 and u = 1.
    ZhqVector2 uvs[6];
    HexMath::GetCornerUVs(corners, uvs);
    float minU = 1.0f, maxU = 0.0f, minV = 1.0f, maxV = 0.0f;
    for (const ZhqVector2& uv : uvs)
    {
        minU = std::min(minU, uv.x), maxU = std::max(maxU, uv.x);
        minV = std::min(minV, uv.y), maxV = std::max(maxV, uv.y);
    }
    // The basis's rounded constants leave about 1e-5 of slack.
    EXPECT_NEAR(minU, 0.0f, 3e-5f);
    EXPECT_NEAR(maxU, 1.0f, 3e-5f);
    EXPECT_NEAR(minV, 0.0f, 3e-5f);
    EXPECT_NEAR(maxV, 1.0f, 3e-5f);

    const ZhqMatrixRow skew = HexMath::BuildUVSkewMatrix();
    const ZhqVector2 centre = ZhqMatrixRow::TransformCoord2({0.5f, 0.5f}, skew);
    // The skew keeps y and scales x about the middle: u = 1 lies 0.5 from it and moves to 0.5 +
    // 0.5 * 0.866 = 0.933.
    const ZhqVector2 edge = ZhqMatrixRow::TransformCoord2({1.0f, 0.25f}, skew);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    EXPECT_NEAR(edge.x, 0.5f + 0.5f * 0.866f, 1e-6f);
    EXPECT_NEAR(edge.y, 0.25f, 1e-6f);
}

TEST(HexGeometryTest, EveryPlotOfASmallGridRoundTripsThroughTheWorld)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {20, 12}, true, 64);
    for (int32_t row = 0; row < 12; ++row)
    {
        for (int32_t column = 0; column < 20; ++column)
        {
            const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, column, row);
            ZhqVector4 cube = ZhqMatrixRow::TransformVector4(ZhqVector3{centre.x, centre.y, 0.0f}, grid.worldToHex);
            // The transform leaves small float errors. Rounding to the nearest hex first keeps the
            // casts below from truncating 4.9999 to 4.
            HexMath::RoundCubeCoords(&cube, &cube, 1);
            const int32_t r = static_cast<int32_t>(cube.y);
            // Axial x falls one behind the column every two rows, so half the row is added back:
            // in row 5, column 7 has x = 5, and 5 + (5 >> 1) = 7.
            EXPECT_EQ(static_cast<int32_t>(cube.x) + (r >> 1), column) << column << "," << row;
            EXPECT_EQ(r, row) << column << "," << row;
        }
    }
}
} // namespace

namespace
{
// The search's copy box and radius, as the grid gives them.
float CopyRadiusSquared(const WorldGrid& grid)
{
    // Half the box's diagonal, squared. The radius test below hangs on a single float step, so
    // this must give the very float the search works with.
    const float halfW = (grid.boundsMax.x - grid.boundsMin.x) * 0.5f;
    const float halfH = (grid.boundsMax.y - grid.boundsMin.y) * 0.5f;
    return halfH * halfH + halfW * halfW;
}

// Planes no box lies wholly outside of.
void OpenPlanes(ZhqPlane planes[6])
{
    // With a zero normal the plane's distance is 1 at every point, so nothing is behind it.
    for (int i = 0; i < 6; ++i)
        planes[i] = {0.0f, 0.0f, 0.0f, 1.0f};
}

TEST(HexGeometryTest, AOneHexGridsFirstAndLastHexAreOne)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {1, 1}, false, 64);
    // c1 is the axial (columns - 1 - ((rows - 1) >> 1), rows - 1) hex.
    ZhqMatrixRow first, last;
    WorldGrid::GetHexTransform(grid, {0, 0}, first);
    WorldGrid::GetHexTransform(grid, {1 - 1 - ((1 - 1) >> 1), 1 - 1}, last);
    EXPECT_EQ(first, last);
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const ZhqVector2& c : corners)
    {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, 0, 0);
    EXPECT_EQ(grid.boundsMin.x, centre.x + minX);
    EXPECT_EQ(grid.boundsMax.x, centre.x + maxX);
    EXPECT_EQ(grid.boundsMin.y, centre.y + minY);
    EXPECT_EQ(grid.boundsMax.y, centre.y + maxY);
}

// A hex whose centre lies exactly at radius² from the search's centre point is left out; one
// float step nearer, it is in.
TEST(HexGeometryTest, AHexExactlyAtTheCopyRadiusIsSkipped)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {3, 1}, false, 64);
    const float radiusSquared = CopyRadiusSquared(grid);
    const ZhqVector2 hex = WorldGrid::GetPlotCentre(grid, 0, 0);
    // A point right of the hex at exactly radius² in float arithmetic: along a few heights
    // through the hex, the first x whose squared distance reaches the radius.
    float x = 0.0f, y = 0.0f;
    bool exact = false;
    // Squared distances in float skip values, so a height may have no x that hits radiusSquared
    // exactly; further heights are tried until one does, and x and y stay at that point.
    for (int h = 0; h < 64 && !exact; ++h)
    {
        y = hex.y + 0.37f * static_cast<float>(h);
        const float dy = hex.y - y;
        const auto reaches = [&](float px) {
            const float dx = hex.x - px;
            return dx * dx + dy * dy >= radiusSquared;
        };
        // The root is a first guess, clamped because a dy beyond the radius would make it NaN. The
        // walks then step down until the distance falls short and up to the first float that
        // reaches it, each for at most 64 steps.
        x = hex.x + std::sqrt(std::max(radiusSquared - dy * dy, 0.0f));
        for (int steps = 0; steps < 64 && reaches(x); ++steps)
            x = std::nextafter(x, -FLT_MAX);
        for (int steps = 0; steps < 64 && !reaches(x); ++steps)
            x = std::nextafter(x, FLT_MAX);
        const float dx = hex.x - x;
        exact = dx * dx + dy * dy == radiusSquared;
    }
    // Without an exact hit the test could not tell a strict comparison from one that lets the edge
    // in.
    ASSERT_TRUE(exact) << "no float point at exactly the radius; pick another grid";
    ASSERT_LT(x, grid.boundsMax.x) << "the centre point must lie in the copy box";
    ASSERT_LT(y, grid.boundsMax.y) << "the centre point must lie in the copy box";

    ZhqPlane planes[6];
    OpenPlanes(planes);
    const ZhqVector2 last = WorldGrid::GetPlotCentre(grid, 2, 0);
    const ViewRegion bounds = {hex.x, hex.y, last.x, hex.y};
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    float cornerMinX = corners[0].x;
    for (const ZhqVector2& c : corners)
        cornerMinX = std::min(cornerMinX, c.x);
    const struct
    {
        const char* name;
        float centreX;
        bool hexSeen;
    } cases[] = {
        {"at radius squared", x, false},
        {"one float nearer", std::nextafter(x, -FLT_MAX), true},
    };
    for (const auto& c : cases)
    {
        const ViewRegion region = AccumulateCopyRegion(grid, 0.0f, bounds, {c.centreX, y}, planes);
        // Other hexes of the row stay in the region in both cases, so it is minX that tells
        // whether hex 0 was taken.
        ASSERT_FALSE(region.IsEmpty()) << c.name;
        // Hex 0 alone reaches the leftmost x of the row.
        EXPECT_EQ(region.minX == hex.x + cornerMinX, c.hexSeen) << c.name << ": " << region.minX;
    }
}
} // namespace
