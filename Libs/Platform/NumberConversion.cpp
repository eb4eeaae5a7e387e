#include "Platform/NumberConversion.h"

#include <cmath>
#include <limits>

namespace Platform
{
namespace
{
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;
} // namespace

int64_t ClampToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -kTwo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int32_t ClampToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwo31)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kTwo31)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t WrapToInt32(double value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ClampToInt64(value))));
}

uint32_t WrapToUInt32(double value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(ClampToInt64(value)));
}

float NarrowToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t TruncateToInt32OrMin(double value)
{
    if (!(value > -kTwo31 - 1.0 && value < kTwo32))
        return std::numeric_limits<int32_t>::min();
    const int64_t whole = static_cast<int64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(whole));
}

int32_t TruncateToInt32(double value)
{
    // Both bounds are exact doubles; NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

int64_t ParseInt64(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (!text)
        return 0;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    // Accumulate toward the sign so that INT64_MIN is reachable; saturate on overflow.
    int64_t result = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        if (saturated)
            continue;
        const int digit = *p - '0';
        if (negative)
        {
            if (result < (std::numeric_limits<int64_t>::min() + digit) / 10)
            {
                result = std::numeric_limits<int64_t>::min();
                saturated = true;
                continue;
            }
            result = result * 10 - digit;
        }
        else
        {
            if (result > (std::numeric_limits<int64_t>::max() - digit) / 10)
            {
                result = std::numeric_limits<int64_t>::max();
                saturated = true;
                continue;
            }
            result = result * 10 + digit;
        }
    }
    if (end)
        *end = p;
    return result;
}
} // namespace Platform
