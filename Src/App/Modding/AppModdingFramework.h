#pragma once
// Stand-in for the application's modding layer, replaced by application modding (start-up,
// content configure and update runs): it knows the application's modding framework and keeps
// the flag that says the game content must be configured again. There are no mods yet, so
// configuring the game content succeeds and updating it loads the sample gameplay library
// beside the executable once. Tests can script failures and rounds of pending mod downloads.
// The content runs are recorded in Platform::StandInTrace.
#include <cstdint>

class GameCoreConfiguration;

namespace Modding
{
class Framework;
}

namespace AppModdingFramework
{
// The application's framework, or null (set while the application holds one).
Modding::Framework* GetFramework();
void SetFramework(Modding::Framework* framework);

// The enabled mods changed: the content configuration needs a new run.
void SetConfigurationDirty();
bool IsConfigurationDirty();
void ClearConfigurationDirty();

// Result bits of the content runs.
constexpr uint32_t kSucceeded = 0x1;
constexpr uint32_t kDownloadsPending = 0x4;
uint32_t ConfigureGameContent(GameCoreConfiguration* configuration);
uint32_t UpdateGameContent();

struct Script
{
    int32_t pendingRounds = 0; // ConfigureGameContent reports downloads this many times
    bool failConfigure = false;
    bool failUpdate = false;
};
void ScriptForTests(const Script& script);
// ConfigureGameContent calls since the last script.
int32_t GetConfigureCountForTests();
} // namespace AppModdingFramework
