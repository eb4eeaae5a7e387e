#pragma once
// Stand-ins for the gameplay library's application support, replaced by the gameplay-library
// host: support starts and stops, no controller exists (so GameCore publishes once start-up
// completed), no game runs, and script contexts, tuner hooks, mod lists and colours do
// nothing. Each call is appended to the stand-in trace.
namespace AppHost
{
class Config;
}

namespace GameCore
{
bool InitializeApplicationSupport();
void ShutdownApplicationSupport();
void CloseScriptContexts();
void PrepareTunerHooks();
bool IsSaveOrLoadInProgress();
} // namespace GameCore

// The gameplay library's controller; Get is null while no gameplay library is loaded.
class GameCoreController
{
public:
    static GameCoreController* Get();
    bool IsGameCoreBusy() const { return false; }
    void Update() {}
};

class GameCoreConfiguration
{
public:
    static GameCoreConfiguration* Get();
    void RebuildModLists();
};

namespace Colors
{
void Load();
void Release();
} // namespace Colors

namespace PlayerColors
{
void Load();
void Release();
} // namespace PlayerColors

// The user options the application itself reads ("UserOptions.txt").
class UserConfiguration
{
public:
    static constexpr unsigned kOptionsVersion = 1;
    static UserConfiguration* Get();
    // Adds the schema: "Gameplay" "ClipCursor " (1) and "CameraLookAtTimeScale" (1.0).
    static void RegisterOptions(AppHost::Config& store);
    void ResetDefaults();
    void LoadOptions(const AppHost::Config& store);

    int clipCursor = 1;
    float cameraLookAtTimeScale = 1.0f;
};
