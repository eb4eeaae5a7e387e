#include "Graphics/WorldView/Units/RouteSystem.h"

#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>

namespace WorldView
{
namespace
{
uint8_t FlagsOf(const RouteEventData& route)
{
    return static_cast<uint8_t>((route.district ? RoutePlot::kDistrict : 0) | (route.pillaged ? RoutePlot::kPillaged : 0) |
                                (route.bridge ? RoutePlot::kBridge : 0));
}

// The last entry takes the place of the one taken out.
void TakeOut(std::vector<RoutePlot*>& list, size_t index)
{
    list[index] = list.back();
    list.pop_back();
}
// Plot grid kinds 0 (landmark items) and 1 (wonder-movie placements), small and large.
constexpr uint32_t kAnchorKinds = 3;
} // namespace

float RouteSystem::FadeValueOf(int32_t visibility)
{
    switch (visibility)
    {
    case 1:
        return 1.0f;
    case 0:
    case 2:
        return 0.0f;
    default:
        return 0.5f;
    }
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

void RouteSystem::Create(int32_t width, int32_t height, bool wrapX)
{
    Shutdown();
    m_DebugToggled = false;
    m_Grid.Create(width, height, wrapX);
    CreateDecals();
    m_BuildRequested = false;
    m_ApplyPending = false;
    m_FirstBuildLogged = false;
    m_LastApplied = {};
}

void RouteSystem::Shutdown()
{
    // Every record, listed or not, goes back to rest with the grid.
    m_Changed.clear();
    m_Fading.clear();
    m_NewPlots = 0;
    m_Grid.ReleaseAll();
    m_Decals.Shutdown();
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
        m_Decals.Init({world.minX - margin, world.minY - margin, world.maxX + margin, world.maxY + margin}, width, height);
    }
    m_Grid.SetDecalSink(m_ExternalSink ? m_ExternalSink : (m_Decals.IsReady() ? &m_Decals : nullptr));
}

const RouteDescription* RouteSystem::DescriptionOf(int32_t routeType) const
{
    static const RouteArtData fallback;
    return m_Art ? m_Art->FindDescription(routeType, m_Types) : &fallback.BuiltIn();
}

void RouteSystem::TakeOutOfChanged(RoutePlot& record)
{
    RoutePlot* last = m_Changed.back();
    m_Changed[record.changedIndex] = last;
    last->changedIndex = record.changedIndex;
    m_Changed.pop_back();
    record.listFlags &= static_cast<uint8_t>(~RoutePlot::kInChangedList);
}

void RouteSystem::OnRouteAdded(uint64_t plot, const RouteEventData& route)
{
    const int64_t cell = m_Grid.CellIndex(plot);
    if (cell < 0)
        return;
    RoutePlot& record = m_Grid.PlotAt(cell);
    if (record.listFlags & RoutePlot::kNew)
        return;
    if (m_Grid.Holds(cell))
    {
        if (!(record.listFlags & RoutePlot::kRemoved))
            return;
        // Replaces a removed route the step has yet to release: the new one starts hidden, its
        // ramp at rest at 0, inactive. The applied values stay the old route's until then.
        record.visibility = 0;
        record.fade = FadeValue{};
    }
    // The description comes with the step, which takes the applied type's.
    record.listFlags |= RoutePlot::kNew;
    record.wantedConnections = route.connections;
    record.wantedRouteType = route.routeType;
    record.wantedFlags = FlagsOf(route);
    ++m_NewPlots;
    MarkChanged(record);
}

void RouteSystem::OnRouteChanged(uint64_t plot, const RouteEventData& route)
{
    RoutePlot* record = FindPlot(plot);
    if (!record)
        return;
    const uint8_t flags = FlagsOf(route);
    const bool changed = record->wantedConnections != route.connections || record->wantedRouteType != route.routeType ||
                         record->wantedFlags != flags;
    if (!changed)
        return;
    record->wantedConnections = route.connections;
    record->wantedRouteType = route.routeType;
    record->wantedFlags = flags;
    MarkChanged(*record);
}

void RouteSystem::OnRouteRemoved(uint64_t plot)
{
    const int64_t cell = m_Grid.CellIndex(plot);
    if (cell < 0)
        return;
    RoutePlot& record = m_Grid.PlotAt(cell);
    const bool held = m_Grid.Holds(cell);
    if (record.listFlags & RoutePlot::kNew)
    {
        // A new route has no items, blockers or visuals yet: it goes at once. The removed route
        // it replaced still goes at the step.
        --m_NewPlots;
        if (held)
            record.listFlags &= static_cast<uint8_t>(~RoutePlot::kNew);
        else
        {
            TakeOutOfChanged(record);
            m_Grid.ReleaseNewPlot(&record);
        }
        return;
    }
    if (!held)
        return;
    record.listFlags |= RoutePlot::kRemoved;
    MarkChanged(record);
}

void RouteSystem::OnRouteVisibilityChanged(uint64_t plot, int32_t visibility, float duration, float delay)
{
    RoutePlot* record = FindPlot(plot);
    if (!record || record->visibility == visibility)
        return;
    record->fade.Start(delay, duration, FadeValueOf(record->visibility), FadeValueOf(visibility), true);
    record->visibility = visibility;
    MarkChanged(*record);
}

void RouteSystem::SetPlotDistrict(uint64_t plot, bool on)
{
    RoutePlot* record = FindPlot(plot);
    if (!record || ((record->wantedFlags & RoutePlot::kDistrict) != 0) == on)
        return;
    record->wantedFlags = static_cast<uint8_t>(on ? record->wantedFlags | RoutePlot::kDistrict
                                                  : record->wantedFlags & ~RoutePlot::kDistrict);
    MarkChanged(*record);
}

void RouteSystem::TouchPlot(uint64_t plot)
{
    if (RoutePlot* record = FindPlot(plot))
        MarkChanged(*record);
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
    for (RoutePlot* record : m_Fading)
    {
        record->fade.Start(0.0f, 0.0f, record->fade.to, record->fade.to, false);
        record->inFadeList = 0;
    }
    m_Fading.clear();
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

void RouteSystem::RunSyncStep(float seconds)
{
    m_Grid.FreeRetiredOutlines(false);
    for (size_t i = m_Fading.size(); i-- > 0;)
    {
        RoutePlot* record = m_Fading[i];
        if (!record->fade.active || (record->listFlags & RoutePlot::kRemoved))
        {
            record->inFadeList = 0;
            TakeOut(m_Fading, i);
            continue;
        }
        if (record->fade.Advance(seconds))
            record->fade.active = 0;
    }
    if (m_ApplyPending)
    {
        m_LastApplied = m_Grid.ApplyBuild();
        m_ApplyPending = false;
        if (!m_FirstBuildLogged)
        {
            m_FirstBuildLogged = true;
            Platform::LogLinePrintf(u"Renderer.log",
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
    // One pass from the last record to the first. A removed route marks itself and its
    // neighbours while it still holds the cell and is released; a route added after it in the
    // same record then takes the cell like any new one.
    // The records of a step mostly share a few route types: each is looked up once while the
    // art cannot change.
    struct KnownDescription
    {
        int32_t routeType;
        const RouteDescription* description;
    };
    KnownDescription known[2] = {{0, nullptr}, {0, nullptr}};
    const auto descriptionOf = [&](int32_t routeType) {
        for (const KnownDescription& entry : known)
            if (entry.description && entry.routeType == routeType)
                return entry.description;
        known[1] = known[0];
        known[0] = {routeType, DescriptionOf(routeType)};
        return known[0].description;
    };
    for (size_t i = m_Changed.size(); i-- > 0;)
    {
        RoutePlot* record = m_Changed[i];
        if (record->listFlags & RoutePlot::kRemoved)
        {
            m_Grid.MarkPlotAndNeighbours(record->plot);
            m_Grid.SetCell(record->plot, nullptr);
            if (record->inFadeList)
                m_Fading.erase(std::find(m_Fading.begin(), m_Fading.end(), record));
            const RoutePlot added = *record;
            m_Grid.ReleasePlot(record);
            if (!(added.listFlags & RoutePlot::kNew))
                continue;
            // The route added after the removal takes the cell with its own values.
            record->wantedConnections = added.wantedConnections;
            record->wantedRouteType = added.wantedRouteType;
            record->wantedFlags = added.wantedFlags;
            record->visibility = added.visibility;
            record->fade = added.fade;
            record->listFlags = RoutePlot::kNew;
        }
        if (record->listFlags & RoutePlot::kNew)
            --m_NewPlots;
        if (m_Grid.Find(record->plot) != record)
            m_Grid.SetCell(record->plot, record);
        record->listFlags = 0;
        // A changed route type takes its description now; the build reads the applied type's.
        if (record->appliedRouteType != record->wantedRouteType || !record->description)
            record->description = descriptionOf(record->wantedRouteType);
        record->appliedConnections = record->wantedConnections;
        record->appliedRouteType = record->wantedRouteType;
        record->appliedFlags = record->wantedFlags;
        record->appliedVisibility = record->visibility;
        if (record->fade.active && !record->inFadeList)
        {
            record->inFadeList = 1;
            m_Fading.push_back(record);
        }
        m_Grid.MarkPlotAndNeighbours(record->plot);
    }
    m_Changed.clear();
    if (m_Grid.RebuildRequested())
    {
        m_Grid.CollectBuildKeys();
        m_BuildRequested = true;
    }
}
} // namespace WorldView
