#include "App/GameCoreSupport/GameCoreSupport.h"

#include "App/GameCoreSupport/GameCore_Configuration.h"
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
} // namespace GameCore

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

const PlayerColor& FindPlayerColor(uint32_t /*colorType*/)
{
    static constexpr PlayerColor kDefault{0xFFFFFFFFu, 0u};
    return kDefault;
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
