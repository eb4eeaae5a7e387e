#pragma once
// The world view: the 3D map of a game, a set of process-wide systems driven by these free
// entry points. The game view state loads it once at start-up, creates it per game, updates
// and renders it every frame, shuts it down after each game and unloads it at exit. With a
// view mode of 0 at load it is disabled for the run: every entry returns at once and the
// accessors give their defaults.
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/WorldViewCreateInfo.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct RenderView;
struct BloomMipChain;
struct GraphicsOptions;
class ArtDefManager;
class WorldViewFog;
class GameCamera;
class IndirectGrid;
class CultureBordersOverlay;
class PlotVisibilityMap;
class FOWVisibilityGrid;
namespace UIEvent
{
struct UIE_DebugConsoleInputData;
}
namespace Graphics
{
class VisualEffectSystem;
struct VisualEffectStats;
} // namespace Graphics

// The game view's shared objects the world view and the strategic view draw with (not owned).
struct WorldViewSystems
{
    WorldViewFog* fog = nullptr; // null: no fog of war is drawn
    GameCamera* camera = nullptr;
    PlotVisibilityMap* plotVisibility = nullptr;
    bool skyBoxLoaded = false;
    bool lightingLoaded = false;
};

// The frame's lighting the game view reads back after the update.
struct WorldViewLighting
{
    static constexpr uint32_t kSize = 272;
    // Where the scene light (IndirectSceneLight: colour, scale, sky harmonics) sits, after the
    // 48-byte head that each frame clears.
    static constexpr uint32_t kSceneLightOffset = 48;
    alignas(16) uint8_t bytes[kSize] = {};
};

// The culture variant table: era name hashes in the era order, growing, never shrinking.
struct CultureVariantTable
{
    uint32_t* hashes = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// The view's state is the main thread's, except while a job of the application loads it or
// creates a game's world in it: the main thread lends it before adding that job, and the job
// gives it back when it is done. Meanwhile the debug overlays' reads below give the not-loaded
// answers, and the main thread reads nothing else of the view.
void WorldView_LendToJob();
void WorldView_GiveBack();

// Program lifetime.
bool WorldView_Load(uint32_t worker, const GraphicsOptions* settings, const WorldViewSystems& systems);
void WorldView_RegisterArtDefConsumers(ArtDefManager& manager);
void WorldView_Unload();
// Forgets the fog when it is the one the world view holds (its owner goes away).
void WorldView_DetachFog(const WorldViewFog* fog);
bool WorldView_IsLoaded();
// Per game. A second Create first shuts the previous game down.
bool WorldView_Create(const WorldViewCreateInfo& info);
bool WorldView_IsCreated();
// True while a border overlay, the route overlay or the terrain still has work pending.
bool WorldView_PostLoadUpdate(uint32_t worker, float elapsed);
void WorldView_Shutdown();
const CultureVariantTable& WorldView_GetCultureVariantTable();
// Re-styles the player's culture borders by the local player's open borders with it; every
// slot when the player is the local one.
void WorldView_RefreshPlayerBorders(int32_t player);
// Around art reloads.
void WorldView_OnBeginContentHotload(uint32_t worker);
void WorldView_OnEndContentHotload(uint32_t worker);

// Every frame.
void WorldView_Update(uint32_t worker, const RenderView& view);
// Hands the unit models' triggers of the last frame's step (shots, hits, sounds) to their
// listeners. Called before anything reads how far that step played the units' animations: a
// long step can play a whole attack, and its end must not be heard before its shot.
void WorldView_DeliverUnitTriggers();
const WorldViewLighting& WorldView_GetFrameLighting();
// The world's bounce-light grid, which the model drawing samples.
const IndirectGrid& WorldView_GetIndirectGrid();
// The plots' visibility with the noisy edge: what clutter, landmarks, routes and effects test.
const FOWVisibilityGrid& WorldView_GetVisibilityGrid();
// The culture borders the view draws, for tools and tests.
const CultureBordersOverlay& WorldView_GetCultureBorders();
// The name hashes of a plot's terrain, feature and improvement types (from the host).
void WorldView_GetPlotTypeHashes(int32_t x, int32_t y, uint32_t& terrain, uint32_t& feature, uint32_t& improvement);
void WorldView_UpdateWonderMovie(uint32_t worker, const RenderView& view);
// Stops the wonder movie that plays: camera back, "EndWonderReveal" posted, the record let go.
void WorldView_StopWonderMovie(uint32_t worker);
// Waits for all asynchronous world-view work.
void WorldView_FlushAsyncUpdates(uint32_t worker);
// On, the background world work a frame starts is always taken up by the next frame, so a run
// on a fixed clock shows it on the same frame every time (AsyncUpdateManager), and the models
// build on the frame's thread in one order (ModelVisSystem::SetBuildsOnCallingThread) and vis
// messages apply in the order they were posted (VisManager::SetAppliesInPostOrder).
void WorldView_SetFrameLockstep(bool lockstep);
// Applies what differs between the two records; nothing without a gate.
void WorldView_UpdateGraphicsOptions(const GraphicsOptions* oldSettings, const GraphicsOptions* newSettings,
                                     const WorldGrid* gate);
// Sets the frame's sun-shadow flags (RenderView::kFlagScreenSpaceOverlay when the application
// asks, kFlagShadows when shadows are on) and then refits the view's shadow light to the sun.
void WorldView_SetupFrameSunShadow(RenderView& view);
void WorldView_ResizeScreenSpaceOverlay(int32_t width, int32_t height);
// What the frame's composite takes from the game view: its bloom chain (null: no levels) and
// the target the graded world goes to (0: the renderer's back buffer).
struct WorldViewFrameOutput
{
    const BloomMipChain* bloomChain = nullptr;
    uint16_t target = 0;
};
void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid,
                      const WorldViewFrameOutput& output = {});
// Fills the render view's values that depend on the world view.
void WorldView_CompleteRenderView(RenderView& view);
// The world view's own debug console commands: the line of the record, its words read from
// the console's word table.
void WorldView_OnDebugConsoleCommand(const UIEvent::UIE_DebugConsoleInputData* record);
void WorldView_OnResolutionChanged(const void* payload);

// Accessors. The ambient time of day the map is lit with: a value, the speed at which it
// advances while animating, and whether it animates (setters do nothing while disabled).
float WorldView_GetAmbientTimeOfDay();
float WorldView_GetAmbientTimeOfDaySpeed();
int32_t WorldView_IsAmbientTimeOfDayAnimating();
void WorldView_SetAmbientTimeOfDay(float value); // also nothing while lent to a job
void WorldView_SetAmbientTimeOfDaySpeed(float speed);
void WorldView_SetAmbientTimeOfDayAnimating(uint8_t animating);
// (0, 0, 1) while disabled.
void WorldView_GetSunDirection(ZhqVector3& out);
ZhqVector3 WorldView_GetSunDirection();
float WorldView_GetRenderedTimeOfDay(); // 0 while lent to a job
// Null pointers are skipped; zero counts while lent to a job.
void WorldView_GetTerrainBakeCopyCounts(uint32_t* bakes, uint32_t* copies);
int32_t WorldView_GetTerrainState();
// The unit visual's position (z 0); (0, 0) and false when no visual has the id.
bool WorldView_GetUnitVisPosition(ZhqVector3& out, uint64_t unitId);
Graphics::VisualEffectSystem& WorldView_GetVisualEffectSystem();
// All zero while disabled or lent to a job.
void WorldView_GetVFXStats(Graphics::VisualEffectStats& out);
