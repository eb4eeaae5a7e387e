#pragma once
// The one recursive UI lock with its count and owner. It is taken before the Lua lock,
// never after; debug builds stop a thread that holds the Lua lock and asks for the UI lock
// it does not already own, so an inverted order shows in tests and not as a rare deadlock.
#include <cstdint>

namespace KilnUI
{

void GetUILock();
// Only the owner releases; a call from any other thread does nothing.
void ReleaseUILock();
int32_t GetUILockCount();
int32_t GetUILockOwner(); // 0 when free

// Holds the UI lock for a scope.
class ScopedUILock
{
public:
    ScopedUILock() { GetUILock(); }
    ~ScopedUILock() { ReleaseUILock(); }
    ScopedUILock(const ScopedUILock&) = delete;
    ScopedUILock& operator=(const ScopedUILock&) = delete;
};

} // namespace KilnUI
