#include "App/GameCoreSupport/Saves/GameCore_ApplicationSupport.h"

#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "Platform/StandInTrace.h"

namespace GameCore
{
bool InitializeApplicationSupport()
{
    // Recorded so the start-up and shut-down order shows in one trace.
    Platform::StandInTrace::Record("GameCore", "InitializeApplicationSupport");
    GameCoreSerializer::Initialize();
    return true;
}

void ShutdownApplicationSupport()
{
    Platform::StandInTrace::Record("GameCore", "ShutdownApplicationSupport");
    GameCoreSerializer::Shutdown();
    // Services made while no library was loaded (the library unload destroys its own); only
    // once no library can call the object any more.
    if (!IsGameplayDllLoaded())
        GameCoreHostServices::Destroy();
}
} // namespace GameCore
