#pragma once
// Stand-in for the leader screen, replaced by scene rendering support: every entry records
// its call in Platform::StandInTrace.
#include <cstdint>

// Program lifetime: the leader scenes' resources at the graphics options' leader quality,
// sharing the game lighting's two resource handles.
void LeaderScreen_Load(uint32_t worker, int32_t quality, uint16_t firstLightingHandle,
                       uint16_t secondLightingHandle);
void LeaderScreen_Unload();
// Once per game, unless the library asked for a reduced presentation.
void LeaderScreen_SetQuality(int32_t quality);
// Registers the leader screen's art consumers.
void LeaderScreen_RegisterArtDefConsumers();

void LeaderScreen_Show(bool show, bool flag, const char* leaderName);
void LeaderScreen_Update(float totalTime, float frameTime);
void LeaderScreen_Render(uint32_t worker);
void LeaderScreen_ReleaseLeaders();

// What the UI asks of the leader screen.
struct LeaderAnimationOptions
{
    bool hasBlendTime = false;
    bool hasLoop = false;
    bool loop = false;
    float blendTime = 0.0f;
};
// Plays the named animation of the current leader ("PlayAnimation <name> blend=<has>:<time>
// loop=<has>:<loop>" in the trace).
void LeaderScreen_PlayAnimation(const char* animation, const LeaderAnimationOptions& options);
// False while the leader quality is 0, for a null name, or a leader without animations.
bool LeaderScreen_IsLeaderAnimated(const char* leaderTypeName);
// Quality not 0 and the leader art was not loaded in this run.
bool LeaderScreen_QualityRequiresRestart(int32_t quality);
// The leader's screen position in screen pixels.
void LeaderScreen_SetPosition(int32_t x, int32_t y);
void LeaderScreen_GetPosition(int32_t& x, int32_t& y);
// Tests: marks a leader type as animated (the animated-leader table is keyed by the FNV-1a
// hash of the name) and forgets the table, the position and the quality.
void LeaderScreen_SetAnimatedForTests(const char* leaderTypeName);
void LeaderScreen_ResetForTests();
// The controls the leader screen draws into (not owned; null clears).
void LeaderScreen_SetImageControl(void* control);
void LeaderScreen_SetSceneControl(void* control);
void* LeaderScreen_GetImageControl();
void* LeaderScreen_GetSceneControl();
