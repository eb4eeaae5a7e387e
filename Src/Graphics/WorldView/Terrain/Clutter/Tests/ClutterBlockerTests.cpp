#include "Graphics/WorldView/Terrain/Clutter/ClutterGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace ClutterBlockerTests
{
struct Points
{
    std::vector<float> xs, ys;
    std::vector<uint8_t> marks;
    Points(std::initializer_list<ZhqVector2> points, std::initializer_list<uint8_t> premarked = {})
    {
        for (const ZhqVector2& p : points)
        {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        marks.assign(xs.size(), 0);
        for (uint8_t i : premarked)
            marks[i] = 1;
    }
    BlockerQuery Query(DecalRect box = {-1e6f, -1e6f, 1e6f, 1e6f})
    {
        const uint32_t n = static_cast<uint32_t>(xs.size());
        return {{n, marks.data()}, {n, xs.data()}, {n, ys.data()}, box, 0xFF, n};
    }
    std::vector<uint8_t> Marks() const { return marks; }
};

TEST(ClutterBlockerTest, TrianglesMarkPointsInsideOrOnAnEdge)
{
    const ZhqVector2 corners[3] = {{0, 0}, {4, 0}, {0, 4}};
    const uint16_t indices[3] = {0, 1, 2};
    Blocker blocker = {};
    blocker.shape.triangles = {corners, indices, 3, nullptr};
    const float moved[6] = {10, 0, 1, 0, 0, 1};    // shifted 10 in x
    const float flipped[6] = {0, 0, -1, 0, 0, -1}; // turned half round
    const struct
    {
        const char* name;
        const float* transform;
        bool untransformed;
        std::vector<uint8_t> marks;
    } cases[] = {
        {"as stored", moved, true, {1, 1, 1, 0, 1, 0, 0}},
        {"transformed", moved, false, {0, 0, 0, 0, 1, 1, 0}},
        {"turned", flipped, false, {0, 0, 0, 0, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::copy(c.transform, c.transform + 6, blocker.transform);
        blocker.flags = c.untransformed ? kBlockerUntransformed : 0;
        // Inside; on an edge; a corner; outside; outside but already marked; moved copy; turned.
        Points points({{1, 1}, {2, 0}, {0, 4}, {3, 3}, {5, 5}, {11, 1}, {-1, -1}}, {4});
        ClutterBlockerTest::Triangles(blocker, points.Query());
        EXPECT_EQ(points.Marks(), c.marks);
    }
}

TEST(ClutterBlockerTest, StripsTestTheirSectionsWhoseBoxesMeetTheQuery)
{
    // Five segments along x from 0 to 5, y from 0 to 1.
    std::vector<ZhqVector2> strip;
    for (int i = 0; i <= 5; ++i)
    {
        strip.push_back({static_cast<float>(i), 0.0f});
        strip.push_back({static_cast<float>(i), 1.0f});
    }
    Blocker blocker = {};
    blocker.shape.strip.points = strip.data();
    blocker.shape.strip.quadCount = 5;
    const struct
    {
        const char* name;
        uint8_t sections;
        DecalRect box;
        std::vector<uint8_t> marks; // points in segments 0, 2, 4, outside
    } cases[] = {
        {"one section, no box test", 0, {100, 100, 101, 101}, {1, 1, 1, 0}},
        {"two sections, the last takes the rest", 2, {-1, -1, 10, 10}, {1, 1, 1, 0}},
        {"a section whose box misses is skipped", 2, {-1, -1, 1, 2}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        blocker.shape.strip.chunkCount = c.sections;
        // Sections of 5 / 2 = 2 segments: points 0-5 and 4-11; boxes from their corner points.
        const uint16_t boxes[2][4] = {{0, 0, 5, 1}, {4, 4, 11, 5}};
        for (int s = 0; s < 2; ++s)
            std::copy(boxes[s], boxes[s] + 4, blocker.shape.strip.chunks[s]);
        Points points({{0.5f, 0.5f}, {2.5f, 0.5f}, {4.5f, 0.5f}, {5.5f, 0.5f}});
        ClutterBlockerTest::Strip(blocker, points.Query(c.box));
        EXPECT_EQ(points.Marks(), c.marks);
    }
}

TEST(ClutterBlockerTest, PolygonsTestEveryRingOfThreeOrMorePointsInBlockerSpace)
{
    const ZhqVector2 ring[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {5, 5}, {6, 6}};
    const BlockerPolygonRange rings[] = {{ring + 4, ring + 6}, {ring, ring + 4}}; // a pair, then a square
    Blocker blocker = {};
    blocker.shape.polygons = {rings, 2, nullptr};
    // Placed at (10, 10) and scaled by 2: the offset is the negated position, then the inverse.
    const float transform[6] = {-10, -10, 0.5f, 0, 0, 0.5f};
    std::copy(transform, transform + 6, blocker.transform);
    // Inside; beyond the unscaled square but inside the scaled one; the untransformed square;
    // on the pair's line; outside.
    Points points({{11, 11}, {13, 13}, {1, 1}, {21, 21}, {15, 15}});
    ClutterBlockerTest::Polygon(blocker, points.Query());
    EXPECT_EQ(points.Marks(), (std::vector<uint8_t>{1, 1, 0, 0, 0}));
}
} // namespace ClutterBlockerTests
