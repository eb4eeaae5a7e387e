// The world view's frame on an 80 x 50 empty map, against the same systems' own update calls
// made directly: the difference is the frame's own cost (zones, the water job's submission and
// the waits). Run with and without worker threads.
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "Graphics/WorldView/WorldView.h"
#include "App/Engine/PlotMask.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Landmarks/WorldViewGreatWall.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Landmarks/WorldView_DynGeoVisSystem.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/WorldViewTimeOfDay.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Builds the empty world that both benchmarks share in form, so that their times differ by the
// update path and not by the setup.
void CreateWorld(int32_t threads)
{
    Platform::JobManager::Init(threads);
    // Static because the world view holds on to the camera's address for longer than this call
    // lasts.
    static GameCamera camera;
    WorldViewSystems systems;
    systems.camera = &camera;
    GraphicsOptions settings = GraphicsOptions::LowProfile();
    WorldView_Load(0, &settings, systems);
    WorldViewCreateInfo info;
    // The grid's size and the map size below describe the same map and have to be changed
    // together.
    WorldGrid::Init(info.grid, {80, 50}, false, 64);
    info.mapWidth = 80;
    info.mapHeight = 50;
    WorldView_Create(info);
}

void DestroyWorld()
{
    // The world view submits jobs, so it is unloaded while the job manager is still running.
    WorldView_Unload();
    Platform::JobManager::Shutdown();
}

void WorldViewUpdate(benchmark::State& run)
{
    CreateWorld(static_cast<int32_t>(run.range(0)));
    RenderView view;
    // A fixed step of a sixtieth of a second. The same view is passed on every iteration, so the
    // measured work does not depend on real time.
    view.frameTime = 1.0f / 60.0f;
    for (auto _ : run)
        WorldView_Update(0, view);
    DestroyWorld();
}

// The calls WorldView_Update makes, in its order, without zones or jobs.
void StandInUpdatesDirect(benchmark::State& run)
{
    // The loop submits no jobs of its own; the argument keeps the number of threads equal to that
    // of the run it is compared with.
    CreateWorld(static_cast<int32_t>(run.range(0)));
    using namespace WorldViewInternal;
    WorldViewState& state = GetWorldViewState();
    RenderView view;
    view.frameTime = 1.0f / 60.0f;
    for (auto _ : run)
    {
        // This list has to follow WorldView_Update call for call. A system updated there but not
        // here would show up as the frame's own cost.
        state.wonderMovies.system.Update(0, view.frameTime, view.totalTime, 0);
        // The clock advances before the lighting is filled from it, so the lighting belongs to
        // this frame and not the one before.
        state.timeOfDay.Advance(view.frameTime);
        // Clears the first 48 bytes only; whatever lies beyond them keeps its value until
        // something writes it.
        std::memset(state.lighting.bytes, 0, 48);
        FillFrameLighting(state.timeOfDay, state.lighting.bytes);
        state.water.Context().UpdateFades(view.frameTime);
        state.naturalWonders.Update(view.frameTime);
        state.units.Update(0, view.frameTime);
        GenericObjectSystem_Update(0);
        state.greatWall.Update();
        state.asyncUpdates.Update(0, view.frameTime);
        state.fencing.Update();
        state.dynamicGeometry.UpdateVisuals();
        state.clutter.Update(view.frameTime);
        for (CultureBordersOverlay* overlay : BorderOverlays(state))
            overlay->Update(0);
        state.routeOverlay.Update(0);
        state.rangeArrows.Update(0);
        state.worldVis.UpdateVises();
        state.fowMeshVis.UpdateVises(0);
        state.waves.Update(view.frameTime);
        state.fallout.Update(0);
        IndirectSceneLight light;
        // The lighting is a raw byte buffer, so the light is copied out instead of being read
        // through a cast pointer, which would raise alignment and aliasing questions. It comes
        // after FillFrameLighting has been given the buffer for this frame.
        std::memcpy(&light, state.lighting.bytes + WorldViewLighting::kSceneLightOffset, sizeof light);
        state.indirectGrid.Update(light);
        state.terrain.Update(0, view);
        state.effects.VFX_Update(0, view);
        state.dynLights.Update(0, view);
        // Cleared last, so plots marked before or during the frame stay marked through every
        // update above. Clearing earlier would hide those changes from the systems still to run.
        state.plotChangeMask.ClearDirty();
    }
    DestroyWorld();
}
} // namespace

// Argument: job-manager threads (1: jobs run at once on the calling thread).
BENCHMARK(WorldViewUpdate)->Arg(1)->Arg(4);
// The same arguments as for WorldViewUpdate, so each direct time pairs with a frame time.
BENCHMARK(StandInUpdatesDirect)->Arg(1)->Arg(4);
