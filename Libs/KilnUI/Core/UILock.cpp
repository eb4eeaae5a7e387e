#include "KilnUI/Core/UILock.h"

#include "LuaSystem/LuaLock.h"
#include "Platform/CriticalSection.h"
#include "Platform/Thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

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

int32_t ThisThread()
{
    return static_cast<int32_t>(Platform::GetCurrentThreadId());
}
} // namespace

void GetUILock()
{
    UILockState& state = State();
#ifndef NDEBUG
    if (LuaSystem::IsHeldByThisThread() && state.owner.load(std::memory_order_relaxed) != ThisThread())
    {
        std::fputs("UI lock requested while holding the Lua lock: the UI lock must be taken first\n", stderr);
        std::abort();
    }
#endif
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
