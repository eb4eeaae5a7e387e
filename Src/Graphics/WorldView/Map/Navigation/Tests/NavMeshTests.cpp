/*
 * Checks how outlines with holes are turned into a triangle mesh and how that mesh answers point,
 * ray and clearance queries. Outlines go through BuildArea or BuildAreas into an OwnedMesh, and
 * the assertions then read the triangles' corners, neighbour links and clearances directly. The
 * last test hands the built triangles to a Python script through text files, so that coverage is
 * judged by code that shares nothing with the mesh builder. Each mesh belongs to the scope that
 * builds it, so the tests do not depend on their order.
 */
#include "Graphics/WorldView/Map/Navigation/Tests/NavigationTestSupport.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>

namespace
{
using namespace NavigationTest;

// A corner's neighbour is the triangle across the edge with the same index, and null marks a
// border edge. An isolated triangle therefore gives 3, and one that shares a single edge gives 2.
uint32_t BorderEdges(const NavTriangle& t)
{
    uint32_t border = 0;
    for (const NavVertex& corner : t.corners)
        border += corner.neighbour ? 0 : 1;
    return border;
}

TEST(NavMeshTest, OutlinesBecomeClockwiseTrianglesWithSymmetricLinks)
{
    {
        // Four outline edges and one shared diagonal: each of the two triangles keeps two border
        // edges and links to the other across its third.
        OwnedMesh owned;
        ASSERT_TRUE(BuildArea({{{0, 0}, {0, 4}, {5, 5}, {4, 0}}, {}}, owned.mesh)); // a convex quadrilateral
        ASSERT_EQ(owned.mesh.count, 2u);
        NavTriangle& a = *owned.mesh.data[0];
        NavTriangle& b = *owned.mesh.data[1];
        EXPECT_LE(SignedArea(a), 0.0f);
        EXPECT_LE(SignedArea(b), 0.0f);
        EXPECT_EQ(BorderEdges(a), 2u);
        EXPECT_EQ(BorderEdges(b), 2u);
        bool aNamesB = false, bNamesA = false;
        // Which corner holds the link depends on where the builder starts a triangle, so all three
        // are tried on both sides.
        for (uint32_t k = 0; k < 3; ++k)
        {
            aNamesB = aNamesB || a.corners[k].neighbour == &b;
            bNamesA = bNamesA || b.corners[k].neighbour == &a;
        }
        EXPECT_TRUE(aNamesB && bNamesA);
    }
    {
        OwnedMesh owned;
        // SignedArea of the outline as given would be +8; the strictly negative result below shows
        // that the builder turns it round rather than refusing it.
        ASSERT_TRUE(BuildArea({{{0, 0}, {4, 0}, {0, 4}}, {}}, owned.mesh)); // counter-clockwise
        ASSERT_EQ(owned.mesh.count, 1u);
        EXPECT_LT(SignedArea(*owned.mesh.data[0]), 0.0f);
        EXPECT_EQ(BorderEdges(*owned.mesh.data[0]), 3u);
    }
    {
        OwnedMesh owned;
        ASSERT_TRUE(BuildAreas(LoadAreas("square-with-hole.json"), owned.mesh));
        float area = 0.0f;
        for (uint32_t i = 0; i < owned.mesh.count; ++i)
        {
            const NavTriangle& t = *owned.mesh.data[i];
            // Clockwise triangles have a negative signed area, so subtracting adds their size. A
            // triangle wound the other way would lower the sum and fail the total below.
            area -= SignedArea(t);
            const ZhqVector2 c = Centroid(t);
            // The comparisons are strict, so only a centroid truly within the hole's span of 4 to
            // 6 on both axes fails.
            EXPECT_FALSE(c.x > 4 && c.x < 6 && c.y > 4 && c.y < 6) << "a triangle inside the hole";
            // Links are symmetric: the neighbour across edge k names this triangle back.
            for (uint32_t k = 0; k < 3; ++k)
            {
                const NavTriangle* n = t.corners[k].neighbour;
                // A border edge has no far side to check.
                if (!n)
                    continue;
                bool back = false;
                for (const NavVertex& corner : n->corners)
                    back = back || corner.neighbour == &t;
                EXPECT_TRUE(back);
            }
        }
        // The 2 by 2 hole takes 4 away: a mesh that filled it would measure 100 here.
        EXPECT_NEAR(area, 96.0f, 1e-3f);
    }
}

TEST(NavMeshTest, BadOutlinesLeaveTheMeshAsItWas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A circle of radius 50 without any defect in its shape, so that the number of points is all
    // there is to refuse.
    Outline big;
    for (uint32_t i = 0; i < 600; ++i)
    {
        // The negative angle makes the points run clockwise, the winding that the triangles have
        // too.
        const double angle = -2.0 * 3.14159265358979 * i / 600.0;
        big.emplace_back(static_cast<float>(50 * std::cos(angle)), static_cast<float>(50 * std::sin(angle)));
    }
    // Each row is wrong in one way, and its name appears in the failure message. In "touches
    // itself" the point (2, 2) occurs twice; in "crosses itself" the edges (0, 4)-(4, 0) and (4,
    // 4)-(0, 0) meet at (2, 2).
    const struct
    {
        const char* name;
        Area area;
    } cases[] = {
        {"two points", {{{0, 0}, {1, 1}}, {}}},
        {"a hole of two points", {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{{1, 1}, {2, 2}}}}},
        {"not a number", {{{0, 0}, {0, nan}, {4, 4}, {4, 0}}, {}}},
        {"600 points", {big, {}}},
        // Outlines on which some edge finds no third corner.
        {"touches itself", {{{0, 0}, {0, 4}, {4, 4}, {2, 2}, {4, 0}, {2, 2}}, {}}},
        {"crosses itself", {{{0, 0}, {0, 4}, {4, 0}, {4, 4}}, {}}},
        {"all on one line", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}}},
    };
    for (const auto& c : cases)
    {
        OwnedMesh owned;
        // The mesh already holds a good square, so a refused build that left some of its triangles
        // behind, or dropped earlier ones, changes the count.
        ASSERT_TRUE(BuildArea({{{20, 20}, {20, 24}, {24, 24}, {24, 20}}, {}}, owned.mesh));
        const uint32_t before = owned.mesh.count;
        EXPECT_FALSE(BuildArea(c.area, owned.mesh)) << c.name;
        EXPECT_EQ(owned.mesh.count, before) << c.name;
    }
}

TEST(NavMeshTest, PointAndRayQueries)
{
    OwnedMesh owned;
    ASSERT_TRUE(BuildAreas(LoadAreas("corridor.json"), owned.mesh)); // 12 by 2
    const NavMesh& mesh = owned.mesh;
    const NavTriangle* inside = NavMesh::FindTriangle(mesh, {6, 1});
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(NavTriangle::Contains(*inside, {6, 1}));
    // Within 0.01 of the border edge y = 0 counts as inside; 0.05 away does not.
    EXPECT_NE(NavMesh::FindTriangle(mesh, {6, -0.005f}), nullptr);
    // FindTriangle cannot show that a point is outside, because it falls back to the nearest
    // triangle, as the query at (6, -3) below relies on. Each triangle is asked itself instead.
    bool anyHolds = false;
    for (uint32_t i = 0; i < mesh.count; ++i)
        anyHolds = anyHolds || NavTriangle::Contains(*mesh.data[i], {6, -0.05f});
    EXPECT_FALSE(anyHolds);
    // A point outside is taken to the nearest edge.
    const NavTriangle* nearest = NavMesh::FindTriangle(mesh, {6, -3});
    ASSERT_NE(nearest, nullptr);
    // The foot of the perpendicular from (6, -3) on the wall y = 0 is (6, 0).
    const ZhqVector2 closest = NavTriangle::ClosestPoint(*nearest, {6, -3});
    EXPECT_NEAR(closest.x, 6.0f, 1e-4f);
    EXPECT_NEAR(closest.y, 0.0f, 1e-4f);

    EXPECT_NEAR(NavMesh::RayDistance({6, 1}, {1, 0}, mesh), 6.0f, 1e-3f);
    // The wall y = 2 is 0.5 above the start and the direction has length 2, so the answer is 0.5 /
    // 2 = 0.25. Callers must pass a unit direction to get a plain distance.
    EXPECT_NEAR(NavMesh::RayDistance({6, 1.5f}, {0, 2}, mesh), 0.25f, 1e-3f);    // in units of the direction
    // From x = 0.5 to the end wall at x = 12. Stopping at the first triangle edge inside the mesh
    // would give less.
    EXPECT_NEAR(NavMesh::RayDistance({0.5f, 1.5f}, {1, 0}, mesh), 11.5f, 1e-3f); // across several triangles
    EXPECT_EQ(NavMesh::RayDistance({6, 10}, {1, 0}, mesh), FLT_MAX);             // misses the mesh

    // A corner's clearance starts from its shorter edge and only shrinks.
    for (uint32_t i = 0; i < mesh.count; ++i)
    {
        const NavTriangle& t = *mesh.data[i];
        for (uint32_t k = 0; k < 3; ++k)
        {
            const ZhqVector2 v = t.Corner(k);
            // Clearances are squared lengths, so the edges are compared squared as well and no
            // root is taken.
            const float shorter = std::fmin((t.Corner(NavTriangle::NextCorner(k)) - v).LengthSquared(),
                                            (t.Corner(NavTriangle::PreviousCorner(k)) - v).LengthSquared());
            EXPECT_GT(t.corners[k].clearance, 0.0f);
            EXPECT_LE(t.corners[k].clearance, shorter);
        }
    }
    // Across the corridor the wall is 2 away: the clearance of a corner with a long edge
    // along one wall and its wedge open toward the other is 4.
    EXPECT_FLOAT_EQ(NavMesh::CornerClearance({12, 0}, {0, 0}, {0, 2}, {LoadAreas("corridor.json")[0].outer.data(), 4}),
                    4.0f);
    // A square corner with edges of 10 along the walls: a cut-off wall x + y = 13 lies in its
    // wedge at 84.5; walls outside the wedge, or only at its edges, do not count.
    const Outline cut = {{0, 0}, {0, 10}, {3, 10}, {10, 3}, {10, 0}};
    // The wall from (3, 10) to (10, 3) is 13 / sqrt(2) from the corner (0, 0), which squares to
    // 169 / 2 = 84.5. That is below the 100 of the shorter edge, so the wall decides.
    EXPECT_FLOAT_EQ(NavMesh::CornerClearance({10, 0}, {0, 0}, {0, 10}, {cut.data(), 5}), 84.5f);
    const Outline narrow = {{0, 0}, {0, 10}, {3, 10}, {3, 0}};
    // The nearest point of the wall x = 3 is (3, 0), outside the wedge between (10, 10) and (0,
    // 10). Its squared distance of 9 is therefore ignored, and the shorter edge, 10 squared,
    // remains.
    EXPECT_FLOAT_EQ(NavMesh::CornerClearance({10, 10}, {0, 0}, {0, 10}, {narrow.data(), 4}), 100.0f);
}

// Every fixture and 50 random star-shaped outlines with up to two holes: the triangles cover
// the area exactly once, as shapely measures it.
TEST(NavMeshTest, TrianglesCoverTheAreaOnceByAnIndependentMeasure)
{
    const std::string python = WorldViewTest::PythonWith("shapely");
    ASSERT_FALSE(python.empty()) << "python3-shapely is needed (scripts/setup installs it)";
    const std::string script = std::string(NAVIGATION_TESTS_DIR) + "/Fixtures/navigation_oracle.py";
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("navmesh-oracle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string outlines = (folder / "outlines.txt").string(), results = (folder / "meshes.txt").string();
    int status = 0;
    const std::string made =
        WorldViewTest::RunCapturingOutput(python + " " + script + " outlines 4242 50 " + outlines, status);
    ASSERT_EQ(status, 0) << made;

    // Fixtures come first, then the generated outlines; both are built and written out by the same
    // loop further down.
    std::vector<std::pair<std::string, std::vector<Area>>> cases;
    for (const std::string& name : FixtureNames())
        cases.emplace_back(name, LoadAreas(name));
    std::ifstream in(outlines);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        // A point list is its count followed by that many x y pairs, read from wherever the
        // current line's stream stands after the tag.
        const auto readPoints = [&fields]() {
            uint32_t count = 0;
            fields >> count;
            Outline points(count);
            for (auto& p : points)
                fields >> p.x >> p.y;
            return points;
        };
        // A case line opens an entry, an area line adds to the last entry and a hole line to the
        // last area, so the file must list them in that order.
        if (tag == "case")
        {
            std::string number;
            fields >> number;
            cases.emplace_back("star-" + number, std::vector<Area>());
        }
        else if (tag == "area")
            cases.back().second.push_back({readPoints(), {}});
        else if (tag == "hole")
            cases.back().second.back().holes.push_back(readPoints());
    }

    std::ofstream out(results);
    // Nine significant digits are enough to bring any float back exactly, so the script measures
    // the same triangles that were built.
    out.precision(9);
    const auto writePoints = [&out](const char* tag, const Outline& points) {
        out << tag << ' ' << points.size();
        for (const auto& p : points)
            out << ' ' << p.x << ' ' << p.y;
        out << '\n';
    };
    for (const auto& [name, areas] : cases)
    {
        OwnedMesh owned;
        // The outcome is written rather than asserted, which leaves the verdict on a refused
        // outline to the script as well.
        const bool built = BuildAreas(areas, owned.mesh);
        out << "mesh " << name << ' ' << (built ? 1 : 0) << '\n';
        for (const Area& area : areas)
        {
            writePoints("area", area.outer);
            for (const Outline& hole : area.holes)
                writePoints("hole", hole);
        }
        // Only corner positions are written: the script compares shapes and is not told about the
        // links.
        for (uint32_t i = 0; i < owned.mesh.count; ++i)
        {
            const NavTriangle& t = *owned.mesh.data[i];
            out << "triangle";
            for (const NavVertex& corner : t.corners)
                out << ' ' << corner.x << ' ' << corner.y;
            out << '\n';
        }
    }
    // The stream must be flushed and closed before the script opens the file, or it could read a
    // truncated list.
    out.close();
    const std::string checked = WorldViewTest::RunCapturingOutput(python + " " + script + " meshes " + results, status);
    EXPECT_EQ(status, 0) << checked;
    std::filesystem::remove_all(folder);
}
} // namespace
