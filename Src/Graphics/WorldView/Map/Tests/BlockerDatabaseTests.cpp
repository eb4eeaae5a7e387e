/*
 * Tests the blocker database, which marks the query points that lie inside added triangle, strip
 * or polygon shapes. A test adds blockers, passes point arrays to QueryBlockers and reads the
 * marks back from the same arrays. Triangle blockers no larger than a bin go into a grid and block
 * at once; larger ones wait until Update commits them, and Update is also where disables take
 * effect and changes are recorded. Further tests cover bad maps, long queries, work on other
 * threads and the statistics written at Shutdown.
 */
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace BlockerDatabaseTests
{
// 100 x 60 world units, spacing 5: bins of 10 x 10, 10 columns and 6 rows.
struct SizedDatabase : BlockerDatabase
{
    SizedDatabase() { Init({{0, 0, 100, 60}, 5}); }
    // Runs at the end of the scope, so a test left early by an ASSERT still shuts the database
    // down.
    ~SizedDatabase() { Shutdown(); }
};

// Parallel arrays with one entry a point; blocked is where the database writes its marks. The
// tests clear it by hand between queries, so that a 1 can only come from the latest one.
struct QueryPoints
{
    std::vector<float> xs, ys;
    std::vector<uint8_t> blocked;
    void Add(float x, float y)
    {
        xs.push_back(x);
        ys.push_back(y);
        blocked.push_back(0);
    }
    // The kinds are a bit mask: a blocker added with kind 1 is met by 0xFF and passed over by 2.
    // The query points into the vectors, so it must be used before another Add, which may move
    // them.
    BlockerQuery Query(uint32_t kinds = 0xFF)
    {
        // The box starts inside out so that the first point sets all four sides. std::fmin and
        // std::fmax ignore a NaN operand, so a NaN point leaves the box to the others: (NaN, 32)
        // and (3, 32) give x from 3 to 3.
        DecalRect box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (size_t i = 0; i < xs.size(); ++i)
        {
            box.minX = std::fmin(box.minX, xs[i]);
            box.minY = std::fmin(box.minY, ys[i]);
            box.maxX = std::fmax(box.maxX, xs[i]);
            box.maxY = std::fmax(box.maxY, ys[i]);
        }
        const uint32_t n = static_cast<uint32_t>(xs.size());
        return {{n, blocked.data()}, {n, xs.data()}, {n, ys.data()}, box, kinds, n};
    }
};

// A square of side `side` at (x, y) as two triangles.
struct SquareShape
{
    ZhqVector2 corners[4];
    // Both triangles share the diagonal from corner 0 to corner 2.
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    SquareShape(float x, float y, float side) : corners{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}} {}
};

// CountingTest receives only the blocker and the query, so its counts live in globals; the test
// that uses them sets them to 0 before each query.
uint32_t g_uCalls = 0;
uint32_t g_uLargestCall = 0;
// Stands in for a blocker's own test and forwards to the real triangle test, so the marks stay
// right while the calls and the largest batch are counted.
void CountingTest(const Blocker& blocker, const BlockerQuery& query)
{
    ++g_uCalls;
    g_uLargestCall = query.pointCount > g_uLargestCall ? query.pointCount : g_uLargestCall;
    BlockerTestTriangles(blocker, query);
}
} // namespace BlockerDatabaseTests

using namespace BlockerDatabaseTests;

TEST(BlockerDatabase, SmallBlockersAreSeenAtOnceLargeOnesAfterTheUpdate)
{
    struct Case
    {
        const char* name;
        float side;
        bool binned;
    };
    // The limit is inclusive: a side of 10.0 equals the bin width and is binned, 10.01 is not and
    // stays unseen until the update.
    const Case cases[] = {{"exactly the bin width", 10.0f, true}, {"a little wider", 10.01f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SizedDatabase db;
        SquareShape square(30, 30, c.side);
        Blocker* blocker = db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1, nullptr);
        ASSERT_NE(blocker, nullptr);
        EXPECT_EQ((blocker->flags & kBlockerBinned) != 0, c.binned);
        QueryPoints points;
        points.Add(35, 35);
        points.Add(50, 50);
        db.QueryBlockers(points.Query());
        EXPECT_EQ(points.blocked[0], c.binned ? 1 : 0);
        db.Update();
        points.blocked = {0, 0};
        db.QueryBlockers(points.Query());
        EXPECT_EQ(points.blocked[0], 1);
        EXPECT_EQ(points.blocked[1], 0);
        // Other kinds pass.
        points.blocked = {0, 0};
        db.QueryBlockers(points.Query(2));
        EXPECT_EQ(points.blocked[0], 0);
    }
}

TEST(BlockerDatabase, QueriesInsideOneBlockerCallItsTestOnceOthersInBatches)
{
    SizedDatabase db;
    SquareShape square(20, 20, 9);
    Blocker* blocker = db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1, nullptr);
    blocker->test = &CountingTest;
    QueryPoints inside;
    // The points run from x 21 to 24.9 at y 22, all within the square from 20 to 29, so the
    // query's box lies wholly inside the blocker's.
    for (int i = 0; i < 40; ++i)
        inside.Add(21 + 0.1f * static_cast<float>(i), 22);
    g_uCalls = g_uLargestCall = 0;
    db.QueryBlockers(inside.Query());
    EXPECT_EQ(g_uCalls, 1u);
    EXPECT_EQ(g_uLargestCall, 40u) << "the whole query in one call";

    QueryPoints spread = inside;
    // The copy brought along the marks of the first query.
    spread.blocked.assign(spread.blocked.size(), 0);
    spread.Add(80, 50); // widens the box past the blocker
    g_uCalls = g_uLargestCall = 0;
    db.QueryBlockers(spread.Query());
    // Of the 41 points only the 40 near the blocker reach its test, as 32 + 8; the one at (80, 50)
    // is never handed to it.
    EXPECT_EQ(g_uCalls, 2u) << "32 points, then 8";
    EXPECT_EQ(g_uLargestCall, 32u);
    EXPECT_EQ(spread.blocked[39], 1);
    EXPECT_EQ(spread.blocked[40], 0);
}

// A small blocker lives in the bin of its centre but may reach half a bin into the next one:
// a point there, queried alone, is still blocked, in each direction.
TEST(BlockerDatabase, SmallBlockersReachingIntoTheNextBinStillBlock)
{
    struct Case
    {
        const char* name;
        float x, y;   // the square's corner (side 9.5, bins of 10)
        float px, py; // a point in the neighbouring bin, 4 units past the centre's bin
    };
    // In "right" the square spans x 15 to 24.5 and its centre, 19.75, is in column 1, while the
    // point at 24 is in column 2. In "left" the centre, 30.25, is in column 3 and the point at 26
    // in column 2. A lookup of the point's own bin alone would miss both.
    const Case cases[] = {
        {"right", 15.0f, 31.0f, 24.0f, 35.0f},
        {"left", 25.5f, 31.0f, 26.0f, 35.0f},
        {"up", 31.0f, 15.0f, 35.0f, 24.0f},
        {"down", 31.0f, 25.5f, 35.0f, 26.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SizedDatabase db;
        SquareShape square(c.x, c.y, 9.5f);
        ASSERT_NE(db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1, nullptr), nullptr);
        db.Update();
        QueryPoints point;
        point.Add(c.px, c.py);
        db.QueryBlockers(point.Query());
        EXPECT_EQ(point.blocked[0], 1);
    }
}

TEST(BlockerDatabase, BoxesLeftOfTheWorldAndPastTheRightEdgeWrap)
{
    SizedDatabase db;
    SquareShape left(1, 30, 5);   // column 0
    SquareShape right(94, 30, 5); // column 9
    db.AddTriangleBlocker(left.corners, 4, left.indices, 2, 1, nullptr);
    db.AddTriangleBlocker(right.corners, 4, right.indices, 2, 1, nullptr);
    // Wider than a bin, so it is no part of the grid, and of kind 4, so that only the case asking
    // for kind 4 meets it.
    SquareShape large(0, 0, 40);
    db.AddTriangleBlocker(large.corners, 4, large.indices, 2, 4, nullptr);
    db.Update();
    struct Case
    {
        const char* name;
        float x, y;
        uint32_t kinds;
        uint8_t blocked;
    };
    // Wrapping chooses bins but does not move the point. At -3 the lookup goes to x 97, inside the
    // right square (94 to 99), and 101.5 would wrap to 1.5, inside the left one (1 to 6); both
    // stay unblocked because the shape test uses the point's real position.
    const Case cases[] = {
        {"left of the world, looked up one width right", -3.0f, 32, 1, 0},
        {"inside the right blocker", 96, 32, 1, 1},
        {"past the right edge reaches column 0's bins", 101.5f, 32, 1, 0},
        {"far outside: no bins", 350, 32, 1, 0},
        {"far outside: large blockers still tested", 350, 32, 4, 0},
        {"NaN point", std::numeric_limits<float>::quiet_NaN(), 32, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QueryPoints points;
        points.Add(c.x, c.y);
        // This second point also stretches the query's box across the map's edge, from -3 to 3 in
        // the first case, and keeps the box finite in the NaN case.
        points.Add(3, 32); // inside the left blocker
        db.QueryBlockers(points.Query(c.kinds));
        EXPECT_EQ(points.blocked[0], c.blocked);
    }
}

TEST(BlockerDatabase, DisabledBlockersBlockUntilTheNextUpdateThenReportChanges)
{
    SizedDatabase db;
    SquareShape square(20, 20, 5);
    int released = 0;
    // The release callback captures nothing, so it reaches the local counter through a static
    // pointer.
    static int* s_pReleased = nullptr;
    s_pReleased = &released;
    Blocker* blocker =
        db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1u << 3, [](void*, void*) { ++*s_pReleased; });
    // Clearing between the add and the update loses nothing: the add is recorded as a change by
    // Update, not by the add call.
    db.ClearChanges();
    db.Update();
    // HasChanges reports changes newer than the update number it is given. With seen - 1 the add
    // made visible by update number seen counts; with the current number nothing does.
    const uint32_t seen = db.GetUpdateCount();
    EXPECT_TRUE(db.HasChanges(1u << 3, seen - 1)) << "the add is a change";
    db.DisableBlocker(blocker);
    // Disabling null is allowed and has no effect.
    db.DisableBlocker(nullptr);
    QueryPoints points;
    // (22, 22) lies exactly on the diagonal of the square from 20 to 25, so points on the edge
    // shared by the two triangles must count as covered.
    points.Add(22, 22);
    db.QueryBlockers(points.Query());
    EXPECT_EQ(points.blocked[0], 1) << "still blocks";
    db.ClearChanges();
    db.Update();
    // The release callback has run exactly once when the update that drops the blocker is done.
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(db.HasChanges(1u << 3, seen));
    EXPECT_FALSE(db.HasChanges(1u << 4, seen));
    EXPECT_FALSE(db.HasChanges(1u << 3, db.GetUpdateCount()));
    // The removed square ended at 25: a box starting at 24 overlaps it, one starting at 26 does
    // not.
    EXPECT_TRUE(db.HasChangesInBox({24, 24, 30, 30}, 1u << 3, seen));
    EXPECT_FALSE(db.HasChangesInBox({26, 26, 30, 30}, 1u << 3, seen));
    points.blocked[0] = 0;
    db.QueryBlockers(points.Query());
    EXPECT_EQ(points.blocked[0], 0);
    EXPECT_EQ(db.GetBins().GetCount(), 0);
}

// The update job's route and landmark steps disable blockers while the clutter jobs query them
// (ThreadSanitizer saw the disable's write beside the query's read in the headless game).
TEST(BlockerDatabase, DisablesOnAJobThreadBesideQueriesBlockUntilTheUpdate)
{
    SizedDatabase db;
    // Small ones in their bins, and large ones wider than a bin.
    std::vector<SquareShape> squares;
    // The vector is filled completely before the first add, so the corner pointers handed to the
    // database are not moved by its growth.
    for (int i = 0; i < 8; ++i)
        squares.emplace_back(static_cast<float>(i * 12), 5.0f, 5.0f);
    for (int i = 0; i < 4; ++i)
        squares.emplace_back(static_cast<float>(i * 25), 30.0f, 20.0f);
    std::vector<Blocker*> blockers;
    QueryPoints points;
    for (SquareShape& square : squares)
    {
        blockers.push_back(db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1, nullptr));
        // An offset of (1, 2) is inside the square and off its diagonal. The squares do not
        // overlap, so each point is covered by its own blocker alone and the marks can be counted
        // against the number of squares.
        points.Add(square.corners[0].x + 1, square.corners[0].y + 2);
    }
    db.Update();
    std::thread disabling([&db, &blockers] {
        for (Blocker* blocker : blockers)
            db.DisableBlocker(blocker);
    });
    // However far the other thread has got, each round must find all 12 points blocked, since a
    // disabled blocker keeps blocking until the next Update.
    for (int round = 0; round < 20; ++round)
    {
        std::fill(points.blocked.begin(), points.blocked.end(), uint8_t{0});
        db.QueryBlockers(points.Query());
        EXPECT_EQ(std::count(points.blocked.begin(), points.blocked.end(), 1), static_cast<long>(squares.size()))
            << "round " << round;
    }
    // The join comes before Update, so that all the disables are in place and no other thread is
    // still touching the blockers when they are removed.
    disabling.join();
    // Drops the 12 adds recorded by the first update; the count below is then the 12 removals
    // alone.
    db.ClearChanges();
    db.Update();
    EXPECT_EQ(db.GetChangeCount(), squares.size());
    std::fill(points.blocked.begin(), points.blocked.end(), uint8_t{0});
    db.QueryBlockers(points.Query());
    EXPECT_EQ(std::count(points.blocked.begin(), points.blocked.end(), 1), 0);
}

TEST(BlockerDatabase, EachUpdateReversesTheCommittedList)
{
    SizedDatabase db;
    std::vector<SquareShape> squares;
    // A side of 30 is wider than a bin, which puts all three on the large list.
    for (int i = 0; i < 3; ++i)
        squares.emplace_back(static_cast<float>(10 * i), 0.0f, 30.0f);
    std::vector<const Blocker*> added;
    for (SquareShape& s : squares)
        added.push_back(db.AddTriangleBlocker(s.corners, 4, s.indices, 2, 1, nullptr));
    db.Update();
    auto order = [&db] {
        std::vector<const Blocker*> list;
        for (const Blocker* b = db.GetLargeList(); b; b = b->next)
            list.push_back(b);
        return list;
    };
    const std::vector<const Blocker*> first = order();
    ASSERT_EQ(first.size(), 3u);
    // Nothing was added or disabled since, yet a, b, c becomes c, b, a. Code that walks the list
    // must not count on a lasting order.
    db.Update();
    const std::vector<const Blocker*> second = order();
    EXPECT_EQ(std::vector<const Blocker*>(first.rbegin(), first.rend()), second);
}

TEST(BlockerDatabase, StripsCarryChunkTablesAndRefuseTooManyPoints)
{
    struct Case
    {
        uint32_t quads;
        uint8_t chunks;
        bool added;
    };
    // Chunk tables begin at 16 quads and stop growing at 16 chunks. A strip of n quads has 2(n +
    // 1) points: 32766 quads give 65534, while 32767 give 65536, more than a 16-bit count can
    // hold, and are refused.
    const Case cases[] = {{15, 0, true}, {16, 2, true}, {200, 16, true}, {32766, 16, true}, {32767, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quads);
        SizedDatabase db;
        std::vector<ZhqVector2> points;
        // One pair of points more than there are quads, the lower point first: pair k is points 2k
        // and 2k + 1, and quad k lies between pairs k and k + 1.
        for (uint32_t k = 0; k <= c.quads; ++k)
        {
            points.push_back({0.01f * static_cast<float>(k), 10});
            points.push_back({0.01f * static_cast<float>(k), 11});
        }
        Blocker* strip = db.AddStripBlocker(points.data(), c.quads, 1, nullptr);
        ASSERT_EQ(strip != nullptr, c.added);
        if (!strip)
            continue;
        EXPECT_EQ(strip->shape.strip.chunkCount, c.chunks);
        // The chunk entries are point indices, not coordinates.
        if (c.quads == 200)
        {
            // Fifteen chunks of 12 quads; the last covers quads 180 to 199 (points 360 to 401).
            EXPECT_EQ(strip->shape.strip.chunks[1][0], 24u) << "least x of quads 12-23";
            EXPECT_EQ(strip->shape.strip.chunks[15][0], 360u);
            EXPECT_EQ(strip->shape.strip.chunks[15][2], 400u) << "greatest x, first on ties";
        }
        db.Update();
        QueryPoints points2;
        // The first quad spans x 0 to 0.01 and y 10 to 11, so this point is inside it and the next
        // one is above the strip.
        points2.Add(0.005f, 10.5f);
        points2.Add(0.005f, 12.5f);
        db.QueryBlockers(points2.Query());
        EXPECT_EQ(points2.blocked[0], 1);
        EXPECT_EQ(points2.blocked[1], 0);
    }
}

TEST(BlockerDatabase, PolygonsCoverPointsInsideAnyOfThem)
{
    SizedDatabase db;
    const ZhqVector2 first[] = {{40, 20}, {48, 20}, {48, 28}, {40, 28}};
    const ZhqVector2 second[] = {{50, 20}, {52, 20}, {51, 22}};
    const ZhqVector2 pair[] = {{40, 30}, {48, 30}}; // two points contain nothing
    const BlockerPolygonRange polygons[] = {{first, first + 4}, {second, second + 3}, {pair, pair + 2}};
    // The translation comes first, then the images of the x and y axes, so these numbers leave the
    // points where they are.
    const float identity[6] = {0, 0, 1, 0, 0, 1};
    ASSERT_NE(db.AddPolygonBlocker(polygons, 3, identity, 1, nullptr), nullptr);
    db.Update();
    QueryPoints points;
    points.Add(41, 21);
    points.Add(51, 20.5f);
    // Between the first polygon, which ends at x 48, and the second, which starts at 50: the box
    // around all of them holds this point but no polygon does.
    points.Add(49, 24);
    points.Add(44, 20); // on the bottom edge's line
    points.Add(44, 30);
    db.QueryBlockers(points.Query());
    EXPECT_EQ(points.blocked, (std::vector<uint8_t>{1, 1, 0, 0, 0}));
}

// A polygon placed by its transform far from its outline's own coordinates is found where it
// stands, and no longer where its untransformed outline lies.
TEST(BlockerDatabase, PlacedPolygonsAreFoundWhereTheyStand)
{
    SizedDatabase db;
    const ZhqVector2 square[] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    const BlockerPolygonRange polygon[] = {{square, square + 4}};
    struct Case
    {
        const char* name;
        // A point (x, y) goes to (t0 + x * t2 + y * t4, t1 + x * t3 + y * t5). For the quarter
        // turn (1, 1) becomes (30 - 1, 50 + 1) = (29, 51), the point expected inside.
        float transform[6];
        float inside[2];
    } cases[] = {
        {"moved", {70, 40, 1, 0, 0, 1}, {71, 41}},
        {"moved and turned a quarter", {30, 50, 0, 1, -1, 0}, {29, 51}},
        {"moved and doubled", {80, 20, 2, 0, 0, 2}, {83, 23}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Blocker* blocker = db.AddPolygonBlocker(polygon, 1, c.transform, 1, nullptr);
        ASSERT_NE(blocker, nullptr);
        db.Update();
        QueryPoints points;
        points.Add(c.inside[0], c.inside[1]);
        points.Add(0.5f, 0.5f); // inside the outline's own coordinates
        db.QueryBlockers(points.Query());
        EXPECT_EQ(points.blocked, (std::vector<uint8_t>{1, 0}));
        // Removed for good by the update that follows, so the next case meets only its own
        // polygon.
        db.DisableBlocker(blocker);
        db.Update();
    }
}

TEST(BlockerDatabase, HostileSizesAndQueriesGiveClearResults)
{
    struct Case
    {
        const char* name;
        BlockerMapInfo map;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each map would give a useless or enormous grid if taken at its word. With bins twice the
    // spacing, as in the fixture, the huge one would want 2,097,152 bins a side.
    const Case cases[] = {
        {"spacing 0", {{0, 0, 100, 60}, 0}},
        {"NaN rectangle", {{nan, 0, 100, nan}, 5}},
        {"empty rectangle", {{10, 10, 10, 10}, 5}},
        {"huge map", {{0, 0, 65536.0f * 64, 65536.0f * 64}, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlockerDatabase db;
        db.Init(c.map);
        // Even a map without a usable size keeps at least one column, and the bin count stays
        // under its cap.
        EXPECT_GE(db.GetBins().GetBinsX(), 1);
        EXPECT_LE(db.GetBins().GetBinCount(), kDecalMaxBins);
        SquareShape square(3, 3, 4);
        db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1, nullptr);
        db.Update();
        QueryPoints points;
        points.Add(4, 4);
        points.Add(nan, 4);
        db.QueryBlockers(points.Query());
        // A NaN point is never blocked, whatever the map; the mark of (4, 4) is not checked here.
        EXPECT_EQ(points.blocked[1], 0);
        db.Shutdown();
    }

    // Non-finite shapes are refused.
    SizedDatabase db;
    // A single NaN coordinate is enough for the whole shape to be refused with null.
    ZhqVector2 bad[] = {{0, 0}, {nan, 1}, {1, 1}};
    const uint16_t triangle[] = {0, 1, 2};
    EXPECT_EQ(db.AddTriangleBlocker(bad, 3, triangle, 1, 1, nullptr), nullptr);

    // 100,000 points: processed in chunks of 65,536 with the same marks.
    SquareShape square(20, 20, 5);
    db.AddTriangleBlocker(square.corners, 4, square.indices, 2, 1, nullptr);
    QueryPoints many;
    // Odd points fall inside the square at x 22 and even ones outside at 30, which makes exactly
    // 50,000 marks.
    for (int i = 0; i < 100000; ++i)
        many.Add(i % 2 ? 22.0f : 30.0f, 22.0f);
    db.QueryBlockers(many.Query());
    uint32_t blocked = 0;
    for (uint8_t b : many.blocked)
        blocked += b;
    EXPECT_EQ(blocked, 50000u);
    // This index belongs to the second chunk, 65536 to 99999, so it shows that later chunks write
    // to their own part of the marks.
    EXPECT_EQ(many.blocked[99999], 1);
}

TEST(BlockerDatabase, JobThreadsAddTriangleBlockersThroughTheNewList)
{
    SizedDatabase db;
    std::vector<SquareShape> squares;
    for (int i = 0; i < 4 * 50; ++i)
        squares.emplace_back(static_cast<float>(i % 50), 0.0f, 30.0f); // large: wider than a bin
    std::vector<std::thread> threads;
    // The index t is captured by value because the loop changes it while threads start. Each
    // thread takes its own 50 squares, 50 to 99 for t = 1, so the database is the only thing they
    // share.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&db, &squares, t] {
            for (int i = 0; i < 50; ++i)
            {
                SquareShape& s = squares[static_cast<size_t>(t * 50 + i)];
                db.AddTriangleBlocker(s.corners, 4, s.indices, 2, 1, nullptr);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    db.Update();
    EXPECT_EQ(db.GetChangeCount(), 200u);
    uint32_t listed = 0;
    // Walking the list shows that no blocker was lost when several threads added at the same
    // moment.
    for (const Blocker* b = db.GetLargeList(); b; b = b->next)
        ++listed;
    EXPECT_EQ(listed, 200u);
    // Records come in blocks of 18, rounded up: 200 blockers take 12 blocks.
    EXPECT_EQ(db.GetRecordBlockCount(), (200u + 17u) / 18u);
}

namespace BlockerDatabaseTests
{
std::string g_Log;
// Keeps only the blocker log and appends, so text arriving in several pieces is joined. The given
// length is used, so the text needs no terminator.
void CaptureLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) == u"BlockerLog.log")
        g_Log.append(static_cast<const char*>(text), length);
}

struct LogCapture
{
    // This initializer runs before the constructor's body: the callback is installed and the
    // former one kept, then the old text is cleared. The destructor puts the former callback back.
    Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CaptureLog);
    LogCapture() { g_Log.clear(); }
    ~LogCapture() { EXP_SetLogEventCallback(previous); }
};
} // namespace BlockerDatabaseTests

TEST(BlockerDatabase, ShutdownWritesTheStatisticsLog)
{
    struct Case
    {
        const char* name;
        uint32_t largeBlockers;
        bool smallBlockers;
        const char* expected;
    };
    // The 43 blockers of the first case fill 3 blocks of 18 records. The bin counts run row by
    // row: a triangle at x 31, y 11 is in column 3 of row 1, and 1 * 4 + 3 = 7. The average is
    // taken over the small blockers only, so without any it is 0 / 0, a NaN.
    const Case cases[] = {
        {"three record blocks over a 4 x 2 grid", 40, true,
         "Fewer than 3 Large Blockers\nSmall Blockers: /nBin Size 10.00,10.00\n0,2,0,0,0,0,0,1,"
         "\nBlocker Average Size = 3.00, 2.00\n3 Small Blockers \n"},
        {"no binned blocker", 0, false,
         "Fewer than 0 Large Blockers\nSmall Blockers: /nBin Size 10.00,10.00\n0,0,0,0,0,0,0,0,"
         "\nBlocker Average Size = nan, nan\n0 Small Blockers \n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared outside the database's block, so the callback is still installed when Shutdown
        // writes the log.
        LogCapture capture;
        {
            BlockerDatabase db;
            db.Init({{0, 0, 40, 20}, 5}); // 4 x 2 bins of 10
            // A side of 15 exceeds the bin width of 10, so these 40 add to the records but not to
            // the bin counts.
            std::vector<SquareShape> squares(c.largeBlockers, SquareShape(0, 0, 15));
            for (SquareShape& s : squares)
                db.AddTriangleBlocker(s.corners, 4, s.indices, 2, 1, nullptr);
            const ZhqVector2 a[] = {{11, 1}, {14, 1}, {14, 3}};    // 3 x 2 in bin 1
            const ZhqVector2 b[] = {{31, 11}, {34, 11}, {34, 13}}; // bin 7
            const uint16_t triangle[] = {0, 1, 2};
            if (c.smallBlockers)
            {
                db.AddTriangleBlocker(a, 3, triangle, 1, 1, nullptr);
                db.AddTriangleBlocker(a, 3, triangle, 1, 1, nullptr);
                db.AddTriangleBlocker(b, 3, triangle, 1, 1, nullptr);
            }
            db.Update();
            db.Shutdown();
            EXPECT_EQ(db.GetBins().GetBinCount(), 0u);
            EXPECT_EQ(db.GetRecordBlockCount(), 0u);
        }
        std::string log = g_Log;
        // "nan" or "-nan": only non-finiteness matters.
        for (size_t at; (at = log.find("-nan")) != std::string::npos;)
            log.erase(at, 1);
        EXPECT_EQ(log, c.expected);
    }
}
