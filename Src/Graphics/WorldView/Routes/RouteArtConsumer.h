#pragma once
// The "WorldViewRoutes" art consumer: reads "Routes.artdef" into the route art data and tells
// Renderer.log what it configured. It owns the route decal material library the packages fill.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"
#include "Graphics/WorldView/Routes/RouteArtData.h"

#include <span>

namespace WorldView
{
class RouteArtConsumer final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    RouteArtConsumer() : m_Materials(kDecalMaterialLibraryName) {}

    // Under "RouteDecalMaterials", before the art loads: its packages' entries are the pieces'
    // "DefaultMaterial" values.
    void RegisterMaterialLibrary();
    void Configure(AssetObjects::ArtDefSet& set) override;
    RouteArtData& Data() { return m_Data; }
    const RouteArtData& Data() const { return m_Data; }
    RouteDecalMaterialLibrary& Materials() { return m_Materials; }
    void Release() { m_Data.Clear(); }
    // The root collections "Routes.artdef" may hold; the manager names any other once.
    static std::span<const char* const> RootCollections();

    // The reports of one load that ArtDef.log names one by one.
    static constexpr size_t kNamedReports = 20;

private:
    RouteDecalMaterialLibrary m_Materials;
    RouteArtData m_Data;
};
} // namespace WorldView
