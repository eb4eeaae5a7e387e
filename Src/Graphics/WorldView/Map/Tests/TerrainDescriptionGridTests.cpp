#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"

#include <gtest/gtest.h>

#include <string>

using namespace TranslateFixture;

namespace
{
// 18 terrains (index = the rule's number), features including marsh, floodplains and ice.
struct TerrainWorld
{
    std::vector<std::string> terrainNames;
    FakeCatalog catalog;
    GameplayTypes types;
    std::vector<WorldViewPlotInfo> plots;
    int32_t width = 6;
    int32_t height = 5;

    explicit TerrainWorld(int32_t fill = 0)
    {
        for (int i = 0; i < 18; ++i)
            terrainNames.push_back("TERRAIN_" + std::to_string(i));
        for (const std::string& name : terrainNames)
            catalog.names[kKindTerrains].push_back(name.c_str());
        catalog.names[kKindFeatures] = {"FEATURE_WOODS", "FEATURE_MARSH", "FEATURE_FLOODPLAINS", "FEATURE_ICE"};
        types.Read(&catalog);
        plots.assign(static_cast<size_t>(width * height), WorldViewPlotInfo{});
        for (WorldViewPlotInfo& plot : plots)
            plot.terrain = fill;
    }
    WorldViewPlotInfo& Plot(int32_t x, int32_t y) { return plots[static_cast<size_t>(y * width + x)]; }
    TerrainMapInput Input(bool wrap, const TerrainFeatureArt* art = nullptr) const
    {
        return {width, height, wrap, &plots, &types, art};
    }
};
} // namespace

TEST(TerrainDescriptionGridTest, SizeAndMarginsFollowTheWrap)
{
    TerrainWorld world;
    TerrainDescriptionGrid flat, wrapped;
    flat.Build(world.Input(false));
    wrapped.Build(world.Input(true));
    EXPECT_EQ(flat.Width(), 10);
    EXPECT_EQ(flat.Height(), 8);
    EXPECT_EQ(flat.MarginX(), 2);
    EXPECT_EQ(wrapped.Width(), 6);
    EXPECT_EQ(wrapped.Height(), 8);
    EXPECT_EQ(wrapped.MarginX(), 0);
    EXPECT_EQ(flat.PlotCell(0, 0), flat.Cell(2, 2));
    EXPECT_TRUE(flat.IsMapCell(2, 2));
    EXPECT_FALSE(flat.IsMapCell(1, 2));
    EXPECT_FALSE(flat.IsMapCell(2, 7));
    // Margin cells next to flat land (terrain 0: class 0, sub-class 5) take the lowest counted.
    EXPECT_EQ(flat.Cell(1, 3)->terrainClass, 0);
    EXPECT_EQ(flat.Cell(1, 3)->subClass, 5);
    // Cells no map cell touches stay shallows, sub-class 10.
    EXPECT_EQ(flat.Cell(0, 0)->terrainClass, kClassShallows);
    EXPECT_EQ(flat.Cell(0, 0)->subClass, 10);
}

TEST(TerrainDescriptionGridTest, ClassesAndSubClassesOfEveryTerrain)
{
    // Terrain t -> {class, sub-class}; sub-class 8 next to land becomes 9, so each case is
    // checked on a map of its own terrain only.
    const int32_t expected[18][2] = {{0, 5}, {1, 5}, {2, 5}, {0, 6},  {1, 6},  {2, 6},  {0, 7},  {1, 7},  {2, 7},
                                     {0, 8}, {1, 8}, {2, 8}, {0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 10}, {0, 5}};
    for (int32_t t = 0; t < 18; ++t)
    {
        TerrainWorld world(t);
        TerrainDescriptionGrid grid;
        grid.Build(world.Input(true));
        EXPECT_EQ(grid.PlotCell(3, 2)->terrainClass, expected[t][0]) << t;
        EXPECT_EQ(grid.PlotCell(3, 2)->subClass, expected[t][1]) << t;
    }
    // Out of the catalogue: class 0, sub-class 5.
    TerrainWorld world(40);
    world.Plot(1, 1).terrain = -7;
    TerrainDescriptionGrid grid;
    grid.Build(world.Input(true));
    EXPECT_EQ(grid.PlotCell(0, 0)->terrainClass, 0);
    EXPECT_EQ(grid.PlotCell(0, 0)->subClass, 5);
    EXPECT_EQ(grid.PlotCell(1, 1)->subClass, 5);
}

TEST(TerrainDescriptionGridTest, FeaturesIceAndSubClass9)
{
    TerrainWorld world(9);        // flat, sub-class 8
    world.Plot(0, 0).feature = 1; // marsh
    world.Plot(1, 0).feature = 2; // floodplains
    world.Plot(2, 0).feature = 3; // ice
    world.Plot(3, 0).feature = 0; // woods: stored, sub-class kept
    world.Plot(4, 0).feature = 9; // outside the catalogue: none
    TerrainDescriptionGrid grid;
    grid.Build(world.Input(true));
    EXPECT_EQ(grid.PlotCell(0, 0)->subClass, 12);
    EXPECT_EQ(grid.PlotCell(1, 0)->subClass, 13);
    EXPECT_EQ(grid.PlotCell(2, 0)->subClass, 11);
    EXPECT_EQ(grid.PlotCell(2, 0)->featureHash, 0);
    EXPECT_EQ(grid.PlotCell(3, 0)->featureHash, static_cast<int32_t>(Art("FEATURE_WOODS")));
    EXPECT_EQ(grid.PlotCell(4, 0)->featureHash, 0);
    // Sub-class 8 next to flat land of another sub-class (marsh 12) becomes 9; far away stays 8.
    EXPECT_EQ(grid.PlotCell(0, 1)->subClass, 9);
    EXPECT_EQ(grid.PlotCell(3, 4)->subClass, 8);
}

TEST(TerrainDescriptionGridTest, CliffAndRiverEdgesOnBothSides)
{
    struct Case
    {
        const char* label;
        void (*set)(WorldViewPlotInfo&);
        bool river;
        int32_t ownBit;    // -1: none on the plot
        int32_t direction; // neighbour direction, -1: none
        int32_t neighbourBit;
    };
    const Case cases[] = {
        {"cliff A", [](WorldViewPlotInfo& p) { p.cliff[0] = true; }, false, 4, 4, 1},
        {"cliff B", [](WorldViewPlotInfo& p) { p.cliff[1] = true; }, false, 2, 2, 5},
        {"cliff C", [](WorldViewPlotInfo& p) { p.cliff[2] = true; }, false, 3, 3, 0},
        {"river A flow 3",
         [](WorldViewPlotInfo& p) {
             p.crossing[1] = true;
             p.flow[0] = 3;
         },
         true, 4, -1, 0},
        {"river A flow 0",
         [](WorldViewPlotInfo& p) {
             p.crossing[1] = true;
             p.flow[0] = 0;
         },
         true, -1, 4, 1},
        {"river B flow 4",
         [](WorldViewPlotInfo& p) {
             p.crossing[2] = true;
             p.flow[1] = 4;
         },
         true, 2, -1, 0},
        {"river B flow 1",
         [](WorldViewPlotInfo& p) {
             p.crossing[2] = true;
             p.flow[1] = 1;
         },
         true, -1, 2, 5},
        {"river C flow 5",
         [](WorldViewPlotInfo& p) {
             p.crossing[3] = true;
             p.flow[2] = 5;
         },
         true, 3, -1, 0},
        {"river C flow 2",
         [](WorldViewPlotInfo& p) {
             p.crossing[3] = true;
             p.flow[2] = 2;
         },
         true, -1, 3, 0},
        {"flow without crossing", [](WorldViewPlotInfo& p) { p.flow[0] = 3; }, true, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        TerrainWorld world;
        c.set(world.Plot(2, 2));
        TerrainDescriptionGrid grid;
        grid.Build(world.Input(false));
        const int32_t cx = 4, cy = 4;
        auto edges = [&](int32_t x, int32_t y) {
            const TerrainDescriptionCell* cell = grid.Cell(x, y);
            return c.river ? cell->riverEdges : cell->cliffEdges;
        };
        EXPECT_EQ(edges(cx, cy), c.ownBit >= 0 ? 1u << c.ownBit : 0u) << c.label;
        int32_t total = 0;
        for (int32_t y = 0; y < grid.Height(); ++y)
            for (int32_t x = 0; x < grid.Width(); ++x)
                total += edges(x, y) != 0;
        EXPECT_EQ(total, (c.ownBit >= 0) + (c.direction >= 0)) << c.label;
        if (c.direction >= 0)
        {
            int32_t nx = 0, ny = 0;
            ASSERT_TRUE(grid.CellNeighbour(cx, cy, c.direction, nx, ny));
            EXPECT_EQ(edges(nx, ny), 1u << c.neighbourBit) << c.label;
        }
    }
}

TEST(TerrainDescriptionGridTest, MarginsNextToRiversAndLakes)
{
    TerrainWorld world(1); // hills
    world.Plot(0, 2).crossing[1] = true;
    world.Plot(0, 2).flow[0] = 3; // river on the left column
    world.Plot(5, 2).lake = true;
    world.Plot(5, 1).lake = true;
    world.Plot(5, 3).lake = true;
    TerrainDescriptionGrid grid;
    grid.Build(world.Input(false));
    // Left of the river plot: shallows, sub-class 10, whatever the land around.
    EXPECT_EQ(grid.Cell(1, 4)->terrainClass, kClassShallows);
    EXPECT_EQ(grid.Cell(1, 4)->subClass, 10);
    // Right of the lakes: only lake neighbours are on the map: flat, sub-class 7.
    EXPECT_EQ(grid.Cell(8, 4)->terrainClass, kClassFlat);
    EXPECT_EQ(grid.Cell(8, 4)->subClass, 7);
    // Above the map, next to hills only: the hills' class and sub-class.
    EXPECT_EQ(grid.Cell(4, 1)->terrainClass, kClassHill);
    EXPECT_EQ(grid.Cell(4, 1)->subClass, 5);
}

TEST(TerrainDescriptionGridTest, FeatureGridFlagsAndQueries)
{
    TerrainWorld world(0);
    world.Plot(0, 0).crossing[0] = true; // bit 1
    world.Plot(0, 0).crossing[4] = true; // bit 0
    world.Plot(1, 0).river[0] = true;    // flow 0: bit 6
    world.Plot(2, 0).river[1] = true;
    world.Plot(2, 0).flow[1] = 1; // bit 11
    world.Plot(3, 0).river[2] = true;
    world.Plot(3, 0).flow[2] = 2; // bit 10
    world.Plot(4, 0).cliff[0] = world.Plot(4, 0).cliff[1] = world.Plot(4, 0).cliff[2] = true;
    world.Plot(0, 1).terrain = 16; // water by the query
    world.Plot(1, 1).terrain = 2;  // mountain by the query
    world.Plot(2, 1).lake = true;  // fresh water
    world.Plot(3, 1).feature = 0;  // woods add fresh water
    world.Plot(4, 1).terrain = 5;  // snow art
    TerrainTypeFacts facts;
    const GameplayQueryRows terrains = {{Type("TERRAIN_16"), 0, 1}, {Type("TERRAIN_2"), 1, 0}};
    const GameplayQueryRows features = {{Type("FEATURE_WOODS"), 1}};
    ReadTerrainTypeFacts(terrains, features, facts);
    const FixtureArt art({"TerrainSnow.artdef"});
    ASSERT_TRUE(art.Read());
    WorldViewTranslate translate;
    translate.Configure(art, world.types);

    FeatureGridFlags flags;
    BuildFeatureGridFlags(world.Input(false), facts, translate, flags);
    auto word = [&](int32_t x, int32_t y) { return flags.words[static_cast<size_t>(y * world.width + x)]; };
    const uint32_t land = 2u << 24;
    EXPECT_EQ(word(0, 0), land | 0x3u);
    EXPECT_EQ(word(1, 0), land | 1u << 6);
    EXPECT_EQ(word(2, 0), land | 1u << 11);
    EXPECT_EQ(word(3, 0), land | 1u << 10);
    EXPECT_EQ(flags.second[4], (1u << 0) | (1u << 5) | (1u << 4));
    EXPECT_EQ(word(0, 1), 1u << 24);
    EXPECT_EQ(word(1, 1), 3u << 24);
    EXPECT_EQ(word(2, 1), land | 1u << 26);
    EXPECT_EQ(word(3, 1), land | 1u << 26);
    EXPECT_EQ(word(4, 1), land | 1u << 27);

    // Queries that could not be prepared: no rows, everything neither water nor mountain.
    ReadTerrainTypeFacts({}, {}, facts);
    BuildFeatureGridFlags(world.Input(false), facts, translate, flags);
    EXPECT_EQ(word(0, 1), land);
    EXPECT_EQ(word(1, 1), land);
    EXPECT_EQ(word(3, 1), land);
}

TEST(TerrainDescriptionGridTest, WaterPlotClasses)
{
    TerrainWorld world(16);        // ocean
    world.Plot(0, 0).terrain = 15; // shallows
    world.Plot(1, 0).lake = true;
    world.Plot(3, 0).terrain = 0; // land
    world.Plot(5, 4).feature = 3; // ice: itself and its water neighbours icy
    TerrainDescriptionGrid grid;
    grid.Build(world.Input(true));
    WaterPlotMap water;
    water.Create(world.width, world.height, true);
    water.Fill(grid, world.Input(true), {{2, 77}, {-3, 1}, {999, 1}});
    EXPECT_EQ(water.At(0, 0)->waterClass, kWaterShallows);
    EXPECT_EQ(water.At(1, 0)->waterClass, kWaterLake);
    EXPECT_EQ(water.At(2, 0)->waterClass, kWaterOcean);
    EXPECT_EQ(water.At(2, 0)->featureHash, 77);
    EXPECT_EQ(water.At(3, 0)->waterClass, kWaterNone);
    EXPECT_EQ(water.At(5, 4)->waterClass, kWaterIcy);
    EXPECT_EQ(water.At(4, 4)->waterClass, kWaterIcy);
    EXPECT_EQ(water.At(0, 4)->waterClass, kWaterIcy); // wraps
    EXPECT_EQ(water.At(2, 2)->waterClass, kWaterOcean);

    // Ice clutter: water next to the ice cell, not the ice itself, not land, not far away.
    EXPECT_FALSE(grid.NeedsIceClutter(5, 4));
    EXPECT_TRUE(grid.NeedsIceClutter(4, 4));
    EXPECT_TRUE(grid.NeedsIceClutter(0, 4));
    EXPECT_FALSE(grid.NeedsIceClutter(2, 2));
    world.Plot(4, 4).terrain = 0;
    grid.Build(world.Input(true));
    EXPECT_FALSE(grid.NeedsIceClutter(4, 4));
}

namespace
{
// Natural-wonder pieces as the terrain art gives them: the marsh's forces a lake, the
// floodplains' a mountain; the woods have no piece.
class WonderPieceArt final : public TerrainFeatureArt
{
public:
    int32_t GetFeatureClass(uint32_t featureHash, bool& lake) const override
    {
        lake = featureHash == Art("FEATURE_MARSH");
        if (lake)
            return kClassShallows;
        return featureHash == Art("FEATURE_FLOODPLAINS") ? kClassMountain : -1;
    }
    bool IsNaturalWonder(uint32_t featureHash) const override
    {
        return featureHash == Art("FEATURE_MARSH") || featureHash == Art("FEATURE_FLOODPLAINS");
    }
};
} // namespace

// A forced land class is the first pass's, a lake the second's (shallow water of sub-class 10
// with the lake bit); a feature without a piece keeps its terrain's class; a natural wonder's
// plot has no ground class in the feature grid.
TEST(TerrainDescriptionGridTest, TheTerrainArtsPiecesForceTheirPlotsClasses)
{
    TerrainWorld world(9);        // flat, sub-class 8
    world.Plot(1, 1).feature = 1; // marsh: the lake piece
    world.Plot(3, 1).feature = 2; // floodplains: the mountain piece
    world.Plot(4, 3).feature = 0; // woods: no piece
    const WonderPieceArt art;
    TerrainDescriptionGrid grid;
    grid.Build(world.Input(true, &art));
    EXPECT_EQ(grid.PlotCell(1, 1)->terrainClass, kClassFlat) << "the lake waits for the second pass";
    EXPECT_EQ(grid.PlotCell(3, 1)->terrainClass, kClassMountain);
    EXPECT_EQ(grid.PlotCell(4, 3)->terrainClass, kClassFlat);
    grid.ApplyWaterFeatureClasses(world.Input(true, &art));
    const struct
    {
        int32_t x, y, terrainClass, subClass;
        bool lake;
    } cases[] = {{1, 1, kClassShallows, 10, true}, {3, 1, kClassMountain, -1, false}, {4, 3, kClassFlat, -1, false}};
    for (const auto& c : cases)
    {
        const TerrainDescriptionCell& cell = *grid.PlotCell(c.x, c.y);
        EXPECT_EQ(cell.terrainClass, c.terrainClass) << c.x << "," << c.y;
        if (c.subClass >= 0)
        {
            EXPECT_EQ(cell.subClass, c.subClass) << c.x << "," << c.y;
        }
        EXPECT_EQ((cell.flags & 1) != 0, c.lake) << c.x << "," << c.y;
    }

    FeatureGridFlags flags;
    BuildFeatureGridFlags(world.Input(false, &art), TerrainTypeFacts{}, WorldViewTranslate{}, flags);
    auto ground = [&](int32_t x, int32_t y) {
        return (flags.words[static_cast<size_t>(y * world.width + x)] >> 24) & 7u;
    };
    EXPECT_EQ(ground(1, 1), 0u) << "a natural wonder";
    EXPECT_EQ(ground(3, 1), 0u) << "a natural wonder";
    EXPECT_EQ(ground(4, 3), 2u) << "land";
}
