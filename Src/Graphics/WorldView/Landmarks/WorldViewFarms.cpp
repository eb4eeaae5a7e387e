/*
 * Joins the farm system and its art records behind one interface, so callers need neither type's
 * header. Load hands the system a pointer to the art held beside it, which ties the two together
 * for later calls. Create and the plot events then go to the system, while IsFarm is answered from
 * the art. The face checks no argument and holds no state beyond these two members.
 */
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"

#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"

namespace WorldView
{
namespace
{
// The system and its art, made and destroyed in this order.
class FarmsFace final : public WorldViewFarms
{
public:
    // One object is both the art's consumer and its draw settings, so this reference and the next
    // share m_Art's lifetime.
    IArtDefConsumer& Art() override { return m_Art; }
    ModelDrawSettingsHolder& ArtDrawSettings() override { return m_Art; }
    IArtDefListener& ArtListener() override { return m_System; }
    void Reset() override
    {
        // The system was given the address of m_Art in Load, so it is reset before the records
        // behind that address are released.
        m_System.Reset();
        m_Art.Release();
    }
    void Load(const WorldViewFarmsLoadRecord& record) override
    {
        // The plot size and model reader go into the art before the system receives it. A null
        // landmarkArt is accepted: the library reader then takes the place of the landmark one.
        m_Art.Load(record.plotSize,
                   record.landmarkArt ? LandmarkFarmModelReader(*record.landmarkArt) : LibraryFarmModelReader());
        m_System.Load(&m_Art, record.modelVis, record.fogMeshVis, record.blockers);
    }
    bool Create(const FarmMapInfo& map, PlotGrid* plotGrid, const FarmServices& services) override
    {
        return m_System.Create(map, plotGrid, services);
    }
    void Shutdown(uint32_t worker) override { m_System.Shutdown(worker); }
    // Leaves m_System untouched; Shutdown and Reset are the calls that reach it.
    void Unload() override { m_Art.Release(); }

    bool IsFarm(uint32_t improvementHash) const override { return m_Art.IsFarm(improvementHash); }
    void AddFarm(uint32_t worker, uint64_t plotKey, uint32_t improvementHash) override
    {
        m_System.AddFarm(worker, plotKey, improvementHash);
    }
    void RemoveFarm(uint32_t worker, uint64_t plotKey) override { m_System.RemoveFarm(worker, plotKey); }
    bool HasFarm(uint64_t plotKey) const override { return m_System.HasFarm(plotKey); }
    void SetOwner(uint32_t worker, uint64_t plotKey, uint32_t player) override
    {
        m_System.SetOwner(worker, plotKey, player);
    }
    void SetResource(uint32_t worker, uint64_t plotKey, uint32_t resourceHash) override
    {
        m_System.SetResource(worker, plotKey, resourceHash);
    }
    void SetState(uint32_t worker, uint64_t plotKey, uint8_t state) override
    {
        m_System.SetState(worker, plotKey, state);
    }
    void SetEra(uint32_t worker, uint64_t plotKey, uint32_t era) override { m_System.SetEra(worker, plotKey, era); }
    // Duration comes before delay here, unlike in the fences' calls; both are floats, so a swap
    // would still compile.
    void SetVisibility(uint32_t worker, uint64_t plotKey, uint32_t visibility, float duration, float delay) override
    {
        m_System.SetVisibility(worker, plotKey, visibility, duration, delay);
    }
    void SetAllVisibility(uint32_t worker, uint32_t visibility) override
    {
        m_System.SetAllVisibility(worker, visibility);
    }
    void SetEraForPlayer(uint32_t worker, uint32_t player, uint32_t era) override
    {
        m_System.SetEraForPlayer(worker, player, era);
    }

    const FarmTileGrid& Tiles() const override { return m_System.Context().tiles; }
    uint32_t AddedCount() const override { return m_System.AddedCount(); }
    const FarmTotals& Totals() const override { return m_System.Totals(); }
    FarmSystem& System() override { return m_System; }
    FarmArtDefinitions& ArtDefinitions() override { return m_Art; }

private:
    FarmSystem m_System;
    FarmArtDefinitions m_Art;
};
} // namespace

std::unique_ptr<WorldViewFarms> MakeWorldViewFarms()
{
    return std::make_unique<FarmsFace>();
}
} // namespace WorldView
