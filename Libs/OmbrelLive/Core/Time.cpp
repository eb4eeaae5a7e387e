#include "OmbrelLive/Core/Time.h"

#include "OmbrelLive/Core/Util.h"
#include "Platform/Time.h"

#include <ctime>

namespace OmbrelLive::Time
{
namespace
{
constexpr int64_t kEpochDelta100ns = 116444736000000000ll;
constexpr int64_t kUnitsPerSecond = 10000000;

// The project's clock, which the fixed test stamp also fixes.
int64_t SystemTimeUtc100ns()
{
    return Platform::GetSystemTimeMs(false, true);
}

int64_t LocalOffset100ns(int64_t utc100ns)
{
    const time_t seconds = time_t((utc100ns - kEpochDelta100ns) / kUnitsPerSecond);
    struct tm local
    {
    };
    if (::localtime_r(&seconds, &local) == nullptr)
        return 0;
    return int64_t(local.tm_gmtoff) * kUnitsPerSecond;
}

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}
} // namespace

int64_t Now(bool msSince1970, bool utc)
{
    int64_t value = SystemTimeUtc100ns();
    if (!utc)
        value += LocalOffset100ns(value);
    return msSince1970 ? (value - kEpochDelta100ns) / 10000 : value;
}

int64_t NowMs()
{
    return Now(true, true);
}

int64_t NowSeconds()
{
    return NowMs() / 1000;
}

std::string ToText(int64_t value, int kind)
{
    if (kind < 0 || kind > 8)
        kind = 0;
    const bool inMs = kind <= 1;
    const int64_t seconds = inMs ? FloorDiv(value, 1000) : value;
    int ms = inMs ? int(value - seconds * 1000) : 0;
    struct tm calendar
    {
    };
    const time_t t = time_t(seconds);
    if (::gmtime_r(&t, &calendar) == nullptr)
    {
        calendar = tm{};
        ms = 0;
    }
    const int year = calendar.tm_year + 1900;
    const int month = calendar.tm_mon + 1;
    const int day = calendar.tm_mday;
    const int hour = calendar.tm_hour;
    const int minute = calendar.tm_min;
    const int second = calendar.tm_sec;
    switch (kind)
    {
    case 1:
        return Util::FormatString("%02d%02d%02d-%02d%02d%02d%03d", month, day, year, hour, minute, second, ms);
    case 2:
        return Util::FormatString("%d/%d/%d %02d:%02d:%02d", month, day, year, hour, minute, second);
    case 3:
        return Util::FormatString("%02d%02d%02d-%02d%02d%02d", month, day, year, hour, minute, second);
    case 4:
        return Util::FormatString("%04d%02d%02dT%02d%02d%02dZ", year, month, day, hour, minute, second);
    case 5:
        return Util::FormatString("%04d%02d%02d", year, month, day);
    case 6:
        return Util::FormatString("%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    case 7:
        return Util::FormatString("%04d-%02d-%02d", year, month, day);
    case 8:
        return Util::FormatString("%02d/%02d/%04d", month, day, year);
    default:
        return Util::FormatString("%d/%d/%d %02d:%02d:%02d.%03d", month, day, year, hour, minute, second, ms);
    }
}
} // namespace OmbrelLive::Time
