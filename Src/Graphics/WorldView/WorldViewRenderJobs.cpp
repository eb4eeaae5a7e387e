// The bodies of the world view's render jobs.
#include "Graphics/WorldView/WorldViewRenderJobs.h"

#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/ProfileScope.h"

using namespace WorldViewInternal;

namespace
{
constexpr double kJobThreshold = 0.025; // seconds
uint32_t Worker(int32_t index)
{
    // A negative index cast straight to unsigned would become a huge worker number, so it is
    // mapped to worker 0: -1 gives 0, 3 stays 3.
    return index < 0 ? 0u : static_cast<uint32_t>(index);
}
} // namespace

const char* WorldViewRenderJob::GetName(Kind kind)
{
    static constexpr const char* kNames[] = {"Terrain Render", "AO Render", "FOW Render"};
    // The kind is the array index, so the names must keep the order of Kind: kAmbientOcclusion is
    // 1 and gives "AO Render".
    return kNames[kind];
}

void WorldViewRenderJob::Execute(int32_t workerIndex)
{
    WorldViewState& state = GetWorldViewState();
    switch (m_eKind)
    {
    case kTerrain:
    {
        PLATFORM_PROFILE_SCOPE("WorldView_RenderTerrainJob", kJobThreshold);
        // With the switch off the job still runs to its end, it just builds no draw list.
        if (state.debugSwitches[kSwitchTerrainRender])
            state.terrainRenderer.CullAndBuildDrawList(Worker(workerIndex), *m_pView, 0);
        break;
    }
    case kAmbientOcclusion:
    {
        PLATFORM_PROFILE_SCOPE("WorldView_RenderAOJob", kJobThreshold);
        if (state.ambientOcclusion.IsOn())
            state.ambientOcclusion.Render(Worker(workerIndex), *m_pView);
        break;
    }
    case kFog:
    {
        PLATFORM_PROFILE_SCOPE("WorldView_RenderFOWJob", kJobThreshold);
        // The fog record takes the index as given, not through Worker, so a negative one stays
        // negative there.
        m_Fog.worker = workerIndex;
        if (state.shared.fog)
            state.shared.fog->Render(m_Fog);
        break;
    }
    }
}
