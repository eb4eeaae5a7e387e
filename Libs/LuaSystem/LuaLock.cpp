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
} // namespace

void Lock()
{
    GlobalLock().Enter();
}

bool TryLock()
{
    return GlobalLock().TryEnter();
}

void Unlock()
{
    GlobalLock().Leave();
}
} // namespace LuaSystem
