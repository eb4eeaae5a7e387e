#pragma once
// The SDK's one lock type: recursive for the owning thread. It is constant-initialised, so a
// lock in static storage works before any initialiser has run; only a wrapper destroyed on
// purpose refuses to lock (and says so) until init runs again.
#include <pthread.h>

namespace tamber {

class CriticalSection {
public:
    constexpr CriticalSection() = default;
    ~CriticalSection() { destroy(); }

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    bool init();
    bool lock();
    bool tryLock();
    bool unlock();
    // The initialised flag's previous value (1 or 0).
    int destroy();
    bool release()
    {
        destroy();
        return true;
    }
    bool isInitialised() const { return m_initialised; }

private:
    pthread_mutex_t m_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    bool m_initialised = true;
};

// Holds a lock for a scope.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : m_section(section) { m_section.lock(); }
    ~ScopedLock() { m_section.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_section;
};

} // namespace tamber
