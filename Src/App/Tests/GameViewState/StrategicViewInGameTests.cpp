// The strategic view in a game: a game configured to start in it draws its terrain rows in
// the frame, the "worldview" console line flips to the 3D view and back, and no stand-in of it
// is left in the trace; and the neighbours the load walks the game's map by.
#include "../GameCoreSupport/SampleGameFixture.h"

#include "App/AppUIManager.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameViewState/GameViewState.h"
#include "App/GameViewState/StrategicViewMapOfGame.h"
#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "GameCore/GameContext.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class StrategicViewInGameTest : public GameCoreTest::GameViewFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameViewFixture::SetUp();
        ASSERT_NE(LoadSample(), nullptr);
        GameCoreController::Get()->BeginGame();
        UserConfiguration::DeclareUserOptions(m_pApp->GetUserOptions());
        m_pApp->GetUserOptions().SetInt(AppHost::Config::SectionId("Gameplay"),
                                        AppHost::Config::KeyId("StartInStrategicView"), 1);
        App::AppUIManager::SetCursorPosition(0.5f, 0.5f);
        EventSystem_Serial::Discard();
        Graphics::SubmissionList::EndFrame();
        m_Blend.m_pTextures = m_BlendTextures;
        m_Blend.m_nCount = m_Blend.m_nCapacity = 8;
        m_Sprite.texture = 50;
    }

    // Every cell seen and with blend art, as a map with strategic art leaves them.
    void RevealMap()
    {
        StrategicView::StrategicViewCellGrid& grid = StrategicView_GetState().GetGrid();
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < grid.GetWidth(); ++x)
            {
                StrategicView::StrategicViewCell& cell = *grid.GetCell(x, y);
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

    // One frame of the game view: the terrain-row sets it submitted.
    uint32_t TerrainRowSets()
    {
        App::GameViewFrameInfo frame{};
        frame.frameTime = 0.1f;
        frame.targets.width = 1280;
        frame.targets.height = 720;
        frame.aspectRatio = 1280.0f / 720.0f;
        m_pView->PreAsyncSetup(frame);
        m_pView->Tick(frame);
        uint32_t sets = 0;
        for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
            sets += set.name == "TerrainRow" ? 1 : 0;
        Graphics::EndCommandFrame();
        return sets;
    }

    // One frame of the game view: the targets its terrain-row sets drew into that the frame
    // also cleared (the minimap clears its picture before the map is drawn into it), but the
    // scene's colour target, which the game view's own picture of the map clears and fills.
    std::set<uint16_t> ClearedTerrainRowTargets()
    {
        App::GameViewFrameInfo frame{};
        frame.frameTime = 0.1f;
        frame.targets.width = 1280;
        frame.targets.height = 720;
        frame.aspectRatio = 1280.0f / 720.0f;
        m_pView->PreAsyncSetup(frame);
        m_pView->Tick(frame);
        std::set<uint16_t> cleared, drawn;
        for (const GraphicsTest::RecordedSet& set : GraphicsTest::RecordedFrame::Read().sets)
            if (set.kind == Graphics::CommandKind::ClearRT)
                cleared.insert(set.record.clearRT.target);
            else if (set.name == "TerrainRow" && set.kind == Graphics::CommandKind::SurfaceSet)
                for (uint32_t i = 0; i < set.record.surface.targetCount; ++i)
                    drawn.insert(set.record.surface.targets[i]);
        Graphics::EndCommandFrame();
        std::set<uint16_t> both;
        const uint16_t scene = RenderGlobals::AcquireTargets().mainResolve;
        for (uint16_t target : drawn)
            if (target != 0 && target != scene && cleared.count(target))
                both.insert(target);
        return both;
    }

    void Console(const char* line)
    {
        UIEvent::UIE_DebugConsoleInputData record;
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, line);
        m_pView->ExecuteConsoleCommand(&record);
    }

    uint32_t m_BlendTextures[8] = {40, 41, 42, 43, 44, 45, 46, 47};
    StrategicView::BlendEntry m_Blend;
    StrategicView::BlendCornersEntry m_Corners;
    StrategicView::StrategicViewXLPEntry m_Sprite;
};
} // namespace

TEST_F(StrategicViewInGameTest, AGameStartedInTheStrategicViewDrawsItsRowsAndTheConsoleFlipsViews)
{
    Platform::StandInTrace::Enable();
    OpenGameView();
    m_pView->CreateUIRoots();
    ASSERT_EQ(m_pView->GetRenderViewSelection(), App::GameViewState::kStrategicView);
    ASSERT_TRUE(StrategicView_GetState().IsLoaded());
    RevealMap();

    EXPECT_GT(TerrainRowSets(), 0u);
    Console("worldview");
    EXPECT_EQ(m_pView->GetRenderViewSelection(), App::GameViewState::kWorldView);
    EXPECT_EQ(TerrainRowSets(), 0u) << "the 3D view is drawn instead";
    Console("worldview");
    EXPECT_EQ(m_pView->GetRenderViewSelection(), App::GameViewState::kStrategicView);
    EXPECT_GT(TerrainRowSets(), 0u);

    // The game's end releases the map: nothing of it is drawn any more.
    m_pView->Shutdown();
    EXPECT_FALSE(StrategicView_GetState().IsLoaded());
    for (const std::string& line : Platform::StandInTrace::Take())
        EXPECT_NE(line.rfind("StrategicView", 0), 0u) << line;
}

namespace
{
// Over a started renderer whose command nodes no earlier case has used up.
class StrategicViewMinimapInGameTest : public StrategicViewInGameTest
{
};
AUREVANT_OWN_PROCESS_SUITE(StrategicViewMinimapInGameTest);
} // namespace

// The minimap's picture of the map is the flat map drawn into the minimap's own target: on
// the first frame the picture is cleared and the revealed rows are drawn into it.
TEST_F(StrategicViewMinimapInGameTest, TheMinimapsPictureDrawsTheRevealedRowsIntoItsOwnTarget)
{
    // The view's builders are the run's: made afresh here, over the started renderer. The
    // fog's vertex format, of which the minimap's map context is made, comes with the shader
    // package in a run.
    StrategicView_Shutdown();
    WorldViewTestRenderer renderer;
    renderer.Start();
    if (Graphics::GetVertexFormatStride(kFOWBackgroundVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kFOWBackgroundVertexFormat, sizeof(FOWBackgroundVertex));
    OpenGameView();
    m_pView->CreateUIRoots();
    ASSERT_EQ(m_pView->GetRenderViewSelection(), App::GameViewState::kStrategicView);
    ASSERT_TRUE(Minimap_GetStats().hasMapPicture);
    RevealMap();
    EXPECT_EQ(ClearedTerrainRowTargets().size(), 1u) << "the minimap's picture holds the rows";
    EXPECT_EQ(Minimap_GetStats().mapRenders, 1u);

    // Without the minimap nothing is cleared and drawn over.
    Console("toggle minimap");
    EXPECT_TRUE(ClearedTerrainRowTargets().empty());
    m_pView->Shutdown();
    m_pView.reset();
    StrategicView_ReleaseGame();
    Minimap_Shutdown();
    renderer.Stop();
}

// The game's map as the strategic view's load walks it: neighbours by gameplay direction on
// odd rows shifted half a hex east, y growing north, wrapping in x only when the map does.
TEST(StrategicViewMapOfGame, NeighboursFollowTheOffsetRowsAndTheWrap)
{
    const struct
    {
        int32_t x, y, direction;
        bool wraps;
        bool found;
        int32_t nx, ny;
    } cases[] = {
        {3, 2, 0, true, true, 3, 3},                                 // even row: north-east keeps the column
        {3, 3, 0, true, true, 4, 4},                                 // odd row: north-east moves east
        {3, 2, 5, true, true, 2, 3},                                 // even row: north-west moves west
        {3, 3, 5, true, true, 3, 4},                                 // odd row: north-west keeps the column
        {3, 3, 2, true, true, 4, 2},                                 // south-east
        {3, 2, 3, true, true, 2, 1},                                 // south-west
        {9, 2, 1, true, true, 0, 2},                                 // east across the seam
        {0, 2, 4, true, true, 9, 2},                                 // west across the seam
        {9, 2, 1, false, false, 0, 0},                               // a map that does not wrap ends there
        {0, 2, 3, false, false, 0, 0}, {4, 5, 0, true, false, 0, 0}, // past the top row
        {4, 0, 2, true, false, 0, 0},                                // past the bottom row
        {4, 2, 6, true, false, 0, 0},                                // not a direction
        {4, 2, -1, true, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int32_t nx = 0, ny = 0;
        const bool found = App::StrategicViewMapOfGame::Neighbour(10, 6, c.wraps, c.x, c.y, c.direction, nx, ny);
        EXPECT_EQ(found, c.found) << c.x << "," << c.y << " dir " << c.direction;
        if (found && c.found)
        {
            EXPECT_EQ(nx, c.nx) << c.x << "," << c.y << " dir " << c.direction;
            EXPECT_EQ(ny, c.ny) << c.x << "," << c.y << " dir " << c.direction;
        }
    }
    App::StrategicViewMapOfGame& map = App::StrategicViewMapOfGame::Get();
    map.BeginMap(10, 6, true);
    EXPECT_EQ(map.AdjacentPlotIndex(2 * 10 + 9, 1), 2 * 10 + 0);
    EXPECT_EQ(map.AdjacentPlotIndex(-1, 1), -1);
    EXPECT_EQ(map.AdjacentPlotIndex(60, 1), -1) << "past the last plot";
    map.EndMap();
    EXPECT_EQ(map.AdjacentPlotIndex(0, 1), -1) << "no map";
}

namespace
{
// A plot whose feature covers the plots it is given, answering `count` for them.
class FeaturePlotsOfTest final : public GameCore::IPlot
{
public:
    void* Query(const GameCore::InterfaceId&) override { return nullptr; }
    void Release() override {}
    int32_t GetFeaturePlots(uint16_t* out, int32_t capacity) override
    {
        for (int32_t i = 0; i < int32_t(plots.size()) && i < capacity; ++i)
            out[i] = plots[size_t(i)];
        return count;
    }
    std::vector<uint16_t> plots;
    int32_t count = 0;
};
} // namespace

// The feature's plots as the load's feature shapes read them: what the library wrote, within
// the room it was given and the map's plots.
TEST(StrategicViewMapOfGame, FeaturePlotsAreTheLibrarysWithinTheRoomAndTheMap)
{
    constexpr int32_t kRoom = App::StrategicViewMapOfGame::kMaxFeaturePlots;
    std::vector<uint16_t> many(kRoom + 10);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint16_t(i);
    const struct
    {
        const char* name;
        std::vector<uint16_t> plots;
        int32_t count;
        std::vector<uint16_t> read;
    } cases[] = {
        {"none", {}, 0, {}},
        {"two plots", {13, 23}, 2, {13, 23}},
        {"a count below what was written", {13, 23}, 1, {13}},
        {"a negative count", {13}, -5, {}},
        {"an index past the map's 60 plots", {13, 60, 59}, 3, {13, 59}},
        {"more than the room", many, int32_t(many.size()), std::vector<uint16_t>(many.begin(), many.begin() + 60)},
    };
    for (const auto& c : cases)
    {
        FeaturePlotsOfTest plot;
        plot.plots = c.plots;
        plot.count = c.count;
        std::vector<uint16_t> read{7, 7, 7};
        App::StrategicViewMapOfGame::ReadFeaturePlots(plot, 10, 6, read);
        EXPECT_EQ(read, c.read) << c.name;
    }
}

using StrategicViewSampleFeatureTest = GameCoreTest::SampleMessagesFixture;

// The library's three edges of a plot are its east, south-east and south-west ones, as the 3D
// view reads them: the sample's cliffs lie between its sea and its land (and on the east edge of
// every fifth column), its rivers along the south-east edges of every seventh row
// (Sdk/GameCore/Sample/SampleMap.h).
TEST_F(StrategicViewSampleFeatureTest, TheLoadReadsCliffsAndRiversOnTheEdgesTheLibraryNames)
{
    ASSERT_TRUE(BeginSampleGame());
    int32_t width = 0, height = 0;
    GameCore::GetMapSize(width, height);
    ASSERT_GT(width, 0);
    App::StrategicViewMapOfGame& map = App::StrategicViewMapOfGame::Get();
    map.BeginMap(width, height, GameCore::IsMapWrapX());
    constexpr int32_t kEast = 1, kSouthEast = 2, kNorthWest = 5;
    const auto water = [](const StrategicView::StrategicViewMapPlot& plot) {
        return plot.terrainType == 15 || plot.terrainType == 16; // the catalogue's coast and ocean
    };
    uint32_t shores = 0, rivers = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            StrategicView::StrategicViewMapPlot plot;
            ASSERT_TRUE(map.GetPlot(x, y, plot)) << x << ", " << y;
            for (int32_t d = 0; d < 6; ++d)
            {
                int32_t nx = 0, ny = 0;
                StrategicView::StrategicViewMapPlot neighbour;
                if ((plot.cliffDirections >> d & 1u) == 0 ||
                    !App::StrategicViewMapOfGame::Neighbour(width, height, GameCore::IsMapWrapX(), x, y, d, nx, ny) ||
                    !map.GetPlot(nx, ny, neighbour))
                    continue;
                const bool shore = water(plot) != water(neighbour);
                shores += shore;
                EXPECT_TRUE(shore || d == kEast) << "a cliff of " << x << ", " << y << " toward " << d;
            }
            if (!water(plot) && y % 7 == 3)
            {
                ++rivers;
                EXPECT_NE(plot.riverDirections >> kSouthEast & 1u, 0u) << "the river of " << x << ", " << y;
            }
            EXPECT_EQ(plot.riverDirections & ~((1u << kSouthEast) | (1u << kNorthWest)), 0u)
                << "rivers of " << x << ", " << y << " on other edges";
        }
    map.EndMap();
    EXPECT_GT(shores, 0u);
    EXPECT_GT(rivers, 0u);
}

// The sample's jungles pair up across the rows 2k and 2k + 1: the load reads one feature of two
// plots at each of them, and one plot of its own at every other feature.
TEST_F(StrategicViewSampleFeatureTest, TheLoadReadsEachFeaturesPlotsFromTheLibrary)
{
    ASSERT_TRUE(BeginSampleGame());
    int32_t width = 0, height = 0;
    GameCore::GetMapSize(width, height);
    ASSERT_GT(width, 0);
    App::StrategicViewMapOfGame& map = App::StrategicViewMapOfGame::Get();
    map.BeginMap(width, height, GameCore::IsMapWrapX());
    constexpr int32_t kJungle = 1;
    uint32_t pairs = 0, single = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            StrategicView::StrategicViewMapPlot plot;
            if (!map.GetPlot(x, y, plot) || plot.featureType < 0)
            {
                EXPECT_TRUE(plot.featurePlots.empty()) << x << ", " << y;
                continue;
            }
            const uint16_t own = uint16_t(y * width + x);
            StrategicView::StrategicViewMapPlot partner;
            const bool paired = plot.featureType == kJungle && (y ^ 1) < height && map.GetPlot(x, y ^ 1, partner) &&
                                partner.featureType == kJungle;
            if (!paired)
            {
                EXPECT_EQ(plot.featurePlots, std::vector<uint16_t>{own}) << x << ", " << y;
                ++single;
                continue;
            }
            const uint16_t other = uint16_t((y ^ 1) * width + x);
            EXPECT_EQ(plot.featurePlots, (std::vector<uint16_t>{std::min(own, other), std::max(own, other)}))
                << x << ", " << y;
            ++pairs;
        }
    map.EndMap();
    EXPECT_GT(pairs, 0u);
    EXPECT_GT(single, 0u);
}
