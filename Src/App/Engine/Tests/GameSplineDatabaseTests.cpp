#include "App/Engine/GameSplineDatabase.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Engine::GameSplineDatabase;
using Engine::HexEdgeCode;
using Engine::HexOutline;
using Engine::SplinePoint;

// world(x, y, w) = x X + y Y + w Z + origin.
ZhqMatrixRow SplineTransform(ZhqVector4 xBasis, ZhqVector4 yBasis = {0, 1, 0, 0}, ZhqVector4 zBasis = {0, 0, 0, 0},
                             ZhqVector4 origin = {0, 0, 0, 1})
{
    return ZhqMatrixRow(xBasis, yBasis, zBasis, origin);
}

HexEdgeCode Edge(int32_t x, int32_t y, uint8_t code)
{
    return HexEdgeCode{x, y, -(x + y), code};
}

void ExpectPoints(const SplinePoint* actual, const std::vector<SplinePoint>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << what << " point " << i;
    }
}

TEST(GameSplineDatabase, StoredSegmentsAndJoints)
{
    GameSplineDatabase db;
    ASSERT_TRUE(db.Initialize(SplineTransform({2.0f, 0.5f, 0, 0}), 10, 6, true, 0x100000));
    EXPECT_FALSE(db.Initialize(SplineTransform({1, 0, 0, 0}), 10, 6, true, 0x100000)) << "Clear comes first";

    const SplinePoint first[5] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    const SplinePoint second[5] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}};
    db.AddEdgeSegment(Edge(0, 0, 0), first);
    db.AddEdgeSegment(Edge(0, 0, 0), second);          // the first store wins
    db.AddEdgeSegment(Edge(0, 2, 1), first);           // (0, 2) is column 1
    db.AddEdgeSegment(Edge(10, 0, 2), first);          // a column that needs wrapping is ignored
    db.AddEdgeSegment(HexEdgeCode{0, 0, 5, 3}, first); // x + y + z != 0 is ignored

    struct Case
    {
        const char* what;
        HexEdgeCode edge;
        bool computed;
        std::vector<SplinePoint> points;
    };
    const Case cases[] = {
        {"stored", Edge(0, 0, 0), false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"code 6 reads code 0 reversed", Edge(0, 0, 6), false, {{5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}},
        // Column 10 is column 0 again: the points come shifted by 10 X.
        {"alias", Edge(10, 0, 0), false, {{21, 6}, {22, 7}, {23, 8}, {24, 9}, {25, 10}}},
        {"other plot", Edge(0, 2, 1), false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"never stored", Edge(0, 0, 2), true, {}},
        {"wrapped store ignored", Edge(0, 0, 2), true, {}},
    };
    for (const Case& c : cases)
    {
        SplinePoint out[5] = {};
        bool computed = !c.computed;
        EXPECT_EQ(db.GetEdgeSegment(c.edge, out, &computed), 5) << c.what;
        EXPECT_EQ(computed, c.computed) << c.what;
        ExpectPoints(out, c.points, c.what);
        // Null outputs still answer the count and the flag.
        computed = !c.computed;
        EXPECT_EQ(db.GetEdgeSegment(c.edge, nullptr, &computed), 5);
        EXPECT_EQ(computed, c.computed) << c.what;
    }
    EXPECT_EQ(db.GetEdgeSegment(Edge(0, 0, 0), nullptr, nullptr), 5);

    // A joint added with a code of the other sense is stored reversed: read in that sense it
    // comes back as given, in the stored sense reversed.
    const SplinePoint joint[3] = {{1, 0}, {2, 0}, {3, 0}};
    db.AddJoint(Edge(3, 2, 7), -1, joint);
    db.AddJoint(Edge(3, 2, 7), 0, joint); // no direction: ignored
    SplinePoint out[3] = {};
    bool computed = true;
    EXPECT_EQ(db.GetJoint(Edge(3, 2, 7), -1, out, &computed), 3);
    EXPECT_FALSE(computed);
    ExpectPoints(out, {{1, 0}, {2, 0}, {3, 0}}, "joint as given");
    EXPECT_EQ(db.GetJoint(Edge(3, 2, 1), 1, out, &computed), 3);
    EXPECT_FALSE(computed);
    ExpectPoints(out, {{3, 0}, {2, 0}, {1, 0}}, "joint as stored");
    computed = false;
    EXPECT_EQ(db.GetJoint(Edge(3, 2, 1), -1, nullptr, &computed), 3);
    EXPECT_TRUE(computed);

    // A joint that belongs to the plot across the wrap (column -1 is column 9) reads back
    // next to whichever side asks: as given from the west, 10 X over from the east alias.
    db.AddJoint(Edge(0, 0, 1), -1, joint);
    EXPECT_EQ(db.GetJoint(Edge(0, 0, 1), -1, out, &computed), 3);
    EXPECT_FALSE(computed);
    ExpectPoints(out, {{1, 0}, {2, 0}, {3, 0}}, "joint across the wrap, west");
    EXPECT_EQ(db.GetJoint(Edge(10, 0, 1), -1, out, &computed), 3);
    EXPECT_FALSE(computed);
    ExpectPoints(out, {{21, 5}, {22, 5}, {23, 5}}, "joint across the wrap, east");
}

TEST(GameSplineDatabase, ComputedDefaultsFollowTheHexGeometry)
{
    GameSplineDatabase db;
    ASSERT_TRUE(db.Initialize(SplineTransform({1, 0, 0, 0}), 4, 4, false, 4096));
    // Edge 0 of plot (0, 0) runs from corner 2 (-1/3, 2/3) to corner 1 (1/3, 1/3): its
    // middle half at 0.75 / 0.625 / 0.5 / 0.375 / 0.25 of the start.
    const float third = 1.0f / 3.0f;
    const SplinePoint s{-third, 2 * third};
    const SplinePoint n{third, third};
    auto mix = [](SplinePoint a, float wa, SplinePoint b) {
        return SplinePoint{wa * a.x + (1 - wa) * b.x, wa * a.y + (1 - wa) * b.y};
    };
    SplinePoint out[5] = {};
    bool computed = false;
    db.GetEdgeSegment(Edge(0, 0, 0), out, &computed);
    EXPECT_TRUE(computed);
    ExpectPoints(out, {mix(s, 0.75f, n), mix(s, 0.625f, n), mix(s, 0.5f, n), mix(s, 0.375f, n), mix(s, 0.25f, n)},
                 "segment");

    // The joint from edge 0 into edge 4 (corner 1 to corner 0 at (2/3, -1/3)): the last
    // eighth of edge 0, the corner, the first eighth of edge 4.
    const SplinePoint n2{2 * third, -third};
    db.GetJoint(Edge(0, 0, 0), 1, out, &computed);
    EXPECT_TRUE(computed);
    ExpectPoints(out, {mix(s, 0.125f, n), n, mix(n2, 0.125f, n)}, "joint");
    // Direction 0 reads as +1.
    SplinePoint same[3] = {};
    db.GetJoint(Edge(0, 0, 0), 0, same, &computed);
    ExpectPoints(same, {out[0], out[1], out[2]}, "joint direction 0");
}

TEST(GameSplineDatabase, StepsAroundAndAcrossHexes)
{
    struct Case
    {
        HexEdgeCode from;
        bool next;
        HexEdgeCode to;
    };
    const Case cases[] = {
        {Edge(2, 3, 0), true, Edge(2, 3, 4)},
        {Edge(2, 3, 5), true, Edge(2, 3, 0)},
        // Across edge 0 to (2, 4) as code 3, on to code 1 there, across edge 1 to (1, 4) as 10.
        {Edge(2, 3, 6), true, Edge(1, 4, 10)},
        {Edge(2, 3, 6), false, Edge(2, 3, 11)},
        {Edge(2, 3, 11), false, Edge(2, 3, 7)},
        {Edge(2, 3, 18), true, Edge(1, 4, 10)}, // codes read modulo 12
    };
    for (const Case& c : cases)
    {
        const HexEdgeCode got =
            c.next ? GameSplineDatabase::StepNext(c.from) : GameSplineDatabase::StepPrevious(c.from);
        EXPECT_EQ(got, c.to) << int(c.from.code) << (c.next ? " next" : " previous");
    }
    // Every walk comes back to its start after six steps, in both senses.
    for (uint8_t code = 0; code < 12; ++code)
    {
        HexEdgeCode forward = Edge(5, 5, code), backward = forward;
        for (int i = 0; i < 6; ++i)
        {
            forward = GameSplineDatabase::StepNext(forward);
            backward = GameSplineDatabase::StepPrevious(backward);
        }
        EXPECT_EQ(forward, Edge(5, 5, code)) << int(code);
        EXPECT_EQ(backward, Edge(5, 5, code)) << int(code);
    }
}

TEST(GameSplineDatabase, OutlineOfOnePlot)
{
    GameSplineDatabase db;
    ASSERT_TRUE(db.Initialize(SplineTransform({1, 0, 0, 0}), 4, 4, false, 4096));
    const HexEdgeCode none{-100, -100, 200, 0};

    HexOutline closed;
    HexEdgeCode lineStart{};
    db.AppendHexOutline(closed, Edge(1, 1, 0), lineStart, none, 0);
    ASSERT_EQ(closed.lineStarts.size(), 1u);
    EXPECT_EQ(closed.lineStarts[0], 0);
    EXPECT_EQ(lineStart, Edge(1, 1, 0));
    ASSERT_EQ(closed.points.size(), 2u + 32u + 6u);
    EXPECT_FLOAT_EQ(closed.points[0].x, 1.0f); // the plot itself, w = -(x + y) under a zero Z
    EXPECT_FLOAT_EQ(closed.points[0].y, 1.0f);
    for (size_t i = 1; i < 34; ++i)
        EXPECT_TRUE(closed.points[i].x == 0.0f && closed.points[i].y == 0.0f) << i;
    // Six distinct corners, each 2/3 from the centre along one axis pair, ending where the
    // walk began.
    for (size_t i = 34; i < 40; ++i)
    {
        const float dx = closed.points[i].x - 1.0f, dy = closed.points[i].y - 1.0f;
        EXPECT_NEAR(std::max({std::fabs(dx), std::fabs(dy), std::fabs(dx + dy)}), 2.0f / 3.0f, 1e-5f) << i;
        for (size_t j = 34; j < i; ++j)
            EXPECT_FALSE(closed.points[i].x == closed.points[j].x && closed.points[i].y == closed.points[j].y);
    }
    ASSERT_EQ(closed.closed.size(), 1u);
    EXPECT_EQ(closed.closed[0], 1);

    // The first step (code 4) is in the stop mask: an open line with nothing walked.
    HexOutline open;
    db.AppendHexOutline(open, Edge(1, 1, 0), lineStart, none, 1u << 4);
    EXPECT_EQ(open.points.size(), 2u + 32u);
    ASSERT_EQ(open.closed.size(), 1u);
    EXPECT_EQ(open.closed[0], 0);

    // No line begun (same plot as the previous code, nothing appended before): nothing.
    HexOutline nothing;
    db.AppendHexOutline(nothing, Edge(1, 1, 0), lineStart, Edge(1, 1, 3), 0);
    EXPECT_TRUE(nothing.points.empty());
}

TEST(GameSplineDatabase, FillingAMapAllocatesBlocksNotPlots)
{
    GameSplineDatabase db;
    const uint64_t beforeInit = EngineTest::AllocationCount();
    ASSERT_TRUE(db.Initialize(SplineTransform({1, 0, 0, 0}), 100, 60, true, 0x100000));
    EXPECT_EQ(EngineTest::AllocationCount() - beforeInit, 1u) << "the cell array only";

    const SplinePoint points[5] = {};
    const SplinePoint joint[3] = {};
    const uint64_t before = EngineTest::AllocationCount();
    for (int32_t row = 0; row < 60; ++row)
    {
        for (int32_t column = 0; column < 100; ++column)
        {
            const int32_t x = column - (row >> 1);
            for (uint8_t code = 0; code < 6; ++code)
            {
                db.AddEdgeSegment(Edge(x, row, code), points);
                db.AddJoint(Edge(x, row, code), 1, joint);
            }
        }
    }
    // 6000 entries in blocks of about 1900, plus the growth of the block list.
    EXPECT_LE(EngineTest::AllocationCount() - before, 10u);
    bool computed = true;
    db.GetEdgeSegment(Edge(99 - 29, 59, 5), nullptr, &computed);
    EXPECT_FALSE(computed);
    db.Clear();
    EXPECT_FALSE(db.IsInitialized());
}
} // namespace
