/*
 * Ties one NaturalWonderContext and its art listener together behind the wonders' interface.
 * Loading turns the caller's record into the context's services and adds two lookups, one in the
 * model library and one in the terrain asset manager. Later calls go straight to the context,
 * which also serves as the receiver for the terrain build.
 */
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"

#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"

namespace WorldView
{
namespace
{
class NaturalWondersFace final : public WorldViewNaturalWonders
{
public:
    IArtDefListener& ArtListener() override { return m_Art; }
    void Load(const WorldViewNaturalWondersLoadRecord& record) override
    {
        NaturalWonderContext::Services services;
        services.models = record.models;
        services.fogMeshes = record.fogMeshes;
        // Captures nothing and ignores its first argument, as the lookup is a static call that
        // needs only the model entry.
        services.fogMesh = [](void*, const BLP::PackageEntryRef* model) {
            return ModelLibrary::FindFOWDrawData(model);
        };
        services.heights = record.heights;
        // Goes through the manager's single instance when called, not when the services are filled
        // in, so the manager must be usable at each later query.
        services.query = [](void*, const BLP::PackageEntryRef* asset) {
            return TerrainAssetManager::Get().FindAssetModels(asset);
        };
        m_Context.SetServices(services);
    }
    void Create(TerrainDecalStoreList* stores, const DecalRect& world, int32_t columns, int32_t rows) override
    {
        m_Context.Create(stores, world, columns, rows);
    }
    void Setup(const WorldInfo& info, const TerrainMaterialSet* materials) override
    {
        m_Context.Setup(info, materials);
    }
    // The context is itself the receiver, so this is never null, and the pointer is good only
    // while the face lives.
    TerrainWonderReceiver* Receiver() override { return &m_Context; }
    uint32_t CountPlacedModels() const override { return m_Context.CountPlacedModels(); }
    uint32_t CountDrawnModels() override { return m_Context.CountDrawnModels(); }
    void OnPlotVisibilityChanged(uint64_t plotKey, uint32_t visibility, float duration, float delay) override
    {
        m_Context.OnPlotVisibilityChanged(plotKey, visibility, duration, delay);
    }
    void OnLocalPlayerChanged(uint32_t visibility) override { m_Context.OnLocalPlayerChanged(visibility); }
    void Update(float dt) override { m_Context.Update(dt); }
    void Shutdown() override { m_Context.Shutdown(); }
    NaturalWonderContext& Context() override { return m_Context; }

private:
    NaturalWonderContext m_Context;
    // Built from the context, so it must stay declared after it: members are constructed in
    // declaration order and destroyed in reverse.
    NaturalWonderArtListener m_Art{m_Context};
};
} // namespace

std::unique_ptr<WorldViewNaturalWonders> MakeWorldViewNaturalWonders()
{
    return std::make_unique<NaturalWondersFace>();
}
} // namespace WorldView
