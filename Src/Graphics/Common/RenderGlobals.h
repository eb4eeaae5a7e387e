#pragma once
// Stand-in for the scene-support layer's render globals, replaced by scene rendering
// support: per-frame, release and report steps that only trace, the graphics options applied
// (shadows) and the render targets the world view draws with.
#include "Types/Math/ZhqMatrixRow.h"

#include <vector>

struct GraphicsOptions;

class RenderGlobals
{
public:
    static void ApplyGraphicsOptions(const GraphicsOptions& settings);
    static void PerFrame();
    static void ReleaseRenderResources();
    static void ReportSettings(const GraphicsOptions& settings);

    // The render globals' textures the world view draws with: three shared textures (the first
    // an array of five slices with four mips, which the world view takes views of), the shadow
    // depth and opacity-shadow targets, and the frame's main colour, depth and resolve targets
    // at the back-buffer size. Made on first use (main thread), released with the render
    // resources; handles are 0 while the renderer does not run.
    struct Targets
    {
        uint16_t shared[3] = {};
        uint16_t shadowDepth = 0;
        uint16_t opacityShadow = 0;
        uint16_t mainColor = 0;
        uint16_t mainDepth = 0;
        uint16_t mainResolve = 0;
    };
    static const Targets& AcquireTargets();
    static void ReleaseTargets();
    // Whether the frame draws shadows (the graphics options' shadows).
    static bool AreShadowsOn();
    static void SetShadowsOn(bool on);
};
