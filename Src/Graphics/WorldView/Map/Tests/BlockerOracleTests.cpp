/*
 * Checks BlockerDatabase queries against a Python script fed with the same data. The Make helpers
 * draw random shapes into an OwnedBlocker, whose arrays go to the database and later, through
 * WriteBlocker, into a JSON file. The test adds the blockers, calls Update, runs the queries, then
 * writes shapes, points and results and expects the script to exit with status 0. All randomness
 * comes from one RandomShapes object, so the order of the draws is part of the test data.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace BlockerOracleTests
{
// Shapes on a half-unit lattice and points on odd sixteenths: no point lies on a shape's
// edge line or bounds, so the half-open bounds of the batches never decide a result.
struct RandomShapes
{
    // The fixed seed repeats the sequence with a given standard library. Every draw advances this
    // one state, so adding, removing or reordering a draw changes all shapes and points after it.
    std::mt19937 rng{138};
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    float Half(int low, int high) { return 0.5f * static_cast<float>(Int(2 * low, 2 * high)); }
};

// Keeps the arrays behind one blocker alive for the test. The test holds it through a unique_ptr,
// so transform, which lies inside the object, keeps its address while the list of blockers grows.
struct OwnedBlocker
{
    std::string shape;
    std::vector<ZhqVector2> points;
    std::vector<uint16_t> indices;
    std::vector<std::vector<ZhqVector2>> polygons;
    // Begin and end pointers into the buffers of polygons. Adding a vertex to a polygon afterwards
    // could leave them dangling.
    std::vector<BlockerPolygonRange> ranges;
    bool transformed = false;
    float transform[6] = {0, 0, 1, 0, 0, 1};
    uint32_t kinds = 1;
};

void WritePoints(std::ostream& out, const std::vector<ZhqVector2>& points)
{
    out << '[';
    for (size_t i = 0; i < points.size(); ++i)
        out << (i ? "," : "") << '[' << points[i].x << ',' << points[i].y << ']';
    out << ']';
}

void WriteBlocker(std::ostream& out, const OwnedBlocker& b)
{
    out << "{\"shape\":\"" << b.shape << "\",\"kinds\":" << b.kinds;
    if (b.shape == "polygons")
    {
        out << ",\"polygons\":[";
        for (size_t p = 0; p < b.polygons.size(); ++p)
        {
            out << (p ? "," : "");
            WritePoints(out, b.polygons[p]);
        }
        out << ']';
    }
    else
    {
        out << ",\"points\":";
        WritePoints(out, b.points);
        out << ",\"indices\":[";
        for (size_t i = 0; i < b.indices.size(); ++i)
            out << (i ? "," : "") << b.indices[i];
        out << ']';
    }
    out << ",\"transform\":";
    // Polygon blockers write their matrix even when transformed is false, because
    // AddPolygonBlocker is given one each time. Other untransformed shapes write null, as their
    // points are already in map coordinates.
    if (b.transformed || b.shape == "polygons")
    {
        out << '[';
        for (int i = 0; i < 6; ++i)
            out << (i ? "," : "") << b.transform[i];
        out << ']';
    }
    else
        out << "null";
    out << '}';
}

// Local matrices whose products stay on a quarter-unit lattice: identity, quarter turn,
// mirror, half scale, shear.
constexpr float kMatrices[][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, 1}, {0.5f, 0, 0, 0.5f}, {1, 0, 0.5f, 1}};

// Each corner gets its own point, so two triangles give 6 points and the indices 0 to 5. Corners
// are drawn around the origin; the offset to (cx, cy) then goes either into the matrix or into the
// points, never into both.
void MakeTriangles(RandomShapes& r, OwnedBlocker& b, float cx, float cy, int reach)
{
    b.shape = "triangles";
    const int triangles = r.Int(1, 3);
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
        {
            b.indices.push_back(static_cast<uint16_t>(b.points.size()));
            b.points.push_back({r.Half(-reach, reach), r.Half(-reach, reach)});
        }
    b.transformed = r.Int(0, 1) == 1;
    if (b.transformed)
    {
        // The draw spans the five rows of kMatrices, so a new row needs a wider range here.
        const float* m = kMatrices[r.Int(0, 4)];
        const float t[6] = {cx, cy, m[0], m[1], m[2], m[3]};
        std::copy(t, t + 6, b.transform);
    }
    else
        for (ZhqVector2& p : b.points)
            p = {p.x + cx, p.y + cy};
}

// Writes quads + 1 pairs of points, so 6 quads take 14 points and neighbours share a pair. The
// points of a pair differ by the constant width, while wobble is a random walk that bends both
// sides alike.
void MakeStrip(RandomShapes& r, OwnedBlocker& b, float cx, float cy, int quads)
{
    b.shape = "strip";
    const bool vertical = r.Int(0, 1) == 1;
    // Gives 0.5, 0.75, 1, 1.5 or 2 units. With 200 quads and a step of 2 the strip is 400 units
    // long and runs past the map's edges.
    const float step = r.Half(1, 2) * 0.5f * static_cast<float>(r.Int(1, 2));
    const float width = r.Half(1, 3);
    float wobble = 0;
    for (int k = 0; k <= quads; ++k)
    {
        wobble += r.Half(-1, 1);
        const float along = cx + step * static_cast<float>(k - quads / 2);
        const ZhqVector2 first = {along, cy + wobble}, second = {along, cy + wobble + width};
        b.points.push_back(vertical ? ZhqVector2{first.y, first.x} : first);
        b.points.push_back(vertical ? ZhqVector2{second.y, second.x} : second);
    }
}

void MakePolygons(RandomShapes& r, OwnedBlocker& b, float cx, float cy, int reach)
{
    b.shape = "polygons";
    const int count = r.Int(1, 2);
    for (int p = 0; p < count; ++p)
    {
        // Star-shaped around a centre near (cx, cy); two vertices now and then (covers nothing).
        const int vertices = r.Int(0, 9) == 0 ? 2 : r.Int(3, 8);
        const float ox = cx + r.Half(-reach / 2, reach / 2), oy = cy + r.Half(-reach / 2, reach / 2);
        std::vector<ZhqVector2> polygon;
        for (int v = 0; v < vertices; ++v)
        {
            // The jitter is at most three quarters of a step, so the angles rise with v and the
            // outline goes round its centre once before rounding. With 4 vertices, v = 1 reaches
            // at most 1.75 / 4 of a turn, 157.5 degrees, below the 180 where v = 2 starts.
            const double angle = 6.283185307179586 * (v + 0.25 * r.Int(0, 3)) / vertices;
            const double radius = 0.5 * r.Int(2, 2 * reach);
            // Snaps to half units: 10.3 becomes 20.6, then 21, then 10.5. Unrounded vertices could
            // share a coordinate with a query point.
            polygon.push_back({static_cast<float>(std::round(2 * (ox + radius * std::cos(angle))) / 2),
                               static_cast<float>(std::round(2 * (oy + radius * std::sin(angle))) / 2)});
        }
        b.polygons.push_back(std::move(polygon));
    }
    for (const auto& polygon : b.polygons)
        b.ranges.push_back({polygon.data(), polygon.data() + polygon.size()});
}
} // namespace BlockerOracleTests

using namespace BlockerOracleTests;

// 300 random blockers (triangle lists with and without transforms, quad strips, polygon
// sets; small and large) and 2,000 points, against a point-by-point reference in Python.
TEST(BlockerOracle, QueriesAgreeWithAPointByPointReference)
{
    const std::string python = WorldViewTest::PythonWith("json");
    ASSERT_FALSE(python.empty()) << "python3 is needed";
    constexpr float kWidth = 200, kHeight = 120;
    BlockerDatabase db;
    db.Init({{0, 0, kWidth, kHeight}, 5}); // bins of 10 x 10

    RandomShapes r;
    std::vector<std::unique_ptr<OwnedBlocker>> blockers;
    uint32_t large = 0;
    for (int i = 0; i < 300; ++i)
    {
        auto b = std::make_unique<OwnedBlocker>();
        const bool big = r.Int(0, 4) == 0;
        const float cx = static_cast<float>(r.Int(10, 190)), cy = static_cast<float>(r.Int(10, 110));
        // Kinds: one of the low eight bits, now and then only a bit the database drops.
        b->kinds = r.Int(0, 19) == 0 ? 0x100u : 1u << r.Int(0, 7);
        Blocker* added = nullptr;
        switch (i % 3)
        {
        case 0:
            MakeTriangles(r, *b, cx, cy, big ? 20 : 4);
            added = b->transformed
                        ? db.AddBlocker(b->points.data(), static_cast<uint32_t>(b->points.size()), b->indices.data(),
                                        static_cast<uint32_t>(b->indices.size() / 3), b->transform, b->kinds, nullptr)
                        : db.AddTriangleBlocker(b->points.data(), static_cast<uint32_t>(b->points.size()),
                                                b->indices.data(), static_cast<uint32_t>(b->indices.size() / 3),
                                                b->kinds, nullptr);
            break;
        case 1:
        {
            const int quads = big ? r.Int(16, 200) : r.Int(2, 6);
            MakeStrip(r, *b, cx, cy, quads);
            added = db.AddStripBlocker(b->points.data(), static_cast<uint32_t>(quads), b->kinds, nullptr);
            break;
        }
        default:
            MakePolygons(r, *b, cx, cy, big ? 16 : 3);
            added = db.AddPolygonBlocker(b->ranges.data(), static_cast<uint32_t>(b->ranges.size()), b->transform,
                                         b->kinds, nullptr);
            break;
        }
        ASSERT_NE(added, nullptr) << "blocker " << i;
        // Goes by the database's own flag, not by big. About one blocker in five is drawn big,
        // some 60 of 300, so the bound of 20 below leaves room.
        large += (added->flags & kBlockerBinned) ? 0u : 1u;
        blockers.push_back(std::move(b));
    }
    db.Update();
    EXPECT_GT(large, 20u) << "both lists take part";

    // 2,000 points over the whole map, queried at once, then 40 placements of 25 points in
    // boxes of 6 x 6 units, queried each on its own (the bins near the box only).
    std::vector<float> xs, ys;
    // Eighths plus 1/16 give odd sixteenths from 0.0625 to 199.9375 in x and to 119.9375 in y, all
    // inside the map. Shape corners lie on quarter units, multiples of 4/16, so they never share a
    // coordinate with a point.
    for (int i = 0; i < 2000; ++i)
    {
        xs.push_back(static_cast<float>(r.Int(0, 8 * 200 - 1)) / 8 + 1.0f / 16);
        ys.push_back(static_cast<float>(r.Int(0, 8 * 120 - 1)) / 8 + 1.0f / 16);
    }
    struct Query
    {
        // An offset into xs and ys rather than a pointer, because both vectors still grow while
        // the placements are added.
        uint32_t first, count, kinds;
        DecalRect box;
        std::vector<uint8_t> blocked;
    };
    // Both queries read the same 2,000 points. Kinds 0x100 shares no bit with 0xFF but does with
    // 0x105, so the second query is where the dropped bit could make a difference.
    std::vector<Query> queries = {{0, 2000, 0xFF, {0, 0, kWidth, kHeight}, {}},
                                  {0, 2000, 0x105, {0, 0, kWidth, kHeight}, {}}};
    for (int p = 0; p < 40; ++p)
    {
        // The corner is at most (194, 114), so the 6-unit box ends within the map. Offsets run
        // from 0.0625 to 5.9375, which keeps each point strictly inside its box.
        const float x = static_cast<float>(r.Int(0, 194)), y = static_cast<float>(r.Int(0, 114));
        const uint32_t first = static_cast<uint32_t>(xs.size());
        for (int i = 0; i < 25; ++i)
        {
            xs.push_back(x + static_cast<float>(r.Int(0, 47)) / 8 + 1.0f / 16);
            ys.push_back(y + static_cast<float>(r.Int(0, 47)) / 8 + 1.0f / 16);
        }
        queries.push_back({first, 25, 0xFF, {x, y, x + 6, y + 6}, {}});
    }
    size_t localHits = 0;
    for (Query& q : queries)
    {
        q.blocked.assign(q.count, 0);
        db.QueryBlockers({{q.count, q.blocked.data()},
                          {q.count, xs.data() + q.first},
                          {q.count, ys.data() + q.first},
                          q.box,
                          q.kinds,
                          q.count});
        size_t hits = 0;
        for (uint8_t byte : q.blocked)
            hits += byte ? 1 : 0;
        if (q.count == 2000)
        {
            // Rules out a trivial agreement, with nearly nothing or nearly everything blocked.
            EXPECT_GT(hits, 100u) << "kinds " << q.kinds;
            EXPECT_LT(hits, 1900u) << "kinds " << q.kinds;
        }
        else
            localHits += hits;
    }
    EXPECT_GT(localHits, 50u) << "the placements meet blockers";

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("blocker-oracle-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file);
        // Nine significant digits identify any float exactly, so no coordinate is altered by the
        // text form. The enclosing block closes the file, and so flushes it, before the script
        // starts.
        out.precision(9);
        out << "{\"blockers\":[";
        for (size_t i = 0; i < blockers.size(); ++i)
        {
            out << (i ? "," : "");
            WriteBlocker(out, *blockers[i]);
        }
        out << "],\"points\":[";
        for (size_t i = 0; i < xs.size(); ++i)
            out << (i ? "," : "") << '[' << xs[i] << ',' << ys[i] << ']';
        out << "],\"queries\":[";
        for (size_t q = 0; q < queries.size(); ++q)
        {
            out << (q ? "," : "") << "{\"kinds\":" << queries[q].kinds << ",\"first\":" << queries[q].first
                << ",\"blocked\":[";
            // The cast to int matters because a uint8_t would be written as a character. Box and
            // count are not written; the length of this list gives the count.
            for (size_t i = 0; i < queries[q].blocked.size(); ++i)
                out << (i ? "," : "") << int(queries[q].blocked[i]);
            out << "]}";
        }
        out << "]}";
    }
    int status = 0;
    const std::string script = std::string(SCENE_GRAPHICS_FIXTURES_DIR) + "/blocker_oracle.py";
    const std::string report = WorldViewTest::RunCapturingOutput(python + " " + script + " " + file.string(), status);
    EXPECT_EQ(status, 0) << report;
    // A failed status does not end the test, so the file is removed then too. Setting the variable
    // to any value, even an empty one, keeps it.
    if (!std::getenv("BLOCKER_ORACLE_KEEP"))
        std::filesystem::remove(file);
    // Runs while the arrays in blockers still exist; at scope exit they would be destroyed before
    // db, which is declared earlier.
    db.Shutdown();
}
