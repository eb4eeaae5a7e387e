#pragma once
// Low walls around groups of plots that carry the same fence type (national parks, fenced
// improvements). A fence type is a wall-set key; each fenced plot keeps one handle, rebuilt
// with its six neighbours whenever its fence changes: every edge not shared with the same
// fence gets a wall run pulled a noisy distance into the plot, with posts at its ends.
// Main thread only.
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/WorldView_DynGeoVisSystem.h"

#include <cstdint>
#include <deque>
#include <vector>

class FeatureGrid;
namespace Engine
{
class TerrainHeightSampler;
}

namespace WorldView
{
struct FenceCell
{
    uint64_t plot = 0;
    uint32_t type = 0; // wall-set key, 0 for none
    DynGeoVis* vis = nullptr;
    uint8_t fenceCount = 0;
    uint8_t empty = 0;  // freed at the next update
    uint8_t queued = 0; // on the dirty list or this update's work
};

class FencingSystem
{
public:
    void Create(const DynamicMapInfo& map, const FeatureGrid* grid, const Engine::TerrainHeightSampler* heights,
                DynGeoVisSystem* visuals);
    // Plots off the map and a second fence type on a fenced plot are ignored.
    void AddFence(uint64_t plot, uint32_t type, uint32_t era, uint8_t state, uint32_t visibility, float delay,
                  float duration);
    void SetFenceEra(uint64_t plot, uint32_t type, uint32_t era);
    void SetFenceState(uint64_t plot, uint32_t type, uint8_t state);
    void SetFenceVisibility(uint64_t plot, uint32_t type, uint32_t visibility, float delay, float duration);
    bool HasFence(uint64_t plot, uint32_t type) const;
    void RemoveFence(uint64_t plot, uint32_t type);
    void Update();
    void Shutdown();

    // Reading back (tests, the game's log line).
    uint32_t FencedPlots() const { return m_uFencedPlots; }
    uint32_t RunsBuilt() const { return m_uRunsBuilt; }
    uint32_t PostsBuilt() const { return m_uPostsBuilt; }
    uint32_t CellsRebuilt() const { return m_uCellsRebuilt; }
    const FenceCell* CellAt(uint64_t plot) const;

private:
    FenceCell* GetOrMakeFence(uint64_t plot, uint32_t type);
    void Queue(FenceCell* cell);
    void BuildCell(FenceCell& cell);
    void FreeCell(FenceCell* cell);

    DynGeoVisSystem* m_pVisuals = nullptr;
    const FeatureGrid* m_pGrid = nullptr;
    const Engine::TerrainHeightSampler* m_pHeights = nullptr;
    DynamicMapInfo m_Map;
    std::deque<FenceCell> m_Pool;
    std::vector<FenceCell*> m_Free;
    std::vector<FenceCell*> m_Dirty;
    std::vector<FenceCell*> m_Cells; // one per plot
    uint32_t m_uFencedPlots = 0;
    uint32_t m_uRunsBuilt = 0;
    uint32_t m_uPostsBuilt = 0;
    uint32_t m_uCellsRebuilt = 0;
};
} // namespace WorldView
