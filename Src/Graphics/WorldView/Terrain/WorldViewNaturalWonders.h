#pragma once
// The natural wonders as the world view's core drives them: the core reaches the wonder
// context and its "Terrain" art listener only through this face (MakeWorldViewNaturalWonders),
// in its art, load, create, frame, event and shutdown steps.
#include <cstdint>
#include <memory>

class IArtDefListener;
class TerrainDecalStoreList;
class TerrainMaterialSet;
class TerrainWonderReceiver;
struct DecalRect;
namespace Engine
{
class TerrainHeightSampler;
}
namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisSystem;
} // namespace Graphics

namespace WorldView
{
class NaturalWonderContext;
struct WorldInfo;

// What the wonders place their models through: the world's vis systems and the terrain's
// heights; the models come from the terrain assets, their fog meshes from the model library.
struct WorldViewNaturalWondersLoadRecord
{
    Graphics::ModelVisSystem* models = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
    const Engine::TerrainHeightSampler* heights = nullptr;
};

class WorldViewNaturalWonders
{
public:
    virtual ~WorldViewNaturalWonders() = default;
    // The "Terrain" art listener: the wonders refresh at their next update.
    virtual IArtDefListener& ArtListener() = 0;
    virtual void Load(const WorldViewNaturalWondersLoadRecord& record) = 0;
    // The wonders' decal store in the terrain's list, then the map they are placed on; the
    // receiver the terrain build hands each wonder to.
    virtual void Create(TerrainDecalStoreList* stores, const DecalRect& world, int32_t columns, int32_t rows) = 0;
    virtual void Setup(const WorldInfo& info, const TerrainMaterialSet* materials) = 0;
    virtual TerrainWonderReceiver* Receiver() = 0;
    virtual uint32_t CountPlacedModels() const = 0;
    virtual uint32_t CountDrawnModels() = 0;
    virtual void OnPlotVisibilityChanged(uint64_t plotKey, uint32_t visibility, float duration, float delay) = 0;
    virtual void OnLocalPlayerChanged(uint32_t visibility) = 0;
    virtual void Update(float dt) = 0;
    virtual void Shutdown() = 0;
    // The context behind the face, for tests and benchmarks.
    virtual NaturalWonderContext& Context() = 0;
};

std::unique_ptr<WorldViewNaturalWonders> MakeWorldViewNaturalWonders();
} // namespace WorldView
