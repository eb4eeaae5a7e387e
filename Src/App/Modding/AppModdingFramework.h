#pragma once
// Stand-in for the application's modding framework, replaced by application modding: there
// are no mods, so configuring the game content succeeds and updating it loads the sample
// gameplay library beside the executable once. Tests can script failures and rounds of
// pending mod downloads. Calls are recorded in Platform::StandInTrace.
#include <cstdint>

class GameCoreConfiguration;

namespace App
{
class AppModdingFramework
{
public:
    // Result bits.
    static constexpr uint32_t kSucceeded = 0x1;
    static constexpr uint32_t kDownloadsPending = 0x4;

    static uint32_t ConfigureGameContent(GameCoreConfiguration* configuration);
    static uint32_t UpdateGameContent();

    struct Script
    {
        int32_t pendingRounds = 0; // ConfigureGameContent reports downloads this many times
        bool failConfigure = false;
        bool failUpdate = false;
    };
    static void ScriptForTests(const Script& script);
    // ConfigureGameContent calls so far.
    static int32_t GetConfigureCountForTests();
};
} // namespace App
