/*
 * Runs generated polygon cases through the merge and carve code and lets a Python script judge the
 * results. The script first writes a text file of cases; each case's "shape" lines are merged into
 * a fresh set and its "operand" lines carved from it, in file order. The finished sets go to a
 * second text file, and the script's check run compares the two, its exit status deciding the
 * test.
 */
#include "Graphics/WorldView/Map/Tests/PolygonTestSupport.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace PolygonTest;
using WorldViewTest::RunCapturingOutput;

// Expects the tag to be consumed already: "3 0 0 0 1 1 1" yields (0,0), (0,1), (1,1). A missing
// count leaves zero points.
Points ReadPoints(std::istringstream& fields)
{
    uint32_t count = 0;
    fields >> count;
    Points points(count);
    for (auto& p : points)
        fields >> p.first >> p.second;
    return points;
}

void WriteSet(std::ostream& out, int number, const PolygonSet& set)
{
    out << "result " << number << ' ' << (PolygonSet::IsConsistent(set) ? 1 : 0) << '\n';
    for (uint32_t c = 0; c < set.contourCount; ++c)
    {
        out << "contour " << set.contours[c].count;
        for (uint32_t i = 0; i < set.contours[c].count; ++i)
            out << ' ' << set.contours[c].vertices[i].x << ' ' << set.contours[c].vertices[i].y;
        out << '\n';
    }
}

// Random merges and carves on a 0.5-unit lattice, from a fixed seed, against shapely's union
// and difference: same area, same region, valid polygons.
TEST(PolygonOracleTest, MergesAndCarvesAgreeWithAnIndependentGeometryLibrary)
{
    const std::string python = WorldViewTest::PythonWith("shapely");
    ASSERT_FALSE(python.empty()) << "python3-shapely is needed (scripts/setup installs it)";
    const std::string script = std::string(SCENE_GRAPHICS_FIXTURES_DIR) + "/polygon_oracle.py";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("polygon-oracle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string cases = (folder / "cases.txt").string(), results = (folder / "results.txt").string();

    int status = 0;
    const std::string generated = RunCapturingOutput(python + " " + script + " generate 4242 200 " + cases, status);
    ASSERT_EQ(status, 0) << generated;

    std::ifstream in(cases);
    std::ofstream out(results);
    // Nine significant digits let a float survive the trip through text unchanged; 0.1f is written
    // as 0.100000001.
    out.precision(9);
    std::string line;
    int number = -1;
    std::string kind;
    OwnedSet* owned = nullptr;
    std::vector<std::unique_ptr<OwnedSet>> sets;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "case")
        {
            // A new case line ends the previous case, so its set is written before the extraction
            // below overwrites number.
            if (owned)
                WriteSet(out, number, owned->set);
            uint32_t shapes = 0;
            fields >> number >> kind >> shapes;
            sets.push_back(std::make_unique<OwnedSet>());
            owned = sets.back().get();
        }
        else if (tag == "shape")
        {
            Operand operand(ReadPoints(fields));
            // A shape wholly inside the set changes nothing and reports false; both are fine.
            MergeAsClient(owned->set, operand.Get(), true, true);
        }
        else if (tag == "operand")
        {
            Operand operand(ReadPoints(fields));
            EXPECT_TRUE(PolygonSet::Carve(owned->set, operand.Get())) << "case " << number;
        }
    }
    // No case line follows the last case, so it is written here.
    if (owned)
        WriteSet(out, number, owned->set);
    // Flushes the buffered results to disk before the separate Python process reads them.
    out.close();

    const std::string checked = RunCapturingOutput(python + " " + script + " check " + cases + " " + results, status);
    EXPECT_EQ(status, 0) << checked;
    EXPECT_EQ(ArenaRefusals(), 0u);
    // Setting POLYGON_ORACLE_KEEP, to any value, leaves both text files in place for inspection.
    if (!std::getenv("POLYGON_ORACLE_KEEP"))
        std::filesystem::remove_all(folder);
}
} // namespace
