// The fixture names' hashes and the terrain description grid of a 6 x 5 map, checked by an
// independent Python reading of the same rules.
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace TranslateFixture;

namespace
{
// Every value follows from the plot index i, so both readers get the same map on each run. The
// moduli differ so that the properties fall on different mixes of plots, and the 30 plots of a 6 x
// 5 map reach every case below.
std::vector<WorldViewPlotInfo> FixtureMap(int32_t width, int32_t height)
{
    std::vector<WorldViewPlotInfo> plots(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            WorldViewPlotInfo& p = plots[static_cast<size_t>(y * width + x)];
            const int32_t i = y * width + x;
            // Index 18 is the only one of the 30 plots to get 40; the test's catalogue ends at
            // terrain 17, so this plot exercises the out-of-range path.
            p.terrain = i % 19 == 18 ? 40 : i % 19; // one index outside the catalogue
            // Plots 0, 7, 14, 21 and 28 get -1, 0, 1, 2 and 3: no feature, then each of the four
            // feature names once.
            p.feature = i % 7 == 0 ? (i / 7) % 5 - 1 : -1;
            p.lake = i % 11 == 5;
            p.cliff[i % 3] = i % 4 == 1;
            p.crossing[1 + i % 3] = i % 5 == 2;
            // One edge slot per plot is set, to its own direction when i is even and to the
            // opposite one when i is odd: plot 4 puts 1 in slot 1, plot 7 puts 4 there.
            p.flow[i % 3] = (i % 2) ? 3 + i % 3 : i % 3;
        }
    return plots;
}

// Writes one JSON object holding both the input plots and the cells built from them, so the script
// can work out the cells again from the same input and compare.
void WriteMap(std::ostream& out, const std::vector<WorldViewPlotInfo>& plots, int32_t width, int32_t height, bool wrap,
              const GameplayTypes& types, const std::vector<const char*>& features)
{
    TerrainDescriptionGrid grid;
    grid.Build({width, height, wrap, &plots, &types, nullptr});
    out << "{\"width\":" << width << ",\"height\":" << height << ",\"wrap\":" << (wrap ? "true" : "false")
        << ",\"terrainCount\":" << types.Count(kKindTerrains) << ",\"features\":[";
    for (size_t i = 0; i < features.size(); ++i)
        out << (i ? "," : "") << '"' << features[i] << '"';
    out << "],\"plots\":[";
    for (size_t i = 0; i < plots.size(); ++i)
    {
        const WorldViewPlotInfo& p = plots[i];
        out << (i ? "," : "") << "{\"terrain\":" << p.terrain << ",\"feature\":" << p.feature
            << ",\"lake\":" << (p.lake ? 1 : 0) << ",\"cliff\":[" << p.cliff[0] << ',' << p.cliff[1] << ','
            << p.cliff[2] << "],\"flow\":[" << p.flow[0] << ',' << p.flow[1] << ',' << p.flow[2] << "],\"crossing\":[";
        for (int d = 0; d < 6; ++d)
            out << (d ? "," : "") << (p.crossing[d] ? 1 : 0);
        out << "]}";
    }
    out << "],\"gridWidth\":" << grid.Width() << ",\"gridHeight\":" << grid.Height() << ",\"cells\":[";
    for (int32_t cy = 0; cy < grid.Height(); ++cy)
        for (int32_t cx = 0; cx < grid.Width(); ++cx)
        {
            // Cell returns a pointer; cx and cy stay within the grid's own width and height here,
            // so it is read without a null check.
            const TerrainDescriptionCell& c = *grid.Cell(cx, cy);
            // The hash is written unsigned, as a negative number would not match an unsigned one
            // in the script. The int conversions make the edge masks print as numbers, not
            // characters, and only bit 0 of the flags is compared.
            out << (cx || cy ? "," : "") << '[' << c.terrainClass << ',' << c.subClass << ','
                << static_cast<uint32_t>(c.featureHash) << ',' << int{c.riverEdges} << ',' << int{c.cliffEdges} << ','
                << int{c.flags & 1} << ']';
        }
    out << "]}";
}
} // namespace

// Puts names with their two hashes and two grids in one JSON file, then lets the script judge it.
// Without a suitable Python the test is skipped, not failed.
TEST(TerrainOracleTest, HashesAndGridsAgreeWithAPythonReading)
{
    const std::string python = WorldViewTest::PythonWith("zlib");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    // The catalogue stores bare pointers into these strings, so the list is filled completely
    // before any c_str is taken: a later push_back could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> terrainNames;
    for (int i = 0; i < 18; ++i)
        terrainNames.push_back("TERRAIN_" + std::to_string(i));
    FakeCatalog catalog = SmallCatalog();
    catalog.names[kKindTerrains].clear();
    for (const std::string& name : terrainNames)
        catalog.names[kKindTerrains].push_back(name.c_str());
    // Four names, matching the feature indices 0 to 3 that FixtureMap hands out.
    catalog.names[kKindFeatures] = {"FEATURE_WOODS", "FEATURE_MARSH", "FEATURE_FLOODPLAINS", "FEATURE_ICE"};
    const GameplayTypes types = ReadTypes(catalog);

    std::ostringstream json;
    json << "{\"names\":[";
    bool first = true;
    for (const auto& kind : catalog.names)
        for (const char* name : kind)
        {
            json << (first ? "" : ",") << "{\"name\":\"" << name << "\",\"type\":" << GameCore::MakeHash(name)
                 << ",\"art\":" << Platform::HashString(name) << '}';
            first = false;
        }
    // These names follow the catalogue's, so a leading comma is right for each of them. They add
    // mixed-case art names to the upper-case type names.
    for (const char* name : {"Clutter_Grass", "Landmark_Woods", "NATIONAL_PARK", "CLUTTER_ICE", "Appeal_Low"})
        json << ",{\"name\":\"" << name << "\",\"type\":" << GameCore::MakeHash(name)
             << ",\"art\":" << Platform::HashString(name) << '}';
    json << "],\"maps\":[";
    // The same plots are written twice, first without and then with wrapping, so only the
    // treatment of the map's left and right edges can differ.
    const std::vector<WorldViewPlotInfo> plots = FixtureMap(6, 5);
    WriteMap(json, plots, 6, 5, false, types, catalog.names[kKindFeatures]);
    json << ',';
    WriteMap(json, plots, 6, 5, true, types, catalog.names[kKindFeatures]);
    json << "]}";

    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/terrain_oracle_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/grid.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(path) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " SCENE_GRAPHICS_FIXTURES_DIR "/terrain_oracle.py " + path, status);
    // The file goes first, as rmdir removes only an empty folder. Both happen before the checks,
    // so a failing result leaves nothing behind.
    std::remove(path.c_str());
    rmdir(folder);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok\n");
}
