/*
 * Answers small map and player questions from the cached game interfaces, and plays the part of
 * the saving layer with a handful of process-wide atomics. A scripted load passes through them in
 * order: ScriptLoadForTests fills them, BeginLoad fixes the status, GetLoadStatus counts down the
 * reading rounds and then marks the save as loaded, and LoadGameState gives the scripted result
 * until ReleaseLoadedGame drops the mark.
 */
#include "App/GameCoreSupport/GameCoreSupport.h"

#include "App/GameCoreSupport/Colors.h"

#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "App/GameCoreSupport/GameCoreController.h"
#include "App/GameCoreSupport/GameCore_Interfaces.h"
#include "App/Network/NetworkManager.h"
#include "GameCore/GameContext.h"
#include "Platform/StandInTrace.h"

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
        // Taking half the row off x turns offset columns into a straight axis. From (0,0) to
        // (0,2): aq is 0 and bq is -1, so dq = 1, dr = -2, ds = 1, and the largest size gives 2
        // steps.
        const int64_t aq = ax - (ay >> 1), bq = bx - (by >> 1);
        const int64_t dq = aq - bq, dr = ay - by;
        const int64_t ds = -dq - dr;
        return std::max({dq < 0 ? -dq : dq, dr < 0 ? -dr : dr, ds < 0 ? -ds : ds});
    };
    int64_t best = distance(x0, y0, x1, y1);
    if (IsMapWrapX())
    {
        // On a map 10 wide, (0,0) to (9,0) is 9 steps directly, but the copy at x = -1 is 1 step
        // away. Both sides are tried because either plot may be the one nearer the seam.
        best = std::min(best, distance(x0, y0, static_cast<int64_t>(x1) + width, y1));
        best = std::min(best, distance(x0, y0, static_cast<int64_t>(x1) - width, y1));
    }
    return static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
}
} // namespace GameCore

namespace GameCoreSerializer
{
namespace
{
constinit std::atomic<int32_t> s_iScriptedRequest{0};
}

int32_t ServiceRequest()
{
    // The exchange hands a scripted answer out once; the next call gets 0 again.
    return s_iScriptedRequest.exchange(0, std::memory_order_relaxed);
}

void ScriptServiceRequestForTests(int32_t result)
{
    s_iScriptedRequest.store(result, std::memory_order_relaxed);
}

// Written by a test before the load starts and read by the load job afterwards.
namespace
{
constinit std::atomic<int32_t> s_iPendingType{0};
constinit std::atomic<int32_t> s_iReadingRounds{0};
constinit std::atomic<int32_t> s_iBeginStatus{0};
constinit std::atomic<int32_t> s_iLoadResult{0};
constinit std::atomic<int32_t> s_iLoadStatus{0};
constinit std::atomic<bool> s_bLoaded{false};
// Only the address matters: it gives GetLoadedGame a non-null pointer with no save behind it.
const char kLoadedGameToken = 0;
} // namespace

int32_t GetPendingRequestType()
{
    return s_iPendingType.load();
}

int32_t BeginLoad()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "BeginLoad");
    const int32_t status = s_iBeginStatus.load();
    // Kept for GetLoadStatus, so a scripted start failure is also what the later polls report.
    s_iLoadStatus.store(status);
    return status;
}

int32_t GetLoadStatus()
{
    if (s_iReadingRounds.load() > 0)
    {
        // Each poll uses up one round: with readingRounds = 2 the answers are 1, 1, then the
        // stored status.
        s_iReadingRounds.fetch_sub(1);
        return 1;
    }
    // Only a status of 0 marks the save as loaded; after a failed start GetLoadedGame stays null.
    if (s_iLoadStatus.load() == 0)
        s_bLoaded.store(true);
    return s_iLoadStatus.load();
}

int32_t ApplyLoadedConfiguration()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "ApplyLoadedConfiguration");
    return 0;
}

const void* GetLoadedGame()
{
    return s_bLoaded.load() ? &kLoadedGameToken : nullptr;
}

int32_t LoadGameState(int32_t mode, void* data)
{
    (void)mode;
    (void)data;
    Platform::StandInTrace::Record("GameCoreSerializer", "LoadGameState");
    // Without a loaded save the scripted result is ignored and 5 is returned.
    return s_bLoaded.load() ? s_iLoadResult.load() : 5;
}

void ReleaseLoadedGame()
{
    s_bLoaded.store(false);
}

void ClearRequest()
{
    s_iPendingType.store(0);
}

void SetLoadFinished(int32_t finished)
{
    (void)finished;
    Platform::StandInTrace::Record("GameCoreSerializer", "SetLoadFinished");
}

void RefreshSaveHeader()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "RefreshSaveHeader");
}

void ScriptLoadForTests(const ScriptedLoad& load)
{
    s_iPendingType.store(2);
    s_iReadingRounds.store(load.readingRounds);
    s_iBeginStatus.store(load.beginStatus);
    s_iLoadResult.store(load.loadResult);
    s_iLoadStatus.store(0);
    s_bLoaded.store(false);
}

void ClearScriptForTests()
{
    s_iPendingType.store(0);
    s_iReadingRounds.store(0);
    s_iBeginStatus.store(0);
    s_iLoadResult.store(0);
    s_iLoadStatus.store(0);
    s_bLoaded.store(false);
    // ScriptLoadForTests leaves this one alone, so a scripted frame request is cleared here.
    s_iScriptedRequest.store(0);
}
} // namespace GameCoreSerializer

// A started game gives every slot in use that has no colour yet its colour.
void GameCoreConfiguration::AssignPlayerColors()
{
    PlayerColors::AssignMissingPlayerColors(*this);
}

