// Map sizes and positions come from the gameplay library and saved games: every size and
// position below has a defined answer and no sanitizer report (the test build traps
// float-to-integer overflow).
#include "App/Engine/GameSplineDatabase.h"
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainHeightSampler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
using Engine::GameSplineDatabase;
using Engine::HexEdgeCode;
using Engine::HexOutline;
using Engine::PlotMask;
using Engine::SplinePoint;
using Engine::TerrainHeightParameters;
using Engine::TerrainHeightSampler;

// The spline database, the mask and the sampler must accept and refuse the same sizes, and a
// refused object must still answer queries with harmless values.
TEST(OutsideInput, SizesAreCheckedBeforeUse)
{
    struct SizeCase
    {
        int32_t width, height;
        bool accepted;
    };
    // The last two sizes overflow a 32-bit product: 65536 * 65536 is 2^32, which wraps to 0 and
    // would look like an empty map, and INT_MAX * 2 exceeds the signed range.
    const SizeCase sizes[] = {{0, 5, false}, {5, 0, false},  {-1, 5, false},      {5, -1, false},       {1, 1, true},
                              {33, 1, true}, {32, 32, true}, {INT_MAX, 2, false}, {65536, 65536, false}};
    for (const SizeCase& c : sizes)
    {
        GameSplineDatabase splines;
        EXPECT_EQ(splines.Initialize(ZhqMatrixRow::Identity(), c.width, c.height, true, 4096), c.accepted)
            << c.width << " x " << c.height;
        PlotMask mask;
        EXPECT_EQ(mask.Initialize(c.width, c.height, 1, ZhqMatrixRow::Identity()), c.accepted);
        TerrainHeightSampler sampler;
        TerrainHeightParameters p;
        // Negative sizes turn into huge unsigned ones here, so the sampler has to refuse them by
        // their magnitude and not by their sign.
        p.width = static_cast<uint32_t>(c.width);
        p.height = static_cast<uint32_t>(c.height);
        p.maxX = p.maxY = 10.0f;
        EXPECT_EQ(sampler.Initialize(p, nullptr), c.accepted);
        // Refused objects still answer.
        ZhqVector2 position{1.0f, 1.0f};
        EXPECT_TRUE(std::isfinite(sampler.GetHeightAt(position)));
        bool computed = false;
        // The segment's point count of 5 comes back even with a null output and a refused
        // database.
        EXPECT_EQ(splines.GetEdgeSegment(HexEdgeCode{0, 0, 0, 0}, nullptr, &computed), 5);
        // Marking a plot of a refused mask has no storage to write to and must leave the weight
        // finite.
        mask.SetMarked(0, 0, true);
        EXPECT_TRUE(std::isfinite(mask.GetWeight(0.0f, 0.0f)));
    }

    // Rectangles without area, or with NaN or infinite bounds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row is minX, minY, maxX, maxY. In the last one both bounds are finite, but the width of
    // 6e38 exceeds the largest float and becomes infinite, so checking the bounds alone is not
    // enough.
    const float rectangles[][4] = {{0, 0, 0, 10},   {0, 0, 10, 0},     {5, 0, 1, 10},         {nan, 0, 10, 10},
                                   {0, 0, inf, 10}, {-inf, 0, 10, 10}, {-3e38f, 0, 3e38f, 10}};
    for (const auto& r : rectangles)
    {
        TerrainHeightSampler sampler;
        TerrainHeightParameters p;
        p.width = p.height = 8;
        p.minX = r[0];
        p.minY = r[1];
        p.maxX = r[2];
        p.maxY = r[3];
        EXPECT_FALSE(sampler.Initialize(p, nullptr)) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
        EXPECT_FALSE(sampler.IsInitialized());
        ZhqVector2 position{1.0f, 1.0f};
        // Without a valid rectangle the height is exactly 0, wherever the position is.
        EXPECT_EQ(sampler.GetHeightAt(position), 0.0f);
    }
    TerrainHeightSampler huge;
    TerrainHeightParameters p;
    p.width = 0xFFFFFFFFu; // -1 read unsigned
    p.height = 4;
    p.maxX = p.maxY = 1.0f;
    EXPECT_FALSE(huge.Initialize(p, nullptr));
}

TEST(OutsideInput, PositionsAtAndBeyondEveryEdge)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With a maximum of 10 the clamp ends at 9.9, so the list has values on the limit, between it
    // and the edge, and beyond.
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f, -10.0f, 0.0f, 9.9f, 10.0f, 20.0f, 3.3f};
    struct GridCase
    {
        uint32_t width, height;
    };
    // The sizes are one full tile, one column into a second tile, partly used tiles on both axes,
    // and a single sample that has no neighbour to blend with.
    for (const GridCase& g : {GridCase{32, 32}, GridCase{33, 1}, GridCase{40, 37}, GridCase{1, 1}})
    {
        PlotMask mask;
        ASSERT_TRUE(mask.Initialize(12, 12, 1, ZhqMatrixRow::Identity()));
        mask.SetMarked(3, 3, true);
        TerrainHeightSampler sampler;
        TerrainHeightParameters p;
        p.width = g.width;
        p.height = g.height;
        p.maxX = p.maxY = 10.0f;
        ASSERT_TRUE(sampler.Initialize(p, &mask));
        // Heights on every sample including the padding-adjacent last row and column.
        for (uint32_t y = 0; y < g.height; ++y)
            for (uint32_t x = 0; x < g.width; ++x)
                sampler.GetGrid().SetSample(x, y, static_cast<float>(x + 100 * y));
        // Samples grow with x and y, so the last one is the largest: 39 + 100 * 36 = 3639 for 40 x
        // 37. Blending cannot leave the range of its corners, so a result outside 0 to top means a
        // wrong read.
        const float top = static_cast<float>((g.width - 1) + 100 * (g.height - 1));
        for (float x : values)
        {
            for (float y : values)
            {
                ZhqVector2 position{x, y};
                const float h = sampler.GetHeightAt(position);
                // Written as comparisons so that NaN, which compares false, fails too.
                EXPECT_TRUE(h >= 0.0f && h <= top) << x << ", " << y << " -> " << h;
                EXPECT_TRUE(position.x >= 0.0f && position.x <= 9.9f) << x;
                EXPECT_TRUE(position.y >= 0.0f && position.y <= 9.9f) << y;
                // Sample gets the raw values and not the moved position, so it has to do its own
                // clamping.
                const float direct = sampler.GetGrid().Sample(x, y);
                EXPECT_TRUE(direct >= 0.0f && direct <= top) << x << ", " << y << " -> " << direct;
                const float w = mask.GetWeight(x, y);
                EXPECT_TRUE(w >= 0.0f && w <= 1.0f) << x << ", " << y;
            }
        }
        const int32_t edges[] = {INT_MIN, -1, 0, 1, static_cast<int32_t>(g.width), INT_MAX};
        for (int32_t x : edges)
            for (int32_t y : edges)
                EXPECT_TRUE(std::isfinite(sampler.GetGrid().GetSample(x, y)));
    }
}

TEST(OutsideInput, HexCodesAtTheEdgesOfTheIntegers)
{
    GameSplineDatabase db;
    ASSERT_TRUE(db.Initialize(ZhqMatrixRow::Identity(), 10, 10, true, 4096));
    PlotMask mask;
    ASSERT_TRUE(mask.Initialize(10, 10, 1, ZhqMatrixRow::Identity()));
    const int32_t coordinates[] = {INT_MIN, INT_MIN + 1, -1, 0, 9, 10, INT_MAX - 1, INT_MAX};
    const SplinePoint five[5] = {};
    const SplinePoint three[3] = {};
    for (int32_t x : coordinates)
    {
        for (int32_t y : coordinates)
        {
            // The sum needs 64 bits: INT_MAX + INT_MAX is 4294967294, and its negative narrows to
            // 2.
            const HexEdgeCode edge{x, y, static_cast<int32_t>(-(static_cast<int64_t>(x) + y)), 7};
            db.AddEdgeSegment(edge, five);
            db.AddJoint(edge, 1, three);
            SplinePoint out[5];
            bool computed;
            EXPECT_EQ(db.GetEdgeSegment(edge, out, &computed), 5);
            EXPECT_EQ(db.GetJoint(edge, -1, out, &computed), 3);
            // The results are not used; the calls only have to get through extreme coordinates
            // without overflowing.
            GameSplineDatabase::StepNext(edge);
            GameSplineDatabase::StepPrevious(edge);
            const Engine::HexPlot wrapped = db.WrapPlot(x, y);
            // Wrapping brings x onto the map but leaves rows alone, so only rows 0 to 9 can end up
            // on it.
            if (y >= 0 && y < 10)
            {
                EXPECT_TRUE(db.IsOnMap(wrapped)) << x << ", " << y;
            }
            mask.SetMarked(x, y, true);
            mask.SetMarked(x, y, false);
        }
    }

    // Every stop mask from every code: at most one turn, and the outputs stay bounded.
    for (uint8_t code = 0; code < 12; ++code)
    {
        // The counter is wider than the mask because a uint8_t would wrap at 255 and never end the
        // loop.
        for (uint32_t stop = 0; stop < 256; ++stop)
        {
            HexOutline outline;
            HexEdgeCode lineStart{};
            const HexEdgeCode edge{4, 4, -8, code};
            db.AppendHexOutline(outline, edge, lineStart, HexEdgeCode{0, 0, 0, 0}, static_cast<uint8_t>(stop));
            ASSERT_EQ(outline.lineStarts.size(), 1u);
            // An open line has 34 to 40 points, and a closed one exactly 40.
            ASSERT_LE(outline.points.size(), 2u + 32u + 6u) << int(code) << " " << stop;
            ASSERT_GE(outline.points.size(), 2u + 32u);
            // Closed only by coming back to the start.
            if (outline.closed[0])
            {
                EXPECT_EQ(outline.points.size(), 2u + 32u + 6u) << int(code) << " " << stop;
            }
        }
    }
}
} // namespace
