#include "Graphics/WorldView/Map/Tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace PolygonTest;

TEST(PolygonContourTest, CornerCodesFollowTheTurnFromPreviousToNext)
{
    const struct
    {
        PolygonVertex previous, vertex, next;
        uint32_t code;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 95},  // a left turn seen from the previous vertex: 270 degrees
        {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 31},  // 90 degrees, the corner of a clockwise square
        {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 63}, // straight on: 180 degrees
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0},   // a repeated point has no angle
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolygonCornerCode(c.previous, c.vertex, c.next), c.code);

    // A clockwise square gets its interior angles, 90 degrees each.
    OwnedSet owned;
    AddContour(owned.set, Square(0, 0, 2));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(owned.set.vertices[i].CornerCode(), 31u);
}

TEST(PolygonContourTest, TagRenumbersAndKeepsSharedBits)
{
    PolygonVertex vertices[3] = {{0, 0, PolygonVertexBits::kShared | (9u << 15)}, {0, 1, 5u << 7}, {1, 0, 0}};
    PolygonContour contour{3, vertices};
    PolygonContour::Tag(contour, 4);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vertices[i].Index(), i);
        EXPECT_EQ(vertices[i].Kind(), 4u);
    }
    EXPECT_TRUE(vertices[0].IsShared());
    EXPECT_FALSE(vertices[1].IsShared());
}

TEST(PolygonContourTest, RemoveNearDuplicatesComparesWithTheInputPredecessor)
{
    const struct
    {
        Points input;
        uint32_t count;
        uint32_t contourCount; // the record's own count, changed only by dropping repeats of the first
    } cases[] = {
        {{{0, 0}, {0, 1}, {1, 1}, {0.0001f, 0}}, 3, 3}, // the last point repeats the first
        {{{0, 0}, {0.0004f, 0}, {0, 0.0005f}}, 1, 0},   // all within epsilon of the first
        // Steps of 0.0008 each stay under epsilon against their predecessor, so all go even
        // though they drift 0.0024 from the first.
        {{{0, 0}, {0.0008f, 0}, {0.0016f, 0}, {0.0024f, 0}, {1, 1}}, 2, 5},
        {{{0, 0}, {1, 0}, {1, 0.0005f}, {1, 1}}, 3, 4},
    };
    for (const auto& c : cases)
    {
        std::vector<PolygonVertex> vertices;
        for (const auto& p : c.input)
            vertices.push_back(PolygonVertex{p.first, p.second, 0});
        PolygonContour contour{static_cast<uint32_t>(vertices.size()), vertices.data()};
        EXPECT_EQ(PolygonContour::RemoveNearDuplicates(contour, 0.001f), c.count);
        EXPECT_EQ(contour.count, c.contourCount);
    }
}

TEST(PolygonContourTest, SignedAreaAndScratchSize)
{
    OwnedSet owned;
    AddContour(owned.set, Square(0, 0, 2));
    AddContour(owned.set, Reversed(Square(10, 0, 2)));
    EXPECT_FLOAT_EQ(Math::PolygonSignedArea2D(owned.set.contours[0].vertices, 4, 1.0f), -4.0f);
    EXPECT_FLOAT_EQ(Math::PolygonSignedArea2D(owned.set.contours[1].vertices, 4, 1.0f), 4.0f);
    EXPECT_NEAR(Math::PolygonSignedArea2D(owned.set.contours[1].vertices, 4, 0.1f), 0.04f, 1e-6f);
    EXPECT_TRUE(PolygonSet::IsConsistent(owned.set));

    // contours * 32 + (76 n + 52) m + 80 n
    EXPECT_EQ(PolygonSet::ScratchSize(owned.set, 4), 2u * 32 + (76u * 8 + 52) * 4 + 80u * 8);
    PolygonSet huge;
    huge.vertexCount = 65535;
    huge.contourCount = 1;
    // Past 32 bits: the size must not wrap into a small block.
    EXPECT_EQ(PolygonSet::ScratchSize(huge, 70000), 32ull + (76ull * 65535 + 52) * 70000 + 80ull * 65535);
}

TEST(PolygonContourTest, AutoVertexArrayUsesItsSlotsUntilTheyAreTooFew)
{
    AutoVertexArray4 small;
    ASSERT_TRUE(small.Resize(3));
    EXPECT_TRUE(small.IsInline());
    EXPECT_EQ(small[2].x, 0.0f);
    small[1].x = 5.0f;
    ASSERT_TRUE(small.Resize(5));
    EXPECT_FALSE(small.IsInline());
    EXPECT_EQ(small.Capacity(), 8u);
    EXPECT_EQ(small[1].x, 5.0f); // entries move with the array

    AutoVertexArray4 large;
    ASSERT_TRUE(large.Resize(5)); // too many for the slots at once: straight to the heap
    EXPECT_FALSE(large.IsInline());
    EXPECT_EQ(large.Capacity(), 5u);
}
} // namespace
