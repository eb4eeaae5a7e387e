#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using V = ZhqVector2;

TEST(Geometry2DTest, SegmentCrossingsCountTheirEndsAndRefuseParallels)
{
    const struct
    {
        V p1, p2, q1, q2;
        bool crosses;
        V point;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {{0, 0}, {1, 0}, {1, -1}, {1, 1}, true, {1, 0}}, // touching at p2: parameter exactly 1
        {{0, 0}, {1, 0}, {0, -1}, {0, 1}, true, {0, 0}}, // parameter exactly 0
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}},    // the lines cross beyond the segment
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},     // parallel
        {{0, 0}, {4, 0}, {1, 0}, {3, 0}, false, {}},     // collinear overlap counts as parallel
    };
    for (const auto& c : cases)
    {
        V out{-9, -9};
        EXPECT_EQ(Math::SegmentsIntersect2D(c.p1, c.p2, c.q1, c.q2), c.crosses);
        EXPECT_EQ(Math::IntersectSegments2D(c.p1, c.p2, c.q1, c.q2, out), c.crosses);
        if (c.crosses)
        {
            EXPECT_FLOAT_EQ(out.x, c.point.x);
            EXPECT_FLOAT_EQ(out.y, c.point.y);
        }
    }
}

TEST(Geometry2DTest, RaysAndClosestPoints)
{
    float t = 0.0f;
    EXPECT_TRUE(Math::IntersectRaySegment2D({0, 0}, {2, 0}, {4, -1}, {4, 1}, t));
    EXPECT_FLOAT_EQ(t, 2.0f); // in units of the direction's length
    EXPECT_TRUE(Math::IntersectRaySegment2D({5, 0}, {1, 0}, {4, -1}, {4, 1}, t));
    EXPECT_FLOAT_EQ(t, -1.0f); // behind the origin
    EXPECT_FALSE(Math::IntersectRaySegment2D({0, 0}, {1, 0}, {0, 1}, {4, 1}, t));
    EXPECT_TRUE(Math::IntersectRaySegment2D({0, 0}, {1, 0}, {3, 0}, {3, 2}, t)); // segment end

    V out;
    Math::ClosestPointOnSegment2D(out, {0, 0}, {4, 0}, {1, 3});
    EXPECT_EQ(out, V(1, 0));
    Math::ClosestPointOnSegment2D(out, {0, 0}, {4, 0}, {-5, 3});
    EXPECT_EQ(out, V(0, 0));
    Math::ClosestPointOnSegment2D(out, {0, 0}, {4, 0}, {9, 3});
    EXPECT_EQ(out, V(4, 0));
    Math::ClosestPointOnSegment2D(out, {2, 2}, {2, 2}, {9, 3}); // no length: its start
    EXPECT_EQ(out, V(2, 2));
}

TEST(Geometry2DTest, DistancesAndBoxes)
{
    EXPECT_FLOAT_EQ(Math::SegmentDistanceSq2D({0, 0}, {2, 2}, {0, 2}, {2, 0}), 0.0f);
    EXPECT_FLOAT_EQ(Math::SegmentDistanceSq2D({0, 0}, {4, 0}, {1, 3}, {3, 2}), 4.0f);
    EXPECT_FLOAT_EQ(Math::SegmentDistanceSq2D({0, 0}, {4, 0}, {6, 0}, {8, 0}), 4.0f);

    EXPECT_TRUE(Math::SegmentBoundsOverlap2D({0, 0}, {1, 1}, {1, 1}, {3, 3})); // bounds included
    EXPECT_TRUE(Math::SegmentBoundsOverlap2D({0, 0}, {1, 1}, {-1, 2}, {2, -1}));
    EXPECT_FALSE(Math::SegmentBoundsOverlap2D({0, 0}, {1, 1}, {1.01f, 0}, {3, 0}));
}

TEST(Geometry2DTest, AreasAndPointTests)
{
    const std::vector<V> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}}; // counter-clockwise
    EXPECT_FLOAT_EQ(Math::PolygonArea2D(square.data(), square.data() + 4), 4.0f);
    EXPECT_FLOAT_EQ(Math::PolygonArea2D(square.data(), square.data() + 2), 0.0f);
    EXPECT_FLOAT_EQ(Math::PolygonSignedArea2D(square.data(), 4, 1.0f), 4.0f);
    const std::vector<V> clockwise(square.rbegin(), square.rend());
    EXPECT_FLOAT_EQ(Math::PolygonSignedArea2D(clockwise.data(), 4, 1.0f), -4.0f);
    EXPECT_NEAR(Math::PolygonSignedArea2D(square.data(), 4, 0.1f), 0.04f, 1e-6f);

    EXPECT_EQ(Math::PointInPolygon2D(square.data(), 4, V(1, 1)), 1);
    EXPECT_EQ(Math::PointInPolygon2D(square.data(), 4, V(3, 1)), 0);
    EXPECT_EQ(Math::PointInPolygon2D(square.data(), 4, V(1, 2)), 1); // half-open in y: the top edge is in
    EXPECT_EQ(Math::PointInPolygon2D(square.data(), 4, V(1, 0)), 0); // the bottom edge is out
    EXPECT_EQ(Math::PointInPolygon2D(square.data(), 0, V(1, 1)), 0);
}

TEST(Geometry2DTest, SimplifyKeepsAVertexWhenItsNextOneMatters)
{
    // A vertex stays when its next vertex is far from it and from the segment to the one
    // after; so the vertex before a redundant one is what goes. The last tests read the
    // compacted front.
    std::vector<V> square = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
    uint32_t count = Math::SimplifyPolygon2D(square.data(), 5, 0.01f);
    std::vector<V> expected = {{1, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(std::vector<V>(square.begin(), square.begin() + count), expected);

    std::vector<V> close = {{0, 0}, {2, 0}, {2, 2}, {2.0f, 2.001f}, {0, 2}};
    count = Math::SimplifyPolygon2D(close.data(), 5, 0.01f);
    expected = {{0, 0}, {2.0f, 2.001f}, {0, 2}};
    EXPECT_EQ(std::vector<V>(close.begin(), close.begin() + count), expected);

    std::vector<V> plain = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(Math::SimplifyPolygon2D(plain.data(), 4, 0.01f), 4u);
}

TEST(AutomemTest, MarksGiveBackWhatFollowsThemAndOverflowFails)
{
    Automem arena;
    ASSERT_TRUE(arena.Create(64));
    arena.PushMark(); // a fresh arena keeps no mark
    EXPECT_EQ(arena.markHead, 0u);
    ASSERT_NE(arena.Allocate(10, 4), nullptr);
    arena.PushMark();
    EXPECT_EQ(arena.markHead, 12u);
    ASSERT_NE(arena.Allocate(8, 8), nullptr);
    EXPECT_EQ(arena.used, 24u);
    EXPECT_EQ(arena.Allocate(48, 4), nullptr); // does not fit: nothing is written, nothing moves
    EXPECT_EQ(arena.used, 24u);
    EXPECT_EQ(arena.refusals, 1u);
    EXPECT_EQ(arena.TryAllocate(48, 4), nullptr); // optional room is not a refusal
    EXPECT_EQ(arena.refusals, 1u);
    arena.PopMark();
    EXPECT_EQ(arena.used, 12u);
    EXPECT_EQ(arena.markHead, 0u);

    // A mark that finds no room must not give back the structures before it when popped.
    ASSERT_NE(arena.Allocate(52, 4), nullptr);
    arena.PushMark();
    arena.PopMark();
    EXPECT_EQ(arena.used, 64u);
    EXPECT_EQ(arena.highWater, 64u);
    arena.Destroy();
    EXPECT_FALSE(arena.Create(uint64_t(1) << 33)); // beyond the arena's 32-bit offsets
}
} // namespace
