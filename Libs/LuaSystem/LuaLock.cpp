#include "LuaSystem/LuaLock.h"

#include "Platform/CriticalSection.h"

#include <new>

namespace LuaSystem
{
namespace
{
// Built on first use and never destroyed: handles owned by static objects may still lock
// while the program exits.
Platform::CriticalSection& GlobalLock()
{
    alignas(Platform::CriticalSection) static unsigned char s_storage[sizeof(Platform::CriticalSection)];
    static Platform::CriticalSection* s_lock = new (s_storage) Platform::CriticalSection();
    return *s_lock;
}

// How often this thread holds the lock (it is recursive).
thread_local int t_depth = 0;
} // namespace

void Lock()
{
    GlobalLock().Enter();
    ++t_depth;
}

bool TryLock()
{
    if (!GlobalLock().TryEnter())
        return false;
    ++t_depth;
    return true;
}

void Unlock()
{
    if (t_depth > 0)
        --t_depth;
    GlobalLock().Leave();
}

bool IsHeldByThisThread()
{
    return t_depth > 0;
}
} // namespace LuaSystem
