#pragma once
// The SDK clock and its date arithmetic. Expiry times of tokens, sessions and cache items are
// kept in these UTC seconds; the offsets turn a local clock reading into them.
#include <cstdint>
#include <ctime>

namespace tamber::Utility {

// Seconds since 1970-01-01 UTC. A reading below the previous one logs a fatal "Time error".
int64_t getTime();
// now - start; a clock that went backwards reads as a very long time.
int64_t elapsedTime(int64_t start, int64_t now);
// Seconds of a broken-down time (month 0-11, year since 1900), -1 when invalid; also stores
// its day of the week and of the year. Without noOffsets the fields are a local reading.
int64_t makeTime(std::tm& fields, bool noOffsets);
// A date text ("2016-12-31T23:59:59+02:00", or month first without yearFirst) in seconds,
// -1 when it holds fewer than three numbers or an invalid date.
int64_t parseTime(const char* text, bool yearFirst, bool noOffsets);
// The age gate's default cutoff: the local date 13 years before today (29 February becoming
// 28 February in a common year), at local midnight, in the seconds parseTime gives.
int64_t getAgeLimitTime();
// Seconds to add while daylight saving is in force (-3600 in most zones), else 0.
int64_t getDstOffset();
// Seconds to add to a local standard-time reading to get UTC.
int64_t getUtcOffset();
// Monotonic milliseconds.
uint64_t getTickCount();

// Splits a date text into year, month, day, hour, minute, second and, withZone, the zone's
// hours and minutes (all 0 first). Returns the count read when 3 or more than 4, else 0.
int32_t parseDateTime(const char* text, int32_t* values, bool withZone);

} // namespace tamber::Utility
