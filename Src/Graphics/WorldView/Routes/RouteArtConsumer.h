#pragma once
// The "WorldViewRoutes" art consumer: reads "Routes.artdef" into the route art data and tells
// Renderer.log what it configured.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Routes/RouteArtData.h"

namespace WorldView
{
class RouteArtConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    RouteArtData& Data() { return m_Data; }
    const RouteArtData& Data() const { return m_Data; }
    void Release() { m_Data.Clear(); }

private:
    RouteArtData m_Data;
};
} // namespace WorldView
