/*
 * Hands road surface decals to the terrain as nodes of one procedural decal set and counts them.
 * Init must have been given a store list before AddDecal accepts a decal; the handle it returns is
 * the set's node, which RemoveDecal takes back.
 */
#include "Graphics/WorldView/Routes/RouteProceduralDecals.h"

namespace WorldView
{
void RouteProceduralDecals::Init(const DecalRect& world, int32_t columns, int32_t rows, TerrainDecalStoreList* stores)
{
    Shutdown();
    if (columns <= 0 || rows <= 0 || !(world.maxX > world.minX) || !(world.maxY > world.minY))
        return;
    m_Set.Init(world, columns, rows, kName);
    m_Ready = true;
    if (stores)
    {
        stores->Add(&m_Set);
        m_Stores = stores;
    }
}

void RouteProceduralDecals::Shutdown()
{
    // The list was given the set's address, so the set leaves it before being shut down.
    if (m_Stores)
        m_Stores->Remove(&m_Set);
    m_Stores = nullptr;
    if (m_Ready)
        m_Set.Shutdown();
    m_Ready = false;
    m_Live = 0;
}

void* RouteProceduralDecals::AddDecal(const RouteSurfaceDecal& decal)
{
    if (!m_Ready || !m_Stores || decal.indices.empty() || decal.vertices.empty())
        return nullptr;
    // The height offset orders the decals of one place; the terrain's bake draws each with its
    // material's textures.
    TerrainDecalDesc desc{};
    desc.priority = decal.heightOffset;
    desc.mask = kDecalMask;
    RouteMaterialTextures(decal.material, desc.textures);
    // Six indices, for example, are passed as two triangles; a null node leaves the count
    // unchanged.
    TerrainProceduralDecalNode* node =
        m_Set.Add(desc, &decal.vertices[0].x, static_cast<uint32_t>(decal.vertices.size()), decal.indices.data(),
                  static_cast<uint32_t>(decal.indices.size() / 3));
    if (node)
        ++m_Live;
    return node;
}

void RouteProceduralDecals::RemoveDecal(void* handle)
{
    if (!m_Ready || !handle)
        return;
    m_Set.Remove(static_cast<TerrainProceduralDecalNode*>(handle));
    --m_Live;
}
} // namespace WorldView
