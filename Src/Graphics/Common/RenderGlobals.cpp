#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/GraphicsOptions.h"

#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

void RenderGlobals::ApplyGraphicsOptions(const GraphicsOptions& settings)
{
    Platform::StandInTrace::Record("RenderGlobals", "ApplyGraphicsOptions");
    SetShadowsOn(settings.shadowsEnabled);
}

void RenderGlobals::PerFrame()
{
    Platform::StandInTrace::Record("RenderGlobals", "PerFrame");
}

void RenderGlobals::ReleaseRenderResources()
{
    Platform::StandInTrace::Record("RenderGlobals", "ReleaseRenderResources");
    ReleaseTargets();
}

void RenderGlobals::ReportSettings(const GraphicsOptions&)
{
    Platform::StandInTrace::Record("RenderGlobals", "ReportSettings");
}
