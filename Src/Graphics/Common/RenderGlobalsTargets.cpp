// The render globals' shared textures, and the frame's main targets the world view draws with
// (the application's). The shadow maps are the game lighting's (RenderGlobals::GetLightingHandles).
#include "Graphics/Common/RenderGlobals.h"

#include "Graphics/Renderer.h"

namespace
{
RenderGlobals::Targets& TargetStorage()
{
    static RenderGlobals::Targets targets;
    return targets;
}

// The shared textures by the role the water gives them (its shaders sample none of them yet,
// so each is as small as its shape allows):
// - "WaterSharedSlices": five slices of four mips, the world view's 20 slice views, the
//   water's S0-S3 the first four; 8 x 8 is the least side with four mips;
// - "WaterEnvironment": the water's lighting handle, 1 x 1;
// - "LightingFallback": bound in place of a lighting texture the game lighting has not made,
//   1 x 1.
constexpr uint32_t kSlicesSide = 8;
constexpr uint32_t kSharedSlices = 5;
constexpr uint32_t kSharedMips = 4;

uint16_t MakeTexture(uint32_t width, uint32_t height, uint32_t format, const char* name, uint32_t slices = 1,
                     uint32_t mips = 1)
{
    Graphics::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.arraySize = slices;
    desc.mipCount = mips;
    return Graphics::Renderer::CreateRenderTexture(desc, name, 0);
}

} // namespace

const RenderGlobals::Targets& RenderGlobals::AcquireTargets()
{
    Targets& targets = TargetStorage();
    if (!targets.shared[0])
        targets.shared[0] = MakeTexture(kSlicesSide, kSlicesSide, 28, "WaterSharedSlices", kSharedSlices, kSharedMips);
    if (!targets.shared[1])
        targets.shared[1] = MakeTexture(1, 1, 28, "WaterEnvironment");
    if (!targets.shared[2])
        targets.shared[2] = MakeTexture(1, 1, 28, "LightingFallback");
    return targets;
}

void RenderGlobals::SetFrameTargets(uint16_t color, uint16_t depth, uint16_t resolve)
{
    Targets& targets = TargetStorage();
    targets.mainColor = color;
    targets.mainDepth = depth;
    targets.mainResolve = resolve;
}

void RenderGlobals::ReleaseTargets()
{
    Targets& targets = TargetStorage();
    for (uint16_t& texture : targets.shared)
    {
        if (texture)
            Graphics::Renderer::ReleaseTexture(texture);
        texture = 0;
    }
}
