/*
 * Checks two chains of calculations. One builds a camera matrix, finds the ground rectangle it
 * sees and turns that rectangle into a range of horizontal map copies, for ordinary views,
 * boundary values and unusable matrices. The other rounds a light direction, fits a projection
 * around a region, snaps that region to shadow texels and adjusts colour. Each test builds its own
 * inputs, so no state passes between them.
 */
#include "Graphics/Scene/ViewRegion.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
// Row vectors: a point p goes to p x M.
ZhqVector3 ProjectPoint(const ZhqVector3& p, const ZhqMatrixRow& m)
{
    // The result is divided by w. The light matrix and the clip-to-texture matrix both rely on
    // that, since they leave w at values other than 1.
    return ZhqMatrixRow::TransformCoordProject(p, m);
}

ZhqMatrixRow CameraViewProjection(const ZhqVector3& eye, const ZhqVector3& target, float aspect)
{
    ZhqMatrixRow view, projection;
    ZhqMatrixRow::LookAt(view, eye, target, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::PerspectiveFov(projection, 0.7853982f, aspect, 10.0f, 10000.0f);
    return ZhqMatrixRow::Multiply(view, projection);
}

WorldGrid WrappingGrid()
{
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    return grid;
}

TEST(ViewRegionTest, ATopDownViewSeesTheGroundUnderIt)
{
    const WorldGrid grid = WrappingGrid();
    EXPECT_EQ(WorldWrapWidth(grid), 5376.0f);
    const ZhqMatrixRow viewProjection = CameraViewProjection({0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 0.0f}, 1.5f);
    const ViewRegion region = ComputeVisibleRegion(viewProjection, grid);
    ASSERT_FALSE(region.IsEmpty());
    // Half the screen height at 2000 units under a 45-degree field, grown by at most a hex.
    const float halfHeight = 2000.0f * std::tan(0.7853982f * 0.5f);
    // tan(22.5 degrees) x 2000 is about 828.4, so minY must lie between -908.4 and -828.4: one
    // limit shows that no visible ground is cut off, the other that the margin stays small.
    EXPECT_LE(region.minY, -halfHeight);
    EXPECT_GE(region.minY, -halfHeight - 80.0f);
    EXPECT_GE(region.maxY, halfHeight);
    EXPECT_LE(region.maxY, halfHeight + 80.0f);
    EXPECT_LE(region.minX, -1.5f * halfHeight);
    EXPECT_GE(region.maxX, 1.5f * halfHeight);
    EXPECT_GE(region.minX, -1.5f * halfHeight - 80.0f);

    const WrapCopies copies = FindWrapCopies(region, WorldWrapWidth(grid), grid.boundsMax.x);
    EXPECT_EQ(copies.first, 0);
    EXPECT_EQ(copies.last, 0);
}

TEST(ViewRegionTest, AViewOverTheMapsEdgeSeesTheNextCopy)
{
    const WorldGrid grid = WrappingGrid();
    const float edge = grid.boundsMax.x;
    // The camera stands straight above the right edge, at x of about 2688, and sees some 1243
    // units to either side, so its view crosses from copy 0 into copy 1.
    const ZhqMatrixRow viewProjection = CameraViewProjection({edge, 0.0f, 2000.0f}, {edge, 0.0f, 0.0f}, 1.5f);
    const ViewRegion region = ComputeVisibleRegion(viewProjection, grid);
    ASSERT_FALSE(region.IsEmpty());
    EXPECT_LT(region.minX, edge);
    EXPECT_GT(region.maxX, edge);
    const WrapCopies copies = FindWrapCopies(region, WorldWrapWidth(grid), edge);
    EXPECT_EQ(copies.first, 0);
    EXPECT_EQ(copies.last, 1);
    EXPECT_EQ(WrapCopyCount(copies), 2u);
}

TEST(ViewRegionTest, WrapCopiesAtTheirBoundaries)
{
    constexpr float kW = 5376.0f;
    constexpr float kX = 2700.0f;
    // Copy n covers x from kX + (n - 1) * kW up to kX + n * kW, so copy 0 starts at -2676 and copy
    // 1 at 2700. In the fourth row minX is -8057, 5 units left of the start of copy -1, which
    // makes it copy -2. In the last row, -5 and 5 are where the search gives up.
    const struct
    {
        ViewRegion visible;
        int32_t first, last;
    } cases[] = {
        {{kX - kW + 10.0f, 0.0f, kX - 10.0f, 1.0f}, 0, 0},
        // minX exactly on a copy's start gives that copy.
        {{kX, 0.0f, kX + 10.0f, 1.0f}, 1, 1},
        {{2.0f * kW + kX, 0.0f, 2.0f * kW + kX + 10.0f, 1.0f}, 3, 3},
        {{kX - 2.0f * kW - 5.0f, 0.0f, kX - kW + 5.0f, 1.0f}, -2, 0},
        // Empty, inverted or non-finite regions see no copy, and far-off ones stop searching.
        {{}, 0, 0},
        {ViewRegion::Inverted(), 0, 0},
        {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f}, 0, 0},
        {{-FLT_MAX, 0.0f, FLT_MAX, 1.0f}, -5, 5},
    };
    for (const auto& c : cases)
    {
        const WrapCopies copies = FindWrapCopies(c.visible, kW, kX);
        EXPECT_EQ(copies.first, c.first) << c.visible.minX << " " << c.visible.maxX;
        EXPECT_EQ(copies.last, c.last) << c.visible.minX << " " << c.visible.maxX;
    }
    EXPECT_EQ(FindWrapCopies({0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, kX).first, 0);
}

TEST(ViewRegionTest, WrapCopyCountIsLimitedToFour)
{
    // The count is last - first + 1 in unsigned arithmetic: 3..1 wraps to 4294967295 and is cut to
    // 4, while 1..0 gives exactly 0.
    const struct
    {
        WrapCopies copies;
        uint32_t count;
    } cases[] = {{{0, 0}, 1u}, {{-1, 1}, 3u}, {{0, 3}, 4u}, {{-2, 2}, 4u}, {{3, 1}, 4u}, {{1, 0}, 0u}};
    for (const auto& c : cases)
        EXPECT_EQ(WrapCopyCount(c.copies), c.count) << c.copies.first << ".." << c.copies.last;
}

TEST(ViewRegionTest, HostileCamerasSeeNothingAndReturnAtOnce)
{
    const WorldGrid grid = WrappingGrid();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ZhqMatrixRow withNaN = CameraViewProjection({0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 0.0f}, 1.5f);
    withNaN.mRow2.y = nan;
    // Copied from the NaN matrix, but the next line overwrites its one bad entry, so infinity is
    // tested without a NaN beside it.
    ZhqMatrixRow withInf = withNaN;
    withInf.mRow2.y = inf;
    const struct
    {
        const char* name;
        ZhqMatrixRow viewProjection;
    } cases[] = {
        {"NaN in the matrix", withNaN},
        {"infinity in the matrix", withInf},
        {"looking at the sky", CameraViewProjection({0.0f, 0.0f, 2000.0f}, {0.0f, 10.0f, 4000.0f}, 1.5f)},
        // A zero-sized target: aspect 0 / 0.
        {"zero-sized target", CameraViewProjection({0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 0.0f}, nan)},
    };
    for (const auto& c : cases)
    {
        const ViewRegion region = ComputeVisibleRegion(c.viewProjection, grid);
        EXPECT_TRUE(region.IsEmpty()) << c.name;
        const WrapCopies copies = FindWrapCopies(region, WorldWrapWidth(grid), grid.boundsMax.x);
        EXPECT_EQ(copies.first, 0) << c.name;
        EXPECT_EQ(copies.last, 0) << c.name;
    }
}

TEST(ViewLightTest, TheLightDirectionIsQuantisedBeforeItIsNormalised)
{
    // 0.7071 x 512 is 362.04, which rounds to 362 and gives 0.70703125; 0.5 is a whole 256 steps
    // already. The expected values divide these rounded components by their own length.
    const ZhqVector3 q = QuantiseLightDirection({0.5f, 0.5f, 0.7071f});
    const float length = std::sqrt(0.5f * 0.5f * 2.0f + 0.70703125f * 0.70703125f);
    EXPECT_NEAR(q.x, 0.5f / length, 1e-6f);
    EXPECT_NEAR(q.z, 0.70703125f / length, 1e-6f);
}

TEST(ViewLightTest, TheLightFitCoversTheRegionAndItsShadows)
{
    const ZhqVector3 d = ZhqVector3{0.3f, -0.2f, 0.9f}.Normalized();
    // The scene is 64 - (-50) = 114 units high, so the slanted light carries a floor point 114 x
    // 0.3 / 0.9 = 38 units towards +x and about 25.3 towards -y. The fitted rectangle therefore
    // ends at x = 1038 and y = -525.3, where the floor point below must land.
    const ViewRegion region = {-1000.0f, -500.0f, 1000.0f, 500.0f};
    const ZhqMatrixRow light = FitLightProjection(d, region, -50.0f, 64.0f, 1.0f);
    // The top of the scene lands at depth 0 and its floor at 1; a point on the top at the
    // region's corner maps to the fitted rectangle's edge or inside.
    const ZhqVector3 top = ProjectPoint({-1000.0f, 500.0f, 64.0f}, light);
    EXPECT_NEAR(top.z, 0.0f, 1e-5f);
    EXPECT_NEAR(top.x, -1.0f, 1e-5f); // d.x > 0 widens towards +x only
    EXPECT_NEAR(top.y, 1.0f, 1e-5f);  // d.y < 0 widens towards -y only
    // A point on the floor moves along the light, onto the widened side's edge.
    const ZhqVector3 floor = ProjectPoint({1000.0f, -500.0f, -50.0f}, light);
    EXPECT_NEAR(floor.z, 1.0f, 1e-5f);
    EXPECT_NEAR(floor.x, 1.0f, 1e-5f);
    EXPECT_NEAR(floor.y, -1.0f, 1e-5f);

    // Straight down, the look-at takes y as its up vector; otherwise z.
    const ZhqMatrixRow down = BuildLightLookAt({0.0f, 0.0f, 1.0f}, region, -50.0f, 64.0f);
    EXPECT_TRUE(IsFiniteMatrix(down));
    const ZhqVector3 target = ZhqMatrixRow::TransformCoord({0.0f, 0.0f, 7.0f}, down);
    EXPECT_NEAR(target.x, 0.0f, 1e-3f);
    EXPECT_NEAR(target.y, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(target.z), 5000.0f, 1e-2f);

    // Snapping moves the region by less than one texel.
    const ViewRegion snapped = SnapLightRegion(region, light, 2048);
    // The fitted rectangle is 2038 units wide, so a texel covers about 0.995 units; the limit of
    // 2200 / 2048, about 1.07, leaves a little room above that.
    EXPECT_LT(std::fabs(snapped.minX - region.minX), 2200.0f / 2048.0f);
    EXPECT_EQ(snapped.maxX - snapped.minX, region.maxX - region.minX);
}

TEST(ViewLightTest, SaturationPushesAwayFromGrey)
{
    const struct
    {
        ZhqVector3 colour;
        float saturation;
        ZhqVector3 expected;
    } cases[] = {
        {{0.2f, 0.5f, 0.9f}, 0.0f, {0.2f, 0.5f, 0.9f}},
        {{1.5f, -0.5f, 0.5f}, 0.0f, {1.0f, 0.0f, 0.5f}},
        {{1.0f, 0.0f, 0.0f}, -1.0f, {0.299f, 0.299f, 0.299f}},
        {{0.6f, 0.5f, 0.4f}, 1.0f, {0.6f * 2.0f - 0.5185f, 0.5f * 2.0f - 0.5185f, 0.4f * 2.0f - 0.5185f}},
    };
    for (const auto& c : cases)
    {
        const ZhqVector3 out = SaturateColor(c.colour, c.saturation);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f) << c.saturation;
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f) << c.saturation;
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f) << c.saturation;
    }
    // The matrix gives (2, 0, 1) with w = 2 here. After the division, the clip corner (1, 1) is
    // the texture's top right, and the depth is unchanged.
    const ZhqVector3 texel = ProjectPoint({1.0f, 1.0f, 0.5f}, ClipToTextureMatrix());
    EXPECT_EQ(texel.x, 1.0f);
    EXPECT_EQ(texel.y, 0.0f);
    EXPECT_EQ(texel.z, 0.5f);
}
} // namespace
