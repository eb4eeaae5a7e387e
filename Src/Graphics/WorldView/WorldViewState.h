#pragma once
// The world view's process-wide state: its flags and every system it drives, one static
// instance each (GetWorldViewState). Main thread only, except where a system says otherwise.
// The records live here by value; the systems live on the heap, reached through one reference
// each, so that this header needs only their declarations.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/WorldView/FogOfWar/WorldViewFog.h"
#include "Graphics/WorldView/Landmarks/PlotLandmarkState.h"
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/Jobs/Job.h"
#include "Synthesis/HexMap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct TerrainBuildParameters;
class WorldViewWater;
class AsyncUpdateManager;
class DecalManager;
class WorldViewClutter;
class LandmarkSystem;
class LandmarkArtConsumer;
struct CullingVolumeSet;
class CultureBordersOverlay;
class OneTurnBorderOverlay;
class ReligionBorderOverlay;
class BorderedHighlightsOverlay;
struct BorderDrawResources;
class RouteOverlay;
class HexHighlightOverlay;
class HexGridOverlay;
class PathOverlay;
class WorldViewRangeArrows;
class VisualEffectOverlay;
class OverlayTexture;
class OverlayRenderer;
class IndirectGridSystem;
class IndirectGrid;
struct IndirectGridSize;
class WorldViewLights;
class WorldViewAmbientOcclusion;
class BlockerDatabase;
class PlotGrid;
class PlotChangeBuffer;
class TerrainContext;
class WorldViewTerrainRenderer;
class FeatureGrid;
class FeaturelineBlockerManager;
class Sky;
namespace Engine
{
class TerrainFlattenGrid;
class PlotMask;
} // namespace Engine
namespace Lighting
{
class GameLighting;
}
namespace Particle
{
class ParticleSystem;
}
namespace Graphics
{
class UnitContext;
class ModelVisSystem;
class FOWMeshVisSystem;
class ParticleSystemEffects;
class VFXRender;
class VFXModelVisHost;
class ModelVisDrawDataModels;
class JointVisualizer;
class VisualEffectSystem;
class VFXArtDefConsumer;
} // namespace Graphics
namespace WorldView
{
class WorldViewTimeOfDayClock;
class WorldViewNaturalWonders;
class WorldViewGreatWall;
class WorldViewFencing;
class WorldViewDynamicGeometry;
class WorldViewFarms;
class WorldViewRoutes;
class WorldViewFallout;
} // namespace WorldView
namespace CoastalWaves
{
class WorldViewWaves;
} // namespace CoastalWaves
namespace LensModels
{
class WorldViewLensModels;
} // namespace LensModels
class WorldViewEffectOverlay;

namespace WorldViewInternal
{
// Render flags: bit 4 mirrors "DynamicLightingEnabled", bit 6 is the console's joint toggle.
constexpr uint8_t kRenderFlagDynamicLights = 0x10;
constexpr uint8_t kRenderFlagJoints = 0x40;

// The eight debug switches of the console.
enum DebugSwitch : uint32_t
{
    kSwitchTerrainUpdate,
    kSwitchTerrainRender,
    kSwitchAmbientOcclusion,
    kSwitchFogMeshes, // "fowvis"
    kSwitchModels,    // "meshvis"
    kSwitchEffects,   // "vfx"
    kSwitchOverlays,  // "overlay"
    kSwitchSkyBox,    // "skybox"
    kSwitchCount = 8
};

struct CultureVariantStorage
{
    CultureVariantTable table;
    ~CultureVariantStorage() { delete[] table.hashes; }
    // Grows to max(n, 2 x capacity) when too small; a smaller n only lowers the count.
    void Resize(uint32_t n);
};

// Owns the state's systems on the heap. Make creates one in the state's constructor at its
// member's place; the owner deletes them in reverse, so they go in the order they had as values.
class SystemOwner
{
public:
    SystemOwner() = default;
    SystemOwner(const SystemOwner&) = delete;
    SystemOwner& operator=(const SystemOwner&) = delete;
    ~SystemOwner();
    template <class System, class... Args> System& Make(Args&&... args);
    // A system made behind its face by the library that owns it.
    template <class Face> Face& Adopt(std::unique_ptr<Face> system);

private:
    struct Owned
    {
        void* system;
        void (*destroy)(void*);
    };
    std::vector<Owned> owned_;
};

struct WorldViewWonderMovies;
struct EffectSystems;

struct WorldViewState
{
    WorldViewState();
    WorldViewState(const WorldViewState&) = delete;
    WorldViewState& operator=(const WorldViewState&) = delete;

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
    // The feature lines the creation handed to the clutter as runs.
    int32_t splineClutterRuns = 0;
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
    // The systems from here on, created in this order by the constructor.
    SystemOwner owner;
    WorldView::WorldViewTimeOfDayClock& timeOfDay;
    // The lighting the clock evaluates: the program's game lighting (tests may give their own).
    Lighting::GameLighting* gameLighting = nullptr;
    // The time-of-day configuration the console chose (0: none).
    uint32_t timeOfDayConfig = 0;
    // The process-wide water context and the library it attaches to.
    ::WorldViewWater& water;
    WorldView::WorldViewNaturalWonders& naturalWonders; // with its "Terrain" art listener
    Graphics::UnitContext& units;
    WorldView::WorldViewGreatWall& greatWall;
    AsyncUpdateManager& asyncUpdates;
    WorldView::WorldViewFencing& fencing;
    // Walls and towers: their visuals, the "DynamicGeometry" art, its models, the records, the
    // plots' walls and their decals (in the terrain's store list while a world exists).
    WorldView::WorldViewDynamicGeometry& dynamicGeometry;
    DecalManager& genericObjectDecals; // the scripted objects' landmark decals, likewise
    // The "Clutter" art's foliage sets, the patches and the plots' clutter layers.
    ::WorldViewClutter& clutter;
    ::LandmarkSystem& landmarks;
    ::LandmarkArtConsumer& landmarkArt; // the "Landmarks" art consumer
    Engine::TerrainFlattenGrid& terrainFlatten;
    WorldView::WorldViewFarms& farms; // with the "Farms" art consumer
    CullingVolumeSet& farmCulling;    // this frame's view volumes, which the farm vises are culled by
    WorldViewWonderMovies& wonderMovies;
    WorldView::WorldViewRoutes& routes; // with the "WorldViewRoutes" art consumer

    ::CultureBordersOverlay& cultureBorders;
    ::OneTurnBorderOverlay& oneTurnBorder;
    ::ReligionBorderOverlay& religionBorder1; // religion colouring
    ::BorderedHighlightsOverlay& continentBorder;
    ::ReligionBorderOverlay& religionBorder3; // government colouring
    ::OneTurnBorderOverlay& rangedAttackBorder;
    ::OneTurnBorderOverlay& nationalParksBorder;
    ::OneTurnBorderOverlay& greatPeopleBorder;
    ::BorderDrawResources& borderResources;
    ::RouteOverlay& routeOverlay;
    ::HexHighlightOverlay& hexHighlight;
    ::HexGridOverlay& hexGrid;
    ::PathOverlay& pathOverlay;
    ::WorldViewRangeArrows& rangeArrows; // with the "RangeArrows" art consumer
    // The "UILensAsset" consumer and the world view's front object for it.
    LensModels::WorldViewLensModels& lensModels;
    ::VisualEffectOverlay& effectOverlay;
    WorldViewEffectOverlay& effectOverlayDrawing;
    // The overlay list in mask-bit order: the hex, path, route and effect overlays and the borders.
    ::OverlayTexture& overlayList; // the "Overlay" art consumer
    ::OverlayRenderer& overlayRenderer;

    // The world's models (units, districts, landmarks, clutter, wonders) and the effects' models.
    Graphics::ModelVisSystem& worldVis;
    Graphics::ModelVisSystem& effectVis;
    Graphics::FOWMeshVisSystem& fowMeshVis;
    // The coastal waves, their "Wave" art consumer and water query.
    CoastalWaves::WorldViewWaves& waves;
    WorldView::WorldViewFallout& fallout;
    IndirectGridSystem& indirectGridSystem; // the "IndirectGrid" art consumer
    IndirectGrid& indirectGrid;
    IndirectGridSize& indirectGridSize;
    ::WorldViewLights& dynLights; // with its pair of handles
    ::WorldViewAmbientOcclusion& ambientOcclusion;
    BlockerDatabase& blockers;
    PlotGrid& plotGrid;
    PlotChangeBuffer& plotChangeBuffer;
    // The process-wide terrain context, and the renderer the world view draws it with.
    ::TerrainContext& terrain;
    ::WorldViewTerrainRenderer& terrainRenderer;
    ::FeatureGrid& featureGrid;
    ::FeaturelineBlockerManager& featurelineBlockers;
    Engine::PlotMask& plotChangeMask;
    // What the effect system drives: they outlive it, since its destructor still releases
    // through them. They are made together, since two of them hold the effect system before it
    // is constructed.
    EffectSystems& effectSystems;
    Particle::ParticleSystem& particles;
    Graphics::ParticleSystemEffects& particleEffects;
    Graphics::VFXRender& effectRender;
    Graphics::VFXModelVisHost& effectModels;
    Graphics::ModelVisDrawDataModels& effectModelData;
    Graphics::JointVisualizer& effectJoints; // "toggle joints"
    Graphics::VisualEffectSystem& effects;
    Graphics::VFXArtDefConsumer& effectArt;
    // The sky drawn in the main view, held while the view is loaded.
    ::Sky* sky = nullptr;
};

// The eight border overlays, each on its own grid and job: their order does not matter.
std::array<::CultureBordersOverlay*, 8> BorderOverlays(WorldViewState& state);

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
void RenderWorldWater(WorldViewState& state, const RenderView& view, uint16_t colour, uint16_t depth, uint32_t worker,
                      bool overlay);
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
