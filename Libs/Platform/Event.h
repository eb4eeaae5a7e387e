#pragma once

#include <cstdint>
#include <pthread.h>

namespace Platform
{

// A Win32-style event. An auto-reset event lets one waiter through per Set and clears
// itself; a manual-reset event stays signalled until Reset. Timed waits use the steady clock.
class Event
{
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    Event(bool manualReset, bool initiallySignalled);
    ~Event();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet();

    // True when the event was signalled, false when the time ran out. 0 ms only tests it.
    bool Wait(uint32_t milliseconds = kInfinite);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_signalled;
    bool m_manual;
};

} // namespace Platform
