#pragma once
// Helpers of the gameplay library's host, read from the game's interfaces.
#include <cstdint>

namespace GameCore
{
// Steps between two plots of the cached map (across the seam when it wraps in x); 0 without
// a map.
int32_t GetPlotDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The game interface's visibility version (the players' cache counter); 0 without a game.
int32_t GetVisibilityVersion();
// The local player, else the local observer; -1 when there is neither.
int32_t GetLocalPlayerOrObserverID();
} // namespace GameCore
