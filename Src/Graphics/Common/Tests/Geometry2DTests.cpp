#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"
#include "Types/Math/ZhqMatrixRow.h"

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

TEST(Geometry2DTest, LinesCirclesAndRectangles)
{
    float t = 0.0f;
    // A ray parallel to the segment within the epsilon misses; parameters 0 and 1 hit.
    EXPECT_FALSE(Math::IntersectRaySegment2D({0, 0}, {1, 0.00009f}, {0, 1}, {1, 1}, t));
    EXPECT_TRUE(Math::IntersectRaySegment2D({0, 0}, {1, 0}, {2, 0}, {2, 3}, t)); // s = 0
    EXPECT_TRUE(Math::IntersectRaySegment2D({0, 3}, {1, 0}, {2, 0}, {2, 3}, t)); // s = 1
    EXPECT_FLOAT_EQ(t, 2.0f);

    EXPECT_FLOAT_EQ(Math::ProjectOntoSegment2D({0, 0}, {4, 0}, {1, 5}), 0.25f);
    EXPECT_FLOAT_EQ(Math::ProjectOntoSegment2D({0, 0}, {4, 0}, {-1, 5}), 0.0f);
    EXPECT_FLOAT_EQ(Math::ProjectOntoSegment2D({0, 0}, {4, 0}, {9, 5}), 1.0f);

    V out{-9, -9};
    EXPECT_TRUE(Math::IntersectLines2D({0, 0}, {1, 1}, {4, 0}, {-1, 1}, out));
    EXPECT_EQ(out, V(2, 2));
    EXPECT_FALSE(Math::IntersectLines2D({0, 0}, {1, 1}, {4, 0}, {2, 2}, out));

    float t0 = 0.0f, t1 = 0.0f;
    EXPECT_TRUE(Math::IntersectLineCircle2D({-5, 0}, {1, 0}, {0, 0}, 4.0f, t0, t1));
    EXPECT_FLOAT_EQ(t0, 7.0f);
    EXPECT_FLOAT_EQ(t1, 3.0f);
    EXPECT_FALSE(Math::IntersectLineCircle2D({-5, 3}, {1, 0}, {0, 0}, 4.0f, t0, t1));
    EXPECT_FALSE(Math::IntersectLineCircle2D({0, 0}, {0, 0}, {0, 0}, 4.0f, t0, t1)) << "no direction";

    const struct
    {
        V a, b;
        bool meets;
    } segments[] = {
        {{-1, 1}, {3, 1}, true},             // across
        {{-1, 3}, {3, -1}, true},            // the diagonal through a corner region
        {{-1, 2.5f}, {3, 2.5f}, false},      // above: the boxes do not overlap
        {{1.5f, 2.9f}, {2.9f, 1.5f}, false}, // boxes overlap, all corners on one side
        {{1, 3}, {3, 1}, true},              // its line passes the corner (2, 2): not strictly one side
        {{2, 3}, {3, 2}, false},             // the boxes share (2, 2), but every corner is below its line
    };
    for (const auto& c : segments)
        EXPECT_EQ(Math::SegmentIntersectsRect2D(V(0, 0), V(2, 2), c.a, c.b), c.meets) << c.a.x << "," << c.a.y;
}

TEST(Geometry2DTest, OutlinesHullsAndDuplicates)
{
    // Joined outlines run clockwise whichever way the halves came.
    V joined[4];
    const V lower[] = {{0, 0}, {2, 0}}, upper[] = {{0, 2}, {2, 2}};
    const std::vector<V> clockwise = {{0, 2}, {2, 2}, {2, 0}, {0, 0}};
    ASSERT_EQ(Math::JoinPolylines2D(joined, lower, 2, upper, 2), 4u);
    EXPECT_EQ(std::vector<V>(joined, joined + 4), clockwise) << "counter-clockwise as joined: reversed";
    ASSERT_EQ(Math::JoinPolylines2D(joined, upper, 2, lower, 2), 4u);
    EXPECT_EQ(std::vector<V>(joined, joined + 4), clockwise) << "clockwise as joined: kept";

    // A point off by exactly the tolerance in one coordinate stays.
    std::vector<V> points = {{0, 0}, {0.05f, 0.05f}, {0.5f, 0.0f}, {0.5f, 0.3f}};
    EXPECT_EQ(Math::RemoveNearDuplicates2D(points.data(), 4, 0.5f), 2u);
    EXPECT_EQ(points[1], V(0.5f, 0.0f));

    std::vector<V> line = {{2, 2}, {0, 0}, {1, 1}};
    ASSERT_EQ(Math::ConvexHull2D(line.data(), 3, 0.001f), 2u);
    EXPECT_EQ(line[0], V(0, 0));
    EXPECT_EQ(line[1], V(2, 2)) << "the farthest of one angle is kept";

    // A square with an inner point, a point on an edge and a duplicate: the four corners,
    // clockwise from the lowest.
    std::vector<V> square = {{2, 2}, {0, 2}, {1, 1}, {2, 0}, {0, 0}, {1, 0}, {2, 2}};
    ASSERT_EQ(Math::ConvexHull2D(square.data(), 7, 0.001f), 4u);
    EXPECT_EQ(square[0], V(0, 0));
    EXPECT_EQ(square[1], V(0, 2));
    EXPECT_EQ(square[2], V(2, 2));
    EXPECT_EQ(square[3], V(2, 0));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_LT(Math::Cross2D(square[(i + 1) % 4] - square[i], square[(i + 2) % 4] - square[i]), 0.0f);
}

TEST(Geometry2DTest, TransformedBoxesAndFootprints)
{
    ZhqMatrixRow m;
    ZhqMatrixRow::RotationZ(m, 1.5707963f);
    m.mRow3 = {10, 0, 0, 1};
    const ZhqBoundBox unit = {{0, 0, 0}, {1, 2, 3}};
    ZhqBoundBox grown = {{10, 0, 0}, {10, 0, 0}}; // not reset first
    Math::AddTransformedBox(grown, unit, m);
    EXPECT_NEAR(grown.m_v3Min.x, 8.0f, 1e-5f);
    EXPECT_NEAR(grown.m_v3Max.x, 10.0f, 1e-5f);
    EXPECT_NEAR(grown.m_v3Min.y, 0.0f, 1e-5f);
    EXPECT_NEAR(grown.m_v3Max.y, 1.0f, 1e-5f);
    EXPECT_NEAR(grown.m_v3Max.z, 3.0f, 1e-5f);
    V corners[4];
    Math::TransformFootprint2D(unit, m, corners);
    const V expected[4] = {{10, 0}, {8, 0}, {8, 1}, {10, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-5f) << i;
    }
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
