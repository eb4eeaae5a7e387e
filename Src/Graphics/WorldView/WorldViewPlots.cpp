// The creation steps that turn the game's map into per-plot world-view data.
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/SplineClutter.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainWonderFeatureArt.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

namespace WorldViewInternal
{
namespace
{
// The plots' landmarks go to the landmark system; fences to the fencing system.
class WorldLandmarkSink final : public PlotLandmarkSink
{
public:
    // Keeps only a reference to the state. CreatePlotLandmarkGrid stores the sink inside that same
    // state, so the sink lives no longer than what it points to.
    explicit WorldLandmarkSink(WorldViewState& state) : m_State(state) {}
    // The resource's clutter follows the plot's clutter layers (the event handlers set them).
    void SetClutterSuppression(uint64_t, int32_t) override {}
    void RemoveLandmark(uint64_t key) override { m_State.landmarks.RemoveLandmark(key); }
    void PlaceLandmark(uint64_t key, uint32_t landmark) override { m_State.landmarks.AddLandmark(key, landmark); }
    void SetLandmarkVisibility(uint64_t key, int32_t state, float start, float length) override
    {
        m_State.landmarks.SetLandmarkVisibility(key, static_cast<uint32_t>(LandmarkVisibilityState(state)), start,
                                                length);
    }
    // The condition is 4 pillaged, 1 worked, 2 unworked, 0 for a plot without an improvement
    // (its landmark keeps its state); the value is the plot's appeal.
    void SetLandmarkContext(uint64_t key, int32_t owner, uint32_t eraArt, uint32_t aurevant, uint32_t resource,
                            int32_t condition, int32_t value) override
    {
        LandmarkSystem& landmarks = m_State.landmarks;
        landmarks.SetLandmarkOwner(key, owner);
        landmarks.SetLandmarkEraAndCulture(key, eraArt, aurevant);
        landmarks.SetLandmarkResource(key, resource);
        // Only 1, 2 and 4 reach the landmark system, so 0 and an unexpected value such as 3 both
        // leave the earlier state standing. The filter also means the cast to eight bits loses
        // nothing.
        if (condition == 1 || condition == 2 || condition == 4)
            landmarks.SetLandmarkState(key, static_cast<uint8_t>(condition));
        landmarks.SetLandmarkAppeal(key, value);
    }
    bool HasFence(uint64_t key, uint32_t fence) const override { return m_State.fencing.HasFence(key, fence); }
    // Rewrites era, condition and visibility of a fence through three calls, where AddFence hands
    // the same values over in one. Unlike SetLandmarkContext, the condition is passed on
    // unfiltered, 0 included. Start and length are both zero here; timed changes come through
    // SetFenceVisibility.
    void UpdateFence(uint64_t key, uint32_t fence, uint32_t eraArt, int32_t condition, int32_t state) override
    {
        m_State.fencing.SetFenceEra(key, fence, eraArt);
        m_State.fencing.SetFenceState(key, fence, static_cast<uint8_t>(condition));
        m_State.fencing.SetFenceVisibility(key, fence, static_cast<uint32_t>(state), 0.0f, 0.0f);
    }
    void AddFence(uint64_t key, uint32_t fence, uint32_t eraArt, int32_t condition, int32_t state) override
    {
        m_State.fencing.AddFence(key, fence, eraArt, static_cast<uint8_t>(condition), static_cast<uint32_t>(state),
                                 0.0f, 0.0f);
    }
    void RemoveFence(uint64_t key, uint32_t fence) override { m_State.fencing.RemoveFence(key, fence); }
    void SetFenceVisibility(uint64_t key, uint32_t fence, int32_t state, float start, float length) override
    {
        m_State.fencing.SetFenceVisibility(key, fence, static_cast<uint32_t>(state), start, length);
    }

private:
    WorldViewState& m_State;
};

// The feature classes the terrain art forces: its natural wonders' terrain types.
const TerrainFeatureArt& WonderFeatureArt()
{
    // Built on the first call, from the material set the asset manager returns at that moment;
    // later calls hand out the same object without asking the manager again.
    static const TerrainWonderFeatureArt art(TerrainAssetManager::Get().GetMaterialSet());
    return art;
}

int32_t Width(const WorldViewState& state)
{
    return state.createInfo.mapWidth;
}

int32_t Height(const WorldViewState& state)
{
    return state.createInfo.mapHeight;
}

// Takes a snapshot of the whole map from the host in row order: plot (x, y) sits at y * width + x.
// On a map 84 wide, plot (3, 2) is element 2 * 84 + 3 = 171. The other functions that index this
// vector repeat the formula, so a change of layout has to be made in all of them.
std::vector<WorldViewPlotInfo> ReadPlots(const WorldViewState& state)
{
    const WorldViewHost& host = WorldView_GetHost();
    // Both factors are widened before the multiplication, so the product is not computed in 32-bit
    // signed arithmetic.
    std::vector<WorldViewPlotInfo> plots(static_cast<size_t>(Width(state)) * static_cast<size_t>(Height(state)));
    for (int32_t y = 0; y < Height(state); ++y)
        for (int32_t x = 0; x < Width(state); ++x)
            host.GetPlotInfo(
                x, y, plots[static_cast<size_t>(y) * static_cast<size_t>(Width(state)) + static_cast<size_t>(x)]);
    return plots;
}

// The clutter layers creation fills; the event handlers keep 1 (feature) and 2 (resource).
constexpr int32_t kTerrainClutterLayer = 0;
constexpr int32_t kFeatureClutterLayer = 1;
constexpr int32_t kIceClutterLayer = 3;

// Per plot of the new map: its owner to the three culture overlays, its visibility into the
// plot visibility grid, and its terrain, feature and ice clutter with that visibility.
void ApplyPlotOwnersVisibilityAndClutter(WorldViewState& state, const std::vector<WorldViewPlotInfo>& plots,
                                         const TerrainDescriptionGrid& grid)
{
    const WorldViewHost& host = WorldView_GetHost();
    const WorldViewTranslate& translate = WorldViewTranslate::Get();
    const uint32_t ice = Platform::HashString("CLUTTER_ICE");
    for (int32_t y = 0; y < Height(state); ++y)
        for (int32_t x = 0; x < Width(state); ++x)
        {
            const uint64_t key = PlotLandmarkKey(x, y);
            const WorldViewPlotInfo& plot =
                plots[static_cast<size_t>(y) * static_cast<size_t>(Width(state)) + static_cast<size_t>(x)];
            // Owners outside 0 to 63, such as -1, are skipped, which also keeps a negative number
            // from turning into a huge unsigned one in the casts below. No overlay is told about
            // such a plot; nothing is cleared for it here.
            if (plot.owner >= 0 && plot.owner < 64)
            {
                state.cultureBorders.SetPlotOwner(key, static_cast<uint32_t>(plot.owner));
                for (ReligionBorderOverlay* overlay : {&state.religionBorder1, &state.religionBorder3})
                    overlay->SetPlotOwner(key, static_cast<uint32_t>(plot.owner));
            }
            const int32_t seen = host.GetPlotVisibility(x, y);
            // Anything but 1 and 2 counts as 0. A host answer of -1 therefore becomes 0 and not
            // 255 in the eight-bit cast below.
            const int32_t visibility = seen == 2 || seen == 1 ? seen : 0;
            if (state.shared.plotVisibility)
                state.shared.plotVisibility->SetVisibility(static_cast<uint8_t>(visibility), key);
            // Comes before the record test, so a plot without a landmark record still gets its
            // owner and visibility and misses only the clutter.
            SetInitialClutterVisibility(state, x, y, visibility);
            const PlotLandmarkState* record = state.plotLandmarks.At(x, y);
            if (!record)
                continue;
            // Uses the types of the record, not of the plot snapshot: CreatePlotLandmarkGrid has
            // already turned indices outside the catalogue into -1 there. That function must
            // therefore have filled the grid before this one runs.
            const uint32_t terrain = translate.GetTerrainClutter(record->terrainType);
            const uint32_t feature =
                translate.GetFeatureClutter(record->terrainType, record->featureType, record->resourceType);
            WorldView_SetPlotClutter(terrain, key, kTerrainClutterLayer, 1);
            WorldView_SetPlotClutter(feature, key, kFeatureClutterLayer, 1);
            // "CLUTTER_ICE" on water next to ice, unless the plot has feature clutter.
            const bool iceNextToWater = feature == 0 && grid.NeedsIceClutter(x, y);
            if (iceNextToWater)
                WorldView_SetPlotClutter(ice, key, kIceClutterLayer, 1);
        }
}

// How many of the map's plots have a feature whose terrain class the terrain art forces (a
// natural wonder's piece): said once a game, so a run shows the art reached the description.
void LogFeatureClassOverrides(const std::vector<WorldViewPlotInfo>& plots, const GameplayTypes& types)
{
    int32_t overridden = 0;
    for (const WorldViewPlotInfo& plot : plots)
    {
        // The index is checked before it is used to look up a name; -1, a plot without a feature,
        // is skipped here too.
        if (plot.feature < 0 || plot.feature >= types.Count(kKindFeatures))
            continue;
        // GetFeatureClass needs somewhere to report a lake; the count ignores the answer.
        bool lake = false;
        // The comparison adds 1 for a class of 0 or more and 0 for a negative one, which means no
        // override. Results of 3, -1 and 0 would count as two plots.
        overridden += WonderFeatureArt().GetFeatureClass(types.NameHash(kKindFeatures, plot.feature), lake) >= 0;
    }
    Platform::LogLinePrintf(u"Renderer.log",
                            "Terrain description: feature classes from the terrain art on %d plots\r\n", overridden);
}

// Reads the catalogue afresh for each caller. The host's catalogue object is owned here and
// destroyed on return, so callers work with the filled GameplayTypes alone.
GameplayTypes ReadTypes()
{
    GameplayTypes types;
    const std::unique_ptr<WorldViewTypeCatalog> catalog = WorldView_GetHost().AcquireGameplayTypes();
    types.Read(catalog.get());
    return types;
}
} // namespace

// Sizes the landmark grid, connects it to the translator and the sink, then fills each record with
// terrain, feature and visibility. It does not refresh any plot; ResolveAllPlots does that in a
// separate pass, which needs the records written here.
void CreatePlotLandmarkGrid(WorldViewState& state)
{
    const WorldViewHost& host = WorldView_GetHost();
    state.plotLandmarks.Create(Width(state), Height(state), state.wrapX);
    // The sink is made once and kept: ReleasePlotData leaves it alone, so a later creation with
    // the same state binds the existing one again.
    if (!state.plotLandmarkSink)
        state.plotLandmarkSink = std::make_unique<WorldLandmarkSink>(state);
    state.plotLandmarks.Bind(&WorldViewTranslate::Get(), state.plotLandmarkSink.get());
    const GameplayTypes types = ReadTypes();
    // Without art for the translator no pass configures it (and none writes it now): the name
    // tables still come from this game's catalogue.
    const ArtDefManager* art = ArtDefManager::Get();
    if (!art || !art->IsConsumerLoaded(&WorldViewTranslate::Get()))
        BuildTranslateNameTables(WorldViewTranslate::Get(), types);
    for (int32_t y = 0; y < Height(state); ++y)
        for (int32_t x = 0; x < Width(state); ++x)
        {
            WorldViewPlotInfo plot;
            host.GetPlotInfo(x, y, plot);
            // The dereference relies on the loops running over exactly the size given to Create
            // above.
            PlotLandmarkState& record = *state.plotLandmarks.At(x, y);
            // Indices outside the catalogue read as none.
            record.terrainType = plot.terrain >= 0 && plot.terrain < types.Count(kKindTerrains) ? plot.terrain : -1;
            // With 10 features in the catalogue, 0 to 9 are kept, while 10 and -1 both become -1.
            record.featureType = plot.feature >= 0 && plot.feature < types.Count(kKindFeatures) ? plot.feature : -1;
            const int32_t seen = host.GetPlotVisibility(x, y);
            record.featureVisibility = seen == 2 ? 2 : (seen == 1 ? 1 : 0);
        }
}

// The plots' outlines from the gameplay flags and the terrain's river and coastline lines.
void BuildFeatureGrid(WorldViewState& state, const Engine::SplineSet& splines)
{
    state.featureGrid.Create({state.createInfo.grid, Width(state), Height(state), state.wrapX}, &splines);
    const FeatureGridFlags& flags = state.featureGridFlags;
    for (int32_t y = 0; y < Height(state); ++y)
        for (int32_t x = 0; x < Width(state); ++x)
        {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(Width(state)) + static_cast<size_t>(x);
            // The two flag arrays are checked separately, and a plot beyond the end of either
            // reads 0 from it. With both arrays empty the grid is still built, with no flags set.
            state.featureGrid.SetPlotFlags(x, y, index < flags.words.size() ? flags.words[index] : 0u,
                                           index < flags.second.size() ? flags.second[index] : 0u);
        }
    // Linking and building wait until the loop is done, because only then does every plot carry
    // its flags.
    state.featureGrid.LinkEdges();
    state.featureGrid.Build();
}

// The first half of the description: it reads the plots and builds the grid.
// BuildTerrainDescription continues from both, so this must run first.
void DescribeTerrain(WorldViewState& state)
{
    const GameplayTypes types = ReadTypes();
    // Kept in the state and not in a local because BuildTerrainDescription reads the same snapshot
    // later, so both halves describe the same plots.
    state.describedPlots = ReadPlots(state);
    const TerrainMapInput input{Width(state),          Height(state), state.wrapX,
                                &state.describedPlots, &types,        &WonderFeatureArt()};
    TerrainDescriptionGrid& grid = state.terrainDescription;
    grid.Build(input);
}

// The second half, run once the terrain exists: it needs the grid and plots from DescribeTerrain,
// the terrain's feature lines, the river source keys and the landmark records. It releases the
// grid and plots at its end, so running it again takes a new DescribeTerrain first.
void BuildTerrainDescription(WorldViewState& state)
{
    const WorldViewHost& host = WorldView_GetHost();
    const WorldViewTranslate& translate = WorldViewTranslate::Get();
    const GameplayTypes types = ReadTypes();
    const std::vector<WorldViewPlotInfo>& plots = state.describedPlots;
    // Holds pointers to the plots and to the local types, so both must stay unchanged until the
    // last use of the input, in the water plots' Fill.
    const TerrainMapInput input{Width(state), Height(state), state.wrapX, &plots, &types, &WonderFeatureArt()};

    TerrainDescriptionGrid& grid = state.terrainDescription;
    // The river sources the terrain build placed, with their water keys.
    const std::vector<std::pair<int32_t, int32_t>>& builderOutput = state.riverSourceKeys;
    // Changes the grid, so it goes ahead of the steps that read it: the ice clutter test and the
    // water plots.
    grid.ApplyWaterFeatureClasses(input);
    LogFeatureClassOverrides(plots, types);

    // The clutter system has to be set up before the spline clutter and the per-plot clutter are
    // put into it.
    CreateClutter(state);
    const Engine::SplineSet splines(&state.terrain.GetFeatureLines());
    state.splineClutterRuns = AddSplineClutter(splines, state.createInfo.grid, state.clutter.System());

    ApplyPlotOwnersVisibilityAndClutter(state, plots, grid);

    GameplayQueryRows terrainRows, featureRows;
    host.RunGameplayQuery("Terrains", kTerrainFactsQuery, terrainRows);
    host.RunGameplayQuery("Features", kFeatureFactsQuery, featureRows);
    TerrainTypeFacts facts;
    ReadTerrainTypeFacts(terrainRows, featureRows, facts);
    // Writes the flags into the state, where BuildFeatureGrid picks them up on the next line;
    // swapped, the grid would be built from the flags left there before.
    BuildFeatureGridFlags(input, facts, translate, state.featureGridFlags);
    BuildFeatureGrid(state, splines);

    state.waterPlots.Create(Width(state), Height(state), state.wrapX);
    state.waterPlots.Fill(grid, input, builderOutput);
    // The grid and the plots are only needed while the world is built.
    grid.Release();
    state.describedPlots.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory back as well. The local
    // name plots refers to the same vector and is empty from here on.
    state.describedPlots.shrink_to_fit();
}

void ResolveAllPlots(WorldViewState& state)
{
    for (int32_t y = 0; y < Height(state); ++y)
        for (int32_t x = 0; x < Width(state); ++x)
            state.plotLandmarks.RefreshPlotState(x, y);
}

void ReleasePlotData(WorldViewState& state)
{
    state.plotLandmarks.Release();
    state.featureGridFlags.words.clear();
    state.featureGridFlags.second.clear();
    state.waterPlots.Release();
    state.riverSourceKeys.clear();
    // BuildTerrainDescription normally releases the grid and plots already; repeating it here
    // covers a world dropped after DescribeTerrain but before that second half ran.
    state.terrainDescription.Release();
    state.describedPlots.clear();
}
} // namespace WorldViewInternal
