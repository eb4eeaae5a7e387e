#include "Graphics/Scene/LeaderScreen.h"

#include "Platform/StandInTrace.h"

#include <cstdio>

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

void LeaderScreen_Load(uint32_t worker, int32_t quality, uint16_t firstLightingHandle,
                       uint16_t secondLightingHandle)
{
    (void)worker;
    char what[96];
    std::snprintf(what, sizeof what, "Load quality=%d lighting=%u,%u", quality, unsigned(firstLightingHandle),
                  unsigned(secondLightingHandle));
    Platform::StandInTrace::Record("LeaderScreen", what);
}

void LeaderScreen_Unload()
{
    Platform::StandInTrace::Record("LeaderScreen", "Unload");
}

void LeaderScreen_SetQuality(int32_t quality)
{
    char what[48];
    std::snprintf(what, sizeof what, "SetQuality %d", quality);
    Platform::StandInTrace::Record("LeaderScreen", what);
}

void LeaderScreen_RegisterArtDefConsumers()
{
    Platform::StandInTrace::Record("LeaderScreen", "RegisterArtDefConsumers");
}
