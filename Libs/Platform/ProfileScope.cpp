#include "Platform/ProfileScope.h"

#include "Platform/Log.h"

namespace Platform {

ProfileScope::ProfileScope(const char* name, double thresholdSeconds, std::atomic<uint64_t>* counter)
    : m_pCounter(counter), m_pName(name), m_dThreshold(thresholdSeconds) {
    // One counter reading at each end: every engine update and render step runs inside a
    // scope, so the cost below the threshold matters.
    m_Timer.StartAt(GetCounter());
}

ProfileScope::~ProfileScope() {
    const int64_t now = GetCounter();
    double elapsedSeconds = CounterToSeconds(now) - m_Timer.m_dStartSeconds;
    m_Timer.m_iElapsedMilliseconds = CounterToMilliseconds(now) - m_Timer.m_iStartMilliseconds;
    if (elapsedSeconds == 0.0)
        elapsedSeconds = GetSeconds() - m_Timer.m_dStartSeconds;
    m_Timer.m_dElapsedSeconds = elapsedSeconds;

    if (elapsedSeconds < m_dThreshold || m_pCounter == nullptr)
        return;

    // Atomic so that exactly kMaxLines lines and one closing line appear however many
    // threads time the same site.
    const uint64_t line = m_pCounter->fetch_add(1, std::memory_order_relaxed) + 1;
    if (line > kMaxLines)
        return;
    const char* name = m_pName != nullptr ? m_pName : "";
    LogLinePrintf(u"Profile.csv", " , %s, %.2f ms\r\n", name, elapsedSeconds * 1000.0);
    if (line == kMaxLines)
        LogLinePrintf(u"Profile.csv", " , Hitch check %s failed too many times.  Disabling\r\n", name);
}

} // namespace Platform
