// The fog-of-war form of a wonder: its fog-of-war meshes that belong to visible meshes in the
// current asset state, merged into runs, and the attachments that have fog-of-war meshes.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"

#include <cstring>

namespace WonderMovies
{
// Rebuilds the wonder's fog-of-war vis from scratch: the old one is destroyed, a new one created,
// and a list of instances gathered for it. Fog meshes come first, matched by name hash to the
// asset's model meshes, then attachments; both end up in one vector that is posted in a single
// call. With nothing to show, the new vis stays without instances and the fade is left alone.
void WonderMovie::CreateFogRepresentation(uint32_t worker)
{
    WonderMovieFogPort* fog = m_Systems.fog;
    if (!fog || !m_pAsset)
        return;
    if (m_FogVis)
        fog->DestroyFogVis(worker, m_FogVis);
    m_FogVis = fog->CreateFogVis(worker);
    if (!m_FogVis)
        return;
    float placement[16];
    OffsetMatrix(placement);
    std::vector<WonderMovieFogInstance> instances;
    bool extending = false;
    for (uint32_t f = 0; f < m_pAsset->fogMeshes.size(); ++f)
    {
        const WonderMovieFogMesh& fogMesh = m_pAsset->fogMeshes[f];
        bool include = false;
        // Restarts for each fog mesh and steps past every model searched: with first = 10 and a
        // first model of 3 meshes, mesh 1 of the second model is range 14.
        uint32_t meshIndex = m_ModelMeshes.first;
        for (const WonderMovieModel& model : m_pAsset->models)
        {
            for (uint32_t k = 0; k < model.meshes.size() && !include; ++k)
            {
                if (model.meshes[k].nameHash != fogMesh.nameHash)
                    continue;
                bool visible, changed;
                SubmeshState(m_MeshRanges[meshIndex + k], nullptr, 0, visible, changed);
                include = (fogMesh.stateMask & m_AssetState) != 0 && visible;
            }
            meshIndex += uint32_t(model.meshes.size());
            if (include)
                break;
        }
        if (!include)
        {
            // A skipped mesh ends the run, as an instance can only name consecutive meshes: with
            // 0, 1 and 3 included, the runs are {0, 2} and {3, 1}.
            extending = false;
            continue;
        }
        if (extending)
        {
            ++instances.back().meshCount;
            continue;
        }
        WonderMovieFogInstance& instance = instances.emplace_back();
        instance.firstMesh = f;
        instance.meshCount = 1;
        std::memcpy(instance.placement, placement, sizeof(placement));
        instance.stateMask = fogMesh.stateMask;
        instance.library = m_pAsset->fogLibrary;
        extending = true;
    }
    for (const Attachment& attachment : m_Attachments)
    {
        const WonderMovieAttachmentAsset& own = attachment.own;
        // An attachment without a track always counts as shown; otherwise its track's bit in
        // Parity() decides.
        const bool shown = attachment.track == kNoTrack || Bit(attachment.track, Parity());
        if (!own.fogLibrary || own.fogMeshCount == 0 || !(own.fogFirstStateMask & m_AssetState) || !shown)
            continue;
        WonderMovieFogInstance& instance = instances.emplace_back();
        instance.firstMesh = 0;
        instance.meshCount = own.fogMeshCount;
        std::memcpy(instance.placement, attachment.transform, sizeof(instance.placement));
        instance.stateMask = own.fogFirstStateMask;
        instance.library = own.fogLibrary;
    }
    if (instances.empty())
        return;
    fog->SetFogInstances(worker, m_FogVis, instances.data(), uint32_t(instances.size()));
    // The stored fade and the vis's own value are reset together so that they agree.
    m_FogFade.value = m_FogFade.delay = 0.0f;
    fog->SetFogFade(worker, m_FogVis, 0.0f);
}
} // namespace WonderMovies
