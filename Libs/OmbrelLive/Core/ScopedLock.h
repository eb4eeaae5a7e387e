#pragma once
// The core library's locking idiom and its lock-free counter.
#include "Platform/CriticalSection.h"

#include <atomic>
#include <cstdint>

namespace OmbrelLive
{
class ScopedLock
{
public:
    explicit ScopedLock(Platform::CriticalSection* section) : m_section(section)
    {
        if (m_section)
            m_section->Enter();
    }
    virtual ~ScopedLock()
    {
        if (m_section)
            m_section->Leave();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Platform::CriticalSection* m_section;
};

class AtomicCounter
{
public:
    explicit AtomicCounter(uint32_t value = 0) : m_value(value) {}
    // The value before the addition.
    uint32_t Add(uint32_t amount) { return m_value.fetch_add(amount); }
    // The value after the increment.
    uint32_t Increment() { return m_value.fetch_add(1) + 1; }
    uint32_t Get() const { return m_value.load(); }

private:
    std::atomic<uint32_t> m_value;
};

namespace Util
{
inline void DestroyCriticalSection(Platform::CriticalSection* section)
{
    delete section;
}
} // namespace Util
} // namespace OmbrelLive
