#include "Platform/ProfileScope.h"

#include "Platform/Log.h"

namespace Platform {

void ProfileScope::Report(int64_t elapsedTicks) {
    // No tick at all between the two readings: read once more before calling it zero.
    if (elapsedTicks == 0)
        elapsedTicks = GetCounter() - m_iStart;
    const double elapsedSeconds = CounterToSeconds(elapsedTicks);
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
