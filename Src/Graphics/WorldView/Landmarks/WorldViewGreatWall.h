#pragma once
// The great wall as the world view's core drives it: the core reaches the wall system only
// through this face (MakeWorldViewGreatWall), in its create, event, update and shutdown steps and
// the wall figures of "Renderer.log".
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
struct GreatWallCell;

class WorldViewGreatWall
{
public:
    virtual ~WorldViewGreatWall() = default;
    virtual void Create(DynGeoVisSystem* visuals, const DynamicMapInfo& map,
                        const Engine::TerrainHeightSampler* heights, const FeatureGrid* grid) = 0;
    // Plots off the map are ignored by every operation.
    virtual void AddWall(uint64_t plot, uint32_t wallSet) = 0;
    virtual void RemoveWall(uint64_t plot) = 0;
    virtual bool HasWall(uint64_t plot) const = 0;
    virtual void SetOwner(uint64_t plot, uint32_t owner) = 0;
    virtual void SetState(uint64_t plot, uint8_t state) = 0;
    virtual void SetVisibility(uint64_t plot, uint32_t visibility, float duration, float delay) = 0;
    virtual void Update() = 0;
    virtual void Shutdown() = 0;

    virtual const GreatWallCell* CellAt(uint64_t plot) const = 0;
    virtual uint32_t RunsBuilt() const = 0;
    virtual uint32_t TowersBuilt() const = 0;
};

std::unique_ptr<WorldViewGreatWall> MakeWorldViewGreatWall();
} // namespace WorldView
