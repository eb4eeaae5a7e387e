#include "App/GameCoreSupport/GameCoreSupport.h"

#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "App/GameCoreSupport/GameCoreController.h"
#include "App/GameCoreSupport/GameCore_Interfaces.h"
#include "App/Network/NetworkManager.h"
#include "GameCore/GameContext.h"
#include "AppHost/Config.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace GameCore
{
void CloseScriptContexts()
{
    Platform::StandInTrace::Record("GameCore", "CloseScriptContexts");
}

void PrepareTunerHooks()
{
    Platform::StandInTrace::Record("GameCore", "PrepareTunerHooks");
}

bool IsSaveOrLoadInProgress()
{
    return false;
}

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
        const int64_t aq = ax - (ay >> 1), bq = bx - (by >> 1);
        const int64_t dq = aq - bq, dr = ay - by;
        const int64_t ds = -dq - dr;
        return std::max({dq < 0 ? -dq : dq, dr < 0 ? -dr : dr, ds < 0 ? -ds : ds});
    };
    int64_t best = distance(x0, y0, x1, y1);
    if (IsMapWrapX())
    {
        best = std::min(best, distance(x0, y0, static_cast<int64_t>(x1) + width, y1));
        best = std::min(best, distance(x0, y0, static_cast<int64_t>(x1) - width, y1));
    }
    return static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
}
} // namespace GameCore

namespace GameCoreSerializer
{
void Startup()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "Startup");
}

void Shutdown()
{
    Platform::StandInTrace::Record("GameCoreSerializer", "Shutdown");
}

namespace
{
constinit std::atomic<int32_t> s_iScriptedRequest{0};
}

int32_t ServiceRequest()
{
    return s_iScriptedRequest.exchange(0, std::memory_order_relaxed);
}

void ScriptServiceRequestForTests(int32_t result)
{
    s_iScriptedRequest.store(result, std::memory_order_relaxed);
}
} // namespace GameCoreSerializer

// Stand-in bodies of the controller's turn messages: the turn messages and turn timer
// replace them.
void GameCoreController::SendTurnReady(bool advance)
{
    if (!NetworkManager::IsHost() || !IsStarted())
        return;
    if (!advance && m_TurnFlags.readyMessageOutstanding)
        return;
    m_TurnFlags.readyMessageOutstanding = true;
    if (advance)
        m_TurnFlags.turnStartPending = false;
    ++m_iTurnReadySent;
    Platform::StandInTrace::Record("GameCoreController", advance ? "SendTurnReady 1" : "SendTurnReady 0");
}

void GameCoreController::StartTurnSync()
{
    if (IsGameCoreBusy() || m_TurnFlags.syncBarrierSent)
        return;
    m_TurnFlags.syncBarrierSent = true;
    Platform::StandInTrace::Record("GameCoreController", "StartTurnSync");
}

void GameCoreController::UpdateTurnTimer() {}

// Stand-in body of a member of the real class: the mod lists replace it.
void GameCoreConfiguration::RebuildModLists()
{
    Platform::StandInTrace::Record("GameCoreConfiguration", "RebuildModLists");
}

namespace Colors
{
void Load()
{
    Platform::StandInTrace::Record("Colors", "Load");
}
void Release()
{
    Platform::StandInTrace::Record("Colors", "Release");
}
} // namespace Colors

namespace PlayerColors
{
void Load()
{
    Platform::StandInTrace::Record("PlayerColors", "Load");
}
void Release()
{
    Platform::StandInTrace::Record("PlayerColors", "Release");
}
void ChoosePlayerColor(GameCoreConfiguration&, int)
{
    Platform::StandInTrace::Record("PlayerColors", "ChoosePlayerColor");
}
} // namespace PlayerColors

UserConfiguration* UserConfiguration::Get()
{
    static UserConfiguration configuration;
    return &configuration;
}

void UserConfiguration::RegisterOptions(AppHost::Config& store)
{
    store.version = kOptionsVersion;
    store.AddInt("Gameplay", "ClipCursor ", 1, "");
    store.AddFloat("Gameplay", "CameraLookAtTimeScale", 1.0,
                   "Modifies how fast the camera moves to the target location during 'look-at' events.");
}

void UserConfiguration::ResetDefaults()
{
    Platform::StandInTrace::Record("UserConfiguration", "ResetDefaults");
    clipCursor = 1;
    cameraLookAtTimeScale = 1.0f;
    quickMovement = false;
}

void UserConfiguration::LoadOptions(const AppHost::Config& store)
{
    Platform::StandInTrace::Record("UserConfiguration", "LoadOptions");
    const uint32_t gameplay = AppHost::Config::SectionId("Gameplay");
    clipCursor = store.GetInt(gameplay, AppHost::Config::KeyId("ClipCursor "));
    cameraLookAtTimeScale = static_cast<float>(store.GetFloat(gameplay, AppHost::Config::KeyId("CameraLookAtTimeScale")));
}
