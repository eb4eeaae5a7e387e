#pragma once
// Great walls: chains of wall segments joining neighbouring plots of the same owner, with
// towers at the plot centres and on the shared edges, ending in a coastal tower at the shore or
// climbing into a mountainside. One handle per plot, rebuilt with its neighbours when its own
// data or its neighbourhood changes. Main thread only.
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/WorldView_DynGeoVisSystem.h"

#include <cstdint>
#include <vector>

class FeatureGrid;
namespace Engine
{
class TerrainHeightSampler;
}

namespace WorldView
{
struct GreatWallCell
{
    DynGeoVis* vis = nullptr; // none: no great wall on the plot
    uint32_t owner = 0;
    uint8_t placedEdges = 0; // bit j: this plot put the tower on shared edge j
    uint8_t visibility = 0;
    uint8_t dirty = 0;
};

class GreatWallSystem
{
public:
    void Create(DynGeoVisSystem* visuals, const DynamicMapInfo& map, const Engine::TerrainHeightSampler* heights,
                const FeatureGrid* grid);
    // Plots off the map are ignored by every operation.
    void AddWall(uint64_t plot, uint32_t wallSet);
    void RemoveWall(uint64_t plot);
    bool HasWall(uint64_t plot) const;
    void SetOwner(uint64_t plot, uint32_t owner);
    void SetState(uint64_t plot, uint8_t state);
    void SetVisibility(uint64_t plot, uint32_t visibility, float duration, float delay);
    void Update();
    void Shutdown();

    // Reading back (tests, the game's log line).
    const GreatWallCell* CellAt(uint64_t plot) const;
    uint32_t RunsBuilt() const { return m_uRunsBuilt; }
    uint32_t TowersBuilt() const { return m_uTowersBuilt; }

private:
    GreatWallCell* Cell(uint64_t plot);
    void MarkDirty(uint64_t plot);
    void MarkOne(int64_t index);
    void Rebuild(int64_t index);
    float Height(ZhqVector2 p) const;
    float TowerHeight(ZhqVector2 p) const;
    void AddTower(GreatWallCell& cell, uint8_t kind, ZhqVector2 at, float height, ZhqVector2 facing);
    void AddStraightWall(GreatWallCell& cell, ZhqVector2 from, ZhqVector2 to, ZhqVector2 leaving);
    float AddMountainRun(GreatWallCell& cell, ZhqVector2 from, ZhqVector2 leaving, ZhqVector2 neighbourCentre);
    void SharedEdgeTower(int64_t index, int64_t neighbour, int32_t direction, ZhqVector2 centre, ZhqVector2 mid);

    DynamicMapInfo m_Map;
    const Engine::TerrainHeightSampler* m_pHeights = nullptr;
    const FeatureGrid* m_pGrid = nullptr;
    DynGeoVisSystem* m_pVisuals = nullptr;
    std::vector<uint64_t> m_Dirty;
    std::vector<GreatWallCell> m_Cells;
    uint32_t m_uRunsBuilt = 0;
    uint32_t m_uTowersBuilt = 0;
};
} // namespace WorldView
