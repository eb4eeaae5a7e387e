#pragma once
// Wall-clock time for log stamps and file times, and the monotonic counter for measuring.
#include <cstdint>

namespace Platform {

// Local date and time, year with four digits, month 1-12.
struct DateTime {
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
// Tests only: make GetTime return a fixed stamp (log lines can then be compared exactly).
void SetFixedTimeForTests(int64_t timeStamp);
void ClearFixedTimeForTests();

void GetDateTime(DateTime& record, int64_t timeStamp);

// The system time in 100-ns units since 1601 or, with inMilliseconds, milliseconds since
// 1970; local time unless inUtc.
int64_t GetSystemTimeMs(bool inMilliseconds, bool inUtc);

// Monotonic counter, valid from the first call (the frequency is a constant).
constexpr int64_t kCounterFrequency = 1000000000;
int64_t GetCounter();
double GetSeconds();
int64_t GetMilliseconds();
inline double CounterToSeconds(int64_t counter) { return static_cast<double>(counter) * (1.0 / static_cast<double>(kCounterFrequency)); }
inline int64_t CounterToMilliseconds(int64_t counter) { return counter / (kCounterFrequency / 1000); }

class Timer {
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
