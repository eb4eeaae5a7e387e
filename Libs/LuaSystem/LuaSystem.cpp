/*
 * Guards Lua access with one process-wide recursive mutex, built on first use and shared by the
 * three functions.
 */
#include "LuaSystem/LuaSystem.h"

#include <mutex>

namespace LuaSystem
{
namespace
{
std::recursive_mutex& GlobalLock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

void Lock()
{
    GlobalLock().lock();
}

bool TryLock()
{
    return GlobalLock().try_lock();
}

void Unlock()
{
    GlobalLock().unlock();
}
} // namespace LuaSystem
