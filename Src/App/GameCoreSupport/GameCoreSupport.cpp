#include "App/GameCoreSupport/GameCoreSupport.h"

#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "Platform/StandInTrace.h"

namespace GameCore
{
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

namespace Colors
{
void Load()
{
    Platform::StandInTrace::Record("Colors", "Load");
}
void Release()
{
    Platform::StandInTrace::Record("Colors", "Release");
}
} // namespace Colors

namespace PlayerColors
{
void Load()
{
    Platform::StandInTrace::Record("PlayerColors", "Load");
}
void Release()
{
    Platform::StandInTrace::Record("PlayerColors", "Release");
}
void ChoosePlayerColor(GameCoreConfiguration&, int)
{
    Platform::StandInTrace::Record("PlayerColors", "ChoosePlayerColor");
}
} // namespace PlayerColors
