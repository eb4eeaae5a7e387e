#pragma once
// The world view's process-wide state: its flags and every system it drives, one static
// instance each (GetWorldViewState). Main thread only, except where a system says otherwise.
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/VisualEffectSystem/JointVisualizer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/HexGridOverlay.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/OverlayStandIns.h"
#include "Graphics/WorldView/Overlays/RangeArrows.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/CoreStandIns.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/FencingSystem.h"
#include "Graphics/WorldView/Landmarks/GreatWallSystem.h"
#include "Graphics/WorldView/Map/StandInSystem.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Landmarks/PlotLandmarkState.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSettings.h"
#include "Graphics/WorldView/Terrain/FalloutContext.h"
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"
#include "Graphics/WorldView/Terrain/WaterPlotWaveQuery.h"
#include "Graphics/WorldView/Terrain/TimeOfDayClock.h"
#include "Graphics/WorldView/Routes/RouteArtConsumer.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/FogOfWar/WorldViewFog.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Platform/Jobs/Job.h"
#include "Synthesis/HexMap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace WorldViewInternal
{
using namespace WorldViewStandIn;

// Render flags: bit 4 mirrors "DynamicLightingEnabled", bit 6 is the console's joint toggle.
constexpr uint8_t kRenderFlagDynamicLights = 0x10;
constexpr uint8_t kRenderFlagJoints = 0x40;

// The eight debug switches of the console.
enum DebugSwitch : uint32_t
{
    kSwitchTerrainUpdate,
    kSwitchTerrainRender,
    kSwitchAmbientOcclusion,
    kSwitchFogMeshes,  // "fowvis"
    kSwitchModels,     // "meshvis"
    kSwitchEffects,    // "vfx"
    kSwitchOverlays,   // "overlay"
    kSwitchSkyBox,     // "skybox"
    kSwitchCount = 8
};

struct CultureVariantStorage
{
    CultureVariantTable table;
    ~CultureVariantStorage() { delete[] table.hashes; }
    // Grows to max(n, 2 x capacity) when too small; a smaller n only lowers the count.
    void Resize(uint32_t n);
};

struct WorldViewState
{
    // Set by the main thread before it adds a job that loads or creates the view, cleared by
    // that job when it is done (WorldView_LendToJob, WorldView_GiveBack).
    std::atomic<bool> lentToJob{false};
    bool disabled = false;
    bool loaded = false;
    bool created = false;
    uint8_t debugSwitches[kSwitchCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The console's "cubemapblend" and "overlaymip".
    bool cubemapBlend = true;
    bool overlayMips = true;
    bool bloomOff = false;
    uint8_t renderFlags = 0;
    bool wrapX = false;
    int32_t subscribedHandlers = 0;

    // Shared objects handed over by Load (not owned).
    WorldViewSystems shared;
    GraphicsOptions options;

    // World-position data kept for the event handlers, and the game's create record.
    WorldViewCreateInfo createInfo;
    // The game's named colours, copied: the religion borders colour by them all game long.
    std::vector<float> namedColors;
    PlotLandmarkGrid plotLandmarks;
    // The plots' visibility as the world view's systems read it (jobs too, between writes).
    FOWVisibilityGrid visibilityGrid;
    // The landmark and fencing systems as the landmark grid sees them.
    std::unique_ptr<PlotLandmarkSink> plotLandmarkSink;
    // The feature-grid words of the last creation (the national-park anchor rule reads them).
    FeatureGridFlags featureGridFlags;
    WaterPlotMap waterPlots;
    // The map's plots and the terrain description made of them, from before the terrain build
    // (which reads the description's map cells) until the description's later steps end.
    std::vector<WorldViewPlotInfo> describedPlots;
    TerrainDescriptionGrid terrainDescription;
    // The terrain build's river-source plots as (plot index, water key), for the water.
    std::vector<std::pair<int32_t, int32_t>> riverSourceKeys;
    CultureVariantStorage cultureVariants;
    WorldViewLighting lighting;
    Platform::JobSet jobSet;

    // The "FOW" art listener: the fog re-places its decorations after an art reload.
    struct FogArtListener final : IArtDefListener
    {
        explicit FogArtListener(const WorldViewSystems& systems) : shared(systems) {}
        void OnArtDefsChanged(uint32_t) override
        {
            if (shared.fog)
                shared.fog->Rebuild();
        }
        const WorldViewSystems& shared;
    } fogArt{shared};
    WorldView::TimeOfDayClock timeOfDay;
    // The lighting the clock evaluates: the program's game lighting (tests may give their own).
    Lighting::GameLighting* gameLighting = &Lighting::GameLighting::Get();
    // The time-of-day configuration the console chose (0: none).
    uint32_t timeOfDayConfig = 0;
    // The process-wide water context and the library it attaches to.
    ::WaterContext& water = ::WaterContext::Get();
    ::WaterLibrary& waterLibrary = ::WaterLibrary::Get();
    WorldView::NaturalWonderContext naturalWonders;
    WorldView::NaturalWonderArtListener naturalWonderArt{naturalWonders}; // listens to "Terrain"
    Graphics::UnitContext units;
    WorldView::GreatWallSystem greatWall;
    AsyncUpdateManager asyncUpdates;
    WorldView::FencingSystem fencing;
    WorldView::DynGeoVisSystem dynGeoVis;
    // Walls and towers: the "DynamicGeometry" art, its models, the records and the plots' walls.
    WorldView::DynamicGeometryConsumer dynamicArt;
    WorldView::DynGeoModelAssets dynamicAssets;
    WorldView::DynamicSystem dynamicSystem;
    WorldView::DynamicManager dynamicManager;
    DecalManager dynamicDecals; // in the terrain's store list while a world exists
    DecalManager genericObjectDecals; // the scripted objects' landmark decals, likewise
    // The "Clutter" art's foliage sets, the patches and the plots' clutter layers.
    ::ClutterDefinitions clutterDefinitions;
    ::ClutterSystem clutter;
    ::ClutterPlotGrid clutterPlots;
    ArtConsumer clutterArt{"ClutterArtConsumer"};
    ::LandmarkSystem landmarks;
    ::LandmarkArtConsumer landmarkArt; // the "Landmarks" art consumer
    Engine::TerrainFlattenGrid terrainFlatten;
    WorldView::FarmSystem farms;
    CullingVolumeSet farmCulling; // this frame's view volumes, which the farm vises are culled by
    WorldView::FarmArtDefinitions farmArt; // the "Farms" art consumer
    WorldViewWonderMovies wonderMovies;
    WorldView::RouteSystem routes;
    WorldView::RouteArtConsumer routeArt; // the "WorldViewRoutes" art consumer

    ::CultureBordersOverlay cultureBorders;
    ::OneTurnBorderOverlay oneTurnBorder{"OneTurnBorder"};
    ::ReligionBorderOverlay religionBorder1{"ReligionBorder#1"}; // religion colouring
    ::BorderedHighlightsOverlay continentBorder;
    ::ReligionBorderOverlay religionBorder3{"ReligionBorder#3"}; // government colouring
    ::OneTurnBorderOverlay rangedAttackBorder{"RangedAttackBorder"};
    ::OneTurnBorderOverlay nationalParksBorder{"NationalParksBorder"};
    ::OneTurnBorderOverlay greatPeopleBorder{"GreatPeopleBorder"};
    ::BorderDrawResources borderResources;
    ::RouteOverlay routeOverlay;
    ::HexHighlightOverlay hexHighlight;
    ::HexGridOverlay hexGrid;
    ::PathOverlay pathOverlay;
    ::RangeArrows rangeArrows;
    ::RangeArrowResources rangeArrowArt; // the "RangeArrows" art consumer
    // The "UILensAsset" consumer and the world view's front object for it.
    LensModels::LensModelSystem lensModelSystem;
    LensModels::LensModelContext lensModels;
    ::VisualEffectOverlay effectOverlay;
    EffectOverlayDrawing effectOverlayDrawing;
    // The overlay list in mask-bit order: the hex, path, route and effect overlays and the borders.
    ::OverlayTexture overlayList; // the "Overlay" art consumer
    ::OverlayRenderer overlayRenderer;

    // The world's models (units, districts, landmarks, clutter, wonders) and the effects' models.
    Graphics::ModelVisSystem worldVis;
    Graphics::ModelVisSystem effectVis;
    Graphics::FOWMeshVisSystem fowMeshVis;
    CoastalWaves::CoastalWaveSystem waves;
    WaterPlotWaveQuery waveWater;
    CoastalWaves::WaveSettingsConsumer waveArt{waves}; // the "Wave" art consumer
    WorldView::FalloutContext fallout;
    IndirectGridSystem indirectGridSystem; // the "IndirectGrid" art consumer
    IndirectGrid indirectGrid;
    IndirectGridSize indirectGridSize = {0, 0};
    ::DynLightContext dynLights;
    DynLightResources lightResources;
    ::AOSystem ambientOcclusion;
    BlockerDatabase blockers;
    PlotGrid plotGrid;
    PlotChangeBuffer plotChangeBuffer;
    // The process-wide terrain context, and the renderer the world view draws it with.
    ::TerrainContext& terrain = ::TerrainContext::Get();
    ::TerrainRenderer terrainRenderer;
    ::FeatureGrid featureGrid;
    ::FeaturelineBlockerManager featurelineBlockers;
    Engine::PlotMask plotChangeMask;
    // What the effect system drives: they outlive it, since its destructor still releases
    // through them.
    Particle::ParticleSystem particles;
    Graphics::ParticleSystemEffects particleEffects{particles};
    Graphics::VFXRender effectRender{effects};
    Graphics::VFXModelVisHost effectModels{effectVis, effects};
    Graphics::ModelVisDrawDataModels effectModelData;
    Graphics::JointVisualizer effectJoints; // "toggle joints"
    Graphics::VisualEffectSystem effects;
    Graphics::VFXArtDefConsumer effectArt;
    // The sky drawn in the main view, held while the view is loaded.
    ::Sky* sky = nullptr;
};

// The eight border overlays, each on its own grid and job: their order does not matter.
inline std::array<::CultureBordersOverlay*, 8> BorderOverlays(WorldViewState& state)
{
    return {&state.cultureBorders,  &state.oneTurnBorder,       &state.religionBorder1,   &state.rangedAttackBorder,
            &state.religionBorder3, &state.continentBorder,     &state.nationalParksBorder, &state.greatPeopleBorder};
}

WorldViewState& GetWorldViewState();
// The state for the main thread's readers outside the game view (the debug overlays): null
// while it is lent to a job.
WorldViewState* PublishedWorldViewState();
uint32_t CallerWorkerIndex();

// Creation steps over the game's plots: the landmark grid, the terrain description (with the
// feature grid, clutter and water plot map) and the first resolution of every plot.
void CreatePlotLandmarkGrid(WorldViewState& state);
// The description's cells from the plots (before the terrain build), then the steps after it.
void DescribeTerrain(WorldViewState& state);
void BuildTerrainDescription(WorldViewState& state);
void ResolveAllPlots(WorldViewState& state);
// The terrain of the map: its build (a map the build refuses leaves it empty) and renderer.
void CreateWorldTerrain(WorldViewState& state, const WorldViewCreateInfo& info, uint32_t worker);
void FillTerrainBuildParameters(TerrainBuildParameters& parameters, const WorldViewCreateInfo& info,
                                const GraphicsOptions& options, const Synthesis::HexMap& map);
// The hex map cells of a width x height map from the description's map cells: class,
// sub-class, feature hash, river and cliff edges. Plots the description lacks read as ocean.
void FillHexMapCells(const TerrainDescriptionGrid& description, int32_t width, int32_t height,
                     std::vector<Synthesis::HexMapCell>& cells);
void ReleasePlotData(WorldViewState& state);
// The map's water from the water plot map (a map without water leaves it inert), and its
// draws of a frame (the overlay entry first when asked for).
void CreateWorldWater(WorldViewState& state, const WorldViewCreateInfo& info, uint32_t worker);
void RenderWorldWater(WorldViewState& state, const RenderView& view, uint16_t colour, uint16_t depth,
                      uint32_t worker, bool overlay);
// The coastal waves along the built terrain's coastlines.
void CreateCoastalWaves(WorldViewState& state);
// The clutter system and its plot grid for the new map (before the plots are filled), and
// the visibility every plot starts with.
void CreateClutter(WorldViewState& state);
void SetInitialClutterVisibility(WorldViewState& state, int32_t x, int32_t y, int32_t visibility);
// The effect system's set-up and its log lines (WorldViewEffects.cpp).
void AttachEffectRegistries(WorldViewState& state);
void ConfigureEffects(WorldViewState& state);
// The effects' frame step, at the light environment's night threshold.
void UpdateEffects(WorldViewState& state, uint32_t worker, const RenderView& view);
void LogEffectFigures(const WorldViewState& state, const char* when);

} // namespace WorldViewInternal
