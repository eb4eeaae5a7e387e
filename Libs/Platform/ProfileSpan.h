#pragma once
// The "Profile.csv" line of a timed span, for callers that read the counter themselves
// (several spans from one run of readings); ProfileScope writes through the same function.
#include <atomic>
#include <cstdint>

namespace Platform
{

// Counts and writes the line of a span of elapsedTicks counter ticks when it reached the
// threshold (at most ProfileScope::kMaxLines lines per counter, then one closing line).
// Nothing without a counter or below the threshold.
void ReportProfileSpan(const char* name, int64_t elapsedTicks, double thresholdSeconds, std::atomic<uint64_t>* counter);

} // namespace Platform
