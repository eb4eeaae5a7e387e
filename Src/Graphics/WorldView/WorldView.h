#pragma once
// Stand-in for the world view, replaced by the world view core: every entry records its call
// in Platform::StandInTrace; the sun shines straight down, the terrain is idle (state 0), and
// the post-load update wants two frames after each creation.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct RenderView;
struct WorldGrid;

void WorldView_Create(const WorldGrid& grid);
void WorldView_Update(uint32_t worker, const RenderView& view);
int32_t WorldView_GetTerrainState();
void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid);
ZhqVector3 WorldView_GetSunDirection();
// True while the world view needs more post-load frames.
bool WorldView_PostLoadUpdate(uint32_t worker, float frameTime);
void WorldView_Shutdown();
// The world view's own debug console commands.
void WorldView_OnDebugConsoleCommand(const char* line);
