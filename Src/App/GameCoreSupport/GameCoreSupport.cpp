#include "App/GameCoreSupport/GameCoreSupport.h"

#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "AppHost/Config.h"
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

// Stand-in body of a member of the real class: the mod lists replace it.
void GameCoreConfiguration::RebuildModLists()
{
    Platform::StandInTrace::Record("GameCoreConfiguration", "RebuildModLists");
}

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

UserConfiguration* UserConfiguration::Get()
{
    static UserConfiguration configuration;
    return &configuration;
}

void UserConfiguration::RegisterOptions(AppHost::Config& store)
{
    store.version = kOptionsVersion;
    store.AddInt("Gameplay", "ClipCursor ", 1, "");
    store.AddFloat("Gameplay", "CameraLookAtTimeScale", 1.0,
                   "Modifies how fast the camera moves to the target location during 'look-at' events.");
}

void UserConfiguration::ResetDefaults()
{
    Platform::StandInTrace::Record("UserConfiguration", "ResetDefaults");
    clipCursor = 1;
    cameraLookAtTimeScale = 1.0f;
}

void UserConfiguration::LoadOptions(const AppHost::Config& store)
{
    Platform::StandInTrace::Record("UserConfiguration", "LoadOptions");
    const uint32_t gameplay = AppHost::Config::SectionId("Gameplay");
    clipCursor = store.GetInt(gameplay, AppHost::Config::KeyId("ClipCursor "));
    cameraLookAtTimeScale = static_cast<float>(store.GetFloat(gameplay, AppHost::Config::KeyId("CameraLookAtTimeScale")));
}
