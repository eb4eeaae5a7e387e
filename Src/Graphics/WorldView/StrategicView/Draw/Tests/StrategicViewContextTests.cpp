// The render context: buckets per mode, replay per map copy, node hand-over, tiling snap and
// the edge cases of copies and grids.
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"

#include <cmath>
#include <limits>

namespace SvDrawTest
{
namespace
{
// The tile count across the map is width times x, and it is cut down to a whole number but not
// below one. With width 10, x 0.37 means 3.7 tiles, so 3 remain and x becomes 0.3; x 0.05 means
// half a tile, so it is raised to 0.1. The other components are scaled by the same factor, which
// the w of -x checks.
TEST(StrategicViewTiling, SnapsToWholeTilesAcrossTheMap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float width, x;
        float expectedScale; // of the vector, after an invalid x became 1
        float expectedX;
    } cases[] = {
        {10.0f, 0.37f, 3.0f / 3.7f, 0.3f}, // 3.7 tiles -> 3
        {10.0f, 0.4f, 1.0f, 0.4f},         // already whole
        {10.0f, 0.05f, 2.0f, 0.1f},        // half a tile -> one, never zero
        {10.0f, nan, 1.0f, 1.0f},          // from outside: taken as 1 (10 tiles)
        {10.0f, inf, 1.0f, 1.0f},          {10.0f, -0.25f, 1.0f, 1.0f},
        {10.0f, 0.0f, 1.0f, 1.0f},         {0.0f, 0.37f, 1.0f, 0.37f}, // a view of no map keeps the vector
    };
    for (const Case& c : cases)
    {
        const ZhqVector4 out = StrategicView_SnapTiling({c.x, 0.0f, 0.0f, -c.x}, c.width);
        SCOPED_TRACE(testing::Message() << "width " << c.width << " x " << c.x);
        EXPECT_NEAR(out.x, c.expectedX, 1e-5f);
        EXPECT_TRUE(std::isfinite(out.w));
        // For an invalid x the input w is just as unusable, so only its being finite is required;
        // the exact scale of w is checked for valid x alone.
        if (std::isfinite(c.x) && c.x > 0.0f)
        {
            EXPECT_NEAR(out.w, -c.x * c.expectedScale, 1e-5f);
        }
        const double tiles = double(out.x) * c.width;
        if (c.width > 0.0f)
        {
            EXPECT_NEAR(tiles, std::round(tiles), 1e-4);
        }
    }
}

// The expected counts agree with last - first + 1 taken as unsigned and then held to 1 to 4. The
// pair 0, -1 gives 0 and is raised to 1, while 3, -3 gives -5, which wraps to a huge number and
// ends at 4 rather than 1.
TEST(StrategicViewCopies, CountIsHeldToOneToFour)
{
    struct Case
    {
        int32_t first, last;
        uint32_t expected;
    } cases[] = {{0, 0, 1}, {-1, 2, 4}, {0, 9, 4}, {0, -1, 1}, {3, -3, 4}};
    for (const Case& c : cases)
    {
        RenderView view;
        view.firstCopy = c.first;
        view.lastCopy = c.last;
        EXPECT_EQ(StrategicView_MapCopyCount(view), c.expected) << c.first << ".." << c.last;
    }
}

TEST(StrategicViewPlacement, CellCentresAndEdgeMasks)
{
    // ceil(y / 2) rounds toward positive infinity, negative rows too.
    const ZhqVector3 a = StrategicView_CellCentre(3, 3);
    // For cell (3, 3) the row shift is ceil(1.5) = 2, so the centre is about (1.333, 2.333,
    // -3.667). The third coordinate is checked as minus the sum of the others, because cube
    // coordinates add up to zero. Row -3 has the shift ceil(-1.5) = -1, where rounding away from
    // zero would give -2.
    EXPECT_NEAR(a.x, 3 - 2 + 1.0f / 3, 1e-6f);
    EXPECT_NEAR(a.y, 3 - 2.0f / 3, 1e-6f);
    EXPECT_NEAR(a.z, -a.x - a.y, 1e-6f);
    EXPECT_NEAR(StrategicView_CellCentre(0, -3).x, 0 - (-1) + 1.0f / 3, 1e-6f);

    // The map is 4 by 5 here. Without wrapping, the bottom row keeps the third entry alone, row 5
    // the first two, and an inner cell all three. In the side columns the result also depends on
    // whether the row is odd or even, hence rows 2 and 3 for both sides. Wrapping gives cell (0,
    // 3) its missing entries back.
    struct Case
    {
        int32_t x, y;
        bool wrap;
        std::array<float, 3> mask;
    } cases[] = {
        {2, 0, false, {0, 0, 1}}, {2, 5, false, {1, 1, 0}}, {2, 2, false, {1, 1, 1}},
        {0, 2, false, {1, 0, 1}}, {0, 3, false, {1, 0, 0}}, {4, 2, false, {0, 1, 0}},
        {4, 3, false, {0, 1, 1}}, {0, 3, true, {1, 1, 1}},  {0, 0, false, {0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrategicView_CellEdgeMask(c.x, c.y, 4, 5, c.wrap), c.mask) << c.x << ", " << c.y;
}

// The second context is created while the fixture's own is alive, so neither may depend on being
// the only one. Destroy has to clear the buckets and the stream pointer, since both are asked for
// afterwards.
TEST_F(DrawTest, GameViewHasEveryBucketAndMinimapNoReferenceMap)
{
    Start(2, 2, 0);
    for (uint32_t b = 0; b < kBucketCount; ++b)
        EXPECT_TRUE(context.HasBucket(b)) << b;
    StrategicViewRenderContext minimap;
    ASSERT_TRUE(minimap.Create(1));
    for (uint32_t b = 0; b < kBucketCount; ++b)
        EXPECT_EQ(minimap.HasBucket(b), b != kBucketReferenceMap) << b;
    minimap.Destroy();
    EXPECT_FALSE(minimap.HasBucket(kBucketWater));
    EXPECT_EQ(minimap.m_pStream, nullptr);
}

// Three cells with one route piece each are collected once and then replayed per map copy. Render
// returns the 3 collected items whatever the number of copies, while the recorded frame holds one
// set per copy: with four copies, 4 sets of 3 draws. The sets differ in the view constants they
// bind, and set i must bind those of copy i.
TEST_F(DrawTest, EveryItemIsReplayedOncePerCopyWithThatCopysConstants)
{
    Start(4, 3);
    StrategicViewRoutes routes;
    ASSERT_TRUE(routes.Create(0));
    for (int32_t x : {0, 2, 3})
    {
        StrategicViewCell& cell = Reveal(x, 1);
        cell.m_uRoutes[0] = 1;
        cell.m_pRouteArt[0] = &road;
        cell.m_nRoutePieceCount = 1;
    }
    for (uint32_t copies : {1u, 4u})
    {
        const RenderView view = View(copies);
        // Ending the previous frame here keeps the single-copy sets out of what the four-copy
        // round reads.
        NextFrame(view);
        EXPECT_EQ(routes.Render(grid, view, context, true), 3u);
        const std::vector<SetSummary> sets = ReadSets();
        ASSERT_EQ(sets.size(), copies);
        for (uint32_t i = 0; i < copies; ++i)
        {
            EXPECT_EQ(sets[i].name, "Strategic View Routes");
            EXPECT_EQ(sets[i].pass, kPassRoutes);
            EXPECT_EQ(sets[i].draws, 3u);
            ASSERT_EQ(sets[i].bindings.size(), 1u);
            EXPECT_EQ(sets[i].bindings[0].first, kConstantSetView);
            EXPECT_EQ(sets[i].bindings[0].second, context.m_ahCopyConstants[kCopyView][i]);
        }
    }
    routes.Destroy();
}

// The per-frame constants read back from the buffers the frame binds: the view-projection
// with the snapped terrain tiling, and per map copy the copy's view-projection (the view's
// matrix after a shift of (first + i) map widths along x, worked out here), the scale block
// and the scene block with the snapped second tiling at byte 144.
TEST_F(DrawTest, ThePerFrameConstantsHoldTheViewTheCopiesAndTheSnappedTilings)
{
    Start(4, 3);
    RenderView view = View(4);
    view.firstCopy = -1;
    view.lastCopy = 2;
    view.wrapWidth = 10.0f;
    view.zoom = 2.5f;
    float matrix[16];
    // The matrix is not symmetric, so a transposed upload would not match the expected floats.
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0.25f * static_cast<float>(i + 1) - (i % 5 == 0 ? 3.0f : 0.0f);
    std::memcpy(&view.viewProjection, matrix, sizeof matrix);
    Graphics::EndCommandFrame();
    // UpdateConstants is called directly, and not through NextFrame, because this test needs
    // tilings that the snap really changes.
    context.UpdateConstants(view, {0.37f, 0.0f, 0.0f, -0.37f}, {0.25f, 0.5f, 0.0f, 0.0f});

    // Reads the first floats of a constant set. EXPECT is used because gtest's ASSERT needs a
    // function returning void; a null handle or mapping leaves zeros in a vector of the full
    // length, so the comparison still runs.
    const auto read = [](uint16_t set, size_t floats) {
        std::vector<float> out(floats);
        const uint8_t* mapped = set != 0 ? Graphics::Renderer::MapBuffer(set) : nullptr;
        EXPECT_NE(mapped, nullptr);
        if (mapped)
            std::memcpy(out.data(), mapped, floats * sizeof(float));
        return out;
    };
    const auto near = [](const std::vector<float>& got, const std::vector<float>& expected, const char* what) {
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-4f) << what << " float " << i;
    };
    const std::vector<float> vp(matrix, matrix + 16);
    const float a = 3.0f / 3.7f; // 3.7 tiles across the map: 3
    const std::vector<float> tilingA = {0.37f * a, 0.0f, 0.0f, -0.37f * a};
    // The first component sets the scale for the whole vector: 0.25 x 10 is 2.5 tiles, cut to 2, a
    // factor of 0.8 that also turns 0.5 into 0.4.
    const std::vector<float> tilingB = {0.2f, 0.4f, 0.0f, 0.0f}; // 2.5 tiles: 2
    const auto join = [](std::initializer_list<std::vector<float>> parts) {
        std::vector<float> out;
        for (const std::vector<float>& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    near(read(context.m_hViewConstantsB, 20), join({vp, tilingA}), "view B");
    near(read(context.m_hViewConstantsA, 32), join({vp, vp}), "view A");
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // Row vectors: the shift's last row (dx, 0, 0, 1) times the matrix adds dx x row 0 to row 3.
        const float dx = static_cast<float>(view.firstCopy + static_cast<int32_t>(i)) * 10.0f;
        std::vector<float> copy = vp;
        // The first copy index is -1, so dx runs -10, 0, 10, 20. In copy 0 float 12 is 3.25 +
        // (-10) x (-2.75) = 30.75.
        for (int c = 0; c < 4; ++c)
            copy[12 + c] += dx * vp[c];
        near(read(context.m_ahCopyConstants[kCopyView][i], 20), join({copy, tilingA}), "set 1");
        near(read(context.m_ahCopyConstants[kCopyScale][i], 3), {1.0f, 2.5f, 1.0f}, "set 16");
        // Two matrices and one vector are 36 floats, which puts the tiling at byte 36 x 4 = 144.
        near(read(context.m_ahCopyConstants[kCopyScene][i], 40),
             join({copy, copy, std::vector<float>(4, 0.0f), tilingB}), "set 5");
    }
}

TEST_F(DrawTest, AFullTailNodeGetsANewNodeBeforeTheNextDraw)
{
    // 41 x 20 cells of five pieces: 4,100 draws, four more than a node holds.
    Start(41, 19);
    StrategicViewRoutes routes;
    ASSERT_TRUE(routes.Create(0));
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            StrategicViewCell& cell = Reveal(x, y);
            cell.m_uRoutes[2] = 1;
            cell.m_nRoutePieceCount = kCellRoutePieces;
        }
    const RenderView view = View();
    NextFrame(view);
    EXPECT_EQ(routes.Render(grid, view, context, true), 4100u);
    const auto frame = GraphicsTest::RecordedFrame::Read();
    ASSERT_EQ(frame.sets.size(), 1u);
    // Each range stands for one node. Running over into a second node must not open a second set,
    // and the draws must be split with the first node full.
    ASSERT_EQ(frame.sets[0].ranges.size(), 2u);
    EXPECT_EQ(frame.sets[0].ranges[0].draws.size(), kDrawsPerNode);
    EXPECT_EQ(frame.sets[0].ranges[1].draws.size(), 4u);
    // The next frame starts again from one node.
    NextFrame(view);
    StrategicViewCell& only = *grid.GetCell(0, 0);
    // All cells stay revealed and keep their route; setting the piece count to 0 is enough to
    // silence them, which leaves the one draw of cell (0, 0).
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            grid.GetCell(x, y)->m_nRoutePieceCount = &only == grid.GetCell(x, y) ? 1 : 0;
    EXPECT_EQ(routes.Render(grid, view, context, true), 1u);
    const auto next = GraphicsTest::RecordedFrame::Read();
    ASSERT_EQ(next.sets.size(), 1u);
    EXPECT_EQ(next.sets[0].ranges.size(), 1u);
    routes.Destroy();
}

// The context is created without Start, so the grid keeps its initial size and the view's wrap
// width is 0. The passes must cope with a terrain rectangle far outside the grid, and with
// wrapping around a width of zero.
TEST_F(DrawTest, AnEmptyGridRecordsNothingAndOpensNoSet)
{
    ASSERT_TRUE(context.Create(0));
    StrategicViewTerrain terrain;
    StrategicViewWater water;
    StrategicViewRoutes routes;
    StrategicViewClutter clutter;
    StrategicViewOverlay overlay;
    ASSERT_TRUE(terrain.Create(0) && water.Create(0) && routes.Create(0) && clutter.Create(0) && overlay.Create(0));
    const RenderView view = View(4);
    NextFrame(view);
    for (bool wrap : {false, true})
    {
        EXPECT_EQ(terrain.Render(grid, {-5, -5, 50, 50}, 0, context, wrap), 0u);
        EXPECT_EQ(water.Render(grid, view, context, wrap), 0u);
        EXPECT_EQ(routes.Render(grid, view, context, wrap), 0u);
        EXPECT_EQ(clutter.Build(grid, view, context, wrap), 0u);
        EXPECT_EQ(overlay.Render(grid, view, context, wrap), 0u);
    }
    EXPECT_TRUE(ReadSets().empty());
    // A grid with cells but none revealed opens no set either.
    ASSERT_TRUE(grid.Resize(3, 3));
    // These cells exist but were never passed to Reveal, so they have neither a revealed amount
    // nor a blend from the fixture.
    EXPECT_EQ(terrain.Render(grid, {0, 0, 3, 4}, 0, context, false), 0u);
    EXPECT_EQ(water.Render(grid, view, context, false), 0u);
    EXPECT_TRUE(ReadSets().empty());
    terrain.Destroy();
    water.Destroy();
    routes.Destroy();
    clutter.Destroy();
    overlay.Destroy();
}
} // namespace
} // namespace SvDrawTest
