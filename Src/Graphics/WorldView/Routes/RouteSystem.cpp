#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/ShaderSetRegistry.h"

#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Platform/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace WorldView
{
namespace
{
// Plot grid kinds 0 (landmark items) and 1 (wonder-movie placements), small and large.
constexpr uint32_t kAnchorKinds = 3;

// Up to eight cell state bytes as one word; bytes past the map read as 0.
uint64_t LoadEight(const uint8_t* bytes, size_t left)
{
    uint64_t word = 0;
    if (left >= sizeof(word))
        std::memcpy(&word, bytes, sizeof(word));
    else
        std::memcpy(&word, bytes, left);
    return word;
}
// The cells with kCellNew among eight state bytes: the bytes of the masked word are 0 or 1, so
// their sum (in the top byte of the product) is the count.
size_t CountNew(uint64_t states)
{
    return static_cast<size_t>(((states & 0x0101010101010101ull) * 0x0101010101010101ull) >> 56);
}
void StoreEight(uint8_t* bytes, size_t count, uint64_t word)
{
    if (count == sizeof(word))
        std::memcpy(bytes, &word, sizeof(word));
    else
        std::memcpy(bytes, &word, count);
}
} // namespace

uint32_t RouteSystem::PlotCount() const
{
    // The grid's records and the added ones waiting for the step (a route added over a removed
    // one counts beside it until then).
    uint32_t added = 0;
    for (const uint8_t state : m_CellStates)
        added += (state & kCellNew) != 0;
    return m_Grid.HeldCount() + added;
}

void RouteSystem::Load(RouteArtData* art, RouteTypeHashes types, PlotGrid* plotGrid, const FeatureGrid* featureGrid,
                       BlockerDatabase* blockers)
{
    m_Grid.SetBlockers(blockers);
    m_Art = art;
    m_Types = types;
    m_PlotGrid = plotGrid;
    m_Grid.SetPlotGrid(plotGrid);
    m_Grid.SetFeatureGrid(featureGrid);
    m_FeatureGrid = featureGrid;
}

void RouteSystem::RegisterShaderSets(Graphics::ShaderSetRegistry& registry)
{
    UnregisterShaderSets(registry);
    const Graphics::ShaderRegistry::NamedShaderSet* decals =
        Graphics::ShaderRegistry::FindNamedShaderSet("TerrainDecalShader");
    const struct
    {
        const char* name;
        int64_t set;
    } sets[2] = {{kDecalMaterialShaderSetName, decals ? int64_t{decals->package} : -1},
                 {kDoodadShaderSetName, int64_t{kDoodadShaderSet}}};
    std::string registered;
    for (uint32_t i = 0; i < 2; ++i)
    {
        m_RegisteredShaderSets[i] = sets[i].set >= 0 && registry.Register(sets[i].name, uint32_t(sets[i].set));
        if (m_RegisteredShaderSets[i])
            registered += (registered.empty() ? "" : ", ") + std::string(sets[i].name) + " (set " +
                          std::to_string(sets[i].set) + ")";
        else
            Platform::LogLinePrintf(u"Renderer.log", " Route shader set \"%s\" not registered: %s\r\n", sets[i].name,
                                    registry.Find(sets[i].name) >= 0 ? "the name is taken" : "no such set");
    }
    Platform::LogLinePrintf(u"Renderer.log", " Route shader sets registered: %s; the registry holds %zu\r\n",
                            registered.empty() ? "none" : registered.c_str(), registry.Count());
}

void RouteSystem::UnregisterShaderSets(Graphics::ShaderSetRegistry& registry)
{
    const char* names[2] = {kDecalMaterialShaderSetName, kDoodadShaderSetName};
    for (uint32_t i = 0; i < 2; ++i)
        if (std::exchange(m_RegisteredShaderSets[i], false))
            registry.Unregister(names[i]);
}

void RouteSystem::Create(int32_t width, int32_t height, bool wrapX, TerrainDecalStoreList* decalStores)
{
    Shutdown();
    m_DecalStores = decalStores;
    m_DebugToggled = false;
    m_Grid.Create(width, height, wrapX);
    m_Changed.assign(m_Grid.CellCount(), nullptr);
    m_Fading.assign(m_Grid.CellCount(), nullptr);
    m_CellStates.assign(m_Grid.CellCount(), 0);
    CreateDecals();
    m_BuildRequested = false;
    m_ApplyPending = false;
    m_FirstBuildLogged = false;
    m_LastApplied = {};
}

void RouteSystem::Shutdown()
{
    // Every record, listed or not, goes back to rest with the grid. The lists keep their size
    // with the grid's records: entry points after a shutdown still find room.
    m_ChangedCount = 0;
    m_FadingCount = 0;
    m_Added = false;
    std::fill(m_CellStates.begin(), m_CellStates.end(), uint8_t{0});
    m_Grid.ReleaseAll();
    m_Decals.Shutdown();
    m_DecalStores = nullptr;
    m_Grid.SetDecalSink(m_ExternalSink);
}

void RouteSystem::CreateDecals()
{
    // One bin per plot over the plot centres, a plot's spacing beyond them on every side.
    m_Decals.Shutdown();
    const int32_t width = m_Grid.Width(), height = m_Grid.Height();
    if (m_FeatureGrid && width > 1 && height > 1)
    {
        const ZhqVector2 corners[4] = {m_FeatureGrid->GetPlotCentre(0, 0), m_FeatureGrid->GetPlotCentre(width - 1, 0),
                                       m_FeatureGrid->GetPlotCentre(0, height - 1),
                                       m_FeatureGrid->GetPlotCentre(width - 1, height - 1)};
        const float margin = (m_FeatureGrid->GetPlotCentre(1, 0) - corners[0]).Length();
        DecalRect world{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const ZhqVector2& c : corners)
            world = {std::fmin(world.minX, c.x), std::fmin(world.minY, c.y), std::fmax(world.maxX, c.x),
                     std::fmax(world.maxY, c.y)};
        m_Decals.Init({world.minX - margin, world.minY - margin, world.maxX + margin, world.maxY + margin}, width,
                      height, m_DecalStores);
    }
    m_Grid.SetDecalSink(m_ExternalSink ? m_ExternalSink : (m_Decals.IsReady() ? &m_Decals : nullptr));
}

const RouteDescription* RouteSystem::DescriptionOf(int32_t routeType) const
{
    static const RouteArtData fallback;
    return m_Art ? m_Art->FindDescription(routeType, m_Types) : &fallback.BuiltIn();
}

void RouteSystem::OnRouteRemoved(uint64_t plot)
{
    const int64_t cell = m_Grid.CellIndex(plot);
    if (cell < 0)
        return;
    uint8_t& state = m_CellStates[static_cast<size_t>(cell)];
    if (state & kCellNew)
    {
        // A new route has no items, blockers or visuals yet: it goes at once. The removed route
        // it replaced still goes at the step.
        if (state & kCellHeld)
            state = static_cast<uint8_t>(state & ~(kCellNew | kCellFadeStarted));
        else
        {
            state = 0;
            m_Grid.ReleaseNewPlot(&m_Grid.PlotAt(cell));
        }
        return;
    }
    if (!IsLive(state))
        return;
    state = static_cast<uint8_t>(state | kCellRemoved);
    MarkChanged(m_Grid.PlotAt(cell), state);
}

void RouteSystem::SetPlotDistrict(uint64_t plot, bool on)
{
    RoutePlot* record = FindPlot(plot);
    if (!record || ((record->wantedFlags & RoutePlot::kDistrict) != 0) == on)
        return;
    record->wantedFlags = static_cast<uint8_t>(on ? record->wantedFlags | RoutePlot::kDistrict
                                                  : record->wantedFlags & ~RoutePlot::kDistrict);
    MarkChanged(*record, StateOf(*record));
}

void RouteSystem::TouchPlot(uint64_t plot)
{
    if (RoutePlot* record = FindPlot(plot))
        MarkChanged(*record, StateOf(*record));
}

void RouteSystem::ToggleDebugRoutes()
{
    if (m_Art)
        m_Art->SetDebugReplacement(!m_Art->DebugReplacement());
    m_DebugToggled = true;
}

void RouteSystem::OnArtChanged()
{
    if (m_Art)
        m_Grid.RefreshDescriptions(*m_Art, m_Types);
    // Running fades end at their end values, so none stays active unlisted.
    for (RoutePlot* record : Fading())
    {
        record->fade.Start(0.0f, 0.0f, record->fade.to, record->fade.to, false);
        record->inFadeList = 0;
    }
    m_FadingCount = 0;
}

void RouteSystem::MarkPlotsOfChangedItems()
{
    if (!m_PlotGrid)
        return;
    const PlotKeyList dirty = m_PlotGrid->GetDirtyPlots();
    for (uint32_t i = 0; i < dirty.count; ++i)
        if (m_PlotGrid->IsPlotDirty(dirty.keys[i], kAnchorKinds, kAnchorKinds))
            m_Grid.MarkPlotAndNeighbours(dirty.keys[i]);
    m_PlotGrid->ClearDirtyKinds(kAnchorKinds, kAnchorKinds);
}

void RouteSystem::RunAsyncStep()
{
    if (m_BuildRequested)
    {
        m_Grid.Build();
        m_BuildRequested = false;
        m_ApplyPending = true;
        return;
    }
    MarkPlotsOfChangedItems();
    if (m_Grid.RebuildRequested())
    {
        m_Grid.CollectBuildKeys();
        m_Grid.Build();
        m_ApplyPending = true;
    }
}

void RouteSystem::CommitRemoved(RoutePlot& record)
{
    m_Grid.MarkPlotAndNeighbours(record.plot);
    if (record.inFadeList)
    {
        // The others keep their order.
        RoutePlot** end = m_Fading.data() + m_FadingCount;
        RoutePlot** at = std::find(m_Fading.data(), end, &record);
        std::copy(at + 1, end, at);
        --m_FadingCount;
    }
    uint8_t& state = StateOf(record);
    const uint8_t was = state;
    const RoutePlot added = record;
    m_Grid.ReleasePlot(&record);
    if (!(was & kCellNew))
    {
        state = 0;
        return;
    }
    state = static_cast<uint8_t>(was & (kCellNew | kCellFadeStarted | kCellVisibility));
    // The route added after the removal waits in the cell with its own values, like any new one.
    record.wantedConnections = added.wantedConnections;
    record.wantedRouteType = added.wantedRouteType;
    record.wantedFlags = added.wantedFlags;
    record.visibility = added.visibility;
    record.fade = added.fade;
}

void RouteSystem::RunSyncStep(float seconds)
{
    m_Grid.FreeRetiredOutlines(false);
    for (size_t i = m_FadingCount; i-- > 0;)
    {
        RoutePlot* record = m_Fading[i];
        if (!record->fade.active || (StateOf(*record) & kCellRemoved))
        {
            record->inFadeList = 0;
            m_Fading[i] = m_Fading[--m_FadingCount];
            continue;
        }
        if (record->fade.Advance(seconds))
            record->fade.active = 0;
        m_Grid.ApplyDoodadFade(*record);
    }
    if (m_ApplyPending)
    {
        m_LastApplied = m_Grid.ApplyBuild();
        m_ApplyPending = false;
        if (!m_FirstBuildLogged)
        {
            m_FirstBuildLogged = true;
            Platform::LogLinePrintf(
                u"Renderer.log",
                " Route build: %u plots rebuilt, %u paths, %u route polygons, %u decals, %u doodads, %u blockers\r\n",
                m_LastApplied.rebuilt, m_LastApplied.paths, m_LastApplied.routePolygons, m_LastApplied.decals,
                m_LastApplied.doodads, m_LastApplied.blockers);
        }
    }
    if (m_DebugToggled)
    {
        m_DebugToggled = false;
        if (m_Art)
            m_Grid.RefreshDescriptions(*m_Art, m_Types);
    }
    MarkPlotsOfChangedItems();
    // The records of a step mostly share a few route types: the last two are kept in locals,
    // and each is looked up once while the art cannot change.
    int32_t knownType[2] = {0, 0};
    const RouteDescription* knownDescription[2] = {nullptr, nullptr};
    const auto descriptionOf = [&](int32_t routeType) {
        if (knownDescription[0] && knownType[0] == routeType)
            return knownDescription[0];
        if (knownDescription[1] && knownType[1] == routeType)
            return knownDescription[1];
        knownType[1] = knownType[0];
        knownDescription[1] = knownDescription[0];
        knownType[0] = routeType;
        knownDescription[0] = DescriptionOf(routeType);
        return knownDescription[0];
    };
    uint8_t* const states = m_CellStates.data();
    const size_t cells = m_CellStates.size();
    size_t added = 0;
    if (m_Added)
        for (size_t at = 0; at < cells; at += 8)
            added += CountNew(LoadEight(states + at, cells - at));
    m_Added = false;
    // Past one changed plot in kSpreadShare of the map, the marks are spread in one pass over
    // the map instead of plot by plot.
    constexpr size_t kSpreadShare = 32;
    const size_t changes = size_t{m_ChangedCount} + added;
    const bool spread = changes > 0 && changes * kSpreadShare >= cells;
    bool noted = false;
    // The fade list's count stays in a local through the loops: the records' byte stores could
    // otherwise change it, and each record would wait for the last.
    RoutePlot** const fadingList = m_Fading.data();
    uint32_t fading = m_FadingCount;
    // The changed list from its last record to its first. A removed route marks itself and its
    // neighbours while it still holds the cell and is released; a route added after it in the
    // same record then waits in the cell like any new one.
    for (size_t i = m_ChangedCount; i-- > 0;)
    {
        RoutePlot& record = *m_Changed[i];
        const int64_t cell = m_Grid.CellOf(record);
        const uint8_t state = states[cell];
        if (state & kCellRemoved)
        {
            m_FadingCount = fading;
            CommitRemoved(record);
            fading = m_FadingCount;
            continue;
        }
        states[cell] = static_cast<uint8_t>(kCellHeld | (state & kCellVisibility));
        // A changed route type takes its description now; the build reads the applied type's.
        if (record.appliedRouteType != record.wantedRouteType || !record.description)
            record.description = descriptionOf(record.wantedRouteType);
        record.appliedConnections = record.wantedConnections;
        record.appliedRouteType = record.wantedRouteType;
        record.appliedVisibility = record.visibility;
        record.appliedFlags = record.wantedFlags;
        // Only a started fade can be running and out of the list.
        if ((state & kCellFadeStarted) && !record.inFadeList)
        {
            record.inFadeList = 1;
            fadingList[fading++] = &record;
        }
        if (spread)
        {
            m_Grid.NoteMark(cell);
            noted = true;
        }
        else
            m_Grid.MarkPlotAndNeighbours(record.plot);
    }
    m_ChangedCount = 0;
    // Then the new routes, eight cells at a time, skipping the cells without one; the lowest
    // set bit's byte is the first cell.
    static_assert(std::endian::native == std::endian::little);
    constexpr size_t kPrefetchCells = 64;
    for (size_t at = 0; added > 0 && at < cells; at += 8)
    {
        const uint64_t word = LoadEight(states + at, cells - at);
        const uint64_t fresh = word & kNewBytes;
        if (fresh == 0)
            continue;
        // The records some words ahead are on their way while these are written.
        if (at + kPrefetchCells + 8 <= cells)
        {
            const char* ahead =
                reinterpret_cast<const char*>(m_Grid.RecordAt(static_cast<int64_t>(at + kPrefetchCells)));
            for (size_t byte = 0; byte < 8 * sizeof(RoutePlot); byte += 64)
                __builtin_prefetch(ahead + byte, 1);
        }
        for (uint64_t bits = fresh; bits != 0; bits &= bits - 1)
        {
            const int32_t shift = std::countr_zero(bits) & ~7;
            RoutePlot& record = *m_Grid.RecordAt(static_cast<int64_t>(at) + (shift >> 3));
            // A new route's record was at rest: no description, nothing applied, in no list.
            record.description = descriptionOf(record.wantedRouteType);
            record.appliedConnections = record.wantedConnections;
            record.appliedRouteType = record.wantedRouteType;
            record.appliedVisibility = record.visibility;
            record.appliedFlags = record.wantedFlags;
            if ((word >> shift) & kCellFadeStarted)
            {
                record.inFadeList = 1;
                fadingList[fading++] = &record;
            }
        }
        const size_t count = std::min<size_t>(8, cells - at);
        // Held, out of every list, with their visibility bits.
        constexpr uint8_t kListBits = kCellNew | kCellHeld | kCellListed | kCellRemoved | kCellFadeStarted;
        StoreEight(states + at, count, (word & ~(fresh * kListBits)) | (fresh * kCellHeld));
        m_Grid.HoldCells(at, count, fresh, spread);
        noted = noted || spread;
        if (!spread)
            for (uint64_t bits = fresh; bits != 0; bits &= bits - 1)
                m_Grid.MarkPlotAndNeighbours(
                    m_Grid.RecordAt(static_cast<int64_t>(at) + (std::countr_zero(bits) >> 3))->plot);
        added -= CountNew(word);
    }
    m_FadingCount = fading;
    // The doodads' decal sets made, and those of routes released, this step.
    if (m_DoodadServices.decals)
        m_DoodadServices.decals->ApplyPending();
    if (noted)
        m_Grid.SpreadMarks();
    if (m_Grid.RebuildRequested())
    {
        m_Grid.CollectBuildKeys();
        m_BuildRequested = true;
    }
}
} // namespace WorldView
