#pragma once
// Stand-in for the scene-support layer's render globals, replaced by scene rendering
// support: the adapter list from the graphics device layer, the performance level ("low",
// logged to "Startup.log"), and per-frame, release and report steps that only trace.
#include "Graphics/Common/AdapterRecord.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <vector>

struct RenderSettings;

class RenderGlobals
{
public:
    enum PerformanceLevel : int32_t
    {
        kLow = 0,
        kMedium = 1,
        kHigh = 2,
    };

    // The usable adapters in enumeration order; software adapters only when allowed. Each
    // record's flags are the adapter's flags without the software bit.
    static void GetAdapterList(bool allowSoftware, std::vector<AdapterRecord>& out);
    // The adapter list of GetAdapterList (software adapters left out), made on first use and
    // kept for the run.
    static void GetAdapters(const AdapterRecord*& adapters, uint32_t& count);
    static void InitFromAdapter(const AdapterRecord& adapter);
    static const AdapterRecord& GetAdapter();
    // Writes " Successfully determined Graphics Performance Level. Default graphics settings
    // to low." to "Startup.log" and returns the level.
    static PerformanceLevel DetermineGraphicsPerformanceLevel();
    static void ApplyGraphicsOptions(const RenderSettings& settings);
    static void PerFrame();
    static void ReleaseRenderResources();
    static void ReportSettings(const RenderSettings& settings);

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
