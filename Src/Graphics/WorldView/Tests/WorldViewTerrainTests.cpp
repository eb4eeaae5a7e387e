// The world view's terrain build reads the game's plots: the hex map the synthesis gets is the
// terrain description's map cells, so a coast in the plots makes coast lines in the terrain.
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace WorldViewTerrainTests
{
using WorldViewInternal::FillHexMapCells;

// 17 terrains, so that the catalogue's indices 15 (shallows) and 16 (ocean) exist.
TranslateFixture::FakeCatalog TerrainCatalog()
{
    // Built on the first call and kept for the whole process, so a c_str() handed to a catalog
    // stays valid after this function returns, even when the catalog is copied.
    static std::vector<std::string> names;
    if (names.empty())
        for (int i = 0; i < 17; ++i)
            names.push_back("TERRAIN_" + std::to_string(i));
    TranslateFixture::FakeCatalog catalog;
    for (const std::string& name : names)
        catalog.names[kKindTerrains].push_back(name.c_str());
    // Index 0, the woods, is the feature the hill plot takes below; its name hash is looked up by
    // that same index.
    catalog.names[kKindFeatures] = {"FEATURE_WOODS", "FEATURE_MARSH"};
    return catalog;
}

// Checks the cells twice: field by field against the description, then against literal values,
// because the first comparison alone would accept a wrong class that the description itself
// produced.
TEST(WorldViewHexMapCells, EachCellIsTheDescriptionsPlotCell)
{
    const TranslateFixture::FakeCatalog catalog = TerrainCatalog();
    GameplayTypes types;
    types.Read(&catalog);
    const int32_t width = 4, height = 3;
    std::vector<WorldViewPlotInfo> plots(static_cast<size_t>(width * height));
    for (WorldViewPlotInfo& plot : plots)
        plot.terrain = 16;
    // Row by row, as the cells come out: with a width of 4, plot (2, 1) is index 1 * 4 + 2 = 6.
    auto at = [&](int32_t x, int32_t y) -> WorldViewPlotInfo& { return plots[static_cast<size_t>(y * width + x)]; };
    at(1, 1).terrain = 4; // a hill
    at(1, 1).feature = 0;
    at(1, 1).cliff[0] = true;
    at(2, 1).terrain = 15;
    at(2, 1).lake = true;
    at(0, 2).terrain = 0;
    // Wrapping must change neither the number of cells nor their contents, so both settings face
    // the same expectations.
    for (const bool wrap : {false, true})
    {
        TerrainDescriptionGrid description;
        description.Build({width, height, wrap, &plots, &types, nullptr});
        std::vector<Synthesis::HexMapCell> cells;
        FillHexMapCells(description, width, height, cells);
        // Fatal on a mismatch, since the loops below index all 4 * 3 = 12 cells.
        ASSERT_EQ(cells.size(), static_cast<size_t>(width * height)) << "the map's plots, no margins";
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const Synthesis::HexMapCell& cell = cells[static_cast<size_t>(y * width + x)];
                const TerrainDescriptionCell& plot = *description.PlotCell(x, y);
                EXPECT_EQ(cell.primaryClass, plot.terrainClass) << x << "," << y << " wrap " << wrap;
                EXPECT_EQ(cell.secondaryClass, plot.subClass) << x << "," << y;
                EXPECT_EQ(cell.identifier, plot.featureHash) << x << "," << y;
                EXPECT_EQ(cell.riverEdges, plot.riverEdges) << x << "," << y;
                EXPECT_EQ(cell.cliffEdges, plot.cliffEdges) << x << "," << y;
            }
        // What the synthesis reads, spelled out for a few plots.
        const Synthesis::HexMapCell& hill = cells[1 * width + 1];
        EXPECT_EQ(hill.primaryClass, kClassHill);
        EXPECT_EQ(hill.secondaryClass, 6);
        EXPECT_EQ(hill.identifier, static_cast<int32_t>(types.NameHash(kKindFeatures, 0)));
        // The plot's cliff 0 comes out as bit 4 of the mask, not bit 0: the host's edge order and
        // the mask's differ.
        EXPECT_EQ(hill.cliffEdges, 1u << 4);
        EXPECT_EQ(cells[1 * width + 2].primaryClass, kClassShallows);
        // The loop above leaves the spare values out, so this is the check that holds the lake
        // bit.
        EXPECT_EQ(cells[1 * width + 2].spare[0], 1u) << "the lake bit travels along";
        EXPECT_EQ(cells[2 * width + 0].primaryClass, kClassFlat);
        EXPECT_EQ(cells[0].primaryClass, kClassOcean);
    }
}

// Asks for 3 x 2 cells from a description of 2 x 2 plots, then from one that was not built. The
// cells without a plot must still be filled, as ocean.
TEST(WorldViewHexMapCells, PlotsTheDescriptionLacksReadAsOcean)
{
    // A released (or never built) description, and one of a smaller map.
    const TranslateFixture::FakeCatalog catalog = TerrainCatalog();
    GameplayTypes types;
    types.Read(&catalog);
    // Left at their defaults, which read as flat land with subclass 5, so described cells stand
    // apart from the ocean filling with its 10.
    std::vector<WorldViewPlotInfo> plots(4);
    TerrainDescriptionGrid small;
    small.Build({2, 2, false, &plots, &types, nullptr});
    // The null entry stands for the unbuilt description; the body puts its local empty grid in its
    // place.
    for (const TerrainDescriptionGrid* description :
         {static_cast<const TerrainDescriptionGrid*>(&small), static_cast<const TerrainDescriptionGrid*>(nullptr)})
    {
        TerrainDescriptionGrid empty;
        std::vector<Synthesis::HexMapCell> cells;
        FillHexMapCells(description ? *description : empty, 3, 2, cells);
        ASSERT_EQ(cells.size(), 6u);
        for (size_t i = 0; i < cells.size(); ++i)
        {
            // i % 3 is the column: cells 0, 1, 3 and 4 have a plot, while 2 and 5 lie in the
            // column the smaller map lacks. Both maps have two rows, so the row needs no test.
            const bool described = description && i % 3 < 2;
            EXPECT_EQ(cells[i].primaryClass, described ? kClassFlat : kClassOcean) << i;
            EXPECT_EQ(cells[i].secondaryClass, described ? 5 : 10) << i;
            EXPECT_EQ(cells[i].cliffEdges | cells[i].riverEdges, 0) << i;
        }
    }
    // Starts with one cell, so the check shows that a negative width empties the output rather
    // than leaving old cells in it.
    std::vector<Synthesis::HexMapCell> none{Synthesis::HexMapCell{}};
    FillHexMapCells(small, -3, 5, none);
    EXPECT_TRUE(none.empty());
}

// Land on columns 0 to 3, ocean (or land, when asked) east of it.
class CoastHost final : public FakeWorldViewHost
{
public:
    explicit CoastHost(int32_t eastTerrain) : m_East(eastTerrain) {}
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        return std::make_unique<TranslateFixture::FakeCatalog>(TerrainCatalog());
    }
    // The row plays no part, so the land ends after column 3 in every row. Passing terrain 0 for
    // the east makes the whole map land.
    bool GetPlotInfo(int32_t x, int32_t, WorldViewPlotInfo& out) const override
    {
        out.terrain = x < 4 ? 0 : m_East;
        return true;
    }

private:
    int32_t m_East;
};

class WorldViewTerrainTest : public WorldViewCoreTest
{
protected:
    void SetUp() override
    {
        WorldViewCoreTest::SetUp();
        TerrainBuildTest::SetCellMeshes(false); // the lines come before the meshes
    }
    void TearDown() override
    {
        // Undoes the switch made in SetUp, so that tests run later in this process get their cell
        // meshes again.
        TerrainBuildTest::SetCellMeshes(true);
        WorldViewCoreTest::TearDown();
    }
    // The built terrain's coast lines as (point count, lowest x, highest x).
    struct CoastLines
    {
        int32_t count = 0;
        // Inverted bounds, so the first point read sets both. With a count of 0 they stay inverted
        // and say nothing about a position.
        float minX = 1e30f, maxX = -1e30f;
    };
    // Runs one whole life of the world view on a map of its own, so a test can call it repeatedly.
    // The lines are read before the shutdown, while the terrain is still built.
    CoastLines CreateAndReadCoast(int32_t eastTerrain)
    {
        CoastHost host(eastTerrain);
        WorldView_SetHost(&host);
        LoadAndCreate(MakeCreateInfo());
        CoastLines coast;
        // A failed assertion inside LoadAndCreate returns from that helper alone, so the build is
        // checked again here. A fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(State().terrain.IsBuilt());
        const Engine::SplineSet lines(&State().terrain.GetFeatureLines());
        for (int32_t i = 0; i < lines.GetCount(); ++i)
        {
            if (lines.GetKind(i) != 1)
                continue;
            ++coast.count;
            // The stride between points, x being the first float: at 4 floats per point, point 2
            // has its x at index 8.
            const int32_t floats = lines.GetFloatsPerPoint(i);
            const float* points = lines.GetPoints(i);
            for (int32_t p = 0; p < lines.GetPointCount(i); ++p)
            {
                coast.minX = std::min(coast.minX, points[p * floats]);
                coast.maxX = std::max(coast.maxX, points[p * floats]);
            }
        }
        WorldView_Shutdown();
        WorldView_Unload();
        // The local host dies on return, so the fixture's own host takes its place again.
        WorldView_SetHost(&m_Host);
        return coast;
    }
};

TEST_F(WorldViewTerrainTest, ACoastInThePlotsMakesCoastLinesAlongIt)
{
    const CoastLines coast = CreateAndReadCoast(16);
    // Must come before the bounds: without any line, the inverted bounds would pass both checks
    // below.
    ASSERT_GE(coast.count, 1) << "land beside ocean is a coast";
    // The coast runs between the land's last column and the ocean's first, not through the map.
    const WorldGrid& grid = MakeCreateInfo().grid;
    const float landEdge = WorldGrid::GetPlotCentre(grid, 3, 2).x, oceanEdge = WorldGrid::GetPlotCentre(grid, 4, 2).x;
    // The distance between neighbouring columns. One such step of slack on either side lets the
    // line run from column 2's centre to column 5's, but not along the map's outer edges.
    const float plot = oceanEdge - landEdge;
    EXPECT_GT(coast.minX, landEdge - plot);
    EXPECT_LT(coast.maxX, oceanEdge + plot);

    EXPECT_EQ(CreateAndReadCoast(0).count, 0) << "a map of land alone has no coast";
}

// The wave art of the run tree (Data/Base/ArtDefs/Waves.artdef) as the "Wave" consumer reads it.
CoastalWaves::WaveSettingsEntry RunTreeWaveSettings()
{
    CoastalWaves::WaveSettingsEntry s;
    s.startDistance = 40.0f;
    s.endDistance = 0.0f;
    s.waveWidth = 8.0f;
    s.waveLength = 160.0f;
    s.cycleTimeMin = 3.0f;
    s.cycleTimeMax = 5.0f;
    s.restartDelayMin = 0.5f;
    s.restartDelayMax = 1.5f;
    s.crashDistance = 5.0f;
    s.minScale = 1.0f;
    s.maxScale = 2.0f;
    s.crestPagesU = s.crestPagesV = s.crestPagesInUse = 1;
    return s;
}

TEST_F(WorldViewTerrainTest, WavesArePlacedAlongThePlotsCoast)
{
    // 12 x 10 plots: a coast ten rows long with eight columns of ocean off it.
    const WorldViewCreateInfo info = MakeCreateInfo(12, 10);
    // Ocean in the east first, then land throughout as the counter-check.
    for (const int32_t east : {16, 0})
    {
        CoastHost host(east);
        WorldView_SetHost(&host);
        Load();
        // The settings go in between load and create, so that they are there when the waves are
        // placed; LoadAndCreate would leave no room for this step.
        State().waves.System().SetSettings({RunTreeWaveSettings()});
        ASSERT_TRUE(WorldView_Create(info));
        const CoastalWaves::CoastalWaveSystem& waves = State().waves.System();
        if (east == 16)
        {
            ASSERT_GT(waves.GetWaveCount(), 0u) << "the plots' coast holds waves";
            // Each on one of the terrain's coast lines.
            const Engine::SplineSet lines(&State().terrain.GetFeatureLines());
            for (const CoastalWaves::CoastalWave& wave : waves.GetWaves())
            {
                // Fatal, because the index is used to look up the line's kind next.
                ASSERT_LT(wave.spline, static_cast<uint32_t>(lines.GetCount()));
                EXPECT_EQ(lines.GetKind(static_cast<int32_t>(wave.spline)), 1) << wave.spline;
            }
        }
        else
            EXPECT_EQ(waves.GetWaveCount(), 0u) << "no coast, no wave";
        // Taken down within the loop, while this round's host still exists, so the next round
        // loads afresh.
        WorldView_Shutdown();
        WorldView_Unload();
        WorldView_SetHost(&m_Host);
    }
}
} // namespace WorldViewTerrainTests
