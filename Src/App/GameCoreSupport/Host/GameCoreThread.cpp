#include "App/GameCoreSupport/Host/GameCoreThread.h"

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "GameCore/GameContext.h"
#include "Platform/Thread.h"

#include <sched.h>

bool GameCoreThread::Start()
{
    if (m_pPlatformThread)
        return true;
    m_pPlatformThread =
        Platform::CreateThread({this, &GameCoreThread::Tick}, nullptr, "Game Core", 1, Platform::kThreadStartPaused);
    return m_pPlatformThread != nullptr;
}

bool GameCoreThread::RequestUpdate()
{
    if (m_iBusy.load() > 0)
        return false;
    int32_t idle = 0;
    if (!m_iBusy.compare_exchange_strong(idle, 1))
        return false;
    if (!m_pPlatformThread || !m_pPlatformThread->IsRunning())
    {
        m_iBusy.store(0);
        return false;
    }
    // Still running: the update in flight clears busy when it ends.
    if (m_pPlatformThread->IsActive())
        return true;
    m_pPlatformThread->Resume();
    return true;
}

bool GameCoreThread::IsCurrentThread() const
{
    return m_pPlatformThread && m_pPlatformThread->IsCurrentThread();
}

uint32_t GameCoreThread::GetThreadId() const
{
    return m_pPlatformThread ? m_pPlatformThread->GetThreadId() : 0;
}

void GameCoreThread::WaitForIdle()
{
    if (IsCurrentThread())
        return;
    while (m_iBusy.load() > 0)
    {
        // The thread holds its lock for the whole update; it may not have taken it yet.
        m_Lock.Enter();
        m_Lock.Leave();
        if (m_iBusy.load() > 0)
            sched_yield();
    }
}

int32_t GameCoreThread::Tick(void* object, void* userData)
{
    (void)userData;
    return static_cast<GameCoreThread*>(object)->RunOnce();
}

int32_t GameCoreThread::RunOnce()
{
    Platform::ScopedCriticalSection guard(m_Lock);
    // The controller's own context: asking the library slot could create a context here.
    GameCore::GameContext* context = m_rOwner.m_pContext;
    GameCore::IGameObject* game = context ? context->GetGameObject() : nullptr;
    if (game)
    {
        int32_t idle = 0;
        m_iBusy.compare_exchange_strong(idle, 1);
        if (!m_rOwner.IsUpdatePaused())
            context->RunUpdateStep();
    }
    // The game object goes back before busy drops: a waiter that sees the thread idle may
    // unload the library at once.
    if (game)
        game->Release();
    // Paused before busy drops, so a resume issued as soon as busy reads 0 is never lost.
    m_pPlatformThread->Pause();
    int32_t busy = m_iBusy.load();
    while (busy > 0 && !m_iBusy.compare_exchange_weak(busy, busy - 1))
    {
    }
    return 0;
}
