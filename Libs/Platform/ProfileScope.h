#pragma once
// A timed scope: when it lasts at least its threshold, one line goes to "Profile.csv";
// each call site writes at most 500 such lines, then one closing line, then stays silent.
#include <atomic>
#include <cstdint>

#include "Platform/Time.h"

namespace Platform
{

class ProfileScope
{
public:
    static constexpr uint64_t kMaxLines = 500;

    // The counter belongs to the call site and is shared by every thread that runs it.
    // One counter reading at each end and a compare in between: every engine update and
    // render step and every event dispatch runs inside a scope.
    ProfileScope(const char* name, double thresholdSeconds, std::atomic<uint64_t>* counter)
        : m_pCounter(counter), m_pName(name), m_dThreshold(thresholdSeconds), m_iStart(GetCounter())
    {
    }
    ~ProfileScope()
    {
        const int64_t elapsed = GetCounter() - m_iStart;
        if (static_cast<double>(elapsed) * GetCounterPeriod() < m_dThreshold && elapsed != 0)
            return;
        Report(elapsed);
    }

    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    // At or above the threshold: counts the line and writes it.
    void Report(int64_t elapsedTicks);

    std::atomic<uint64_t>* m_pCounter;
    const char* m_pName;
    double m_dThreshold;
    int64_t m_iStart; // counter reading at construction
};

} // namespace Platform

#define PLATFORM_PROFILE_CONCAT2(a, b) a##b
#define PLATFORM_PROFILE_CONCAT(a, b) PLATFORM_PROFILE_CONCAT2(a, b)

// Times the rest of the enclosing block under NAME (a string literal).
#define PLATFORM_PROFILE_SCOPE(NAME, THRESHOLD_SECONDS)                                                                \
    static std::atomic<uint64_t> PLATFORM_PROFILE_CONCAT(s_ProfileCounter_, __LINE__){0};                              \
    ::Platform::ProfileScope PLATFORM_PROFILE_CONCAT(profileScope_, __LINE__)(                                         \
        NAME, THRESHOLD_SECONDS, &PLATFORM_PROFILE_CONCAT(s_ProfileCounter_, __LINE__))
