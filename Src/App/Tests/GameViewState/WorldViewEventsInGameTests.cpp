// The world view hears the sample library's posts in a game: plots revealed over a few
// frames, the local player changed, and a second game subscribes each handler once.
#include "../GameCoreSupport/SampleGameFixture.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Simulation/SimUnitSystem.h"
#include "AppHost/Config.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Tests/WonderMovieArtFixture.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewEvents.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class WorldViewInGameTest : public GameCoreTest::GameViewFixture
{
protected:
    void SetUp() override
    {
        GameCoreTest::GameViewFixture::SetUp();
        PlayMessages(FixturePath("world_view_reveal_messages.txt"));
        LoadUserOptions();
    }

    static std::vector<std::string> Lines(const std::vector<std::string>& trace, const char* prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& line : trace)
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        return kept;
    }
};
} // namespace

TEST_F(WorldViewInGameTest, RevealedPlotsAndTheLocalPlayerReachTheWorldViewsSystems)
{
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    Platform::StandInTrace::Enable();
    OpenGameView();
    ASSERT_TRUE(WorldView_IsCreated());
    EXPECT_EQ(WorldView_GetSubscribedEventListeners(), WorldView_GetEventListenerCount());
    Platform::StandInTrace::Take();

    // Wonder movies on the plots the game reveals (the fixture wonder over recording ports).
    WorldViewInternal::WorldViewWonderMovies& movies = WorldViewInternal::GetWorldViewState().wonderMovies;
    WonderMovieArtFixture::Wonders wonders;
    ASSERT_TRUE(wonders.Install(movies, {"W"}));
    auto key = [](int32_t x, int32_t y) {
        return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(y) << 32);
    };
    const int32_t plots[4][2] = {{2, 2}, {5, 2}, {4, 2}, {1, 1}};
    for (const auto& plot : plots)
        movies.system.AddWonder(0, 1, key(plot[0], plot[1]), Platform::HashString("W"), false);
    ASSERT_EQ(movies.system.GetMovieCount(), 4u);

    for (int frame = 0; frame < 4; ++frame)
        PlayFrame();
    const std::vector<std::string> trace = Platform::StandInTrace::Take();
    EXPECT_TRUE(Lines(trace, "WonderMovieSystem").empty()) << "the wonder movies are no stand-in";
    // Three plots revealed, hidden again for the new player; the last reveal (no revealer:
    // half a second, no delay) comes after it.
    for (const auto& plot : plots)
    {
        const WonderMovies::WonderMovie* movie = movies.system.FindMovie(key(plot[0], plot[1]));
        ASSERT_NE(movie, nullptr);
        const bool last = plot[0] == 1;
        EXPECT_EQ(movie->GetDisplayMode(), last ? WonderMovies::kShowModel : WonderMovies::kShowNothing)
            << plot[0] << ", " << plot[1];
        if (last)
        {
            EXPECT_FLOAT_EQ(movie->GetModelFade().duration, 0.5f);
            EXPECT_FLOAT_EQ(movie->GetModelFade().delay, 0.0f);
        }
    }
    EXPECT_TRUE(Lines(trace, "UnitContext").empty()) << "the unit context is no stand-in";
    for (const auto& unit : WorldViewInternal::GetWorldViewState().units.Units())
        EXPECT_FALSE(unit->visible) << "hidden for the new player";
    EXPECT_TRUE(Lines(trace, "LensModels").empty()) << "the lens models are no stand-in";
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    ASSERT_NE(map.GetStates(), nullptr);
    EXPECT_EQ(map.GetStates()[2 + map.GetWidth() * 2] & PlotVisibilityMap::kStateMask, 0)
        << "hidden for the new player";
    EXPECT_EQ(map.GetStates()[1 + map.GetWidth() * 1] & PlotVisibilityMap::kStateMask, 2);

    // A second game: each handler once again.
    m_pView->Shutdown();
    EXPECT_EQ(WorldView_GetSubscribedEventListeners(), 0u);
    m_pView->SetupWorldViewForMap(0, 0, GameCoreSample::kDefaultMapWidth, GameCoreSample::kDefaultMapHeight, true);
    ASSERT_TRUE(WorldView_IsCreated());
    EXPECT_EQ(WorldView_GetSubscribedEventListeners(), WorldView_GetEventListenerCount());
    Platform::StandInTrace::Take();
    GameCoreEvent::LocalPlayerChanged::Data changed;
    Events::Raise<GameCoreEvent::LocalPlayerChanged>(changed);
    for (const auto& unit : WorldViewInternal::GetWorldViewState().units.Units())
        EXPECT_FALSE(unit->visible);
    Platform::StandInTrace::Disable();
}

TEST_F(WorldViewInGameTest, OwnersPostedInTheGameBecomeCultureBorders)
{
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    OpenGameView();
    ASSERT_TRUE(WorldView_IsCreated());
    WorldView_FlushAsyncUpdates(0);
    const CultureBordersOverlay& borders = WorldView_GetCultureBorders();
    ASSERT_EQ(borders.GetWidth(), GameCoreSample::kDefaultMapWidth);
    // A ring of player 5 round (10, 10), whose plots the sample gives to player 0.
    const int32_t ring[6][2] = {{10, 11}, {9, 10}, {10, 9}, {9, 9}, {11, 10}, {9, 11}};
    for (const auto& plot : ring)
    {
        GameCoreEvent::PlotOwnershipChanged::Data record{};
        const int32_t fields[3] = {plot[0], plot[1], 5};
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + 4, fields, sizeof fields);
        Events::Raise<GameCoreEvent::PlotOwnershipChanged>(record);
    }
    EXPECT_TRUE(borders.IsRebuildRequested());
    for (int frame = 0; frame < 3; ++frame)
        PlayFrame();
    // The flush builds what is still requested and leaves nothing in flight.
    WorldView_FlushAsyncUpdates(0);
    EXPECT_FALSE(borders.IsBuilding());
    EXPECT_FALSE(borders.IsRebuildRequested());
    auto cell = [&](int32_t x, int32_t y) {
        return borders.GetCells()[static_cast<size_t>(x + y * borders.GetWidth())];
    };
    const uint16_t ringChain = cell(10, 11).lineChunk;
    ASSERT_NE(ringChain, Borders::kNone);
    for (const auto& plot : ring)
    {
        EXPECT_EQ(cell(plot[0], plot[1]).owner, 5u);
        EXPECT_EQ(cell(plot[0], plot[1]).lineChunk, ringChain);
    }
    EXPECT_NE(cell(10, 10).lineChunk, ringChain);
}

// The headless run's game lays a road of two plots beside its units, and a road between its two
// cities with a railway plot meeting it: the sample library's route posts reach the world view's
// route system with the types the game laid, a district only on the cities' centres (so the
// road runs through the other plots), and no stand-in hears them. The build makes paths and
// lays their surface on the terrain.
TEST_F(WorldViewInGameTest, TheHeadlessRunsRoadReachesTheRouteSystem)
{
    PlayMessages(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt");
    ASSERT_NE(LoadSample(), nullptr);
    GameCoreController::Get()->BeginGame();
    Platform::StandInTrace::Enable();
    OpenGameView();
    ASSERT_TRUE(WorldView_IsCreated());
    const int32_t worldView = 0;
    m_pView->OnSetWorldRenderView(&worldView);
    WorldView::RouteSystem& routes = WorldViewInternal::GetWorldViewState().routes.System();
    WorldView::RouteBuildCounts most;
    for (int frame = 0; frame < 12; ++frame)
    {
        PlayFrame();
        App::GameViewFrameInfo info{};
        info.frameTime = 0.1f;
        m_pView->Tick(info);
        EventSystem_Serial::Publish();
        most.paths = std::max(most.paths, routes.LastApplied().paths);
        most.decals = std::max(most.decals, routes.LastApplied().decals);
    }
    const std::vector<std::string> trace = Platform::StandInTrace::Take();
    Platform::StandInTrace::Disable();
    EXPECT_TRUE(Lines(trace, "RouteSystem").empty()) << Lines(trace, "RouteSystem").front();
    EXPECT_EQ(routes.PlotCount(), 7u);
    const struct
    {
        int32_t x, y, type;
        bool district;
    } laid[] = {{40, 24, 0, false}, {41, 24, 0, false}, {40, 26, 0, true}, {41, 26, 0, false},
                {42, 26, 0, false}, {43, 26, 0, true},  {42, 27, 1, false}};
    for (const auto& plot : laid)
    {
        const uint64_t key =
            static_cast<uint64_t>(static_cast<uint32_t>(plot.x)) | (static_cast<uint64_t>(plot.y) << 32);
        const WorldView::RoutePlot* road = routes.FindPlot(key);
        ASSERT_NE(road, nullptr) << plot.x << ", " << plot.y;
        EXPECT_EQ(road->wantedRouteType, plot.type) << plot.x << ", " << plot.y;
        EXPECT_EQ((road->wantedFlags & WorldView::RoutePlot::kDistrict) != 0, plot.district)
            << plot.x << ", " << plot.y;
        EXPECT_EQ(road->wantedFlags & (WorldView::RoutePlot::kPillaged | WorldView::RoutePlot::kBridge), 0)
            << plot.x << ", " << plot.y;
    }
    EXPECT_GT(most.paths, 0u);
    EXPECT_GT(most.decals, 0u) << "the surface is in the terrain's decal list";
    const TerrainDecalStoreList& stores = WorldViewInternal::GetWorldViewState().terrain.GetDecalStores();
    uint32_t listed = 0;
    for (uint32_t i = 0; i < stores.GetCount(); ++i)
        listed += stores.GetStores()[i] == &routes.ProceduralDecals().Set();
    EXPECT_EQ(listed, 1u);
}

namespace
{
// The headless run's game has one combat to show, a melee of its unit 0:1:1 against 1:1:0: in
// the 3D view the scene announces it with both ids, and (the defender not on the map) ends at
// the game view's next tick. One begin, then one end; no stand-in hears it. These games build
// no camera view, so no plot is in view: the fight is seen only by the player it involves.
std::vector<std::pair<uint32_t, SerialEvent::CombatVisData>> g_Combats;

void OnCombatVisBegin(const void* payload)
{
    g_Combats.emplace_back(45u, *static_cast<const SerialEvent::CombatVisData*>(payload));
}

void OnCombatVisEnd(const void* payload)
{
    g_Combats.emplace_back(46u, *static_cast<const SerialEvent::CombatVisData*>(payload));
}

class WorldViewCombatInGameTest : public WorldViewInGameTest
{
protected:
    // Plays the headless run's game with the given local observer (as AUREVANT_SAMPLE_OBSERVER)
    // and keeps the combat posts it heard in g_Combats.
    void PlayTheHeadlessCombat(int observer)
    {
        PlayMessages(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt");
        WatchAs(observer);
        ASSERT_NE(LoadSample(), nullptr);
        GameCoreController::Get()->BeginGame();
        Platform::StandInTrace::Enable();
        // What earlier games left in the queue is theirs.
        EventSystem_Serial::Discard();
        g_Combats.clear();
        Events::Subscribe<SerialEvent::CombatVisBegin>(Events::ListenerDelegate(&OnCombatVisBegin));
        Events::Subscribe<SerialEvent::CombatVisEnd>(Events::ListenerDelegate(&OnCombatVisEnd));
        OpenGameView();
        ASSERT_TRUE(WorldView_IsCreated());
        const int32_t worldView = 0;
        m_pView->OnSetWorldRenderView(&worldView);
        // The scene waits a few frames for the units it revealed to be drawn, and the combat's
        // record waits behind the move-complete record of its attacker, which the unit's path
        // holds until the unit has walked the road: the frames run until the scene has ended,
        // and a few more in which nothing else may come.
        int after = -1;
        for (int frame = 0; frame < 200 && after < 4; ++frame)
        {
            if (after >= 0 || g_Combats.size() >= 2)
                ++after;
            PlayFrame();
            App::GameViewFrameInfo info{};
            info.frameTime = 0.1f;
            m_pView->Tick(info);
            EventSystem_Serial::Publish();
        }
        const std::vector<std::string> trace = Platform::StandInTrace::Take();
        Platform::StandInTrace::Disable();
        Events::Unsubscribe<SerialEvent::CombatVisBegin>(Events::ListenerDelegate(&OnCombatVisBegin));
        Events::Unsubscribe<SerialEvent::CombatVisEnd>(Events::ListenerDelegate(&OnCombatVisEnd));
        EXPECT_TRUE(Lines(trace, "CombatVis").empty()) << Lines(trace, "CombatVis").front();
        ASSERT_EQ(g_Combats.size(), 2u);
        EXPECT_EQ(g_Combats[0].first, 45u);
        EXPECT_EQ(g_Combats[1].first, 46u);
    }
};
} // namespace

// As in the headless run, player 0 watches: its own unit's fight is seen wherever the camera looks.
TEST_F(WorldViewCombatInGameTest, TheHeadlessRunsCombatIsAnnouncedOnceInThe3DView)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheHeadlessCombat(0));
    for (const auto& [type, combat] : g_Combats)
    {
        EXPECT_EQ(combat.m_aCombatants[0], (GameCoreObjectRef{0, 1, 1})) << type;
        EXPECT_EQ(combat.m_aCombatants[1], (GameCoreObjectRef{1, 1, 0})) << type;
        EXPECT_EQ(combat.m_iX, 42) << type;
        EXPECT_EQ(combat.m_iY, 25) << type;
    }
    // The messages' combat is a ranged attack.
    EXPECT_EQ(static_cast<uint32_t>(g_Combats[0].second.m_iCombatType), 0x2EC4CE4Du);
}

// Nobody watching and nothing in view: the fight is not shown, only the pair that names no scene.
TEST_F(WorldViewCombatInGameTest, AnUnseenCombatPostsOnlyThePairWithoutAScene)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheHeadlessCombat(-1));
    const GameCoreObjectRef none{-1, 0, -1};
    for (const auto& [type, combat] : g_Combats)
    {
        EXPECT_EQ(combat.m_aCombatants[0], none) << type;
        EXPECT_EQ(combat.m_aCombatants[1], none) << type;
        EXPECT_EQ(combat.m_iX, -9999) << type;
        EXPECT_EQ(combat.m_iY, -9999) << type;
    }
}
