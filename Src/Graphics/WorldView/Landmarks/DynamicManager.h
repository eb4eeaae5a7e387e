#pragma once
// The per-plot registry through which the landmark system puts walls on plots: each plot keeps a
// wall set, an era, a state, a visibility, a fade pair and its towers and wall runs. Every
// operation holds one lock for the call, so the main thread's game events and the landmark job's
// layout passes never change a plot at the same time.
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"

#include <cstdint>
#include <mutex>
#include <vector>

class FeatureGrid;

namespace WorldView
{
struct DynamicPlotCell
{
    std::vector<WallRun*> wallRuns;
    std::vector<Tower*> towers;
    FadePair* fade = nullptr; // owned
    uint32_t visibility = 0;
    uint8_t state = 0;
    uint32_t wallSet = 0; // 0: no walls
    uint32_t era = 0;
};

// A copy of a cell's values (the cell itself may change under another thread).
struct DynamicPlotInfo
{
    uint32_t wallSet = 0;
    uint32_t era = 0;
    uint8_t state = 0;
    uint32_t visibility = 0;
    uint32_t towers = 0;
    uint32_t wallRuns = 0;
};

struct DynamicMapInfo
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = false;
};

class DynamicManager
{
public:
    DynamicManager() = default;
    DynamicManager(const DynamicManager&) = delete;
    DynamicManager& operator=(const DynamicManager&) = delete;

    // Per map: the grid sized to it; the feature grid gives each plot's per-instance flag (null: none).
    void Create(DynamicSystem* system, const DynamicMapInfo& map, const FeatureGrid* featureGrid = nullptr);
    // Logs every tracked plot's records, removes them all and frees the grid.
    void Shutdown();

    // False, changing nothing, when no wall set has that building as its gameplay name.
    bool AddWallPlot(uint64_t plot, uint32_t building);
    bool IsWallBuilding(uint32_t building) const;
    DynamicPlotInfo GetPlotCell(uint64_t plot) const;
    void AddTower(uint64_t plot, uint8_t kind, ZhqVector3 position, ZhqVector2 facing);
    // Adding a run re-fits every run of the plot.
    void AddWallRun(uint64_t plot, const WallCurve& curve);
    void SetPlotEra(uint64_t plot, uint32_t era);
    void SetPlotState(uint64_t plot, uint8_t state);
    void SetPlotVisibility(uint64_t plot, uint32_t visibility, float duration, float delay);
    void SetAllVisibility(uint32_t visibility);
    void ClearPlot(uint64_t plot);
    void RemovePlot(uint64_t plot);

    // The era art a plot's pieces take their sizes from (null without a system).
    const DynamicSystem* System() const { return m_pSystem; }
    size_t GetTrackedCount() const;
    // The plot's records (tests, diagnostics); read them only while nothing else runs.
    std::vector<const WallRun*> WallRunsOf(uint64_t plot) const;
    std::vector<const Tower*> TowersOf(uint64_t plot) const;

private:
    // Null for plots off the grid.
    DynamicPlotCell* CellOf(uint64_t plot, bool& plotFlag);
    const DynamicPlotCell* CellOf(uint64_t plot) const;
    uint64_t Normalise(uint64_t plot) const;
    void ClearLocked(DynamicPlotCell& cell);
    void RemoveLocked(uint64_t plot);

    mutable std::mutex m_Lock;
    DynamicSystem* m_pSystem = nullptr;
    const FeatureGrid* m_pFeatureGrid = nullptr;
    DynamicMapInfo m_Map;
    std::vector<DynamicPlotCell> m_Cells;
    std::vector<uint64_t> m_Tracked;
};
} // namespace WorldView
