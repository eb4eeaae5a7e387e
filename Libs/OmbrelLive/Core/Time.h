#pragma once
// The clock of the online client core and the text forms of its times.
#include <cstdint>
#include <string>

namespace OmbrelLive::Time
{
// 100-ns units since 1601-01-01, or with msSince1970 milliseconds since 1970-01-01; local time
// unless utc. Follows the project's test clock when a test fixes it.
int64_t Now(bool msSince1970, bool utc);
int64_t NowMs();
int64_t NowSeconds();
// UTC calendar text of a time: kinds 0 and 1 (and above 8) take milliseconds, the rest seconds.
// A time the calendar cannot hold prints with all-zero fields (1/0/1900 00:00:00).
std::string ToText(int64_t value, int kind);
} // namespace OmbrelLive::Time
