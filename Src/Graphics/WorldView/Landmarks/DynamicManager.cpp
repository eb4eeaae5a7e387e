/*
 * Keeps one cell per map plot with its wall set, era, state, visibility, fade pair and the runs
 * and towers built there, and forwards changes to the system that creates those objects. Create
 * sizes the grid; a plot then needs a successful AddWallPlot before AddTower or AddWallRun accept
 * anything for it. The plot setters store a value in the cell as well as passing it to the
 * existing objects, so that objects added later start with it. The work runs under m_Lock, and
 * where the system's own lock is needed it is taken inside that one. A list of tracked plots
 * spares the whole-map operations a scan of the grid.
 */
#include "Graphics/WorldView/Landmarks/DynamicManager.h"

#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>

namespace WorldView
{
namespace
{
constexpr char16_t kLog[] = u"DynGeoLog.log";
constexpr uint32_t kDefaultEra = Platform::HashStringConstexpr("DEFAULT");
constexpr uint32_t kPlotFlagBit = 1u << 27;

// A plot packs x into the low 32 bits and y into the high 32: 0x0000000200000005 is x 5, y 2. The
// signed result lets a plot west of the map edge come out as a negative x.
int32_t PlotX(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot));
}

int32_t PlotY(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot >> 32));
}
} // namespace

void DynamicManager::Create(DynamicSystem* system, const DynamicMapInfo& map, const FeatureGrid* featureGrid)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_pSystem = system;
    m_pFeatureGrid = featureGrid;
    m_Map = map;
    // A negative size would turn into a huge count in the size_t product below.
    m_Map.width = std::max(0, map.width);
    m_Map.height = std::max(0, map.height);
    // Old cells are dropped without hiding their objects or releasing their fade pairs, so
    // Shutdown belongs before a second Create.
    m_Cells.assign(static_cast<size_t>(m_Map.width) * static_cast<size_t>(m_Map.height), DynamicPlotCell{});
    m_Tracked.clear();
}

uint64_t DynamicManager::Normalise(uint64_t plot) const
{
    int32_t x = PlotX(plot);
    // The remainder of a negative number is negative in C++, hence the added width: on a map 10
    // wide, -1 becomes 9 and 23 becomes 3. Only x wraps.
    if (m_Map.wrapX && m_Map.width > 0)
        x = ((x % m_Map.width) + m_Map.width) % m_Map.width;
    // Going through uint32_t keeps a negative x from spreading its sign bits into the y half.
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (plot & 0xFFFFFFFF00000000ull);
}

const DynamicPlotCell* DynamicManager::CellOf(uint64_t plot) const
{
    const uint64_t key = Normalise(plot);
    const int32_t x = PlotX(key), y = PlotY(key);
    // Catches y off the map, and x too when the map does not wrap.
    if (x < 0 || y < 0 || x >= m_Map.width || y >= m_Map.height)
        return nullptr;
    // The cells lie row by row: on a map 10 wide, x 3, y 2 is cell 23.
    return &m_Cells[static_cast<size_t>(y) * static_cast<size_t>(m_Map.width) + static_cast<size_t>(x)];
}

DynamicPlotCell* DynamicManager::CellOf(uint64_t plot, bool& plotFlag)
{
    // The cast selects the const overload, which does the wrapping and range check; without it the
    // call would not reach that overload with one argument from a const path.
    const DynamicPlotCell* cell = static_cast<const DynamicManager*>(this)->CellOf(plot);
    plotFlag = false;
    if (cell && m_pFeatureGrid && m_pFeatureGrid->GetWidth() > 0)
    {
        // The feature grid is asked with the wrapped coordinates, so that both grids mean the same
        // plot.
        const uint64_t key = Normalise(plot);
        plotFlag = (m_pFeatureGrid->GetCell(PlotX(key), PlotY(key)).flags & kPlotFlagBit) != 0;
    }
    // Dropping const is allowed because this method is not const and the cell belongs to the
    // object's own vector.
    return const_cast<DynamicPlotCell*>(cell);
}

bool DynamicManager::AddWallPlot(uint64_t plot, uint32_t building)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const DynamicGeometryConsumer* art = m_pSystem ? m_pSystem->Art() : nullptr;
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    // All checks come before the first write, so a false result leaves the plot as it was.
    if (!art || !cell || art->FindWallSetByGameplayName(building) == 0)
        return false;
    // An empty plot takes the building's set. A walled one changes unless its present set orders
    // higher.
    cell->wallSet =
        cell->wallSet == 0 ? art->FindWallSetByGameplayName(building) : art->ChooseWallSet(building, cell->wallSet);
    // These resets also apply to a plot that already had walls. They touch only the cell; the next
    // AddWallRun passes the values on to the objects standing there.
    cell->visibility = 0;
    cell->state = 0;
    cell->era = kDefaultEra;
    // An existing pair is kept because the plot's runs and towers were created with that pointer.
    if (!cell->fade)
        cell->fade = m_pSystem->AllocateFadePair();
    // Wrapped keys, each stored once, make Shutdown count and remove a plot a single time even if
    // it was added under several x values.
    const uint64_t key = Normalise(plot);
    if (std::find(m_Tracked.begin(), m_Tracked.end(), key) == m_Tracked.end())
        m_Tracked.push_back(key);
    return true;
}

bool DynamicManager::IsWallBuilding(uint32_t building) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_pSystem && m_pSystem->IsWallBuilding(building);
}

DynamicPlotInfo DynamicManager::GetPlotCell(uint64_t plot) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // The caller gets a copy, or default values for a plot off the map, and no pointer into the
    // grid.
    const DynamicPlotCell* cell = CellOf(plot);
    if (!cell)
        return {};
    return {cell->wallSet,
            cell->era,
            cell->state,
            cell->visibility,
            static_cast<uint32_t>(cell->towers.size()),
            static_cast<uint32_t>(cell->wallRuns.size())};
}

void DynamicManager::AddTower(uint64_t plot, uint8_t kind, ZhqVector3 position, ZhqVector2 facing)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (!cell || cell->wallSet == 0 || !m_pSystem)
        return;
    const EraArtSet* art = m_pSystem->FindEraArtSet(cell->wallSet, cell->era);
    if (!art)
        return;
    const DynGeoAsset* asset = nullptr;
    float scale = 0.0f;
    // The gate model is entry 0 of the era art set and has no scale of its own, so 1 passes the
    // check below.
    if (kind == kTowerKindGate)
    {
        asset = art->assets[0];
        scale = 1.0f;
    }
    else if (art->towerSet)
    {
        // Kinds above 3, apart from the gate, share the last slot.
        const TowerSlot& slot = art->towerSet->slots[std::min<uint32_t>(kind, 3)];
        asset = slot.asset;
        scale = slot.scale;
    }
    // Asset and scale only decide whether there is anything to build. CreateTower receives the
    // wall set key and era instead.
    if (!asset || scale == 0.0f)
        return;
    Tower* tower = m_pSystem->CreateTower(cell->wallSet, cell->era, position, facing, kind, cell->fade, flag);
    m_pSystem->SetTowerState(tower, cell->visibility, cell->state);
    cell->towers.push_back(tower);
}

void DynamicManager::AddWallRun(uint64_t plot, const WallCurve& curve)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (!cell || cell->wallSet == 0 || !m_pSystem)
        return;
    // An empty curve builds no run, but the refresh of the plot's objects below still happens.
    if (!curve.points.empty())
        cell->wallRuns.push_back(m_pSystem->CreateWallRun(cell->wallSet, cell->era, curve, cell->fade, flag));
    // Every run and tower of the plot is brought up to the cell's values, including those built
    // before AddWallPlot reset them.
    for (WallRun* run : cell->wallRuns)
    {
        m_pSystem->SetWallRunState(run, cell->visibility, cell->state);
        m_pSystem->SetWallRunEra(run, cell->era);
    }
    for (Tower* tower : cell->towers)
    {
        m_pSystem->SetTowerState(tower, cell->visibility, cell->state);
        m_pSystem->SetTowerEra(tower, cell->era);
    }
}

void DynamicManager::SetPlotEra(uint64_t plot, uint32_t era)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (!cell || !m_pSystem)
        return;
    // AddWallPlot sets the era back to the default, so the real era has to be set after it.
    cell->era = era;
    for (WallRun* run : cell->wallRuns)
        m_pSystem->SetWallRunEra(run, era);
    for (Tower* tower : cell->towers)
        m_pSystem->SetTowerEra(tower, era);
}

void DynamicManager::SetPlotState(uint64_t plot, uint8_t state)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (!cell || !m_pSystem)
        return;
    cell->state = state;
    // State and visibility go to the objects in one call, so the value that did not change is
    // passed from the cell.
    for (WallRun* run : cell->wallRuns)
        m_pSystem->SetWallRunState(run, cell->visibility, state);
    for (Tower* tower : cell->towers)
        m_pSystem->SetTowerState(tower, cell->visibility, state);
}

void DynamicManager::SetPlotVisibility(uint64_t plot, uint32_t visibility, float duration, float delay)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (!cell || !m_pSystem)
        return;
    // The old value picks the fade below and must be read before it is overwritten.
    const uint32_t old = cell->visibility;
    cell->visibility = visibility;
    for (WallRun* run : cell->wallRuns)
        m_pSystem->SetWallRunState(run, visibility, cell->state);
    for (Tower* tower : cell->towers)
        m_pSystem->SetTowerState(tower, visibility, cell->state);
    if (!cell->fade)
        cell->fade = m_pSystem->AllocateFadePair();
    // Repeating the same visibility does not restart a fade, though the pair is still queued.
    if (visibility != old)
    {
        // The system's lock guards the fade records. It is taken after m_Lock here and in
        // SetAllVisibility; the opposite order elsewhere could deadlock. It is released before the
        // pair is queued.
        std::lock_guard<std::mutex> records(m_pSystem->Lock());
        FadePair& pair = *cell->fade;
        // Leaving visibility 2 passes 1 then 0 for the model and 0 then 1 for the fog.
        if (old == 2)
        {
            pair.model.Start(delay, duration, 1.0f, 0.0f, true);
            pair.fog.Start(delay, duration, 0.0f, 1.0f, true);
        }
        else
        {
            // Any other change brings the model in. From 1 to 2 the fog gets 1 then 0; from 0 it
            // gets 0 for both, as no fog version was showing.
            pair.model.Start(delay, duration, 0.0f, 1.0f, true);
            pair.fog.Start(delay, duration, old != 0 ? 1.0f : 0.0f, 0.0f, true);
        }
    }
    m_pSystem->QueueFadePair(cell->fade);
}

void DynamicManager::SetAllVisibility(uint32_t visibility)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_pSystem)
        return;
    for (uint64_t key : m_Tracked)
    {
        DynamicPlotCell* cell = const_cast<DynamicPlotCell*>(static_cast<const DynamicManager*>(this)->CellOf(key));
        if (!cell)
            continue;
        cell->visibility = visibility;
        for (WallRun* run : cell->wallRuns)
            m_pSystem->SetWallRunState(run, visibility, cell->state);
        for (Tower* tower : cell->towers)
            m_pSystem->SetTowerState(tower, visibility, cell->state);
        if (cell->fade)
        {
            {
                std::lock_guard<std::mutex> records(m_pSystem->Lock());
                // Both fades are switched off, so this change does not run over time as in
                // SetPlotVisibility.
                cell->fade->model.active = cell->fade->fog.active = 0;
            }
            m_pSystem->QueueFadePair(cell->fade);
        }
    }
}

// The caller holds m_Lock and has checked m_pSystem. Objects are hidden last built first, and the
// lists are emptied so that the cell refers to none of them afterwards.
void DynamicManager::ClearLocked(DynamicPlotCell& cell)
{
    for (size_t i = cell.wallRuns.size(); i-- > 0;)
        m_pSystem->HideWallRun(cell.wallRuns[i]);
    for (size_t i = cell.towers.size(); i-- > 0;)
        m_pSystem->HideTower(cell.towers[i]);
    cell.wallRuns.clear();
    cell.towers.clear();
}

// Wall set, era, fade pair and tracking remain, so new runs and towers can be added without
// another AddWallPlot.
void DynamicManager::ClearPlot(uint64_t plot)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (cell && m_pSystem)
        ClearLocked(*cell);
}

// The caller holds m_Lock, which a std::mutex does not let the same thread take twice.
void DynamicManager::RemoveLocked(uint64_t plot)
{
    const uint64_t key = Normalise(plot);
    const auto it = std::find(m_Tracked.begin(), m_Tracked.end(), key);
    if (it != m_Tracked.end())
    {
        *it = m_Tracked.back();
        // The last key fills the gap, so the list has no fixed order. Untracking comes before the
        // early return below, which lets the loop in Shutdown end even without a system.
        m_Tracked.pop_back();
    }
    bool flag = false;
    DynamicPlotCell* cell = CellOf(plot, flag);
    if (!cell || !m_pSystem)
        return;
    cell->wallSet = 0;
    ClearLocked(*cell);
    // The pair goes after the objects that were created with it are hidden. The null makes a later
    // AddWallPlot allocate a new one.
    m_pSystem->ReleaseFadePair(cell->fade);
    cell->fade = nullptr;
}

void DynamicManager::RemovePlot(uint64_t plot)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    RemoveLocked(plot);
}

void DynamicManager::Shutdown()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Platform::LogPrintf(kLog, "Dynamic Manager Shutdown:\n");
    uint32_t towers = 0, runs = 0;
    // What the walls built this game: the pieces the runs were filled with, gates and the other towers.
    uint32_t pieces = 0, gates = 0;
    // And what of it is drawn: records with a model visual, pieces with draws.
    uint32_t drawnRecords = 0, drawnPieces = 0, decalSets = 0;
    // The counting has to finish before the removal loop, which empties the lists it reads.
    for (uint64_t key : m_Tracked)
        if (const DynamicPlotCell* cell = static_cast<const DynamicManager*>(this)->CellOf(key))
        {
            Platform::LogPrintf(kLog, "%dT, %dP\n", static_cast<int>(cell->towers.size()),
                                static_cast<int>(cell->wallRuns.size()));
            towers += static_cast<uint32_t>(cell->towers.size());
            runs += static_cast<uint32_t>(cell->wallRuns.size());
            for (const WallRun* run : cell->wallRuns)
            {
                pieces += static_cast<uint32_t>(run->pieces.size());
                drawnRecords += run->modelVis ? 1u : 0u;
                decalSets += run->decals ? 1u : 0u;
                for (const PlacedWallPiece& piece : run->pieces)
                    drawnPieces += piece.drawRecord ? 1u : 0u;
            }
            for (const Tower* tower : cell->towers)
            {
                gates += tower->kind == kTowerKindGate ? 1u : 0u;
                drawnRecords += tower->modelVis ? 1u : 0u;
                decalSets += tower->decals ? 1u : 0u;
            }
        }
    while (!m_Tracked.empty())
        RemoveLocked(m_Tracked.back());
    // The second number counts wall runs; the pieces inside them are in the next line.
    Platform::LogPrintf(kLog, "DM Towers: %d, DM Pieces %d\n", static_cast<int>(towers), static_cast<int>(runs));
    // Gates sit in the tower list too, so 12 towers with 3 gates are printed as 3 gates and 9
    // towers.
    Platform::LogPrintf(kLog, "DM Walls: %u runs of %u pieces, %u gates, %u towers\n", runs, pieces, gates,
                        towers - gates);
    Platform::LogLinePrintf(u"Renderer.log",
                            " Walls at shutdown: %u runs of %u pieces, %u gates, %u towers; %u of the runs and towers "
                            "drawn, %u pieces with draws, %u decal sets\r\n",
                            runs, pieces, gates, towers - gates, drawnRecords, drawnPieces, decalSets);
    m_Cells.clear();
    m_Cells.shrink_to_fit();
}

std::vector<const WallRun*> DynamicManager::WallRunsOf(uint64_t plot) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const DynamicPlotCell* cell = CellOf(plot);
    // The list is a copy made under the lock, but the runs it points to are the live ones.
    return cell ? std::vector<const WallRun*>(cell->wallRuns.begin(), cell->wallRuns.end())
                : std::vector<const WallRun*>{};
}

std::vector<const Tower*> DynamicManager::TowersOf(uint64_t plot) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const DynamicPlotCell* cell = CellOf(plot);
    return cell ? std::vector<const Tower*>(cell->towers.begin(), cell->towers.end()) : std::vector<const Tower*>{};
}

size_t DynamicManager::GetTrackedCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Tracked.size();
}
} // namespace WorldView
