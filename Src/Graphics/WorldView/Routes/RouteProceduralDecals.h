#pragma once
// The route procedural decal set ("Routes_Procedural"): the road surface decals of every route
// plot as triangle lists on the terrain, one bin per map plot.
#include "Graphics/WorldView/Routes/RouteSurface.h"
#include "Terrain/Terrain_ProceduralDecalSet.h"

namespace WorldView
{
class RouteProceduralDecals final : public RouteDecalSink
{
public:
    static constexpr const char* kName = "Routes_Procedural";
    // Route surface decals are terrain decals of kind 3.
    static constexpr uint8_t kDecalMask = 3;

    // Over the world rectangle, with a column and a row of bins per plot. The set joins the
    // terrain's list of decal stores (once), whose bake draws it; without a list it takes no
    // decals, as nothing would draw them.
    void Init(const DecalRect& world, int32_t columns, int32_t rows, TerrainDecalStoreList* stores);
    // Leaves the terrain's list.
    void Shutdown();
    bool IsReady() const { return m_Ready; }
    bool IsListed() const { return m_Stores != nullptr; }

    void* AddDecal(const RouteSurfaceDecal& decal) override;
    void RemoveDecal(void* handle) override;

    TerrainProceduralDecalSet& Set() { return m_Set; }
    // The decals the terrain holds from this set.
    uint32_t LiveDecals() const { return m_Live; }

private:
    TerrainProceduralDecalSet m_Set;
    TerrainDecalStoreList* m_Stores = nullptr;
    bool m_Ready = false;
    uint32_t m_Live = 0;
};
} // namespace WorldView
