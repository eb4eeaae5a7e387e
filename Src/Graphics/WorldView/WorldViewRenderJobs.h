#pragma once
// The world view's three render jobs, run on the job manager's workers between their
// submission and the frame's wait; each passes the worker index it is given on.
#include "Graphics/WorldView/FogOfWar/WorldViewFog.h"
#include "Platform/Jobs/Job.h"

#include <cstdint>

struct RenderView;

class WorldViewRenderJob final : public Platform::Job
{
public:
    enum Kind : uint32_t
    {
        kTerrain,
        kAmbientOcclusion,
        kFog,
    };
    // The descriptor word: 18 in the upper half.
    static constexpr uint64_t kDescriptorWord = uint64_t{18} << 32;

    WorldViewRenderJob(Kind kind, const RenderView& view) : m_eKind(kind), m_pView(&view) {}
    void Execute(int32_t workerIndex) override;
    static const char* GetName(Kind kind);

    Kind m_eKind;
    const RenderView* m_pView;
    uint16_t m_nAOTarget = 1; // the AO target, or 1 with AO off
    WorldViewFogRenderRecord m_Fog;
};
