#pragma once
// The routes as the world view's core drives them: the core reaches the route system and its
// "WorldViewRoutes" art consumer only through this face (MakeWorldViewRoutes), in its art,
// load, create, event, frame, shutdown and unload steps and its console switch.
#include "Graphics/WorldView/Routes/RouteEventData.h"

#include <cstdint>
#include <memory>
#include <span>

class BlockerDatabase;
class FeatureGrid;
class IArtDefConsumer;
class IArtDefListener;
class ModelDrawSettingsHolder;
class PlotGrid;
class TerrainDecalStoreList;
namespace Graphics
{
class ShaderSetRegistry;
}

namespace WorldView
{
class RouteArtConsumer;
class RouteSystem;
struct RouteDoodadServices;
struct RouteHeightSampler;
struct RouteTypeHashes;

// What the routes load with, read during Load only (the pointers are kept; each may be null).
struct WorldViewRoutesLoadRecord
{
    const RouteTypeHashes* types = nullptr;
    PlotGrid* plotGrid = nullptr;
    const FeatureGrid* featureGrid = nullptr;
    BlockerDatabase* blockers = nullptr;
    Graphics::ShaderSetRegistry* shaderSets = nullptr;
};

// What the routes of a map are made from, read during Create only.
struct WorldViewRoutesCreateRecord
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = true;
    TerrainDecalStoreList* decalStores = nullptr;
    const RouteHeightSampler* heights = nullptr;
    const RouteDoodadServices* doodads = nullptr;
};

class WorldViewRoutes
{
public:
    virtual ~WorldViewRoutes() = default;
    // The "WorldViewRoutes" art: its consumer, the root collections its file may hold, the
    // draw settings it shares, and its material library (registered before the art loads).
    virtual IArtDefConsumer& Art() = 0;
    virtual std::span<const char* const> ArtRootCollections() const = 0;
    virtual ModelDrawSettingsHolder& ArtDrawSettings() = 0;
    virtual void RegisterArtMaterials() = 0;
    // The listener to the route and landmark art.
    virtual IArtDefListener& ArtListener() = 0;
    // The art's data into the system, then the route art's shader sets into the registry.
    virtual void Load(const WorldViewRoutesLoadRecord& record) = 0;
    // The terrain's heights, the doodads' services, then the map's route grid.
    virtual void Create(const WorldViewRoutesCreateRecord& record) = 0;
    virtual void Shutdown() = 0;
    // On unload: the art's data, then the shader sets this registered.
    virtual void Unload(Graphics::ShaderSetRegistry& shaderSets) = 0;

    virtual void OnRouteAdded(uint64_t plot, const RouteEventData& route) = 0;
    virtual void OnRouteChanged(uint64_t plot, const RouteEventData& route) = 0;
    virtual void OnRouteRemoved(uint64_t plot) = 0;
    virtual void OnRouteVisibilityChanged(uint64_t plot, int32_t visibility, float duration, float delay) = 0;
    virtual void SetPlotDistrict(uint64_t plot, bool on) = 0;
    virtual void TouchPlot(uint64_t plot) = 0;
    // The console's "debugroute".
    virtual void ToggleDebugRoutes() = 0;
    // Route records held, in the grid or waiting for the next synchronous step.
    virtual uint32_t PlotCount() const = 0;
    // Connection points of an item kind (0 landmark, 1 wonder, 2 farmstead) a road reaches.
    virtual uint32_t ReachedConnectionPoints(uint8_t kind) const = 0;

    // The system behind the face: for the background update's steps, the landmarks' layout
    // (which reads the routes' plots), tests and benchmarks.
    virtual RouteSystem& System() = 0;
    virtual RouteArtConsumer& ArtConsumer() = 0;
};

std::unique_ptr<WorldViewRoutes> MakeWorldViewRoutes();
} // namespace WorldView
