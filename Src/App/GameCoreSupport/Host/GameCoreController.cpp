/*
 * Owns the link between the application and the gameplay library's context: it connects and
 * releases the context, runs its updates and guards them with the GC lock. Update either steps the
 * game on the calling thread or hands the step to a Game Core thread created on first need. Code
 * that replaces the context or touches its data waits for that thread to be idle, or gives up
 * while it is busy. Event listeners keep the turn flags and the count of pending queue flushes in
 * step with the game.
 */
#include "App/GameCoreSupport/Host/GameCoreController.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "App/GameCoreSupport/Host/GameCoreThread.h"
#include "App/GameCoreSupport/Host/MessageBridge/MessageHandlerMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Log.h"
#include "Platform/Thread.h"
#include "Platform/Time.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace
{
constexpr double kStallThresholdMs = 20.0;
// Caps the lines written to the log, while g_uStallCount goes on counting.
constexpr uint32_t kMaxStallLines = 500;
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

// GC-lock waits over the threshold since start; never reset.
std::atomic<uint32_t> g_uStallCount{0};

constexpr uint32_t kGameModeLan = GameCore::MakeHashConstexpr("LAN");
constexpr uint32_t kGameModeInternet = GameCore::MakeHashConstexpr("INTERNET");
constexpr uint32_t kGameModeNetwork = GameCore::MakeHashConstexpr("NETWORKMULTIPLAYER");
// IsNetworkGame compares these with the stored game mode, so a change to the hash function stops
// the build instead of making every network game look local.
static_assert(kGameModeLan == 0x0138409Au && kGameModeInternet == 0x453F23E2u && kGameModeNetwork == 0x07CD5E0Au);

// The calling thread's id, asked of the system once per thread (the GC lock asks it on
// every lock and unlock).
uint32_t CurrentThreadId()
{
    static thread_local uint32_t s_uId = 0;
    // 0 means not asked yet.
    if (s_uId == 0)
        s_uId = Platform::GetCurrentThreadId();
    return s_uId;
}

// A zeroed payload through the event's pre-post hook, then into the game-core queue.
template <typename E> void PostGameCoreEvent()
{
    typename E::Data payload{};
    Events::EventDescriptor& descriptor = Events::DescriptorOf<E>();
    // The hook gets the payload itself, so what it writes there is what is posted.
    if (Events::EventCallback* hook = descriptor.m_pPrePost; hook && hook->m_pfnFunction)
        hook->m_pfnFunction(hook->m_pUserData, &payload);
    GameCoreEventQueue& queue = g_EventSystemGameCore.CurrentQueue();
    queue.Post<E>(payload);
    queue.Unlock();
}

void ConsoleListener(void* object, const void* payload)
{
    const auto* record = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    // The text may fill its whole array without a terminator, so the copy has one byte more and
    // ends itself.
    char line[sizeof record->m_szText + 1];
    std::memcpy(line, record->m_szText, sizeof record->m_szText);
    line[sizeof record->m_szText] = '\0';
    static_cast<GameCoreController*>(object)->OnConsoleInput(line);
}
} // namespace

GameCoreController* GameCoreController::Get()
{
    // Held by pointer, so no destructor runs at process exit while other threads or listeners may
    // still use it.
    static GameCoreController* s_pController = new GameCoreController;
    return s_pController;
}

// ---- A game's life.

void GameCoreController::Initialize()
{
    m_TurnFlags = TurnFlags{};
    // A new game starts with its first turn start pending and the turn timer suppressed until the
    // first OnTurnEnd.
    m_TurnFlags.turnStartPending = true;
    m_TurnFlags.turnTimerSuppressed = true;
    // A hold left from the previous game is let go without posting QueueFlushed, since the pending
    // count is reset as well.
    ReleaseEventHold();
    m_iPauseCount.store(0);
    m_iPendingFlushCount.store(0);
    // Initialize may run again without a Shutdown between; subscribing again would give each
    // handler its events twice.
    if (!m_bInitialized)
        AddListeners();
    m_bInitialized = true;
}

void GameCoreController::Shutdown()
{
    if (!m_bInitialized)
        return;
    WaitForGameCoreIdle();
    ReleaseEventHold();
    // The cached interfaces were taken from the context in BeginGame, so they go before the
    // context is released.
    GameCore::ClearGameInterfaces();
    ClearGameContext();
    RemoveListeners();
    m_bInitialized = false;
}

void GameCoreController::SetGameContext(GameCore::GameContext* context)
{
    // Setting the current context again must not disconnect and release it.
    if (context == m_pContext)
        return;
    WaitForGameCoreIdle();
    ClearGameContext();
    m_pContext = context;
    if (context)
    {
        // Installs the bridge's event callbacks again.
        GameCore::BuildMessageHandlerMap();
        context->Connect(true);
        m_bContextConnected = true;
    }
}

bool GameCoreController::SetContextConnected(bool connected)
{
    if (!m_pContext)
        return false;
    const bool answer = m_pContext->Connect(connected);
    // Records the state asked for, not Connect's answer; IsStarted reads it.
    m_bContextConnected = connected;
    return answer;
}

void GameCoreController::ClearGameContext()
{
    // An update in flight still uses the context.
    WaitForGameCoreIdle();
    // The bridge's callbacks and map copies go before the context is disconnected.
    GameCore::RemoveEventCallbacks();
    // The callbacks above are removed even when there is no context to release.
    if (!m_pContext)
        return;
    GameCore::GameContext* context = m_pContext;
    // The members are cleared first, so code that runs during the disconnect finds no context
    // instead of one that is going away.
    m_pContext = nullptr;
    m_bContextConnected = false;
    context->Connect(false);
    context->Release();
}

void GameCoreController::BeginGame()
{
    if (!IsGameCoreBusy() && m_pContext)
        GameCore::SetGameInterfaces(m_pContext);
}

void GameCoreController::Update()
{
    if (!IsThreadedMode())
    {
        // Without a thread the step runs here, under the same lock, so holders of the GC lock on
        // other threads are still kept apart from it.
        LockGameCore();
        if (!IsUpdatePaused() && m_pContext)
        {
            if (GameCore::IGameObject* game = m_pContext->GetGameObject())
            {
                game->UpdateStep();
                game->Release();
            }
        }
        UnlockGameCore();
        return;
    }
    if (!m_pThread)
    {
        // A failed allocation is tried again next frame; a thread object whose platform
        // thread could not start is kept and never updates.
        m_pThread = new (std::nothrow) GameCoreThread(*this);
        if (!m_pThread)
            return;
        m_pThread->Start();
    }
    m_pThread->RequestUpdate();
    // In lockstep the requested update has ended before Update returns.
    if (m_bLockstep.load(std::memory_order_relaxed))
        WaitForGameCoreIdle();
}

// ---- The GC lock.

void GameCoreController::LockGameCore()
{
    const int64_t start = Platform::GetCounter();
    m_GCLock.Enter();
    // A plain load and store is enough because only the holder of the lock writes these two. They
    // are atomic so that other threads may read the owner without the lock.
    m_iDepth.store(m_iDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_uOwner.store(CurrentThreadId(), std::memory_order_relaxed);
    // The counter period is in seconds, so 0.025 s of waiting becomes 25 ms, which is over the
    // threshold. The line is written with the lock already held.
    const double waited = static_cast<double>(Platform::GetCounter() - start) * (1000.0 * Platform::GetCounterPeriod());
    if (TakeStallLine(waited, g_uStallCount))
        WriteStallLine(waited);
}

void GameCoreController::UnlockGameCore()
{
    // An unlock from a thread that does not hold the lock is ignored, leaving the real holder's
    // depth and ownership intact.
    if (m_uOwner.load(std::memory_order_relaxed) != CurrentThreadId())
        return;
    const int32_t depth = m_iDepth.load(std::memory_order_relaxed) - 1;
    m_iDepth.store(depth, std::memory_order_relaxed);
    // Nested locks keep the owner until the last one goes: depth 2 to 1 changes nothing, 1 to 0
    // clears it. This must come before Leave, or it could wipe the id of the next thread to enter.
    if (depth == 0)
        m_uOwner.store(0, std::memory_order_relaxed);
    m_GCLock.Leave();
}

bool GameCoreController::TryLockGameCore()
{
    if (!m_GCLock.TryEnter())
        return false;
    // The same bookkeeping as LockGameCore, as UnlockGameCore relies on it; there is no wait to
    // measure.
    m_iDepth.store(m_iDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_uOwner.store(CurrentThreadId(), std::memory_order_relaxed);
    return true;
}

bool GameCoreController::IsGameCoreLockedByCurrentThread() const
{
    // Exact even without the lock: a thread's id is stored only by that thread, so no other thread
    // can make this true for the caller.
    return m_uOwner.load(std::memory_order_relaxed) == CurrentThreadId();
}

bool GameCoreController::TakeStallLine(double waitMilliseconds, std::atomic<uint32_t>& stallCounter)
{
    // A wait of exactly 20 ms is not a stall.
    if (!(waitMilliseconds > kStallThresholdMs))
        return false;
    // fetch_add gives the count before this stall, so stalls 1 to 500 see 0 to 499 and are
    // written; the 501st sees 500 and is only counted.
    return stallCounter.fetch_add(1) < kMaxStallLines;
}

void GameCoreController::WriteStallLine(double waitMilliseconds)
{
    Platform::DateTime now;
    Platform::GetDateTime(now, Platform::GetTime());
    char line[4120];
    int n = std::snprintf(line, sizeof line, "[%04d-%02d-%02d %02d:%02d:%02d]\t", now.m_iYear, now.m_iMonth, now.m_iDay,
                          now.m_iHour, now.m_iMinute, now.m_iSecond);
    if (n < 0)
        return;
    const uint32_t self = CurrentThreadId();
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    const size_t room = sizeof line - static_cast<size_t>(n);
    int message;
    if (app && app->GetMainThreadId() == self)
        message =
            std::snprintf(line + n, room, " , **** MAIN THREAD stalled on GC lock for %.2f ms\r\n", waitMilliseconds);
    else if (m_pThread && m_pThread->IsCurrentThread())
        message =
            std::snprintf(line + n, room, " , **** GC thread stalled on GC lock for %.2f ms\r\n", waitMilliseconds);
    else
        message = std::snprintf(line + n, room, " , **** Thread: %u stalled on GC lock for %.2f ms\r\n", self,
                                waitMilliseconds);
    if (message < 0)
        return;
    // snprintf returns the length it wanted, which can exceed the room. After a 22-character time
    // stamp the room is 4098, so at most 4097 characters are counted and the terminator is never
    // logged.
    const size_t length = static_cast<size_t>(n) + (static_cast<size_t>(message) < room ? message : room - 1);
    Platform::LogWriteN(u"Profile.csv", line, static_cast<uint32_t>(length));
}

// ---- The Game Core thread.

bool GameCoreController::IsGameCoreBusy() const
{
    // False before the first threaded Update, when no thread exists yet.
    return IsThreadedMode() && m_pThread && m_pThread->IsBusy();
}

bool GameCoreController::IsGameCoreThreadActive() const
{
    // True only for code called from inside an update on the Game Core thread itself; other
    // threads get false even while it is busy.
    return IsThreadedMode() && m_pThread && m_pThread->IsBusy() && m_pThread->IsCurrentThread();
}

void GameCoreController::WaitForGameCoreIdle()
{
    // Nothing can be in flight in these cases, as unthreaded updates end inside Update.
    if (!IsThreadedMode() || !m_pThread)
        return;
#ifndef NDEBUG
    // A raise from the Game Core thread takes the UI lock, then the Lua lock: waiting for that
    // thread while holding either would deadlock against it. Without a context the thread
    // runs no update and raises nothing (a script's load request from the main menu waits so).
    if (m_pContext && (LuaSystem::IsHeldByThisThread() ||
                       KilnUI::GetUILockOwner() == static_cast<int32_t>(Platform::GetCurrentThreadId())))
    {
        std::fputs("Waiting for the Game Core thread while holding the UI or Lua lock\n", stderr);
        std::abort();
    }
#endif
    m_pThread->WaitForIdle();
}

uint32_t GameCoreController::GetGameCoreThreadId() const
{
    return m_pThread ? m_pThread->GetThreadId() : 0;
}

// ---- Event hold.

void GameCoreController::HoldGameCoreEvents(bool hold)
{
    if (hold)
    {
        // Holds do not nest: a second one is ignored, and a single release ends the hold.
        if (m_bEventHold)
            return;
        // The publish lock is only ever tried here, so the thread yields between attempts to let
        // its holder finish.
        while (!Events::TryTakePublishLock(g_EventSystemGameCore.m_uPublishLock))
            sched_yield();
        m_bEventHold = true;
        // Counts the QueueFlushed event that the matching release will post; OnQueueFlushed takes
        // it off again.
        m_iPendingFlushCount.fetch_add(1);
        return;
    }
    if (!m_bEventHold)
        return;
    // The lock is given up before the marker event is posted, so the hold is already over when
    // OnQueueFlushed runs.
    ReleaseEventHold();
    PostGameCoreEvent<GameCoreEvent::QueueFlushed>();
}

void GameCoreController::ReleaseEventHold()
{
    if (!m_bEventHold)
        return;
    Events::ReleasePublishLock(g_EventSystemGameCore.m_uPublishLock);
    m_bEventHold = false;
}

// ---- Pausing and forwards.

void GameCoreController::SetUpdatePaused(bool paused)
{
    // Pauses are counted so that independent callers can overlap: after two pauses and one resume
    // the count is 1 and updates stay paused. Each pause needs its own resume.
    m_iPauseCount.fetch_add(paused ? 1 : -1);
}

bool GameCoreController::IsUpdatePaused() const
{
    if (m_iPauseCount.load() != 0)
        return true;
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsAutomationPaused();
}

bool GameCoreController::IsNetworkGame() const
{
    const uint32_t mode = GameCoreConfiguration::Get()->GetGameMode();
    return mode == kGameModeLan || mode == kGameModeInternet || mode == kGameModeNetwork;
}

void GameCoreController::UpdateCaches(bool forced)
{
    // A refresh asked for during an update is dropped, not put off; the caller has to ask again.
    if (IsGameCoreBusy())
        return;
    if (GameCore::IPlayers* players = GameCore::GetPlayersInterface())
        players->RefreshCaches(true, forced);
}

void GameCoreController::UpdateVisibilityCache(GameCore::ComponentRef component, int32_t value)
{
    if (!IsGameCoreBusy() && m_pContext)
        m_pContext->UpdateVisibilityCache(component, value);
}

void GameCoreController::RestoreVisualState()
{
    if (IsGameCoreBusy() || !m_pContext)
        return;
    m_pContext->RestoreVisualState();
    // Queued only after the restore, and not at all when the restore was skipped, so listeners can
    // take the event as proof that it was done.
    Events::Queue<SerialEvent::VisualStateRestored>();
}

bool GameCoreController::IsStarted() const
{
    return m_bInitialized && m_pContext && m_bContextConnected;
}

// ---- Listeners.

void GameCoreController::OnTurnBegin(const void* payload)
{
    (void)payload;
    // Also bound to phase starts, a change of local player and host migration: after each of them
    // the turn-complete message may be sent again.
    SetTurnCompleteSent(false);
}

void GameCoreController::OnTurnEnd(const void* payload)
{
    (void)payload;
    // The next turn is not pending yet; OnGameSyncComplete turns this flag into turnStartPending.
    m_TurnFlags.awaitingTurnSync = true;
    m_TurnFlags.turnTimerSuppressed = false;
}

void GameCoreController::OnQueueFlushed(const void* payload)
{
    (void)payload;
    // Initialize clears the count while a flush may still be queued: never below 0.
    int32_t pending = m_iPendingFlushCount.load();
    // A failed exchange reloads pending, so the loop ends with the value from before this
    // decrement, or with 0 when there was nothing to take.
    while (pending > 0 && !m_iPendingFlushCount.compare_exchange_weak(pending, pending - 1))
    {
    }
    // Only the flush that took the last pending count reports. With two holds outstanding the
    // first flush goes 2 to 1 silently, and the second goes 1 to 0 and posts EndTurnDirty.
    if (pending == 1)
        PostGameCoreEvent<GameCoreEvent::EndTurnDirty>();
}

void GameCoreController::OnGameSyncComplete(const void* payload)
{
    (void)payload;
    // A sync that does not follow a turn end starts no turn, but still lets the next sync barrier
    // be sent.
    if (m_TurnFlags.awaitingTurnSync)
    {
        m_TurnFlags.turnStartPending = true;
        m_TurnFlags.awaitingTurnSync = false;
    }
    m_TurnFlags.syncBarrierSent = false;
}

void GameCoreController::AddListeners()
{
    // Each subscription here needs its counterpart in RemoveListeners, with the same event,
    // handler and object.
    Events::Subscribe<GameCoreEvent::TurnBegin, &GameCoreController::OnTurnBegin>(this);
    Events::Subscribe<GameCoreEvent::TurnEnd, &GameCoreController::OnTurnEnd>(this);
    Events::Subscribe<GameCoreEvent::PhaseBegin, &GameCoreController::OnTurnBegin>(this);
    Events::Subscribe<GameCoreEvent::LocalPlayerChanged, &GameCoreController::OnTurnBegin>(this);
    Events::Subscribe<LocalMachineEvent::MultiplayerHostMigrated, &GameCoreController::OnTurnBegin>(this);
    Events::Subscribe<LocalMachineEvent::GameSyncComplete, &GameCoreController::OnGameSyncComplete>(this);
    Events::Subscribe<GameCoreEvent::QueueFlushed, &GameCoreController::OnQueueFlushed>(this);
    Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(this, &ConsoleListener));
}

void GameCoreController::RemoveListeners()
{
    using Events::ListenerDelegate;
    // The delegates are built anew and must match the subscribed ones. One left behind would be
    // joined by a second copy when Initialize runs after Shutdown.
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(ListenerDelegate::Bind<&GameCoreController::OnTurnBegin>(this));
    Events::Unsubscribe<GameCoreEvent::TurnEnd>(ListenerDelegate::Bind<&GameCoreController::OnTurnEnd>(this));
    Events::Unsubscribe<GameCoreEvent::PhaseBegin>(ListenerDelegate::Bind<&GameCoreController::OnTurnBegin>(this));
    Events::Unsubscribe<GameCoreEvent::LocalPlayerChanged>(
        ListenerDelegate::Bind<&GameCoreController::OnTurnBegin>(this));
    Events::Unsubscribe<LocalMachineEvent::MultiplayerHostMigrated>(
        ListenerDelegate::Bind<&GameCoreController::OnTurnBegin>(this));
    Events::Unsubscribe<LocalMachineEvent::GameSyncComplete>(
        ListenerDelegate::Bind<&GameCoreController::OnGameSyncComplete>(this));
    Events::Unsubscribe<GameCoreEvent::QueueFlushed>(ListenerDelegate::Bind<&GameCoreController::OnQueueFlushed>(this));
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(this, &ConsoleListener));
}
