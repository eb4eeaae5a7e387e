#include "Graphics/Scene/LeaderScreen.h"

#include "Platform/StandInTrace.h"

void LeaderScreen_Show(bool show, bool flag, const char* leaderName)
{
    (void)flag;
    (void)leaderName;
    Platform::StandInTrace::Record("LeaderScreen", show ? "Show" : "Hide");
}

void LeaderScreen_Update(float totalTime, float frameTime)
{
    (void)totalTime;
    (void)frameTime;
    Platform::StandInTrace::Record("LeaderScreen", "Update");
}

void LeaderScreen_Render(uint32_t worker)
{
    (void)worker;
    Platform::StandInTrace::Record("LeaderScreen", "Render");
}

void LeaderScreen_ReleaseLeaders()
{
    Platform::StandInTrace::Record("LeaderScreen", "ReleaseLeaders");
}
