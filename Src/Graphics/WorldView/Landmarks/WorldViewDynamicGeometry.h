#pragma once
// Walls and towers as the world view's core drives them: the core reaches the dynamic system,
// its manager, visuals, decals, "DynamicGeometry" art and models only through this face
// (MakeWorldViewDynamicGeometry), in its art, load, create, frame, shutdown and unload steps.
#include <cstddef>
#include <cstdint>
#include <memory>

class BlockerDatabase;
class FeatureGrid;
class IArtDefConsumer;
class IArtDefListener;
class ModelDrawSettingsHolder;
class ModelLibrary;
class TerrainDecalStoreList;
struct DecalRect;
namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisSystem;
} // namespace Graphics

namespace WorldView
{
class DynGeoVisSystem;
class DynamicGeometryConsumer;
class DynamicManager;
class DynamicSystem;

// What walls and towers load with, read during Load only (the pointers are kept).
struct WorldViewDynamicGeometryLoadRecord
{
    // The landmark library, which loads the "DynamicGeo" entries the walls read their models from.
    const ModelLibrary* landmarkModels = nullptr;
    Graphics::ModelVisSystem* models = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
    BlockerDatabase* blockers = nullptr;
};

class WorldViewDynamicGeometry
{
public:
    virtual ~WorldViewDynamicGeometry() = default;
    // The "DynamicGeometry" art: its consumer and the draw settings it shares; the listener to it.
    virtual IArtDefConsumer& Art() = 0;
    virtual ModelDrawSettingsHolder& ArtDrawSettings() = 0;
    virtual IArtDefListener& ArtListener() = 0;
    // The models' library and reader, then the system with the renderer's spline draw states.
    virtual void Load(const WorldViewDynamicGeometryLoadRecord& record) = 0;
    // The creation's steps, in the core's order: the manager of the map's walls (and the
    // visuals linked to the system), the system's buffers, then the decals of the walls.
    virtual void CreateManager(int32_t width, int32_t height, bool wrapX, const FeatureGrid* featureGrid) = 0;
    virtual void CreateSystem() = 0;
    virtual void CreateDecals(const DecalRect& world, int32_t columns, int32_t rows, TerrainDecalStoreList* stores) = 0;
    // The visuals' frame step.
    virtual void UpdateVisuals() = 0;
    // The visuals, the manager, the system, then the decals (their pending changes applied).
    virtual void Shutdown(uint32_t worker) = 0;
    // On unload: the art's sets, then the models' library.
    virtual void Unload() = 0;

    virtual bool IsWallBuilding(uint32_t building) const = 0;
    // The tower and wall sets the art read.
    virtual size_t TowerSetCount() const = 0;
    virtual size_t WallSetCount() const = 0;

    // What is behind the face: the visuals the fences and the great wall draw through, the
    // manager the landmarks lay walls out with, the system the background update steps; tests.
    virtual DynGeoVisSystem& Visuals() = 0;
    virtual DynamicManager& Manager() = 0;
    virtual DynamicSystem& System() = 0;
    virtual DynamicGeometryConsumer& ArtConsumer() = 0;
};

std::unique_ptr<WorldViewDynamicGeometry> MakeWorldViewDynamicGeometry();
} // namespace WorldView
