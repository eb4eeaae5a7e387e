#pragma once
// Stand-in for the world view, replaced by the world view core: every entry records its call
// in Platform::StandInTrace; the sun shines straight down, the terrain is idle (state 0), and
// the post-load update wants two frames after each creation.
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct RenderView;
struct RenderSettings;
class ArtDefManager;
class FOWSystem;
class PlotVisibilityMap;

// The game view's systems the world view and the strategic view draw with.
struct WorldViewSystems
{
    FOWSystem* fog = nullptr;
    PlotVisibilityMap* plotVisibility = nullptr;
    bool skyBoxLoaded = false;
    bool lightingLoaded = false;
};

// Program lifetime.
void WorldView_Load(uint32_t worker, const RenderSettings* settings, const WorldViewSystems& systems);
// Returns every world-view system's globals to their initial state.
void WorldView_Init();
void WorldView_RegisterArtDefConsumers(ArtDefManager& manager);
void WorldView_UpdateGraphicsOptions(const RenderSettings* oldSettings, const RenderSettings* newSettings,
                                     const WorldGrid& grid);
// Around art reloads.
void WorldView_OnBeginContentHotload(uint32_t worker);
void WorldView_OnEndContentHotload(uint32_t worker);

// What the world view is created from, once per game.
struct WorldViewCreateInfo
{
    static constexpr uint32_t kPlayerCount = 64;
    WorldGrid grid;            // matrices and bounds
    uint32_t lightingHash = 0; // FNV-1a of the lighting and water definitions' names
    uint32_t waterHash = 0;
    // Linear red, green, blue and alpha of each player's two colours.
    float primaryColors[kPlayerCount][4] = {};
    float secondaryColors[kPlayerCount][4] = {};
    // Bit i: player i plays at the full level.
    uint64_t fullLevelMask = 0;
    uint32_t playerCount = kPlayerCount;
    // The game's colour list, converted the same way: four floats per entry (owned by the
    // caller).
    const float* colors = nullptr;
    uint32_t colorCount = 0;
};

void WorldView_Create(const WorldViewCreateInfo& info);
// Tests: the last creation record (colors null) and a copy of its colour list, four floats
// per entry.
const WorldViewCreateInfo& WorldView_GetLastCreateInfo();
const float* WorldView_GetLastCreateColors(uint32_t& count);
void WorldView_Update(uint32_t worker, const RenderView& view);
int32_t WorldView_GetTerrainState();
void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid);
ZhqVector3 WorldView_GetSunDirection();
// True while the world view needs more post-load frames.
bool WorldView_PostLoadUpdate(uint32_t worker, float frameTime);
// Fills the render view's values that depend on the world view (nothing in the stand-in).
void WorldView_CompleteRenderView(RenderView& view);
void WorldView_Shutdown();
// The world view's own debug console commands.
void WorldView_OnDebugConsoleCommand(const char* line);

// The ambient time of day the world view lights the map with: a value, the speed at which it
// advances while animating, and whether it animates.
float WorldView_GetAmbientTimeOfDay();
float WorldView_GetAmbientTimeOfDaySpeed();
bool WorldView_IsAmbientTimeOfDayAnimating();
void WorldView_SetAmbientTimeOfDay(float value);
void WorldView_SetAmbientTimeOfDaySpeed(float speed);
void WorldView_SetAmbientTimeOfDayAnimating(bool animating);

// The debug panel's view of the world view (stand-in values: the ambient time is rendered at
// once, zeros otherwise).
float WorldView_GetRenderedTimeOfDay();
void WorldView_GetTerrainCounters(uint32_t& bakes, uint32_t& copies);
struct WorldViewVFXStatistics
{
    float preProcessMs = 0.0f;
    float processMs = 0.0f;
    float postProcessMs = 0.0f;
    int32_t allocatedVFXs = 0;
    int32_t allocatedVFXModels = 0;
    int32_t evaluatedLights = 0;
    int32_t submittedLights = 0;
    int32_t simulatedEffects = 0;
    int32_t simulatedEmitters = 0;
    int32_t simulatedParticles = 0;
    int32_t submittedSprites = 0;
    int32_t submittedTriangles = 0;
    int32_t renderedSurfaces = 0;
    int32_t renderedTriangles = 0;
    int32_t maxPSBs = 0;
    int32_t maxEffects = 0;
    int32_t maxEmitters = 0;
    int32_t maxParticles = 0;
    uint64_t heapBytes = 0;
    int32_t maxSimulationThreads = 0;
};
const WorldViewVFXStatistics& WorldView_GetVFXStatistics();
