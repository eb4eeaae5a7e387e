/*
 * Drives Math::PointTiling over rectangles and checks the stream of points it hands to a callback:
 * range, batch size, density, spread and repeatability. Tile passes Collect as the callback and a
 * Collected as its user pointer, so each test sees the joined points as well as the size of every
 * batch. The raw tables are included inside a nested namespace and checked directly.
 */
#include "Types/Math/Bounds.h"
#include "Types/Math/PointTiling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
namespace Tables
{
#include "Types/Math/PointTilingTables.inc"
}

struct Collected
{
    std::vector<float> xs, ys;
    std::vector<uint32_t> batches;
};

// Appends copies, so nothing here relies on the generator's arrays lasting beyond the call. xs and
// ys stay equal in length, and that length is the sum of batches.
void Collect(void* user, uint32_t count, const float* xs, const float* ys)
{
    auto* c = static_cast<Collected*>(user);
    c->batches.push_back(count);
    c->xs.insert(c->xs.end(), xs, xs + count);
    c->ys.insert(c->ys.end(), ys, ys + count);
}

ZhqRect Rect(float x0, float y0, float x1, float y1)
{
    ZhqRect r;
    r.m_v2Min = {x0, y0};
    r.m_v2Max = {x1, y1};
    return r;
}

Collected Tile(float density, const ZhqRect& rect)
{
    Collected c;
    // The user pointer is the address of a local, so every callback must have run by the time this
    // returns.
    Math::PointTiling(Collect, &c, density, rect);
    return c;
}

TEST(MathPointTiling, TablesAreSound)
{
    // One entry for each tile: raising kTileCount above 8 means extending this list, or the loop
    // reads past its end.
    const uint16_t counts[8] = {509, 503, 510, 513, 502, 517, 506, 502};
    for (int t = 0; t < Tables::kTileCount; ++t)
    {
        EXPECT_EQ(Tables::kTilePoints[t], counts[t]);
        for (int i = 0; i < 16; ++i)
            EXPECT_LT(Tables::kTileChildren[t][i], Tables::kTileCount);
        for (int i = 0; i < Tables::kTileSlots; ++i)
        {
            ASSERT_TRUE(Tables::kTileX[t][i] >= 0.0f && Tables::kTileX[t][i] < 1.0f);
            ASSERT_TRUE(Tables::kTileY[t][i] >= 0.0f && Tables::kTileY[t][i] < 1.0f);
        }
    }
}

TEST(MathPointTiling, EmitsNothingForEmptyRequests)
{
    const ZhqRect unit = Rect(0, 0, 1, 1);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own case because every ordered comparison with it is false, so a plain
    // "density <= 0" test would let it through.
    for (float density : {0.0f, -100.0f, nan, inf, -inf})
        EXPECT_TRUE(Tile(density, unit).batches.empty()) << density;
    // These rectangles lie wholly outside the unit square, where no points are expected at any
    // density.
    EXPECT_TRUE(Tile(1000.0f, Rect(2, 2, 3, 3)).batches.empty());
    EXPECT_TRUE(Tile(1000.0f, Rect(-3, 0, -2, 1)).batches.empty());
    EXPECT_TRUE(Tile(1000.0f, Rect(0.6f, 0.6f, 0.4f, 0.4f)).batches.empty()); // inverted
    Math::PointTiling(nullptr, nullptr, 1000.0f, unit);                       // no callback: no crash
}

TEST(MathPointTiling, BatchesAndBounds)
{
    const ZhqRect rect = Rect(0.1f, 0.2f, 0.7f, 0.9f);
    const Collected c = Tile(10000.0f, rect);
    ASSERT_FALSE(c.batches.empty());
    for (size_t i = 0; i < c.batches.size(); ++i)
    {
        EXPECT_GT(c.batches[i], 0u);
        EXPECT_LE(c.batches[i], 64u);
        if (i + 1 < c.batches.size())
        {
            // For example, 4200 points must arrive as 65 batches of 64 and a last one of 40.
            EXPECT_EQ(c.batches[i], 64u) << "only the last batch is partial";
        }
    }
    for (size_t i = 0; i < c.xs.size(); ++i)
    {
        // The minimum edge is included and the maximum excluded.
        ASSERT_GE(c.xs[i], 0.1f);
        ASSERT_LT(c.xs[i], 0.7f);
        ASSERT_GE(c.ys[i], 0.2f);
        ASSERT_LT(c.ys[i], 0.9f);
    }
    // Density is points per unit area: 10000 over 0.6 x 0.7 gives 4200, accepted within 420 either
    // way.
    const double expected = 10000.0 * 0.6 * 0.7;
    EXPECT_NEAR(static_cast<double>(c.xs.size()), expected, 0.1 * expected);
}

TEST(MathPointTiling, CountFollowsDensity)
{
    for (float density : {100.0f, 2000.0f, 10000.0f, 50000.0f})
    {
        const Collected c = Tile(density, Rect(0, 0, 1, 1));
        EXPECT_NEAR(static_cast<double>(c.xs.size()), density, 0.1 * density) << density;
    }

    // A huge density is capped: bounded work, about the cap's share of a small rectangle.
    const Collected huge = Tile(1.0e30f, Rect(0.5f, 0.5f, 0.52f, 0.52f));
    const double capped = Math::kPointTilingMaxDensity * 0.02 * 0.02;
    EXPECT_NEAR(static_cast<double>(huge.xs.size()), capped, 0.1 * capped);
}

TEST(MathPointTiling, WellSpreadAndRepeatable)
{
    const Collected a = Tile(10000.0f, Rect(0, 0, 1, 1));
    const Collected b = Tile(10000.0f, Rect(0, 0, 1, 1));
    EXPECT_EQ(a.xs, b.xs);
    EXPECT_EQ(a.ys, b.ys);
    EXPECT_EQ(a.batches, b.batches);

    // About 25 points in each cell of a 20 x 20 grid: none may be nearly empty or crowded.
    int cells[20][20] = {};
    // Coordinates below 1 keep the index within 0 to 19; 0.37 * 20 = 7.4 lands in cell 7.
    for (size_t i = 0; i < a.xs.size(); ++i)
        ++cells[static_cast<int>(a.xs[i] * 20)][static_cast<int>(a.ys[i] * 20)];
    for (const auto& column : cells)
        for (int n : column)
        {
            EXPECT_GE(n, 12);
            EXPECT_LE(n, 40);
        }
}
} // namespace
