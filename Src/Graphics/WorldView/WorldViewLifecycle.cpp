// Load, art registration, create, post-load, content hot-load, shutdown and unload of the
// world view, in the order the systems expect.
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "ZhqModelFramework/ModelDrawData.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"
#include "Graphics/WorldView/Landmarks/FarmVisType.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisType.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/WorldViewEvents.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainFlattenGrid.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/Scene/VisualEffectSystem/JointVisualizer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"
#include "Graphics/WorldView/Landmarks/LandmarkModelVisRecords.h"
#include "Graphics/WorldView/Landmarks/WorldView_DynGeoVisSystem.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Landmarks/WorldViewGreatWall.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/WorldView/Map/PlotChangeBuffer.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/ShaderSetRegistry.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/HexGridOverlay.h"
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelSystem.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/PathOverlay.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"
#include "Graphics/WorldView/Routes/RouteBuildPlot.h"
#include "Graphics/WorldView/Routes/RouteDoodadVisuals.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldView_AsyncUpdateManager.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/WorldView/WorldViewEffectOverlay.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Events/Events_Base.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace WorldViewInternal
{
// Lifecycle functions in this namespace and below reach the same object through this call. It is
// built on the first call, which the language makes thread-proof, and lasts until the program
// ends, so pointers to its members stay good across games and across unload and reload.
WorldViewState& GetWorldViewState()
{
    static WorldViewState state;
    return state;
}

// Readers that may run while a job owns the state call this instead of GetWorldViewState and must
// accept null. The acquire load pairs with the release store in WorldView_GiveBack: a reader that
// sees false also sees what the job wrote before giving the state back.
WorldViewState* PublishedWorldViewState()
{
    WorldViewState& state = GetWorldViewState();
    return state.lentToJob.load(std::memory_order_acquire) ? nullptr : &state;
}

// A thread that is not a job worker has a negative index and is treated as worker 0, so the result
// can be passed on as an unsigned slot. Index -1 gives 0, index 3 gives 3.
uint32_t CallerWorkerIndex()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker < 0 ? 0u : static_cast<uint32_t>(worker);
}

// Grows the hash array when n passes its capacity, otherwise only changes the count. Entries kept
// by a shrink and uncovered by a later growth still hold their old values, so a caller writes its
// slots after resizing, as BuildCultureVariantTable does.
void CultureVariantStorage::Resize(uint32_t n)
{
    if (table.capacity < n)
    {
        // At least doubling keeps repeated small growths from reallocating each time: capacity 4
        // and n 5 give 8, while capacity 4 and n 20 give 20. A first call with capacity 0 gives
        // exactly n.
        const uint32_t grown = std::max(n, 2 * table.capacity);
        // The parentheses zero the new array, so slots past the copied ones read as 0 rather than
        // as leftover memory.
        uint32_t* hashes = new uint32_t[grown]();
        // The old count, not n, bounds the copy, and it comes before the delete because it reads
        // the old array. The count changes only at the end of the function for the same reason.
        std::copy(table.hashes, table.hashes + table.count, hashes);
        delete[] table.hashes;
        table.hashes = hashes;
        table.capacity = grown;
    }
    table.count = n;
}
} // namespace WorldViewInternal

using namespace WorldViewInternal;

namespace
{
// Fits the event system's callback shape. The first argument is the state pointer given in
// ResolutionListener; it goes unread because the handler needs only the payload.
void ResolutionChangedThunk(void*, const void* payload)
{
    WorldView_OnResolutionChanged(payload);
}

// WorldView_Load subscribes and WorldView_Unload unsubscribes with a delegate built here, so both
// name the same object and the same function. Changing either half in one place only would break
// the pairing.
Events::ListenerDelegate ResolutionListener()
{
    return Events::ListenerDelegate(&GetWorldViewState(), &ResolutionChangedThunk);
}

// The listener of a world-view system, one object a system, so a system listening to several
// consumers is told once a pass; null for a name no system answers to.
IArtDefListener* SystemListener(WorldViewState& state, const char* system)
{
    // Names are compared by content and are the system names of kListeners, not the consumer
    // names: the fog answers to "WorldViewFog" here while its consumer is called "FOW". A new
    // system needs a line here as well as a row in that table.
    if (std::strcmp(system, "TerrainContext") == 0)
        return &state.terrain;
    if (std::strcmp(system, "IndirectGridSystem") == 0)
        return &state.indirectGridSystem;
    if (std::strcmp(system, "WaterContext") == 0)
        return &state.water.ArtListener();
    if (std::strcmp(system, "NaturalWonderContext") == 0)
        return &state.naturalWonders.ArtListener();
    if (std::strcmp(system, "ClutterSystem") == 0)
        return &state.clutter.ArtListener();
    if (std::strcmp(system, "LandmarkSystem") == 0)
        return &state.landmarks;
    if (std::strcmp(system, "FarmSystem") == 0)
        return &state.farms.ArtListener();
    if (std::strcmp(system, "DynamicSystem") == 0)
        return &state.dynamicGeometry.ArtListener();
    if (std::strcmp(system, "WorldViewFog") == 0)
        return &state.fogArt;
    if (std::strcmp(system, "UnitContext") == 0)
        return &state.units;
    if (std::strcmp(system, "RouteSystem") == 0)
        return &state.routes.ArtListener();
    if (std::strcmp(system, "WonderMovieSystem") == 0)
        return &state.wonderMovies.listener;
    if (std::strcmp(system, "VisualEffectArtConsumer") == 0)
        return &state.effectArt;
    // This listener comes from the generic object system's own accessor, not from the world-view
    // state, so it takes no part in the state's members.
    if (std::strcmp(system, "GenericObjectSystem") == 0)
        return &WorldView_GetGenericObjectSystem().ArtListener();
    return nullptr;
}

// The fog of war of the map: its targets, the plot visibility map and the terrain's coastlines.
void CreateWorldFog(WorldViewState& state)
{
    // The fog object is borrowed from the caller of WorldView_Load and may be absent; the world
    // then goes on without fog of war.
    if (!state.shared.fog)
        return;
    const WorldViewCreateInfo& info = state.createInfo;
    const WorldViewRenderTargets& targets = WorldView_GetRenderTargets();
    // The record below points at this local set, so the set has to stay in scope until the fog's
    // Create call at the end has returned.
    const Engine::SplineSet coast(&state.terrain.GetFeatureLines());
    WorldViewFogCreateRecord record;
    record.map = state.shared.plotVisibility;
    record.grid = &info.grid;
    // Mode 1 is the east-west wrapping map. The same test is repeated wherever a system in this
    // file is told whether to wrap.
    record.wraps = info.mode == 1;
    record.hexWidth = static_cast<float>(info.plotWidth);
    record.primaryOverlay = targets.primaryOverlay;
    record.terrainHeightMask = targets.terrainHeightMask;
    record.fogMask = targets.fowMask;
    record.coastSplines = &coast;
    // Bit 6 of a plot's byte: the plot is marked in the change mask (its ground lowered).
    record.flagGrid = state.plotChangeMask.GetBytes();
    // The mask's bytes and size are read here, so WorldView_Create initialises the plot change
    // mask before it calls this function.
    record.flagWidth = state.plotChangeMask.GetWidth();
    record.flagHeight = state.plotChangeMask.GetHeight();
    state.shared.fog->Create(record);
}

// The river and coastline blockers from the terrain's lines; the x range spans one wrap period.
void BuildFeaturelineBlockers(WorldViewState& state)
{
    // Column mapWidth is one past the last, so its centre lies exactly one wrap period east of
    // column 0. Moving both ends half a column west makes the range run from plot edge to plot
    // edge. With 10 columns 64 apart and column 0 at x 0, west is 0, east is 640, half is 32 and
    // the range is -32 to 608.
    const WorldViewCreateInfo& info = state.createInfo;
    const float west = WorldGrid::GetPlotCentre(info.grid, 0, 0).x;
    const float east = WorldGrid::GetPlotCentre(info.grid, info.mapWidth, 0).x;
    // The division relies on a map width above zero, which MapSizeAccepted has already established
    // before WorldView_Create stores the create info.
    const float half = 0.5f * (east - west) / static_cast<float>(info.mapWidth);
    const Engine::SplineSet splines(&state.terrain.GetFeatureLines());
    state.featurelineBlockers.Build(splines, state.blockers, {west - half, east - half, info.mode == 1});
}

// Both sides must lie between 1 and the limit, inclusive. Later steps divide by the map width and
// size arrays from the two sides, so they count on this test having passed.
bool MapSizeAccepted(const WorldViewCreateInfo& info)
{
    const int32_t limit = WorldViewCreateInfo::kMaxMapSide;
    return info.mapWidth > 0 && info.mapHeight > 0 && info.mapWidth <= limit && info.mapHeight <= limit;
}

// Slot i belongs to the i-th era in the host's own order, not in index order as in CreateUnits. A
// named era stores the hash of its name; an unnamed era with index 3 stores the number 3.
void BuildCultureVariantTable(WorldViewState& state)
{
    std::vector<WorldViewEra> eras;
    WorldView_GetHost().GetEras(eras);
    const uint32_t count = static_cast<uint32_t>(eras.size());
    // The resize comes before the writes because it may replace the hash array; the loop then
    // fills each of the count slots, so no value from an earlier game remains within the count.
    state.cultureVariants.Resize(count);
    CultureVariantTable& table = state.cultureVariants.table;
    // An era without a name keeps its catalogue index.
    for (uint32_t i = 0; i < count; ++i)
        table.hashes[i] =
            eras[i].name.empty() ? static_cast<uint32_t>(eras[i].index) : Platform::HashString(eras[i].name.c_str());
}

// A plain function with an untyped context, so the unit system can ask for heights without knowing
// the sampler's type. The pointer must be the TerrainHeightSampler that CreateUnits hands over
// with it, since the cast checks nothing.
float UnitHeightAt(const void* sampler, float x, float y)
{
    ZhqVector2 at{x, y};
    return static_cast<const Engine::TerrainHeightSampler*>(sampler)->GetHeightAt(at);
}

// Units stand on the water where it lies above the ground.
float UnitWaterHeight(const void* sampler)
{
    return static_cast<const Engine::TerrainHeightSampler*>(sampler)->GetWaterHeight();
}

// The unit system reads the game's eras once per game, in their order.
void CreateUnits(WorldViewState& state, const WorldViewCreateInfo& info)
{
    std::vector<WorldViewEra> eras;
    WorldView_GetHost().GetEras(eras);
    // The sort gives the units an order by era index whatever order the host reports. Being
    // stable, it leaves eras with equal indices in the host's order, so the result does not vary
    // from run to run.
    std::stable_sort(eras.begin(), eras.end(),
                     [](const WorldViewEra& a, const WorldViewEra& b) { return a.index < b.index; });
    std::vector<uint32_t> order;
    for (const WorldViewEra& era : eras)
        order.push_back(Platform::HashString(era.name.c_str()));
    // The era hashes are moved in, as the local list is not needed afterwards. The height sampler
    // goes by address and belongs to the terrain in the state, so the terrain's data has to be in
    // place before units ask for heights.
    state.units.Create(UnitMapTransforms::FromGrid(info.grid, info.mapWidth, info.mapHeight, info.mode == 1),
                       {&state.terrain.GetHeightSampler(), &UnitHeightAt, &UnitWaterHeight}, std::move(order));
}

// The handles every model-drawing consumer's draws bind, taken once the targets, the lighting
// grid and the fog exist; each of those re-makes its resources in place, so they last the game.
ModelDrawSettings BuildDrawSettings(const WorldViewState& state, const GraphicsOptions& options)
{
    using S = ModelDrawSettings;
    // The handle array is filled through h, which points into this local, so every store below
    // lands in the returned settings. An enumerator of ModelDrawSettings picks the slot.
    S settings;
    uint16_t* h = settings.handles;
    const RenderGlobalsLightingHandles lighting = RenderGlobals::GetLightingHandles();
    // Without game lighting the cube slot is set to 0 instead of reading through a null pointer.
    h[S::kEnvironmentCubes] = state.gameLighting ? state.gameLighting->GetCubes().texture : 0;
    h[S::kBeckmanLUT] = lighting.beckmanLUT;
    h[S::kGGXLUT] = lighting.ggxLUT;
    h[S::kShadowMap] = lighting.shadowMap;
    h[S::kOpacityShadowMap] = lighting.opacityShadowMap;
    h[S::kFogMeshHandleSet] = state.fowMeshVis.GetHandleSet();
    const WorldViewRenderTargets& targets = WorldView_GetRenderTargets();
    h[S::kFogMask] = targets.fowMask;
    h[S::kLightIndexRanges] = state.dynLights.GridTexture();
    h[S::kFlattenedLightInfo] = state.dynLights.LightBuffer();
    h[S::kPrimaryOverlay] = targets.primaryOverlay;
    h[S::kScreenSpaceOverlay] = targets.screenSpaceOverlay;
    // With a fog object its two textures are written straight into the hatch and parchment slots;
    // without one, those slots keep whatever a new settings object starts with.
    if (state.shared.fog)
        state.shared.fog->GetModelLookTextures(h[S::kModelHatches], h[S::kModelParchment]);
    settings.reducedAssetTextures = options.reducedAssetTextures;
    return settings;
}

// Hands one set of handles to each consumer that draws models, through their common base. A new
// consumer of this kind has to be added to the list, or its draws would go without these settings.
void ShareDrawSettings(WorldViewState& state, const ModelDrawSettings& settings)
{
    ModelDrawSettingsHolder* const consumers[] = {&UnitArtDefinitions::Get(),
                                                  &state.clutter.ArtDrawSettings(),
                                                  &state.landmarkArt,
                                                  &state.farms.ArtDrawSettings(),
                                                  &state.wonderMovies.art,
                                                  &state.effectArt,
                                                  &state.routes.ArtDrawSettings(),
                                                  &state.dynamicGeometry.ArtDrawSettings()};
    // WorldView_Load makes this pass after the render targets, the light grid and the fog's
    // resources have been made, because the handles are read beforehand and copied here as
    // finished values.
    for (ModelDrawSettingsHolder* consumer : consumers)
        consumer->SetDrawSettings(settings);
}

// Matches the callback the indirect grid is given in WorldView_Create. It asks the host on each
// call, so the grid sees the plot's types as they are at that moment.
IndirectPlotTypes PlotTypesOfWorld(int32_t x, int32_t y)
{
    IndirectPlotTypes types;
    WorldView_GetPlotTypeHashes(x, y, types.terrain, types.feature, types.improvement);
    return types;
}

// The lens models' map: its size, wrap and hex layout from the world's grid.
LensModels::LensMapLayout LensLayoutOf(const WorldViewCreateInfo& info)
{
    LensModels::LensMapLayout layout;
    layout.width = info.mapWidth;
    layout.height = info.mapHeight;
    layout.wrapX = info.mode == 1;
    const ZhqMatrixRow& toWorld = info.grid.hexToWorld;
    // The matrix keeps its rows as separate named members, so this small table of pointers lets
    // the loop address them by index when copying to the plain 4 by 4 array.
    const ZhqVector4* rows[4] = {&toWorld.mRow0, &toWorld.mRow1, &toWorld.mRow2, &toWorld.mRow3};
    for (int i = 0; i < 4; ++i)
    {
        layout.hexToWorld[i][0] = rows[i]->x;
        layout.hexToWorld[i][1] = rows[i]->y;
        layout.hexToWorld[i][2] = rows[i]->z;
        layout.hexToWorld[i][3] = rows[i]->w;
    }
    // The byte count comes from the destination, so the source matrix has to be at least that
    // large and hold its values in the same order. A change to either type's layout breaks this
    // copy without a compile error.
    std::memcpy(layout.worldToHex, &info.grid.worldToHex, sizeof layout.worldToHex);
    return layout;
}

// A lens model's draw parts: the draws of its model entry's first model, all naming the first
// draw's geometry.
LensModels::LensModelDrawParts LensModelDrawPartsOf(const LensModels::LensModelEntry& model, void*)
{
    // The lens entry stores an untyped, read-only package reference. The casts only restore the
    // type FromHeader takes, and an entry without a reference gives null rather than being looked
    // up.
    const ModelEntry* entry = model.entry ? ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(
                                                static_cast<const BLP::PackageEntryRef*>(model.entry)))
                                          : nullptr;
    const ZhqModel::ModelDrawData* data = entry ? entry->m_pDrawData : nullptr;
    // A model without draw data, or with an empty draw list, gives value-initialised parts, and
    // the first draw is not touched.
    if (!data || data->m_Draws.Empty())
        return {};
    // The count covers the whole draw list while the handle is that of draw 0 alone: a model of
    // three draws gives 3 and the first draw's state block.
    return {static_cast<uint32_t>(data->m_Draws.Size()), data->m_Draws[0].hStateBlock};
}

// Lens models ask this for a plot's state. Before the map has states, or for a plot outside it,
// the answer is 2, the value for a plot in sight, so a model is not hidden for lack of data.
// Inside the map the index runs row by row: width 80, plot (5, 3) gives 3 * 80 + 5 = 245.
uint8_t LensVisibilityAt(void*, int32_t x, int32_t y)
{
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    const uint8_t* states = map.GetStates();
    return states && map.Contains(x, y) ? states[int64_t{y} * map.GetWidth() + x] : 2;
}

// A range arrow's head: the state block of its model entry's first draw.
uint32_t RangeArrowHeadDrawOf(const void* headModel)
{
    // Follows the same chain as the lens models' draw parts, from package reference to model entry
    // to draw data. If any link is null or the draw list is empty, the result is 0.
    const ModelEntry* entry = headModel ? ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(
                                              static_cast<const BLP::PackageEntryRef*>(headModel)))
                                        : nullptr;
    const ZhqModel::ModelDrawData* data = entry ? entry->m_pDrawData : nullptr;
    return data && !data->m_Draws.Empty() ? data->m_Draws[0].hStateBlock : 0;
}

// A failed load is only logged. The two callbacks are set either way, with null contexts, because
// one works from the model it is given and the other from the shared visibility map.
void LoadLensModels(WorldViewState& state)
{
    if (!state.lensModels.Load())
        Platform::LogLinePrintf(u"Renderer.log", "World view: the lens models could not load; they are not drawn\r\n");
    state.lensModels.SetDrawParts(&LensModelDrawPartsOf, nullptr);
    state.lensModels.SetVisibilitySource(&LensVisibilityAt, nullptr);
}

// Looks a consumer up by name and, on a match, also writes the root collections its art declares.
// When nothing matches, roots is left as the caller had it and the result is null.
IArtDefConsumer* RealConsumer(WorldViewState& state, const char* name, std::span<const char* const>& roots)
{
    // These name lists have static storage because the spans built from them leave the function
    // through roots and go to the art manager; spans of ordinary local arrays would dangle on
    // return.
    static constexpr const char* kIndirectGrid[] = {"Terrain", "Feature", "Improvement", "Bounce Lighting Tweaks"};
    static constexpr const char* kAOSystem[] = {"AO Tweaks"};
    static constexpr const char* kTerrain[] = {"LayerSet_Default", "NaturalWonders", "MaterialSet"};
    static constexpr const char* kWater[] = {"WaterSettings"};
    static constexpr const char* kWave[] = {"WaveSettings"};
    static constexpr const char* kClutter[] = {"FoliageSets"};
    static constexpr const char* kOverlay[] = {"Overlays"};
    static constexpr const char* kGameLighting[] = {"TimeOfDay"};
    static constexpr const char* kFarms[] = {"PlotSets", "TileSets", "Farms", "Globals"};
    static constexpr const char* kDynamicGeometry[] = {"TowerSet", "WallSet"};
    static constexpr const char* kVFX[] = {"NormalVFX", "WeaponVFX", "TerrainVFX", "MaterialVFX"};
    static constexpr const char* kWonderMovie[] = {"WonderMovie", "FOVCurves", "TimeOfDayCurves", "TimeLapse",
                                                   "Globals"};
    // The table is rebuilt on each call because its pointers depend on the state, and the game
    // lighting pointer among them may be null. An empty root list is deliberate for the rows whose
    // comments say so.
    const struct
    {
        const char* name;
        IArtDefConsumer* consumer;
        std::span<const char* const> roots;
    } kReal[] = {
        {"IndirectGrid", &state.indirectGridSystem, kIndirectGrid},
        {"AOSystem", &state.ambientOcclusion.Art(), kAOSystem},
        {"Terrain", &TerrainAssetManager::Get(), kTerrain},
        {"Water", &state.water.Art(), kWater},
        {"Wave", &state.waves.Art(), kWave},
        {"Clutter", &state.clutter.Art(), kClutter},
        // Declares nothing yet: its art is not checked for unknown collections.
        {"Landmarks", &state.landmarkArt, {}},
        {"WonderMovie", &state.wonderMovies.art, kWonderMovie},
        {"Overlay", &state.overlayList, kOverlay},
        {"Farms", &state.farms.Art(), kFarms},
        {"DynamicGeometry", &state.dynamicGeometry.Art(), kDynamicGeometry},
        {"GameLighting", state.gameLighting, kGameLighting},
        {"Units", &UnitArtDefinitions::Get(), UnitArtDefinitions::RootCollections()},
        {"WorldViewRoutes", &state.routes.Art(), state.routes.ArtRootCollections()},
        // Reads the "Overlay" art's models and offsets, which the overlay list's file declares.
        {"UILensAsset", &state.lensModels.Art(), {}},
        {"VFX", &state.effectArt, kVFX},
        // Reads the "Overlay" art's "RangeArrows" collection, which the overlay list's file declares.
        {"RangeArrows", &state.rangeArrows.Art(), {}},
        // Kept for the generic objects; it reads nothing.
        {"GenericObject", &WorldView_GetGenericObjectSystem().ArtConsumer(), {}},
    };
    // A match can still return null, namely for "GameLighting" when no lighting was supplied. The
    // registering loop treats that the same way as a name that is not in the table.
    for (const auto& real : kReal)
        if (std::strcmp(name, real.name) == 0)
        {
            roots = real.roots;
            return real.consumer;
        }
    return nullptr;
}

// The farm art lays out fields on plots of this size (in world units).
constexpr float kFarmPlotSize = 64.0f;

// Describes the map and lends the farm system the services it works with. Those are given by
// address and live in the state, so they last longer than the two records built here. RestoreFarms
// adds farms only after this has run.
void CreateFarms(WorldViewState& state)
{
    const WorldViewCreateInfo& info = state.createInfo;
    WorldView::FarmMapInfo map;
    map.width = info.mapWidth;
    map.height = info.mapHeight;
    map.wrapsX = info.mode == 1;
    map.plotSize = static_cast<float>(info.plotWidth);
    map.hexToWorld = info.grid.hexToWorld;
    map.worldToHex = info.grid.worldToHex;
    // Tile (0, 0) is centred on plot (0, 0).
    const ZhqVector2 origin = WorldGrid::GetPlotCentre(info.grid, 0, 0);
    // The plot's centre less half a plot gives the corner of the first tile. With a plot size of
    // 64 and plot (0, 0) centred at (0, 0), the grid starts at (-32, -32).
    map.cellOrigin[0] = origin.x - 0.5f * map.plotSize;
    map.cellOrigin[1] = origin.y - 0.5f * map.plotSize;
    WorldView::FarmServices services;
    services.heights = &state.terrain.GetHeightSampler();
    services.visibility = &state.visibilityGrid;
    services.featureGrid = &state.featureGrid;
    // Starts from the bounds of the plot grid and replaces them with the terrain's own once the
    // terrain is built, so the decal bins have an area to cover in both cases.
    float bounds[4] = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y};
    if (state.terrain.IsBuilt())
        state.terrain.GetWorldBounds(bounds);
    services.decalStores = &state.terrain.GetDecalStores();
    services.decalWorld = {bounds[0], bounds[1], bounds[2], bounds[3]};
    // About one decal bin per two plots in each direction, but at least one: 80 columns give 40
    // bins, and a map one plot wide gives 1 instead of 0.
    services.decalColumns = std::max(1, info.mapWidth / 2);
    services.decalRows = std::max(1, info.mapHeight / 2);
    state.farms.Create(map, &state.plotGrid, services);
}

// One line a game: the farm tile grid and how many farms the game added.
// What the fences and the great wall built this game (0 where the map and art give none).
void LogFencesAndGreatWalls(const WorldViewState& state)
{
    // The counts are read from the fence and wall objects themselves, so WorldView_Shutdown calls
    // this before it shuts those two down.
    Platform::LogLinePrintf(u"Renderer.log",
                            " Fences and great walls built: %u fence runs, %u fence posts, %u great-wall runs, %u "
                            "great-wall towers\r\n",
                            state.fencing.RunsBuilt(), state.fencing.PostsBuilt(), state.greatWall.RunsBuilt(),
                            state.greatWall.TowersBuilt());
}

// Reads the tile grid and the totals from the live farm system, so it runs ahead of the farms' own
// shutdown.
void LogFarms(const WorldViewState& state)
{
    const WorldView::FarmTileGrid& tiles = state.farms.Tiles();
    Platform::LogLinePrintf(u"Renderer.log", " Farms: tile grid %d x %d, seed %u, %u farms added\r\n", tiles.width,
                            tiles.height, WorldView::kFarmTileSeed, state.farms.AddedCount());
    const WorldView::FarmTotals& totals = state.farms.Totals();
    Platform::LogLinePrintf(u"Renderer.log",
                            " Farms built: %u farms, %u fields, %u farmsteads, %u instances hidden by routes\r\n",
                            totals.built, totals.fields, totals.farmsteads, totals.hiddenByRoutes);
}

// The art tables' route type of a gameplay route type index.
uint32_t RouteTypeHash(int32_t routeType, void*)
{
    // The second parameter is the context slot of the callback record built in WorldView_Load,
    // where null is passed, since the translation table is reached through its own accessor.
    return WorldViewTranslate::Get().GetRouteSystemType(routeType);
}

// Puts the fence of one park plot into the given state and, where the host confirms a park plot,
// gives the landmark on that plot the same state. It may be called again for the same plot with a
// later state, as RestoreNationalParkFences does.
void SetNationalParkFence(WorldViewState& state, int32_t x, int32_t y, int32_t fenceState)
{
    // The column fills the low 32 bits and the row the high 32, so plot (5, 3) has the key 3 *
    // 4294967296 + 5 = 12884901893. Casting x to 32 unsigned bits first keeps a sign from
    // spreading into the row's half.
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(y) << 32);
    state.fencing.AddFence(key, WorldViewEvents::kNationalParkFence, WorldViewEvents::kDefaultVariant,
                           WorldView::kDynGeoWorked, static_cast<uint32_t>(fenceState), 0.0f, 0.0f);
    if (WorldView_GetHost().IsNationalParkPlot(x, y))
        state.landmarks.SetLandmarkVisibility(key, static_cast<uint32_t>(fenceState), 0.0f, 0.0f);
}

// The route decal manager of the doodads' ground decals, and their templates, made from their
// landmark models' decals.
DecalManager& RouteDoodadDecals()
{
    // One manager serves the whole program run. Its address is lent to the routes on each
    // creation, while its contents last one game: WorldView_Create initialises it and
    // WorldView_Shutdown shuts it down.
    static DecalManager s_decals;
    return s_decals;
}
LandmarkVisuals::LandmarkDecalTemplates& RouteDoodadDecalTemplates()
{
    // Filled on demand through the callback given to the routes, and cleared at shutdown only
    // after the decal manager that uses the templates has been shut down.
    static LandmarkVisuals::LandmarkDecalTemplates s_templates;
    return s_templates;
}

// The farms already on the map when the world view is made: the gameplay library reports
// improvements only as they are added, so those of a started or loaded map come from its plots.
void RestoreFarms(WorldViewState& state, uint32_t worker)
{
    // Reads the host directly instead of the state's visibility grid, because WorldView_Create
    // fills that grid only after the farms are restored.
    const WorldViewHost& host = WorldView_GetHost();
    const std::unique_ptr<WorldViewTypeCatalog> catalog = host.AcquireGameplayTypes();
    // Without the type catalogue the improvements cannot be told apart, so no farm is restored and
    // the rest of the creation goes on.
    if (!catalog)
        return;
    // The plots name their improvement by the hash of its name; the art by the game's hash.
    std::vector<std::pair<uint32_t, uint32_t>> farmTypes;
    // Walks the improvement types once and keeps the pairs of name hash and game hash for those
    // the farm art knows. The map scan below then compares plain numbers instead of asking for
    // names at each plot.
    for (int32_t i = 0; i < catalog->GetTypeCount(kKindImprovements); ++i)
    {
        const uint32_t game = catalog->GetTypeHash(kKindImprovements, i);
        const char* name = catalog->GetTypeName(kKindImprovements, i);
        if (name && state.farms.IsFarm(game))
            farmTypes.emplace_back(Platform::HashString(name), game);
    }
    // The test for an empty list sits in the outer condition, so a game whose catalogue holds no
    // farm type skips the scan of the map altogether.
    for (int32_t y = 0; y < state.createInfo.mapHeight && !farmTypes.empty(); ++y)
        for (int32_t x = 0; x < state.createInfo.mapWidth; ++x)
        {
            uint32_t terrain = 0, feature = 0, improvement = 0;
            host.GetPlotTypeHashes(x, y, terrain, feature, improvement);
            for (const auto& [plotHash, game] : farmTypes)
                if (plotHash == improvement)
                {
                    // The same packing as for the other plot keys, column low and row high, so
                    // later events that name the plot by its key find the farm added here.
                    const uint64_t key = static_cast<uint32_t>(x) | (uint64_t{static_cast<uint32_t>(y)} << 32);
                    state.farms.AddFarm(worker, key, game);
                    const int32_t seen = host.GetPlotVisibility(x, y);
                    // The farm is added first, so that the key already stands for something when
                    // its visibility arrives. A host value of 2 stays 2, any other value from 1 up
                    // becomes 1, and 0 or less becomes 0.
                    state.farms.SetVisibility(worker, key, seen == 2 ? 2u : seen >= 1 ? 1u : 0u, 0.0f, 0.0f);
                }
        }
}

void RestoreNationalParkFences(WorldViewState& state)
{
    // Needs the national-parks border, the fences and the landmarks to have been created, as it
    // feeds all three; WorldView_Create therefore calls it after them.
    const WorldViewHost& host = WorldView_GetHost();
    std::vector<WorldViewNationalPark> parks;
    host.GetNationalParks(parks);
    const int32_t width = state.createInfo.mapWidth;
    for (const WorldViewNationalPark& park : parks)
    {
        // The park's plots are inside the national-parks border, as when it was founded.
        std::vector<uint64_t> keys;
        // A plot index counts row by row, so the remainder is the column and the quotient the row:
        // with a width of 80, index 245 is plot (5, 3). Negative indices are passed over and do
        // not reach the border.
        for (const int32_t index : park.plotIndices)
            if (index >= 0 && width > 0)
                keys.push_back(PlotLandmarkKey(index % width, index / width));
        state.nationalParksBorder.AssignPlots(keys.data(), static_cast<uint32_t>(keys.size()), 0);
        // A park's fences take its first 32 plots; the rest are ignored.
        const size_t used = std::min<size_t>(park.plotIndices.size(), 32);
        // The limit applies to the fences only; the border above has already taken the park's
        // whole plot list. The limit counts list positions, so a negative index among the first 32
        // uses up a place.
        for (size_t i = 0; i < used; ++i)
        {
            const int32_t index = park.plotIndices[i];
            if (index < 0)
                continue;
            const int32_t x = index % width;
            const int32_t y = index / width;
            const int32_t seen = host.GetPlotVisibility(x, y);
            // A plot in sight passes through state 1 and then state 2 in this same pass, because
            // the next test also holds for it. A plot that is only revealed gets state 2 alone,
            // and an unrevealed plot gets no fence.
            if (seen == 2)
                SetNationalParkFence(state, x, y, 1);
            if (seen >= 1)
                SetNationalParkFence(state, x, y, 2);
        }
    }
}

// The noise repeats every 40 world units: a few plots, so neighbouring edges differ.
constexpr float kVisibilityNoiseScale = 1.0f / 40.0f;

// 2 where the local player sees the plot, 1 where it has revealed it, else 0.
void CreateVisibilityGrid(WorldViewState& state, const WorldViewCreateInfo& info)
{
    FOWVisibilityGrid& grid = state.visibilityGrid;
    // The grid is created before the codes are sized, since the width and height used below are
    // read back from it.
    grid.Create(info.mapWidth, info.mapHeight, info.mode, info.grid.worldToHex);
    const WorldViewHost& host = WorldView_GetHost();
    uint32_t counts[3] = {};
    // Handed over at once: the grid settles its answers in one pass, not plot by plot.
    std::vector<uint8_t> codes(static_cast<size_t>(grid.GetWidth()) * static_cast<size_t>(grid.GetHeight()));
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            const int32_t seen = host.GetPlotVisibility(x, y);
            // Values other than 1 and 2 become 0. This also keeps the code within the three
            // counters, which it indexes.
            const uint8_t code = seen == 1 || seen == 2 ? static_cast<uint8_t>(seen) : 0;
            // One byte a plot, row after row, in the layout SetPlotStates is handed: in a grid 80
            // wide, plot (5, 3) lands at 245.
            codes[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(grid.GetWidth())] = code;
            ++counts[code];
        }
    grid.SetPlotStates(codes.data());
    Platform::LogLinePrintf(u"Renderer.log", " World view: visibility grid %d x %d, %u plots visible, %u revealed\r\n",
                            grid.GetWidth(), grid.GetHeight(), counts[2], counts[1]);
}

void SetCultureBorderStyle(WorldViewState& state, uint32_t slot)
{
    const bool open = WorldView_GetHost().HasOpenBordersWith(static_cast<int32_t>(slot));
    state.cultureBorders.SetOwnerStyle(open ? WorldViewNames::WorldView::kCultureBorders
                                            : WorldViewNames::WorldView::kOpenCultureBorders,
                                       open ? WorldViewNames::WorldView::kCityStateCultureBorders
                                            : WorldViewNames::WorldView::kOpenCityStateCultureBorders,
                                       slot);
}

void SetCultureBorderStyles(WorldViewState& state)
{
    // Border agreements are those of the local player, so without a living one the owners are not
    // restyled and the overlay keeps the general style it was given at creation.
    if (!WorldView_GetHost().IsLocalPlayerAlive())
        return;
    for (uint32_t slot = 0; slot < WorldViewCreateInfo::kPlayerCount; ++slot)
        SetCultureBorderStyle(state, slot);
}

// What each border overlay shows: fill, lines, and regions split by value.
struct BorderLook
{
    // The creation calls fill this record by position, in the order fill, lines, split: {0, 1, 0}
    // draws lines only and {1, 0, 0} fill only. Reordering the members would change those overlays
    // without a compile error.
    uint8_t showFill;
    uint8_t showLines;
    uint8_t splitByValue;
};

// The map's part of every border overlay's creation, coloured by the players.
CultureBordersOverlay::CreateParams BorderParams(const WorldViewState& state, BorderLook look)
{
    // Reads the state's copy of the create info, not the caller's. The colour and featureline
    // fields are pointers, and what they point at has to last beyond the creation call.
    const WorldViewCreateInfo& info = state.createInfo;
    CultureBordersOverlay::CreateParams params;
    params.primaryColours = &info.primaryColors[0][0];
    params.secondaryColours = &info.secondaryColors[0][0];
    params.majorMask = info.fullLevelMask;
    params.ownerCount = WorldViewCreateInfo::kPlayerCount;
    params.width = info.mapWidth;
    params.height = info.mapHeight;
    params.featurelines = &state.terrain.GetEdgeDatabase();
    // This handle and the edge database above tie the overlays to earlier steps: the render
    // targets are made in WorldView_Load and the terrain before CreateBorderOverlays runs.
    params.heightTexture = WorldView_GetRenderTargets().terrainHeightMask;
    params.hexToWorld = info.grid.hexToWorld;
    params.worldToHex = info.grid.worldToHex;
    params.wrapX = info.mode == 1 ? 1 : 0;
    params.showFill = look.showFill;
    params.showLines = look.showLines;
    params.splitByValue = look.splitByValue;
    return params;
}

// The game's named colours in place of the players'.
CultureBordersOverlay::CreateParams NamedColourParams(const WorldViewState& state, BorderLook look)
{
    CultureBordersOverlay::CreateParams params = BorderParams(state, look);
    // Primary and secondary share one list, so an overlay made from these parameters has a single
    // colour per entry. The list is the state's own copy, and when the game supplied none the
    // pointer is null and the count 0.
    params.primaryColours = params.secondaryColours = state.createInfo.colors;
    params.ownerCount = state.createInfo.colorCount;
    return params;
}

// Lines only, no fill, one region per owner; styles are set after the art is configured.
// The models' light vectors take the indirect lighting grid's colour under them (read while
// the frame builds; the grid changes only in the world view's update).
void SampleIndirectGrid(void* grid, const float position[3], float colour[3])
{
    // Only the horizontal position is sampled, so two models at the same spot get the same colour
    // whatever their height.
    const IndirectColor c = static_cast<const IndirectGrid*>(grid)->Sample(position[0], position[1]);
    colour[0] = c.r;
    colour[1] = c.g;
    colour[2] = c.b;
}

// The world's models build on every job thread with room for 7000 bones a slot; the effects'
// models build on the calling thread, in the order the effect system gives.
void InitModelVisSystems(WorldViewState& state)
{
    // Both systems take their lighting through this pair of grid and callback, so models placed by
    // the world and by effects are lit from the same indirect grid.
    const Graphics::ModelVisLightingGrid grid{&state.indirectGrid, &SampleIndirectGrid};
    Graphics::ModelVisSystemDesc world = Graphics::ModelVisSystem::DefaultDesc();
    world.values[7] = 7000;
    const Graphics::ModelVisSystemDesc effects = Graphics::GetEffectModelSettings();
    // A failed set-up is logged and the load continues, as with the other visual systems here; the
    // second system is tried whatever became of the first.
    if (!state.worldVis.Init(&state.effects, &grid, &world))
        Platform::LogLinePrintf(u"Renderer.log", "World view: the world's model vis system could not be made\r\n");
    if (!state.effectVis.Init(&state.effects, &grid, &effects))
        Platform::LogLinePrintf(u"Renderer.log", "World view: the effects' model vis system could not be made\r\n");
    // Their draws read the view block the frame writes (the terrain's too).
    const uint16_t view = WorldView_GetRenderTargets().viewConstants;
    // The handle comes from the render targets, so this runs after WorldView_Load has created
    // them. Both systems need it, as each draws with its own copy.
    state.worldVis.SetViewConstants(view);
    state.effectVis.SetViewConstants(view);
}

void CreateBorderOverlays(WorldViewState& state)
{
    // The general style is set first and the per-owner styles after it, so owners that
    // SetCultureBorderStyles leaves alone still have a style to draw with.
    state.cultureBorders.Create(BorderParams(state, {0, 1, 0}));
    state.cultureBorders.SetStyle(WorldViewNames::WorldView::kOpenCultureBorders);
    SetCultureBorderStyles(state);
    // Four overlays differ only in their plots and their style. The style is the hash of the
    // overlay's own label, so renaming a label also changes which style it asks for.
    for (OneTurnBorderOverlay* overlay :
         {&state.oneTurnBorder, &state.rangedAttackBorder, &state.nationalParksBorder, &state.greatPeopleBorder})
    {
        overlay->Create(BorderParams(state, {0, 1, 0}));
        overlay->SetStyle(Platform::HashString(overlay->GetLabel()));
    }
    // The continent overlay uses the religion style as well; it differs by showing fill without
    // lines and by taking the named colours instead of the players'.
    const uint32_t religionStyle = Platform::HashString("ReligionBorder");
    state.religionBorder1.Create(BorderParams(state, {1, 1, 1}));
    state.religionBorder1.SetStyle(religionStyle);
    state.continentBorder.Create(NamedColourParams(state, {1, 0, 0}));
    state.continentBorder.SetStyle(religionStyle);
    state.religionBorder3.Create(NamedColourParams(state, {1, 1, 1}));
    state.religionBorder3.SetStyle(religionStyle);
}
} // namespace

void WorldView_RefreshPlayerBorders(int32_t player)
{
    WorldViewState& state = GetWorldViewState();
    // Callers may report a change at any time, so the call does nothing before the creation has
    // finished, after shutdown, or without a living local player.
    if (state.disabled || !state.created || !WorldView_GetHost().IsLocalPlayerAlive())
        return;
    // A change to the local player affects how it stands with everyone, so the styles of all slots
    // are set again. A change to another player touches that slot alone, and an id below 0 or past
    // the last slot is ignored.
    if (player == WorldView_GetHost().GetLocalPlayerId())
        SetCultureBorderStyles(state);
    else if (player >= 0 && static_cast<uint32_t>(player) < WorldViewCreateInfo::kPlayerCount)
        SetCultureBorderStyle(state, static_cast<uint32_t>(player));
}

// Called when the owner of a fog object lets go of it. It only drops the borrowed pointer;
// releasing the fog's resources is left to the owner.
void WorldView_DetachFog(const WorldViewFog* fog)
{
    WorldViewState& state = GetWorldViewState();
    // The pointer is compared so that an owner going away late cannot detach a different fog that
    // has been handed over since.
    if (fog != nullptr && state.shared.fog == fog)
        state.shared.fog = nullptr;
}

// From here until WorldView_GiveBack, PublishedWorldViewState returns null, which keeps its
// callers off a state the job is changing. GetWorldViewState is not affected by the flag.
void WorldView_LendToJob()
{
    // The job is added after this store, which orders it before everything the job writes.
    GetWorldViewState().lentToJob.store(true, std::memory_order_relaxed);
}

void WorldView_GiveBack()
{
    // The release makes the job's writes visible to a reader whose acquire load sees the flag
    // cleared. It therefore has to be the last thing done with the lent state.
    GetWorldViewState().lentToJob.store(false, std::memory_order_release);
}

bool WorldView_Load(uint32_t worker, const GraphicsOptions* settings, const WorldViewSystems& systems)
{
    (void)worker;
    WorldViewState& state = GetWorldViewState();
    // A second load would subscribe and create resources twice, so the earlier one is undone
    // first. WorldView_Unload also ends a running game if there is one.
    if (state.loaded)
    {
        Platform::LogLinePrintf(u"Renderer.log", "World view loaded again without an unload: unloaded first");
        WorldView_Unload();
    }
    // Null settings mean the low profile, so the rest of the function can read the options without
    // testing the pointer again.
    const GraphicsOptions options = settings ? *settings : GraphicsOptions::LowProfile();
    state.disabled = options.availableViews == 0; // strategic view only
    // The function reports success but leaves loaded unset. The disabled flag then makes creation,
    // registration, updates, shutdown and unload return early, so nothing that was not made here
    // is touched.
    if (state.disabled)
        return true;
    state.shared = systems;
    state.options = options;
    // The game view gives the leader screen the bloom option and makes the bloom chain.
    state.bloomOff = !options.bloomEnabled;
    // Taken only once the view is known to be enabled, and matched by the unsubscribe in
    // WorldView_Unload. Returning early after this point would leave the listener behind.
    Events::Subscribe<LocalMachineEvent::ResolutionChanged>(ResolutionListener());
    WorldViewTargetSetup targets;
    targets.overlaySize = options.overlayResolution;
    // The fog's two mask targets are square; a side above 8,192 is no video option's.
    constexpr int32_t kMaxMaskSide = 8192;
    // A larger request is cut to the limit and logged, while smaller ones pass unchanged: 16384
    // becomes 8192 and 2048 stays 2048.
    targets.maskSize = std::min(options.fowMaskResolution, kMaxMaskSide);
    if (options.fowMaskResolution > kMaxMaskSide)
        Platform::LogLinePrintf(u"Renderer.log", "World view: fog mask resolution %d clamped to %d\r\n",
                                options.fowMaskResolution, kMaxMaskSide);
    targets.screenSpaceOverlay = options.screenSpaceOverlayEnabled;
    WorldView_GetHost().GetRenderSize(targets.width, targets.height);
    // The overlay list, the draw settings and the model systems below copy handles out of these
    // targets, so the targets are created before any of them.
    WorldView_CreateRenderTargets(targets);

    state.visibilityGrid.Reset();
    state.visibilityGrid.LoadNoise(kVisibilityNoiseScale);
    state.blockers.Reset();
    state.farms.Reset();

    // The terrain's material set is loaded ahead of the water, because the next call takes the
    // water type bindings out of it.
    TerrainAssetManager::Get().LoadSetup(options.reducedTerrainMaterials, options.terrainQuality);
    state.water.Load(worker, &TerrainAssetManager::Get().GetMaterialSet().GetWaterTypeBindings(),
                     options.ssReflectPasses, options.useLowResWater);
    state.waves.Load(); // without the technique the waves are not drawn
    AttachEffectRegistries(state);
    state.fowMeshVis.CreateResources();
    state.dynLights.CreateResources();
    // Three steps in a fixed order: each border overlay is initialised, the draw resources they
    // share are built once, and then each overlay loads with those shared resources. Loading
    // earlier would hand out resources that do not exist yet.
    for (CultureBordersOverlay* overlay : BorderOverlays(state))
        overlay->Init();
    BuildBorderDrawResources(state.borderResources);
    state.hexGrid.Init();
    state.hexGrid.Load();
    for (CultureBordersOverlay* overlay : BorderOverlays(state))
        overlay->Load(state.borderResources);
    state.hexHighlight.Init();
    state.hexHighlight.Load();
    state.pathOverlay.Init();
    state.pathOverlay.Load();
    // The debug switch is bound by address, so flipping it later takes effect without binding
    // again.
    state.effectOverlayDrawing.Bind(&state.effectRender, &state.debugSwitches[kSwitchEffects]);
    state.effectOverlay.SetSystem(&state.effectOverlayDrawing);
    state.routeOverlay.Init();
    state.routeOverlay.Load();

    ::Overlay* const overlays[] = {
        &state.hexHighlight,     &state.hexGrid,         &state.cultureBorders,     &state.pathOverlay,
        &state.effectOverlay,    &state.oneTurnBorder,   &state.religionBorder1,    &state.routeOverlay,
        &state.continentBorder,  &state.religionBorder3, &state.rangedAttackBorder, &state.nationalParksBorder,
        &state.greatPeopleBorder};
    // Registers the overlays the list manages. The lens models and range arrows are not among
    // them; they have their own load calls below.
    state.overlayList.Register(overlays, static_cast<uint32_t>(std::size(overlays)));
    state.overlayList.SetTargetTexture(WorldView_GetRenderTargets().primaryOverlay);

    state.lensModels.InitSystem();
    state.lensModels.LoadSystem();
    state.rangeArrows.InitArt();
    state.rangeArrows.LoadArt();
    if (state.shared.fog)
    {
        // The fog is borrowed and may still hold resources from an earlier load, so it is released
        // before it loads again. A failure leaves the world view running without fog drawing.
        state.shared.fog->Release();
        if (!state.shared.fog->Load())
            Platform::LogLinePrintf(u"Renderer.log", "World view: the fog of war could not load; it is not drawn\r\n");
    }
    state.water.Attach(worker);
    state.timeOfDay.Load(state.gameLighting, {options.animatedTimeOfDay, static_cast<float>(options.timeOfDaySetting)});
    state.fowMeshVis.Load();
    // Our shader package binds every world pass's per-view constants at the model passes' slot.
    state.fowMeshVis.SetResourceSlot(Graphics::kModelVisViewConstantsSlot);
    state.overlayRenderer.Init(&state.overlayList, 8191, OverlayRenderer::kMaxViews);
    LoadLensModels(state);
    state.sky = &Sky::Get();
    if (!state.rangeArrows.Load())
        Platform::LogLinePrintf(u"Renderer.log", "World view: the range arrows could not load; they are not drawn\r\n");
    state.rangeArrows.SetHeadDraw(&RangeArrowHeadDrawOf);

    // The landmarks, farms, walls, wonders, clutter and units below are each given the address of
    // the world's model system, so that system is initialised ahead of their loads.
    InitModelVisSystems(state);

    state.landmarks.Load(&state.landmarkArt, &state.worldVis, &state.fowMeshVis, &state.blockers);
    state.landmarks.RegisterAssetClasses(&state.landmarkArt, {}, {});
    state.farms.Load({kFarmPlotSize, &state.landmarkArt, &state.worldVis, &state.fowMeshVis, &state.blockers});
    const WorldView::RouteTypeHashes routeTypes{RouteTypeHash, nullptr};
    state.routes.Load(
        {&routeTypes, &state.plotGrid, &state.featureGrid, &state.blockers, &Graphics::GetShaderSetRegistry()});
    state.wonderMovies.Load();
    // The walls read their models from the landmark library, which loads the "DynamicGeo" entries.
    state.dynamicGeometry.Load({&state.landmarkArt.Models(), &state.worldVis, &state.fowMeshVis, &state.blockers});
    state.ambientOcclusion.Init(options);

    // Built at this point because the targets, the light grid's resources and the fog's textures
    // now exist. Built earlier, the settings would carry handles that had not been made.
    ShareDrawSettings(state, BuildDrawSettings(state, options));

    // Both branches write the flag, so a reload with the option switched off clears what an
    // earlier load had set, and the other bits stay as they were. The cast is needed because the
    // complement is computed as an int: for a flag of 4 it cuts 0xFFFFFFFB down to 0xFB.
    if (options.dynamicLightingEnabled)
        state.renderFlags |= kRenderFlagDynamicLights;
    else
        state.renderFlags &= static_cast<uint8_t>(~kRenderFlagDynamicLights);
    state.fallout.Load(&state.effects);
    {
        // The wonders place their terrain assets' models through the world's vis systems.
        WorldView::WorldViewNaturalWondersLoadRecord wonders;
        wonders.models = &state.worldVis;
        wonders.fogMeshes = &state.fowMeshVis;
        wonders.heights = &state.terrain.GetHeightSampler();
        state.naturalWonders.Load(wonders);
    }
    {
        GenericObjectSystem& objects = WorldView_GetGenericObjectSystem();
        objects.Init();
        objects.Load(&objects.ArtConsumer(), &state.worldVis, &state.effects);
    }

    // Jobs already queued in the world view's set finish before the clutter loads and the load is
    // declared complete.
    Platform::JobManager::Wait(&state.jobSet);
    ClutterServices clutterServices;
    clutterServices.models = &state.worldVis;
    clutterServices.fogMeshes = &state.fowMeshVis;
    clutterServices.blockers = &state.blockers;
    clutterServices.changes = &state.plotChangeMask;
    // The detail level is reduced to off or on: level 0 gives 0, and levels 1 or 3 both give 1.
    state.clutter.Load(clutterServices, static_cast<uint8_t>(options.clutterDetailLevel != 0));

    state.units.Init();
    state.units.Load(&UnitArtDefinitions::Get(), &state.worldVis, &state.effects);
    // The preview borrows the effect system and the unit context by address, so it is loaded after
    // both and reset first in WorldView_Unload.
    Graphics::UnitPreviewSetup preview;
    preview.effectSystem = &state.effects;
    preview.unitContext = &state.units;
    preview.shadowsOn = options.shadowsEnabled;
    Graphics::UnitPreview_Load(preview);
    // Set last, so WorldView_IsLoaded reports true only once the steps above have run.
    state.loaded = true;
    return true;
}

void WorldView_RegisterArtDefConsumers(ArtDefManager& manager)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    // Names only; RealConsumer supplies the object and root collections for each. A new consumer
    // needs an entry in both tables, or it is logged and left unregistered.
    static constexpr const char* kConsumers[] = {
        "Units",           "Clutter",      "Landmarks",       "Farms",       "WonderMovie", "Terrain",
        "Water",           "Wave",         "GameLighting",    "Overlay",     "UILensAsset", "VFX",
        "WorldViewRoutes", "IndirectGrid", "DynamicGeometry", "RangeArrows", "AOSystem",    "GenericObject"};
    UnitArtDefinitions::Get().RegisterModelLibrary();
    state.routes.RegisterArtMaterials();
    for (size_t i = 0; i < std::size(kConsumers); ++i)
    {
        // Declared inside the loop, so each name starts with an empty list and cannot inherit the
        // collections of the one before it.
        std::span<const char* const> roots;
        IArtDefConsumer* consumer = RealConsumer(state, kConsumers[i], roots);
        // A name without its object (no render globals handed to the load) is a fault of the
        // set-up: said once, and the name stays unregistered rather than read by nothing.
        if (consumer == nullptr)
        {
            Platform::LogLinePrintf(u"Renderer.log", "World view art consumer \"%s\" has no object: not registered",
                                    kConsumers[i]);
            continue;
        }
        manager.RegisterConsumer(kConsumers[i], consumer, 1, roots);
    }

    // Each named consumer's system listens, followed by the generic-object system.
    struct Listener
    {
        const char* consumer;
        const char* system;
    };
    // The relation runs both ways: "Terrain" has three listening systems, and the water system
    // listens to both "Water" and "Terrain". The second column must use the names SystemListener
    // knows.
    static constexpr Listener kListeners[] = {{"Units", "UnitContext"},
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
    // Looks the system up and registers it, or logs and skips it when no object answers to the
    // name. The references it captures are locals of this function, so it must not be kept after
    // the return.
    auto listen = [&manager, &state](const char* consumer, const char* system) {
        IArtDefListener* listener = SystemListener(state, system);
        if (listener == nullptr)
        {
            Platform::LogLinePrintf(u"Renderer.log",
                                    "World view art listener \"%s\" of \"%s\" has no object: not registered", system,
                                    consumer);
            return;
        }
        manager.RegisterListener(consumer, listener);
    };
    for (const Listener& listener : kListeners)
    {
        listen(listener.consumer, listener.system);
        // The generic object system follows each named system, so it hears of the same consumers
        // after the system that owns the art.
        listen(listener.consumer, "GenericObjectSystem");
    }
    listen("GenericObject", "GenericObjectSystem");
    // After every pass the generic objects remake their visuals when their art changed.
    manager.RegisterReloadCallback(&WorldView_GetGenericObjectSystem().PostLoad());
    WorldViewTranslate::Register(manager);
    Graphics::UnitPreview_RegisterArtDefConsumers(manager);
}

bool WorldView_Create(const WorldViewCreateInfo& info)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return true;
    // Creating over a running game would build on top of live systems, so that game is shut down
    // first. The load stays in place, since shutdown releases only what belongs to one game.
    if (state.created)
    {
        Platform::LogLinePrintf(u"Renderer.log",
                                "World view created again without a shutdown: the last game is shut down first");
        WorldView_Shutdown();
    }
    // A refused size still returns true, but created stays false, so the updates and shutdown then
    // do nothing. The test comes before the event subscription, which leaves nothing to undo.
    if (!MapSizeAccepted(info))
    {
        Platform::LogLinePrintf(u"Renderer.log", "World view not created: map size %d x %d (1 to %d plots a side)",
                                info.mapWidth, info.mapHeight, WorldViewCreateInfo::kMaxMapSide);
        return true;
    }
    WorldView_SubscribeEvents();
    const uint32_t worker = CallerWorkerIndex();
    state.createInfo = info;
    // The copied create info still points at the caller's colours, so the list is copied into the
    // state and the pointer moved to the copy. A colour takes four values: 3 colours make 12
    // entries, and 12 / 4 gives the count back. With no colours the vector is emptied, the pointer
    // is null and the count 0.
    state.namedColors.assign(info.colors ? info.colors : nullptr,
                             info.colors ? info.colors + static_cast<size_t>(info.colorCount) * 4 : nullptr);
    state.createInfo.colors = state.namedColors.empty() ? nullptr : state.namedColors.data();
    state.createInfo.colorCount = static_cast<uint32_t>(state.namedColors.size() / 4);

    state.timeOfDay.Create(info.lightingHash);
    BuildCultureVariantTable(state);

    state.wrapX = info.mode == 1;
    CreatePlotLandmarkGrid(state);

    // The size is a member of the state because the grid is handed its address along with the
    // callback; a local would be gone once this function returned.
    state.indirectGridSize = {info.mapWidth, info.mapHeight};
    state.indirectGridSystem.AddGrid(state.indirectGrid,
                                     {info.grid.worldToHex, &PlotTypesOfWorld, &state.indirectGridSize});
    DynLightDesc lights;
    lights.minX = info.grid.boundsMin.x;
    lights.minY = info.grid.boundsMin.y;
    lights.maxX = info.grid.boundsMax.x;
    lights.maxY = info.grid.boundsMax.y;
    // Light cells are half a plot wide, so a plot 64 units wide is covered by cells of 32.
    lights.cellSize = 0.5f * static_cast<float>(info.plotWidth);
    state.dynLights.Init(lights, state.options.dynamicLightingEnabled ? 1u : 0u);
    state.ambientOcclusion.SetHeightRange(info.grid.boundsMin.z, info.grid.boundsMax.z);
    DescribeTerrain(state);
    // The terrain comes before the borders, water, fog, landmarks, farms and routes, which take
    // its featurelines, heights or decal stores.
    CreateWorldTerrain(state, info, worker);

    state.hexHighlight.Create({info.mapWidth, info.mapHeight, state.wrapX, info.grid.hexToWorld});
    // Runs after the colours were copied and the terrain was made, since the overlays' parameters
    // point at both.
    CreateBorderOverlays(state);
    state.hexGrid.Create(info.mapWidth, info.mapHeight, info.grid.hexToWorld, info.grid.worldToHex,
                         WorldView_GetRenderTargets().terrainHeightMask, state.shared.plotVisibility);
    state.pathOverlay.Create({info.mapWidth, info.mapHeight, state.wrapX, info.grid.hexToWorld, info.grid.worldToHex});
    state.routeOverlay.Create(info.grid.hexToWorld, info.colors, info.colors ? info.colorCount : 0);

    // The plot visibility map is the game view's: it sizes it before the creation and
    // releases it after the shutdown.
    state.plotChangeMask.Initialize(info.mapWidth, info.mapHeight, info.mode, info.grid.worldToHex);
    BuildTerrainDescription(state);

    CreateWorldWater(state, info, worker);

    state.dynamicGeometry.CreateManager(info.mapWidth, info.mapHeight, info.mode == 1, &state.featureGrid);
    state.fencing.Create({info.mapWidth, info.mapHeight, info.mode == 1}, &state.featureGrid,
                         &state.terrain.GetHeightSampler(), &state.dynamicGeometry.Visuals());
    // Placed after the change mask was initialised and the terrain created, because the fog's
    // record reads the mask's bytes and the coastlines of the terrain.
    CreateWorldFog(state);
    CreateUnits(state, info);
    state.dynamicGeometry.CreateSystem();
    Platform::LogLinePrintf(u"Renderer.log", " Dynamic geometry: %zu tower sets, %zu wall sets read\r\n",
                            state.dynamicGeometry.TowerSetCount(), state.dynamicGeometry.WallSetCount());
    // Created ahead of the landmark services and the wonder movies, which are both given its
    // address.
    state.terrainFlatten.Create(info.mapWidth, info.mapHeight, info.mode == 1);
    LandmarkCreateServices landmarkServices;
    landmarkServices.heights = &state.terrain.GetHeightSampler();
    landmarkServices.routes = &state.routes.System();
    landmarkServices.plotGrid = &state.plotGrid;
    landmarkServices.blockers = &state.blockers;
    landmarkServices.featureGrid = &state.featureGrid;
    landmarkServices.flatten = &state.terrainFlatten;
    landmarkServices.dynamic = &state.dynamicGeometry.Manager();
    {
        // The landmarks' ground decals: one bin about every two plots, as the clutter's.
        float bounds[4] = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y};
        // The same choice as for the farms: grid bounds by default, the terrain's own once it is
        // built. The resulting area and bin counts are used again below for the walls, route
        // doodads, wonder movies and generic objects.
        if (state.terrain.IsBuilt())
            state.terrain.GetWorldBounds(bounds);
        landmarkServices.decalStores = &state.terrain.GetDecalStores();
        landmarkServices.decalWorld = {bounds[0], bounds[1], bounds[2], bounds[3]};
        landmarkServices.decalColumns = std::max(1, info.mapWidth / 2);
        landmarkServices.decalRows = std::max(1, info.mapHeight / 2);
    }
    WorldView::WorldInfo landmarkMap = WorldView::MakeWorldInfo(info.grid, info.mapWidth, info.mapHeight);
    // MakeWorldInfo is given only the grid and the size, so the wrap is set by hand; without this
    // line the landmarks would not be told of a wrapping map.
    landmarkMap.wrapX = info.mode == 1;
    state.landmarks.Create(landmarkMap, landmarkServices);
    state.dynamicGeometry.CreateDecals(landmarkServices.decalWorld, landmarkServices.decalColumns,
                                       landmarkServices.decalRows, landmarkServices.decalStores);
    CreateFarms(state);
    state.greatWall.Create(&state.dynamicGeometry.Visuals(), {info.mapWidth, info.mapHeight, info.mode == 1},
                           &state.terrain.GetHeightSampler(), &state.featureGrid);
    {
        // The terrain of this map: its heights, and its water level for the bridges' ends.
        Engine::TerrainHeightSampler& sampler = state.terrain.GetHeightSampler();
        WorldView::RouteHeightSampler heights;
        heights.height = [](float x, float y, void* context) {
            ZhqVector2 at(x, y);
            return static_cast<const Engine::TerrainHeightSampler*>(context)->GetHeightAt(at);
        };
        heights.context = &sampler;
        // The water level is a single number read once here, unlike the ground height, which is
        // asked for through the callback at each position.
        heights.waterHeight = sampler.GetWaterHeight();
        // The doodads' model record is the landmarks' parameter record, with their model entries.
        static_assert(sizeof(LandmarkParamVisRecord) == WorldView::kRouteDoodadRecordBytes);
        WorldView::RouteDoodadServices doodads;
        doodads.models = &state.worldVis;
        doodads.fogMeshes = &state.fowMeshVis;
        doodads.visibility = &state.visibilityGrid;
        doodads.worker = worker;
        // The lambda captures nothing, which lets it serve as a plain callback. It makes the
        // landmark parameter record on behalf of the routes and returns it as a general visual
        // reference.
        doodads.createParamVis = [](Graphics::ModelVisSystem& models, uint32_t at, const uint32_t* params,
                                    const Graphics::ModelVisDefinition* definition, uint32_t extraBytes) {
            return Graphics::VisRef(LandmarkParamVisRecord::Create(models, at, params, definition, extraBytes));
        };
        doodads.modelOf = &LandmarkArtFields::LandmarkOfReference;
        // The doodad decals are initialised before the routes are created, since the routes
        // receive the manager's address in the services below.
        RouteDoodadDecals().Init(landmarkServices.decalWorld, landmarkServices.decalColumns, landmarkServices.decalRows,
                                 landmarkServices.decalStores, "RouteSystem");
        doodads.decals = &RouteDoodadDecals();
        doodads.decalContext = &RouteDoodadDecalTemplates();
        // The first argument is the decalContext set just above, so the cast there and the type
        // used here have to change together.
        doodads.decalTemplatesOf = [](void* templates, const LandmarkEntry& model, uint32_t& count) {
            return static_cast<LandmarkVisuals::LandmarkDecalTemplates*>(templates)->For(model, count);
        };
        state.routes.Create(
            {info.mapWidth, info.mapHeight, info.mode == 1, &state.terrain.GetDecalStores(), &heights, &doodads});
    }
    // The movies' road points reach the routes through the plot registry's change buffer.
    state.wonderMovies.Start(state.worldVis, state.fowMeshVis, info.grid, info.mapWidth, info.mapHeight,
                             &state.featureGrid, &state.terrainFlatten,
                             {&state.terrain.GetHeightSampler(), &state.plotChangeBuffer, landmarkServices.decalStores,
                              landmarkServices.decalWorld, landmarkServices.decalColumns, landmarkServices.decalRows});

    // The two restores follow the creation of the systems they fill and ask the host for
    // visibility themselves, so they do not depend on the grid made right after them.
    RestoreNationalParkFences(state);
    RestoreFarms(state, worker);
    CreateVisibilityGrid(state, info);

    ConfigureEffects(state);
    state.lensModels.Create(LensLayoutOf(info));
    // The blocker database gets its bounds here, ahead of BuildFeaturelineBlockers, which writes
    // the rivers and coasts into it.
    state.blockers.Init(
        {{info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y}, info.plotWidth});
    state.rangeArrows.CreateArt(info.grid.hexToWorld, info.mapWidth, info.mapHeight);
    // The change buffer and the plot grid are each sized to the map before they are connected;
    // WorldView_Shutdown releases the grid first and the buffer second.
    state.plotChangeBuffer.Create(info.mapWidth, info.mapHeight, info.mode == 1);
    state.plotGrid.Create(info.mapWidth, info.mapHeight, info.mode == 1);
    state.plotGrid.AddChangeBuffer(&state.plotChangeBuffer);

    // The updater works on these systems through their addresses, so it is created once they have
    // been set up for this map, and released early in the shutdown.
    AsyncUpdateSystems async;
    async.farms = &state.farms.System();
    async.landmarks = &state.landmarks;
    async.routes = &state.routes.System();
    async.dynamicSystem = &state.dynamicGeometry.System();
    async.blockers = &state.blockers;
    async.plotGrid = &state.plotGrid;
    async.postedBlockers = &state.wonderMovies.terrain;
    state.asyncUpdates.Create(info, async);

    BuildFeaturelineBlockers(state);
    CreateCoastalWaves(state);
    state.effects.SetMap(state.createInfo.grid.worldToHex, state.createInfo.mapWidth, state.createInfo.mapHeight,
                         state.createInfo.mode == 1, state.createInfo.plotWidth);
    // Effects show on the plots the local player sees (state 2 of the grid).
    state.effects.SetVisibilityMap(&state.visibilityGrid);
    state.fallout.Create(
        WorldView::MakeWorldInfo(state.createInfo.grid, state.createInfo.mapWidth, state.createInfo.mapHeight),
        &state.terrain.GetHeightSampler());
    {
        // Scripted objects stand on the ground where the terrain is built, on 0 elsewhere.
        GenericObjectGround ground;
        ground.object = &state.terrain.GetHeightSampler();
        ground.heightAt = [](const void* sampler, float x, float y) {
            ZhqVector2 at{x, y};
            const float height = static_cast<const Engine::TerrainHeightSampler*>(sampler)->GetHeightAt(at);
            // A height that is infinite or not a number becomes 0, so an object is never placed at
            // a position that cannot be computed with.
            return std::isfinite(height) ? height : 0.0f;
        };
        // The decal manager is made ready first, because the generic object system receives its
        // address in the next call.
        state.genericObjectDecals.Init(landmarkServices.decalWorld, landmarkServices.decalColumns,
                                       landmarkServices.decalRows, landmarkServices.decalStores, "GenericObjectSystem");
        WorldView_GetGenericObjectSystem().Create(state.createInfo.grid, ground, &state.genericObjectDecals);
    }

    ResolveAllPlots(state);
    // The game's owners are built at once rather than at the first frame.
    for (CultureBordersOverlay* overlay : BorderOverlays(state))
        overlay->Update(static_cast<int32_t>(worker));
    // The wonders the local player already sees or has seen show at once.
    if (state.shared.plotVisibility)
    {
        const PlotVisibilityMap& map = *state.shared.plotVisibility;
        const uint8_t* states = map.GetStates();
        // The null test stands in the outer condition, so a visibility map without states skips
        // the whole walk.
        for (int32_t y = 0; states && y < map.GetHeight(); ++y)
            for (int32_t x = 0; x < map.GetWidth(); ++x)
            {
                // The byte may carry other bits beside the state, so these are masked off before
                // the comparison with 1 and 2. Otherwise a plot with an extra bit set would count
                // as unseen and its wonder would not show.
                const uint32_t seen = states[int64_t{y} * map.GetWidth() + x] & PlotVisibilityMap::kStateMask;
                if (seen == 1 || seen == 2)
                    state.naturalWonders.OnPlotVisibilityChanged(
                        static_cast<uint32_t>(x) | uint64_t{static_cast<uint32_t>(y)} << 32, seen, 0.0f, 0.0f);
            }
    }

    // The clutter was given the change mask as its source of changes, so it updates before the
    // mask's dirty marks are cleared. Swapping the two would wipe the marks before the clutter
    // could read them.
    state.clutter.Update(0.0f);
    state.blockers.Update();
    state.plotChangeMask.ClearDirty();
    // Set after the last step, so the functions that test it do not work on a half-built world.
    state.created = true;
    (void)worker;
    return true;
}

// Runs one round of the loading work and returns true while some of it is still going on, so the
// caller can repeat it until it returns false. False also comes back when the view is disabled or
// no game has been created.
bool WorldView_PostLoadUpdate(uint32_t worker, float elapsed)
{
    (void)elapsed;
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return false;
    PLATFORM_PROFILE_SCOPE("WorldView_PostLoadUpdate", 0.05e-3);
    if (!state.created)
        return false;
    state.asyncUpdates.Update(worker, 0.0f);
    state.clutter.Update(0.0f);
    bool pending = false;
    for (CultureBordersOverlay* overlay : BorderOverlays(state))
    {
        // Each overlay is updated in its own statement and only its result is folded in, so one
        // that is still building does not keep the others from advancing.
        overlay->Update(static_cast<int32_t>(worker));
        pending |= overlay->IsBuilding();
    }
    state.routeOverlay.Update(static_cast<int32_t>(worker));
    pending |= state.routeOverlay.IsUpdating();
    // The terrain takes part only while its debug switch is on. The compound assignment has no
    // short circuit, so the update runs even if something else is already pending.
    if (state.debugSwitches[kSwitchTerrainUpdate])
        pending |= state.terrain.PostLoadUpdate(worker);
    // Comes after the clutter and overlays have had their turn, so the changes of this round are
    // dropped only once they could be read.
    state.plotChangeMask.ClearDirty();
    return pending;
}

void WorldView_OnBeginContentHotload(uint32_t worker)
{
    if (GetWorldViewState().disabled)
        return;
    PLATFORM_PROFILE_SCOPE("WorldView_OnBeginContentHotload", 0.1e-3);
    // Pending asynchronous updates are completed before content is exchanged, so none of them goes
    // on working with art that is being replaced.
    WorldView_FlushAsyncUpdates(worker);
}

void WorldView_OnEndContentHotload(uint32_t worker)
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled)
        return;
    PLATFORM_PROFILE_SCOPE("WorldView_OnEndContentHotload", 0.1e-3);
    // Once the content is back, the world's models, the fog meshes and the effects' models are
    // brought up to date, which covers the three systems that hold visuals.
    state.worldVis.UpdateVises();
    state.fowMeshVis.UpdateVises(worker);
    state.effectVis.UpdateVises();
}

void WorldView_Shutdown()
{
    WorldViewState& state = GetWorldViewState();
    // A call without a running game returns at once, so WorldView_Create and WorldView_Unload can
    // rely on this for clean-up, and a repeated call changes nothing.
    if (state.disabled || !state.created)
        return;
    // Events are cut off first so that none arrives at systems already taken down, and the
    // asynchronous updates are finished next, before the data they use is released.
    WorldView_UnsubscribeEvents();
    const uint32_t worker = CallerWorkerIndex();
    WorldView_FlushAsyncUpdates(worker);

    ReleasePlotData(state);

    // The renderer lets go of the terrain before the asset manager releases it, so it is not left
    // attached to released data.
    state.terrainRenderer.DetachFrom(state.terrain);
    state.terrain.ResetBakeCount();
    TerrainAssetManager::Get().ReleaseTerrain(state.terrain, worker);
    state.asyncUpdates.Release();
    state.units.Shutdown();
    state.clutter.Shutdown();
    // The scripted objects' visuals go before the vis systems and the effects.
    WorldView_GetGenericObjectSystem().Shutdown(worker);
    // Decal changes still waiting after the objects' shutdown are applied before the manager
    // itself is shut down.
    state.genericObjectDecals.ApplyPending();
    state.genericObjectDecals.Shutdown();
    state.landmarks.Shutdown(worker);
    // Before the blockers and vis systems go: the last update destroys the walls' visuals.
    LogFencesAndGreatWalls(state);
    state.greatWall.Shutdown();
    state.fencing.Shutdown();
    state.dynamicGeometry.Shutdown(worker);
    state.terrainFlatten.Release();
    LogFarms(state);
    // These culling volumes are set through free functions and are not part of the state, so they
    // are cleared by hand; a pointer left behind would outlast the game.
    WorldView::SetFarmCullingVolumes(nullptr);
    WorldView::SetDynGeoCullingVolumes(nullptr);
    WonderMovies::SetWonderMovieCullingVolumes(nullptr);
    LandmarkVisuals::SetLandmarkCullingVolumes(nullptr);
    state.farms.Shutdown(worker);
    Platform::LogLinePrintf(u"Renderer.log", " Routes: %u route plots at shutdown\r\n", state.routes.PlotCount());
    Platform::LogLinePrintf(u"Renderer.log",
                            " Routes: roads reach %u landmark, %u wonder and %u farmstead connection points at "
                            "shutdown\r\n",
                            state.routes.ReachedConnectionPoints(0), state.routes.ReachedConnectionPoints(1),
                            state.routes.ReachedConnectionPoints(2));
    state.routes.Shutdown();
    // No route decal set names a template any more.
    RouteDoodadDecals().Shutdown();
    RouteDoodadDecalTemplates().Clear();
    state.wonderMovies.Stop(worker);
    state.naturalWonders.Shutdown();
    // Logged before the release, while the effect system still has figures to report.
    LogEffectFigures(state, "released");
    state.effects.Release();
    state.effectArt.Teardown(&state.effects);
    state.blockers.Shutdown();
    // The grid has the change buffer attached, so it is released first and does not refer to a
    // buffer that is already gone.
    state.plotGrid.Release();
    state.plotChangeBuffer.Release();
    state.hexGrid.Shutdown();

    for (CultureBordersOverlay* overlay : BorderOverlays(state))
        overlay->Shutdown(static_cast<int32_t>(worker));
    state.pathOverlay.Shutdown();
    state.routeOverlay.Shutdown();

    state.fowMeshVis.Shutdown();
    // By now the landmarks, farms, walls, routes, clutter and units have given up their visuals,
    // and what is left is destroyed. The two model systems themselves stay initialised for the
    // next game and are reset only on unload.
    state.worldVis.DestroyAll();
    state.effectVis.DestroyAll();
    state.water.Release();
    if (state.shared.fog)
        state.shared.fog->Shutdown();
    state.lensModels.ShutdownSystem();
    state.waves.Shutdown();
    state.featureGrid.Shutdown();
    state.rangeArrows.ShutdownArt();
    state.featurelineBlockers.Release();
    state.plotChangeMask.Free();
    state.fallout.Shutdown();
    state.dynLights.Shutdown();
    state.indirectGridSystem.ReleaseGrid(state.indirectGrid);
    state.visibilityGrid.Destroy();
    // With this cleared, another game can be created without loading again, because the resources
    // made in WorldView_Load are still there.
    state.created = false;
}

void WorldView_Unload()
{
    WorldViewState& state = GetWorldViewState();
    if (state.disabled || !state.loaded)
        return;
    // The game's objects use resources that are released below, so a running game is ended first.
    if (state.created)
        WorldView_Shutdown();
    Graphics::UnitPreview_Reset();
    state.dynamicGeometry.Unload();
    state.routes.Unload(Graphics::GetShaderSetRegistry());
    state.landmarks.UnregisterAssetClasses(&state.landmarkArt);
    state.wonderMovies.system.UnregisterAssetClass();
    state.wonderMovies.assets.ClearDrawModels();
    state.farms.Unload();
    state.clutter.Unload();
    state.waves.Unload();
    state.timeOfDay.Init();
    WorldView_GetGenericObjectSystem().Init();
    if (state.shared.fog)
        state.shared.fog->Release();
    // Unloaded, the world view holds no fog: its owner may go before the next load.
    state.shared.fog = nullptr;
    state.effectArt.ClearRegistries();
    state.worldVis.Reset();
    state.effectVis.Reset();
    state.effectModelData.Clear();
    state.effectJoints.Release();
    state.water.Unload();
    state.indirectGridSystem.Release();
    state.fowMeshVis.Release();
    state.overlayRenderer.Release();
    state.lensModels.Init();
    state.sky = nullptr;
    state.rangeArrows.Init();
    state.fallout.Unload();
    state.hexGrid.Init();
    // The overlays are put back to their initial state before the draw resources they share are
    // released, the reverse of the order in WorldView_Load.
    for (CultureBordersOverlay* overlay : BorderOverlays(state))
        overlay->Init();
    state.hexHighlight.Init();
    state.pathOverlay.Init();
    state.routeOverlay.Init();
    ReleaseBorderDrawResources(state.borderResources);
    state.overlayList.Clear();
    state.fowMeshVis.ReleaseResources();
    state.dynLights.ReleaseResources();
    state.rangeArrows.InitArt();
    state.ambientOcclusion.Shutdown();
    // Until this point a resolution change could still reach the handler; it is removed before the
    // render targets are released.
    Events::Unsubscribe<LocalMachineEvent::ResolutionChanged>(ResolutionListener());
    Platform::JobManager::DestroyJobSet(&state.jobSet);
    WorldView_ReleaseRenderTargets();
    state.loaded = false;
}

// Stays false when only the strategic view is available, even though WorldView_Load returned true,
// so this tells a loaded view from a skipped one.
bool WorldView_IsLoaded()
{
    return GetWorldViewState().loaded;
}

// True from the end of a completed WorldView_Create to the end of WorldView_Shutdown. A refused
// map size leaves it false despite the true result of the creation.
bool WorldView_IsCreated()
{
    return GetWorldViewState().created;
}

// The reference stays good for the whole run, as the overlay is a member of the state, but its
// contents describe a map only between creation and shutdown.
const CultureBordersOverlay& WorldView_GetCultureBorders()
{
    return GetWorldViewState().cultureBorders;
}

// Filled by WorldView_Create and destroyed at shutdown, so its plot answers are meaningful only
// while WorldView_IsCreated is true.
const FOWVisibilityGrid& WorldView_GetVisibilityGrid()
{
    return GetWorldViewState().visibilityGrid;
}

const IndirectGrid& WorldView_GetIndirectGrid()
{
    return GetWorldViewState().indirectGrid;
}

// Passes the question on to the host, so the answer follows the game's present plots and is not
// stored here. PlotTypesOfWorld reaches the host through this function.
void WorldView_GetPlotTypeHashes(int32_t x, int32_t y, uint32_t& terrain, uint32_t& feature, uint32_t& improvement)
{
    WorldView_GetHost().GetPlotTypeHashes(x, y, terrain, feature, improvement);
}

const CultureVariantTable& WorldView_GetCultureVariantTable()
{
    // The table is refilled at each creation, and growth replaces its hash array, so callers fetch
    // it again instead of keeping the inner pointer from one game to the next.
    return GetWorldViewState().cultureVariants.table;
}
