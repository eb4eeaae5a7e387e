// Wonder fog-of-war forms as fog-of-war mesh vises.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieFogVis.h"

#include <cstring>

namespace WonderMovies
{
// Turns fog instances into instance records of the fog-of-war mesh system. An id is the vis
// handle's address as an integer, and the map leads from it back to the full reference that later
// calls need. Create must come first; after destroy, the id finds only a null reference.
WonderVisId WonderMovieFogVis::CreateFogVis(uint32_t worker)
{
    const Graphics::VisRef vis = m_System.CreateVis(worker, VIS_SOURCE_LOCATION);
    if (!vis)
        return 0;
    const WonderVisId id = reinterpret_cast<WonderVisId>(vis.handle);
    m_Vises[id] = vis;
    return id;
}

Graphics::VisRef WonderMovieFogVis::Find(WonderVisId vis) const
{
    const auto found = m_Vises.find(vis);
    return found == m_Vises.end() ? Graphics::VisRef{} : found->second;
}

void WonderMovieFogVis::SetFogInstances(uint32_t worker, WonderVisId vis, const WonderMovieFogInstance* instances,
                                        uint32_t count)
{
    if (!vis || !instances || count == 0)
        return;
    // Returns the room for all count records, which the loop then fills in place.
    Graphics::FOWMeshInstance* room = m_System.SetInstances(worker, Find(vis), count, VIS_SOURCE_LOCATION);
    if (!room)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Graphics::FOWMeshInstance& record = room[i];
        // Cleared first, so fields not set below are zero rather than left-over memory.
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.matrix, instances[i].placement, sizeof(record.matrix));
        record.mesh = static_cast<const Graphics::FOWMeshDrawData*>(instances[i].library);
        record.firstBatch = instances[i].firstMesh;
        record.batchCount = instances[i].meshCount;
        record.batchMask = instances[i].stateMask;
    }
}

void WonderMovieFogVis::SetFogFade(uint32_t worker, WonderVisId vis, float value)
{
    if (vis)
        m_System.SetInstanceScalar(worker, Find(vis), value, VIS_SOURCE_LOCATION);
}

void WonderMovieFogVis::DestroyFogVis(uint32_t worker, WonderVisId vis)
{
    const auto found = m_Vises.find(vis);
    if (found == m_Vises.end())
        return;
    // The reference lives in the map entry, so it is used before the erase; destroying an unknown
    // id does nothing.
    m_System.DestroyVis(found->second, worker, VIS_SOURCE_LOCATION);
    m_Vises.erase(found);
}
} // namespace WonderMovies
