// The strategic view's entry points as the game view drives them: switched off for 3D-only
// games, games in a row on a started renderer, refused maps, and what a properties reload
// changes.
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewListeners.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewProperties.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Graphics/WorldView/StrategicView/ReferenceMap/StrategicViewReferenceMap.h"
#include "Graphics/WorldView/Map/WorldViewCreateInfo.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace StrategicView;

// Drives the strategic view through set-up, load, frames, release and shutdown, and judges it by
// the entry-point names recorded here, the draw sets in the recorded frame and the view's shared
// state. The fixture owns the fog look, visibility map and render context that the view works on.
// A loading test calls SetUpView, then Info, then Load, and fills cells by hand with RevealCells
// or through a map source before running Frame. View state, map sources and art consumers outlive
// a single test, so tests and helpers put them back. The name list is static because the observer
// lambda captures nothing and needs somewhere to write.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Keeps the order of submission and any repeated names, so callers can look for a set with Has or
// check that nothing at all was submitted.
std::vector<std::string> FrameSets()
{
    std::vector<std::string> names;
    for (const auto& set : GraphicsTest::RecordedFrame::Read().sets)
        names.push_back(set.name);
    return names;
}

// Counts draw entries over the ranges of the TerrainRow sets, not the instances inside them. Four
// revealed cells side by side in one row therefore count as 1, not 4.
uint32_t TerrainRowDraws()
{
    uint32_t draws = 0;
    for (const auto& set : GraphicsTest::RecordedFrame::Read().sets)
        if (set.name == "TerrainRow")
            for (const auto& range : set.ranges)
                draws += static_cast<uint32_t>(range.draws.size());
    return draws;
}

bool Has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Owns what the view only gets pointers to: the fog look, the visibility map and the art entries
// that cells refer to. These must stay alive until TearDown has released the game and shut the
// view down.
class StrategicViewLifecycleTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        // The list outlives a test, so names left by the previous one would upset the checks on
        // the first five calls and on the counts.
        Calls().clear();
        StrategicView_SetCallObserver([](const char* entry) { Calls().push_back(entry); });
        ASSERT_TRUE(FOWSystem_Load(m_Look));
        m_Blend.m_pTextures = m_BlendTextures;
        // The count must match the length of m_BlendTextures, since the entry only points at that
        // array.
        m_Blend.m_nCount = m_Blend.m_nCapacity = 8;
        m_Sprite.texture = 50;
    }
    void TearDown() override
    {
        // The open frame may still hold work submitted from m_Context, so it ends before the game,
        // the view and the context go. The fog look goes after the view that points at it. Tests
        // that have already released or shut down run those calls a second time here, so both must
        // accept being repeated.
        Graphics::EndCommandFrame();
        StrategicView_ReleaseGame();
        StrategicView_Shutdown();
        StrategicView_SetCallObserver(nullptr);
        m_Context.Destroy();
        FOWSystem_Shutdown(m_Look);
        WorldViewRendererTest::TearDown();
    }
    // Set-up comes before the context: the fog it loads gives the vertex format the context's
    // geometry pool is made of.
    void SetUpView(int32_t availableViews)
    {
        StrategicView_Init(0, StrategicViewSetup{availableViews}, StrategicViewSetupPointers{&m_Look, &m_Map});
        // What the last frame submitted from the old context leaves the frame with it.
        StrategicView_DestroyRenderContext(m_Context);
        if (availableViews != StrategicViewState::kWorldViewOnly)
        {
            ASSERT_TRUE(m_Context.Create(0));
        }
    }
    // Also initialises m_Map for the same grid, so it has to run before the load that uses the
    // map. The grid size is clamped to at least 1 while mapWidth and mapHeight keep the raw
    // values: a width of 0 gives a grid one plot wide but still asks for a map of width 0.
    WorldViewCreateInfo Info(int32_t width, int32_t height)
    {
        WorldViewCreateInfo info;
        WorldGrid::Init(info.grid, {std::max(width, 1), std::max(height, 1)}, true, 64);
        info.mapWidth = width;
        info.mapHeight = height;
        info.plotWidth = 64;
        m_Map.Init(info.grid);
        return info;
    }
    // The visible region is the whole world rectangle and the wrap width its full extent, so no
    // cell is missing from a frame because it lies outside the view.
    RenderView View(const WorldViewCreateInfo& info) const
    {
        RenderView view;
        view.wrapWidth = info.grid.boundsMax.x - info.grid.boundsMin.x;
        view.visibleRegion = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x,
                              info.grid.boundsMax.y};
        return view;
    }
    // A few cells as a filled map would leave them: revealed, seen, with blend art.
    void RevealCells()
    {
        StrategicViewCellGrid& grid = StrategicView_GetState().GetGrid();
        for (int32_t x = 2; x < 6; ++x)
        {
            StrategicViewCell& cell = *grid.GetCell(x, 3);
            // The three slots get the same values, so the result does not depend on which slot a
            // frame draws from.
            for (int s = 0; s < 3; ++s)
            {
                cell.m_fRevealed[s] = 1.0f;
                cell.m_nVisibility[s] = 2;
                cell.m_pVisibleSprite[s] = &m_Sprite;
                cell.m_pRevealedSprite[s] = &m_Sprite;
            }
            cell.m_pTerrainBlend = &m_Blend;
            cell.m_pTerrainBlendCorners = &m_Corners;
        }
    }
    // One frame as the game view runs it: the sets the frame submitted.
    std::vector<std::string> Frame(const RenderView& view)
    {
        // The previous frame is ended here and not after the render, so the recording read at the
        // bottom is still that of the frame just drawn. The last frame of a test is left open for
        // TearDown to end.
        Graphics::EndCommandFrame();
        StrategicView_Update(0);
        StrategicView_RefreshRenderContext(m_Context, view, {1.0f, 1.0f, 0.0f, 0.0f});
        StrategicView_Render(0, view, m_Context);
        return FrameSets();
    }

    FOWSystem m_Look;
    PlotVisibilityMap m_Map;
    StrategicViewRenderContext m_Context;
    uint32_t m_BlendTextures[8] = {40, 41, 42, 43, 44, 45, 46, 47};
    BlendEntry m_Blend;
    BlendCornersEntry m_Corners;
    StrategicViewXLPEntry m_Sprite;
};

TEST_F(StrategicViewLifecycleTest, ThreeDOnlyGamesSetUpRegisterAndDrawNothing)
{
    ArtDefManager::Setup(nullptr);
    ArtDefManager& art = *ArtDefManager::Get();
    // Taken before set-up, so the check is that registration adds nothing, whatever the manager
    // holds already.
    const uint32_t consumers = art.GetConsumerCount();
    SetUpView(StrategicViewState::kWorldViewOnly);
    StrategicView_RegisterArtDefConsumers(art);
    EXPECT_EQ(art.GetConsumerCount(), consumers);
    const WorldViewCreateInfo info = Info(12, 8);
    // Being switched off is not a failure: the load reports success and leaves the state unloaded
    // and the grid empty.
    EXPECT_TRUE(StrategicView_Load(0, info));
    EXPECT_FALSE(StrategicView_GetState().IsLoaded());
    EXPECT_TRUE(StrategicView_GetState().GetGrid().IsEmpty());
    EXPECT_TRUE(Frame(View(info)).empty());
    StrategicView_ReleaseGame();
    StrategicView_Shutdown();
    // Init, Load, the frame's three calls, ReleaseGame and Shutdown have all run by now, so an
    // empty list means each of them returned without reporting to the observer.
    EXPECT_TRUE(Calls().empty()) << ::testing::PrintToString(Calls());
    ArtDefManager::Shutdown();

    // The next set-up with both views registers the eight consumers, and the libraries their
    // package entries load into, one per kind.
    ArtDefManager::Setup(nullptr);
    SetUpView(2);
    StrategicView_RegisterArtDefConsumers(*ArtDefManager::Get());
    EXPECT_EQ(ArtDefManager::Get()->GetConsumerCount(), 8u);
    ArtDefManager::Shutdown();
    // Looked up after the manager's shutdown, so the libraries must belong to the registry and not
    // depend on the manager's lifetime.
    const AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    std::vector<const AssetLibrary*> libraries;
    for (const char* kind :
         {"StrategicView_TerrainBlend", "StrategicView_TerrainBlendCorners", "StrategicView_TerrainType",
          "StrategicView_Route", "StrategicView_Sprite", "StrategicView_DirectedAsset"})
    {
        libraries.push_back(registry.FindLibrary(kind));
        EXPECT_NE(libraries.back(), nullptr) << kind;
    }
    // Sorting puts equal pointers side by side, and unique returns the end only when there were
    // none. Two missing kinds would fail here as well, as two equal nulls.
    std::sort(libraries.begin(), libraries.end());
    EXPECT_EQ(std::unique(libraries.begin(), libraries.end()), libraries.end()) << "one library per kind";
    // The name alone is not enough: the library must also have this concrete type. A cast of null
    // gives null, so a missing library fails too.
    EXPECT_NE(
        dynamic_cast<const StrategicView::DirectedAssetLibrary*>(registry.FindLibrary("StrategicView_DirectedAsset")),
        nullptr);
}

TEST_F(StrategicViewLifecycleTest, GamesInARowDrawTheirMapAndReleaseIt)
{
    SetUpView(2);
    const WorldViewCreateInfo info = Info(12, 8);
    const RenderView view = View(info);
    // The second pass runs without a new set-up or context, so it shows that a release leaves both
    // fit for another load.
    for (int game = 0; game < 2; ++game)
    {
        SCOPED_TRACE(game);
        ASSERT_TRUE(StrategicView_Load(0, info));
        ASSERT_TRUE(StrategicView_GetState().IsLoaded());
        RevealCells();
        for (int frame = 0; frame < 10; ++frame)
        {
            const std::vector<std::string> sets = Frame(view);
            EXPECT_TRUE(Has(sets, "TerrainRow")) << frame << ::testing::PrintToString(sets);
            // One instance per revealed cell in view: the four cells of row 3.
            EXPECT_EQ(TerrainRowDraws(), 1u) << frame;
            // Never-seen plots lie under the strategic fog's parchment.
            EXPECT_TRUE(Has(sets, "FOWBackground")) << frame << ::testing::PrintToString(sets);
        }
        StrategicView_ReleaseGame();
        EXPECT_FALSE(StrategicView_GetState().IsLoaded());
        // A frame after the release must still run, with the revealed cells gone from it.
        const std::vector<std::string> released = Frame(view);
        EXPECT_FALSE(Has(released, "TerrainRow")) << ::testing::PrintToString(released);
    }
    StrategicView_Shutdown();
    // Init comes from SetUpView, Load from the first game and the other three from its first
    // frame. The context's destruction between Init and Load is not reported, so it has no place
    // in the list.
    const std::vector<std::string> firstCalls(Calls().begin(), Calls().begin() + 5);
    EXPECT_EQ(firstCalls, (std::vector<std::string>{"Init", "Load", "Update", "RefreshRenderContext", "Render"}));
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Load"), 2);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "ReleaseGame"), 2);
    // Checked before TearDown, which calls ReleaseGame and Shutdown again and would add to the
    // list.
    EXPECT_EQ(Calls().back(), "Shutdown");
}

// A game view that goes away takes its fog look with it; the next set-up brings one again.
TEST_F(StrategicViewLifecycleTest, ADetachedFogLookIsNotDrawnUntilASetUpHandsOneOver)
{
    SetUpView(2);
    const WorldViewCreateInfo info = Info(12, 8);
    // Comes after set-up, which hands the look over, and before the load. Terrain must still be
    // drawn without it; only the fog background drops out.
    StrategicView_DetachFog(&m_Look);
    ASSERT_TRUE(StrategicView_Load(0, info));
    RevealCells();
    std::vector<std::string> sets = Frame(View(info));
    EXPECT_TRUE(Has(sets, "TerrainRow"));
    EXPECT_FALSE(Has(sets, "FOWBackground"));
    StrategicView_ReleaseGame();

    // Hands over the same look again. The cells are not revealed this time, as only the fog
    // background is looked for.
    SetUpView(2);
    ASSERT_TRUE(StrategicView_Load(0, info));
    EXPECT_TRUE(Has(Frame(View(info)), "FOWBackground"));
}

// Sizes from the game: a refused map is not drawn, and nothing of the last game stays.
TEST_F(StrategicViewLifecycleTest, ARefusedMapSizeLoadsAndDrawsNothing)
{
    SetUpView(2);
    const WorldViewCreateInfo good = Info(12, 8);
    ASSERT_TRUE(StrategicView_Load(0, good));
    RevealCells();
    // Zero width, negative height and too large a width. Only the first pass begins with a game
    // loaded and cells revealed, so that one shows a refusal clearing the old map; the others show
    // that it stays cleared.
    for (const auto& [width, height] : {std::pair{0, 8}, std::pair{12, -3}, std::pair{16385, 4}})
    {
        SCOPED_TRACE(width);
        // The grid stays that of the good map, so the size fields alone cause the refusal and
        // View(good) still gives a usable view.
        WorldViewCreateInfo bad = good;
        bad.mapWidth = width;
        bad.mapHeight = height;
        EXPECT_FALSE(StrategicView_Load(0, bad));
        EXPECT_FALSE(StrategicView_GetState().IsLoaded());
        EXPECT_TRUE(StrategicView_GetState().GetGrid().IsEmpty());
        const std::vector<std::string> sets = Frame(View(good));
        EXPECT_FALSE(Has(sets, "TerrainRow"));
        EXPECT_FALSE(Has(sets, "FOWBackground"));
    }
}

namespace
{
// Answers no to each question and leaves the output arguments untouched. The test compares only
// its address, to see that the view passes on the game it was given.
class NoGame final : public IStrategicViewEventGame
{
public:
    bool GetLocalVisibility(int32_t, int32_t, int32_t&) override { return false; }
    bool HasPlayer(int32_t) override { return false; }
    bool GetPlayerEra(int32_t, int32_t&) override { return false; }
    bool IsPlayerExcluded(int32_t) override { return false; }
    void ReportMissingType(int32_t, int32_t) override {}
};
} // namespace

// The game's events edit the map a load made, with the game's answers, and nothing once the
// game is released or a map size was refused.
TEST_F(StrategicViewLifecycleTest, TheEventsTargetTheLoadedMapUntilItsRelease)
{
    NoGame game;
    // Set before SetUpView, so the sources must survive Init. The game is a local of this test,
    // which is why the sources are cleared again at the end.
    StrategicView_SetMapSources(nullptr, nullptr, &game);
    SetUpView(2);
    WorldViewCreateInfo info = Info(12, 8);
    // A recognisable value, to show that the target's transform is taken from the create info of
    // the load.
    info.grid.worldToHex.mRow3.x = 0.25f;
    ASSERT_TRUE(StrategicView_Load(0, info));
    const StrategicViewEventTarget* target = StrategicView_GetEventTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->state, &StrategicView_GetState());
    EXPECT_EQ(target->game, &game);
    EXPECT_NE(target->terrainArt, nullptr);
    EXPECT_NE(target->translate, nullptr);
    EXPECT_NE(target->sprites, nullptr);
    EXPECT_NE(target->routes, nullptr);
    EXPECT_NE(target->blends, nullptr);
    EXPECT_NE(target->blendCorners, nullptr);
    EXPECT_EQ(target->worldToHex.mRow3.x, 0.25f);

    StrategicView_ReleaseGame();
    EXPECT_EQ(StrategicView_GetEventTarget(), nullptr);
    ASSERT_TRUE(StrategicView_Load(0, info));
    EXPECT_NE(StrategicView_GetEventTarget(), nullptr);
    // The target exists at this point, so the null check below proves that a refused load drops
    // it, even without a release.
    WorldViewCreateInfo refused = info;
    refused.mapWidth = 0;
    EXPECT_FALSE(StrategicView_Load(0, refused));
    EXPECT_EQ(StrategicView_GetEventTarget(), nullptr) << "the last game's map is gone";
    ASSERT_TRUE(StrategicView_Load(0, info));
    // Shut down with a game still loaded: this must clear the target by itself, with no
    // ReleaseGame first.
    StrategicView_Shutdown();
    EXPECT_EQ(StrategicView_GetEventTarget(), nullptr);
    StrategicView_SetMapSources(nullptr, nullptr);
}

// A map of one terrain with five drawn variants, but for the plots given a terrain the art
// does not know.
class MeadowMap final : public IStrategicViewMapSource
{
public:
    MeadowMap(int32_t width, int32_t height) : m_nWidth(width), m_nHeight(height) {}
    // Fills the plot even for coordinates off the map; the return value alone says whether it
    // exists.
    bool GetPlot(int32_t x, int32_t y, StrategicViewMapPlot& plot) override
    {
        plot = {};
        const bool bare = std::find(bare_.begin(), bare_.end(), std::pair{x, y}) != bare_.end();
        plot.terrainType = GameCore::MakeHash(bare ? "TERRAIN_BARE" : "TERRAIN_MEADOW");
        plot.visibility = 2;
        return x >= 0 && x < m_nWidth && y >= 0 && y < m_nHeight;
    }
    void ReportMissingTerrain(uint32_t terrainType) override { reported.push_back(terrainType); }
    void ReportMissingFeature(int32_t) override {}
    int32_t GetMapWidth() const override { return m_nWidth; }
    // Reports no neighbour in any direction, so terrain is the only thing the plots differ in.
    int32_t AdjacentPlotIndex(int32_t, int32_t) const override { return -1; }
    bool IsWater(int32_t) const override { return false; }

    std::vector<std::pair<int32_t, int32_t>> bare_;
    std::vector<uint32_t> reported;

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
};

// The run's consumers configured with the meadow's art for the test's length.
class MeadowArt
{
public:
    MeadowArt()
    {
        using namespace SvArt;
        m_Assets.Sprite("meadow", 32, 32);
        std::string variants;
        for (int i = 0; i < 5; ++i)
            variants += Element("V" + std::to_string(i), WholeRegions("meadow", "meadow"));
        const std::string types = Element("Meadow", Str("Category", "Flat"), Collection("Entries", variants));
        const std::string terrains =
            Element("TERRAIN_MEADOW", "", Collection("StrategicView", Element("a", Ref("XrefName", "Meadow"))));
        m_pSet = MakeSet({Document("StrategicView", Collection("TerrainTypes", types)),
                          Document("Terrains", Collection("Terrain", terrains))},
                         m_Assets);
        if (m_pSet)
        {
            GetArtConsumers().terrainTypes.Configure(*m_pSet);
            GetArtConsumers().translate.Configure(*m_pSet);
        }
    }
    // The consumers are shared beyond this object, so they get an empty set while the old one
    // still exists; members are destroyed only after this body.
    ~MeadowArt()
    {
        AssetObjects::ArtDefSet empty;
        GetArtConsumers().terrainTypes.Configure(empty);
        GetArtConsumers().translate.Configure(empty);
    }
    bool Ready() const { return m_pSet != nullptr; }

private:
    SvArt::Assets m_Assets;
    std::unique_ptr<AssetObjects::ArtDefSet> m_pSet;
};

// Lists cells row by row with three slots each, 12 x 8 x 3 = 288 values for the usual map. Each
// position stands for a fixed cell and slot, so comparing two lists compares the maps cell by
// cell.
std::vector<int32_t> Variants()
{
    std::vector<int32_t> variants;
    const StrategicViewCellGrid& grid = StrategicView_GetState().GetGrid();
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            for (int s = 0; s < 3; ++s)
                variants.push_back(grid.GetCell(x, y)->m_nTerrainEntry[s]);
    return variants;
}

TEST_F(StrategicViewLifecycleTest, TheSameMapLoadedTwicePicksTheSameVariants)
{
    MeadowArt art;
    ASSERT_TRUE(art.Ready());
    MeadowMap map(12, 8);
    StrategicView_SetMapSources(&map, nullptr);
    SetUpView(2);
    const WorldViewCreateInfo info = Info(12, 8);
    ASSERT_TRUE(StrategicView_Load(0, info));
    const std::vector<int32_t> first = Variants();
    // Guards the comparison below: if each cell had the same variant, two loads would match
    // without showing that the choice is repeatable.
    EXPECT_GT(std::set<int32_t>(first.begin(), first.end()).size(), 2u) << "several variants drawn";
    StrategicView_ReleaseGame();
    ASSERT_TRUE(StrategicView_Load(0, info));
    EXPECT_EQ(Variants(), first);
    StrategicView_SetMapSources(nullptr, nullptr);
}

// A terrain without strategic art stops the load: the rows above it are filled, the library
// is told, and nothing after the fill is done (no fog).
TEST_F(StrategicViewLifecycleTest, ATerrainWithoutArtStopsTheLoadAfterTheEarlierPlots)
{
    MeadowArt art;
    ASSERT_TRUE(art.Ready());
    MeadowMap map(12, 8);
    // With rows filled from y 7 down, rows 7 and 6 and plots 0 to 3 of row 5 come before this one,
    // and row 4 is not reached.
    map.bare_ = {{4, 5}};
    StrategicView_SetMapSources(&map, nullptr);
    SetUpView(2);
    const WorldViewCreateInfo info = Info(12, 8);
    EXPECT_FALSE(StrategicView_Load(0, info));
    // Exactly one report is expected, as the load stops at the first unknown terrain. The value is
    // the hash of the map's terrain name.
    EXPECT_EQ(map.reported, std::vector<uint32_t>{GameCore::MakeHash("TERRAIN_BARE")});
    const StrategicViewCellGrid& grid = StrategicView_GetState().GetGrid();
    // A filled cell holds the hash of the art type's name, Meadow, not of the game's
    // TERRAIN_MEADOW. An unfilled one holds 0.
    const uint32_t meadow = Platform::HashString("Meadow");
    // Rows are filled from the top (y 7) down, each west to east: row 6 is whole, row 4 is not.
    EXPECT_EQ(uint32_t(grid.GetCell(3 + OddRow(6), 6)->m_nTerrainType[2]), meadow);
    EXPECT_EQ(grid.GetCell(8 + OddRow(4), 4)->m_nTerrainType[2], 0);
    // Unlike a refused size, which leaves nothing loaded, this failed load keeps its partly filled
    // grid.
    EXPECT_TRUE(StrategicView_GetState().IsLoaded()) << "what was filled is drawn";
    EXPECT_FALSE(Has(Frame(View(info)), "FOWBackground"));
    StrategicView_SetMapSources(nullptr, nullptr);
}

// A small RGBA PNG, written by libpng, at path.
void WritePng(const std::filesystem::path& path)
{
    // Eight by four pixels of four bytes each make 128 bytes.
    std::vector<uint8_t> pixels(8 * 4 * 4, 200);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 4;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call writes into a buffer of
    // that size. A row stride of 0 lets it work the stride out from the width.
    ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<uint8_t> bytes(size);
    ASSERT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the caller loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
}

// The image a script sets lies over the map's world rectangle, in the game view's picture
// only: the minimap's context draws the map without it.
TEST_F(StrategicViewLifecycleTest, TheReferenceImageIsDrawnInTheGameViewOnly)
{
    SetUpView(2);
    const WorldViewCreateInfo info = Info(12, 8);
    ASSERT_TRUE(StrategicView_Load(0, info));
    RevealCells();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("reference-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(reinterpret_cast<uintptr_t>(this)) + ".png");
    WritePng(file);
    const std::string narrow = file.string();
    const std::u16string wide(narrow.begin(), narrow.end());
    ASSERT_TRUE(StrategicView_ReferenceMapSet(wide.c_str()));
    // The file goes before the first frame is drawn, so setting the image must have read what it
    // needs already.
    std::filesystem::remove(file);
    const float* rect = StrategicView_GetReferenceMap().m_Rect;
    EXPECT_EQ(rect[0], info.grid.boundsMin.x);
    EXPECT_EQ(rect[3], info.grid.boundsMax.y);

    const RenderView view = View(info);
    EXPECT_TRUE(Has(Frame(view), "Strategic View Reference Map"));

    StrategicViewRenderContext minimap;
    ASSERT_TRUE(minimap.Create(1));
    // Frame cannot be used here because it draws with m_Context. Ending the frame first keeps the
    // game view's sets, the reference map among them, out of the recording read below.
    Graphics::EndCommandFrame();
    StrategicView_RefreshRenderContext(minimap, view, {1.0f, 1.0f, 0.0f, 0.0f});
    StrategicView_Render(0, view, minimap);
    const std::vector<std::string> sets = FrameSets();
    EXPECT_TRUE(Has(sets, "TerrainRow")) << ::testing::PrintToString(sets);
    EXPECT_FALSE(Has(sets, "Strategic View Reference Map"));
    StrategicView_DestroyRenderContext(minimap);
    // The image is held by the view and not by a context, so destroying the minimap's context does
    // not remove it.
    StrategicView_ReferenceMapClear();
}

// The shade scales each colour, and a channel of 255, 102 or 51 loads as 1.0, 0.4 or 0.2 at full
// shade and half that at 0.5. Colours of equal strength within a group use different channels, so
// a mix-up between them shows.
std::unique_ptr<AssetObjects::ArtDefSet> PropertiesArt(float shade)
{
    using namespace SvArt;
    const std::string colours =
        Rgb("HexGridColor", 255 * shade, 0.0f, 0.0f) + Rgb("FogOfWarLineColor", 0.0f, 255 * shade, 0.0f) +
        Rgb("MovementRangeBorderColor", 0.0f, 0.0f, 255 * shade) +
        Rgb("AttackRangeBorderColor", 51 * shade, 0.0f, 0.0f) + Rgb("NationalParkBorderColor", 0.0f, 51 * shade, 0.0f) +
        Rgb("GreatPeopleBorderColor", 0.0f, 0.0f, 51 * shade);
    const std::string coast =
        Collection("CoastlineBank", Element("Bank", Rgb("VisibleColor", 102 * shade, 0.0f, 0.0f))) +
        Collection("CoastlineWater", Element("Water", Rgb("RevealedColor", 0.0f, 102 * shade, 0.0f)));
    Assets assets;
    return MakeSet({Document("StrategicView", Collection("Properties", Element("Default", colours, coast)))}, assets);
}

void ExpectSameColours(const StrategicViewWater& water, const StrategicViewOverlay& overlay,
                       const StrategicViewWater& loadedWater, const StrategicViewOverlay& loadedOverlay)
{
    // Compares the bytes of whole vectors with no tolerance: a reload has to give exactly the
    // result of a fresh load, in the fourth component too.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&water.m_aColors[i], &loadedWater.m_aColors[i], sizeof(ZhqVector4)), 0) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&overlay.m_aColors[i], &loadedOverlay.m_aColors[i], sizeof(ZhqVector4)), 0) << i;
}

TEST(StrategicViewPropertiesListener, AReloadSetsTheColoursAFreshLoadWould)
{
    StrategicViewPropertiesConsumer art;
    auto first = PropertiesArt(1.0f);
    auto second = PropertiesArt(0.5f);
    ASSERT_TRUE(first && second);
    art.Configure(*first);
    StrategicViewWater water;
    StrategicViewOverlay overlay;
    StrategicView_ApplyPropertyColours(art, water, overlay);
    // 51 / 255 = 0.2 for the border colour, and 102 / 255 = 0.4 for the bank colour below.
    EXPECT_NEAR(overlay.m_aColors[kColourGreatPeople].z, 0.2f, 1e-6f);
    EXPECT_NEAR(water.m_aColors[0].x, 0.4f, 1e-6f);

    // Unbound (before a load, after a game's release): the reload changes nothing.
    StrategicViewPropertiesListener listener;
    // The listener does not configure the art itself, it applies what the consumer holds. The new
    // art is therefore in place before the call, and the unchanged 1.0 can only come from the
    // listener being unbound.
    art.Configure(*second);
    listener.OnArtDefsChanged(0);
    EXPECT_FLOAT_EQ(overlay.m_aColors[kColourHexGrid].x, 1.0f);

    // The listener works on these objects through the pointers, so they must outlive the binding.
    // They are declared before it and destroyed after it.
    listener.Bind(&art, &water, &overlay);
    listener.OnArtDefsChanged(0);
    StrategicViewWater loadedWater;
    StrategicViewOverlay loadedOverlay;
    StrategicView_ApplyPropertyColours(art, loadedWater, loadedOverlay);
    ExpectSameColours(water, overlay, loadedWater, loadedOverlay);
    // The comparison above would also pass if both sides were wrong alike, so two values are
    // checked outright: 127.5 / 255 = 0.5 here and 25.5 / 255 = 0.1 below.
    EXPECT_FLOAT_EQ(overlay.m_aColors[kColourHexGrid].x, 0.5f);
    EXPECT_NEAR(overlay.m_aColors[kColourAttackRange].x, 0.1f, 1e-6f);
}
} // namespace
