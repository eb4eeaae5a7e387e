#pragma once
// Stand-in for the leader screen, replaced by scene rendering support: every entry records
// its call in Platform::StandInTrace.
#include <cstdint>

void LeaderScreen_Show(bool show, bool flag, const char* leaderName);
void LeaderScreen_Update(float totalTime, float frameTime);
void LeaderScreen_Render(uint32_t worker);
void LeaderScreen_ReleaseLeaders();
