/*
 * Notes each load and unload call in the trace and loads nothing itself.
 */
#include "Graphics/Scene/SceneResources.h"

#include "Platform/StandInTrace.h"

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
