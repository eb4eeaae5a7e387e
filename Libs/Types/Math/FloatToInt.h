#pragma once
// The program's one conversion of a float to an integer. C++ leaves NaN and values outside
// the integer range undefined; these give 0x80000000 for them, as the x86 conversion does.
#include <cstdint>

namespace Math
{
inline constexpr int32_t kTruncateOutOfRange = INT32_MIN;

// Truncates toward zero; NaN and values whose truncation does not fit in 32 bits give
// kTruncateOutOfRange.
inline int32_t TruncateToInt32(double value)
{
    // Both bounds are exact doubles; NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return kTruncateOutOfRange;
}

inline int32_t TruncateToInt32(float value)
{
    return TruncateToInt32(static_cast<double>(value));
}
} // namespace Math
