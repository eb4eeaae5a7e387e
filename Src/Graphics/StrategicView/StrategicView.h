#pragma once
// Stand-in for the strategic view, replaced by the strategic view subsystem: every entry
// records its call in Platform::StandInTrace.
#include <cstdint>

struct RenderView;

// The renderer resources the strategic view draws with.
struct StrategicViewScene
{
    uint32_t vertexBuffer = 0;
};

void StrategicView_Update(bool gridShown);
void StrategicView_Prepare(StrategicViewScene& scene, const RenderView& view, const float parchment[4]);
void StrategicView_Render(uint32_t worker, const RenderView& view, StrategicViewScene& scene);
void StrategicView_Shutdown();
