#pragma once
// Stand-in for the scene-support layer's render globals, replaced by scene rendering
// support: the adapter list from the graphics device layer, the performance level ("low",
// logged to "Startup.log"), and per-frame, release and report steps that only trace.
#include "Graphics/AdapterRecord.h"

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
    static void InitFromAdapter(const AdapterRecord& adapter);
    static const AdapterRecord& GetAdapter();
    // Writes " Successfully determined Graphics Performance Level. Default graphics settings
    // to low." to "Startup.log" and returns the level.
    static PerformanceLevel DetermineGraphicsPerformanceLevel();
    static void ApplyGraphicsOptions(const RenderSettings& settings);
    static void PerFrame();
    static void ReleaseRenderResources();
    static void ReportSettings(const RenderSettings& settings);
};
