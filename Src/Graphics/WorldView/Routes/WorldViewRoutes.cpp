/*
 * Wraps a route system and its art consumer in one object and hands it out through the abstract
 * interface, so callers need neither concrete type to be complete. Most calls pass straight to one
 * of the two members. They meet in Load, where the system receives the address of the art
 * consumer's data, and again in Unload, which releases that data before the system's shader sets
 * leave the registry. Optional record pointers that are null skip their step.
 */
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"

#include "Graphics/WorldView/Routes/RouteArtConsumer.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"

namespace WorldView
{
namespace
{
// The system and its art consumer, made and destroyed in this order.
class RoutesFace final : public WorldViewRoutes
{
public:
    IArtDefConsumer& Art() override { return m_Art; }
    std::span<const char* const> ArtRootCollections() const override { return RouteArtConsumer::RootCollections(); }
    ModelDrawSettingsHolder& ArtDrawSettings() override { return m_Art; }
    void RegisterArtMaterials() override { m_Art.RegisterMaterialLibrary(); }
    IArtDefListener& ArtListener() override { return m_System; }
    void Load(const WorldViewRoutesLoadRecord& record) override
    {
        // Null types become a default-constructed RouteTypeHashes, a temporary that lasts until
        // this call returns. The first argument points into m_Art, so both members have to live in
        // the same object.
        m_System.Load(&m_Art.Data(), record.types ? *record.types : RouteTypeHashes{}, record.plotGrid,
                      record.featureGrid, record.blockers);
        if (record.shaderSets)
            m_System.RegisterShaderSets(*record.shaderSets);
    }
    void Create(const WorldViewRoutesCreateRecord& record) override
    {
        // Heights and doodad services go in ahead of the grid, so they are already set when the
        // system's Create runs. A null pointer leaves the system's current one untouched.
        if (record.heights)
            m_System.SetHeightSampler(*record.heights);
        if (record.doodads)
            m_System.SetDoodadServices(*record.doodads);
        m_System.Create(record.width, record.height, record.wrapX, record.decalStores);
    }
    void Shutdown() override { m_System.Shutdown(); }
    void Unload(Graphics::ShaderSetRegistry& shaderSets) override
    {
        m_Art.Release();
        m_System.UnregisterShaderSets(shaderSets);
    }
    void OnRouteAdded(uint64_t plot, const RouteEventData& route) override { m_System.OnRouteAdded(plot, route); }
    void OnRouteChanged(uint64_t plot, const RouteEventData& route) override { m_System.OnRouteChanged(plot, route); }
    void OnRouteRemoved(uint64_t plot) override { m_System.OnRouteRemoved(plot); }
    void OnRouteVisibilityChanged(uint64_t plot, int32_t visibility, float duration, float delay) override
    {
        m_System.OnRouteVisibilityChanged(plot, visibility, duration, delay);
    }
    void SetPlotDistrict(uint64_t plot, bool on) override { m_System.SetPlotDistrict(plot, on); }
    void TouchPlot(uint64_t plot) override { m_System.TouchPlot(plot); }
    void ToggleDebugRoutes() override { m_System.ToggleDebugRoutes(); }
    uint32_t PlotCount() const override { return m_System.PlotCount(); }
    uint32_t ReachedConnectionPoints(uint8_t kind) const override { return m_System.ReachedConnectionPoints(kind); }
    RouteSystem& System() override { return m_System; }
    RouteArtConsumer& ArtConsumer() override { return m_Art; }

private:
    // Members are destroyed in reverse order of declaration, so the system still exists while the
    // art consumer is being destroyed.
    RouteSystem m_System;
    RouteArtConsumer m_Art;
};
} // namespace

std::unique_ptr<WorldViewRoutes> MakeWorldViewRoutes()
{
    return std::make_unique<RoutesFace>();
}
} // namespace WorldView
