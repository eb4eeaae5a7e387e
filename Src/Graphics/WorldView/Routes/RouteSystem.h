#pragma once
// The route system's records and update steps: entry points on the main thread write only
// wanted values and list bits; the synchronous step commits them to the grid, runs the
// visibility fades and asks the asynchronous step for a build.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/WorldView/Routes/RouteEventData.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Graphics/WorldView/Routes/RouteProceduralDecals.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Graphics
{
class ShaderSetRegistry;
}

namespace WorldView
{
// Listens to the route and landmark art: either changes what the routes look like or fit.
class RouteSystem final : public IArtDefListener
{
public:
    RouteSystem() = default;
    RouteSystem(const RouteSystem&) = delete;
    RouteSystem& operator=(const RouteSystem&) = delete;

    // The weight of the fog-of-war meshes for a visibility (0 hidden, 1 revealed, 2 visible).
    static float FadeValueOf(int32_t visibility) { return kFadeOfVisibilityCode[VisibilityCode(visibility)]; }
    // 0, 1 and 2 stand for themselves, 3 for every other visibility.
    static uint32_t VisibilityCode(int32_t visibility)
    {
        return static_cast<uint32_t>(visibility) < 3 ? static_cast<uint32_t>(visibility) : 3u;
    }
    static constexpr float kFadeOfVisibilityCode[4] = {0.0f, 1.0f, 0.0f, 0.5f};

    // The plot grid (may be null) carries the other systems' items that make routes rebuild,
    // and the route items that go with a released plot; the feature grid (may be null) the plot
    // centres and edges the paths run between; the blocker database (may be null) the roads'
    // blockers.
    void Load(RouteArtData* art, RouteTypeHashes types, PlotGrid* plotGrid = nullptr,
              const FeatureGrid* featureGrid = nullptr, BlockerDatabase* blockers = nullptr);
    // The road surfaces go into the "Routes_Procedural" set, which joins the terrain's list of
    // decal stores (may be null: then no surface is drawn, and none is counted).
    void Create(int32_t width, int32_t height, bool wrapX = true, TerrainDecalStoreList* decalStores = nullptr);
    void Shutdown();
    // The route art's two shader sets in the renderer's registry, at load: "RouteDecalMaterial"
    // (the road decals, baked by the terrain's decal shader) and "RouteDoodad" (the doodads'
    // models, on the models' set). A name another system holds is left to it; release takes out
    // only what this registered. Renderer.log names what was registered.
    static constexpr const char* kDecalMaterialShaderSetName = "RouteDecalMaterial";
    static constexpr const char* kDoodadShaderSetName = "RouteDoodad";
    static constexpr uint32_t kDoodadShaderSet = 37;
    void RegisterShaderSets(Graphics::ShaderSetRegistry& registry);
    void UnregisterShaderSets(Graphics::ShaderSetRegistry& registry);
    // Route records held, in the grid or waiting for the next synchronous step.
    uint32_t PlotCount() const;
    // Connection points of another system (plot item kind 0 landmarks, 1 wonders, 2 farmsteads)
    // that the held plots' roads reach.
    uint32_t ReachedConnectionPoints(uint8_t kind) const { return m_Grid.ReachedItemAnchors(kind); }

    // The game's route events come in bursts (a whole map at a new game or a load): these are
    // inline below, so each costs little more than writing its values. Forced: left to itself
    // the compiler kept the change event of a loop sending all three out of line.
    [[gnu::always_inline]] void OnRouteAdded(uint64_t plot, const RouteEventData& route);
    [[gnu::always_inline]] void OnRouteChanged(uint64_t plot, const RouteEventData& route);
    void OnRouteRemoved(uint64_t plot);
    [[gnu::always_inline]] void OnRouteVisibilityChanged(uint64_t plot, int32_t visibility, float duration,
                                                         float delay);
    void SetPlotDistrict(uint64_t plot, bool on);
    void TouchPlot(uint64_t plot);
    void ToggleDebugRoutes();
    void OnArtChanged();
    void OnArtDefsChanged(uint32_t) override { OnArtChanged(); }

    // The plot's live record: added and not yet committed, or held and not removed.
    RoutePlot* FindPlot(uint64_t plot) const
    {
        const int64_t cell = m_Grid.CellIndex(plot);
        return cell >= 0 && IsLive(m_CellStates[static_cast<size_t>(cell)]) ? m_Grid.RecordAt(cell) : nullptr;
    }
    bool HasPendingWork() const { return m_BuildRequested; }
    void RunAsyncStep();
    void RunSyncStep(float seconds);

    const RouteGrid& Grid() const { return m_Grid; }
    // Forgets the rebuild marks of every plot, so what marks them next shows alone.
    void ClearDirtyMarks() { m_Grid.ClearDirtyMarks(); }
    // Where the rebuilt plots' surface decals go instead of the system's own decal set.
    void SetDecalSink(RouteDecalSink* sink)
    {
        m_ExternalSink = sink;
        m_Grid.SetDecalSink(sink);
    }
    // The terrain's heights for the doodads.
    void SetHeightSampler(const RouteHeightSampler& heights) { m_Grid.SetHeightSampler(heights); }
    // Where the doodads' models and fog-of-war meshes go.
    // Without draw data models of their own the doodads take the system's, which outlive them.
    // The step applies the route decal manager's pending sets (the doodads' ground decals).
    void SetDoodadServices(const RouteDoodadServices& services)
    {
        m_DoodadServices = services;
        if (!m_DoodadServices.visModels)
            m_DoodadServices.visModels = &m_VisModels;
        m_Grid.SetDoodadServices(m_DoodadServices);
    }
    // The "Routes_Procedural" decal set the terrain draws the road surfaces from.
    RouteProceduralDecals& ProceduralDecals() { return m_Decals; }
    // What the last applied build made; the first of each game also goes to Renderer.log.
    const RouteBuildCounts& LastApplied() const { return m_LastApplied; }
    // The held routes changed since the last step; the routes added since then wait in their
    // cells, which the step finds by their state bytes.
    std::span<RoutePlot* const> Changed() const { return {m_Changed.data(), m_ChangedCount}; }
    std::span<RoutePlot* const> Fading() const { return {m_Fading.data(), m_FadingCount}; }

private:
    // FadeValue::Start of an active ramp, inline: a reveal starts the fades of thousands of
    // plots in one frame.
    static void StartFade(FadeValue& fade, float delay, float duration, float from, float to)
    {
        fade = FadeValue{delay, duration, 0.0f, from, to, delay == 0.0f && duration == 0.0f ? to : from, 1, 0};
    }
    static uint8_t FlagsOf(const RouteEventData& route)
    {
        return static_cast<uint8_t>((route.district ? RoutePlot::kDistrict : 0) |
                                    (route.pillaged ? RoutePlot::kPillaged : 0) |
                                    (route.bridge ? RoutePlot::kBridge : 0));
    }
    static void SetWanted(RoutePlot& record, const RouteEventData& route)
    {
        record.wantedConnections = route.connections;
        record.wantedRouteType = route.routeType;
        record.wantedFlags = FlagsOf(route);
    }
    // Per cell, where its record stands between two steps. A removed route and the one added
    // after it share the record until the step: kCellRemoved and kCellNew together.
    static constexpr uint8_t kCellNew = 1;     // a route added since the last step waits in the record
    static constexpr uint8_t kCellHeld = 2;    // the cell holds its record
    static constexpr uint8_t kCellListed = 4;  // the record is in the changed list
    static constexpr uint8_t kCellRemoved = 8; // the held route goes at the step
    // A visibility event started the fade since the last step, which lists it for fading.
    static constexpr uint8_t kCellFadeStarted = 16;
    // The record's visibility when it is 0, 1 or 2 (3: another value, held by the record), so a
    // visibility event finds the fade's start without reading the record.
    static constexpr uint8_t kCellVisibilityShift = 5;
    static constexpr uint8_t kCellVisibility = 3 << kCellVisibilityShift;
    // kCellNew in each byte of eight cells' states read as one word.
    static constexpr uint64_t kNewBytes = 0x0101010101010101ull * kCellNew;
    static bool IsLive(uint8_t state)
    {
        return (state & kCellNew) || (state & (kCellHeld | kCellRemoved)) == kCellHeld;
    }
    // The state byte of the plot's cell while a live route stands there (its cell in `cell`); null otherwise.
    uint8_t* LiveCellState(uint64_t plot, int64_t& cell)
    {
        cell = m_Grid.CellIndex(plot);
        if (cell < 0)
            return nullptr;
        uint8_t& state = m_CellStates[static_cast<size_t>(cell)];
        return IsLive(state) ? &state : nullptr;
    }
    uint8_t& StateOf(const RoutePlot& record) { return m_CellStates[static_cast<size_t>(m_Grid.CellOf(record))]; }
    // The step's part for a removed record: marks and releases it; a route added after the
    // removal keeps its wanted values and waits in the cell like any new one.
    void CommitRemoved(RoutePlot& record);
    // Plots whose landmark or wonder-movie items changed (kinds 0 and 1) are rebuilt with their
    // neighbours; those kinds are then cleared.
    void MarkPlotsOfChangedItems();
    // Lists a held record for the step; a new one is committed anyway.
    void MarkChanged(RoutePlot& record, uint8_t& state)
    {
        if (state & (kCellListed | kCellNew))
            return;
        // A record is listed at most once, so the list sized to the map never fills.
        m_Changed[m_ChangedCount++] = &record;
        state = static_cast<uint8_t>(state | kCellListed);
    }
    const RouteDescription* DescriptionOf(int32_t routeType) const;

    RouteArtData* m_Art = nullptr;
    RouteTypeHashes m_Types;
    PlotGrid* m_PlotGrid = nullptr;
    bool m_DebugToggled = false;
    // One place per record, sized with the grid; the first m_ChangedCount are listed.
    std::vector<RoutePlot*> m_Changed;
    uint32_t m_ChangedCount = 0;
    // Sized with the grid like the changed list.
    std::vector<RoutePlot*> m_Fading;
    uint32_t m_FadingCount = 0;
    // Per cell, the kCell bits above: the one byte an entry point reads to know whether the plot
    // has a live record and whether the step will commit it, so a burst of events writes the
    // records without reading them first. Main thread only, like the entry points and the step.
    std::vector<uint8_t> m_CellStates;
    // A route was added since the last step: the step looks for cells with kCellNew. A flag,
    // not a count, so no added route waits for the count the one before it wrote.
    bool m_Added = false;
    void CreateDecals();

    // Declared before the grid, whose vises read it until they go.
    Graphics::ModelVisDrawDataModels m_VisModels;
    RouteDoodadServices m_DoodadServices;
    RouteGrid m_Grid;
    RouteProceduralDecals m_Decals;
    RouteDecalSink* m_ExternalSink = nullptr;
    TerrainDecalStoreList* m_DecalStores = nullptr;
    const FeatureGrid* m_FeatureGrid = nullptr;
    bool m_RegisteredShaderSets[2] = {}; // the decal material's, the doodads'
    bool m_BuildRequested = false;
    bool m_ApplyPending = false;
    bool m_FirstBuildLogged = false;
    RouteBuildCounts m_LastApplied;
};

inline void RouteSystem::OnRouteAdded(uint64_t plot, const RouteEventData& route)
{
    const int64_t cell = m_Grid.CellIndex(plot);
    if (cell < 0)
        return;
    uint8_t& state = m_CellStates[static_cast<size_t>(cell)];
    RoutePlot& record = m_Grid.PlotAt(cell);
    if (state != 0) [[unlikely]]
    {
        if (IsLive(state))
            return;
        // Replaces a removed route the step has yet to release: the new one starts hidden, its
        // ramp at rest at 0, inactive. The applied values stay the old route's until then.
        record.visibility = 0;
        record.fade = FadeValue{};
        SetWanted(record, route);
        state = static_cast<uint8_t>((state & ~(kCellFadeStarted | kCellVisibility)) | kCellNew);
        m_Added = true;
        return;
    }
    // A cell with no record live or waiting has it at rest, out of every list: written here,
    // never read, as a new game's or a load's burst of routes comes. The description comes with
    // the step, which takes the applied type's.
    SetWanted(record, route);
    state = kCellNew;
    m_Added = true;
}

inline void RouteSystem::OnRouteChanged(uint64_t plot, const RouteEventData& route)
{
    int64_t cell = 0;
    uint8_t* const live = LiveCellState(plot, cell);
    if (!live)
        return;
    uint8_t& state = *live;
    RoutePlot& record = m_Grid.PlotAt(cell);
    // A new or listed record is committed at the step whatever its values: no need to compare.
    if (state & (kCellNew | kCellListed))
    {
        SetWanted(record, route);
        return;
    }
    const uint8_t flags = FlagsOf(route);
    const bool changed = record.wantedConnections != route.connections || record.wantedRouteType != route.routeType ||
                         record.wantedFlags != flags;
    if (!changed)
        return;
    SetWanted(record, route);
    MarkChanged(record, state);
}

inline void RouteSystem::OnRouteVisibilityChanged(uint64_t plot, int32_t visibility, float duration, float delay)
{
    int64_t cell = 0;
    uint8_t* const live = LiveCellState(plot, cell);
    if (!live)
        return;
    uint8_t& state = *live;
    RoutePlot& record = m_Grid.PlotAt(cell);
    // Every visibility of code 3 fades from the same value: the record is read only to tell two
    // of them apart.
    const uint32_t was = (state & kCellVisibility) >> kCellVisibilityShift;
    const uint32_t code = VisibilityCode(visibility);
    if (was == code && (code != 3 || record.visibility == visibility))
        return;
    StartFade(record.fade, delay, duration, kFadeOfVisibilityCode[was], kFadeOfVisibilityCode[code]);
    record.visibility = visibility;
    state = static_cast<uint8_t>((state & ~kCellVisibility) | (code << kCellVisibilityShift) | kCellFadeStarted);
    MarkChanged(record, state);
}
} // namespace WorldView
