/*
 * Checks how coastlines and rivers become strip blockers in a blocker database. Each test
 * describes its lines as plain point lists, and World stores them in a line database, lets the
 * manager build blockers from them and then updates the blocker database. The tests look at the
 * manager's blockers and points, or query the database. The last one also writes its input and the
 * query answers to a JSON file, which a Python script compares with its own strips.
 */
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace FeaturelineBlockerTests
{
// These are the kinds of stored lines. Blocker kind bits run the other way round: 1 for rivers and
// 2 for coastlines, as the tests below use them.
constexpr uint8_t kCoast = 1;
constexpr uint8_t kRiver = 2;
constexpr float kMinX = 0.0f, kMaxX = 400.0f;

struct Line
{
    uint8_t kind;
    std::vector<std::vector<float>> points; // x, y and for rivers the width value
};

// Lines with a straight run of points from (x0, y0) by (dx, dy); rivers of the given width.
Line Straight(uint8_t kind, int count, float x0, float y0, float dx, float dy, float width = 3.0f)
{
    Line line{kind, {}};
    for (int i = 0; i < count; ++i)
    {
        std::vector<float> p = {x0 + dx * i, y0 + dy * i};
        // River points are stored with five values, x, y, width and two more, while coast points
        // have just x and y.
        if (kind == kRiver)
            p.insert(p.end(), {width, 0.0f, 0.0f});
        line.points.push_back(p);
    }
    return line;
}

// Holds the line database, the blocker database and the manager together for one test. The
// constructor just stores the lines; blockers appear when Build is called, so a test can read the
// record count first.
struct World
{
    Engine::TerrainFeaturelineDatabase lines;
    BlockerDatabase db;
    FeaturelineBlockerManager manager;

    explicit World(const std::vector<Line>& source)
    {
        lines.Initialize(1 << 16);
        for (const Line& line : source)
        {
            lines.BeginLine(line.kind, 0);
            for (const auto& p : line.points)
                lines.AddPoint(p.data(), static_cast<int32_t>(p.size()));
        }
        // The area reaches 50 units past the map in x on both sides, which leaves room for strips
        // that stick out over an edge.
        db.Init({{kMinX - 50, -50, kMaxX + 50, 250}, 10});
    }
    ~World() { db.Shutdown(); }
    uint32_t Build(bool wraps)
    {
        const Engine::SplineSet splines(&lines);
        // The manager's count is returned as it is, so it includes seam copies and also lines
        // whose blocker was refused.
        const uint32_t count = manager.Build(splines, db, {kMinX, kMaxX, wraps});
        db.Update();
        return count;
    }
};
} // namespace FeaturelineBlockerTests

using namespace FeaturelineBlockerTests;

// The two end points get no pair, so points 1 and 2 give 2 * 2 = 4 strip points. The quad count is
// the line's point count less four, here 0, yet a blocker is still made.
TEST(FeaturelineBlockers, AFourPointRiverMakesAStripOfNoSegment)
{
    World world({Straight(kRiver, 4, 100, 100, 10, 0, 3.0f)});
    ASSERT_EQ(world.Build(false), 1u);
    const Blocker* blocker = world.manager.GetBlockers()[0];
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->shape.strip.quadCount, 0u);
    EXPECT_EQ(blocker->flags & kBlockerKindMask, FeaturelineBlockerManager::kRiverKinds);
    // The pair at point 1: its normal points up the y axis, half-width 3 + 2.
    const auto& points = world.manager.GetPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_FLOAT_EQ(points[0].x, 110.0f);
    EXPECT_FLOAT_EQ(points[0].y, 105.0f);
    EXPECT_FLOAT_EQ(points[1].y, 95.0f);
}

TEST(FeaturelineBlockers, SeamCopiesOnWrappingMaps)
{
    struct Case
    {
        const char* name;
        Line line;
        bool wraps;
        // A copy is made for each shift that brings part of the line into the map. The first coast
        // runs from -5 to 45, so it is kept and repeated 400 further east. The last runs from -200
        // to -160, so just the copy at 200 to 240 remains.
        std::vector<float> shifts; // of the copies, in build order
    } cases[] = {
        {"coast 5 units across the west edge", Straight(kCoast, 6, -5, 100, 10, 0), true, {0.0f, 400.0f}},
        {"coast 5 units across the east edge", Straight(kCoast, 6, 355, 100, 10, 0), true, {0.0f, -400.0f}},
        {"river far from both edges", Straight(kRiver, 8, 150, 50, 5, 5), true, {0.0f}},
        {"the same coast on a map that does not wrap", Straight(kCoast, 6, -5, 100, 10, 0), false, {0.0f}},
        {"coast wholly west of the map", Straight(kCoast, 5, -200, 100, 10, 0), true, {400.0f}},
    };
    for (const Case& c : cases)
    {
        World world({c.line});
        ASSERT_EQ(world.Build(c.wraps), c.shifts.size()) << c.name;
        const uint32_t kinds = c.line.kind == kRiver ? 1u : 2u;
        // Two strip points for each inner point of the line: 6 line points give 8. Copies lie one
        // after another in the manager's points, so this is also the step between them.
        const size_t perCopy = 2 * c.line.points.size() - 4;
        for (size_t copy = 0; copy < c.shifts.size(); ++copy)
        {
            const Blocker* blocker = world.manager.GetBlockers()[copy];
            ASSERT_NE(blocker, nullptr) << c.name;
            EXPECT_EQ(blocker->flags & kBlockerKindMask, kinds) << c.name;
            EXPECT_EQ(blocker->shape.strip.quadCount, c.line.points.size() - 4) << c.name;
            const auto& pair = world.manager.GetPoints();
            // The two points of a pair lie evenly on both sides of the line, so their mean is the
            // line point itself, moved by the shift. For the first case, copy 1 gives 405, and 405
            // - 5 = 400.
            const float x = 0.5f * (pair[copy * perCopy].x + pair[copy * perCopy + 1].x); // the pair's centre
            EXPECT_NEAR(x - c.line.points[1][0], c.shifts[copy], 1e-3f) << c.name << " copy " << copy;
        }
    }
}

TEST(FeaturelineBlockers, HostileLines)
{
    // A marker no real count can reach. The database decides how many records a long line is split
    // into, so the expected number is read from it.
    constexpr size_t kOnePerRecord = ~size_t(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Line repeated = Straight(kCoast, 6, 100, 100, 10, 0);
    // The first three points are now the same, so the neighbours of point 1 give no direction for
    // its normal. The strip must still be built from finite points.
    repeated.points[2] = repeated.points[0] = repeated.points[1]; // no direction at point 1
    Line poisoned = Straight(kRiver, 6, 100, 100, 10, 0);
    poisoned.points[2][0] = nan;
    struct Case
    {
        const char* name;
        std::vector<Line> lines;
        // What Build returns, which still counts a refused line: the NaN river expects 1 here and
        // 1 refused.
        size_t blockers; // kOnePerRecord: one per stored line record
        uint32_t refused;
    } cases[] = {
        {"no points", {Line{kCoast, {}}}, 0, 0},
        {"one to three points",
         {Straight(kCoast, 1, 0, 0, 1, 0), Straight(kRiver, 2, 0, 0, 1, 0), Straight(kCoast, 3, 0, 0, 1, 0)},
         0,
         0},
        {"70,000 points", {Straight(kCoast, 70000, 20, 100, 0.005f, 0)}, kOnePerRecord, 0},
        {"a repeated point", {repeated}, 1, 0},
        {"a NaN point", {poisoned}, 1, 1},
        {"ridges are not blocked", {Straight(0, 8, 0, 0, 1, 0)}, 0, 0},
    };
    for (const Case& c : cases)
    {
        World world(c.lines);
        const size_t expected =
            c.blockers == kOnePerRecord ? static_cast<size_t>(world.lines.GetRecordCount()) : c.blockers;
        // Built without wrapping, so seam copies cannot add to the expected count.
        EXPECT_EQ(world.Build(false), expected) << c.name;
        EXPECT_EQ(world.manager.GetRefusedCount(), c.refused) << c.name;
        if (c.refused == 0)
        {
            for (const ZhqVector2& p : world.manager.GetPoints())
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.name;
        }
        // Releases the blockers while the database is still up; World shuts it down at the end of
        // the loop body.
        world.manager.Release();
        EXPECT_TRUE(world.manager.GetBlockers().empty());
    }
}

// Bent rivers and coastlines on a wrapping map, 1,000 random points queried for each kind,
// checked by a reference that rebuilds the strips itself.
TEST(FeaturelineBlockers, QueriesAgreeWithAnIndependentStripReference)
{
    const std::string python = WorldViewTest::PythonWith("json");
    ASSERT_FALSE(python.empty()) << "python3 is needed";
    // A fixed seed, so the same lines and points come up each time with the same standard library.
    std::mt19937 rng(156);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Line> lines;
    for (int l = 0; l < 6; ++l)
    {
        Line line{l % 2 ? kRiver : kCoast, {}};
        // Starts are 90 apart, from -30 to 420, so the first and last lines begin outside the map
        // on either side and bring the seam into play.
        float x = -30.0f + 90.0f * l, y = 20.0f + 25.0f * l, heading = unit(rng) * 6.28f;
        for (int i = 0; i < 24; ++i)
        {
            heading += (unit(rng) - 0.5f) * 0.8f;
            x += 6.0f * std::cos(heading);
            y += 6.0f * std::sin(heading);
            std::vector<float> p = {x, y};
            if (line.kind == kRiver)
                p.insert(p.end(), {1.0f + 3.0f * unit(rng), 0.0f, 0.0f});
            line.points.push_back(p);
        }
        lines.push_back(line);
    }
    World world(lines);
    world.Build(true);
    std::vector<float> xs, ys;
    for (int i = 0; i < 1000; ++i)
    {
        xs.push_back(kMinX + (kMaxX - kMinX) * unit(rng));
        ys.push_back(-20.0f + 240.0f * unit(rng));
    }
    std::vector<uint8_t> blocked[2];
    size_t hits = 0;
    for (uint32_t kinds : {1u, 2u})
    {
        // Slot 0 holds the answers for rivers and slot 1 those for coastlines; the JSON below
        // writes them in the same order.
        std::vector<uint8_t>& bytes = blocked[kinds - 1];
        bytes.assign(xs.size(), 0);
        world.db.QueryBlockers({{1000, bytes.data()},
                                {1000, xs.data()},
                                {1000, ys.data()},
                                {kMinX - 50, -50, kMaxX + 50, 250},
                                kinds,
                                1000});
        for (uint8_t b : bytes)
            hits += b ? 1 : 0;
    }
    // Two sets of empty answers would also agree, so some points must really be blocked.
    EXPECT_GT(hits, 20u) << "the points meet the strips";

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("feature-line-oracle-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file);
        out.precision(9);
        // Wrapping is written as a fixed true and must match the argument given to Build above.
        out << "{\"minX\":" << kMinX << ",\"maxX\":" << kMaxX << ",\"wraps\":true,\"lines\":[";
        for (size_t l = 0; l < lines.size(); ++l)
        {
            // The kind is a uint8_t, which a stream would print as a character, hence the int.
            // Coast points get a width of 0 so that each point has three numbers.
            out << (l ? "," : "") << "{\"kind\":" << int(lines[l].kind) << ",\"points\":[";
            for (size_t i = 0; i < lines[l].points.size(); ++i)
            {
                const auto& p = lines[l].points[i];
                out << (i ? "," : "") << '[' << p[0] << ',' << p[1] << ',' << (p.size() > 2 ? p[2] : 0.0f) << ']';
            }
            out << "]}";
        }
        out << "],\"points\":[";
        for (size_t i = 0; i < xs.size(); ++i)
            out << (i ? "," : "") << '[' << xs[i] << ',' << ys[i] << ']';
        out << "],\"queries\":[";
        for (uint32_t kinds : {1u, 2u})
        {
            out << (kinds == 2 ? "," : "") << "{\"kinds\":" << kinds << ",\"blocked\":[";
            for (size_t i = 0; i < blocked[kinds - 1].size(); ++i)
                out << (i ? "," : "") << int(blocked[kinds - 1][i]);
            out << "]}";
        }
        out << "]}";
    }
    int status = 0;
    const std::string script = std::string(SCENE_GRAPHICS_FIXTURES_DIR) + "/feature_line_oracle.py";
    const std::string report = WorldViewTest::RunCapturingOutput(python + " " + script + " " + file.string(), status);
    // Being an EXPECT, a mismatch still lets the file be removed.
    EXPECT_EQ(status, 0) << report;
    std::filesystem::remove(file);
}
