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
