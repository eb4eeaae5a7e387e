#include "Graphics/Scene/SceneResources.h"

#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/ArtDefStandIns.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstdio>

namespace ColorKey
{
void Setup()
{
    Platform::StandInTrace::Record("ColorKey", "Setup");
}

void Shutdown()
{
    Platform::StandInTrace::Record("ColorKey", "Shutdown");
}

void RegisterArtDefConsumers(ArtDefManager& manager)
{
    static StandInArtDefConsumer consumer;
    manager.RegisterConsumer("ColorKeys", &consumer, 1);
}
} // namespace ColorKey

namespace SkyBox
{
void Load()
{
    Platform::StandInTrace::Record("SkyBox", "Load");
}

void Unload()
{
    Platform::StandInTrace::Record("SkyBox", "Unload");
}
} // namespace SkyBox

namespace GameLighting
{
namespace
{
constinit std::atomic<bool> s_bLoaded{false};
}

void Load(const char* assetRoot, bool enableShadows, int32_t shadowMapResolution, int32_t maxLights)
{
    char line[160];
    std::snprintf(line, sizeof line, "Load %s %d %d %d", assetRoot ? assetRoot : "", enableShadows ? 1 : 0,
                  int(shadowMapResolution), int(maxLights));
    Platform::StandInTrace::Record("GameLighting", line);
    s_bLoaded = true;
}

void Unload()
{
    Platform::StandInTrace::Record("GameLighting", "Unload");
    s_bLoaded = false;
}

bool IsLoaded()
{
    return s_bLoaded;
}

uint16_t GetFirstHandle()
{
    return s_bLoaded ? 1 : 0;
}

uint16_t GetSecondHandle()
{
    return s_bLoaded ? 2 : 0;
}
} // namespace GameLighting
