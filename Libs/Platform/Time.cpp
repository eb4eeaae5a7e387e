#include "Platform/Time.h"

#include <atomic>
#include <climits>
#include <ctime>

namespace Platform {
namespace {

constexpr int64_t kNoFixedTime = INT64_MIN;
std::atomic<int64_t> g_FixedTime{kNoFixedTime};

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta100ns = 116444736000000000ll;

} // namespace

int64_t GetTime() {
    const int64_t fixed = g_FixedTime.load(std::memory_order_relaxed);
    if (fixed != kNoFixedTime)
        return fixed;
    return static_cast<int64_t>(::time(nullptr));
}

void SetFixedTimeForTests(int64_t timeStamp) { g_FixedTime.store(timeStamp, std::memory_order_relaxed); }

void ClearFixedTimeForTests() { g_FixedTime.store(kNoFixedTime, std::memory_order_relaxed); }

void GetDateTime(DateTime& record, int64_t timeStamp) {
    const time_t t = static_cast<time_t>(timeStamp);
    struct tm local {};
    if (::localtime_r(&t, &local) == nullptr) {
        record = DateTime{};
        return;
    }
    record.m_iYear = local.tm_year + 1900;
    record.m_iMonth = local.tm_mon + 1;
    record.m_iDay = local.tm_mday;
    record.m_iHour = local.tm_hour;
    record.m_iMinute = local.tm_min;
    record.m_iSecond = local.tm_sec;
}

int64_t GetSystemTimeMs(bool inMilliseconds, bool inUtc) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t value = (static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100) + kEpochDelta100ns;
    if (!inUtc) {
        // The Windows bias is minus the zone's offset east of UTC; subtracting it adds the offset.
        const time_t t = now.tv_sec;
        struct tm local {};
        if (::localtime_r(&t, &local) != nullptr)
            value += static_cast<int64_t>(local.tm_gmtoff) * 10000000;
    }
    if (inMilliseconds)
        value = (value - kEpochDelta100ns) / 10000;
    return value;
}

int64_t GetCounter() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kCounterFrequency + now.tv_nsec;
}

double GetSeconds() { return CounterToSeconds(GetCounter()); }

int64_t GetMilliseconds() { return CounterToMilliseconds(GetCounter()); }

int64_t Timer::Start() {
    m_dStartSeconds = GetSeconds();
    m_iStartMilliseconds = GetMilliseconds();
    m_iElapsedMilliseconds = 0;
    m_dElapsedSeconds = 0.0;
    return m_iStartMilliseconds;
}

int64_t Timer::StartAt(int64_t counter) {
    m_dStartSeconds = CounterToSeconds(counter);
    m_iStartMilliseconds = CounterToMilliseconds(counter);
    m_iElapsedMilliseconds = 0;
    m_dElapsedSeconds = 0.0;
    return m_iStartMilliseconds;
}

} // namespace Platform
