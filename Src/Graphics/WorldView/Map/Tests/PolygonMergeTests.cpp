#include "Graphics/WorldView/Map/Tests/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace PolygonTest;

TEST(PolygonMergeTest, SquaresMergeAndTheirSharedSideCancels)
{
    OwnedSet owned;
    PolygonSet& set = owned.set;
    Operand first(Square(0, 0, 1));
    ASSERT_TRUE(MergeAsClient(set, first.Get(), true, true));
    ASSERT_EQ(set.contourCount, 1u);
    EXPECT_EQ(set.contours[0].count, 4u);
    EXPECT_DOUBLE_EQ(FilledArea(set, true), 1.0);

    Operand second(Square(1, 0, 1)); // shares the side x = 1
    ASSERT_TRUE(MergeAsClient(set, second.Get(), true, true));
    ASSERT_EQ(set.contourCount, 1u);
    EXPECT_EQ(set.contours[0].count, 6u);
    EXPECT_TRUE(PolygonSet::IsConsistent(set));
    EXPECT_DOUBLE_EQ(FilledArea(set, true), 2.0);
    EXPECT_LT(Math::PolygonSignedArea2D(set.contours[0].vertices, 6, 1.0f), 0.0f); // still clockwise
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(set.vertices[i].Index(), i);
        EXPECT_EQ(set.vertices[i].Kind(), 7u);
    }
    EXPECT_EQ(ArenaRefusals(), 0u);
}

TEST(PolygonMergeTest, OperandPointsSnapToTheGrid)
{
    OwnedSet owned;
    PolygonSet& set = owned.set;
    Operand first(Square(0, 0, 1));
    ASSERT_TRUE(MergeAsClient(set, first.Get(), true, true));

    // (1.003, 0.002) lies in the 1/128 cell of the set's corner (1, 0): it takes (1, 0).
    Operand second({{1.003f, 0.002f}, {1, 1}, {2, 1}, {2, 0}});
    ASSERT_TRUE(MergeAsClient(set, second.Get(), true, true));
    ASSERT_EQ(set.contourCount, 1u);
    EXPECT_EQ(set.contours[0].count, 6u);
    for (uint32_t i = 0; i < set.vertexCount; ++i)
        EXPECT_NE(set.vertices[i].x, 1.003f);
    EXPECT_DOUBLE_EQ(FilledArea(set, true), 2.0);

    // Two consecutive points in one cell make one edge.
    OwnedSet other;
    Operand doubled({{0, 0}, {0, 1}, {0.001f, 1.001f}, {1, 1}, {1, 0}});
    ASSERT_TRUE(MergeAsClient(other.set, doubled.Get(), true, true));
    ASSERT_EQ(other.set.contourCount, 1u);
    EXPECT_EQ(other.set.contours[0].count, 4u);
}

TEST(PolygonMergeTest, TestModeChecksTheFitAndNeverTouchesTheSet)
{
    const struct
    {
        const char* name;
        Points operand;
        bool fits;
    } cases[] = {
        {"touches at one corner", Square(2, 2, 1), true},
        {"shares a side", Square(2, 0, 1), true},
        {"apart", Square(5, 5, 1), true},
        {"crosses an edge", Square(1.5f, 0.5f, 1), false},
        {"lies inside the covered area", Square(0.5f, 0.5f, 0.5f), false},
        {"covers the set", Square(-1, -1, 4), false},
    };
    for (const auto& c : cases)
    {
        OwnedSet owned;
        Operand base(Square(0, 0, 2));
        ASSERT_TRUE(MergeAsClient(owned.set, base.Get(), true, true));
        const std::vector<uint8_t> before = Snapshot(owned.set);
        Operand operand(c.operand);
        EXPECT_EQ(MergeAsClient(owned.set, operand.Get(), false, false), c.fits) << c.name;
        EXPECT_EQ(Snapshot(owned.set), before) << c.name;
    }
    EXPECT_EQ(ArenaRefusals(), 0u);
}

TEST(PolygonMergeTest, OneTopologyServesSeveralTestsAndTheCommit)
{
    OwnedSet owned;
    PolygonSet& set = owned.set;
    Operand base(Square(0, 0, 2));
    ASSERT_TRUE(MergeAsClient(set, base.Get(), true, true));

    Operand crossing(Square(1, 1, 2)), beside(Square(2, 0, 2));
    const uint64_t bytes = PolygonSet::ScratchSize(set, 4) + PolygonSet::kArenaSlack;
    ScopedAutomem arena(bytes);
    PolygonTopology topology;
    ASSERT_TRUE(PolygonTopology::Build(topology, arena.Get(), set));
    const uint32_t usedAfterTopology = arena.Get().used;
    EXPECT_FALSE(PolygonSet::Merge(set, crossing.Get(), topology, false, false));
    EXPECT_EQ(arena.Get().used, usedAfterTopology); // each working set gives its memory back
    EXPECT_TRUE(PolygonSet::Merge(set, beside.Get(), topology, false, false));
    EXPECT_TRUE(PolygonSet::Merge(set, beside.Get(), topology, false, true));
    PolygonTopology::Release(topology);
    EXPECT_LE(arena.Get().highWater, bytes);
    ASSERT_EQ(set.contourCount, 1u);
    EXPECT_EQ(set.contours[0].count, 6u);
    EXPECT_DOUBLE_EQ(FilledArea(set, true), 8.0);
}

TEST(PolygonMergeTest, CarveLeavesTheUncoveredPartAsFreeAreaWithHoles)
{
    OwnedSet owned;
    PolygonSet& set = owned.set;
    AddContour(set, Square(2, -1, 4));     // clockwise, over the hexagon's right tip
    AddContour(set, Square(-1, -0.5f, 1)); // clockwise, wholly inside the hexagon
    // A counter-clockwise hexagon 6 wide and 5 high around the origin: area 22.5.
    const Points hexagon = {{-3, 0}, {-1.5f, -2.5f}, {1.5f, -2.5f}, {3, 0}, {1.5f, 2.5f}, {-1.5f, 2.5f}};
    Operand operand(hexagon);
    ASSERT_TRUE(PolygonSet::Carve(set, operand.Get()));
    EXPECT_TRUE(PolygonSet::IsConsistent(set));

    uint32_t counterClockwise = 0, clockwise = 0;
    for (uint32_t c = 0; c < set.contourCount; ++c)
    {
        const float area = Math::PolygonSignedArea2D(set.contours[c].vertices, set.contours[c].count, 1.0f);
        (area > 0.0f ? counterClockwise : clockwise) += 1;
    }
    EXPECT_EQ(counterClockwise, 1u); // the free part of the hexagon
    EXPECT_EQ(clockwise, 1u);        // the small square, now a hole in it
    // The first square covers 23/15 of the tip (x from 2 to 3, y above -1); the hole takes 1.
    EXPECT_NEAR(FilledArea(set, false), 22.5 - 23.0 / 15.0 - 1.0, 1e-4);
}

TEST(PolygonMergeTest, SameDirectionDuplicatesBecomeOneKeptEdge)
{
    OwnedSet owned;
    PolygonSet& set = owned.set;
    AddContour(set, Square(0, 0, 1));
    Operand operand(Square(0, 0, 1)); // the same outline the same way round
    const uint64_t bytes = PolygonSet::ScratchSize(set, 4) + PolygonSet::kArenaSlack;
    ScopedAutomem arena(bytes);
    PolygonTopology topology;
    ASSERT_TRUE(PolygonTopology::Build(topology, arena.Get(), set));
    MergeWorkingSet working;
    ASSERT_TRUE(MergeWorkingSet::Build(working, topology, operand.Get()));
    ASSERT_TRUE(MergeWorkingSet::SplitEdges(working, true));
    EXPECT_EQ(working.edgeCount, 8u);
    MergeWorkingSet::CancelEdges(working);
    EXPECT_EQ(working.edgeCount, 4u);
    EXPECT_EQ(working.keptPrefixCount, 4u);
    for (uint32_t i = 0; i < working.edgeCount; ++i)
        EXPECT_EQ(working.edges[i].flags & PolygonEdgeFlags::kOperand, 0u);
    // Kept edges are never classified away: nothing is removed, nothing of the operand
    // survives as its own edge, and the merge reports that nothing changed.
    EXPECT_FALSE(MergeWorkingSet::ClassifyMerge(working, true, false));
    EXPECT_EQ(working.edgeCount, 4u);
    MergeWorkingSet::Release(working);
    PolygonTopology::Release(topology);
}

TEST(PolygonMergeTest, ContourTreeParentsSurviveTheSort)
{
    // Two filled squares, each with a hole, and an island in the right one's hole, listed so
    // that sorting the holes by parent swaps them.
    OwnedSet owned;
    PolygonSet& set = owned.set;
    AddContour(set, Square(0, 0, 10));           // 0: left, clockwise
    AddContour(set, Square(20, 0, 10));          // 1: right, clockwise
    AddContour(set, Reversed(Square(21, 1, 8))); // hole in the right
    AddContour(set, Reversed(Square(1, 1, 8)));  // hole in the left
    AddContour(set, Square(23, 3, 2));           // island in the right hole
    ScopedAutomem arena(PolygonSet::ScratchSize(set, 4) + PolygonSet::kArenaSlack);
    PolygonTopology topology;
    ASSERT_TRUE(PolygonTopology::Build(topology, arena.Get(), set));
    ASSERT_EQ(topology.nodeCount, 5u);
    EXPECT_EQ(topology.rootValue, 0u);
    const struct
    {
        ZhqVector2 point;
        uint32_t covered;
    } cases[] = {
        {{24, 4}, 1},    // on the island
        {{22, 2}, 0},    // in the right hole
        {{20.5f, 5}, 1}, // in the right square's rim
        {{4, 4}, 0},     // in the left hole
        {{15, 5}, 0},    // between them
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolygonTopology::Coverage(topology, c.point), c.covered) << c.point.x << "," << c.point.y;
    PolygonTopology::Release(topology);
}

TEST(PolygonMergeTest, DegenerateAndHostileOperandsNeverBreakTheSet)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        Points operand;
        bool refused; // false with the set left as it was; otherwise either answer will do
    } cases[] = {
        {"one point repeated", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true},
        {"two points", {{0, 0}, {3, 3}}, true},
        {"two points in one cell", {{5, 5}, {5.001f, 5}, {6, 6}}, true},
        {"empty", {}, true},
        {"not a number", {{0, 0}, {0, nan}, {1, 1}, {1, 0}}, true},
        {"infinite", {{0, 0}, {0, infinity}, {1, 1}}, true},
        {"beyond the grid", {{1e30f, 1e30f}, {1e30f, 2e30f}, {2e30f, 2e30f}, {2e30f, 1e30f}}, true},
        {"zero area on the set's side", {{0, 0}, {1, 0}, {2, 0}, {1, 0}}, false},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, false},
        {"bow-tie", {{4, 4}, {6, 6}, {6, 4}, {4, 6}}, false},
        {"bow-tie over the set", {{-1, -1}, {3, 3}, {3, -1}, {-1, 3}}, false},
    };
    for (const auto& c : cases)
    {
        for (const bool commit : {false, true})
        {
            OwnedSet owned;
            Operand base(Square(0, 0, 2));
            ASSERT_TRUE(MergeAsClient(owned.set, base.Get(), true, true));
            const std::vector<uint8_t> before = Snapshot(owned.set);
            Operand operand(c.operand);
            const bool merged = MergeAsClient(owned.set, operand.Get(), true, commit);
            if (c.refused)
            {
                EXPECT_FALSE(merged) << c.name;
                EXPECT_EQ(Snapshot(owned.set), before) << c.name;
            }
            // Whatever a strange operand leaves lies inside the set's own arrays.
            EXPECT_LE(owned.set.vertexCount, PolygonSet::kMaxVertices) << c.name;
            for (uint32_t k = 0; k < owned.set.contourCount; ++k)
                EXPECT_LE(owned.set.contours[k].vertices + owned.set.contours[k].count,
                          owned.set.vertices + owned.set.vertexCount)
                    << c.name;
        }

        OwnedSet carved;
        AddContour(carved.set, Square(0, 0, 2));
        const std::vector<uint8_t> before = Snapshot(carved.set);
        Operand operand(c.operand);
        const bool carvedOk = PolygonSet::Carve(carved.set, operand.Get());
        bool finite = true;
        for (const auto& p : c.operand)
            finite = finite && std::isfinite(p.first) && std::isfinite(p.second);
        if (!finite) // a carve goes on with degenerate operands, but never with these
        {
            EXPECT_FALSE(carvedOk) << c.name;
            EXPECT_EQ(Snapshot(carved.set), before) << c.name;
        }
        for (uint32_t k = 0; k < carved.set.contourCount; ++k)
            EXPECT_LE(carved.set.contours[k].vertices + carved.set.contours[k].count,
                      carved.set.vertices + carved.set.vertexCount)
                << c.name;
    }
    EXPECT_EQ(ArenaRefusals(), 0u);
}

TEST(PolygonMergeTest, WorkPastTheVertexLimitIsRefused)
{
    // A set of 65,530 vertices on one large circle, and an operand of ten new points: the
    // working set would need more vertices than an edge can name.
    OwnedSet owned;
    Points circle;
    for (uint32_t i = 0; i < 65530; ++i)
    {
        const double angle = -2.0 * 3.14159265358979 * i / 65530.0; // clockwise
        circle.emplace_back(static_cast<float>(20000.0 * std::cos(angle)),
                            static_cast<float>(20000.0 * std::sin(angle)));
    }
    AddContour(owned.set, circle);
    const std::vector<uint8_t> before = Snapshot(owned.set);
    Points decagon;
    for (uint32_t i = 0; i < 10; ++i)
    {
        const double angle = -2.0 * 3.14159265358979 * i / 10.0;
        decagon.emplace_back(static_cast<float>(50000.0 + 10.0 * std::cos(angle)),
                             static_cast<float>(10.0 * std::sin(angle)));
    }
    Operand operand(decagon);
    EXPECT_FALSE(MergeAsClient(owned.set, operand.Get(), true, true));
    EXPECT_FALSE(PolygonSet::Carve(owned.set, operand.Get()));
    EXPECT_EQ(Snapshot(owned.set), before);

    // An operand of more points than a set may hold is refused before any work.
    AutoVertexArray256 many;
    ASSERT_TRUE(many.Resize(70000));
    for (uint32_t i = 0; i < 70000; ++i)
    {
        many[i].x = static_cast<float>(i % 300);
        many[i].y = static_cast<float>(i / 300);
    }
    OwnedSet empty;
    EXPECT_FALSE(MergeAsClient(empty.set, many.AsContour(), true, true));
    EXPECT_FALSE(PolygonSet::Carve(empty.set, many.AsContour()));
    EXPECT_EQ(empty.set.vertexCount, 0u);
}
} // namespace
