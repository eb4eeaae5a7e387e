// Spin words: 32-bit locks for short critical sections that must not sleep.
//   SpinLock:             0 free, 1 held; taken by compare-and-swap 0 -> 1.
//   ReaderWriterSpinLock: 0 free, n > 0 readers, 0x80000000 a writer. Readers enter while
//                         the word is neither negative nor 0x7FFFFFFF; a writer swaps 0 for
//                         0x80000000. Writers get no priority.
#pragma once

#include <atomic>
#include <cstdint>

namespace Platform
{

#if defined(__x86_64__) || defined(__i386__)
inline void CpuPause()
{
    __builtin_ia32_pause();
}
#else
void CpuPause(); // yields the thread
#endif

class SpinLock
{
public:
    constexpr SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    bool TryLock()
    {
        int32_t expected = 0;
        return m_word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void Lock()
    {
        while (!TryLock())
        {
            // Wait on a plain load so the cache line is not bounced by failed swaps.
            while (m_word.load(std::memory_order_relaxed) != 0)
                CpuPause();
        }
    }
    void Unlock() { m_word.store(0, std::memory_order_release); }
    bool IsLocked() const { return m_word.load(std::memory_order_relaxed) != 0; }

    // BasicLockable, for std::lock_guard and std::scoped_lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    std::atomic<int32_t> m_word{0};
};

class ReaderWriterSpinLock
{
public:
    static constexpr int32_t kWriter = INT32_MIN; // 0x80000000
    static constexpr int32_t kMaxReaders = INT32_MAX;

    constexpr ReaderWriterSpinLock() = default;
    ReaderWriterSpinLock(const ReaderWriterSpinLock&) = delete;
    ReaderWriterSpinLock& operator=(const ReaderWriterSpinLock&) = delete;

    bool TryLockShared()
    {
        int32_t value = m_word.load(std::memory_order_relaxed);
        while (value >= 0 && value != kMaxReaders)
        {
            if (m_word.compare_exchange_weak(value, value + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    void LockShared()
    {
        while (!TryLockShared())
            CpuPause();
    }
    void UnlockShared() { m_word.fetch_sub(1, std::memory_order_release); }

    bool TryLock()
    {
        int32_t expected = 0;
        return m_word.compare_exchange_strong(expected, kWriter, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void Lock()
    {
        while (!TryLock())
        {
            while (m_word.load(std::memory_order_relaxed) != 0)
                CpuPause();
        }
    }
    void Unlock() { m_word.store(0, std::memory_order_release); }

    std::atomic<int32_t> m_word{0};
};

static_assert(sizeof(SpinLock) == 4 && sizeof(ReaderWriterSpinLock) == 4, "spin words are 32-bit");

// Scope guards.
class SpinLockGuard
{
public:
    explicit SpinLockGuard(SpinLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~SpinLockGuard() { m_lock.Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLock& m_lock;
};

class ReadSpinLockGuard
{
public:
    explicit ReadSpinLockGuard(ReaderWriterSpinLock& lock) : m_lock(lock) { m_lock.LockShared(); }
    ~ReadSpinLockGuard() { m_lock.UnlockShared(); }
    ReadSpinLockGuard(const ReadSpinLockGuard&) = delete;
    ReadSpinLockGuard& operator=(const ReadSpinLockGuard&) = delete;

private:
    ReaderWriterSpinLock& m_lock;
};

class WriteSpinLockGuard
{
public:
    explicit WriteSpinLockGuard(ReaderWriterSpinLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~WriteSpinLockGuard() { m_lock.Unlock(); }
    WriteSpinLockGuard(const WriteSpinLockGuard&) = delete;
    WriteSpinLockGuard& operator=(const WriteSpinLockGuard&) = delete;

private:
    ReaderWriterSpinLock& m_lock;
};

} // namespace Platform
