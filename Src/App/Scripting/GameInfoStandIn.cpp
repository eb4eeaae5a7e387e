#include "App/Scripting/GameInfoStandIn.h"

#include "Platform/StandInTrace.h"

namespace GameInfo
{
void ReleaseGameData()
{
    Platform::StandInTrace::Record("GameInfo", "ReleaseGameData");
}

void Rebuild()
{
    Platform::StandInTrace::Record("GameInfo", "Rebuild");
}
} // namespace GameInfo
