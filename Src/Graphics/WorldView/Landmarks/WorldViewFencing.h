#pragma once
// The fences as the world view's core drives them: the core reaches the fencing system only
// through this face (MakeWorldViewFencing), in its create, plot, event, update and shutdown steps
// and the fence figures of "Renderer.log".
#include <cstdint>
#include <memory>

class FeatureGrid;
namespace Engine
{
class TerrainHeightSampler;
}

namespace WorldView
{
class DynGeoVisSystem;
struct DynamicMapInfo;
struct FenceCell;

class WorldViewFencing
{
public:
    virtual ~WorldViewFencing() = default;
    virtual void Create(const DynamicMapInfo& map, const FeatureGrid* grid, const Engine::TerrainHeightSampler* heights,
                        DynGeoVisSystem* visuals) = 0;
    // Plots off the map and a second fence type on a fenced plot are ignored.
    virtual void AddFence(uint64_t plot, uint32_t type, uint32_t era, uint8_t state, uint32_t visibility, float delay,
                          float duration) = 0;
    virtual void SetFenceEra(uint64_t plot, uint32_t type, uint32_t era) = 0;
    virtual void SetFenceState(uint64_t plot, uint32_t type, uint8_t state) = 0;
    virtual void SetFenceVisibility(uint64_t plot, uint32_t type, uint32_t visibility, float delay, float duration) = 0;
    virtual bool HasFence(uint64_t plot, uint32_t type) const = 0;
    virtual void RemoveFence(uint64_t plot, uint32_t type) = 0;
    virtual void Update() = 0;
    virtual void Shutdown() = 0;

    virtual uint32_t FencedPlots() const = 0;
    virtual uint32_t RunsBuilt() const = 0;
    virtual uint32_t PostsBuilt() const = 0;
    virtual uint32_t CellsRebuilt() const = 0;
    virtual const FenceCell* CellAt(uint64_t plot) const = 0;
};

std::unique_ptr<WorldViewFencing> MakeWorldViewFencing();
} // namespace WorldView
