/*
 * Turns calendar fields and date texts into UTC seconds with its own Gregorian arithmetic, using
 * the C library for the local zone. A text passes through parseDateTime, which splits it into
 * numbers, then parseTime, which orders them into a tm, then makeTime, which validates the date
 * and counts seconds. Local readings are shifted by getDstOffset and getUtcOffset, both sampled
 * from the current clock. The one piece of shared mutable state is the last reading of getTime.
 */
#include "Tamber/Framework/TimeUtility.h"

#include <atomic>
#include <climits>

#include "Platform/Time.h"
#include "Tamber/Framework/Logger.h"

namespace tamber::Utility {
namespace {

constinit std::atomic<int64_t> g_previousTime{0};

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// 1900 is a multiple of 4, so the low two bits of the offset decide divisibility by 4. Offset 0
// (1900) is no leap year, offset 100 (2000) is one through the 400 rule.
bool IsLeapYear(int64_t yearSince1900)
{
    const int64_t year = yearSince1900 + 1900;
    return ((yearSince1900 & 3) == 0 && year % 100 != 0) || year % 400 == 0;
}

// Leap years among 1 .. year (Gregorian); the sum stays exact for any int32 year.
int64_t LeapYearsThrough(int64_t year)
{
    return year / 4 - year / 100 + year / 400;
}

// The current local reading and whether daylight saving is in force.
bool LocalNow(std::tm& local)
{
    const time_t now = static_cast<time_t>(Platform::GetTime());
    return localtime_r(&now, &local) != nullptr;
}

} // namespace

int64_t getTime()
{
    // The UTC seconds themselves: a local reading plus offsets would step back in the repeated
    // autumn hour.
    const int64_t now = Platform::GetTime();
    // Stores the new reading even when it is lower, so one step back is logged once and later
    // readings are measured from the new value.
    const int64_t previous = g_previousTime.exchange(now, std::memory_order_relaxed);
    if (now < previous)
        Logger::log(4, "Time error %lld < %lld", static_cast<long long>(now), static_cast<long long>(previous));
    return now;
}

int64_t elapsedTime(int64_t start, int64_t now)
{
    int64_t elapsed = 0;
    if (!__builtin_sub_overflow(now, start, &elapsed) && elapsed >= 0)
        return elapsed;
    // Reached when the clock stepped back or the subtraction overflowed. Start 100 and now 40 give
    // INT64_MAX - 40, so adding the same now to the result cannot overflow.
    return now >= 0 ? INT64_MAX - now : INT64_MAX;
}

int64_t makeTime(std::tm& fields, bool noOffsets)
{
    if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_year < 0 || fields.tm_mday <= 0)
        return -1;
    const bool leap = IsLeapYear(fields.tm_year);
    const int32_t monthLength = kDaysInMonth[fields.tm_mon] + (leap && fields.tm_mon == 1 ? 1 : 0);
    if (fields.tm_mday > monthLength)
        return -1;
    const int32_t dayOfYear =
        kDaysBeforeMonth[fields.tm_mon] + (leap && fields.tm_mon > 1 ? 1 : 0) + fields.tm_mday - 1;
    fields.tm_yday = dayOfYear;

    // Whole years from 1970 up to the one before; years before 1970 count nothing.
    int64_t wholeYearDays = 0;
    if (fields.tm_year > 70) {
        const int64_t lastYear = int64_t{fields.tm_year} + 1900 - 1;
        const int64_t years = lastYear - 1969;
        // For 2024 lastYear is 2023: 54 * 365 + 490 - 477 = 19723 days; the current year's own
        // leap day is left to dayOfYear.
        wholeYearDays = years * 365 + LeapYearsThrough(lastYear) - LeapYearsThrough(1969);
    }
    // 1 January 1970 was a Thursday, day 4 counted from Sunday as 0.
    fields.tm_wday = static_cast<int>((wholeYearDays + dayOfYear + 4) % 7);

    int64_t result = wholeYearDays * 86400 + fields.tm_sec + int64_t{fields.tm_hour} * 3600 +
                     int64_t{fields.tm_min} * 60 + int64_t{dayOfYear} * 86400;
    if (!noOffsets)
        result += getDstOffset() + getUtcOffset();
    return result;
}

int64_t getAgeLimitTime()
{
    std::tm local{};
    if (!LocalNow(local))
        return -1;
    std::tm cutoff{};
    cutoff.tm_year = local.tm_year - 13;
    cutoff.tm_mon = local.tm_mon;
    cutoff.tm_mday = local.tm_mday;
    // Without this makeTime would reject the date: 29 February 2028 leads to 2015, which has no
    // such day.
    if (cutoff.tm_mon == 1 && cutoff.tm_mday == 29 && !IsLeapYear(cutoff.tm_year))
        cutoff.tm_mday = 28;
    return makeTime(cutoff, false);
}

int64_t getDstOffset()
{
    std::tm local{};
    if (!LocalNow(local) || local.tm_isdst <= 0)
        return 0;
    // Reads the same wall clock once as summer and once as winter time; the summer instant comes
    // first, hence the negative difference. Separate copies are needed because mktime rewrites its
    // argument.
    std::tm summer = local;
    std::tm winter = local;
    summer.tm_isdst = 1;
    winter.tm_isdst = 0;
    return static_cast<int64_t>(mktime(&summer)) - static_cast<int64_t>(mktime(&winter));
}

// In a zone one hour east of UTC during summer time tm_gmtoff is 7200, and -7200 + 3600 gives
// -3600.
int64_t getUtcOffset()
{
    std::tm local{};
    if (!LocalNow(local))
        return 0;
    // The offset in force now less its daylight-saving part: the standard zone's.
    return -static_cast<int64_t>(local.tm_gmtoff) - getDstOffset();
}

uint64_t getTickCount()
{
    return static_cast<uint64_t>(Platform::GetMilliseconds());
}

int64_t parseTime(const char* text, bool yearFirst, bool noOffsets)
{
    int32_t values[8] = {};
    const int32_t count = parseDateTime(text, values, true);
    if (count < 3)
        return -1;
    std::tm fields{};
    const int64_t year = yearFirst ? values[0] : values[2];
    fields.tm_mon = (yearFirst ? values[1] : values[0]) - 1;
    fields.tm_mday = yearFirst ? values[2] : values[1];
    if (year < 1900)
        return -1;
    fields.tm_year = static_cast<int>(year - 1900);
    fields.tm_hour = values[3];
    fields.tm_min = values[4];
    fields.tm_sec = values[5];
    const int64_t seconds = makeTime(fields, noOffsets);
    if (seconds < 0)
        return -1;
    // Six values or fewer mean no zone or a plain "Z". A zone ahead of UTC is subtracted: +02:00
    // takes off 7200, while -05:30 arrives as -5 and -30 and so adds 19800.
    const int64_t zone = count > 6 ? int64_t{values[6]} * 3600 + int64_t{values[7]} * 60 : 0;
    return seconds - zone;
}

// The values array must have room for 8 numbers with withZone, otherwise 6, and may be partly
// filled when 0 is returned.
int32_t parseDateTime(const char* text, int32_t* values, bool withZone)
{
    const int32_t capacity = withZone ? 8 : 6;
    for (int32_t i = 0; i < capacity; ++i)
        values[i] = 0;
    if (text == nullptr)
        return 0;

    enum class Phase { Date, Time, Zone };
    Phase phase = Phase::Date;
    int32_t count = 0;
    int64_t number = 0;
    int32_t digits = 0;
    int32_t zoneStart = 0;
    bool zoneNegative = false;
    bool ended = false;

    // Stores the pending number; false when the field does not fit.
    auto store = [&]() {
        if (digits == 0)
            return true;
        if (count >= capacity)
            return false;
        values[count++] = static_cast<int32_t>(number);
        number = 0;
        digits = 0;
        return true;
    };

    for (const char* at = text; *at != '\0' && !ended; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            // Tested after each digit, so number cannot overflow 64 bits however long the run of
            // digits is.
            if (number > INT32_MAX)
                return 0;
            ++digits;
            continue;
        }
        // Every separator follows a number, except the sign or "Z" that opens the zone.
        const bool opensZone = withZone && phase == Phase::Time && (c == 'Z' || c == '+' || c == '-');
        if (digits == 0 && !opensZone)
            return 0;
        if (!store())
            return 0;
        if (opensZone) {
            if (count < 4)
                return 0;
            phase = Phase::Zone;
            // The zone always fills the last two values, after any missing time fields.
            count = 6;
            zoneStart = count;
            zoneNegative = c == '-';
            continue;
        }
        switch (phase) {
        case Phase::Date:
            // Year, month and day at most.
            if ((c == '-' || c == '/' || c == '\\') && count < 3)
                break;
            if ((c == ' ' || c == 'T') && count >= 2) {
                phase = Phase::Time;
                break;
            }
            return 0;
        case Phase::Time:
            // Hour, minute and second at most.
            if ((c == ':' || c == '.') && count < 6)
                break;
            // When no zone is wanted, the text after "Z" or a space is ignored.
            if (!withZone && (c == 'Z' || c == ' ')) {
                ended = true;
                break;
            }
            return 0;
        case Phase::Zone:
            if (c == ':' && count == zoneStart + 1)
                break;
            return 0;
        }
    }
    if (!ended) {
        if (digits == 0 && count == 0)
            return 0;
        // A zone written without its colon ("-0530") holds hours and minutes in one field.
        if (phase == Phase::Zone && count == zoneStart && digits > 2) {
            if (digits > 4 || count + 2 > capacity)
                return 0;
            values[count++] = static_cast<int32_t>(number / 100);
            values[count++] = static_cast<int32_t>(number % 100);
            digits = 0;
        }
        if (!store())
            return 0;
    }
    // Both parts take the sign, so "-00:30" keeps its direction although its hours are 0.
    if (phase == Phase::Zone && zoneNegative)
        for (int32_t i = zoneStart; i < count; ++i)
            values[i] = -values[i];
    // Four values, a date with an hour alone, are refused; an hour followed by a zone passes
    // because opening the zone raises the count to 6.
    return count == 3 || count > 4 ? count : 0;
}

} // namespace tamber::Utility
