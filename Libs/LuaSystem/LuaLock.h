#pragma once
// The one global Lua lock: every native access to the VM holds it. Recursive, so a script
// calling back into native code that locks again does not deadlock. Workers (the collection
// job) only try it and skip their step when it is busy. Lock order: the UI lock is taken
// before this one, never after.
namespace LuaSystem
{
void Lock();
// True when taken without waiting (the caller then calls Unlock).
bool TryLock();
void Unlock();
// True while the calling thread holds the lock.
bool IsHeldByThisThread();

// Holds the lock for a scope.
class ScopedLock
{
public:
    ScopedLock() { Lock(); }
    ~ScopedLock() { Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
};
} // namespace LuaSystem
