#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "FilesTestSupport.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"
#include "Platform/Time.h"

using namespace Platform;

namespace
{

class ScopedTz
{
public:
    explicit ScopedTz(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_bHad = old != nullptr;
        if (m_bHad)
            m_Old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTz()
    {
        if (m_bHad)
            ::setenv("TZ", m_Old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_bHad = false;
    std::string m_Old;
};

TEST(Time, DateTimeInAZoneWithoutDatabase)
{
    ScopedTz zone("<+0530>-5:30");
    DateTime t{};
    GetDateTime(t, 0);
    EXPECT_EQ(1970, t.m_iYear);
    EXPECT_EQ(1, t.m_iMonth);
    EXPECT_EQ(1, t.m_iDay);
    EXPECT_EQ(5, t.m_iHour);
    EXPECT_EQ(30, t.m_iMinute);
    EXPECT_EQ(0, t.m_iSecond);

    // Local system time is ahead of UTC by the zone's offset (5:30 = 19,800,000 ms).
    const int64_t utc = GetSystemTimeMs(true, true);
    const int64_t local = GetSystemTimeMs(true, false);
    EXPECT_NEAR(19800000.0, static_cast<double>(local - utc), 1000.0);
}

TEST(Time, SystemTimeMatchesPython)
{
    const std::string folder = FilesTest::MakeTempFolder();
    const int64_t before = GetSystemTimeMs(true, true);
    const std::string python = FilesTest::RunPython(folder, "import time\nprint(int(time.time() * 1000))\n");
    const int64_t after = GetSystemTimeMs(true, true);
    FilesTest::RemoveTree(folder);
    const int64_t oracle = std::stoll(python);
    EXPECT_LE(before - 1000, oracle);
    EXPECT_GE(after + 1000, oracle);
    // GetTime counts whole seconds, so it lies in the seconds bracketing it; the
    // coarse clock behind time() may trail the precise one by a tick.
    const int64_t secondsBefore = GetSystemTimeMs(true, true) / 1000;
    const int64_t seconds = GetTime();
    const int64_t secondsAfter = GetSystemTimeMs(true, true) / 1000;
    EXPECT_LE(secondsBefore - 1, seconds);
    EXPECT_GE(secondsAfter, seconds);
    // The file-time scale and the millisecond scale describe the same instant.
    const int64_t ticks = GetSystemTimeMs(false, true);
    EXPECT_NEAR(static_cast<double>((ticks - 116444736000000000ll) / 10000),
                static_cast<double>(GetSystemTimeMs(true, true)), 1000.0);
}

TEST(Time, FixedStampForTests)
{
    SetFixedTimeForTests(1234567890);
    EXPECT_EQ(1234567890, GetTime());
    // The system time follows the same stamp on both of its scales.
    EXPECT_EQ(1234567890000, GetSystemTimeMs(true, true));
    EXPECT_EQ(1234567890ll * 10000000 + 116444736000000000ll, GetSystemTimeMs(false, true));
    ClearFixedTimeForTests();
    EXPECT_NEAR(static_cast<double>(::time(nullptr)) * 1000.0, static_cast<double>(GetSystemTimeMs(true, true)),
                2000.0);
    EXPECT_NEAR(static_cast<double>(::time(nullptr)), static_cast<double>(GetTime()), 2.0);
}

TEST(Time, CounterValidWithoutAnyTimer)
{
    // The frequency is known from the first reading on, so these are valid before any
    // Timer::Start.
    int64_t last = GetMilliseconds();
    EXPECT_GT(last, 0);
    for (int i = 0; i < 1000; ++i)
    {
        const int64_t now = GetMilliseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_NEAR(GetSeconds() * 1000.0, static_cast<double>(GetMilliseconds()), 50.0);

    Timer timer;
    timer.m_dElapsedSeconds = 5.0;
    const int64_t start = timer.Start();
    EXPECT_EQ(start, timer.m_iStartMilliseconds);
    EXPECT_EQ(0.0, timer.m_dElapsedSeconds);
    EXPECT_GT(timer.m_dStartSeconds, 0.0);
}

// The counter's ticks, through its calibrated frequency, measure the same time as
// CLOCK_MONOTONIC, and the conversions agree with each other.
TEST(Time, CounterMeasuresMonotonicTime)
{
    const int64_t frequency = GetCounterFrequency();
    ASSERT_GT(frequency, 0);
    EXPECT_DOUBLE_EQ(1.0 / static_cast<double>(frequency), GetCounterPeriod());
    EXPECT_EQ(1000, CounterToMilliseconds(frequency));
    EXPECT_DOUBLE_EQ(2.0, CounterToSeconds(2 * frequency));
    if (!IsCounterTsc())
    {
        EXPECT_EQ(1000000000, frequency);
    }

    auto monotonicNs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    const int64_t startNs = monotonicNs();
    const int64_t start = GetCounter();
    timespec pause{0, 40000000};
    ::nanosleep(&pause, nullptr);
    const int64_t end = GetCounter();
    const int64_t endNs = monotonicNs();
    const double counted = CounterToSeconds(end - start);
    const double measured = static_cast<double>(endNs - startNs) * 1e-9;
    // The counter's interval lies inside the clock's; a wrong frequency would be off by far
    // more than the rounding allowed here.
    EXPECT_LE(counted, measured * 1.001 + 1e-6);
    EXPECT_GE(counted, measured * 0.99 - 1e-4);
}

// The frequency is measured once: threads asking for it at the same time all get one value.
TEST(Time, CounterFrequencyIsFixedOnceForAllThreads)
{
    std::vector<int64_t> frequencies(8);
    std::vector<double> periods(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < frequencies.size(); ++i)
        threads.emplace_back([&, i] {
            periods[i] = GetCounterPeriod();
            frequencies[i] = GetCounterFrequency();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        EXPECT_EQ(frequencies[0], frequencies[i]);
        EXPECT_EQ(periods[0], periods[i]);
    }
    EXPECT_EQ(frequencies[0], GetCounterFrequency());
}

// "Profile.csv" stays bound to its first folder for the life of the process, so the
// profiler's file test runs in a fresh one.
void RunSite()
{
    PLATFORM_PROFILE_SCOPE("name", 0.0);
}

void ProfileChild()
{
    const std::string folder = FilesTest::MakeTempFolder();
    SetLogRoot(FilesTest::Wide(folder).c_str());
    for (int i = 0; i < 600; ++i)
        RunSite();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                RunSite();
        });
    for (std::thread& thread : threads)
        thread.join();
    {
        // Far below its threshold: writes nothing.
        PLATFORM_PROFILE_SCOPE("quiet", 1000.0);
    }

    const std::string text = FilesTest::ReadText(folder + "/Profile.csv");
    FilesTest::RemoveTree(folder);
    const char* timing = "^\\[[^]]+\\]\t , name, [0-9]+\\.[0-9]{2} ms\r$";
    const char* closing = "^\\[[^]]+\\]\t , Hitch check name failed too many times\\.  Disabling\r$";
    int timings = 0, closings = 0, others = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (FilesTest::MatchesEre(line, timing))
            ++timings;
        else if (FilesTest::MatchesEre(line, closing))
            ++closings;
        else
            ++others;
        start = end + 1;
    }
    if (timings != 500 || closings != 1 || others != 0)
    {
        std::fprintf(stderr, "timings=%d closings=%d others=%d\n", timings, closings, others);
        std::_Exit(1);
    }
    std::_Exit(0);
}

TEST(ProfileScope, ExactlyFiveHundredLinesThenOneClosingLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ProfileChild(), testing::ExitedWithCode(0), "");
}

TEST(ProfileScope, EqualToThresholdIsLogged)
{
    // A threshold of 0 is met by any duration, including none at all.
    static std::atomic<uint64_t> counter{0};
    EXP_SetLogEventCallback([](const char16_t*, const void*, uint32_t, uint32_t) {});
    {
        ProfileScope scope("equal", 0.0, &counter);
    }
    EXPECT_EQ(1u, counter.load());
    {
        ProfileScope scope("never", 1.0e9, &counter);
    }
    EXPECT_EQ(1u, counter.load());
    EXP_SetLogEventCallback(nullptr);
}

} // namespace
