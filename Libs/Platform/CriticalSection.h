#pragma once

#include <pthread.h>

namespace Platform
{

// Re-entrant lock: the owning thread may enter again (the file watcher and the GC lock
// rely on that), and must leave as many times as it entered.
class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();
    bool TryEnter();

private:
    pthread_mutex_t m_mutex;
};

// Holds a critical section for the lifetime of a scope.
class ScopedCriticalSection
{
public:
    explicit ScopedCriticalSection(CriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~ScopedCriticalSection() { m_section.Leave(); }

    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    CriticalSection& m_section;
};

} // namespace Platform
