#pragma once
// The "Game Core" thread: created paused on the first threaded update and never destroyed.
// Each frame it goes idle (busy 0, paused) -> requested (busy 1, resumed) -> running (its
// lock held) -> paused -> idle.
#include <atomic>
#include <cstdint>

#include "Platform/CriticalSection.h"

namespace Platform
{
class Thread;
}

class GameCoreController;

class GameCoreThread
{
public:
    explicit GameCoreThread(GameCoreController& owner) : m_rOwner(owner) {}

    // Creates the platform thread, paused; false when it cannot be created.
    bool Start();
    // Requests one update: false when one is requested or running already, or the thread
    // is gone.
    bool RequestUpdate();
    bool IsBusy() const { return m_iBusy.load() > 0; }
    bool IsCurrentThread() const;
    uint32_t GetThreadId() const;
    // Blocks until the update requested or running has finished.
    void WaitForIdle();

private:
    static int32_t Tick(void* object, void* userData);
    int32_t RunOnce();

    GameCoreController& m_rOwner;
    // Held by the thread for the whole of each update.
    Platform::CriticalSection m_Lock;
    // 0 idle, 1 while an update is requested or running.
    std::atomic<int32_t> m_iBusy{0};
    Platform::Thread* m_pPlatformThread = nullptr;
};
