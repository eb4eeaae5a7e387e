#pragma once
// Stand-in for the game view, replaced by the game view state: set-up, script entry,
// camera, suspend/resume around art reloads and shut-down do nothing; Begin and End mark
// themselves in "Profile.csv".
#include "App/ViewState.h"

#include <cstdint>

struct RenderSettings;

namespace App
{
class GameViewState final : public ViewState
{
public:
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override { (void)frame; }

    void SetupGameView(uint32_t workerIndex, float cameraLookAtTimeScale, RenderSettings* settings);
    void RunCommandLineScript(int32_t argumentCount, char** arguments);
    void SetupCamera();
    void Suspend() {}
    void Resume() {}
    void Shutdown();
    void ShutdownWorldView();
    void OnGraphicsOptionsChanged(const RenderSettings* oldSettings, const RenderSettings* newSettings);
};
} // namespace App
