#pragma once
// A timed scope: when it lasts at least its threshold, one line goes to "Profile.csv";
// each call site writes at most 500 such lines, then one closing line, then stays silent.
#include <atomic>
#include <cstdint>

#include "Platform/Time.h"

namespace Platform {

class ProfileScope {
public:
    static constexpr uint64_t kMaxLines = 500;

    // The counter belongs to the call site and is shared by every thread that runs it.
    ProfileScope(const char* name, double thresholdSeconds, std::atomic<uint64_t>* counter);
    ~ProfileScope();

    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::atomic<uint64_t>* m_pCounter;
    const char* m_pName;
    double m_dThreshold;
    Timer m_Timer;
};

} // namespace Platform

#define PLATFORM_PROFILE_CONCAT2(a, b) a##b
#define PLATFORM_PROFILE_CONCAT(a, b) PLATFORM_PROFILE_CONCAT2(a, b)

// Times the rest of the enclosing block under NAME (a string literal).
#define PLATFORM_PROFILE_SCOPE(NAME, THRESHOLD_SECONDS)                                               \
    static std::atomic<uint64_t> PLATFORM_PROFILE_CONCAT(s_ProfileCounter_, __LINE__){0};             \
    ::Platform::ProfileScope PLATFORM_PROFILE_CONCAT(profileScope_, __LINE__)(                        \
        NAME, THRESHOLD_SECONDS, &PLATFORM_PROFILE_CONCAT(s_ProfileCounter_, __LINE__))
