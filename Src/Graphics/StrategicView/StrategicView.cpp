#include "Graphics/StrategicView/StrategicView.h"

#include "Platform/StandInTrace.h"

void StrategicView_Update(bool gridShown)
{
    (void)gridShown;
    Platform::StandInTrace::Record("StrategicView", "Update");
}

void StrategicView_Prepare(StrategicViewScene& scene, const RenderView& view, const float parchment[4])
{
    (void)scene;
    (void)view;
    (void)parchment;
    Platform::StandInTrace::Record("StrategicView", "Prepare");
}

void StrategicView_Render(uint32_t worker, const RenderView& view, StrategicViewScene& scene)
{
    (void)worker;
    (void)view;
    (void)scene;
    Platform::StandInTrace::Record("StrategicView", "Render");
}

void StrategicView_Shutdown()
{
    Platform::StandInTrace::Record("StrategicView", "Shutdown");
}
