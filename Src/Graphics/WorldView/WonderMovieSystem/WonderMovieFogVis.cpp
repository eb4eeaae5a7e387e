// Wonder fog-of-war forms as fog-of-war mesh vises.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieFogVis.h"

#include <cstring>

namespace WonderMovies
{
WonderVisId WonderMovieFogVis::CreateFogVis(uint32_t worker)
{
    return reinterpret_cast<WonderVisId>(m_System.CreateVis(worker, VIS_SOURCE_LOCATION));
}

void WonderMovieFogVis::SetFogInstances(uint32_t worker, WonderVisId vis, const WonderMovieFogInstance* instances,
                                        uint32_t count)
{
    if (!vis || !instances || count == 0)
        return;
    Graphics::FOWMeshInstance* room = m_System.SetInstances(worker, Handle(vis), count, VIS_SOURCE_LOCATION);
    if (!room)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Graphics::FOWMeshInstance& record = room[i];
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
        m_System.SetInstanceScalar(worker, Handle(vis), value, VIS_SOURCE_LOCATION);
}

void WonderMovieFogVis::DestroyFogVis(uint32_t worker, WonderVisId vis)
{
    if (vis)
        m_System.DestroyVis(Handle(vis), worker, VIS_SOURCE_LOCATION);
}
} // namespace WonderMovies
