/*
 * Holds the parts of the dynamic geometry behind one interface and fixes the order in which they
 * are wired up and taken down. Load connects the models, the art and the system; the manager and
 * the decals join later, once the map's size is known. Calls are then passed on to the part
 * concerned. Shutdown ends the map's objects, while Unload lets go of the art and the models.
 */
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"

#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "Graphics/WorldView/Landmarks/WallPieceDrawStates.h"
#include "Graphics/WorldView/Landmarks/WorldView_DynGeoVisSystem.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"

namespace WorldView
{
namespace
{
// The visuals, the art, the models, the system, the manager and the decals, made and destroyed
// in this order.
class DynamicGeometryFace final : public WorldViewDynamicGeometry
{
public:
    IArtDefConsumer& Art() override { return m_Art; }
    ModelDrawSettingsHolder& ArtDrawSettings() override { return m_Art; }
    IArtDefListener& ArtListener() override { return m_System; }
    void Load(const WorldViewDynamicGeometryLoadRecord& record) override
    {
        // The library goes in before the reader is handed to the art.
        m_Assets.SetLibrary(record.landmarkModels);
        m_Art.SetAssetReader(m_Assets.Reader());
        m_System.Init();
        // The null stands for the decals, which CreateDecals supplies later through SetDecals.
        m_System.Load({record.models, record.fogMeshes, record.blockers, nullptr, &m_Art}, RendererSplineStateDevice());
    }
    void CreateManager(int32_t width, int32_t height, bool wrapX, const FeatureGrid* featureGrid) override
    {
        m_Manager.Create(&m_System, {width, height, wrapX}, featureGrid);
        m_Visuals.Link(&m_System);
    }
    void CreateSystem() override { m_System.Create(); }
    void CreateDecals(const DecalRect& world, int32_t columns, int32_t rows, TerrainDecalStoreList* stores) override
    {
        m_Decals.Init(world, columns, rows, stores, "DynamicSystem");
        m_System.SetDecals(&m_Decals);
    }
    void UpdateVisuals() override { m_Visuals.Update(); }
    // The users go before what they use. The system still needs the decal manager to remove its
    // decal sets, so the link is cut only after its shutdown, and the pending changes are applied
    // before the decals themselves close.
    void Shutdown(uint32_t worker) override
    {
        m_Visuals.Shutdown();
        m_Manager.Shutdown();
        m_System.Shutdown(worker);
        m_System.SetDecals(nullptr);
        m_Decals.ApplyPending();
        m_Decals.Shutdown();
    }
    void Unload() override
    {
        m_Art.Release();
        m_Assets.Clear();
    }
    bool IsWallBuilding(uint32_t building) const override { return m_System.IsWallBuilding(building); }
    size_t TowerSetCount() const override { return m_Art.GetTowerSetCount(); }
    size_t WallSetCount() const override { return m_Art.GetWallSetCount(); }
    DynGeoVisSystem& Visuals() override { return m_Visuals; }
    DynamicManager& Manager() override { return m_Manager; }
    DynamicSystem& System() override { return m_System; }
    DynamicGeometryConsumer& ArtConsumer() override { return m_Art; }

private:
    // Members are destroyed from the last to the first, so the manager goes before the system it
    // points to, and the system before the art.
    DynGeoVisSystem m_Visuals;
    DynamicGeometryConsumer m_Art;
    DynGeoModelAssets m_Assets;
    DynamicSystem m_System;
    DynamicManager m_Manager;
    DecalManager m_Decals;
};
} // namespace

std::unique_ptr<WorldViewDynamicGeometry> MakeWorldViewDynamicGeometry()
{
    return std::make_unique<DynamicGeometryFace>();
}
} // namespace WorldView
