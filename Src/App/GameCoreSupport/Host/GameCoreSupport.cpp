/*
 * Answers small host questions from the game's interfaces, with a fallback value where there is no
 * game, player or map.
 */
#include "App/GameCoreSupport/Host/GameCoreSupport.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "GameCore/GameContext.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace GameCore
{
int32_t GetVisibilityVersion()
{
    IPlayers* players = GetPlayersInterface();
    return players ? static_cast<int32_t>(players->GetCacheVersion()) : 0;
}

int32_t GetLocalPlayerOrObserverID()
{
    const int32_t player = GetLocalPlayerID();
    return player != -1 ? player : GetLocalObserverID();
}

int32_t GetPlotDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t width = 0, height = 0;
    GetMapSize(width, height);
    if (width <= 0 || height <= 0)
        return 0;
    // Cube coordinates of the offset layout (odd rows shifted right); across the seam the
    // nearer of the copies one map width away counts.
    auto distance = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        // Half the row is taken off x to straighten the shifted rows. From (0,0) to (0,2): aq = 0,
        // bq = -1, so dq = 1, dr = -2, ds = 1 and the distance is 2.
        const int64_t aq = ax - (ay >> 1), bq = bx - (by >> 1);
        const int64_t dq = aq - bq, dr = ay - by;
        const int64_t ds = -dq - dr;
        return std::max({dq < 0 ? -dq : dq, dr < 0 ? -dr : dr, ds < 0 ? -ds : ds});
    };
    int64_t best = distance(x0, y0, x1, y1);
    if (IsMapWrapX())
    {
        // With width 10, x 0 to x 9 in one row is 9 directly but 1 to the copy at x -1. The 64-bit
        // sum cannot overflow.
        best = std::min(best, distance(x0, y0, static_cast<int64_t>(x1) + width, y1));
        best = std::min(best, distance(x0, y0, static_cast<int64_t>(x1) - width, y1));
    }
    return static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
}
} // namespace GameCore
