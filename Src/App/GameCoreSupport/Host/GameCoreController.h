#pragma once
// The owner of the game context while a game runs: drives the gameplay library once per
// frame, on the "Game Core" thread (threaded mode) or on the main thread, guards the
// library's state with the GC lock, tells the rest of the program whether the Game Core is
// busy, holds back publishing of game-core events while an update is in flight, connects
// the context to the host's event wiring, and answers the debug console.
//
// Every operation is called on the main thread, except the GC lock and the busy tests,
// which the library also calls (through the host services) from the Game Core thread.
#include <atomic>
#include <cstdint>

#include "GameCore/Records.h"
#include "Platform/CriticalSection.h"

namespace GameCore
{
class GameContext;
}

class GameCoreThread;

class GameCoreController
{
public:
    // The turn flags (the turn timer and turn messages use them).
    struct TurnFlags
    {
        bool turnCompleteSent = false;
        bool readyMessageOutstanding = false;
        bool turnStartPending = false;
        bool awaitingTurnSync = false;
        bool syncBarrierSent = false;
        bool presentationBlock = false;
        bool turnTimerSuppressed = true;
    };

    // The controller, created on first call and never destroyed.
    static GameCoreController* Get();

    // ---- A game's life.
    // Resets the per-game state and subscribes the event listeners (once).
    void Initialize();
    // Waits for the Game Core, releases the event hold and the interface cache, disconnects
    // and releases the context and unsubscribes; nothing unless initialised. The caller
    // then calls GameCore::EndGame.
    void Shutdown();
    // Disconnects and releases the context held, then holds and connects the new one.
    void SetGameContext(GameCore::GameContext* context);
    // Connects (1) or disconnects (0) the held context; its answer, false without one.
    bool SetContextConnected(bool connected);
    void ClearGameContext();
    // Fills the interface cache from the held context, unless the Game Core is busy.
    void BeginGame();
    // One frame's update. The frame first holds the game-core events (HoldGameCoreEvents).
    void Update();
    // In lockstep each update has ended when Update returns, so the frames that follow see
    // its results at the same point however the threads ran (a fixed tick length's runs).
    void SetUpdateLockstep(bool lockstep) { m_bLockstep.store(lockstep, std::memory_order_relaxed); }

    // ---- The GC lock: recursive; waits over 20 ms are written to "Profile.csv".
    void LockGameCore();
    void UnlockGameCore();
    bool TryLockGameCore();
    bool IsGameCoreLockedByCurrentThread() const;
    // 0xFFFFFFFF before the first lock, 0 after the last release, else the holder's id.
    uint32_t GetGameCoreLockOwner() const { return m_uOwner.load(std::memory_order_relaxed); }

    // ---- The Game Core thread.
    // Threaded, the thread exists and an update is requested or running.
    bool IsGameCoreBusy() const;
    // As IsGameCoreBusy, asked from the Game Core thread itself.
    bool IsGameCoreThreadActive() const;
    // Returns once the update requested or running has finished; at once when idle, in
    // main-thread mode or on the Game Core thread.
    void WaitForGameCoreIdle();
    // The Game Core thread's id, 0 before it exists.
    uint32_t GetGameCoreThreadId() const;
    void SetThreadedMode(bool threaded) { m_bThreaded.store(threaded, std::memory_order_relaxed); }
    bool IsThreadedMode() const { return m_bThreaded.load(std::memory_order_relaxed); }

    // ---- Event hold: the game-core publish lock, taken before the frame's update and
    // released (posting GameCoreEvent::QueueFlushed) once the update's events may go out.
    void HoldGameCoreEvents(bool hold);
    bool IsEventHoldActive() const { return m_bEventHold; }
    bool IsQueueFlushComplete() const { return m_iPendingFlushCount.load() == 0; }
    int32_t GetPendingFlushCount() const { return m_iPendingFlushCount.load(); }

    // ---- Pausing: updates are skipped while paused (counted) or the automation is paused.
    void SetUpdatePaused(bool paused);
    bool IsUpdatePaused() const;

    // ---- Queries and forwards into the context (none while the Game Core is busy).
    // The game mode is LAN, INTERNET or NETWORKMULTIPLAYER.
    bool IsNetworkGame() const;
    void UpdateCaches(bool forced);
    void UpdateVisibilityCache(GameCore::ComponentRef component, int32_t value);
    // Restores the game's look after a load and queues SerialEvent::VisualStateRestored.
    void RestoreVisualState();
    // Initialised, holding a context that was connected.
    bool IsStarted() const;
    bool IsInitialized() const { return m_bInitialized; }
    // The presentation-block flag is cleared on the Game Core thread and read on the main thread.
    bool IsPresentationBlocked() const
    {
        return std::atomic_ref<bool>(const_cast<bool&>(m_TurnFlags.presentationBlock)).load(std::memory_order_relaxed);
    }
    void SetPresentationBlocked(bool blocked)
    {
        std::atomic_ref<bool>(m_TurnFlags.presentationBlock).store(blocked, std::memory_order_relaxed);
    }
    // The library acknowledged the turn-ready message (Game Core thread).
    void ClearReadyMessageOutstanding()
    {
        std::atomic_ref<bool>(m_TurnFlags.readyMessageOutstanding).store(false, std::memory_order_relaxed);
    }
    GameCore::GameContext* GetHeldContext() const { return m_pContext; }
    const TurnFlags& GetTurnFlags() const { return m_TurnFlags; }
    void SetTurnFlags(const TurnFlags& flags) { m_TurnFlags = flags; }

    // Whether a GC-lock wait earns a "Profile.csv" line: over 20 ms, and fewer than 500
    // lines so far (the counter counts every long wait).
    static bool TakeStallLine(double waitMilliseconds, std::atomic<uint32_t>& stallCounter);

    // ---- Turn timer and turn messages (GameCoreTurnTimer.cpp). Main thread; the library's
    // acknowledgement and unready requests write their flags from the Game Core thread.
    // The next turn-ready message starts a turn.
    bool IsTurnStartPending() const { return m_TurnFlags.turnStartPending; }
    void SetTurnStartPending(bool pending) { m_TurnFlags.turnStartPending = pending; }
    // A turn has ended and the players are not synchronised yet.
    bool IsAwaitingTurnSync() const { return m_TurnFlags.awaitingTurnSync; }
    // Tells the library the host is ready (message 0xB186B9FB to the turn player); a turn
    // start also clears turn-start-pending, even on a client. Only the initialised host
    // sends, and a plain ready is not sent while one is outstanding.
    void SendTurnReady(bool turnStart);
    // Turn-ready messages sent since the program started.
    int32_t GetTurnReadyCount() const { return m_iTurnReadySent; }
    // Ends the player's turn (message 0x2CC9A6B5); the local player's only once a turn.
    void SendTurnComplete(int32_t player);
    void SendPlayerRequestA(int32_t player);
    void SendPlayerRequestB(int32_t player);
    // Starts the network's game-sync check once per turn end, unless the Game Core is busy.
    void StartTurnSync();
    // Once a frame: ends a timed turn that ran out and publishes TurnTimerUpdated.
    void UpdateTurnTimer();
    // The player whose turn the timer tracks, -1 without a context.
    int32_t GetTurnPlayer() const;
    bool IsTurnCompleteSent() const;
    void SetTurnCompleteSent(bool sent);

    // Event listeners (payload as queued).
    void OnTurnBegin(const void* payload);
    void OnTurnEnd(const void* payload);
    void OnQueueFlushed(const void* payload);
    void OnGameSyncComplete(const void* payload);
    // The debug console's commands: "help", "reveal all", "explore all" (GameCoreConsole.cpp).
    void OnConsoleInput(const char* line);

private:
    friend class GameCoreThread;

    GameCoreController() = default;
    void AddListeners();
    void RemoveListeners();
    void ReleaseEventHold();
    void RevealAllPlots(bool exploreOnly);
    void WriteStallLine(double waitMilliseconds);

    std::atomic<bool> m_bThreaded{true};
    std::atomic<bool> m_bLockstep{false};
    TurnFlags m_TurnFlags;
    bool m_bEventHold = false;
    bool m_bInitialized = false;
    bool m_bContextConnected = false;
    std::atomic<int32_t> m_iPauseCount{0};
    int32_t m_iTurnReadySent = 0;
    std::atomic<int32_t> m_iPendingFlushCount{0};
    GameCore::GameContext* m_pContext = nullptr;
    GameCoreThread* m_pThread = nullptr;

    // The GC lock. Owner and depth are written only by the holder and read by any thread.
    Platform::CriticalSection m_GCLock;
    std::atomic<uint32_t> m_uOwner{0xFFFFFFFFu};
    std::atomic<int32_t> m_iDepth{0};
};
