#include "KilnUI/Core/UILock.h"

#include "LuaSystem/LuaLock.h"
#include "Platform/CriticalSection.h"
#include "Platform/Thread.h"

#include <atomic>
#include <new>
#include <pthread.h>

namespace KilnUI
{
namespace
{
struct UILockState
{
    Platform::CriticalSection section;
    std::atomic<int32_t> count{0};
    std::atomic<int32_t> owner{0};
};

// Built on first use and never destroyed: objects torn down at exit may still lock.
UILockState& State()
{
    alignas(UILockState) static unsigned char s_storage[sizeof(UILockState)];
    static UILockState* s_state = new (s_storage) UILockState();
    return *s_state;
}

// The id is asked at every take and release (recursive takes included): kept per thread
// rather than asked of the kernel each time. A forked child asks again (its id differs).
thread_local int32_t t_threadId = 0;

void ForgetThreadId()
{
    t_threadId = 0;
}

int32_t ThisThread()
{
    if (t_threadId == 0)
    {
        static const int s_forgetInChild = pthread_atfork(nullptr, nullptr, &ForgetThreadId);
        (void)s_forgetInChild;
        t_threadId = static_cast<int32_t>(Platform::GetCurrentThreadId());
    }
    return t_threadId;
}
} // namespace

void GetUILock()
{
    UILockState& state = State();
    if (LuaSystem::IsHeldByThisThread() && state.owner.load(std::memory_order_relaxed) != ThisThread())
    {
        // A script that holds the Lua lock reached the UI (a LuaEvents handler in a UI context,
        // raised by the automation or a gameplay script): it cannot know its caller's locks.
        // Free, the UI lock is taken at once; otherwise the Lua lock is given up while waiting
        // and taken back after, so the UI lock still comes first and no two threads wait on
        // each other. The script is inside a native call then, where the VM may be lent out.
        if (!state.section.TryEnter())
        {
            int held = 0;
            while (LuaSystem::IsHeldByThisThread())
            {
                LuaSystem::Unlock();
                ++held;
            }
            state.section.Enter();
            while (held-- > 0)
                LuaSystem::Lock();
        }
        state.count.fetch_add(1, std::memory_order_relaxed);
        state.owner.store(ThisThread(), std::memory_order_relaxed);
        return;
    }
    state.section.Enter();
    state.count.fetch_add(1, std::memory_order_relaxed);
    state.owner.store(ThisThread(), std::memory_order_relaxed);
}

void ReleaseUILock()
{
    UILockState& state = State();
    if (state.owner.load(std::memory_order_relaxed) != ThisThread())
        return;
    if (state.count.fetch_sub(1, std::memory_order_relaxed) == 1)
        state.owner.store(0, std::memory_order_relaxed);
    state.section.Leave();
}

int32_t GetUILockCount()
{
    return State().count.load(std::memory_order_relaxed);
}

int32_t GetUILockOwner()
{
    return State().owner.load(std::memory_order_relaxed);
}

} // namespace KilnUI
