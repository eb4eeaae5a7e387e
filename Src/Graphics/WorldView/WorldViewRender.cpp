// The world view's render (the previewer's frame and the sun it lights with); the world's
// own passes come with the render work.
#include "Graphics/Scene/RenderView.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/StandInTrace.h"

#include <string>

void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid)
{
    (void)worker;
    (void)grid;
    // Of the frame's lighting constants the previewer reads the sun (the fourth to sixth
    // floats).
    Graphics::UnitPreviewLighting lighting;
    const ZhqVector3 sun = WorldView_GetSunDirection();
    float* lightingFloats = &lighting.vectors[0][0];
    lightingFloats[3] = sun.x;
    lightingFloats[4] = sun.y;
    lightingFloats[5] = sun.z;
    Graphics::UnitPreview_CaptureFrame(view.frameTime, Graphics::UnitPreviewFrameTargets{}, lighting);
    Platform::StandInTrace::Record("WorldView", "Render");
}

void WorldView_OnDebugConsoleCommand(const char* line)
{
    Platform::StandInTrace::Record("WorldView", (std::string("Console ") + (line ? line : "")).c_str());
}

void WorldView_CompleteRenderView(RenderView& view)
{
    (void)view;
}

void WorldView_OnResolutionChanged(const void* payload)
{
    (void)payload;
    Platform::StandInTrace::Record("WorldView", "OnResolutionChanged");
}
