// The copy region search solves each row of hexes in closed form and tests single hexes only
// where a row's ends are in doubt: its rectangles must be those of testing every hex in turn,
// bit for bit, for cameras of every tilt, orbit and height over maps of several sizes.
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/ViewRegion.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Types/Math/Bounds.h"
#include "Types/Math/HexMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// The column and row of the hex under a world point. The slanted axes become offset columns by
// adding half the row: q = 3, r = 5 gives column 5. The shift rounds down where a division would
// round towards zero: r = -1 gives column 2 for q = 3, not 3.
TZhqInt2 SearchOffsetHexAt(const WorldGrid& grid, float x, float y)
{
    ZhqVector4 cube = ZhqMatrixRow::TransformVector4(ZhqVector3{x, y, 0.0f}, grid.worldToHex);
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    // The coordinates are whole numbers after rounding, so the casts drop no fraction.
    const int32_t q = static_cast<int32_t>(cube.x);
    const int32_t r = static_cast<int32_t>(cube.y);
    return {q + (r >> 1), r};
}

// Every hex of the clamped bounds in turn, as the search is defined.
ViewRegion EveryHexRegion(const WorldGrid& grid, float copyOffsetX, const ViewRegion& bounds, const ZhqVector2& centre,
                          const ZhqPlane planes[6])
{
    // Only x moves with the copy. The column range below comes from the shifted box and is not
    // wrapped here, so a neighbouring copy is searched through columns beyond the map's own.
    const float boxMinX = grid.boundsMin.x + copyOffsetX, boxMaxX = grid.boundsMax.x + copyOffsetX;
    const float boxMinY = grid.boundsMin.y, boxMaxY = grid.boundsMax.y;
    const ViewRegion clamped = {std::clamp(bounds.minX, boxMinX, boxMaxX), std::clamp(bounds.minY, boxMinY, boxMaxY),
                                std::clamp(bounds.maxX, boxMinX, boxMaxX), std::clamp(bounds.maxY, boxMinY, boxMaxY)};
    const float cx = std::clamp(centre.x, boxMinX, boxMaxX);
    const float cy = std::clamp(centre.y, boxMinY, boxMaxY);
    const float halfW = (boxMaxX - boxMinX) * 0.5f, halfH = (boxMaxY - boxMinY) * 0.5f;
    // Half the box's diagonal, squared: a box of 200 by 100 gives 100 * 100 + 50 * 50 = 12500. The
    // circle is drawn around the clamped centre, not the middle of the box, so it can cut off far
    // hexes.
    const float radiusSquared = halfH * halfH + halfW * halfW;
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    // Starts inverted so that the first corner sets both ends. The result is the hex's bounding
    // box relative to its centre.
    ViewRegion extent = ViewRegion::Inverted();
    for (const ZhqVector2& c : corners)
        extent.Extend(c.x, c.y);
    const TZhqInt2 a = SearchOffsetHexAt(grid, clamped.minX, clamped.minY);
    const TZhqInt2 b = SearchOffsetHexAt(grid, clamped.maxX, clamped.maxY);
    ViewRegion result = ViewRegion::Inverted();
    // The min and max keep the loops valid whichever way the hex axes run against the world's.
    for (int32_t row = std::min(a.j, b.j); row <= std::max(a.j, b.j); ++row)
        for (int32_t column = std::min(a.i, b.i); column <= std::max(a.i, b.i); ++column)
        {
            const ZhqVector2 hex = WorldGrid::GetPlotCentre(grid, column, row);
            const float dx = hex.x - cx, dy = hex.y - cy;
            if (dx * dx + dy * dy >= radiusSquared)
                continue;
            // The height comes from the whole grid's bounds, so a hex counts as seen if any level
            // of its column may be in view.
            const ZhqVector3 lo = {hex.x + extent.minX, hex.y + extent.minY, grid.boundsMin.z};
            const ZhqVector3 hi = {hex.x + extent.maxX, hex.y + extent.maxY, grid.boundsMax.z};
            if (Math::BoxOutsideFrustum(planes, lo, hi))
                continue;
            result.Extend(lo.x, lo.y);
            result.Extend(hi.x, hi.y);
        }
    // Still inverted if no hex passed, which is what IsEmpty reports to the caller.
    return result;
}

TEST(CopyRegionSearchTest, RowsSolvedInClosedFormGiveEveryHexsRegion)
{
    struct GridCase
    {
        int32_t columns, rows;
        uint32_t hexSize;
    };
    // The sizes reach down to a single hex, where a row's first and last hex are the same.
    const GridCase grids[] = {{84, 54, 64}, {20, 12, 64}, {128, 80, 32}, {1, 1, 64}, {7, 3, 100}};
    // A fixed seed, so a failing camera number can be found again on the next run.
    std::mt19937 random(181);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int compared = 0, seen = 0;
    for (const GridCase& g : grids)
    {
        WorldGrid grid;
        WorldGrid::Init(grid, {g.columns, g.rows}, true, g.hexSize);
        const float width = grid.boundsMax.x - grid.boundsMin.x;
        const float height = grid.boundsMax.y - grid.boundsMin.y;
        for (int i = 0; i < 120; ++i)
        {
            // A tilt of at most 1.2 radians keeps the eye above the ground: the lowest is about
            // 300 * cos(1.2) = 109.
            const float tilt = unit(random) * 1.2f, orbit = unit(random) * 6.2831853f;
            const float distance = 300.0f + unit(random) * 6000.0f;
            // The target's x runs from 0.2 widths left of the map to 0.2 widths right of it, so
            // views cross the seam between copies.
            const ZhqVector3 target = {grid.boundsMin.x + unit(random) * width * 1.4f - width * 0.2f,
                                       grid.boundsMin.y + unit(random) * height, 0.0f};
            const ZhqVector3 eye =
                target + ZhqVector3{distance * std::sin(tilt) * std::sin(orbit),
                                    -distance * std::sin(tilt) * std::cos(orbit), distance * std::cos(tilt)};
            ZhqMatrixRow view, projection;
            ZhqMatrixRow::LookAt(view, eye, target,
                                 i % 7 == 0 ? ZhqVector3{0.0f, 1.0f, 0.0f} : ZhqVector3{0.0f, 0.0f, 1.0f});
            ZhqMatrixRow::PerspectiveFov(projection, 0.4f + unit(random), 0.8f + unit(random) * 1.5f, 10.0f, 10000.0f);
            ZhqPlane planes[6];
            ZhqMatrixRow::ExtractFrustumPlanes(planes, ZhqMatrixRow::Multiply(view, projection));
            // Any bounds and centre, not only those of a ground search: the search must hold
            // for all of them.
            const float x0 = target.x - unit(random) * width, x1 = target.x + unit(random) * width;
            const float y0 = target.y - unit(random) * height, y1 = target.y + unit(random) * height;
            const ViewRegion bounds = {x0, y0, x1, y1};
            const ZhqVector2 centre = {x0 + (x1 - x0) * unit(random), y0 + (y1 - y0) * unit(random)};
            // The map itself and its neighbour one width away on either side.
            for (int k = -1; k <= 1; ++k)
            {
                const float offset = static_cast<float>(k) * width;
                const ViewRegion expected = EveryHexRegion(grid, offset, bounds, centre, planes);
                const ViewRegion got = AccumulateCopyRegion(grid, offset, bounds, centre, planes);
                // Exact comparison on purpose: both sides must do the same float arithmetic on the
                // hexes at the edges. Empty results are compared too, so the search must also
                // return the same inverted values.
                ASSERT_EQ(got.minX, expected.minX) << g.columns << " camera " << i << " copy " << k;
                ASSERT_EQ(got.minY, expected.minY) << g.columns << " camera " << i << " copy " << k;
                ASSERT_EQ(got.maxX, expected.maxX) << g.columns << " camera " << i << " copy " << k;
                ASSERT_EQ(got.maxY, expected.maxY) << g.columns << " camera " << i << " copy " << k;
                ++compared;
                seen += expected.IsEmpty() ? 0 : 1;
            }
        }
    }
    // The cameras see hexes in most cases and none in some.
    EXPECT_GT(seen, compared / 3);
    // 5 grids, 120 cameras and 3 copies make 1800 comparisons: more than 600 must see something,
    // and at least one must see nothing, or one of the two outcomes would go untested.
    EXPECT_LT(seen, compared);
}
} // namespace
