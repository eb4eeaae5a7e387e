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
// Plot grid kinds 0 (landmark items) and 1 (wonder-movie placements), small and large.
constexpr uint32_t kAnchorKinds = 3;
} // namespace

uint32_t RouteSystem::PlotCount() const
{
    // The grid's records and the added ones waiting for the step (a route added over a removed
    // one counts beside it until then).
    uint32_t added = 0;
    for (const RoutePlot* record : Changed())
        added += (record->listFlags & RoutePlot::kNew) != 0;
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

void RouteSystem::Create(int32_t width, int32_t height, bool wrapX)
{
    Shutdown();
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
    std::fill(m_CellStates.begin(), m_CellStates.end(), uint8_t{0});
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
    RoutePlot* last = m_Changed[--m_ChangedCount];
    m_Changed[record.changedIndex] = last;
    last->changedIndex = record.changedIndex;
    record.listFlags &= static_cast<uint8_t>(~RoutePlot::kInChangedList);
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
        m_CellStates[static_cast<size_t>(cell)] &= static_cast<uint8_t>(~kCellNew);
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
    const RoutePlot added = record;
    m_Grid.ReleasePlot(&record);
    m_CellStates[static_cast<size_t>(m_Grid.CellOf(record))] &= static_cast<uint8_t>(~kCellHeld);
    if (!(added.listFlags & RoutePlot::kNew))
        return;
    // The route added after the removal takes the cell with its own values.
    record.wantedConnections = added.wantedConnections;
    record.wantedRouteType = added.wantedRouteType;
    record.wantedFlags = added.wantedFlags;
    record.visibility = added.visibility;
    record.fade = added.fade;
    record.listFlags = static_cast<uint8_t>(RoutePlot::kNew | (added.listFlags & RoutePlot::kFadeStarted));
}

void RouteSystem::RunSyncStep(float seconds)
{
    m_Grid.FreeRetiredOutlines(false);
    for (size_t i = m_FadingCount; i-- > 0;)
    {
        RoutePlot* record = m_Fading[i];
        if (!record->fade.active || (record->listFlags & RoutePlot::kRemoved))
        {
            record->inFadeList = 0;
            m_Fading[i] = m_Fading[--m_FadingCount];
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
    // Past one changed plot in kSpreadShare of the map, the marks are spread in one pass over
    // the map instead of plot by plot.
    constexpr size_t kSpreadShare = 32;
    const bool spread = m_ChangedCount > 0 && size_t{m_ChangedCount} * kSpreadShare >= m_Grid.CellCount();
    // The lists' counts stay in locals through the loop: the records' byte stores could
    // otherwise change them, and each step would wait for the last.
    RoutePlot* const* changed = m_Changed.data();
    RoutePlot** fadingList = m_Fading.data();
    uint32_t fading = m_FadingCount;
    uint32_t noted = 0;
    uint8_t* cellStates = m_CellStates.data();
    // One loop for each way of marking, so the commit tests neither per record.
    const auto commitAll = [&]<bool kSpread>() {
        for (size_t i = m_ChangedCount; i-- > 0;)
        {
            RoutePlot& record = *changed[i];
            if (record.listFlags & RoutePlot::kRemoved) [[unlikely]]
            {
                m_FadingCount = fading;
                CommitRemoved(record);
                fading = m_FadingCount;
                if (!(record.listFlags & RoutePlot::kNew))
                    continue;
            }
            const bool fadeStarted = record.listFlags & RoutePlot::kFadeStarted;
            record.listFlags = 0;
            const int64_t cell = m_Grid.CellOf(record);
            cellStates[cell] = kCellHeld;
            // A changed route type takes its description now; the build reads the applied type's.
            if (record.appliedRouteType != record.wantedRouteType || !record.description)
                record.description = descriptionOf(record.wantedRouteType);
            record.appliedConnections = record.wantedConnections;
            record.appliedRouteType = record.wantedRouteType;
            record.appliedVisibility = record.visibility;
            record.appliedFlags = record.wantedFlags;
            m_Grid.Hold(cell);
            // Only a started fade can be running and out of the list.
            if (fadeStarted && !record.inFadeList)
            {
                record.inFadeList = 1;
                fadingList[fading++] = &record;
            }
            if constexpr (kSpread)
            {
                m_Grid.NoteMark(cell);
                ++noted;
            }
            else
                m_Grid.MarkPlotAndNeighbours(record.plot);
        }
    };
    if (spread)
        commitAll.template operator()<true>();
    else
        commitAll.template operator()<false>();
    m_FadingCount = fading;
    if (noted > 0)
        m_Grid.SpreadMarks();
    m_ChangedCount = 0;
    if (m_Grid.RebuildRequested())
    {
        m_Grid.CollectBuildKeys();
        m_BuildRequested = true;
    }
}
} // namespace WorldView
