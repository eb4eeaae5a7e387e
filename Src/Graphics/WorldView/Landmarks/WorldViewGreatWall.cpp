/*
 * Forwards the great wall calls to a GreatWallSystem held by value, so callers depend on the
 * interface alone. A wall is addressed by its plot only, with the wall set given once, in AddWall.
 * Owner, state and visibility changes, the update and the counts all go to that one system
 * unchanged.
 */
#include "Graphics/WorldView/Landmarks/WorldViewGreatWall.h"

#include "Graphics/WorldView/Landmarks/GreatWallSystem.h"

namespace WorldView
{
namespace
{
class GreatWallFace final : public WorldViewGreatWall
{
public:
    // Takes the same kinds of input as the fences' Create but in another order; the visuals are
    // passed on, not owned here.
    void Create(DynGeoVisSystem* visuals, const DynamicMapInfo& map, const Engine::TerrainHeightSampler* heights,
                const FeatureGrid* grid) override
    {
        m_System.Create(visuals, map, heights, grid);
    }
    void AddWall(uint64_t plot, uint32_t wallSet) override { m_System.AddWall(plot, wallSet); }
    void RemoveWall(uint64_t plot) override { m_System.RemoveWall(plot); }
    bool HasWall(uint64_t plot) const override { return m_System.HasWall(plot); }
    void SetOwner(uint64_t plot, uint32_t owner) override { m_System.SetOwner(plot, owner); }
    void SetState(uint64_t plot, uint8_t state) override { m_System.SetState(plot, state); }
    // Duration comes first and delay second, the reverse of DynGeoVisSystem::SetVisibility.
    void SetVisibility(uint64_t plot, uint32_t visibility, float duration, float delay) override
    {
        m_System.SetVisibility(plot, visibility, duration, delay);
    }
    void Update() override { m_System.Update(); }
    void Shutdown() override { m_System.Shutdown(); }

    const GreatWallCell* CellAt(uint64_t plot) const override { return m_System.CellAt(plot); }
    uint32_t RunsBuilt() const override { return m_System.RunsBuilt(); }
    uint32_t TowersBuilt() const override { return m_System.TowersBuilt(); }

private:
    GreatWallSystem m_System;
};
} // namespace

std::unique_ptr<WorldViewGreatWall> MakeWorldViewGreatWall()
{
    return std::make_unique<GreatWallFace>();
}
} // namespace WorldView
