#pragma once
// The sequence's fog-of-war port over the fog-of-war mesh vises: each fog instance of a wonder
// (a run of its fog-of-war meshes, or an attachment's) becomes one instance record whose
// batches are the run and whose batch mask is its state mask; the fade is the vis's scalar.
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieServices.h"

#include <unordered_map>

namespace WonderMovies
{
class WonderMovieFogVis final : public WonderMovieFogPort
{
public:
    explicit WonderMovieFogVis(Graphics::FOWMeshVisSystem& system) : m_System(system) {}

    WonderVisId CreateFogVis(uint32_t worker) override;
    // The instances' library is the FOWMeshDrawData of their meshes.
    void SetFogInstances(uint32_t worker, WonderVisId vis, const WonderMovieFogInstance* instances,
                         uint32_t count) override;
    void SetFogFade(uint32_t worker, WonderVisId vis, float value) override;
    void DestroyFogVis(uint32_t worker, WonderVisId vis) override;

private:
    // The reference the id was made from; a null one for an id this port no longer has.
    Graphics::VisRef Find(WonderVisId vis) const;

    Graphics::FOWMeshVisSystem& m_System;
    // Each live id's handle with its generation, so nothing reaches a vis that took the handle
    // after this one was destroyed.
    std::unordered_map<WonderVisId, Graphics::VisRef> m_Vises;
};
} // namespace WonderMovies
