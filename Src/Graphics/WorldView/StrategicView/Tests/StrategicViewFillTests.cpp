// The map fill at load against a small test map and test art: the walk order and its variant
// draws, the stops at undrawable terrain, rivers, owners and visibility.
#include "Graphics/WorldView/StrategicView/StrategicViewArtReload.h"
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewLoad.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace StrategicView;

// A gameplay terrain type is first translated to an art name, and that name then finds the terrain
// type with its variants. Types 13 to 16 each break this chain at a different step.
constexpr uint32_t kGrass = 11; // gameplay terrain types
constexpr uint32_t kHills = 12;
constexpr uint32_t kUnknown = 13;   // no translation
constexpr uint32_t kHidden = 14;    // translates to 0
constexpr uint32_t kNoArt = 15;     // a name the terrain-type art lacks
constexpr uint32_t kNoEntries = 16; // a type with no variants

// These names have the top bit set, so they are cast to int32_t wherever they are compared with a
// cell's signed terrain type.
constexpr uint32_t kGrassName = 0xA0000001u;
constexpr uint32_t kHillsName = 0xA0000002u;
constexpr uint32_t kTreeSprite = 0xB0000001u;

constexpr int32_t kForest = 3; // gameplay feature types
constexpr int32_t kReef = 4;   // hides the terrain sprite
constexpr int32_t kUnknownFeature = 5;
constexpr int32_t kMarsh = 6;        // draws on the terrain its neighbours mostly have
constexpr int32_t kCliffFeature = 7; // no sprite piece: its first asset is cliff art
constexpr uint32_t kCliffFeatureArt = 0xC0000005u;
constexpr uint32_t kCliffAssetName = 0xD0000005u;
constexpr uint32_t kForestArt = 0xC0000001u;
constexpr uint32_t kForestPairArt = 0xC0000002u;
constexpr uint32_t kReefArt = 0xC0000003u;
constexpr uint32_t kMarshArt = 0xC0000004u;

// Serves the fill's art lookups from maps built in the constructor. The finders hand out pointers
// into this object, so it must outlive each grid and sprite list filled from it. One feature also
// points at the member m_CliffAsset, which a copy of the object would still share with the first.
class TestArt final : public IStrategicViewTerrainArt
{
public:
    TestArt()
    {
        // The unknown type is left out altogether, the hidden one maps to name 0, and the last two
        // map to names of which only the second has a terrain type below.
        m_Translation = {
            {kGrass, kGrassName}, {kHills, kHillsName}, {kHidden, 0}, {kNoArt, 0xA0000003u}, {kNoEntries, 0xA0000004u}};
        // Grass has five variants and hills three, so the same draw can pick different numbers:
        // 0.5 gives variant 2 for grass and 1 for hills.
        m_Types[kGrassName] = MakeType(kGrassName, kTerrainFlat, 5);
        m_Types[kHillsName] = MakeType(kHillsName, kTerrainHills, 3);
        m_Types[0xA0000004u] = MakeType(0xA0000004u, kTerrainOcean, 0);
        // Only grass variants name a sprite; hills plots therefore get no entry in the terrain
        // sprite list.
        for (auto& entry : m_Types[kGrassName].entries)
            entry.spriteHash = kTreeSprite;
        m_TreeSprite.nameHash = kTreeSprite;
        m_TreeSprite.render = true;

        // The 23 names are indexed by feature shape. The forest has art for shape 0, a single
        // plot, and shape 1, an east-west pair on land; its other shapes have name 0.
        m_FeatureNames[kForest].fill(0);
        m_FeatureNames[kForest][0] = kForestArt;     // "1Dot"
        m_FeatureNames[kForest][1] = kForestPairArt; // "2Dash"
        m_FeatureNames[kReef].fill(kReefArt);
        m_Features[kForestArt] = MakeFeature(kForestArt, 1, true);
        m_Features[kForestPairArt] = MakeFeature(kForestPairArt, 2, true);
        // The false makes the reef the one feature here that suppresses the terrain sprite of its
        // plot.
        m_Features[kReefArt] = MakeFeature(kReefArt, 1, false);
        m_FeatureNames[kMarsh].fill(kMarshArt);
        m_Features[kMarshArt] = MakeFeature(kMarshArt, 1, true);
        // Hills come first although the maps start as grass, so a pick that just took the first
        // candidate would show up as hills.
        m_Features[kMarshArt].terrainOverrides = {kHillsName, kGrassName};
        m_FeatureNames[kCliffFeature].fill(kCliffFeatureArt);
        // No entries means no sprite piece to draw. The asset added below carries the name that
        // FindCliffArt answers to, which is how the plot gets cliff art instead.
        m_Features[kCliffFeatureArt] = MakeFeature(kCliffFeatureArt, 0, true);
        m_CliffAsset.m_Header.m_nNameHash = kCliffAssetName;
        m_Features[kCliffFeatureArt].assets.push_back(&m_CliffAsset);
        m_Features[kCliffFeatureArt].firstAssetName = kCliffAssetName;
        m_Cliff.m_Header.m_nNameHash = kCliffAssetName;
    }
    const RouteEntry* FindCliffArt(uint32_t name) const override
    {
        return name == kCliffAssetName ? &m_Cliff : nullptr;
    }
    const RouteEntry& Cliff() const { return m_Cliff; }
    const std::array<uint32_t, 23>* TranslateFeature(int32_t featureType) const override
    {
        auto found = m_FeatureNames.find(featureType);
        return found == m_FeatureNames.end() ? nullptr : &found->second;
    }
    const StrategicViewFeatureDef* FindFeature(uint32_t nameHash) const override
    {
        auto found = m_Features.find(nameHash);
        return found == m_Features.end() ? nullptr : &found->second;
    }
    const StrategicViewSpriteDef* FindTerrainSprite(uint32_t nameHash) const override
    {
        return nameHash == kTreeSprite ? &m_TreeSprite : nullptr;
    }
    const StrategicViewSpriteDef& Tree() const { return m_TreeSprite; }
    // A reload that lost the last variants of a terrain.
    void KeepVariants(uint32_t nameHash, size_t count) { m_Types[nameHash].entries.resize(count); }
    // Null and a pointer to 0 are different answers: null makes the fill report the terrain as
    // missing, while a translation to 0 stops it without a report.
    const uint32_t* TranslateTerrain(uint32_t terrainType) const override
    {
        auto found = m_Translation.find(terrainType);
        return found == m_Translation.end() ? nullptr : &found->second;
    }
    const StrategicViewTerrainType* FindTerrainType(uint32_t nameHash) const override
    {
        auto found = m_Types.find(nameHash);
        return found == m_Types.end() ? nullptr : &found->second;
    }

private:
    // Variants are default-made, so they name no sprite until the constructor fills one in.
    static StrategicViewTerrainType MakeType(uint32_t name, uint32_t category, uint32_t variants)
    {
        StrategicViewTerrainType type;
        type.nameHash = name;
        type.category = category;
        type.entries.resize(variants);
        return type;
    }
    static StrategicViewFeatureDef MakeFeature(uint32_t name, uint32_t entries, bool terrainSprite)
    {
        StrategicViewFeatureDef feature;
        feature.nameHash = name;
        feature.render = true;
        feature.entries.resize(entries);
        feature.renderTerrainSprite = terrainSprite;
        return feature;
    }
    std::map<uint32_t, uint32_t> m_Translation;
    std::map<uint32_t, StrategicViewTerrainType> m_Types;
    std::map<int32_t, std::array<uint32_t, 23>> m_FeatureNames;
    std::map<uint32_t, StrategicViewFeatureDef> m_Features;
    StrategicViewSpriteDef m_TreeSprite;
    SpriteEntry m_CliffAsset;
    RouteEntry m_Cliff;
};

// A map that starts as all grass and records what it is asked. The visit list gives the walk order
// and shows where a fill stopped; the two report lists show which gameplay types had no
// translation.
class TestMap final : public IStrategicViewMapSource
{
public:
    TestMap(int32_t width, int32_t height) : m_nWidth(width), m_nHeight(height), m_Plots(size_t(width) * size_t(height))
    {
        for (auto& plot : m_Plots)
            plot.terrainType = kGrass;
    }
    StrategicViewMapPlot& At(int32_t x, int32_t y) { return m_Plots[size_t(y) * size_t(m_nWidth) + size_t(x)]; }
    void RemovePlot(int32_t x, int32_t y) { m_Missing.emplace_back(x, y); }

    bool GetPlot(int32_t x, int32_t y, StrategicViewMapPlot& plot) override
    {
        // Recorded before the missing check, so a removed plot still appears in the walk order
        // even though the call returns false.
        visited.emplace_back(x, y);
        for (const auto& missing : m_Missing)
            if (missing == std::make_pair(x, y))
                return false;
        plot = At(x, y);
        return true;
    }
    void ReportMissingTerrain(uint32_t terrainType) override { reported.push_back(terrainType); }
    void ReportMissingFeature(int32_t featureType) override { reportedFeatures.push_back(featureType); }
    int32_t GetMapWidth() const override { return m_nWidth; }
    // Odd rows half a hex east, north up, wrapping in x; directions 0 north-east to 5 north-west.
    int32_t AdjacentPlotIndex(int32_t index, int32_t direction) const override
    {
        const int32_t x = index % m_nWidth;
        const int32_t y = index / m_nWidth;
        const int32_t odd = y & 1;
        const int32_t dx[6] = {odd, 1, odd, odd - 1, -1, odd - 1};
        const int32_t dy[6] = {1, 0, -1, -1, 0, 1};
        if (direction < 0 || direction > 5 || y + dy[direction] < 0 || y + dy[direction] >= m_nHeight)
            return -1;
        // The neighbour wraps in x whatever wrapsX is set to; that flag reaches the tested code
        // through WrapsX alone.
        return (y + dy[direction]) * m_nWidth + ((x + dx[direction]) % m_nWidth + m_nWidth) % m_nWidth;
    }
    bool IsWater(int32_t index) const override { return m_Plots[size_t(index)].water; }
    bool WrapsX() const override { return wrapsX; }

    bool wrapsX = true;

    std::vector<std::pair<int32_t, int32_t>> visited;
    std::vector<uint32_t> reported;
    std::vector<int32_t> reportedFeatures;

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
    std::vector<StrategicViewMapPlot> m_Plots;
    std::vector<std::pair<int32_t, int32_t>> m_Missing;
};

// The slot the grid keeps a plot's own values in.
const StrategicViewCell& PlotCell(const StrategicViewState& state, int32_t x, int32_t y)
{
    // A cell has three slots, and the tests read a plot's own values from slot 2 of this cell. The
    // result is dereferenced at once, so x and y must name a plot of the loaded map.
    return *state.GetGrid().GetCell(x + OddRow(y), y);
}

// Each test loads an empty grid with two players' colours, then runs the fill or the terrain pick
// on it with its own map and the shared test art.
class StrategicViewFillTest : public ::testing::Test
{
protected:
    void Load(int32_t width, int32_t height)
    {
        // A new state each time means that no cell or sprite of an earlier case can satisfy a
        // later expectation.
        m_pState = std::make_unique<StrategicViewState>();
        // Any value but 1 leaves the view switched on; with 1 the load would return true and fill
        // nothing.
        m_pState->Init(0);
        StrategicViewLoadRecord record;
        record.mapWidth = width;
        record.mapHeight = height;
        record.primaryColors = m_Primary;
        record.secondaryColors = m_Secondary;
        record.colorCount = 2;
        // A failed assertion in a helper ends only the helper, so the test body would go on with
        // an unloaded state.
        ASSERT_TRUE(m_pState->Load(record));
    }
    // Collected from row 0 upwards rather than in walk order, which is enough for comparing two
    // fills of the same size.
    std::vector<int32_t> Variants(int32_t width, int32_t height) const
    {
        std::vector<int32_t> variants;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                variants.push_back(PlotCell(*m_pState, x, y).m_nTerrainEntry[2]);
        return variants;
    }

    ZhqVector4 m_Primary[2] = {{0.2f, 0.4f, 0.6f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    ZhqVector4 m_Secondary[2] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
    std::unique_ptr<StrategicViewState> m_pState;
    TestArt m_Art;
};

// The fill starts at the highest y and goes down, x ascending within a row. That order decides
// which draw each plot gets, so changing it would change the look of a map even with the same
// seed.
TEST_F(StrategicViewFillTest, WalksRowsFromTheTopAndRepeatsItsDraws)
{
    TestMap map(4, 3);
    map.At(2, 1).terrainType = kHills;
    map.RemovePlot(1, 0);
    Load(4, 3);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
    const std::vector<std::pair<int32_t, int32_t>> order = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 1}, {1, 1},
                                                            {2, 1}, {3, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(map.visited, order);

    // Each plot's variant is the next draw of the generator seeded at load, in walk order; a
    // missing plot draws nothing.
    Math::TinyMT reference(StrategicViewState::kSeed);
    for (const auto& [x, y] : order)
    {
        // Taking a draw for the missing plot would move the reference one draw ahead and shift the
        // expected variants of (2, 0) and (3, 0).
        if (x == 1 && y == 0)
            continue;
        // The hills plot scales its draw by 3 and the others by 5, though each takes exactly one
        // draw.
        const uint32_t count = x == 2 && y == 1 ? 3 : 5;
        const StrategicViewCell& cell = PlotCell(*m_pState, x, y);
        SCOPED_TRACE(testing::Message() << "plot " << x << ", " << y);
        EXPECT_EQ(cell.m_nTerrainEntry[2], int32_t(StrategicViewState::PickVariant(reference.NextFloat(), count)));
        EXPECT_EQ(cell.m_nTerrainType[2], int32_t(count == 3 ? kHillsName : kGrassName));
        EXPECT_EQ(cell.m_nTerrainCategory[2], count == 3 ? 1 : 0);
    }
    // A plot the map does not return leaves its cell at terrain 0.
    EXPECT_EQ(PlotCell(*m_pState, 1, 0).m_nTerrainType[2], 0);

    // The same map loaded again picks the same variants.
    const std::vector<int32_t> first = Variants(4, 3);
    m_pState->ReleaseGame();
    Load(4, 3);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
    EXPECT_EQ(Variants(4, 3), first);
}

// The fill gives up at the first plot it cannot draw and keeps what it has already written. Only a
// type without a translation is reported; a translation to 0, a name without art and a type
// without variants stop it silently.
TEST_F(StrategicViewFillTest, UndrawableTerrainStopsTheFillAfterTheEarlierPlots)
{
    const struct
    {
        uint32_t terrain;
        bool reported;
    } cases[] = {{kUnknown, true}, {kHidden, false}, {kNoArt, false}, {kNoEntries, false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << "terrain " << entry.terrain);
        TestMap map(3, 2);
        map.At(1, 1).terrainType = entry.terrain; // the top row is walked first
        Load(3, 2);
        EXPECT_FALSE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
        EXPECT_EQ(map.reported, entry.reported ? std::vector<uint32_t>{kUnknown} : std::vector<uint32_t>{});
        // On this 3 by 2 map the walk begins with (0, 1) and (1, 1), and the second one ends it.
        EXPECT_EQ(map.visited.size(), 2u);
        EXPECT_EQ(PlotCell(*m_pState, 0, 1).m_nTerrainType[2], int32_t(kGrassName));
        // The failing plot itself is left unwritten, as are its right neighbour and the row below.
        EXPECT_EQ(PlotCell(*m_pState, 1, 1).m_nTerrainType[2], 0);
        EXPECT_EQ(PlotCell(*m_pState, 2, 1).m_nTerrainType[2], 0);
        EXPECT_EQ(PlotCell(*m_pState, 0, 0).m_nTerrainType[2], 0);
    }
}

TEST_F(StrategicViewFillTest, RiversOwnersAndVisibilityReachTheGrid)
{
    TestMap map(6, 4);
    // Direction bits are turned into the grid's edge bits: direction 1 becomes 1 and direction 3
    // becomes 32, hence 1 | 32 below. The eastern neighbour (3, 2) keeps 0, so a river is stored
    // only on the plot that names it.
    map.At(2, 2).riverDirections = 1u << 1 | 1u << 3; // east and south-west
    map.At(2, 2).owner = 1;
    map.At(2, 2).visibility = 2;
    map.At(3, 2).owner = 0;
    // An excluded owner is stored as -1, as on a plot without an owner, although player 0 has
    // colours.
    map.At(3, 2).ownerExcluded = true;
    map.At(3, 2).visibility = 1;
    map.At(4, 1).owner = 9; // a player past the colour tables
    Load(6, 4);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
    const StrategicViewCellGrid& grid = m_pState->GetGrid();
    EXPECT_EQ(grid.GetPlotRivers(MakePlotKey(2, 2)), 1u | 32u);
    EXPECT_EQ(grid.GetPlotRivers(MakePlotKey(3, 2)), 0u);
    EXPECT_EQ(grid.GetPlotVisibility(MakePlotKey(2, 2)), 2);
    EXPECT_EQ(grid.GetPlotVisibility(MakePlotKey(3, 2)), 1);
    EXPECT_EQ(grid.GetPlotVisibility(MakePlotKey(0, 0)), 0);

    const StrategicViewCell& owned = PlotCell(*m_pState, 2, 2);
    EXPECT_EQ(owned.m_nOwner[2], 1);
    EXPECT_GT(owned.m_vOwnerColor[2].x, 0.99f); // player 1's red
    EXPECT_GT(owned.m_vOwnerColor2[2].y, 0.99f);
    EXPECT_EQ(PlotCell(*m_pState, 3, 2).m_nOwner[2], -1);
    // The id is kept even though only players 0 and 1 have colours; the colour lookup then answers
    // with zeros, so the alpha checked next is 0.
    EXPECT_EQ(PlotCell(*m_pState, 4, 1).m_nOwner[2], 9);
    EXPECT_EQ(PlotCell(*m_pState, 4, 1).m_vOwnerColor[2].w, 0.0f);
    EXPECT_EQ(PlotCell(*m_pState, 0, 0).m_nOwner[2], -1);
}

// Six plots carry a feature and four of them end up with a feature sprite: the unknown feature is
// only reported, and the cliff feature gives its plot cliff art.
TEST_F(StrategicViewFillTest, FeatureAndTerrainSprites)
{
    TestMap map(6, 4);
    map.At(1, 1).featureType = kForest; // one plot: shape 0, piece 0
    map.At(1, 1).visibility = 1;
    map.At(3, 2).featureType = kForest; // a pair along direction 1: shape 1, pieces 0 and 1
    map.At(4, 2).featureType = kForest;
    // The pair is listed as 16, 15, so the pieces have to come from the sorted order: (3, 2) is
    // piece 0 and (4, 2) is piece 1.
    map.At(3, 2).featurePlots = map.At(4, 2).featurePlots = {uint16_t(2 * 6 + 4), uint16_t(2 * 6 + 3)};
    map.At(0, 3).featureType = kReef;
    map.At(5, 0).featureType = kUnknownFeature;
    map.At(2, 0).featureType = kCliffFeature;
    Load(6, 4);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
    EXPECT_EQ(map.reportedFeatures, std::vector<int32_t>{kUnknownFeature});

    // Walk order: the reef (0, 3), then (3, 2), (4, 2), then (1, 1).
    const SpriteList& features = m_pState->GetSprites().List(kListFeature);
    ASSERT_EQ(features.Size(), 4u);
    const struct
    {
        // The flags column differs in its low bits by piece, 0x80 for piece 0 and 0x81 for piece
        // 1; the state column is the plot's visibility.
        int32_t x, y;
        uint32_t art;
        uint8_t flags;
        int32_t state;
    } expected[] = {{0, 3, kReefArt, 0x80, 0},
                    {3, 2, kForestPairArt, 0x80, 0},
                    {4, 2, kForestPairArt, 0x81, 0},
                    {1, 1, kForestArt, 0x80, 1}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(features[i].key, StrategicView_SpritePlotCode(expected[i].x, expected[i].y));
        EXPECT_EQ(features[i].artName, expected[i].art);
        EXPECT_EQ(features[i].flags, expected[i].flags);
        EXPECT_EQ(features[i].state, expected[i].state);
        // The low half of the sort key holds the layer above bit 16 and the gameplay feature type
        // below it; the upper half is masked off and not checked.
        EXPECT_EQ(features[i].sortKey & 0xFFFFFFFFu,
                  uint64_t(kLayerFeature) << 16 | uint32_t(i == 0 ? kReef : kForest));
    }
    // The feature without pieces gave its plot its cliff art, and no other plot has any.
    EXPECT_EQ(PlotCell(*m_pState, 2, 0).m_pCliffArt[2], &m_Art.Cliff());
    EXPECT_EQ(PlotCell(*m_pState, 1, 1).m_pCliffArt[2], nullptr);
    // Every grass plot gets its tree sprite except under the reef.
    const SpriteList& terrain = m_pState->GetSprites().List(kListTerrain);
    // Six by four plots less the one under the reef. The plots with the unknown feature and the
    // cliff feature keep their tree sprite.
    EXPECT_EQ(terrain.Size(), 23u);
    EXPECT_EQ(terrain.FindByKey(StrategicView_SpritePlotCode(0, 3)), nullptr);
    ASSERT_NE(terrain.FindByKey(StrategicView_SpritePlotCode(1, 1)), nullptr);
    EXPECT_EQ(terrain.FindByKey(StrategicView_SpritePlotCode(1, 1))->state, 1);

    // The game's end empties both lists.
    m_pState->ReleaseGame();
    EXPECT_TRUE(m_pState->GetSprites().List(kListFeature).Empty());
    EXPECT_TRUE(m_pState->GetSprites().List(kListTerrain).Empty());
}

// A cliff is stored once, on the land plot of the pair. A land plot uses its own direction: 3
// gives bit 32. A water plot passes the cliff to its neighbour, which sees it from the opposite
// side: direction 3 becomes 0, which is bit 16.
TEST_F(StrategicViewFillTest, CliffsBelongToTheLandSide)
{
    // Plot (2, 2), even row: direction 3 is (1, 1), direction 1 is (3, 2), direction 2 is (2, 1).
    const struct
    {
        const char* name;
        bool waterAtPlot;
        int32_t direction;
        int32_t neighbourX, neighbourY;
        // Both reef cases put the reef on the land side, the plot that would have taken the cliff,
        // and then neither plot gets a bit.
        int32_t reefAt; // 0 none, 1 the plot, 2 the neighbour
        uint32_t plotBits;
        uint32_t neighbourBits;
    } cases[] = {
        {"land plot, south-west", false, 3, 1, 1, 0, 32, 0}, {"land plot, east", false, 1, 3, 2, 0, 1, 0},
        {"land plot, south-east", false, 2, 2, 1, 0, 4, 0},  {"water plot, south-west", true, 3, 1, 1, 0, 0, 16},
        {"water plot, east", true, 1, 3, 2, 0, 0, 2},        {"water plot, south-east", true, 2, 2, 1, 0, 0, 8},
        {"reef on the plot", false, 1, 3, 2, 1, 0, 0},       {"reef on the neighbour", true, 1, 3, 2, 2, 0, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TestMap map(6, 4);
        StrategicViewMapPlot& plot = map.At(2, 2);
        plot.water = entry.waterAtPlot;
        // Only this plot names the cliff, so a bit found on the neighbour must have been handed
        // over by the fill.
        plot.cliffDirections = 1u << entry.direction;
        if (entry.reefAt == 1)
            plot.featureType = kReef;
        if (entry.reefAt == 2)
            map.At(entry.neighbourX, entry.neighbourY).featureType = kReef;
        Load(6, 4);
        ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
        const StrategicViewCellGrid& grid = m_pState->GetGrid();
        EXPECT_EQ(grid.GetPlotCliffs(MakePlotKey(2, 2)), entry.plotBits);
        EXPECT_EQ(grid.GetPlotCliffs(MakePlotKey(entry.neighbourX, entry.neighbourY)), entry.neighbourBits);
    }
}

// Each candidate is scored by how many of the six neighbours have its terrain. The highest count
// wins, the earlier candidate wins a tie, and with no match at all the first one is taken; an
// empty list gives 0.
TEST_F(StrategicViewFillTest, TheDominantNeighbourTerrainWins)
{
    // Plot (2, 2)'s neighbours: (2, 3), (3, 2), (2, 1), (1, 1), (1, 2), (1, 3).
    const std::vector<std::pair<int32_t, int32_t>> around = {{2, 3}, {3, 2}, {2, 1}, {1, 1}, {1, 2}, {1, 3}};
    const uint32_t kOther = 0xD0000001u;
    const struct
    {
        const char* name;
        uint32_t hillsAround; // of the six neighbours, the first ones are hills
        std::vector<uint32_t> candidates;
        uint32_t chosen;
    } cases[] = {
        {"all grass", 0, {kHillsName, kGrassName}, kGrassName},
        {"a tie goes to the earlier", 3, {kGrassName, kHillsName}, kGrassName},
        {"a tie, other order", 3, {kHillsName, kGrassName}, kHillsName},
        {"four hills", 4, {kGrassName, kHillsName}, kHillsName},
        {"nothing counts: the first", 2, {kOther, 0xD0000002u}, kOther},
        {"a repeated candidate counts once", 6, {kGrassName, kHillsName, kHillsName}, kHillsName},
        {"no candidates", 0, {}, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TestMap map(6, 4);
        for (uint32_t i = 0; i < entry.hillsAround; ++i)
            map.At(around[i].first, around[i].second).terrainType = kHills;
        Load(6, 4);
        // Called on a grid that was loaded but not filled, so the neighbours' terrain has to come
        // from the map and not from the cells.
        EXPECT_EQ(StrategicView_PickDominantTerrain(*m_pState, 2, 2, entry.candidates, map, m_Art), entry.chosen);
    }

    // A neighbour of unknown terrain is reported and counts nothing.
    TestMap map(6, 4);
    map.At(3, 2).terrainType = kUnknown;
    Load(6, 4);
    const std::vector<uint32_t> hillsFirst = {kHillsName, kGrassName};
    // The five remaining grass neighbours decide, even though hills stand first in the list.
    EXPECT_EQ(StrategicView_PickDominantTerrain(*m_pState, 2, 2, hillsFirst, map, m_Art), kGrassName);
    EXPECT_EQ(map.reported, std::vector<uint32_t>{kUnknown});

    // Across the x seam only when the map wraps: (0, 2)'s western neighbours are in column 5.
    TestMap seam(6, 4);
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {5, 2}, {5, 3}})
        seam.At(x, y).terrainType = kHills;
    // With wrapping, (0, 2) has four hills neighbours, this one and three across the seam, against
    // two of grass. Without wrapping only this one is left, and grass wins 2 to 1.
    seam.At(1, 2).terrainType = kHills;
    // Grass first means that a tie would not be enough for hills in the wrapped case.
    const std::vector<uint32_t> grassFirst = {kGrassName, kHillsName};
    EXPECT_EQ(StrategicView_PickDominantTerrain(*m_pState, 0, 2, grassFirst, seam, m_Art), kHillsName);
    seam.wrapsX = false;
    EXPECT_EQ(StrategicView_PickDominantTerrain(*m_pState, 0, 2, grassFirst, seam, m_Art), kGrassName);

    // In the fill, the override replaces the plot's own terrain.
    TestMap marsh(6, 4);
    marsh.At(2, 2).featureType = kMarsh;
    Load(6, 4);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, marsh, m_Art));
    EXPECT_EQ(PlotCell(*m_pState, 2, 2).m_nTerrainType[2], int32_t(kGrassName));
    // Together with (1, 1) below, four of the six neighbours become hills. The plot's own terrain
    // stays grass, so finding hills in its cell proves the override.
    marsh.At(3, 2).terrainType = marsh.At(1, 2).terrainType = marsh.At(2, 3).terrainType = kHills;
    marsh.At(2, 2).terrainType = kGrass;
    marsh.At(1, 1).terrainType = kHills;
    Load(6, 4);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, marsh, m_Art));
    EXPECT_EQ(PlotCell(*m_pState, 2, 2).m_nTerrainType[2], int32_t(kHillsName));
    // The category has to follow the chosen terrain too: 1 for hills, where the plot's own grass
    // would give 0.
    EXPECT_EQ(PlotCell(*m_pState, 2, 2).m_nTerrainCategory[2], 1);
}

// After the terrain art is replaced, cells keep their terrain type and variant number, and only
// what these point to is looked up again. Pointers into the old art must not survive in any slot,
// nor may sprites whose variant is gone.
TEST_F(StrategicViewFillTest, ATerrainArtReloadResolvesEverySlotAgain)
{
    TestMap map(5, 4);
    map.At(2, 1).terrainType = kHills;
    map.At(3, 2).visibility = 2;
    Load(5, 4);
    ASSERT_TRUE(StrategicView_FillPlotTerrain(*m_pState, map, m_Art));
    // The edge rows have to be filled before the loop below, which expects a terrain type in each
    // of the three slots of each cell, including those outside the map's own plots.
    m_pState->GetGrid().FillEdgeRows();
    // Running the update before the reload lets the grid act on the fill's dirty bits first; the
    // bits checked below are read after the reload.
    m_pState->Update(0);

    TestArt reloaded;
    reloaded.KeepVariants(kGrassName, 1); // grass plots past variant 0 lose their textures
    StrategicView_ReresolveTerrainArt(*m_pState, reloaded);
    const StrategicViewCellGrid& grid = m_pState->GetGrid();
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            // The loop covers the grid's own size rather than the map's 5 by 4, so that edge cells
            // are checked as well.
            const StrategicViewCell& cell = *grid.GetCell(x, y);
            EXPECT_NE(cell.m_uDirty & kDirtyPlotData, 0u);
            for (int slot = 0; slot < 3; ++slot)
            {
                SCOPED_TRACE(testing::Message() << x << ", " << y << " slot " << slot);
                const int32_t type = cell.m_nTerrainType[slot];
                ASSERT_NE(type, 0);
                const StrategicViewTerrainType* now = reloaded.FindTerrainType(uint32_t(type));
                const size_t variant = size_t(cell.m_nTerrainEntry[slot]);
                // With one variant kept, a grass slot holding variant 3 counts as lost and must
                // have null sprites, while a hills slot keeps its picture because hills still has
                // all three.
                const bool lost = variant >= now->entries.size();
                // Addresses are compared, not contents: the old art still exists in the fixture
                // with equal entries, so a stale pointer would otherwise go unnoticed.
                EXPECT_EQ(cell.m_pVisibleSprite[slot], lost ? nullptr : &now->entries[variant].visible);
                EXPECT_EQ(cell.m_pRevealedSprite[slot], lost ? nullptr : &now->entries[variant].revealed);
            }
        }
    // One terrain sprite a grass plot whose variant was found, each on the reloaded art and with
    // its plot's visibility; none for the hills, whose art names no sprite.
    const SpriteList& terrain = m_pState->GetSprites().List(kListTerrain);
    size_t expected = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
        {
            const SpriteRecord* record = terrain.FindByKey(StrategicView_SpritePlotCode(x, y));
            const StrategicViewCell& cell = PlotCell(*m_pState, x, y);
            // Only variant 0 of grass survives in the reloaded art, and only grass names a tree
            // sprite, so these are the plots that still own one.
            const bool found = cell.m_nTerrainType[2] == int32_t(kGrassName) && cell.m_nTerrainEntry[2] == 0;
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            if (!found)
            {
                EXPECT_EQ(record, nullptr);
                continue;
            }
            ++expected;
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->art, &reloaded.Tree());
            EXPECT_EQ(record->state, x == 3 && y == 2 ? 2 : 0);
        }
    // Without this the test would pass even if no grass plot had drawn variant 0 and the sprite
    // list were simply empty.
    EXPECT_GT(expected, 0u);
    // An equal size rules out leftover records under keys that no plot of the map has.
    EXPECT_EQ(terrain.Size(), expected);
}

// Reports a single park at (1, 0) whose only plot is index 1, that same plot, and counts how often
// it is asked.
class OneParkSource final : public IStrategicViewParkSource
{
public:
    bool GetParkPlots(int32_t x, int32_t y, std::vector<int32_t>& plots) override
    {
        ++queries;
        if (x != 1 || y != 0)
            return false;
        plots = {1};
        return true;
    }
    int32_t queries = 0;
};

// Follows one load through its stages: size check, parks, plot fill, then edge rows and blends.
// Each case stops at a different stage, and the expectations show which results of the earlier
// stages remain.
TEST(StrategicViewLoadTest, ALoadFillsThenFinishesTheGridOrStopsAtTheFirstBadPlot)
{
    TestArt art;
    BlendEntry blend;
    blend.m_eBlendType = 0xFFFFFFFFu;
    BlendCornersEntry corner;
    // The blend belongs to grass, the terrain of all the plots in the good map, so a completed
    // load can give it to the cells checked below.
    const std::vector<StrategicViewTerrainBlendArt> blends = {{kGrassName, &blend, {}, {}}};
    const std::vector<const BlendCornersEntry*> corners = {&corner};
    StrategicViewSpriteDef forest;
    forest.nameHash = 0x77u;
    forest.render = true;

    const struct
    {
        const char* name;
        int32_t width;
        bool badPlot;
        bool result;
    } cases[] = {
        {"a good map", 5, false, true}, {"a plot without art", 5, true, false}, {"a refused size", 0, false, false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TestMap map(5, 3);
        // Placed at (2, 0), it is reached after the two upper rows and two plots of the last one,
        // so a failed load still leaves many filled plots to look at.
        if (entry.badPlot)
            map.At(2, 0).terrainType = kNoArt; // in the last row walked
        OneParkSource parks;
        StrategicViewLoadSources sources;
        sources.map = &map;
        sources.parks = &parks;
        sources.terrainArt = &art;
        sources.forest = &forest;
        sources.blends = &blends;
        sources.blendCorners = &corners;
        StrategicViewLoadRecord record;
        record.mapWidth = entry.width;
        record.mapHeight = 3;
        auto state = std::make_unique<StrategicViewState>();
        state->Init(0);
        EXPECT_EQ(StrategicView_LoadMap(*state, record, sources), entry.result);
        // A refused size ends the load before any source is consulted: no park query and no plot
        // visit.
        if (entry.width == 0)
        {
            EXPECT_TRUE(state->GetGrid().IsEmpty());
            EXPECT_EQ(parks.queries, 0);
            EXPECT_TRUE(map.visited.empty());
            continue;
        }
        // Parks come first, whatever the fill does after.
        EXPECT_EQ(parks.queries, 15);
        EXPECT_EQ(state->GetSprites().List(kListPark).Size(), 1u);
        // The first plot walked and the last one before the bad plot are both filled, whether or
        // not the load succeeds.
        EXPECT_EQ(PlotCell(*state, 0, 2).m_nTerrainType[2], int32_t(kGrassName));
        EXPECT_EQ(PlotCell(*state, 1, 0).m_nTerrainType[2], int32_t(kGrassName));
        // The edge rows and the blends only after a whole fill.
        const StrategicViewCell& edge = *state->GetGrid().GetCell(0, 0);
        // Slot 0 of the corner cell is not written by the plot walk, so a type there shows that
        // the edge rows were filled.
        EXPECT_EQ(edge.m_nTerrainType[0], entry.result ? int32_t(kGrassName) : 0);
        EXPECT_EQ(edge.m_pTerrainBlend, entry.result ? &blend : nullptr);
        EXPECT_EQ(state->GetGrid().GetCell(3, 2)->m_pTerrainBlend, entry.result ? &blend : nullptr);
    }

    // Switched off: true, nothing read.
    auto off = std::make_unique<StrategicViewState>();
    off->Init(StrategicViewState::kWorldViewOnly);
    TestMap map(5, 3);
    // Only the map is supplied; the other sources can stay unset because a switched-off load
    // returns before it reads them.
    StrategicViewLoadSources sources;
    sources.map = &map;
    StrategicViewLoadRecord record;
    record.mapWidth = 5;
    record.mapHeight = 3;
    EXPECT_TRUE(StrategicView_LoadMap(*off, record, sources));
    EXPECT_TRUE(map.visited.empty());
}

// Blend picks must depend on the map and the art alone, so that reloading unchanged art leaves the
// picture as it was. The test records each cell's pair of picks, disturbs the blends and compares
// after the reassignment.
TEST(StrategicViewLoadTest, ABlendReloadPicksAsAFreshLoadWould)
{
    TestArt art;
    BlendEntry first;
    first.m_eBlendType = 0xFFFFFFFFu;
    BlendEntry second = first;
    BlendCornersEntry corner;
    BlendCornersEntry otherCorner;
    // Two blends for the same terrain, and two corner sets, give each pick a real choice; with one
    // of each, equal results would say nothing about the draws.
    const std::vector<StrategicViewTerrainBlendArt> blends = {{kGrassName, &first, {}, {}},
                                                              {kGrassName, &second, {}, {}}};
    const std::vector<const BlendCornersEntry*> corners = {&corner, &otherCorner};
    TestMap map(7, 5);
    StrategicViewLoadSources sources;
    sources.map = &map;
    sources.terrainArt = &art;
    sources.blends = &blends;
    sources.blendCorners = &corners;
    StrategicViewLoadRecord record;
    record.mapWidth = 7;
    record.mapHeight = 5;
    auto state = std::make_unique<StrategicViewState>();
    state->Init(0);
    ASSERT_TRUE(StrategicView_LoadMap(*state, record, sources));
    // Pairs are stored row by row, and the check at the end must walk in the same order because it
    // matches them by a running index. The walk covers six rows, one more than the map has.
    std::vector<std::pair<const BlendEntry*, const BlendCornersEntry*>> loaded;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x)
            loaded.emplace_back(state->GetGrid().GetCell(x, y)->m_pTerrainBlend,
                                state->GetGrid().GetCell(x, y)->m_pTerrainBlendCorners);

    // Scramble the picks, then reload: the same picks come back, and every cell is rebuilt.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x)
            state->GetGrid().GetCell(x, y)->m_pTerrainBlend = nullptr;
    state->Update(0);
    // Equal picks here mean the reassignment cannot depend on how many draws were taken since the
    // load.
    StrategicView_ReassignBlendArt(*state, blends, corners);
    size_t i = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x, ++i)
        {
            const StrategicViewCell& cell = *state->GetGrid().GetCell(x, y);
            EXPECT_EQ(cell.m_pTerrainBlend, loaded[i].first) << x << ", " << y;
            EXPECT_EQ(cell.m_pTerrainBlendCorners, loaded[i].second) << x << ", " << y;
            // Masking and comparing with the full set asks for all the dirty bits, where a plain
            // non-zero test would accept a single one.
            EXPECT_EQ(cell.m_uDirty & kDirtyAll, uint32_t(kDirtyAll)) << x << ", " << y;
        }
}

TEST(StrategicViewFillTables, DirectionsAndCategories)
{
    // Shifted by one so that direction -1 reads entry 0; both -1 and 6 lie outside the six
    // directions and give no edge. Directions 0, 1 and 2 give 16, 1 and 4, and their opposites 3,
    // 4 and 5 the doubled values 32, 2 and 8.
    const uint32_t edges[] = {0, 16, 1, 4, 32, 2, 8, 0};
    for (int32_t direction = -1; direction <= 6; ++direction)
        EXPECT_EQ(StrategicView_DirectionToEdgeBit(direction), edges[direction + 1]) << direction;
    // Opposite directions pair opposite edges.
    for (int32_t direction = 0; direction < 3; ++direction)
        EXPECT_EQ(StrategicView_DirectionToEdgeBit(direction + 3), StrategicView_DirectionToEdgeBit(direction) << 1)
            << direction;
    // Categories 0 to 4 map to themselves, while 5 and the largest unsigned value, checked after
    // the loop, fall back to 0.
    const int32_t categories[] = {0, 1, 2, 3, 4, 0, 0};
    for (uint32_t category = 0; category < 6; ++category)
        EXPECT_EQ(StrategicView_TerrainCategory(category), categories[category]) << category;
    EXPECT_EQ(StrategicView_TerrainCategory(0xFFFFFFFFu), 0);
}
} // namespace
