#include "App/GameViewState/GameViewState.h"

#include "Platform/StandInTrace.h"

#include <cstring>

namespace App
{
void GameViewState::Begin()
{
    WriteProfileMark("GameViewState", "Begin");
    ViewState::Begin();
}

void GameViewState::End()
{
    WriteProfileMark("GameViewState", "End");
}

void GameViewState::SetupGameView(uint32_t workerIndex, float cameraLookAtTimeScale, RenderSettings* settings)
{
    (void)workerIndex;
    (void)cameraLookAtTimeScale;
    (void)settings;
    Platform::StandInTrace::Record("GameViewState", "SetupGameView");
}

void GameViewState::RunCommandLineScript(int32_t argumentCount, char** arguments)
{
    for (int32_t i = 1; i + 1 < argumentCount; ++i)
    {
        if (arguments[i] && std::strcmp(arguments[i], "-gameviewscript") == 0)
        {
            SetScriptFile(arguments[i + 1]);
            break;
        }
    }
}

void GameViewState::SetupCamera()
{
    Platform::StandInTrace::Record("GameViewState", "SetupCamera");
}

void GameViewState::Shutdown()
{
    Platform::StandInTrace::Record("GameViewState", "Shutdown");
}

void GameViewState::ShutdownWorldView()
{
    Platform::StandInTrace::Record("GameViewState", "ShutdownWorldView");
}

void GameViewState::OnGraphicsOptionsChanged(const RenderSettings* oldSettings, const RenderSettings* newSettings)
{
    (void)oldSettings;
    (void)newSettings;
    Platform::StandInTrace::Record("GameViewState", "OnGraphicsOptionsChanged");
}
} // namespace App
