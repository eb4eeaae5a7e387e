#include "Platform/ProfileScope.h"

#include "Platform/Log.h"
#include "Platform/ProfileSpan.h"

namespace Platform
{

void ReportProfileSpan(const char* name, int64_t elapsedTicks, double thresholdSeconds, std::atomic<uint64_t>* counter)
{
    const double elapsedSeconds = CounterToSeconds(elapsedTicks);
    if (elapsedSeconds < thresholdSeconds || counter == nullptr)
        return;

    // Atomic so that exactly kMaxLines lines and one closing line appear however many
    // threads time the same site.
    const uint64_t line = counter->fetch_add(1, std::memory_order_relaxed) + 1;
    if (line > ProfileScope::kMaxLines)
        return;
    if (name == nullptr)
        name = "";
    LogLinePrintf(u"Profile.csv", " , %s, %.2f ms\r\n", name, elapsedSeconds * 1000.0);
    if (line == ProfileScope::kMaxLines)
        LogLinePrintf(u"Profile.csv", " , Hitch check %s failed too many times.  Disabling\r\n", name);
}

void ProfileScope::Report(int64_t elapsedTicks)
{
    // No tick at all between the two readings: read once more before calling it zero.
    if (elapsedTicks == 0)
        elapsedTicks = GetCounter() - m_iStart;
    ReportProfileSpan(m_pName, elapsedTicks, m_dThreshold, m_pCounter);
}

} // namespace Platform
