#include "App/GameCoreSupport/GameCoreSupport.h"

#include "Platform/StandInTrace.h"

namespace GameCore
{
void CloseScriptContexts()
{
    Platform::StandInTrace::Record("GameCore", "CloseScriptContexts");
}

void PrepareTunerHooks()
{
    Platform::StandInTrace::Record("GameCore", "PrepareTunerHooks");
}

bool IsSaveOrLoadInProgress()
{
    return false;
}
} // namespace GameCore

namespace GameCoreSerializer
{
void Startup()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "Startup");
}

void Shutdown()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "Shutdown");
}
} // namespace GameCoreSerializer
