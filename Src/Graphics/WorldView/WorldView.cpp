#include "Graphics/WorldView/WorldView.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <string>

namespace
{
std::atomic<int32_t> g_iPostLoadFramesLeft{2};
}

void WorldView_Create(const WorldGrid& grid)
{
    (void)grid;
    g_iPostLoadFramesLeft = 2;
    Platform::StandInTrace::Record("WorldView", "Create");
}

void WorldView_Update(uint32_t worker, const RenderView& view)
{
    (void)worker;
    (void)view;
    Platform::StandInTrace::Record("WorldView", "Update");
}

int32_t WorldView_GetTerrainState()
{
    return 0;
}

void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid)
{
    (void)worker;
    (void)view;
    (void)grid;
    Platform::StandInTrace::Record("WorldView", "Render");
}

ZhqVector3 WorldView_GetSunDirection()
{
    return {0.0f, 0.0f, 1.0f};
}

bool WorldView_PostLoadUpdate(uint32_t worker, float frameTime)
{
    (void)worker;
    (void)frameTime;
    Platform::StandInTrace::Record("WorldView", "PostLoadUpdate");
    if (g_iPostLoadFramesLeft <= 0)
        return false;
    --g_iPostLoadFramesLeft;
    return true;
}

void WorldView_Shutdown()
{
    Platform::StandInTrace::Record("WorldView", "Shutdown");
}

void WorldView_OnDebugConsoleCommand(const char* line)
{
    Platform::StandInTrace::Record("WorldView", (std::string("Console ") + (line ? line : "")).c_str());
}
