/*
 * Forwards the fence calls to a FencingSystem held by value, which keeps that type's header away
 * from callers. Create passes on the map, the terrain heights and the visuals; the plot calls,
 * Update and Shutdown then reach the same system. The face adds no checks or state, so a plot or
 * type is accepted or ignored by the system alone.
 */
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"

#include "Graphics/WorldView/Landmarks/FencingSystem.h"

namespace WorldView
{
namespace
{
class FencingFace final : public WorldViewFencing
{
public:
    void Create(const DynamicMapInfo& map, const FeatureGrid* grid, const Engine::TerrainHeightSampler* heights,
                DynGeoVisSystem* visuals) override
    {
        m_System.Create(map, grid, heights, visuals);
    }
    // Delay comes before duration, the reverse of SetVisibility for farms and the great wall.
    void AddFence(uint64_t plot, uint32_t type, uint32_t era, uint8_t state, uint32_t visibility, float delay,
                  float duration) override
    {
        m_System.AddFence(plot, type, era, state, visibility, delay, duration);
    }
    void SetFenceEra(uint64_t plot, uint32_t type, uint32_t era) override { m_System.SetFenceEra(plot, type, era); }
    void SetFenceState(uint64_t plot, uint32_t type, uint8_t state) override
    {
        m_System.SetFenceState(plot, type, state);
    }
    void SetFenceVisibility(uint64_t plot, uint32_t type, uint32_t visibility, float delay, float duration) override
    {
        m_System.SetFenceVisibility(plot, type, visibility, delay, duration);
    }
    // Asks about a plot and type together: on a plot fenced with one type, the ignored AddFence of
    // a second leaves this false for that second type.
    bool HasFence(uint64_t plot, uint32_t type) const override { return m_System.HasFence(plot, type); }
    void RemoveFence(uint64_t plot, uint32_t type) override { m_System.RemoveFence(plot, type); }
    void Update() override { m_System.Update(); }
    void Shutdown() override { m_System.Shutdown(); }

    uint32_t FencedPlots() const override { return m_System.FencedPlots(); }
    uint32_t RunsBuilt() const override { return m_System.RunsBuilt(); }
    uint32_t PostsBuilt() const override { return m_System.PostsBuilt(); }
    uint32_t CellsRebuilt() const override { return m_System.CellsRebuilt(); }
    const FenceCell* CellAt(uint64_t plot) const override { return m_System.CellAt(plot); }

private:
    FencingSystem m_System;
};
} // namespace

// The caller owns the result, and destroying it through the interface also destroys the
// FencingSystem inside.
std::unique_ptr<WorldViewFencing> MakeWorldViewFencing()
{
    return std::make_unique<FencingFace>();
}
} // namespace WorldView
