// The world view's frame: the fixed update order and its gates, the asynchronous update
// manager, the wonder-movie step, the graphics-options update and the accessors.
#include "Graphics/WorldView/Units/Tests/UnitContextTestArt.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/SceneConstants.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/FarmVisType.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Terrain/TerrainDecalStore.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Tests/WonderMovieArtFixture.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Platform/Jobs/JobManager.h"
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/Water/WaterLibrary.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Types/Math/CameraUtil.h"

#include "Graphics/WorldView/Landmarks/Tests/DynamicGeometryFixture.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkVisFixture.h"
#include "Graphics/WorldView/Map/WorldViewCreateInfo.h"
#include "Graphics/WorldView/Routes/RouteBuildPlot.h"
#include "Graphics/WorldView/Routes/Tests/RoutePathMap.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <cstring>
#include <string>
#include <string_view>
#include <chrono>
#include <thread>

namespace
{
// A test message: counts its apply in the counter it carries.
void CountApply(uint32_t, void*, void* payload, uint32_t, const Graphics::VisSourceLocation*)
{
    std::atomic<int>* counter;
    std::memcpy(&counter, payload, sizeof counter);
    ++*counter;
}
} // namespace

namespace
{
using Lines = std::vector<std::string>;

// Keeps the job manager's workers up for a test.
struct JobManagerScope
{
    JobManagerScope() { Platform::JobManager::Init(3); }
    ~JobManagerScope() { Platform::JobManager::Shutdown(); }
};
} // namespace

TEST_F(WorldViewCoreTest, FrameUpdateRunsItsStepsUnderItsGates)
{
    struct Case
    {
        const char* name;
        bool create;
        bool gameView;
        bool strategic;
        bool terrainSwitch;
        bool terrainUpdates;
        bool effectsUpdate;
    };
    const Case cases[] = {
        {"not created", false, true, false, true, false, false},
        {"3D view shown", true, true, false, true, true, false},
        {"strategic view shown", true, true, true, true, true, true},
        {"no game view", true, false, false, true, true, true},
        {"terrain switch off", true, true, false, false, false, false},
    };
    JobManagerScope jobs;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.create)
            LoadAndCreate();
        else
            Load();
        Platform::StandInTrace::Take();
        m_Host.gameView = c.gameView;
        m_Host.strategicView = c.strategic;
        State().debugSwitches[WorldViewInternal::kSwitchTerrainUpdate] = c.terrainSwitch ? 1 : 0;
        State().terrain.AddDroppedCells(1);
        if (c.create)
            State().plotChangeMask.SetMarked(2, 2, true);
        // A light waiting in the dynamic-light context: the update consumes it.
        State().dynLights.SetEnabled(true);
        const float white[3] = {1.0f, 1.0f, 1.0f};
        State().dynLights.System().AddLight(10.0f, 0.0f, white, ZhqVector3(100.0f, 100.0f, 0.0f));
        // A message waiting for a vis of each model vis system: the update applies the world's.
        std::atomic<int> applied[2] = {0, 0};
        Graphics::VisHandle* vises[2] = {};
        Graphics::ModelVisSystem* systems[2] = {&State().worldVis, &State().effectVis};
        for (int i = 0; i < 2 && c.create; ++i)
        {
            vises[i] = systems[i]->CreateVis(0, 16, nullptr, {}, nullptr);
            ASSERT_NE(vises[i], nullptr) << "vis system " << i << " initialised: " << systems[i]->IsInitialized();
            void* payload = systems[i]->PostToRecord(0, vises[i], Graphics::MakeVisCallbacks(&CountApply),
                                                     sizeof(void*), VIS_SOURCE_LOCATION);
            ASSERT_NE(payload, nullptr);
            std::atomic<int>* counter = &applied[i];
            std::memcpy(payload, &counter, sizeof counter);
        }
        RenderView view;
        view.frameTime = 0.5f;
        // A sound request shows whether the effect system's frame step ran.
        const ZhqMatrixRow here = ZhqMatrixRow::Identity();
        State().effects.PlaySoundVFX(&here.mRow0.x, 1, false);
        WorldView_Update(0, view);
        EXPECT_EQ(applied[0].load(), c.create ? 1 : 0) << "the world's messages, in the update";
        EXPECT_EQ(applied[1].load(), 0) << "the effects' messages wait for the render";
        for (int i = 0; i < 2 && c.create; ++i)
            systems[i]->DestroyAll();
        const Lines lines = Take();
        EXPECT_EQ(lines.empty(), !c.create);
        // The terrain's update starts by zeroing its per-frame counters.
        EXPECT_EQ(State().terrain.GetDroppedCellCount() == 0, c.terrainUpdates);
        EXPECT_EQ(State().effects.GetPendingRequests() == 0, c.effectsUpdate);
        EXPECT_EQ(State().dynLights.System().GetLights().empty(), c.effectsUpdate || !c.create);
        EXPECT_FALSE(State().plotChangeMask.IsDirty());
        if (c.create)
        {
            // Fixed order: fog first; terrain after the overlays. The movie clocks took the frame.
            ASSERT_GE(lines.size(), 1u);
            EXPECT_EQ(lines[0], "FOWContext Update");
            EXPECT_FLOAT_EQ(State().wonderMovies.system.GetClock(0).step, 0.5f);
        }
        State().debugSwitches[WorldViewInternal::kSwitchTerrainUpdate] = 1;
        WorldView_Unload();
    }
}

// The farms are culled against the view of the frame that updated them, never a stale one.
TEST_F(WorldViewCoreTest, FarmsAreCulledAgainstTheFramesView)
{
    LoadAndCreate();
    EXPECT_EQ(WorldView::GetFarmCullingVolumes(), nullptr) << "no frame yet: every view sees every farm";
    RenderView view;
    ZhqMatrixRow::OrthoOffCenter(view.viewProjection, 0.0f, 100.0f, 0.0f, 100.0f, 1.0e5f, -1.0e5f);
    WorldView_Update(0, view);
    const CullingVolumeSet* volumes = WorldView::GetFarmCullingVolumes();
    ASSERT_NE(volumes, nullptr);
    EXPECT_NE(volumes->TestSphere({50.0f, 50.0f, 0.0f}, WorldView::kFarmVisRadius), 0u) << "a farm in view";
    EXPECT_EQ(volumes->TestSphere({1000.0f, 50.0f, 0.0f}, WorldView::kFarmVisRadius), 0u) << "a farm out of view";
    // The next frame looks elsewhere: the volumes follow it.
    ZhqMatrixRow::OrthoOffCenter(view.viewProjection, 900.0f, 1100.0f, 0.0f, 100.0f, 1.0e5f, -1.0e5f);
    WorldView_Update(0, view);
    EXPECT_NE(volumes->TestSphere({1000.0f, 50.0f, 0.0f}, WorldView::kFarmVisRadius), 0u);
    EXPECT_EQ(volumes->TestSphere({50.0f, 50.0f, 0.0f}, WorldView::kFarmVisRadius), 0u);
    WorldView_Unload();
    EXPECT_EQ(WorldView::GetFarmCullingVolumes(), nullptr) << "no volumes outlive the game";
}

TEST_F(WorldViewCoreTest, TheRenderViewTakesTheSunAndExposureOfTheTimeOfDay)
{
    UseDayLighting("TestDay", 0.5f);
    WorldViewCreateInfo info = MakeCreateInfo();
    info.lightingHash = Platform::HashString("TestDay");
    LoadAndCreate(info);
    WorldView_SetAmbientTimeOfDayAnimating(0);
    struct Case
    {
        float hour;
        float x, z;
    };
    static constexpr Case kCases[] = {{12.0f, 0.0f, 1.0f}, {9.0f, 0.70710678f, 0.70710678f}, {6.0f, 1.0f, 0.0f}};
    for (const Case& c : kCases)
    {
        WorldView_SetAmbientTimeOfDay(c.hour);
        RenderView view;
        view.lighting.fogOfWarTint = {0.25f, 0.5f, 0.75f};
        WorldView_CompleteRenderView(view);
        SceneConstants constants{};
        view.FillLightingConstants(constants);
        EXPECT_FLOAT_EQ(constants.g_SceneExposure, std::exp(0.5f)) << c.hour;
        EXPECT_FLOAT_EQ(constants.g_InvSceneExposure, std::exp(-0.5f)) << c.hour;
        EXPECT_EQ(constants.g_vLightColor[0], 1.0f) << c.hour;
        EXPECT_EQ(constants.g_vLightColor[2], 1.0f) << c.hour;
        EXPECT_NEAR(constants.g_vLightDirection[0], c.x, 1e-5f) << c.hour;
        EXPECT_NEAR(constants.g_vLightDirection[2], c.z, 1e-5f) << c.hour;
        EXPECT_EQ(view.lighting.fogOfWarTint.y, 0.5f) << "the game view's tint stays";
    }
    // Without keyframes the sun is dark and the exposure 1.
    AssetObjects::ArtDefSet none;
    State().gameLighting->Configure(none);
    RenderView view;
    WorldView_CompleteRenderView(view);
    EXPECT_EQ(view.lighting.sunColor.x, 0.0f);
    EXPECT_EQ(view.lighting.sceneExposure, 1.0f);
}

TEST_F(WorldViewCoreTest, FrameLightingCarriesTheSunOfTheTimeOfDay)
{
    UseDayLighting("TestDay");
    WorldViewCreateInfo info = MakeCreateInfo();
    info.lightingHash = Platform::HashString("TestDay");
    LoadAndCreate(info);
    // Nine in the morning: the sun halfway up its arc.
    WorldView_SetAmbientTimeOfDayAnimating(0);
    WorldView_SetAmbientTimeOfDay(9.0f);
    RenderView view;
    WorldView_Update(0, view);
    float sun[4];
    std::memcpy(sun, WorldView_GetFrameLighting().bytes, sizeof sun);
    EXPECT_NEAR(sun[0], 0.70711f, 1e-5f);
    EXPECT_NEAR(sun[2], 0.70711f, 1e-5f);
    EXPECT_EQ(sun[3], 9.0f) << "the rendered time follows the direction";
    ZhqVector3 direction;
    WorldView_GetSunDirection(direction);
    EXPECT_EQ(direction.x, sun[0]);
    EXPECT_EQ(direction.z, sun[2]);
}

namespace
{
struct Latch
{
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    static void Hold(void* data)
    {
        Latch& latch = *static_cast<Latch*>(data);
        latch.entered = true;
        while (!latch.open.load())
            std::this_thread::yield();
    }
};

// Counts the farm jobs by mode; the first layout job holds on the latch.
struct FarmJobWatch
{
    Latch* latch = nullptr;
    std::atomic<uint32_t> layouts{0};
    std::atomic<uint32_t> clearances{0};
    static void Hook(void* data, const WorldView::FarmRecord&, WorldView::FarmJobMode mode, int32_t)
    {
        FarmJobWatch& watch = *static_cast<FarmJobWatch*>(data);
        if (mode == WorldView::FarmJobMode::Layout && watch.layouts.fetch_add(1) == 0 && watch.latch)
            Latch::Hold(watch.latch);
        if (mode == WorldView::FarmJobMode::RouteClearance)
            watch.clearances.fetch_add(1);
    }
};

// The Renderer.log lines the asynchronous job writes (read after the job was waited for).
std::string& AsyncRendererLog()
{
    static std::string text;
    return text;
}
void CaptureAsyncRendererLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name != nullptr && std::u16string_view(name) == u"Renderer.log" && text != nullptr)
        AsyncRendererLog().append(static_cast<const char*>(text), length);
}

struct AsyncFixtureSystems
{
    WorldView::FarmSystem farms;
    ::LandmarkSystem landmarks;
    WorldView::RouteSystem routes;
    WorldView::DynamicSystem dynamicSystem;
    BlockerDatabase blockers;
    PlotGrid plotGrid;
    PlotChangeBuffer changeBuffer;
    AsyncUpdateSystems Pointers() { return {&farms, &landmarks, &routes, &dynamicSystem, &blockers, &plotGrid}; }
    // A new farm gives the farm system a layout job, which the watch's latch holds.
    void AddHeldFarm(FarmJobWatch& watch)
    {
        farms.Load(nullptr, nullptr, nullptr, nullptr);
        farms.Create({8, 6, false, 64.0f}, &plotGrid);
        farms.Context().jobHook = &FarmJobWatch::Hook;
        farms.Context().jobHookData = &watch;
        farms.AddFarm(0, MakePlotKey(4, 4), 0xFA53u);
    }
};
} // namespace

TEST_F(WorldViewCoreTest, AsyncManagerSkipsItsStepWhileLastFramesJobRuns)
{
    JobManagerScope jobs;
    AsyncFixtureSystems systems;
    AsyncUpdateManager manager;
    manager.Update(0, 0.1f);
    EXPECT_TRUE(Take().empty()) << "before Create";

    manager.Create(MakeCreateInfo(), systems.Pointers());
    systems.plotGrid.Create(8, 6, false);
    systems.changeBuffer.Create(8, 6, false);
    systems.plotGrid.AddChangeBuffer(&systems.changeBuffer);
    PlotSmallItem buffered = {{7, 0}, 0, 2};
    systems.changeBuffer.AddSmallItems(MakePlotKey(3, 2), {1, &buffered});
    PlotLargeItem large = {};
    systems.plotGrid.AddLargeItems(MakePlotKey(1, 1), {1, &large});
    Latch latch;
    // A new farm gives the farm system a layout job, which holds the pass.
    FarmJobWatch watch;
    watch.latch = &latch;
    systems.AddHeldFarm(watch);
    // A new city gives the landmark system work for the job.
    WorldView::WorldInfo map;
    map.mapWidth = 8;
    map.mapHeight = 6;
    systems.landmarks.Create(map, {});
    systems.landmarks.AddCity(1, MakePlotKey(2, 2), 0);
    // A new road: the step commits it and asks the job for its build.
    systems.routes.Load(nullptr, {}, &systems.plotGrid);
    systems.routes.Create(8, 6, false);
    systems.routes.OnRouteAdded(MakePlotKey(5, 3), {0, 1, 0, 0, 0, 0});
    // A running fade of the walls shows each step that advanced it.
    WorldView::FadePair* wallFade = systems.dynamicSystem.AllocateFadePair();
    wallFade->model.Start(0.0f, 10.0f, 0.0f, 10.0f, true);
    systems.dynamicSystem.QueueFadePair(wallFade);
    AsyncRendererLog().clear();
    EXP_SetLogEventCallback(&CaptureAsyncRendererLog);
    manager.Update(0, 0.1f);
    EXPECT_NE(systems.routes.Grid().Find(MakePlotKey(5, 3)), nullptr) << "committed in the step";
    EXPECT_EQ(systems.plotGrid.FindEntry(MakePlotKey(3, 2))->smallCount, 1u) << "buffer merged";
    EXPECT_TRUE(systems.farms.HasPendingJobs()) << "the farm's change became a job";
    Take();
    while (!latch.entered.load())
        std::this_thread::yield();
    EXPECT_TRUE(manager.IsJobRunning());

    // The job is held: the next frame neither merges, updates nor submits.
    manager.Update(0, 0.1f);
    EXPECT_TRUE(Take().empty());
    EXPECT_FLOAT_EQ(wallFade->model.value, 0.1f) << "the walls' fades advance only in the step";
    latch.open = true;
    manager.Flush();
    EXPECT_FALSE(manager.IsJobRunning());
    EXPECT_EQ(watch.layouts.load(), 1u);
    EXPECT_EQ(watch.clearances.load(), 1u) << "laid out farms are cleared of routes in the same pass";
    EXP_SetLogEventCallback(nullptr);
    EXPECT_NE(AsyncRendererLog().find(" Landmark layout regenerated city blocks: 1 cities, 0 blocks placed, 0 culled"),
              std::string::npos)
        << "the layout pass laid out the new city: " << AsyncRendererLog();
    EXPECT_FALSE(systems.routes.HasPendingWork()) << "the job ran the requested build";
    // The job clears the large kinds 0 and 3 it owns.
    EXPECT_FALSE(systems.plotGrid.IsPlotDirty(MakePlotKey(1, 1), 0, 0xFF));
    EXPECT_TRUE(systems.plotGrid.IsPlotDirty(MakePlotKey(3, 2), 0xFF, 0));

    // A finished job lets the next frame run its step; without work nothing is submitted.
    manager.Update(0, 0.1f);
    EXPECT_TRUE(Take().empty());
    EXPECT_FLOAT_EQ(wallFade->model.value, 0.2f) << "the step ran the walls' update";
    EXPECT_FALSE(systems.landmarks.HasPendingWork()) << "the city's work was taken";
    EXPECT_EQ(systems.blockers.GetUpdateCount(), 2u) << "committed on each step";
    EXPECT_FALSE(systems.farms.HasPendingJobs()) << "the finished job was taken";
    manager.Flush();
    EXPECT_EQ(watch.layouts.load(), 1u);

    manager.Release();
    EXPECT_EQ(manager.GetSystems().farms, nullptr);
    EXPECT_EQ(manager.GetSystems().blockers, nullptr);
    EXPECT_EQ(manager.GetSystems().plotGrid, &systems.plotGrid);
    manager.Update(0, 0.1f);
    EXPECT_TRUE(Take().empty()) << "after Release";
}

// Told to (a run on a fixed clock), the next frame waits for the job last frame started and
// runs its step, so the job's work lands on the same frame whatever the threads did.
TEST_F(WorldViewCoreTest, AsyncManagerToldToWaitRunsItsStepAfterLastFramesJob)
{
    JobManagerScope jobs;
    AsyncFixtureSystems systems;
    AsyncUpdateManager manager;
    manager.Create(MakeCreateInfo(), systems.Pointers());
    systems.plotGrid.Create(8, 6, false);
    Latch latch;
    FarmJobWatch watch;
    watch.latch = &latch;
    systems.AddHeldFarm(watch);
    systems.routes.Load(nullptr, {}, &systems.plotGrid);
    systems.routes.Create(8, 6, false);
    WorldView::FadePair* wallFade = systems.dynamicSystem.AllocateFadePair();
    wallFade->model.Start(0.0f, 10.0f, 0.0f, 10.0f, true);
    systems.dynamicSystem.QueueFadePair(wallFade);
    manager.Update(0, 0.1f);
    while (!latch.entered.load())
        std::this_thread::yield();

    AsyncUpdateManager::SetWaitForLastFramesJob(true);
    std::thread opener([&latch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        latch.open = true;
    });
    manager.Update(0, 0.1f);
    const bool waited = latch.open.load();
    AsyncUpdateManager::SetWaitForLastFramesJob(false);
    opener.join();
    EXPECT_TRUE(waited) << "the frame waited for the held job";
    EXPECT_FLOAT_EQ(wallFade->model.value, 0.2f) << "the second frame ran its step";
    manager.Flush();
    manager.Release();
    Take();
}

// With no worker to take it (every worker busy in other sets' arenas looks the same), the job
// submitted in one frame must still run: the next frame runs it instead of skipping for good.
TEST_F(WorldViewCoreTest, AsyncManagerRunsAJobNoThreadTookOnTheNextFrame)
{
    Platform::JobManager::Init(1);
    {
        AsyncFixtureSystems systems;
        AsyncUpdateManager manager;
        manager.Create(MakeCreateInfo(), systems.Pointers());
        systems.plotGrid.Create(8, 6, false);
        systems.farms.Load(nullptr, nullptr, nullptr, nullptr);
        systems.farms.Create({8, 6, false, 64.0f}, &systems.plotGrid);
        systems.routes.Load(nullptr, {}, &systems.plotGrid);
        systems.routes.Create(8, 6, false);
        WorldView::WorldInfo map;
        map.mapWidth = 8;
        map.mapHeight = 6;
        systems.landmarks.Create(map, {});
        systems.landmarks.AddCity(1, MakePlotKey(2, 2), 0);
        AsyncRendererLog().clear();
        EXP_SetLogEventCallback(&CaptureAsyncRendererLog);

        manager.Update(0, 0.1f);
        EXPECT_TRUE(manager.IsJobRunning()) << "submitted, and no worker runs it";
        manager.Update(0, 0.1f);
        EXPECT_FALSE(manager.IsJobRunning()) << "the next frame ran the job nobody took";
        EXP_SetLogEventCallback(nullptr);
        EXPECT_NE(AsyncRendererLog().find(" Landmark layout regenerated city blocks: 1 cities"), std::string::npos)
            << "the layout pass ran for the new city: " << AsyncRendererLog();
        manager.Flush();
        manager.Release();
        Take();
    }
    Platform::JobManager::Shutdown();
}

// A walled city and a road through the world view's asynchronous update: the landmark layout
// pass builds the walled district's outline and offers its entries to the route build (small
// kind-0 items), the route build publishes the entries a road reached (small kind-4 items) and
// the road-fit pass walls the outline with its gate at the entry the road arrives at.
namespace WalledCityRoadTests
{
using LandmarkVisFixture::kHarbour;
using LandmarkVisFixture::N;
using LandmarkVisFixture::P;

constexpr int32_t kWidth = 12, kHeight = 8;

// The connection word of a road through a plot between directions a and b.
uint64_t RoadBetween(uint32_t a, uint32_t b)
{
    for (uint32_t bit = 0; bit < 60; bit += 2)
    {
        uint8_t pairs[30];
        if (WorldView::DecodeRouteConnections(1ull << bit, pairs) != 1)
            continue;
        const uint32_t from = pairs[0] & 7u, to = (pairs[0] >> 3) & 7u;
        if ((from == a && to == b) || (from == b && to == a))
            return 1ull << bit;
    }
    return 0;
}

// The landmarks, routes, walls and farms of a 12 x 8 land map of 64-unit hexes, on one plot
// grid, stepped by the world view's update manager.
struct WalledCityWorld
{
    DynamicGeometryFixture::DynGeoFixture walls;
    RoutePathMap::LandMap land{64, false, kWidth, kHeight};
    WorldView::WorldInfo world = WorldView::MakeWorldInfo(land.map.grid, kWidth, kHeight);
    LandmarkVisFixture::VisFixture landmarks{false, &world, &land.features};
    WorldView::FarmSystem farms;
    WorldView::RouteArtData routeArt;
    WorldView::RouteSystem routes;
    AsyncUpdateManager manager;

    WalledCityWorld()
    {
        Platform::JobManager::Init(2);
        landmarks.dynamic.Create(&walls.system, {kWidth, kHeight, false}, &land.features);
        farms.Load(nullptr, nullptr, nullptr, nullptr);
        farms.Create({kWidth, kHeight, false, 64.0f}, &landmarks.plotGrid);
        routes.Load(&routeArt, {}, &landmarks.plotGrid, &land.features, nullptr);
        routes.Create(kWidth, kHeight, false);
        manager.Create(WorldViewCreateInfo{},
                       {&farms, &landmarks.system, &routes, &walls.system, &landmarks.blockers, &landmarks.plotGrid});
    }
    ~WalledCityWorld()
    {
        manager.Flush();
        manager.Release();
        routes.Shutdown();
        landmarks.system.Shutdown(0);
        landmarks.dynamic.Shutdown();
        Platform::JobManager::Shutdown();
    }
    // A frame's step and the job it started, then what the vis systems were given.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            manager.Update(0, 0.25f);
            manager.Flush();
            landmarks.Apply();
        }
    }
    // City 1 at (2, 2) with districts on (3, 2) (walled, ancient) and (3, 3), laid out.
    void WalledCity()
    {
        const ZhqVector2 footprint[4] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
        std::memcpy(this->footprint, footprint, sizeof footprint);
        landmarks.entry.m_Obstruction.pPolygonVertices = this->footprint;
        landmarks.entry.m_Obstruction.nPolygonVertices = 4;
        landmarks.system.SetLayoutGeneration(true);
        landmarks.system.AddCity(1, P(2, 2), 0);
        for (uint64_t plot : {P(3, 2), P(3, 3)})
        {
            landmarks.system.AddDistrict(1, plot, kHarbour);
            landmarks.District(plot).mainVisuals.variant = &landmarks.asset;
            landmarks.system.SetDistrictVisibility(1, plot, 2, 0.0f, 0.0f);
        }
        landmarks.system.AddWallBuilding(1, P(3, 2), N("BUILDING_WALLS"));
        landmarks.dynamic.SetPlotEra(P(3, 2), N("ERA_ANCIENT"));
    }
    std::vector<ZhqVector3> Gates(uint64_t plot)
    {
        std::vector<ZhqVector3> at;
        for (const WorldView::Tower* tower : landmarks.dynamic.TowersOf(plot))
            if (tower->kind == WorldView::kTowerKindGate)
                at.push_back(tower->position);
        return at;
    }
    ZhqVector2 Centre(uint64_t plot) const
    {
        return land.features.GetPlotCentre(WorldView::RouteGrid::KeyX(plot), WorldView::RouteGrid::KeyY(plot));
    }
    ZhqVector2 footprint[4] = {};
};
} // namespace WalledCityRoadTests

using namespace WalledCityRoadTests;

// Without a road the gate stands at the entry lowest in y; a road arriving from the plot beside
// the walled district is reached at the entry facing it, and the gate moves there.
TEST(WalledCityRoad, TheGateStandsWhereTheRealRouteBuildBringsTheRoad)
{
    WalledCityWorld w;
    const uint64_t walled = P(3, 2);
    w.WalledCity();
    w.Frames(3);
    const DistrictRecord& district = w.landmarks.District(walled);
    ASSERT_GE(district.outline.points.size(), 12u);
    const auto entryPoint = [&](uint32_t entry) {
        const WorldView::DistrictOutline& outline = district.outline;
        return outline.points[outline.entries[entry].index % outline.points.size()];
    };
    PlotSmallItem items[kPlotSmallListSlots];
    ASSERT_EQ(w.landmarks.plotGrid.GetSmallItems({kPlotSmallListSlots, items}, walled, PlotKindBit(0)), 6u)
        << "the layout pass offers the outline's six entries";
    uint32_t lowest = 0;
    for (uint32_t e = 1; e < 6; ++e)
        if (entryPoint(e).y < entryPoint(lowest).y)
            lowest = e;
    ASSERT_EQ(w.Gates(walled).size(), 1u);
    EXPECT_EQ(w.Gates(walled)[0].x, entryPoint(lowest).x);
    EXPECT_EQ(w.Gates(walled)[0].y, entryPoint(lowest).y);

    // A road through the plot beside the walled district, on the side away from the lowest
    // entry, and the district's own plot as a route plot.
    const ZhqVector2 centre = w.Centre(walled);
    uint32_t towards = 0;
    float best = -1e30f;
    for (uint32_t d = 0; d < 6; ++d)
    {
        const ZhqVector2 away = w.Centre(w.routes.Grid().Neighbour(walled, d)) - centre;
        const float score = away.y;
        if (score > best)
        {
            best = score;
            towards = d;
        }
    }
    const uint64_t beside = w.routes.Grid().Neighbour(walled, towards);
    const uint64_t beyond = w.routes.Grid().Neighbour(beside, towards);
    const uint32_t back = (towards + 3) % 6;
    w.routes.OnRouteAdded(walled, {0, 1, 1, 0, 0, 0});
    w.routes.OnRouteAdded(beside, {RoadBetween(back, towards), 1, 0, 0, 0, 0});
    w.routes.OnRouteAdded(beyond, {0, 1, 0, 0, 0, 0});
    w.Frames(3);

    PlotSmallItem points[kPlotSmallListSlots];
    ASSERT_EQ(w.landmarks.plotGrid.GetSmallItems({kPlotSmallListSlots, points}, walled, PlotKindBit(4)), 1u)
        << "the route build reached one entry";
    const uint32_t reached = points[0].value;
    ASSERT_LT(reached, 6u);
    // The reached entry is the one nearest the road's plot.
    const ZhqVector2 road = w.Centre(beside);
    for (uint32_t e = 0; e < 6; ++e)
    {
        const ZhqVector3 p = entryPoint(e), r = entryPoint(reached);
        EXPECT_LE((ZhqVector2{r.x, r.y} - road).Length(), (ZhqVector2{p.x, p.y} - road).Length() + 1e-3f) << e;
    }
    ASSERT_NE(reached, lowest);
    ASSERT_EQ(w.Gates(walled).size(), 1u) << "one road, one gate";
    EXPECT_EQ(w.Gates(walled)[0].x, entryPoint(reached).x);
    EXPECT_EQ(w.Gates(walled)[0].y, entryPoint(reached).y);
    EXPECT_FALSE(w.landmarks.dynamic.WallRunsOf(walled).empty());
    EXPECT_TRUE(w.landmarks.dynamic.WallRunsOf(P(3, 3)).empty()) << "no wall set on its plot";

    w.landmarks.system.RemoveDistrict(1, P(3, 2));
    w.landmarks.system.RemoveDistrict(1, P(3, 3));
    w.landmarks.system.RemoveCity(1);
    w.Frames(3);
}

namespace
{
// Holds a game-core record in the read buffer, as a wonder movie's start does.
struct HeldRecord
{
    uint32_t sequence = 0;
    void OnEvent(const void*) { sequence = Events::HoldCurrentGameCoreEvent(); }
};
} // namespace

TEST_F(WorldViewCoreTest, WonderMovieKeepsPlayingWhileItsRecordIsHeld)
{
    // The game-core events live for this test only.
    GameCoreEventSystem::RegisterEvents();
    HeldRecord holder;
    const auto delegate = Events::ListenerDelegate::Bind<&HeldRecord::OnEvent>(&holder);
    Events::Subscribe<GameCoreEvent::TurnEnd>(delegate);
    {
        GameCoreEventQueue::Posted<GameCoreEvent::TurnEnd> posted(g_EventSystemGameCore.m_Queue,
                                                                  GameCoreEvent::TurnEnd::Data());
    }
    EventSystem_GameCore::Publish();
    ASSERT_NE(holder.sequence, 0u);
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, holder.sequence);
    ASSERT_NE(key, nullptr);

    struct Case
    {
        const char* name;
        int32_t holdCount;
        bool foundBySequence;
        bool keepsPlaying;
    };
    const Case cases[] = {
        {"held twice", 2, true, true},
        {"held once", 1, true, false},
        {"no record", 2, false, false},
    };
    LoadAndCreate();
    // A wonder whose movie has a camera path.
    WonderMovieArtFixture::Wonders wonders(true);
    WorldViewInternal::WorldViewWonderMovies& movies = State().wonderMovies;
    ASSERT_TRUE(wonders.Install(movies, {"W"}));
    const uint64_t plot = MakePlotKey(2, 2);
    movies.system.AddWonder(0, 10, plot, Platform::HashString("W"), false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        key->m_iHoldCount = c.holdCount;
        m_Camera.Unlock();
        m_Camera.SetScriptedFov(60.0f);
        m_Camera.SetScriptedTransform(ZhqMatrixRow::Identity());
        if (!movies.system.GetRevealMovie())
        {
            ASSERT_TRUE(movies.system.BeginReveal(0, plot, 0));
        }
        movies.playing = true;
        movies.plotKey = plot;
        movies.sequence = c.foundBySequence ? holder.sequence : holder.sequence + 1000;
        movies.elapsed = 1.0f;
        movies.revealThreshold = 0.5f;
        RenderView view;
        view.frameTime = 0.25f;
        WorldView_UpdateWonderMovie(0, view);
        EXPECT_EQ(movies.IsPlaying(), c.keepsPlaying);
        EXPECT_EQ(movies.system.GetRevealMovie() != nullptr, c.keepsPlaying) << "a stop ends the reveal";
        // A playing movie takes the camera over: the path's field of view, looking at the wonder.
        EXPECT_EQ(m_Camera.IsLocked(), c.keepsPlaying);
        if (!c.keepsPlaying)
        {
            EXPECT_FLOAT_EQ(m_Camera.GetScriptedFov(), 60.0f);
            continue;
        }
        const WonderMovies::WonderMovie& reveal = *movies.system.GetRevealMovie();
        const Graphics::CameraAnimation& path = reveal.GetCamera();
        ASSERT_TRUE(path.IsValid());
        EXPECT_FLOAT_EQ(m_Camera.GetScriptedFov(), path.GetFieldOfView() * 180.0f / std::numbers::pi_v<float>);
        const float* at = reveal.GetPosition();
        const auto& frame = path.GetFrame();
        const float d[3] = {at[0] - frame[3][0], at[1] - frame[3][1], at[2] - frame[3][2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ASSERT_GT(length, 0.0f);
        const ZhqVector3 look = CameraUtil::GetLookDirection(m_Camera.GetScriptedTransform());
        EXPECT_NEAR(look.x, d[0] / length, 1e-4f);
        EXPECT_NEAR(look.y, d[1] / length, 1e-4f);
        EXPECT_NEAR(look.z, d[2] / length, 1e-4f);
    }
    movies.playing = false;
    key->m_iHoldCount = 1;
    Events::ReleaseGameCoreEvent(holder.sequence);
    EventSystem_GameCore::Publish();
    Events::Unsubscribe<GameCoreEvent::TurnEnd>(delegate);
    Events::DestroySystems();
}

// The movies read the world view's own grids: a coast wonder faces by the feature grid's
// coast sides and class, and a flattening wonder's hex stays marked after it goes.
TEST(WorldViewWonderMovieGrids, FacingComesFromThePlotGridAndFlatteningMarksTheHex)
{
    FeatureGrid plots;
    plots.Create(FeatureGridMap{WorldGrid{}, 8, 6, false}, nullptr);
    Engine::TerrainFlattenGrid flatten;
    flatten.Create(8, 6, false);
    WorldViewInternal::WorldViewWonderMovies movies;
    movies.plotGrid = &plots;
    movies.flattenGrid = &flatten;
    WonderMovieArtFixture::Wonders wonders;
    const std::string coast = "<Element class=\"AssetObjects::BoolValue\"><m_bValue>true</m_bValue><m_ParamName "
                              "text=\"bAlignWithCoast\"/></Element><Element class=\"AssetObjects::BoolValue\">"
                              "<m_bValue>true</m_bValue><m_ParamName text=\"FlattensTerrain\"/></Element>";
    ASSERT_TRUE(wonders.Install(movies, {"COAST"}, coast, true));
    const uint32_t water = uint32_t(FeatureFlags::kWater) << FeatureFlags::kKindShift;
    const uint32_t land = uint32_t(FeatureFlags::kLand) << FeatureFlags::kKindShift;
    const struct
    {
        const char* name;
        uint32_t flags;
        float degrees;
    } cases[] = {
        {"coast side 3 of a land plot", land | (1u << (FeatureFlags::kCoastShift + 3)), -60.0f},
        {"coast side 3 of the coast's water", water | (1u << (FeatureFlags::kCoastShift + 3)), 120.0f},
        {"only coast side 0: -240 brought to 120", land | (1u << FeatureFlags::kCoastShift), 120.0f},
        {"no coast side", land, 0.0f},
    };
    const uint64_t plot = MakePlotKey(4, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        plots.SetPlotFlags(4, 3, c.flags, 0);
        movies.system.AddWonder(0, 10, plot, Platform::HashString("COAST"), false);
        ASSERT_EQ(movies.system.GetMovieCount(), 1u);
        EXPECT_NEAR(movies.system.GetAngle(0), c.degrees * std::numbers::pi_v<float> / 180.0f, 1e-5f);
        EXPECT_NE(flatten.At(4, 3) & Engine::TerrainFlattenGrid::kFlattened, 0) << "marked at creation";
        movies.system.RemoveWonder(0, plot);
        EXPECT_NE(flatten.At(4, 3) & Engine::TerrainFlattenGrid::kFlattened, 0) << "still marked after release";
    }
    EXPECT_EQ(flatten.At(5, 3) & Engine::TerrainFlattenGrid::kFlattened, 0) << "only the wonder's hex";
}

// A wonder's "ROAD" point reaches the real route build: the movies' terrain service hands it to
// the plot registry's change buffer as a small item of kind 1 of the wonder's plot, the merge puts
// it on the plot, the route build anchors the plot's road to it (linked to the edge it faces), and
// when the wonder goes the item goes too and the plot is rebuilt without it. A point that is not a
// number is no item.
TEST(WorldViewWonderRoads, AWondersRoadPointAnchorsItsPlotsRoadUntilTheWonderGoes)
{
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(10, 8, false));
    PlotChangeBuffer changes;
    ASSERT_TRUE(changes.Create(10, 8, false));
    plotGrid.AddChangeBuffer(&changes);
    RoutePathMap::PathMap map(64, false, 10, 8, &plotGrid);
    WorldViewInternal::WonderTerrain terrain;
    terrain.Set({nullptr, &changes});
    EXPECT_EQ(terrain.GetHeight(1.0f, 2.0f), 0.0f) << "no sampler: the ground at 0";

    const uint64_t a = WorldView::RouteGrid::MakeKey(4, 4);
    const uint64_t b = map.Beside(a, 0);
    const ZhqVector2 centre = map.features.GetPlotCentre(4, 4);
    const ZhqVector2 towards = Navigation::Normalize(map.Midpoint(a, 0) - centre);
    WonderMovieTest::FixtureWonder wonder;
    WonderMovies::WonderMovieAttachPoint point;
    point.name = "ROAD";
    // 10 in front of the centre towards edge 0, its y axis along the way out.
    point.transform[0] = towards.y;
    point.transform[1] = -towards.x;
    point.transform[4] = towards.x;
    point.transform[5] = towards.y;
    point.transform[12] = towards.x * 10.0f;
    point.transform[13] = towards.y * 10.0f;
    wonder.asset.models[0].meshes[0].points.push_back(point);
    WonderMovies::WonderMovieAttachment road;
    road.name = "ROAD";
    road.road = true;
    const float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, centre.x, centre.y, 0, 1};
    WonderMovieTest::Systems recorders;
    WonderMovies::WonderMovieSystems systems = recorders.All();
    systems.terrain = &terrain;

    WonderMovies::WonderMovie movie;
    movie.Init(0, &wonder.asset, a, placement, systems, {road});
    EXPECT_EQ(terrain.RoadPointsAdded(), 1u);
    PlotSmallItem items[kPlotSmallListSlots];
    EXPECT_EQ(plotGrid.GetSmallItems({kPlotSmallListSlots, items}, a, PlotKindBit(1)), 0u) << "buffered until merged";
    plotGrid.MergeChangeBuffers();
    ASSERT_EQ(plotGrid.GetSmallItems({kPlotSmallListSlots, items}, a, PlotKindBit(1)), 1u);
    map.Add(a);
    map.Add(b, RoadBetween(3, 0));
    const auto wonderAnchor = [&]() -> const WorldView::RouteAnchor* {
        const WorldView::RouteBuildPlot& built = map.Built(a);
        for (const WorldView::RouteAnchor& anchor : built.anchors)
            if (anchor.id == int32_t(items[0].value))
                return &anchor;
        return nullptr;
    };
    const WorldView::RouteAnchor* anchor = wonderAnchor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Edge(), 0u) << "the edge the point faces";
    EXPECT_LT((anchor->position - (centre + towards * 10.0f)).Length(), 0.01f);
    const WorldView::RouteBuildPlot& built = *map.system.Grid().BuildPlotAt(a);
    EXPECT_TRUE(std::any_of(built.paths.begin(), built.paths.end(), [](const WorldView::RoutePath& path) {
        return path.kind == WorldView::RoutePathKind::AnchorLink && path.to == 0;
    })) << "the road links the point to its edge";
    EXPECT_EQ(map.system.ReachedConnectionPoints(1), 1u) << "one wonder point a road reaches";
    EXPECT_EQ(map.system.ReachedConnectionPoints(0), 0u);

    // The wonder goes: its item leaves the plot at the next merge and the plot is built again.
    movie.Reset(0);
    plotGrid.MergeChangeBuffers();
    EXPECT_EQ(plotGrid.GetSmallItems({kPlotSmallListSlots, items}, a, PlotKindBit(1)), 0u);
    EXPECT_EQ(wonderAnchor(), nullptr);
    EXPECT_EQ(map.system.ReachedConnectionPoints(1), 0u);

    const WonderMovies::WonderMovieRoadPoint broken = {{std::nanf(""), 0.0f}, {0.0f, 1.0f}};
    terrain.AddRoadPoints(a, &broken, 1);
    plotGrid.MergeChangeBuffers();
    EXPECT_EQ(plotGrid.GetSmallItems({kPlotSmallListSlots, items}, a, PlotKindBit(1)), 0u);
    EXPECT_EQ(terrain.RoadPointsAdded(), 1u);
    map.system.RunSyncStep(0.0f);
}

// A wonder lays its art's ground decals through the movies' decal service: one set of the
// movies' own store, in the terrain's list while the game runs, each decal where the wonder
// stands with its textures, shown only in the states its mask names, and gone with the wonder.
// Without a store list (no terrain) or without decals nothing is laid.
TEST(WorldViewWonderDecals, AWondersGroundDecalsLieWhereItStandsShowInItsStatesAndGoWithIt)
{
    TerrainDecalStoreList stores;
    WorldViewInternal::WonderGround ground;
    ground.decalStores = &stores;
    ground.decalWorld = {0.0f, 0.0f, 200.0f, 200.0f};
    ground.decalColumns = ground.decalRows = 4;
    WorldViewInternal::WonderDecals decals;
    decals.Init(ground);
    ASSERT_EQ(stores.GetCount(), 1u);
    EXPECT_EQ(stores.GetStores()[0], &decals.Manager().GetStore());

    LandmarkDecal laid[2] = {};
    const uint32_t masks[2] = {0x2u, 0x1u}; // shows while built, shows while worked
    for (uint32_t i = 0; i < 2; ++i)
    {
        laid[i].kAABB.m_v2Min = {-4.0f - float(i), -4.0f};
        laid[i].kAABB.m_v2Max = {4.0f + float(i), 4.0f};
        laid[i].hVertexBuffer = 7;
        laid[i].nIndices = 6;
        laid[i].hBaseColor = uint16_t(11 + i);
        laid[i].hFOWColor = uint16_t(21 + i);
        laid[i].nStateVisibilityMask = masks[i];
    }
    WonderMovieTest::FixtureWonder wonder;
    wonder.asset.groundDecals = laid;
    wonder.asset.groundDecalCount = 2;
    WonderMovieTest::Systems recorders;
    WonderMovies::WonderMovieSystems systems = recorders.All();
    systems.decals = &decals;
    const float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 60.0f, 80.0f, 0, 1};
    WonderMovies::WonderMovie movie;
    movie.Init(0, &wonder.asset, WorldView::RouteGrid::MakeKey(3, 4), placement, systems, {});

    const auto inStore = [&](TerrainDecalRecord* out = nullptr, uint32_t capacity = UINT32_MAX) {
        return decals.Manager().GetStore().Query(ground.decalWorld, 0xFF, out, capacity);
    };
    EXPECT_EQ(inStore(), 0u) << "queued until the movies' update applies them";
    decals.ApplyPending();
    TerrainDecalRecord records[4] = {};
    ASSERT_EQ(inStore(records, 4), 2u);
    EXPECT_EQ(decals.DecalsLaid(), 2u);
    std::sort(records, records + 2,
              [](const TerrainDecalRecord& a, const TerrainDecalRecord& b) { return a.textures[0] < b.textures[0]; });
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(records[i].rect.minX, 56.0f - float(i));
        EXPECT_FLOAT_EQ(records[i].rect.maxX, 64.0f + float(i));
        EXPECT_FLOAT_EQ(records[i].rect.minY, 76.0f);
        EXPECT_FLOAT_EQ(records[i].rect.maxY, 84.0f);
        EXPECT_EQ(records[i].textures[0], 11 + i);
        EXPECT_EQ(records[i].textures[1], 21 + i) << "the fog colour, as the store orders them";
    }

    // The state the wonder's decal shows in: asset state 1 (worked) shows only the second.
    decals.SetDecalState(0, 1, 0, 1);
    decals.SetDecalState(0, 1, 1, 1);
    decals.ApplyPending();
    ASSERT_EQ(inStore(records, 4), 1u);
    EXPECT_EQ(records[0].textures[0], 12);
    decals.SetDecalState(0, 1, 0, 2);
    decals.SetDecalState(0, 9, 0, 2); // no such handle
    decals.ApplyPending();
    EXPECT_EQ(inStore(), 2u);

    movie.Reset(0);
    decals.ApplyPending();
    EXPECT_EQ(inStore(), 0u) << "the wonder's decals go with it";

    WonderMovieTest::FixtureWonder bare;
    WonderMovies::WonderMovie plain;
    plain.Init(0, &bare.asset, WorldView::RouteGrid::MakeKey(5, 4), placement, systems, {});
    decals.ApplyPending();
    EXPECT_EQ(inStore(), 0u) << "an asset without decals lays none";
    plain.Reset(0);

    decals.Shutdown();
    EXPECT_EQ(stores.GetCount(), 0u) << "the store leaves the terrain's list with the game";
    WorldViewInternal::WonderDecals noTerrain;
    noTerrain.Init({});
    EXPECT_EQ(noTerrain.AddDecals(0, wonder.asset, placement), 0u);
}

// A wonder's footprint keeps other systems' pieces off it: the movies' terrain service posts the
// footprint placed where the wonder stands (turned with it) and the update's synchronous step
// adds it to the blocker database, which the world's job writes; the wonder's going is posted
// too. A footprint gone before its step is never added; one naming points it has not is none.
TEST(WorldViewWonderBlockers, AWondersFootprintBlocksWhereItStandsOncePostedAndUntilItGoes)
{
    BlockerDatabase blockers;
    blockers.Init({{0.0f, 0.0f, 200.0f, 200.0f}, 10});
    WorldViewInternal::WonderTerrain terrain;
    const auto blocked = [&](float x, float y) {
        uint8_t hit = 0;
        blockers.QueryBlockers({{1, &hit},
                                {1, &x},
                                {1, &y},
                                {x - 1, y - 1, x + 1, y + 1},
                                WorldViewInternal::WonderTerrain::kBlockerKind,
                                1});
        return hit != 0;
    };
    // 16 long on x, 4 on y; the wonder turned a quarter stands 4 across x and 16 along y.
    const ZhqVector2 points[4] = {{-8.0f, -2.0f}, {8.0f, -2.0f}, {8.0f, 2.0f}, {-8.0f, 2.0f}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    WonderMovieTest::FixtureWonder wonder;
    wonder.asset.footprintPoints = points;
    wonder.asset.footprintPointCount = 4;
    wonder.asset.footprintIndices = indices;
    wonder.asset.footprintIndexCount = 6;
    WonderMovieTest::Systems recorders;
    WonderMovies::WonderMovieSystems systems = recorders.All();
    systems.terrain = &terrain;
    const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 60.0f, 80.0f, 0, 1};
    WonderMovies::WonderMovie movie;
    movie.Init(0, &wonder.asset, WorldView::RouteGrid::MakeKey(3, 4), turned, systems, {});

    blockers.Update();
    EXPECT_FALSE(blocked(60.0f, 80.0f)) << "posted: the database is the update's to write";
    terrain.ApplyPosted(blockers);
    blockers.Update();
    EXPECT_EQ(terrain.BlockersAdded(), 1u);
    EXPECT_TRUE(blocked(60.0f, 80.0f));
    EXPECT_TRUE(blocked(60.5f, 87.0f)) << "along the turned length";
    EXPECT_FALSE(blocked(67.0f, 80.0f)) << "across the turned width";
    EXPECT_FALSE(blocked(20.0f, 20.0f));

    movie.Reset(0);
    blockers.Update();
    EXPECT_TRUE(blocked(60.0f, 80.0f)) << "its going waits for the update too";
    terrain.ApplyPosted(blockers);
    blockers.Update();
    EXPECT_FALSE(blocked(60.0f, 80.0f));

    // Placed and gone between two steps: nothing reaches the database.
    WonderMovies::WonderMovie brief;
    brief.Init(0, &wonder.asset, WorldView::RouteGrid::MakeKey(5, 4), turned, systems, {});
    brief.Reset(0);
    terrain.ApplyPosted(blockers);
    blockers.Update();
    EXPECT_EQ(terrain.BlockersAdded(), 1u);
    EXPECT_FALSE(blocked(60.0f, 80.0f));

    const uint16_t broken[3] = {0, 1, 9};
    wonder.asset.footprintIndices = broken;
    wonder.asset.footprintIndexCount = 3;
    EXPECT_EQ(terrain.AddBlocker(wonder.asset, turned), 0u);
    wonder.asset.footprintIndices = nullptr;
    EXPECT_EQ(terrain.AddBlocker(wonder.asset, turned), 0u) << "no footprint, no blocker";

    // A post the game's end finds unapplied is freed (LeakSanitizer holds it).
    wonder.asset.footprintIndices = indices;
    wonder.asset.footprintIndexCount = 6;
    EXPECT_NE(terrain.AddBlocker(wonder.asset, turned), 0u);
    terrain.DropPosted();
    blockers.Shutdown();
}

TEST_F(WorldViewCoreTest, OptionsUpdateAppliesEachChangedOption)
{
    using WorldViewInternal::WorldViewState;
    struct Case
    {
        const char* name;
        std::function<void(GraphicsOptions&)> change;
        std::function<void(const WorldViewState&, const Lines&)> check;
    };
    const Case cases[] = {
        {"effect detail", [](GraphicsOptions& s) { s.vfxDetailLevel = 1; },
         [](const WorldViewState& state, const Lines&) {
             EXPECT_EQ(state.effects.GetSettings().maxEmitters, 1024u);
             EXPECT_EQ(state.effects.GetSettings().maxParticles, 17500u);
             EXPECT_EQ(state.effectArt.GetSystems().size(), 1u) << "configured again, listed once";
         }},
        {"ambient occlusion", [](GraphicsOptions& s) { s.aoEnabled = true; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_TRUE(state.ambientOcclusion.IsOn());
             EXPECT_EQ(state.debugSwitches[WorldViewInternal::kSwitchAmbientOcclusion], 0);
             EXPECT_TRUE(lines.empty());
         }},
        {"ambient occlusion resolution while off", [](GraphicsOptions& s) { s.aoDepthResolution = 256; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_EQ(state.ambientOcclusion.GetDepthResolution(), 256u);
             EXPECT_TRUE(lines.empty());
         }},
        {"bloom", [](GraphicsOptions& s) { s.bloomEnabled = true; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_FALSE(state.bloomOff);
             EXPECT_TRUE(lines.empty());
         }},
        {"dynamic lighting", [](GraphicsOptions& s) { s.dynamicLightingEnabled = true; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_NE(state.renderFlags & WorldViewInternal::kRenderFlagDynamicLights, 0);
             EXPECT_EQ(state.dynLights.GetFlags() & DynLightContext::kFlagEnabled, DynLightContext::kFlagEnabled);
             EXPECT_TRUE(lines.empty());
         }},
        {"animated time of day", [](GraphicsOptions& s) { s.animatedTimeOfDay = true; },
         [](const WorldViewState& state, const Lines&) { EXPECT_TRUE(state.timeOfDay.IsAnimating()); }},
        {"time-of-day setting", [](GraphicsOptions& s) { s.timeOfDaySetting = 18.5; },
         [](const WorldViewState& state, const Lines&) { EXPECT_EQ(state.timeOfDay.GetConfiguredTime(), 18.5f); }},
        {"shadows", [](GraphicsOptions& s) { s.shadowsEnabled = true; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_TRUE(lines.empty());
             EXPECT_TRUE(state.gameLighting->AreShadowsEnabled());
             EXPECT_EQ(state.gameLighting->GetShadowMapSize(), 1024u);
         }},
        {"overlay resolution", [](GraphicsOptions& s) { s.overlayResolution = 2048; },
         [](const WorldViewState&, const Lines& lines) { EXPECT_TRUE(lines.empty()); }},
        {"screen-space overlay", [](GraphicsOptions& s) { s.screenSpaceOverlayEnabled = true; },
         [](const WorldViewState&, const Lines& lines) { EXPECT_TRUE(lines.empty()); }},
        {"terrain shading", [](GraphicsOptions& s) { s.lowQualityTerrainShading = false; },
         [](const WorldViewState& state, const Lines&) {
             EXPECT_EQ(state.terrainRenderer.GetFlags() & ::TerrainRenderer::kFlagPlainVariant,
                       ::TerrainRenderer::kFlagPlainVariant);
         }},
        {"clutter detail", [](GraphicsOptions& s) { s.clutterDetailLevel = 2; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_EQ(state.clutter.System().GetDetail(), 1) << "any level but 0 is high";
             EXPECT_EQ(lines, Lines{});
         }},
        {"water shading and reflections",
         [](GraphicsOptions& s) {
             s.lowQualityWaterShading = false;
             s.ssReflectPasses = 3;
         },
         [](const WorldViewState& state, const Lines&) {
             EXPECT_EQ(state.water.Context().GetFlags() & ::WaterContext::kFlagLowQuality, 0u);
             EXPECT_EQ(state.water.Context().GetFlags() & ::WaterContext::kFlagReflection,
                       ::WaterContext::kFlagReflection);
             EXPECT_EQ(state.water.Context().GetReflectionPasses(), 3);
             EXPECT_EQ(state.water.Library().GetReflectionPasses(), 3);
         }},
        {"leader quality", [](GraphicsOptions& s) { s.leaderQuality = 2; },
         [](const WorldViewState& state, const Lines& lines) {
             EXPECT_EQ(state.options.leaderQuality, 2);
             EXPECT_EQ(LeaderScreen_GetView().quality, 2);
             EXPECT_TRUE(lines.empty());
             LeaderScreen_UpdateQuality(0);
         }},
    };
    const WorldGrid gate;
    // Each case builds the world afresh; its terrain's cell meshes are no part of any option
    // (they are most of a build under the sanitizers), so the builds make the heights alone.
    struct HeightsOnly
    {
        HeightsOnly() { TerrainBuildTest::SetCellMeshes(false); }
        ~HeightsOnly() { TerrainBuildTest::SetCellMeshes(true); }
    } heightsOnly;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings = WorldViewTestOptions();
        m_Settings.terrainSynthesisDetailLevel = 2; // the fixture's quick terrain, as set up
        LoadAndCreate();
        State().waves.System().CreateDrawStates(1, 2);
        ASSERT_TRUE(State().waves.System().AreDrawStatesReady());
        State().water.Context().SetLowQuality(true);
        GraphicsOptions changed = m_Settings;
        c.change(changed);
        // Without a gate nothing happens.
        WorldView_UpdateGraphicsOptions(&m_Settings, &changed, nullptr);
        EXPECT_TRUE(Take().empty());
        EXPECT_TRUE(State().waves.System().AreDrawStatesReady());
        WorldView_UpdateGraphicsOptions(&m_Settings, &changed, &gate);
        c.check(State(), Take());
        EXPECT_FALSE(State().waves.System().AreDrawStatesReady()) << "made again at the next render";
        WorldView_Unload();
        State().dynLights.System() = DynLightContext{};
        State().ambientOcclusion.System() = AOSystem{};
        State().debugSwitches[WorldViewInternal::kSwitchAmbientOcclusion] = 1;
        State().terrainRenderer.ToggleFlags(State().terrainRenderer.GetFlags());
        State().water.Context().SetReflectionPassCount(0);
        State().water.Library().SetReflectionPasses(0);
    }
}

TEST_F(WorldViewCoreTest, AccessorsReadTheirSystems)
{
    LoadAndCreate();
    uint32_t bakes = 99, copies = 99;
    WorldView_GetTerrainBakeCopyCounts(&bakes, nullptr);
    WorldView_GetTerrainBakeCopyCounts(nullptr, &copies);
    EXPECT_EQ(bakes, State().terrain.GetBakeCount());
    EXPECT_EQ(copies, State().terrain.GetCopyCount());
    EXPECT_EQ(WorldView_GetTerrainState(), State().terrain.BakedThisFrame() ? 1 : 0);

    WorldView_SetAmbientTimeOfDay(6.5f);
    WorldView_SetAmbientTimeOfDaySpeed(2.0f);
    WorldView_SetAmbientTimeOfDayAnimating(1);
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), 6.5f);
    EXPECT_EQ(WorldView_GetAmbientTimeOfDaySpeed(), 2.0f);
    EXPECT_EQ(WorldView_IsAmbientTimeOfDayAnimating(), 1);
    EXPECT_EQ(WorldView_GetRenderedTimeOfDay(), 6.5f);
    // Speed is in hours per minute.
    RenderView view;
    view.frameTime = 30.0f;
    WorldView_Update(0, view);
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), 7.5f);
    WorldView_SetAmbientTimeOfDayAnimating(0);
    WorldView_SetAmbientTimeOfDaySpeed(0.0f);
    WorldView_SetAmbientTimeOfDay(0.0f);

    {
        UnitArtDefinitions art;
        UnitContextTest::Configure(art);
        State().units.Load(&art, nullptr);
        ASSERT_NE(State().units.AddUnit(0, 42, 0, 0, 0, 0, 0, 0, 0, 0), -1);
        State().units.MoveUnit(0, 42, 1.0f, 2.0f);
        ZhqVector3 position{};
        EXPECT_TRUE(WorldView_GetUnitVisPosition(position, 42));
        EXPECT_EQ(position.y, 2.0f);
        position = {5.0f, 5.0f, 5.0f};
        EXPECT_FALSE(WorldView_GetUnitVisPosition(position, 43));
        EXPECT_EQ(position.x, 0.0f) << "an unknown unit sits at (0, 0)";
        EXPECT_EQ(position.y, 0.0f);
        State().units.RemoveUnit(0, 42, false);
        State().units.Load(&UnitArtDefinitions::Get(), &State().worldVis);
    }

    State().effects.GetStatsForTests().simulatedParticles = 77;
    Graphics::VisualEffectStats stats;
    WorldView_GetVFXStats(stats);
    EXPECT_EQ(stats.simulatedParticles, 77);
    State().effects.GetStatsForTests() = Graphics::VisualEffectStats{};

    // Sun shadows: the application's wish sets bit 1; shadows on add bit 2 and refit the light
    // to the sun.
    struct Case
    {
        bool asked;
        bool shadows;
        uint32_t flags;
    };
    for (const Case c : {Case{false, false, 0u}, Case{true, false, RenderView::kFlagScreenSpaceOverlay},
                         Case{true, true, RenderView::kFlagScreenSpaceOverlay | RenderView::kFlagShadows},
                         Case{false, true, RenderView::kFlagShadows}})
    {
        m_Host.sunShadowRequested = c.asked;
        State().options.shadowsEnabled = c.shadows;
        RenderView frame;
        frame.lightViewEnabled = 1;
        frame.sceneMin = {0.0f, 0.0f, -50.0f};
        frame.sceneMax = {100.0f, 100.0f, 64.0f};
        frame.lightFitRegion = {0.0f, 0.0f, 100.0f, 100.0f};
        WorldView_SetupFrameSunShadow(frame);
        EXPECT_EQ(frame.flags, c.flags);
        EXPECT_EQ(frame.lightMatrix != ZhqMatrixRow::Identity(), c.shadows) << c.asked;
    }
}

// The leader screen takes each new "Leaders.quality"; the first one that is not 0 registers the
// leader art's two consumers, and no later change registers them again.
TEST_F(WorldViewCoreTest, ALeaderQualityChangeRegistersTheLeaderArtOnce)
{
    LeaderScreen_ResetForTests();
    ASSERT_TRUE(ArtDefManager::Setup(nullptr));
    LoadAndCreate();
    const WorldGrid gate;
    auto change = [&gate](int32_t from, int32_t to) {
        GraphicsOptions before = WorldViewTestOptions(), after = WorldViewTestOptions();
        before.leaderQuality = from;
        after.leaderQuality = to;
        WorldView_UpdateGraphicsOptions(&before, &after, &gate);
    };
    auto registered = [](const char* name) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < ArtDefManager::Get()->GetConsumerCount(); ++i)
            count += std::string(ArtDefManager::Get()->GetConsumerName(i)) == name;
        return count;
    };
    change(1, 0);
    EXPECT_EQ(LeaderScreen_GetView().quality, 0);
    EXPECT_EQ(registered("Leaders"), 0u) << "quality 0 loads no leader art";
    change(0, 2);
    EXPECT_EQ(LeaderScreen_GetView().quality, 2);
    EXPECT_TRUE(LeaderScreen_GetView().artLoaded);
    change(2, 3);
    EXPECT_EQ(LeaderScreen_GetView().quality, 3);
    EXPECT_EQ(registered("LeaderLighting"), 1u);
    EXPECT_EQ(registered("Leaders"), 1u);
    WorldView_Unload();
    ArtDefManager::Shutdown();
    LeaderScreen_ResetForTests();
}

// Told to wait, a frame also sees the job it starts end before it goes on: nothing else of the
// frame (vises made, messages posted on the frame's thread) runs beside the job.
TEST_F(WorldViewCoreTest, AsyncManagerToldToWaitEndsTheJobItStartsWithinTheFrame)
{
    JobManagerScope jobs;
    AsyncFixtureSystems systems;
    AsyncUpdateManager manager;
    manager.Create(MakeCreateInfo(), systems.Pointers());
    systems.plotGrid.Create(8, 6, false);
    Latch latch;
    FarmJobWatch watch;
    watch.latch = &latch;
    systems.AddHeldFarm(watch);
    AsyncUpdateManager::SetWaitForLastFramesJob(true);
    std::thread opener([&latch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        latch.open = true;
    });
    manager.Update(0, 0.1f);
    const bool ended = latch.open.load() && !manager.IsJobRunning();
    const uint32_t layouts = watch.layouts.load();
    AsyncUpdateManager::SetWaitForLastFramesJob(false);
    opener.join();
    EXPECT_TRUE(ended) << "the frame waited for the job it started";
    EXPECT_EQ(layouts, 1u) << "the job laid out the farm";
    manager.Flush();
    manager.Release();
    Take();
}
