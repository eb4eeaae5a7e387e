#include "Platform/Time.h"

#include <atomic>
#include <cstdint>
#include <climits>
#include <ctime>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace Platform
{
namespace
{

constexpr int64_t kNoFixedTime = INT64_MIN;
std::atomic<int64_t> g_FixedTime{kNoFixedTime};

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta100ns = 116444736000000000ll;

} // namespace

int64_t GetTime()
{
    const int64_t fixed = g_FixedTime.load(std::memory_order_relaxed);
    if (fixed != kNoFixedTime)
        return fixed;
    return static_cast<int64_t>(::time(nullptr));
}

void SetFixedTimeForTests(int64_t timeStamp)
{
    g_FixedTime.store(timeStamp, std::memory_order_relaxed);
}

void ClearFixedTimeForTests()
{
    g_FixedTime.store(kNoFixedTime, std::memory_order_relaxed);
}

bool GetFixedTimeForTests(int64_t& timeStamp)
{
    const int64_t fixed = g_FixedTime.load(std::memory_order_relaxed);
    if (fixed == kNoFixedTime)
        return false;
    timeStamp = fixed;
    return true;
}

void GetDateTime(DateTime& record, int64_t timeStamp)
{
    const time_t t = static_cast<time_t>(timeStamp);
    struct tm local
    {
    };
    if (::localtime_r(&t, &local) == nullptr)
    {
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

int64_t GetSystemTimeMs(bool inMilliseconds, bool inUtc)
{
    struct timespec now
    {
    };
    const int64_t fixed = g_FixedTime.load(std::memory_order_relaxed);
    if (fixed != kNoFixedTime)
        now.tv_sec = static_cast<time_t>(fixed); // the test clock fixes the date, whole seconds
    else
        ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t value = (static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100) + kEpochDelta100ns;
    if (!inUtc)
    {
        // The Windows bias is minus the zone's offset east of UTC; subtracting it adds the offset.
        const time_t t = now.tv_sec;
        struct tm local
        {
        };
        if (::localtime_r(&t, &local) != nullptr)
            value += static_cast<int64_t>(local.tm_gmtoff) * 10000000;
    }
    if (inMilliseconds)
        value = (value - kEpochDelta100ns) / 10000;
    return value;
}

namespace Detail
{

constinit std::atomic<int32_t> g_CounterSource{kCounterUnknown};
constinit std::atomic<double> g_CounterPeriod{0.0};

namespace
{

int64_t ReadMonotonicNs()
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The TSC serves only when it runs at a constant rate in every power state (invariant TSC:
// CPUID leaf 0x80000007, EDX bit 8); otherwise its ticks do not measure time.
int32_t DetectSource()
{
#if defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) && eax >= 0x80000007u &&
        __get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) && (edx & (1u << 8)) != 0)
        return kCounterTsc;
#endif
    return kCounterMonotonic;
}

int32_t Source()
{
    int32_t source = g_CounterSource.load(std::memory_order_relaxed);
    if (source == kCounterUnknown)
    {
        // Every thread detects the same answer, so a race only repeats the work.
        source = DetectSource();
        g_CounterSource.store(source, std::memory_order_relaxed);
    }
    return source;
}

#if defined(__x86_64__)
struct CounterPair
{
    int64_t ticks;
    int64_t nanoseconds;
};

// A TSC reading and a CLOCK_MONOTONIC reading taken as close together as the machine allows:
// of a few tries, the one whose bracketing TSC readings lie nearest each other.
CounterPair ReadPair()
{
    CounterPair best{0, 0};
    int64_t bestSpread = INT64_MAX;
    for (int i = 0; i < 8; ++i)
    {
        const int64_t before = static_cast<int64_t>(__builtin_ia32_rdtsc());
        const int64_t ns = ReadMonotonicNs();
        const int64_t after = static_cast<int64_t>(__builtin_ia32_rdtsc());
        if (after - before < bestSpread)
        {
            bestSpread = after - before;
            best = CounterPair{before + (after - before) / 2, ns};
        }
    }
    return best;
}

// Ticks per second over a few milliseconds of CLOCK_MONOTONIC: enough for an error of a
// few parts per million, short enough to go unnoticed at start-up.
int64_t MeasureTscFrequency()
{
    constexpr int64_t kWindowNs = 5000000;
    const CounterPair start = ReadPair();
    while (ReadMonotonicNs() - start.nanoseconds < kWindowNs)
    {
    }
    const CounterPair end = ReadPair();
    const double seconds = static_cast<double>(end.nanoseconds - start.nanoseconds) * 1e-9;
    const double ticks = static_cast<double>(end.ticks - start.ticks);
    const int64_t frequency = seconds > 0.0 ? static_cast<int64_t>(ticks / seconds + 0.5) : 0;
    return frequency > 0 ? frequency : 1000000000;
}
#endif

int64_t MeasureFrequency()
{
#if defined(__x86_64__)
    if (Source() == kCounterTsc)
        return MeasureTscFrequency();
#endif
    return 1000000000;
}

int64_t Frequency()
{
    // Measured once by whichever thread comes first; the others wait for that result.
    static const int64_t s_iFrequency = [] {
        const int64_t frequency = MeasureFrequency();
        g_CounterPeriod.store(1.0 / static_cast<double>(frequency), std::memory_order_relaxed);
        return frequency;
    }();
    return s_iFrequency;
}

} // namespace

int64_t ReadCounterSlow()
{
#if defined(__x86_64__)
    if (Source() == kCounterTsc)
        return static_cast<int64_t>(__builtin_ia32_rdtsc());
#endif
    return ReadMonotonicNs();
}

double CalibrateCounter()
{
    Frequency();
    return g_CounterPeriod.load(std::memory_order_relaxed);
}

} // namespace Detail

int64_t GetCounterFrequency()
{
    return Detail::Frequency();
}

bool IsCounterTsc()
{
    return Detail::Source() == Detail::kCounterTsc;
}

int64_t CounterToMilliseconds(int64_t counter)
{
    const int64_t ticksPerMillisecond = Detail::Frequency() / 1000;
    return counter / (ticksPerMillisecond > 0 ? ticksPerMillisecond : 1);
}

double GetSeconds()
{
    return CounterToSeconds(GetCounter());
}

int64_t GetMilliseconds()
{
    return CounterToMilliseconds(GetCounter());
}

int64_t Timer::Start()
{
    m_dStartSeconds = GetSeconds();
    m_iStartMilliseconds = GetMilliseconds();
    m_iElapsedMilliseconds = 0;
    m_dElapsedSeconds = 0.0;
    return m_iStartMilliseconds;
}

int64_t Timer::StartAt(int64_t counter)
{
    m_dStartSeconds = CounterToSeconds(counter);
    m_iStartMilliseconds = CounterToMilliseconds(counter);
    m_iElapsedMilliseconds = 0;
    m_dElapsedSeconds = 0.0;
    return m_iStartMilliseconds;
}

} // namespace Platform
