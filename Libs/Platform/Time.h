#pragma once
// Wall-clock time for log stamps and file times, and the monotonic counter for measuring.
#include <atomic>
#include <cstdint>

namespace Platform
{

// Local date and time, year with four digits, month 1-12.
struct DateTime
{
    int32_t m_iYear;
    int32_t m_iMonth;
    int32_t m_iDay;
    int32_t m_iHour;
    int32_t m_iMinute;
    int32_t m_iSecond;
};
static_assert(sizeof(DateTime) == 24, "date-time record is six int32");

// Seconds since 1970-01-01 UTC. The one source of the date for the whole program.
int64_t GetTime();
// Tests only: make GetTime and GetSystemTimeMs return a fixed stamp (log lines can then be
// compared exactly).
void SetFixedTimeForTests(int64_t timeStamp);
void ClearFixedTimeForTests();
// True (and the stamp) while a test has fixed the time; clocks that measure intervals in
// seconds (the renderer's residency grace periods) follow it then.
bool GetFixedTimeForTests(int64_t& timeStamp);

void GetDateTime(DateTime& record, int64_t timeStamp);

// The system time in 100-ns units since 1601 or, with inMilliseconds, milliseconds since
// 1970; local time unless inUtc. Follows the fixed test stamp while one is set.
int64_t GetSystemTimeMs(bool inMilliseconds, bool inUtc);

// The high-resolution counter. On x86-64 with an invariant time-stamp counter it is the TSC
// itself (one instruction per reading); elsewhere CLOCK_MONOTONIC in nanoseconds. The
// frequency of the TSC is calibrated against CLOCK_MONOTONIC once, at the first conversion,
// and fixed from then on, so every conversion of the run agrees.
namespace Detail
{
enum : int32_t
{
    kCounterUnknown = 0,
    kCounterTsc = 1,
    kCounterMonotonic = 2
};
extern constinit std::atomic<int32_t> g_CounterSource;
extern constinit std::atomic<double> g_CounterPeriod; // seconds per tick; 0 until calibrated
int64_t ReadCounterSlow();
double CalibrateCounter();
} // namespace Detail

inline int64_t GetCounter()
{
#if defined(__x86_64__)
    if (Detail::g_CounterSource.load(std::memory_order_relaxed) == Detail::kCounterTsc)
        return static_cast<int64_t>(__builtin_ia32_rdtsc());
#endif
    return Detail::ReadCounterSlow();
}

// Ticks per second, and its reciprocal; both fixed for the rest of the run once known.
int64_t GetCounterFrequency();
inline double GetCounterPeriod()
{
    const double period = Detail::g_CounterPeriod.load(std::memory_order_relaxed);
    return period != 0.0 ? period : Detail::CalibrateCounter();
}
// True when the counter is the processor's time-stamp counter.
bool IsCounterTsc();

double GetSeconds();
int64_t GetMilliseconds();
inline double CounterToSeconds(int64_t counter)
{
    return static_cast<double>(counter) * GetCounterPeriod();
}
int64_t CounterToMilliseconds(int64_t counter);

class Timer
{
public:
    int64_t Start();
    // Starts from a counter value already read, so a caller that needs both start fields
    // pays for one reading.
    int64_t StartAt(int64_t counter);

    int64_t m_iElapsedMilliseconds = 0;
    int64_t m_iStartMilliseconds = 0;
    double m_dStartSeconds = 0.0;
    double m_dElapsedSeconds = 0.0;
};

} // namespace Platform
