/*
 * Checks the spin locks first through the value of their lock word on one thread, then with
 * several threads working on plain counters. The exclusive lock's word is 0 when free and 1 when
 * held. The reader-writer lock's word counts the readers inside and is 0x80000000 while a writer
 * holds it.
 */
#include "Platform/SpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

TEST(SpinLock, WordProtocol)
{
    Platform::SpinLock lock;
    EXPECT_TRUE(lock.TryLock());
    EXPECT_EQ(lock.m_word.load(), 1);
    EXPECT_FALSE(lock.TryLock());
    lock.Unlock();
    EXPECT_EQ(lock.m_word.load(), 0);

    Platform::ReaderWriterSpinLock rw;
    EXPECT_TRUE(rw.TryLockShared());
    EXPECT_TRUE(rw.TryLockShared());
    EXPECT_EQ(rw.m_word.load(), 2);
    EXPECT_FALSE(rw.TryLock()); // readers inside
    // Each shared hold needs its own release: the word must fall from 2 to 0 before a writer gets
    // in.
    rw.UnlockShared();
    rw.UnlockShared();
    EXPECT_TRUE(rw.TryLock());
    EXPECT_EQ(static_cast<uint32_t>(rw.m_word.load()), 0x80000000u);
    EXPECT_FALSE(rw.TryLockShared());
    EXPECT_FALSE(rw.TryLock());
    rw.Unlock();
    // One more reader would carry the count into 0x80000000, the value that means a writer, so the
    // attempt has to fail.
    rw.m_word.store(0x7FFFFFFF); // reader count saturated
    EXPECT_FALSE(rw.TryLockShared());
}

// Plain (non-atomic) data guarded by the locks: a broken lock shows up as lost updates here
// and as a data race under ThreadSanitizer.
TEST(SpinLock, ExcludesAcrossThreads)
{
    Platform::SpinLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                // Alternates the two guard types on one lock, so they must exclude each other as
                // well as themselves.
                if (i % 2)
                {
                    Platform::SpinLockGuard guard(lock);
                    ++counter;
                }
                else
                {
                    std::lock_guard<Platform::SpinLock> guard(lock);
                    ++counter;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(ReaderWriterSpinLock, ReadersNeverSeeAHalfWrite)
{
    Platform::ReaderWriterSpinLock lock;
    long first = 0;
    long second = 0;
    // Atomic because readers hold the lock together and may report at the same moment.
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                Platform::WriteSpinLockGuard guard(lock);
                // Both numbers change within one exclusive hold, so a reader that finds them
                // different got in during a write.
                ++first;
                ++second;
            }
        });
    }
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                Platform::ReadSpinLockGuard guard(lock);
                if (first != second)
                    torn.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, 20000);
    // A word of 0 shows that every guard gave back its hold.
    EXPECT_EQ(lock.m_word.load(), 0);
}

} // namespace
