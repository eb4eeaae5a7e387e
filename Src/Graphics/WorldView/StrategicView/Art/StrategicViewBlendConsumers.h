#pragma once
// The art drawn between and over the strategic view's plots: the fills of the "Overlay" art,
// route and bridge textures, terrain blends (sorted by blend kind) and blend corners. These
// textures are used whole: no region, tint or scale.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <cstdint>
#include <vector>

namespace StrategicView
{
struct RouteEntry;
struct BlendEntry;
struct BlendCornersEntry;

// Each colour component is the art's 0 to 255 divided by 510, so 255 gives 0.5.
struct StrategicViewOverlayFill
{
    uint32_t overlayHash = 0;
    uint32_t fillHash = 0;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct StrategicViewRouteArt
{
    uint32_t nameHash = 0;
    const RouteEntry* route = nullptr;
    const RouteEntry* bridge = nullptr;
};

struct StrategicViewTerrainBlendArt
{
    uint32_t nameHash = 0;
    const BlendEntry* blend = nullptr;
    std::vector<const RouteEntry*> bridges;
    std::vector<const RouteEntry*> cliffs;
};

class StrategicViewOverlayConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    const std::vector<StrategicViewOverlayFill>& Fills() const { return m_Fills; }

private:
    std::vector<StrategicViewOverlayFill> m_Fills;
};

class StrategicViewRouteConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    const std::vector<StrategicViewRouteArt>& Routes() const { return m_Routes; }
    // The first route of that name hash, or null.
    const StrategicViewRouteArt* Find(uint32_t nameHash) const;

private:
    std::vector<StrategicViewRouteArt> m_Routes;
};

class StrategicViewTerrainBlendConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    // Ascending by blend kind; of one kind, the later element first.
    const std::vector<StrategicViewTerrainBlendArt>& Blends() const { return m_Blends; }

private:
    std::vector<StrategicViewTerrainBlendArt> m_Blends;
};

class StrategicViewTerrainBlendCornersConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    const std::vector<const BlendCornersEntry*>& Corners() const { return m_Corners; }

private:
    std::vector<const BlendCornersEntry*> m_Corners;
};
} // namespace StrategicView
