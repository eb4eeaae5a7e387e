// The world view's frame: every system stepped in a fixed order, the water job beside it,
// the asynchronous update manager, the wonder-movie step, the graphics-options update and
// the sun-shadow set-up.
#include "Events/EventSystem_GameCore.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"
#include "Graphics/WorldView/Landmarks/FarmVisType.h"
#include "Graphics/WorldView/Routes/RouteDoodadVisuals.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisType.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "App/Engine/PlotMask.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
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
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/WorldViewTimeOfDay.h"
#include "Platform/Jobs/JobManager.h"
#include "Types/Math/CameraUtil.h"
#include "Platform/ProfileScope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace WorldViewInternal;

namespace
{
// The water job's descriptor word: 18 in its upper half.
constexpr uint64_t kWaterJobWord = uint64_t{18} << 32;

// Steps the water's fades on a job worker while the frame goes on with the other systems. The two
// fields are plain inputs with no locking, so they may be written only while the job is not
// queued.
class WaterUpdateJob : public Platform::Job
{
public:
    void Execute(int32_t) override
    {
        PLATFORM_PROFILE_SCOPE("WaterContext_Update", 0.01);
        m_pWater->UpdateFades(m_fElapsed);
    }
    WaterContext* m_pWater = nullptr;
    float m_fElapsed = 0.0f;
};

// One job object serves every frame. Refilling it is sound because WorldView_Update waits on the
// job set before it returns, so the last frame's run is over by then.
WaterUpdateJob& GetWaterJob()
{
    static WaterUpdateJob job;
    return job;
}

// Profile limits are written in milliseconds and passed on in seconds: Ms(0.05) gives 0.00005.
constexpr double Ms(double milliseconds)
{
    return milliseconds * 1e-3;
}
} // namespace

// Steps the whole world view once a frame. Both early returns come before the water job is queued,
// so no path leaves the function with that job still running.
void WorldView_Update(uint32_t worker, const RenderView& view)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    PLATFORM_PROFILE_SCOPE("WorldView_Update", Ms(0.05));
    if (!state.created)
        return;
    // The world's models and fog meshes may have been made on a loading thread: from the first
    // frame on, the frame's thread posts their messages through slot 0 (the units' moves and
    // animations, the clutter jobs it runs while it waits).
    if (worker == 0)
    {
        state.worldVis.GetManager().AdoptOwnerThread();
        state.fowMeshVis.GetManager().AdoptOwnerThread();
    }
    {
        PLATFORM_PROFILE_SCOPE("FOWContext_Update", Ms(0.01));
        // Fog is optional; without it the frame carries on. The visible region goes in as min and
        // max corners, x before y.
        if (state.shared.fog)
        {
            WorldViewFogFrame frame;
            frame.elapsed = view.frameTime;
            frame.flags = view.flags;
            frame.visibleMin[0] = view.visibleRegion.minX;
            frame.visibleMin[1] = view.visibleRegion.minY;
            frame.visibleMax[0] = view.visibleRegion.maxX;
            frame.visibleMax[1] = view.visibleRegion.maxY;
            state.shared.fog->Update(frame);
        }
    }
    // Runs before the clock advances, so a lighting transition that a movie starts, holds or ends
    // here is already part of this frame's lighting.
    WorldView_UpdateWonderMovie(worker, view);

    state.timeOfDay.Advance(view.frameTime);
    // The first 48 bytes are cleared before the fill, so anything the fill leaves unwritten there
    // reads as zero and not as last frame's value.
    std::memset(state.lighting.bytes, 0, 48);
    FillFrameLighting(state.timeOfDay, state.lighting.bytes);

    WaterUpdateJob& water = GetWaterJob();
    // Both inputs are set before AddJob, since a worker may pick the job up at once.
    water.m_pWater = &state.water.Context();
    water.m_fElapsed = view.frameTime;
    Platform::JobManager::AddJob(&water, &state.jobSet, Platform::JobDescriptor{"Water Update", kWaterJobWord});

    {
        PLATFORM_PROFILE_SCOPE("NaturalWonderContext_Update", Ms(0.01));
        state.naturalWonders.Update(view.frameTime);
    }
    {
        PLATFORM_PROFILE_SCOPE("UnitContext_Update", Ms(0.01));
        state.units.Update(worker, view.frameTime, &view);
    }
    GenericObjectSystem_Update(worker);
    {
        PLATFORM_PROFILE_SCOPE("GreatWallSystem_Update", Ms(0.01));
        state.greatWall.Update();
    }
    // The farms are culled against this frame's view, as the units are.
    view.BuildCullingVolumes(state.farmCulling, false, view.GetSplitScreenOverlap(), false);
    // The five calls share the address of the one set of volumes in the state. It is rebuilt just
    // above, ahead of the update manager's step, and a change to it reaches all five users.
    WorldView::SetFarmCullingVolumes(&state.farmCulling);
    WorldView::SetDynGeoCullingVolumes(&state.farmCulling);
    WorldView::SetRouteDoodadCullingVolumes(&state.farmCulling);
    WonderMovies::SetWonderMovieCullingVolumes(&state.farmCulling);
    LandmarkVisuals::SetLandmarkCullingVolumes(&state.farmCulling);
    {
        PLATFORM_PROFILE_SCOPE("LandmarkManager_Update", Ms(0.01));
        state.asyncUpdates.Update(worker, view.frameTime);
    }
    {
        PLATFORM_PROFILE_SCOPE("FencingSystem_Update", Ms(0.01));
        state.fencing.Update();
    }
    {
        PLATFORM_PROFILE_SCOPE("DynGeoVisSystem_Update", Ms(0.01));
        state.dynamicGeometry.UpdateVisuals();
    }
    {
        PLATFORM_PROFILE_SCOPE("ClutterContext_Update", Ms(0.01));
        state.clutter.Update(view.frameTime);
    }
    {
        PLATFORM_PROFILE_SCOPE("Overlays_Update", Ms(0.01));
        for (CultureBordersOverlay* overlay : BorderOverlays(state))
            overlay->Update(static_cast<int32_t>(worker));
        state.routeOverlay.Update(static_cast<int32_t>(worker));
        state.rangeArrows.Update(worker);
    }
    {
        PLATFORM_PROFILE_SCOPE("ModelContext_updateVises", Ms(0.01));
        // Model and fog-mesh visuals update after the units, landmarks, fences and overlays, so
        // what those steps changed this frame is already in place.
        state.worldVis.UpdateVises();
    }
    {
        PLATFORM_PROFILE_SCOPE("FOWMeshContext_UpdateVises", Ms(0.01));
        state.fowMeshVis.UpdateVises(worker);
    }
    {
        PLATFORM_PROFILE_SCOPE("CoastalWaves_Update", Ms(0.01));
        state.waves.Update(view.frameTime);
    }
    {
        PLATFORM_PROFILE_SCOPE("FalloutContext_Update", Ms(0.01));
        state.fallout.Update(worker);
    }
    {
        PLATFORM_PROFILE_SCOPE("IndirectGrid_Update", Ms(0.01));
        IndirectSceneLight light;
        // The light is copied out of the raw byte block instead of being read through a cast
        // pointer, which avoids alignment and aliasing trouble. It is this frame's light because
        // the block was filled before the water job was queued.
        std::memcpy(&light, state.lighting.bytes + WorldViewLighting::kSceneLightOffset, sizeof light);
        state.indirectGrid.Update(light);
    }
    {
        PLATFORM_PROFILE_SCOPE("TerrainContext_Update", Ms(0.01));
        // The terrain step alone hangs on a debug switch; with the switch at 0 the rest of the
        // frame still runs.
        if (state.debugSwitches[kSwitchTerrainUpdate])
            state.terrain.Update(worker, view);
    }
    // The effects and lights need exactly one step a frame. With no game view, or with the
    // strategic view up, it happens here; doing it here in the 3D view as well would advance them
    // twice.
    const WorldViewHost& host = WorldView_GetHost();
    // While the 3D view shows, the render runs these two.
    if (!host.HasGameView() || host.IsStrategicViewShown())
    {
        {
            PLATFORM_PROFILE_SCOPE("VFX_Update", Ms(0.01));
            UpdateEffects(state, worker, view);
        }
        {
            PLATFORM_PROFILE_SCOPE("DynLightContext_Update", Ms(0.01));
            state.dynLights.Update(worker, view);
        }
    }
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Update_JobSetWait", Ms(0.01));
        // Joins the water job. Past this point its fields may be written again and the water's
        // fades are settled for the frame.
        Platform::JobManager::Wait(&state.jobSet);
    }
    // Cleared last, so plot changes marked before the frame stay readable through every step
    // above.
    state.plotChangeMask.ClearDirty();
}

// Holds to the same two conditions as WorldView_Update: nothing is replayed while the view is
// disabled or not yet created.
void WorldView_DeliverUnitTriggers()
{
    WorldViewState& state = GetWorldViewState();
    if (!state.disabled && state.created)
        state.units.ReplayCaches();
}

// Returns the live block, not a copy. The next WorldView_Update clears and refills it, so a caller
// that needs the values for longer must copy them.
const WorldViewLighting& WorldView_GetFrameLighting()
{
    return GetWorldViewState().lighting;
}

// Steps the movie system every frame, then drives a playing reveal: it adds up the time, ends the
// movie once its event record is released, and past a threshold places the camera and holds the
// hour.
void WorldView_UpdateWonderMovie(uint32_t worker, const RenderView& view)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    PLATFORM_PROFILE_SCOPE("WorldView_UpdateWonderMovie", Ms(0.1));
    const WorldViewHost& host = WorldView_GetHost();
    WorldViewWonderMovies& movies = state.wonderMovies;
    movies.system.Update(worker, view.frameTime, view.totalTime, static_cast<uint32_t>(host.GetCurrentTurn()));
    // The decals the movies laid, showed or took away since the last frame reach their store.
    movies.decals.ApplyPending();
    if (!movies.IsPlaying())
        return;
    // Only finite, positive times count. A single NaN would stay in the sum for good, and since
    // NaN <= threshold is false, the wait below would be skipped.
    if (std::isfinite(view.frameTime) && view.frameTime > 0.0f)
        movies.elapsed += view.frameTime;
    // The record is looked up by sequence number each frame and no pointer is kept, because it can
    // leave the queue while the movie plays.
    const GameCoreEventKey* record =
        GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, movies.sequence);
    // The movie's start raised the record's hold count by one.
    if (!record || record->m_iHoldCount <= 1)
    {
        // A count of 1 is the movie's own hold. A record at 1 goes to 2 when the movie starts;
        // when the other holder lets go it is back at 1, and stopping takes it to 0. A record that
        // is gone ends the movie too.
        WorldView_StopWonderMovie(worker);
        return;
    }
    const WonderMovies::WonderMovie* reveal = movies.RevealMovie();
    // The comparison is strict. With the start's threshold of 0.5 and frames of 0.2 s, the sums
    // 0.2 and 0.4 wait and 0.6 goes on. A restart with a lighting preset sets the threshold to 0,
    // so its first frame with a positive time passes.
    if (!host.HasGameView() || !reveal || movies.elapsed <= movies.revealThreshold)
        return;
    const Graphics::CameraAnimation& path = reveal->GetCamera();
    // Without a valid path or a camera only the placement is skipped; the held hour and the end
    // check below still run.
    if (path.IsValid() && state.shared.camera)
    {
        // Counted for the log line written when the reveal reaches its end.
        ++movies.cameraFrames;
        // The sequence's camera bone places the camera; it looks at the wonder.
        GameCamera& camera = *state.shared.camera;
        // Taken on every placed frame. WorldView_StopWonderMovie unlocks the camera, and does so
        // before it checks whether a movie is playing.
        camera.Lock();
        // Converts radians to degrees: about 0.785 becomes 45.
        camera.SetScriptedFov(path.GetFieldOfView() * 180.0f / std::numbers::pi_v<float>);
        const auto& frame = path.GetFrame();
        const float* at = reveal->GetPosition();
        ZhqMatrixRow placement;
        // Row 3 of the animation frame is the eye position, and up is +Z. If no view can be built,
        // the camera keeps the transform it had, though its field of view has already changed.
        if (CameraUtil::LookAt(placement, {frame[3][0], frame[3][1], frame[3][2]}, {at[0], at[1], at[2]},
                               {0.0f, 0.0f, 1.0f}))
            camera.SetScriptedTransform(placement);
    }
    // Preset 0 means the movie brings no lighting; start and restart skip their transitions on the
    // same test.
    if (movies.timeOfDayPreset != 0)
        // Held at the movie's hour under the lighting the reveal moves to.
        state.timeOfDay.StartTransition(state.timeOfDay.GetTargetSet(), reveal->GetHour(), {});
    // This can hold for many frames, as the movie goes on until its record is released. The
    // callee's endReached flag keeps the end signal to one post.
    if (reveal->IsFinished())
        WorldView_NoteWonderRevealEnd();
}

// Sets three class-wide switches together, so the choice applies to every manager of these types
// and not just to this view's.
void WorldView_SetFrameLockstep(bool lockstep)
{
    AsyncUpdateManager::SetWaitForLastFramesJob(lockstep);
    Graphics::ModelVisSystem::SetBuildsOnCallingThread(lockstep);
    Graphics::VisManager::SetAppliesInPostOrder(lockstep);
}

// Flushes the border overlays, the route overlay and the update manager, in the order
// WorldView_Update steps the overlays but with the manager last.
void WorldView_FlushAsyncUpdates(uint32_t worker)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    PLATFORM_PROFILE_SCOPE("WorldView_FlushAsyncUpdates", Ms(0.1));
    for (CultureBordersOverlay* overlay : BorderOverlays(state))
        overlay->Flush(static_cast<int32_t>(worker));
    state.routeOverlay.FlushUpdate(static_cast<int32_t>(worker));
    state.asyncUpdates.Flush();
}

// Compares the old and new options and touches mainly the systems whose values differ. The grid
// serves only as a null check; if it or either option set is missing, or nothing is loaded, the
// new options are not even stored.
void WorldView_UpdateGraphicsOptions(const GraphicsOptions* oldSettings, const GraphicsOptions* newSettings,
                                     const WorldGrid* gate)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    PLATFORM_PROFILE_SCOPE("WorldView_UpdateGraphicsOptions", Ms(0.01));
    if (!gate || !state.loaded || !oldSettings || !newSettings)
        return;
    const GraphicsOptions& before = *oldSettings;
    const GraphicsOptions& after = *newSettings;
    // Stored before anything is applied, because helpers such as ConfigureEffects receive only the
    // state and must find the new values there.
    state.options = after;

    if (after.vfxDetailLevel != before.vfxDetailLevel && state.created)
    {
        ConfigureEffects(state);
    }

    // The option must have changed and also differ from what is running. If occlusion is already
    // on when the option turns on, nothing happens; otherwise the XOR below would flip the debug
    // switch the wrong way.
    const bool aoSwitched = after.aoEnabled != before.aoEnabled && after.aoEnabled != state.ambientOcclusion.IsOn();
    if (aoSwitched)
    {
        state.debugSwitches[kSwitchAmbientOcclusion] ^= 1;
        state.ambientOcclusion.SetOn(after.aoEnabled);
    }
    const bool aoResized =
        after.aoDepthResolution != before.aoDepthResolution || after.aoRenderResolution != before.aoRenderResolution;
    // Sizes are recorded even while occlusion is off. The targets are then resized when it is next
    // switched on, since that case passes the test below too.
    if (aoResized)
        state.ambientOcclusion.SetResolutions(after.aoDepthResolution, after.aoRenderResolution);
    if ((aoSwitched || aoResized) && state.ambientOcclusion.IsOn())
        state.ambientOcclusion.ResizeTargets();

    // The leader screen's bloom and the bloom chain follow the option through the game view.
    if (after.bloomEnabled != before.bloomEnabled)
        state.bloomOff = !after.bloomEnabled;

    if (after.dynamicLightingEnabled != before.dynamicLightingEnabled)
    {
        // The render flag and the light system change together so that they agree. The cast brings
        // the inverted mask back from int to the flags' byte.
        if (after.dynamicLightingEnabled)
            state.renderFlags |= kRenderFlagDynamicLights;
        else
            state.renderFlags &= static_cast<uint8_t>(~kRenderFlagDynamicLights);
        state.dynLights.SetEnabled(after.dynamicLightingEnabled);
    }

    if (after.animatedTimeOfDay != before.animatedTimeOfDay)
        state.timeOfDay.SetAnimating(after.animatedTimeOfDay);
    if (after.timeOfDaySetting != before.timeOfDaySetting)
        state.timeOfDay.SetConfiguredTime(static_cast<float>(after.timeOfDaySetting));

    const bool shadowsChanged = after.shadowsEnabled != before.shadowsEnabled;
    const bool shadowMapChanged = after.shadowmapResolution != before.shadowmapResolution;
    // Either change sends both values and resizes once, so changing the two together costs a
    // single resize.
    if (shadowsChanged || shadowMapChanged)
    {
        // The option's size as it stands; the lighting keeps at least 1.
        if (Lighting::GameLighting* lighting = state.gameLighting)
        {
            lighting->SetShadowsEnabled(after.shadowsEnabled);
            // The clamp comes before the cast: -1 would otherwise turn into 4294967295.
            lighting->SetShadowMapSize(static_cast<uint32_t>(std::max(after.shadowmapResolution, 1)));
            lighting->ResizeShadowMaps();
        }
    }

    if (after.overlayResolution != before.overlayResolution)
        WorldView_ResizePrimaryOverlay(after.overlayResolution);

    if (after.screenSpaceOverlayEnabled != before.screenSpaceOverlayEnabled)
    {
        // With the option off the overlay is kept at 1 by 1; with it on it takes the host's render
        // size.
        int32_t width = 1, height = 1;
        if (after.screenSpaceOverlayEnabled)
            WorldView_GetHost().GetRenderSize(width, height);
        WorldView_ResizeScreenSpaceOverlay(width, height);
    }

    if (after.lowQualityTerrainShading != before.lowQualityTerrainShading)
    {
        // Full shading draws the plainer fog-of-war variant.
        ::WorldViewTerrainRenderer& renderer = state.terrainRenderer;
        // The flag should be the opposite of the option, so equal values mean it is wrong and a
        // toggle corrects it. Low quality with the flag set clears it; low quality with the flag
        // clear leaves it.
        if (((renderer.GetFlags() & ::TerrainRenderer::kFlagPlainVariant) != 0) == after.lowQualityTerrainShading)
            renderer.ToggleFlags(::TerrainRenderer::kFlagPlainVariant);
    }

    // The clutter knows only off and on: level 0 passes 0, and level 3 passes 1 just as level 1
    // does.
    if (after.clutterDetailLevel != before.clutterDetailLevel)
        state.clutter.SetDetail(static_cast<uint8_t>(after.clutterDetailLevel != 0));

    if (after.lowQualityWaterShading != before.lowQualityWaterShading)
        state.water.SetLowQuality(after.lowQualityWaterShading);
    if (after.ssReflectPasses != before.ssReflectPasses)
        state.water.SetReflectionPasses(after.ssReflectPasses);

    // Called on every update with no comparison, unlike the options around it.
    state.waves.OptionsChanged();

    // The leader screen takes the quality; its art consumers are registered the first time the
    // quality is not 0.
    if (after.leaderQuality != before.leaderQuality)
        LeaderScreen_SetupQuality(ArtDefManager::Get(), after.leaderQuality);
}

// Adds flags to the view and sets up its light view, so it has to run before the view is drawn.
// Flags are only added here, never cleared.
void WorldView_SetupFrameSunShadow(RenderView& view)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    // Independent of the shadow option: the overlay flag is set on request even when shadows are
    // off and the function returns below.
    if (WorldView_GetHost().IsSunShadowRequested())
        view.flags |= RenderView::kFlagScreenSpaceOverlay;
    if (!state.options.shadowsEnabled)
        return;
    view.flags |= RenderView::kFlagShadows;
    // Clamped as in the options update, so the light view is built for the same size as the shadow
    // maps.
    const int32_t resolution = std::max(state.options.shadowmapResolution, 1);
    view.UpdateLightView(GetSunDirection(state.timeOfDay), static_cast<uint32_t>(resolution));
}
