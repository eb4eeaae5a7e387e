// The state's constructor: it creates the systems in member order on the heap, which the
// owner deletes in reverse.
#include "Graphics/WorldView/WorldViewState.h"
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/Scene/VisualEffectSystem/JointVisualizer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/WorldView/FogOfWar/WorldViewFog.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/PlotLandmarkState.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Landmarks/WorldViewGreatWall.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/HexGridOverlay.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"
#include "Graphics/WorldView/WorldViewEffectOverlay.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Platform/Jobs/Job.h"
#include "Synthesis/HexMap.h"

#include <utility>

namespace WorldViewInternal
{
// The effect system and what it drives, in their member order: the render and the model host
// keep a reference to the effect system, bound before it is constructed.
struct EffectSystems
{
    // Members are constructed in declaration order, not in the order written here, and `effects`
    // comes after `effectRender` and `effectModels`. Both may therefore only store the reference
    // in their constructors; calling through it that early would use an object that does not exist
    // yet.
    explicit EffectSystems(Graphics::ModelVisSystem& effectVis) : effectModels{effectVis, effects} {}
    // Stands first because `particleEffects` is constructed from it on the next line.
    Particle::ParticleSystem particles;
    Graphics::ParticleSystemEffects particleEffects{particles};
    Graphics::VFXRender effectRender{effects};
    Graphics::VFXModelVisHost effectModels;
    Graphics::ModelVisDrawDataModels effectModelData;
    Graphics::JointVisualizer effectJoints;
    // Declared after what it drives, so that it is destroyed before them and its destructor can
    // still release through them. Moving it up to spare the early references would break that.
    Graphics::VisualEffectSystem effects;
    Graphics::VFXArtDefConsumer effectArt;
};

// Constructs a system, records how to delete it and returns a reference that holds until the owner
// is destroyed. The record keeps only an untyped pointer, so one list can hold systems of
// unrelated types.
template <class System, class... Args> System& SystemOwner::Make(Args&&... args)
{
    // Room for the new entry is made before the system exists. If the allocation throws, nothing
    // has been created yet, and the push_back below no longer needs to allocate, so it cannot
    // throw and lose the system.
    owned_.reserve(owned_.size() + 1);
    System* system = new System(std::forward<Args>(args)...);
    // The lambda captures nothing and so converts to a plain function pointer; it restores the
    // type, because deleting through `void*` would not run the destructor.
    owned_.push_back({system, [](void* held) { delete static_cast<System*>(held); }});
    return *system;
}

// Takes over a system known only by its interface. The pointer must not be null, since it is
// dereferenced for the result, and an implementation derived from Face needs a virtual destructor
// there, because the deletion goes through Face.
template <class Face> Face& SystemOwner::Adopt(std::unique_ptr<Face> system)
{
    // While this may throw, the unique_ptr still owns the system and would delete it; only after
    // it is ownership let go.
    owned_.reserve(owned_.size() + 1);
    Face* held = system.release();
    owned_.push_back({held, [](void* face) { delete static_cast<Face*>(face); }});
    return *held;
}

// The vector would free only its records, not the systems they point at, so each is destroyed
// here. Last made goes first: a system may use in its destructor whatever was made before it.
SystemOwner::~SystemOwner()
{
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        it->destroy(it->system);
}

// The header's declaration order decides the order of creation, not this list, so a system that
// needs another must be declared after it. `owner` stands before the first system and is ready for
// every Make and Adopt; if a later constructor throws, it deletes those already made. The game
// lighting and the terrain come from Get() and are not owned. EffectSystems is made last, after
// the `effectVis` it takes, and so is deleted first; the eight references after it name its
// members and own nothing.
WorldViewState::WorldViewState()
    : timeOfDay(owner.Adopt(WorldView::MakeWorldViewTimeOfDayClock())), gameLighting(&Lighting::GameLighting::Get()),
      water(owner.Adopt(MakeWorldViewWater())), naturalWonders(owner.Adopt(WorldView::MakeWorldViewNaturalWonders())),
      units(owner.Make<Graphics::UnitContext>()), greatWall(owner.Adopt(WorldView::MakeWorldViewGreatWall())),
      asyncUpdates(owner.Make<AsyncUpdateManager>()), fencing(owner.Adopt(WorldView::MakeWorldViewFencing())),
      dynamicGeometry(owner.Adopt(WorldView::MakeWorldViewDynamicGeometry())),
      genericObjectDecals(owner.Make<DecalManager>()), clutter(owner.Adopt(MakeWorldViewClutter())),
      landmarks(owner.Make<::LandmarkSystem>()), landmarkArt(owner.Make<::LandmarkArtConsumer>()),
      terrainFlatten(owner.Make<Engine::TerrainFlattenGrid>()), farms(owner.Adopt(WorldView::MakeWorldViewFarms())),
      farmCulling(owner.Make<CullingVolumeSet>()), wonderMovies(owner.Make<WorldViewWonderMovies>()),
      routes(owner.Adopt(WorldView::MakeWorldViewRoutes())), cultureBorders(owner.Make<::CultureBordersOverlay>()),
      oneTurnBorder(owner.Make<::OneTurnBorderOverlay>("OneTurnBorder")),
      religionBorder1(owner.Make<::ReligionBorderOverlay>("ReligionBorder#1")),
      continentBorder(owner.Make<::BorderedHighlightsOverlay>()),
      religionBorder3(owner.Make<::ReligionBorderOverlay>("ReligionBorder#3")),
      rangedAttackBorder(owner.Make<::OneTurnBorderOverlay>("RangedAttackBorder")),
      nationalParksBorder(owner.Make<::OneTurnBorderOverlay>("NationalParksBorder")),
      greatPeopleBorder(owner.Make<::OneTurnBorderOverlay>("GreatPeopleBorder")),
      borderResources(owner.Make<::BorderDrawResources>()), routeOverlay(owner.Make<::RouteOverlay>()),
      hexHighlight(owner.Make<::HexHighlightOverlay>()), hexGrid(owner.Make<::HexGridOverlay>()),
      pathOverlay(owner.Make<::PathOverlay>()), rangeArrows(owner.Adopt(MakeWorldViewRangeArrows())),
      lensModels(owner.Adopt(LensModels::MakeWorldViewLensModels())),
      effectOverlay(owner.Make<::VisualEffectOverlay>()), effectOverlayDrawing(owner.Make<::WorldViewEffectOverlay>()),
      overlayList(owner.Make<::OverlayTexture>()), overlayRenderer(owner.Make<::OverlayRenderer>()),
      worldVis(owner.Make<Graphics::ModelVisSystem>()), effectVis(owner.Make<Graphics::ModelVisSystem>()),
      fowMeshVis(owner.Make<Graphics::FOWMeshVisSystem>()), waves(owner.Adopt(CoastalWaves::MakeWorldViewWaves())),
      fallout(owner.Adopt(WorldView::MakeWorldViewFallout())), indirectGridSystem(owner.Make<IndirectGridSystem>()),
      indirectGrid(owner.Make<IndirectGrid>()), indirectGridSize(owner.Make<IndirectGridSize>()),
      dynLights(owner.Adopt(MakeWorldViewLights())), ambientOcclusion(owner.Adopt(MakeWorldViewAmbientOcclusion())),
      blockers(owner.Make<BlockerDatabase>()), plotGrid(owner.Make<PlotGrid>()),
      plotChangeBuffer(owner.Make<PlotChangeBuffer>()), terrain(::TerrainContext::Get()),
      terrainRenderer(owner.Adopt(MakeWorldViewTerrainRenderer())), featureGrid(owner.Make<::FeatureGrid>()),
      featurelineBlockers(owner.Make<::FeaturelineBlockerManager>()), plotChangeMask(owner.Make<Engine::PlotMask>()),
      effectSystems(owner.Make<EffectSystems>(effectVis)), particles(effectSystems.particles),
      particleEffects(effectSystems.particleEffects), effectRender(effectSystems.effectRender),
      effectModels(effectSystems.effectModels), effectModelData(effectSystems.effectModelData),
      effectJoints(effectSystems.effectJoints), effects(effectSystems.effects), effectArt(effectSystems.effectArt)
{
}

// Gathers the borders under their common base, so callers can loop over them without knowing the
// derived types. The pointers are borrowed and hold as long as the state does.
std::array<::CultureBordersOverlay*, 8> BorderOverlays(WorldViewState& state)
{
    // A new border overlay has to be added here and in the array's size: raising the size to 9
    // with eight entries named would still compile and leave the ninth pointer null.
    return {&state.cultureBorders,  &state.oneTurnBorder,   &state.religionBorder1,     &state.rangedAttackBorder,
            &state.religionBorder3, &state.continentBorder, &state.nationalParksBorder, &state.greatPeopleBorder};
}
} // namespace WorldViewInternal
