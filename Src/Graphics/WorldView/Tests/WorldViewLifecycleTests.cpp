// The world view's life cycle against the trace of its systems: the order of each entry point's
// calls, the disabled world view, the overlays' reads during a load, the culture variant table,
// national-park fences and the refused creations.
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/FencingSystem.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Landmarks/WallCurve.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Terrain/Terrain_Cell.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using Lines = std::vector<std::string>;

// For tests that create the world several times over for what the creation reads from the
// host: their terrain's cell meshes are no part of that (and most of each build under the
// sanitizers), so the builds make the heights alone.
struct TerrainHeightsOnly
{
    TerrainHeightsOnly() { TerrainBuildTest::SetCellMeshes(false); }
    ~TerrainHeightsOnly() { TerrainBuildTest::SetCellMeshes(true); }
};

size_t CountOf(const Lines& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

const Lines kLoadOrder = {
    "FOWContext Release",
    "FOWContext Load",
};

const Lines kCreateOrder = {"FOWContext Create"};

const Lines kShutdownOrder = {"FOWContext Shutdown"};

const Lines kUnloadOrder = {
    "FOWContext Release",
};

// Holds a load at its first question to the host (the render size, asked after the view's
// flags are set and before its systems load) until the test lets it go on.
class LoadPausingWorldViewHost final : public FakeWorldViewHost
{
public:
    void GetRenderSize(int32_t& width, int32_t& height) const override
    {
        FakeWorldViewHost::GetRenderSize(width, height);
        std::unique_lock lock(m_Mutex);
        m_bReached = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_bGoOn; });
    }
    void WaitUntilReached()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_bReached; });
    }
    void GoOn()
    {
        std::lock_guard lock(m_Mutex);
        m_bGoOn = true;
        m_Changed.notify_all();
    }

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    mutable bool m_bReached = false;
    bool m_bGoOn = false;
};
} // namespace

// The "Clutter" consumer and its context through a game: the load registers the consumer's
// models and links the context (not yet made) at the options' detail, the creation makes it
// over the map, the shut-down takes it down and the unload releases the consumer, which
// unlinks the context.
TEST_F(WorldViewCoreTest, TheClutterConsumerLoadsLinksCreatesAndReleasesInOrder)
{
    m_Settings.clutterDetailLevel = 1;
    Load();
    const ClutterSystem& clutter = State().clutter.System();
    EXPECT_TRUE(State().clutter.Definitions().IsModelLibraryRegistered());
    EXPECT_EQ(clutter.GetServices().definitions, &State().clutter.Definitions());
    EXPECT_EQ(clutter.GetServices().changes, &State().plotChangeMask);
    EXPECT_EQ(clutter.GetDetail(), 1);
    EXPECT_FALSE(clutter.IsCreated());

    ASSERT_TRUE(WorldView_Create(MakeCreateInfo()));
    EXPECT_TRUE(clutter.IsCreated());
    EXPECT_EQ(clutter.GetWidth(), 8);
    EXPECT_EQ(clutter.GetHeight(), 6);
    EXPECT_EQ(clutter.GetServices().models, &State().worldVis) << "linked for the game";

    WorldView_Shutdown();
    EXPECT_FALSE(clutter.IsCreated());
    EXPECT_EQ(clutter.GetServices().definitions, &State().clutter.Definitions()) << "linked until the unload";

    WorldView_Unload();
    EXPECT_FALSE(State().clutter.Definitions().IsModelLibraryRegistered());
    const ClutterServices& released = clutter.GetServices();
    EXPECT_EQ(released.definitions, nullptr);
    EXPECT_EQ(released.models, nullptr);
    EXPECT_EQ(released.fogMeshes, nullptr);
    EXPECT_EQ(released.blockers, nullptr);
    EXPECT_EQ(released.changes, nullptr);
}

TEST_F(WorldViewCoreTest, EachEntryPointDrivesItsSystemsInOrder)
{
    Load();
    EXPECT_EQ(Take(), kLoadOrder);
    EXPECT_TRUE(WorldView_IsLoaded());
    // The "Clutter" consumer's definitions are linked to the clutter with the world's vis
    // systems, the blockers and the plot change mask.
    const ClutterServices& clutter = State().clutter.System().GetServices();
    EXPECT_EQ(clutter.definitions, &State().clutter.Definitions());
    EXPECT_EQ(clutter.models, &State().worldVis);
    EXPECT_EQ(clutter.fogMeshes, &State().fowMeshVis);
    EXPECT_EQ(clutter.blockers, &State().blockers);
    EXPECT_EQ(clutter.changes, &State().plotChangeMask);
    EXPECT_EQ(State().sky, &Sky::Get());
    // The previewer draws with the world view's effect system and unit context.
    EXPECT_EQ(Graphics::UnitPreview_GetSetup().effectSystem, &WorldView_GetVisualEffectSystem());
    EXPECT_EQ(Graphics::UnitPreview_GetSetup().unitContext, &State().units);
    // The two model vis systems: the world's builds on the job threads with room for 7000
    // bones, the effects' on the calling thread; both call the effect system's operations.
    ASSERT_TRUE(State().worldVis.IsInitialized());
    ASSERT_TRUE(State().effectVis.IsInitialized());
    EXPECT_EQ(State().worldVis.GetSlotCount(), Graphics::ModelVisSystem::DefaultDesc().values[3]);
    EXPECT_EQ(State().effectVis.GetSlotCount(), 1u);
    EXPECT_EQ(State().worldVis.GetOwner(), &WorldView_GetVisualEffectSystem());
    EXPECT_EQ(State().effectVis.GetOwner(), &WorldView_GetVisualEffectSystem());
    EXPECT_TRUE(State().pathOverlay.IsLoaded());
    EXPECT_EQ(State().overlayList.Get(3), &State().pathOverlay) << "bit 3, movement";

    ASSERT_TRUE(WorldView_Create(MakeCreateInfo()));
    EXPECT_TRUE(State().pathOverlay.IsCreated());
    EXPECT_EQ(Take(), kCreateOrder);
    // The plots' landmark records, the feature grid's flags and the water plot map span the
    // map; the description and the plots it was made of are gone once the world is built.
    EXPECT_NE(State().plotLandmarks.At(7, 5), nullptr);
    EXPECT_EQ(State().featureGridFlags.words.size(), 48u);
    EXPECT_EQ(State().terrainDescription.Width(), 0);
    EXPECT_TRUE(State().describedPlots.empty());
    EXPECT_EQ(State().splineClutterRuns, 0);
    EXPECT_EQ(State().effects.GetSettings().maxEmitters, 512u) << "the low effect detail's limits";
    EXPECT_EQ(State().effects.GetOwner(), &State().effectArt);
    EXPECT_TRUE(WorldView_IsCreated());
    // Scripted objects stand on the world's grid and draw through the world's vis systems.
    GenericObjectSystem& objects = WorldView_GetGenericObjectSystem();
    const uint64_t placed = objects.CreateInstanceAtPlot(0, 3, 2);
    GenericObject object;
    ASSERT_TRUE(objects.FindInstance(placed, object));
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(MakeCreateInfo().grid, 3, 2);
    EXPECT_EQ(object.position[0], centre.x);
    EXPECT_EQ(object.position[1], centre.y);
    // The plot registry spans the map and merges the world view's change buffer.
    EXPECT_EQ(State().plotGrid.GetWidth(), 8);
    EXPECT_EQ(State().plotGrid.GetHeight(), 6);
    EXPECT_EQ(State().plotGrid.GetChangeBufferCount(), 1u);
    EXPECT_EQ(State().plotChangeBuffer.GetWidth(), 8);
    // The blockers added during creation are committed once.
    EXPECT_EQ(State().blockers.GetUpdateCount(), 1u);
    EXPECT_GE(State().blockers.GetBins().GetBinCount(), 1u);
    // One river or coastline strip for each such line of four points or more (the map does not wrap).
    const Engine::SplineSet lines(&State().terrain.GetFeatureLines());
    size_t strips = 0;
    for (int32_t i = 0; i < lines.GetCount(); ++i)
        strips += (lines.GetKind(i) == 1 || lines.GetKind(i) == 2) && lines.GetPointCount(i) >= 4 ? 1 : 0;
    EXPECT_EQ(State().featurelineBlockers.GetBlockers().size(), strips);
    // Every plot has its outline.
    ASSERT_EQ(State().featureGrid.GetWidth(), 8);
    ASSERT_EQ(State().featureGrid.GetHeight(), 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_GE(State().featureGrid.GetOutline(State().featureGrid.GetCell(x, y)).count, 6u) << x << "," << y;

    const uint32_t flushes = State().asyncUpdates.GetFlushCount();
    WorldView_FlushAsyncUpdates(0);
    EXPECT_EQ(State().asyncUpdates.GetFlushCount(), flushes + 1);

    WorldView_Shutdown();
    EXPECT_EQ(Take(), kShutdownOrder);
    EXPECT_EQ(State().asyncUpdates.GetFlushCount(), flushes + 2) << "the shut-down flushes first";
    EXPECT_FALSE(WorldView_IsCreated());
    EXPECT_FALSE(State().pathOverlay.IsCreated());
    EXPECT_EQ(State().plotGrid.GetWidth(), 0);
    EXPECT_EQ(State().plotGrid.GetChangeBufferCount(), 0u);
    EXPECT_EQ(State().plotChangeBuffer.GetWidth(), 0);
    EXPECT_EQ(State().blockers.GetBins().GetBinCount(), 0u) << "shut down";
    EXPECT_TRUE(State().worldVis.IsInitialized()) << "the game's vises go, the system stays";
    EXPECT_EQ(State().worldVis.GetVisCount(), 0u);
    EXPECT_EQ(objects.GetInstanceCount(), 0u) << "the game's objects go with it";

    WorldView_Unload();
    EXPECT_EQ(Take(), kUnloadOrder);
    EXPECT_FALSE(WorldView_IsLoaded());
    EXPECT_FALSE(State().pathOverlay.IsLoaded());
    EXPECT_EQ(State().sky, nullptr);
    EXPECT_FALSE(State().worldVis.IsInitialized());
    EXPECT_FALSE(State().effectVis.IsInitialized());
}

TEST_F(WorldViewCoreTest, BorderOverlaysGetTheirColoursStylesAndPlayerStyles)
{
    WorldViewCreateInfo info = MakeCreateInfo();
    const std::vector<float> named = {0.1f, 0.2f, 0.3f, 1.0f, 0.4f, 0.5f, 0.6f, 1.0f};
    info.colors = named.data();
    info.colorCount = 2;
    LoadAndCreate(info);
    const WorldViewInternal::WorldViewState& state = State();
    // The first religion border colours by player, the continents and governments by the
    // game's named colours, which the world view keeps its own copy of.
    ASSERT_EQ(state.namedColors, named);
    EXPECT_EQ(state.createInfo.colors, state.namedColors.data());
    auto primaryOf = [](const CultureBordersOverlay& overlay, uint32_t owner) {
        float primary[4], secondary[4], fill[4];
        overlay.GetOwnerColours(owner, primary, secondary, fill);
        return std::vector<float>(primary, primary + 4);
    };
    const float* player1 = state.createInfo.primaryColors[1];
    EXPECT_EQ(primaryOf(state.religionBorder1, 1), std::vector<float>(player1, player1 + 4));
    EXPECT_EQ(primaryOf(state.oneTurnBorder, 1), std::vector<float>(player1, player1 + 4));
    for (const CultureBordersOverlay* overlay : {static_cast<const CultureBordersOverlay*>(&state.continentBorder),
                                                 static_cast<const CultureBordersOverlay*>(&state.religionBorder3)})
    {
        EXPECT_EQ(primaryOf(*overlay, 1), std::vector<float>(named.begin() + 4, named.end()));
        // Past the two named colours: none, drawn white.
        EXPECT_EQ(primaryOf(*overlay, 2), std::vector<float>(4, 1.0f));
    }
    // Fills for the colourings, lines for the rest; every border overlay covers the map.
    EXPECT_FALSE(state.cultureBorders.IsFillShown());
    EXPECT_FALSE(state.oneTurnBorder.IsFillShown());
    EXPECT_TRUE(state.continentBorder.IsFillShown());
    EXPECT_TRUE(state.religionBorder3.IsFillShown());
    for (CultureBordersOverlay* overlay : WorldViewInternal::BorderOverlays(State()))
    {
        EXPECT_TRUE(overlay->IsCreated()) << overlay->GetName();
        EXPECT_EQ(overlay->GetWidth(), state.createInfo.mapWidth) << overlay->GetName();
    }
}

TEST_F(WorldViewCoreTest, ArtConsumersAndListenersRegisterInOrder)
{
    Load();
    ASSERT_TRUE(ArtDefManager::Setup(nullptr));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    const Lines consumers = {"Units",
                             "Clutter",
                             "Landmarks",
                             "Farms",
                             "WonderMovie",
                             "Terrain",
                             "Water",
                             "Wave",
                             "GameLighting",
                             "Overlay",
                             "UILensAsset",
                             "VFX",
                             "WorldViewRoutes",
                             "IndirectGrid",
                             "DynamicGeometry",
                             "RangeArrows",
                             "AOSystem",
                             "GenericObject",
                             "WorldView_Translate",
                             "UIPreview"};
    Lines registered;
    for (uint32_t i = 0; i < manager.GetConsumerCount(); ++i)
        registered.push_back(manager.GetConsumerName(i));
    EXPECT_EQ(registered, consumers);
    const std::pair<const char*, const char*> pairs[] = {{"Units", "UnitContext"},
                                                         {"Clutter", "ClutterSystem"},
                                                         {"Landmarks", "LandmarkSystem"},
                                                         {"Farms", "FarmSystem"},
                                                         {"WonderMovie", "WonderMovieSystem"},
                                                         {"Terrain", "TerrainContext"},
                                                         {"Terrain", "NaturalWonderContext"},
                                                         {"Water", "WaterContext"},
                                                         {"Terrain", "WaterContext"},
                                                         {"VFX", "VisualEffectArtConsumer"},
                                                         {"IndirectGrid", "IndirectGridSystem"},
                                                         {"DynamicGeometry", "DynamicSystem"},
                                                         {"FOW", "WorldViewFog"},
                                                         {"WorldViewRoutes", "RouteSystem"},
                                                         {"Landmarks", "RouteSystem"}};
    // Each system's own object listens (the terrain context itself among them), each name's
    // systems in order and the generic objects after the first; a pair is kept once.
    WorldViewInternal::WorldViewState& state = State();
    IArtDefListener* generic = &WorldView_GetGenericObjectSystem().ArtListener();
    auto L = [](IArtDefListener* listener) { return listener; };
    const std::map<std::string, IArtDefListener*> objects = {
        {"UnitContext", L(&state.units)},
        {"ClutterSystem", L(&state.clutter.ArtListener())},
        {"LandmarkSystem", L(&state.landmarks)},
        {"FarmSystem", L(&state.farms.ArtListener())},
        {"WonderMovieSystem", L(&state.wonderMovies.listener)},
        {"TerrainContext", L(&state.terrain)},
        {"NaturalWonderContext", L(&state.naturalWonders.ArtListener())},
        {"WaterContext", L(&state.water.ArtListener())},
        {"VisualEffectArtConsumer", L(&state.effectArt)},
        {"IndirectGridSystem", L(&state.indirectGridSystem)},
        {"DynamicSystem", L(&state.dynamicGeometry.ArtListener())},
        {"WorldViewFog", L(&state.fogArt)},
        {"RouteSystem", L(&state.routes.ArtListener())}};
    std::map<std::string, std::vector<IArtDefListener*>> expected;
    for (const auto& [consumer, system] : pairs)
        for (IArtDefListener* listener : {objects.at(system), generic})
            if (std::find(expected[consumer].begin(), expected[consumer].end(), listener) == expected[consumer].end())
                expected[consumer].push_back(listener);
    expected["GenericObject"] = {generic};
    for (const auto& [consumer, listeners] : expected)
    {
        // Other systems (the unit previewer) may listen after the world view's.
        std::vector<IArtDefListener*> got = manager.GetListenersOf(consumer.c_str());
        got.resize(std::min(got.size(), listeners.size()));
        EXPECT_EQ(got, listeners) << consumer;
    }
    ArtDefManager::Shutdown();
}

// The water and wave consumers: passes configure them in a game only, and a configure tells
// the systems listening to that name.
TEST_F(WorldViewCoreTest, StandInConsumersLoadInGameAndTellTheirListeningSystems)
{
    Load();
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    for (const std::string name : {"Water", "Wave"})
    {
        provider.Consumer(name, {name + ".artdef"}, {});
        const std::string path = folder.Write(name + ".artdef", ArtTest::ArtDefDocument(name, ""));
        provider.ArtDefFiles(name + ".artdef", {Platform::Utf8ToUtf16(path)});
    }
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    ArtTest::LogCapture log;
    const char* notified = " Notified all changed consumer listeners.";
    manager.IssueAllLoads();
    manager.WaitForLoads();
    EXPECT_FALSE(log.Has(" Consumer 'Water' configured in "));
    EXPECT_FALSE(log.Has(" Consumer 'Wave' configured in "));

    manager.SetInGame(true);
    manager.IssueAllLoads();
    manager.WaitForLoads();
    EXPECT_EQ(log.Count(" Consumer 'Water' configured in "), 1u);
    EXPECT_EQ(log.Count(" Consumer 'Wave' configured in "), 1u);
    EXPECT_EQ(log.Count(notified), 1u);
    // No system listens to the waves; the water's listen to "Water".
    manager.IssueLoadByConsumer("Wave");
    EXPECT_EQ(log.Count(notified), 1u);
    manager.IssueLoadByConsumer("Water");
    EXPECT_EQ(log.Count(notified), 2u);
    ArtDefManager::Shutdown();
}

// The walls' art is read by the real consumer; a reload sends every wall back to its build.
TEST_F(WorldViewCoreTest, TheDynamicGeometryArtConfiguresTheWallsAndAReloadRebuildsThem)
{
    Load();
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    provider.Consumer("DynamicGeometry", {"DynamicGeometry.artdef"}, {});
    const std::string walls =
        "<Element><m_CollectionName text=\"WallSet\"/><Element><m_ChildCollections><Element>"
        "<m_CollectionName text=\"Era Art Set\"/><Element><m_Name text=\"Default\"/></Element></Element>"
        "</m_ChildCollections><m_Name text=\"Walls\"/><m_Fields><m_Values><Element "
        "class=\"AssetObjects::StringValue\"><m_Value text=\"BUILDING_WALLS\"/><m_ParamName text=\"Gameplay "
        "Name\"/></Element></m_Values></m_Fields></Element></Element>";
    const std::string path = folder.Write("DynamicGeometry.artdef", ArtTest::ArtDefDocument("DynamicGeometry", walls));
    provider.ArtDefFiles("DynamicGeometry.artdef", {Platform::Utf8ToUtf16(path)});
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    manager.IssueAllLoads();
    manager.WaitForLoads();
    WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    EXPECT_EQ(state.dynamicGeometry.ArtConsumer().GetWallSetCount(), 1u);
    EXPECT_TRUE(state.dynamicGeometry.System().IsWallBuilding(Platform::HashString("BUILDING_WALLS")));

    ASSERT_TRUE(WorldView_Create(MakeCreateInfo()));
    const uint64_t plot = MakePlotKey(2, 2);
    ASSERT_TRUE(state.dynamicGeometry.Manager().AddWallPlot(plot, Platform::HashString("BUILDING_WALLS")));
    WorldView::WallCurve curve;
    curve.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    state.dynamicGeometry.Manager().AddWallRun(plot, curve);
    state.dynamicGeometry.System().Update(0, 0.0f);
    EXPECT_EQ(state.dynamicGeometry.System().GetCounts().wallRunQueue, 0u);
    manager.IssueLoadByConsumer("DynamicGeometry");
    manager.WaitForLoads();
    EXPECT_EQ(state.dynamicGeometry.System().GetCounts().wallRunQueue, 1u) << "the reload queued the run again";
    WorldView_Shutdown();
    EXPECT_EQ(state.dynamicGeometry.System().GetCounts().wallRuns, 0u) << "the shutdown freed it";
    ArtDefManager::Shutdown();
}

TEST_F(WorldViewCoreTest, DisabledWorldViewDoesNothingAndAnswersDefaults)
{
    m_Settings.availableViews = 0;
    ASSERT_TRUE(WorldView_Load(0, &m_Settings, m_Systems));
    ASSERT_TRUE(ArtDefManager::Setup(nullptr));
    Platform::StandInTrace::Take();
    WorldView_RegisterArtDefConsumers(*ArtDefManager::Get());
    EXPECT_EQ(ArtDefManager::Get()->GetConsumerCount(), 0u);
    ArtDefManager::Shutdown();
    Platform::StandInTrace::Take();

    EXPECT_TRUE(WorldView_Create(MakeCreateInfo()));
    RenderView view;
    view.frameTime = 0.25f;
    WorldView_Update(0, view);
    EXPECT_FALSE(WorldView_PostLoadUpdate(0, 0.1f));
    WorldView_OnBeginContentHotload(0);
    WorldView_OnEndContentHotload(0);
    WorldView_FlushAsyncUpdates(0);
    GraphicsOptions changed = m_Settings;
    changed.clutterDetailLevel = 3;
    const WorldGrid gate;
    WorldView_UpdateGraphicsOptions(&m_Settings, &changed, &gate);
    WorldView_SetAmbientTimeOfDay(9.0f);
    WorldView_SetAmbientTimeOfDaySpeed(2.0f);
    WorldView_SetAmbientTimeOfDayAnimating(1);
    WorldView_SetupFrameSunShadow(view);
    WorldView_Shutdown();
    WorldView_Unload();
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(WorldView_IsLoaded());
    EXPECT_FALSE(WorldView_IsCreated());

    // Sunset: the sun on the horizon, but a disabled world view answers straight up.
    State().timeOfDay.SetAmbientTime(18.0f);
    State().effects.GetStatsForTests().allocatedVFXs = 5;
    const ZhqVector3 sun = WorldView_GetSunDirection();
    EXPECT_EQ(sun.x, 0.0f);
    EXPECT_EQ(sun.z, 1.0f);
    Graphics::VisualEffectStats stats;
    stats.maxEffects = 3;
    WorldView_GetVFXStats(stats);
    EXPECT_EQ(stats.allocatedVFXs, 0);
    EXPECT_EQ(stats.maxEffects, 0);
    EXPECT_NE(WorldView_GetAmbientTimeOfDay(), 9.0f);
    EXPECT_EQ(view.flags, 0u);
    State().effects.GetStatsForTests() = Graphics::VisualEffectStats{};
}

// The debug overlays read the view every frame on the main thread, also while the
// application's initialisation job loads it: until the job gives the view back they get the
// not-loaded answers and touch nothing else of it (ThreadSanitizer sees any such read race).
TEST_F(WorldViewCoreTest, OverlayReadsDuringALoadGetTheNotLoadedAnswers)
{
    // What a view in the middle of its load may hold: effect counts and a time of day.
    State().effects.GetStatsForTests().allocatedVFXs = 5;
    State().timeOfDay.SetAmbientTime(18.0f);
    LoadPausingWorldViewHost host;
    WorldView_SetHost(&host);
    WorldView_LendToJob();
    std::thread initJob([this] {
        EXPECT_TRUE(WorldView_Load(0, &m_Settings, m_Systems));
        WorldView_GiveBack();
    });
    host.WaitUntilReached();

    Graphics::VisualEffectStats stats;
    stats.maxEffects = 3;
    WorldView_GetVFXStats(stats);
    EXPECT_EQ(stats.allocatedVFXs, 0);
    EXPECT_EQ(stats.maxEffects, 0);
    uint32_t bakes = 7;
    uint32_t copies = 7;
    WorldView_GetTerrainBakeCopyCounts(&bakes, &copies);
    EXPECT_EQ(bakes, 0u);
    EXPECT_EQ(copies, 0u);
    EXPECT_EQ(WorldView_GetRenderedTimeOfDay(), 0.0f);
    WorldView_SetAmbientTimeOfDay(9.0f); // the panel's slider: not taken

    host.GoOn();
    initJob.join();
    WorldView_SetHost(&m_Host);
    ASSERT_TRUE(WorldView_IsLoaded());
    // Given back: the overlays read the loaded view.
    WorldView_GetVFXStats(stats);
    EXPECT_EQ(stats.allocatedVFXs, 5);
    EXPECT_EQ(WorldView_GetRenderedTimeOfDay(), 12.0f) << "the option's time, not the slider's";
    WorldView_SetAmbientTimeOfDay(9.0f);
    EXPECT_EQ(WorldView_GetRenderedTimeOfDay(), 9.0f);
    State().effects.GetStatsForTests() = Graphics::VisualEffectStats{};
}

TEST_F(WorldViewCoreTest, PostLoadUpdateIsTheOrOfThePendingFlags)
{
    LoadAndCreate();
    WorldViewInternal::WorldViewState& state = State();
    // The create's own culture-border build is done first.
    WorldView_FlushAsyncUpdates(0);
    // A border overlay is busy while a build of its own is in flight.
    auto building = [](CultureBordersOverlay& overlay) {
        return [&overlay](bool on) { overlay.GetBuilder()->inFlight.store(on ? 1 : 0); };
    };
    struct Case
    {
        const char* name;
        std::function<void(bool)> pending;
        bool terrainSwitch;
        bool expected;
    };
    const Case cases[] = {
        // The terrain's switch off: its cells' first bakes would keep the update busy.
        {"all settled", nullptr, false, false},
        {"culture borders", building(state.cultureBorders), false, true},
        {"continent border", building(state.continentBorder), false, true},
        {"great people border", building(state.greatPeopleBorder), false, true},
        {"route overlay", [&state](bool on) { state.routeOverlay.GetBuilder()->inFlight.store(on ? 1 : 0); }, false,
         true},
        {"terrain with cells to bake", nullptr, true, state.terrain.IsBuilt()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.pending)
            c.pending(true);
        state.debugSwitches[WorldViewInternal::kSwitchTerrainUpdate] = c.terrainSwitch ? 1 : 0;
        EXPECT_EQ(WorldView_PostLoadUpdate(0, 0.1f), c.expected);
        Take();
        if (c.pending)
            c.pending(false);
    }
    state.debugSwitches[WorldViewInternal::kSwitchTerrainUpdate] = 1;
    WorldView_Shutdown();
    EXPECT_FALSE(WorldView_PostLoadUpdate(0, 0.1f));
}

TEST_F(WorldViewCoreTest, TwoGamesInARowCreateEverySystemOncePerGame)
{
    Load();
    m_Host.eras = {{0, "ERA_ANCIENT"}, {1, "ERA_CLASSICAL"}, {2, "ERA_MEDIEVAL"}};
    RenderView view;
    view.frameTime = 1.0f / 60.0f;
    for (int game = 0; game < 2; ++game)
    {
        SCOPED_TRACE(game);
        Platform::StandInTrace::Take();
        ASSERT_TRUE(WorldView_Create(MakeCreateInfo(10 + game, 7)));
        for (int frame = 0; frame < 20; ++frame)
            WorldView_Update(0, view);
        EXPECT_EQ(State().landmarks.Context().map.width, 10 + game) << "the landmarks took this game's map";
        EXPECT_EQ(State().terrainFlatten.Width(), 10 + game);
        WorldView_Shutdown();
        const Lines lines = Take();
        EXPECT_EQ(State().units.GetMap().width, 0) << "the units gave their plots back";
        EXPECT_EQ(State().landmarks.Context().map.width, 0) << "and gave it back";
        EXPECT_EQ(State().landmarks.GetPoolSizes().cityBlocks, 0u);
        EXPECT_EQ(State().terrainFlatten.Width(), 0);
        // The terrain took this game's map and was given back.
        EXPECT_EQ(State().terrain.GetMapWidth(), 10 + game);
        EXPECT_FALSE(State().terrain.IsBuilt());
        EXPECT_TRUE(State().terrain.GetRenderers().empty());
        EXPECT_EQ(State().plotLandmarks.Width(), 0);
    }
    EXPECT_EQ(WorldView_GetCultureVariantTable().count, 3u);
}

TEST_F(WorldViewCoreTest, CultureVariantTableGrowsByDoublingAndNeverShrinks)
{
    Load();
    struct Case
    {
        std::vector<WorldViewEra> eras;
        uint32_t count;
        uint32_t capacity;
    };
    auto named = [](std::initializer_list<const char*> names) {
        std::vector<WorldViewEra> eras;
        for (const char* name : names)
            eras.push_back({static_cast<int32_t>(eras.size()), name});
        return eras;
    };
    const Case cases[] = {
        {named({"ERA_ANCIENT", "ERA_CLASSICAL", "ERA_MEDIEVAL"}), 3, 3},
        {named({"A", "B", "C", "D", "E"}), 5, 6},
        // The era order need not be the catalogue's; a nameless era keeps its index.
        {{{4, "A"}, {9, ""}}, 2, 6},
        {{}, 0, 6},
        {named({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}), 14, 14},
    };
    const uint32_t* previous = nullptr;
    const TerrainHeightsOnly heightsOnly;
    for (const Case& c : cases)
    {
        m_Host.eras = c.eras;
        ASSERT_TRUE(WorldView_Create(MakeCreateInfo()));
        const CultureVariantTable& table = WorldView_GetCultureVariantTable();
        EXPECT_EQ(table.count, c.count);
        EXPECT_EQ(table.capacity, c.capacity);
        for (uint32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(table.hashes[i], c.eras[i].name.empty() ? static_cast<uint32_t>(c.eras[i].index)
                                                              : Platform::HashString(c.eras[i].name.c_str()));
        // A count of 0 keeps the storage.
        if (c.count == 0)
        {
            EXPECT_EQ(table.hashes, previous);
        }
        previous = table.hashes;
        WorldView_Shutdown();
    }
}

TEST_F(WorldViewCoreTest, NationalParkFencesTakeAParksFirst32Plots)
{
    WorldViewNationalPark park;
    park.owner = 3;
    for (int32_t i = 0; i < 40; ++i)
        park.plotIndices.push_back(i);
    m_Host.parks = {park};
    struct Case
    {
        int32_t visibility;
        uint32_t fencedPlots;
    };
    // Unseen plots get no fence; revealed and visible ones do, the last fence state given being 2.
    const TerrainHeightsOnly heightsOnly;
    for (const Case c : {Case{0, 0}, Case{1, 32}, Case{2, 32}})
    {
        m_Host.plotVisibility = c.visibility;
        LoadAndCreate(MakeCreateInfo(10, 8));
        EXPECT_EQ(State().fencing.FencedPlots(), c.fencedPlots) << c.visibility;
        const WorldView::FenceCell* cell = State().fencing.CellAt(31ull % 10 | (31ull / 10) << 32);
        if (c.visibility != 0)
        {
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->vis->visibility, 2u) << c.visibility;
        }
        EXPECT_EQ(State().fencing.CellAt(32ull % 10 | (32ull / 10) << 32), nullptr) << "past the first 32";
        WorldView_Unload();
    }
}

TEST_F(WorldViewCoreTest, RefusedMapSizesLeaveTheWorldViewNotCreated)
{
    Load();
    struct Case
    {
        int32_t width;
        int32_t height;
        bool created;
    };
    const Case cases[] = {{0, 6, false},     {8, 0, false},    {-4, 6, false}, {16385, 2, false},
                          {2, 16385, false}, {16384, 1, true}, {1, 1, true}};
    RenderView view;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Platform::StandInTrace::Take();
        EXPECT_TRUE(WorldView_Create(MakeCreateInfo(c.width, c.height)));
        EXPECT_EQ(WorldView_IsCreated(), c.created);
        WorldView_Update(0, view);
        // Busy only while a created world's terrain has cells left to bake.
        bool bakesLeft = false;
        const TerrainCellGrid& cells = State().terrain.GetCellGrid();
        for (uint32_t i = 0; i < cells.GetCellCount() && c.created; ++i)
            bakesLeft |= (cells.GetCells()[i].flags & kTerrainCellBakeNeeded) != 0;
        EXPECT_EQ(WorldView_PostLoadUpdate(0, 0.0f), bakesLeft);
        if (!c.created)
        {
            EXPECT_TRUE(Take().empty());
        }
        WorldView_Shutdown();
        EXPECT_FALSE(WorldView_IsCreated());
    }
}

TEST_F(WorldViewCoreTest, ASecondCreateShutsTheFirstGameDownFirst)
{
    LoadAndCreate();
    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(12, 9)));
    const Lines lines = Take();
    const auto release = std::find(lines.begin(), lines.end(), "FOWContext Shutdown");
    const auto create = std::find(lines.begin(), lines.end(), "FOWContext Create");
    ASSERT_NE(release, lines.end());
    ASSERT_NE(create, lines.end());
    EXPECT_LT(release, create);
    EXPECT_EQ(CountOf(lines, "FOWContext Create"), 1u);
    EXPECT_EQ(State().units.GetMap().width, 12) << "the units took the second game's map";
    EXPECT_TRUE(WorldView_IsCreated());
    EXPECT_EQ(State().createInfo.mapWidth, 12);
    EXPECT_EQ(State().terrain.GetMapWidth(), 12);
    EXPECT_EQ(State().terrain.GetMapHeight(), 9);
}

TEST_F(WorldViewCoreTest, TheIndirectGridFollowsTheWorldAndItsArt)
{
    m_Host.terrainHash = Platform::HashString("TERRAIN_SNOW");
    ArtTest::MemoryProvider provider;
    provider.Consumer("IndirectGrid", {"IndirectGridSnow.artdef"}, {});
    provider.ArtDefFiles("IndirectGridSnow.artdef",
                         {Platform::Utf8ToUtf16((TranslateFixture::ArtFolder() / "IndirectGridSnow.artdef").string())});

    WorldViewCreateInfo info = MakeCreateInfo(8, 6);
    info.lightingHash = Platform::HashString("TestDay");
    LoadAndCreate(info);
    const IndirectGrid& grid = WorldView_GetIndirectGrid();
    ASSERT_EQ(grid.GetSize().width, 8);
    ASSERT_EQ(grid.GetSize().height, 6);
    EXPECT_EQ(grid.GetColors()[0].g, 0.0f) << "the art is not loaded yet";

    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    WorldView_RegisterArtDefConsumers(*ArtDefManager::Get());
    ArtDefManager::Get()->SetInGame(true);
    ArtDefManager::Get()->IssueAllLoads();
    EXPECT_EQ(grid.GetColors()[3 + 8 * 5].g, 1.0f) << "left half: snow";
    EXPECT_EQ(grid.GetColors()[4 + 8 * 5].g, 0.0f) << "right half: no type";
    // The art had no lighting of its own.
    UseDayLighting("TestDay");

    RenderView view;
    view.frameTime = 1.0f / 60.0f;
    WorldView_Update(0, view);
    EXPECT_EQ(grid.GetLightMultiplier().g, 1.0f) << "the frame's white scene light";

    WorldView_Shutdown();
    EXPECT_EQ(grid.GetColors(), nullptr);
    EXPECT_EQ(State().indirectGridSystem.GetGridCount(), 0u);
    ArtDefManager::Get()->IssueAllLoads(); // a released grid is not refreshed
    EXPECT_EQ(grid.GetColors(), nullptr);
    WorldView_Unload();
    EXPECT_EQ(State().indirectGridSystem.GetTerrainColors().Size(), 0u);
    ArtDefManager::Shutdown();
}

TEST_F(WorldViewCoreTest, PlayerBordersRestyleOneSlotOrAllForTheLocalPlayer)
{
    LoadAndCreate();
    // Styles arrive after the create's restyle: a restyled slot leaves the default texture 4.
    for (const char* name :
         {"CultureBorders", "OpenCultureBorders", "CityStateCultureBorders", "OpenCityStateCultureBorders"})
        SplineBorderStyles::List().push_back({Platform::HashString(name), 9, {1, 1, 1, 1}, 0.5f, 1.0f});
    const CultureBordersOverlay& borders = State().cultureBorders;
    auto restyled = [&] {
        uint32_t n = 0;
        for (uint32_t slot = 0; slot < WorldViewCreateInfo::kPlayerCount; ++slot)
            n += borders.GetSplineTexture(slot) == 9 ? 1u : 0u;
        return n;
    };
    const struct
    {
        int32_t player;
        uint32_t restyled;
    } cases[] = {{3, 1}, {63, 2}, {64, 2}, {-1, 2}, {0, WorldViewCreateInfo::kPlayerCount}};
    for (const auto& c : cases)
    {
        WorldView_RefreshPlayerBorders(c.player);
        EXPECT_EQ(restyled(), c.restyled) << c.player;
    }
    SplineBorderStyles::Clear();
}

namespace
{
// A library whose plots name a terrain index outside its catalogue on column 0.
class CatalogueHost final : public FakeWorldViewHost
{
public:
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        return std::make_unique<TranslateFixture::FakeCatalog>(TranslateFixture::SmallCatalog());
    }
    bool GetPlotInfo(int32_t x, int32_t y, WorldViewPlotInfo& out) const override
    {
        out.terrain = x == 0 ? 99 : 1;
        out.feature = y == 0 ? 1 : (y == 1 ? 7 : -1);
        out.lake = x == 3 && y == 3;
        return true;
    }
};
} // namespace

TEST_F(WorldViewCoreTest, CreationReadsTheLibrarysPlotsAndDropsUnknownIndices)
{
    CatalogueHost host;
    WorldView_SetHost(&host);
    LoadAndCreate();
    const PlotLandmarkGrid& grid = State().plotLandmarks;
    ASSERT_EQ(grid.Width(), 8);
    EXPECT_EQ(grid.At(0, 2)->terrainType, -1);
    EXPECT_EQ(grid.At(1, 2)->terrainType, 1);
    EXPECT_EQ(grid.At(1, 0)->featureType, 1);
    EXPECT_EQ(grid.At(1, 1)->featureType, -1);
    EXPECT_EQ(grid.At(1, 0)->featureVisibility, 1);
    ASSERT_EQ(State().featureGridFlags.words.size(), 48u);
    // No query answers: land everywhere; the lake has fresh water.
    EXPECT_EQ(State().featureGridFlags.words[3 * 8 + 3], (2u << 24) | (1u << 26));
    EXPECT_EQ(State().waterPlots.At(3, 3)->waterClass, kWaterLake);
    // No art configured the translator: its name tables come from the catalogue.
    EXPECT_EQ(WorldViewTranslate::Get().GetBuildingNameHash(1), Platform::HashString("BUILDING_GATE"));
    WorldViewTranslate::Get().Clear();
    WorldView_Shutdown();
    EXPECT_EQ(grid.Width(), 0);
    EXPECT_TRUE(State().featureGridFlags.words.empty());
    WorldView_SetHost(&m_Host);
}

namespace
{
// Meadow on the left half, dunes on the right; owners on the first two columns (70 is no
// player slot); visibility cycles through hidden, revealed and visible, and column 7 answers 5.
class OwnedPlotsHost final : public FakeWorldViewHost
{
public:
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        return std::make_unique<TranslateFixture::FakeCatalog>(TranslateFixture::SmallCatalog());
    }
    bool GetPlotInfo(int32_t x, int32_t, WorldViewPlotInfo& out) const override
    {
        out.terrain = x < 4 ? 0 : 2;
        out.owner = x == 0 ? 3 : (x == 1 ? 70 : -1);
        return true;
    }
    int32_t GetPlotVisibility(int32_t x, int32_t y) const override { return x == 7 ? 5 : (x + y) % 3; }
};
} // namespace

TEST_F(WorldViewCoreTest, CreationGivesOwnersVisibilityAndClutterOfEveryPlot)
{
    OwnedPlotsHost host;
    WorldView_SetHost(&host);
    const TranslateFixture::FixtureArt art = TranslateFixture::SmallArt();
    ASSERT_TRUE(art.Read());
    WorldViewTranslate::Get().Configure(art, TranslateFixture::ReadTypes(TranslateFixture::SmallCatalog()));
    PlotVisibilityMap& visibility = PlotVisibilityMap::Get();
    visibility.Create(8, 6);
    Load();
    Platform::StandInTrace::Take();
    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(8, 6)));
    const Lines lines = Take();
    // Owners below 64 only, to the three culture overlays: column 0's six plots; the continents
    // take none.
    const WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    auto owned = [](const CultureBordersOverlay& overlay, uint32_t none) {
        size_t count = 0;
        for (const Borders::BorderCell& cell : overlay.GetCells())
            count += cell.owner < none ? 1u : 0u;
        return count;
    };
    EXPECT_EQ(owned(state.cultureBorders, 64), 6u);
    EXPECT_EQ(owned(state.religionBorder1, 64), 6u);
    EXPECT_EQ(owned(state.continentBorder, 1), 0u);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const uint8_t expected = x == 7 ? 0 : static_cast<uint8_t>((x + y) % 3);
            EXPECT_EQ(visibility.GetStates()[y * 8 + x] & PlotVisibilityMap::kStateMask, expected) << x << "," << y;
        }
    // Terrain clutter on layer 0 by the plot's terrain; no feature clutter.
    const auto& clutter = State().clutter.Plots();
    EXPECT_EQ(clutter.GetClutter(2, 3, 0), TranslateFixture::Art("Clutter_Grass"));
    EXPECT_EQ(clutter.GetClutter(5, 1, 0), TranslateFixture::Art("Clutter_Sand"));
    EXPECT_EQ(clutter.GetClutter(5, 1, 1), 0u);
    // The clutter's plot visibility is the plot's.
    EXPECT_EQ(State().clutter.System().GetVisibility(2, 3), (2 + 3) % 3);
    EXPECT_EQ(State().clutter.System().GetVisibility(7, 3), 0);
    int32_t clutterPlots = 0, icePlots = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            clutterPlots += clutter.GetClutter(x, y, 0) != 0 || clutter.GetClutter(x, y, 1) != 0;
            icePlots += clutter.GetClutter(x, y, 3) != 0;
        }
    EXPECT_EQ(clutterPlots, 48);
    EXPECT_EQ(icePlots, 0);
    WorldView_Shutdown();
    visibility.Release();
    WorldViewTranslate::Get().Clear();
    WorldView_SetHost(&m_Host);
}

// The fog gets the map, its targets and each frame's view; the "FOW" listener rebuilds it, and
// an unloaded world view holds no fog.
TEST_F(WorldViewCoreTest, TheFogIsDrivenThroughItsInterface)
{
    WorldViewCreateInfo info = MakeCreateInfo(8, 6);
    info.mode = 1;
    LoadAndCreate(info);
    EXPECT_EQ(m_Fog.created.map, &PlotVisibilityMap::Get());
    EXPECT_TRUE(m_Fog.created.wraps);
    EXPECT_EQ(m_Fog.created.fogMask, WorldView_GetRenderTargets().fowMask);
    EXPECT_EQ(m_Fog.created.terrainHeightMask, WorldView_GetRenderTargets().terrainHeightMask);
    EXPECT_NE(m_Fog.created.coastSplines, nullptr);
    // The mask's flag grid is the world view's change mask, whose bit 6 marks a plot.
    ASSERT_NE(m_Fog.created.flagGrid, nullptr);
    EXPECT_EQ(m_Fog.created.flagGrid, State().plotChangeMask.GetBytes());
    EXPECT_EQ(m_Fog.created.flagWidth, 8);
    EXPECT_EQ(m_Fog.created.flagHeight, 6);

    RenderView view;
    view.frameTime = 0.5f;
    view.flags = RenderView::kFlagNoWrap;
    view.visibleRegion = {10.0f, 20.0f, 30.0f, 40.0f};
    WorldView_Update(0, view);
    EXPECT_EQ(Take("FOWContext").front(), "FOWContext Update");
    EXPECT_EQ(m_Fog.lastFrame.elapsed, 0.5f);
    EXPECT_EQ(m_Fog.lastFrame.flags, RenderView::kFlagNoWrap);
    EXPECT_EQ(m_Fog.lastFrame.visibleMax[1], 40.0f);

    State().fogArt.OnArtDefsChanged(0);
    EXPECT_EQ(Take("FOWContext"), Lines{"FOWContext Rebuild"});
    WorldView_Unload();
    EXPECT_EQ(State().shared.fog, nullptr);
}

// A fog mask resolution above 8,192 is no video option's: the targets are made at 8,192 a side,
// with one log line.
namespace
{
std::string& RendererLogText()
{
    static std::string text;
    return text;
}
void CaptureRendererLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name != nullptr && std::u16string_view(name) == u"Renderer.log" && text != nullptr)
        RendererLogText().append(static_cast<const char*>(text), length);
}
} // namespace

TEST_F(WorldViewCoreTest, FogMaskResolutionIsClamped)
{
    RendererLogText().clear();
    EXP_SetLogEventCallback(&CaptureRendererLog);
    m_Settings.fowMaskResolution = 9000;
    Load();
    EXP_SetLogEventCallback(nullptr);
    EXPECT_NE(RendererLogText().find("fog mask resolution 9000 clamped to 8192"), std::string::npos)
        << RendererLogText();
}

// A consumer name the world view has no object for is a fault of the set-up: it is named in
// the log and left unregistered, never served by an object that reads nothing.
TEST_F(WorldViewCoreTest, AConsumerWithoutItsObjectIsNamedAndNotRegistered)
{
    Load();
    ASSERT_TRUE(ArtDefManager::Setup(nullptr));
    ArtDefManager& manager = *ArtDefManager::Get();
    Lighting::GameLighting* lighting = State().gameLighting;
    State().gameLighting = nullptr;
    RendererLogText().clear();
    EXP_SetLogEventCallback(&CaptureRendererLog);
    WorldView_RegisterArtDefConsumers(manager);
    EXP_SetLogEventCallback(nullptr);
    State().gameLighting = lighting;
    EXPECT_NE(RendererLogText().find("World view art consumer \"GameLighting\" has no object: not registered"),
              std::string::npos);
    Lines registered;
    for (uint32_t i = 0; i < manager.GetConsumerCount(); ++i)
        registered.push_back(manager.GetConsumerName(i));
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "GameLighting"), 0);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "Terrain"), 1);
    ArtDefManager::Shutdown();
}

// The terrain context listens to the "Terrain" art: a reload of it marks every cell once, and
// the next frames (a view over the whole map) rebake each cell once.
TEST_F(WorldViewCoreTest, ATerrainArtReloadRebakesEveryCellOnce)
{
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    provider.Consumer("Terrain", {"Terrain.artdef"}, {});
    const std::string path = folder.Write("Terrain.artdef", ArtTest::ArtDefDocument("Terrain", ""));
    provider.ArtDefFiles("Terrain.artdef", {Platform::Utf8ToUtf16(path)});
    LoadAndCreate();
    TerrainContext& terrain = State().terrain;
    ASSERT_TRUE(terrain.IsBuilt());
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    manager.SetInGame(true);
    manager.IssueAllLoads();
    manager.WaitForLoads();
    RenderView view;
    const WorldGrid& grid = State().createInfo.grid;
    const float x0 = grid.boundsMin.x, y0 = grid.boundsMin.y, x1 = grid.boundsMax.x, y1 = grid.boundsMax.y;
    ZhqMatrixRow& m = view.viewProjection;
    ZhqMatrixRow::SetIdentity(m);
    m.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    view.firstCopy = view.lastCopy = 0;
    view.camera.mRow3 = {x0, y0, 40.0f, 1.0f};
    auto rebakes = [&terrain, &view] {
        std::map<uint64_t, uint32_t> baked;
        for (int frame = 0; frame < 64; ++frame)
        {
            terrain.Update(0, view);
            for (const TerrainBakeRecord& bake : terrain.GetLastBakes())
                ++baked[bake.cellKey];
        }
        return baked;
    };
    rebakes();
    EXPECT_TRUE(rebakes().empty()) << "settled";

    manager.IssueLoadByConsumer("Terrain");
    manager.WaitForLoads();
    const std::map<uint64_t, uint32_t> baked = rebakes();
    const TerrainCellGrid& cells = terrain.GetCellGrid();
    ASSERT_GT(cells.GetCellCount(), 0u);
    EXPECT_EQ(baked.size(), cells.GetCellCount());
    for (const auto& [key, count] : baked)
        EXPECT_EQ(count, 1u) << key;
    EXPECT_TRUE(rebakes().empty()) << "marked once";
    ArtDefManager::Shutdown();
}
