#include "LuaSystem/LuaLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool TryFromAnotherThread()
{
    bool taken = false;
    std::thread worker([&taken] {
        taken = LuaSystem::TryLock();
        if (taken)
            LuaSystem::Unlock();
    });
    worker.join();
    return taken;
}

// A worker skips its step while the main thread holds the lock; the holder may take it
// again (a script calling back into native code) and it is free only after the last
// Unlock.
TEST(LuaSystemLockTest, WorkersSkipWhileHeldAndTheHolderMayReenter)
{
    EXPECT_TRUE(TryFromAnotherThread());
    LuaSystem::Lock();
    EXPECT_FALSE(TryFromAnotherThread());
    ASSERT_TRUE(LuaSystem::TryLock());
    LuaSystem::Unlock();
    EXPECT_FALSE(TryFromAnotherThread());
    LuaSystem::Unlock();
    EXPECT_TRUE(TryFromAnotherThread());
}
} // namespace
