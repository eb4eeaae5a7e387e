/*
 * Checks the way from a start and a goal to a sampled route: a search for a corridor of triangles,
 * a string pull that turns it into a taut path, and sampling that bends the path with seeded
 * noise. Some tests call the stages one by one, others run them together through FindRoutePath.
 * Refusals are checked by handing in a route that already holds a marker point and looking for it
 * afterwards. The last two tests write inputs and results to text files and let a Python script
 * recompute them.
 */
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"
#include "Graphics/WorldView/Map/Navigation/Tests/NavigationTestSupport.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include "Types/Math/Noise.h"
#include "Types/Math/TinyMT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace
{
using namespace NavigationTest;

// Start and goal are kept as given, beside the nearest points on the mesh. The result of
// FindTriangle is dereferenced, so the mesh must hold at least one triangle.
NavQuery QueryOn(const NavMesh& mesh, ZhqVector2 start, ZhqVector2 goal)
{
    NavQuery query{start, goal, {}, {}, 0.0f};
    query.startOnMesh = NavTriangle::ClosestPoint(*NavMesh::FindTriangle(mesh, start), start);
    query.goalOnMesh = NavTriangle::ClosestPoint(*NavMesh::FindTriangle(mesh, goal), goal);
    return query;
}

// Runs the search and the string pull in the order they depend on each other. EXPECT does not stop
// on failure, so callers assert the size of the path before they index it.
NavPath Pull(NavMesh& mesh, ZhqVector2 start, ZhqVector2 goal)
{
    const NavQuery query = QueryOn(mesh, start, goal);
    NavCorridor corridor;
    NavPath path;
    EXPECT_TRUE(Navigation::SearchTriangles(query, mesh, corridor));
    EXPECT_TRUE(Navigation::StringPull(query, corridor.data(), static_cast<uint32_t>(corridor.size()), path));
    return path;
}

// Compares each axis within 1e-4 instead of exactly, since path points are results of float
// arithmetic.
bool HasPoint(const NavPath& path, float x, float y)
{
    for (const PathPoint& p : path)
    {
        if (std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f)
            return true;
    }
    return false;
}

TEST(RouteSearchTest, PathsArePulledTautThroughTheCorridor)
{
    OwnedMesh corridor;
    ASSERT_TRUE(BuildAreas(LoadAreas("corridor.json"), corridor.mesh));
    const NavPath straight = Pull(corridor.mesh, {0.5f, 1}, {11.5f, 1});
    ASSERT_EQ(straight.size(), 2u); // nothing in the way: start and goal only
    EXPECT_FLOAT_EQ(straight[0].x, 0.5f);
    EXPECT_FLOAT_EQ(straight[1].x, 11.5f);

    // Around the hole: the path bends at two of its corners.
    OwnedMesh holed;
    ASSERT_TRUE(BuildAreas(LoadAreas("square-with-hole.json"), holed.mesh));
    // Start and goal lie level with the middle of the hole, so the ways below and above it are
    // equally long and either is accepted. The four points are the start, two hole corners and the
    // goal.
    const NavPath around = Pull(holed.mesh, {1, 5}, {9, 5});
    ASSERT_EQ(around.size(), 4u);
    const bool below = HasPoint(around, 4, 4) && HasPoint(around, 6, 4);
    const bool above = HasPoint(around, 4, 6) && HasPoint(around, 6, 6);
    EXPECT_TRUE(below || above);
    // Every point needs a unit tangent, the ends included; a zero tangent would show up here.
    for (const PathPoint& p : around)
        EXPECT_FLOAT_EQ(std::hypot(p.tangentX, p.tangentY), 1.0f);

    // In one triangle: two points, each moved 0.1 toward the other.
    const NavTriangle* one = NavMesh::FindTriangle(corridor.mesh, {0.5f, 1.5f});
    // The midpoint between the centroid and a corner is inside the same triangle, so the corridor
    // has no edge to cross.
    const ZhqVector2 a = Centroid(*one), b = (a + one->Corner(0)) * 0.5f;
    const NavPath inside = Pull(corridor.mesh, a, b);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_NEAR(std::hypot(inside[0].x - a.x, inside[0].y - a.y), 0.1f, 1e-5f);
    EXPECT_NEAR(std::hypot(inside[1].x - b.x, inside[1].y - b.y), 0.1f, 1e-5f);

    // The marker point (7, 7) makes any write to the route visible.
    NavRoute route{{7, 7}};
    // Start and goal are only 0.00005 apart, which is too close to make a route.
    EXPECT_FALSE(Navigation::FindRoutePath({3, 1}, {1, 0}, {3.00005f, 1}, {1, 0}, 1, corridor.mesh, route));
    EXPECT_EQ(route.size(), 1u); // a failed search leaves the route alone
}

TEST(RouteSearchTest, RoutesAreSampledAndBentReproducibly)
{
    OwnedMesh holed;
    ASSERT_TRUE(BuildAreas(LoadAreas("square-with-hole.json"), holed.mesh));
    // The first two runs share all inputs. The third seed differs from them only above the low 16
    // bits, and the fourth run also passes zero directions.
    NavRoute first, again, highBits, other;
    ASSERT_TRUE(Navigation::FindRoutePath({1, 5}, {1, 0}, {9, 5}, {1, 0}, 0x1234, holed.mesh, first));
    ASSERT_TRUE(Navigation::FindRoutePath({1, 5}, {1, 0}, {9, 5}, {1, 0}, 0x1234, holed.mesh, again));
    ASSERT_TRUE(Navigation::FindRoutePath({1, 5}, {1, 0}, {9, 5}, {1, 0}, 0x00ff1234, holed.mesh, highBits));
    ASSERT_TRUE(Navigation::FindRoutePath({1, 5}, {0, 0}, {9, 5}, {0, 0}, 0x4321, holed.mesh, other));
    // Exact comparison is intended: the same inputs must give the same floats.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, highBits);                                                                    // another noise...
    EXPECT_EQ(Navigation::NoiseFor(0x1234).amplitude, Navigation::NoiseFor(0x00ff1234).amplitude); // ...as strong
    // The path is sqrt(10) + 2 + sqrt(10), about 8.32, from (1, 5) by two hole corners to (9, 5).
    EXPECT_EQ(first.size(), 8u); // one sample a unit over the path of about 8.3 around the hole
    // The ends stay where the path starts and ends; every sample is finite.
    EXPECT_FLOAT_EQ(first.front().x, 1.0f);
    EXPECT_FLOAT_EQ(first.back().x, 9.0f);
    for (const NavRoute* route : {&first, &other})
        for (const ZhqVector2& p : *route)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // Zero directions are taken from the path; short paths get 2m - 2 samples.
    NavPath path = {{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 1}};
    NavRoute sampled;
    ASSERT_TRUE(Navigation::SampleRoute(7, {0, 0}, {0, 0}, path, sampled));
    // Three path points give 2 * 3 - 2 = 4 samples, although the path is only 2 long.
    EXPECT_EQ(sampled.size(), 4u);
    for (const ZhqVector2& p : sampled)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(RouteSearchTest, HostileRoutesAreRefused)
{
    OwnedMesh disconnected;
    ASSERT_TRUE(BuildAreas(LoadAreas("disconnected.json"), disconnected.mesh));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One marker route is passed to several refused searches in turn, so a single comparison after
    // them covers them all.
    NavRoute route{{7, 7}};
    EXPECT_FALSE(
        Navigation::FindRoutePath({1, 1}, {1, 0}, {10, 1}, {1, 0}, 3, disconnected.mesh, route)); // unreachable
    // A NaN compares false with everything, so range checks alone can let it through; position and
    // direction are tried separately.
    EXPECT_FALSE(Navigation::FindRoutePath({1, nan}, {1, 0}, {3, 3}, {1, 0}, 3, disconnected.mesh, route));
    EXPECT_FALSE(Navigation::FindRoutePath({1, 1}, {nan, 0}, {3, 3}, {1, 0}, 3, disconnected.mesh, route));
    EXPECT_EQ(route, NavRoute({{7, 7}}));
    // A mesh without triangles offers no nearest triangle either, so the search has to refuse
    // before it uses one.
    NavMesh empty;
    EXPECT_FALSE(Navigation::FindRoutePath({1, 1}, {1, 0}, {3, 3}, {1, 0}, 3, empty, route));

    // A route of length 10^9 would take far more samples than a plot's route piece.
    const NavPath far = {{0, 0, 1, 0}, {1e9f, 0, 1, 0}};
    // Sampling on its own must also leave its output alone when it refuses.
    NavRoute sampled{{7, 7}};
    EXPECT_FALSE(Navigation::SampleRoute(3, {1, 0}, {1, 0}, far, sampled));
    EXPECT_EQ(sampled, NavRoute({{7, 7}}));

    // Broken links: consecutive triangles of a corridor that share no edge (a triangle and itself).
    OwnedMesh corridor;
    ASSERT_TRUE(BuildAreas(LoadAreas("corridor.json"), corridor.mesh));
    ASSERT_GE(corridor.mesh.count, 1u);
    // The query itself is good, so the refusal can come only from the step between the two
    // entries, which has no edge to pass through.
    const NavTriangle* unrelated[] = {corridor.mesh.data[0], corridor.mesh.data[0]};
    NavPath path;
    EXPECT_FALSE(Navigation::StringPull(QueryOn(corridor.mesh, {1, 1}, {11, 1}), unrelated, 2, path));
    EXPECT_TRUE(path.empty());
}

// Holds the script, the interpreter and a temporary folder for one test. The destructor removes
// the folder even when an ASSERT leaves the test early. Declare it before the streams that write
// into the folder, so that they are closed first.
struct OracleFiles
{
    std::filesystem::path folder;
    std::string python, script;
    OracleFiles(const char* module, const char* name)
    {
        // Empty when no suitable interpreter is found; tests must check this before they call
        // Check.
        python = WorldViewTest::PythonWith(module);
        script = std::string(NAVIGATION_TESTS_DIR) + "/Fixtures/navigation_oracle.py";
        folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~OracleFiles() { std::filesystem::remove_all(folder); }
    std::string Path(const char* file) const { return (folder / file).string(); }
    // Returns what the script printed, for use as the failure message, and puts its exit status in
    // status, where 0 means agreement.
    std::string Check(const char* mode, const std::string& file, int& status) const
    {
        return WorldViewTest::RunCapturingOutput(python + " " + script + " " + mode + " " + file, status);
    }
};

// On every fixture, searches between triangles succeed exactly when networkx finds a path
// in the triangles' adjacency, and each corridor is a simple path of neighbours.
TEST(RouteSearchTest, CorridorsExistExactlyWhenAPathDoes)
{
    OracleFiles files("networkx", "route-oracle");
    ASSERT_FALSE(files.python.empty()) << "python3-networkx is needed (scripts/setup installs it)";
    std::ofstream out(files.Path("search.txt"));
    for (const std::string& name : FixtureNames())
    {
        OwnedMesh owned;
        ASSERT_TRUE(BuildAreas(LoadAreas(name), owned.mesh)) << name;
        NavMesh& mesh = owned.mesh;
        // Triangles are known to the script by their index in the mesh. Each shared edge is
        // written from both sides, so a link that exists one way only is visible in the file.
        out << "graph " << name << ' ' << mesh.count << '\n';
        for (uint32_t i = 0; i < mesh.count; ++i)
            for (const NavVertex& corner : mesh.data[i]->corners)
                if (corner.neighbour)
                    out << "edge " << i << ' ' << IndexOf(mesh, corner.neighbour) << '\n';
        // The fixed seed, set anew for each fixture, repeats the same queries on every run.
        Math::TinyMT random(17);
        for (uint32_t q = 0; q < 12; ++q)
        {
            // Separate statements fix the order of the two draws. Both may pick the same triangle,
            // which makes a query that crosses no edge.
            const ZhqVector2 start = Centroid(*mesh.data[random.Next() % mesh.count]);
            const ZhqVector2 goal = Centroid(*mesh.data[random.Next() % mesh.count]);
            const NavQuery query = QueryOn(mesh, start, goal);
            // The indices come from FindTriangle, the lookup that QueryOn uses too, rather than
            // from the draws.
            const int32_t s = IndexOf(mesh, NavMesh::FindTriangle(mesh, start));
            const int32_t g = IndexOf(mesh, NavMesh::FindTriangle(mesh, goal));
            NavCorridor corridor;
            // Failure is a valid answer, for instance between separate areas, so it is recorded
            // for comparison and not asserted.
            const bool found = Navigation::SearchTriangles(query, mesh, corridor);
            out << "query " << s << ' ' << g << ' ' << (found ? 1 : 0);
            for (const NavTriangle* t : corridor)
                out << ' ' << IndexOf(mesh, t);
            out << '\n';
        }
    }
    out.close();
    int status = 0;
    const std::string checked = files.Check("search", files.Path("search.txt"), status);
    EXPECT_EQ(status, 0) << checked;
}

// Hashes, the noise a route reads, the seeds' noise settings, the spline and the sample count,
// against a single-precision recomputation in Python.
TEST(RouteSearchTest, SamplingAgreesWithARecomputation)
{
    // The math module is part of Python's standard library, so no extra package is needed here.
    OracleFiles files("math", "sampling-oracle");
    ASSERT_FALSE(files.python.empty());
    std::ofstream out(files.Path("sampling.txt"));
    // Nine significant digits restore a float exactly, so a difference found by the script comes
    // from the computation and not from the text.
    out.precision(9);
    Math::TinyMT random(99);
    for (uint32_t i = 0; i < 20; ++i)
    {
        // 0, 1 and 2 are always tried, then random values, so small seeds and zero are covered on
        // every run.
        const uint32_t x = i < 3 ? i : random.Next();
        out << "wang " << x << ' ' << Navigation::Wang32(x) << '\n';
        const Navigation::RouteNoise noise = Navigation::NoiseFor(x);
        out << "seed " << x << ' ' << noise.origin.x << ' ' << noise.origin.y << ' ' << noise.amplitude << ' '
            << noise.direction.x << ' ' << noise.direction.y << '\n';
    }
    for (uint32_t i = 0; i < 1000; ++i)
    {
        // The declarators are evaluated left to right, so x takes the earlier draw and the
        // sequence stays repeatable.
        const float x = random.NextFloat() * 120.0f - 60.0f, y = random.NextFloat() * 120.0f - 60.0f;
        out << "noise " << x << ' ' << y << ' ' << Math::SimplexNoise2(x, y) << '\n';
    }
    HermiteSpline spline;
    // Positions and tangents are uneven on purpose of the check: swapped keys or swapped axes
    // would change the values written below.
    const HermiteKey keys[] = {{{0, 0}, {2, 0}}, {{3, 1}, {1, 1}}, {{4, 5}, {0, 3}}, {{8, 6}, {2, -1}}};
    for (const HermiteKey& key : keys)
    {
        spline.AddKey(key.position, key.tangent);
        out << "key " << key.position.x << ' ' << key.position.y << ' ' << key.tangent.x << ' ' << key.tangent.y
            << '\n';
    }
    // Takes in both ends and 0.999 just before the last one, where choosing the wrong span would
    // show.
    for (float x : {0.0f, 0.1f, 0.33f, 1.0f / 3.0f, 0.5f, 0.77f, 0.999f, 1.0f})
    {
        const ZhqVector2 p = spline.Evaluate(x), d = spline.EvaluateDerivative(x);
        out << "eval " << x << ' ' << p.x << ' ' << p.y << ' ' << d.x << ' ' << d.y << '\n';
    }
    // The lengths are 2, 7.5 + 9 = 16.5 and 50, the last from a 30-40-50 triangle. The tangents
    // stay zero because only positions are written for the script.
    const NavPath paths[] = {{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}},
                             {{0, 0, 0, 0}, {7.5f, 0, 0, 0}, {7.5f, 9, 0, 0}},
                             {{0, 0, 0, 0}, {30, 40, 0, 0}}};
    for (const NavPath& path : paths)
    {
        out << "count " << Navigation::RouteSampleCount(path);
        for (const PathPoint& p : path)
            out << ' ' << p.x << ' ' << p.y;
        out << '\n';
    }
    out.close();
    int status = 0;
    const std::string checked = files.Check("sampling", files.Path("sampling.txt"), status);
    EXPECT_EQ(status, 0) << checked;
}
} // namespace
