#pragma once
// The one place where script numbers and number text become integers. Every conversion has
// a defined result for NaN, infinities and values out of range (a plain cast of such a
// double is undefined behaviour).
#include <cstdint>
#include <xmmintrin.h>

namespace Platform
{
// NaN gives 0, values beyond the range give the nearest limit, others are truncated
// toward zero.
int64_t ClampToInt64(double value);
// NaN gives 0, values beyond the int32 range give the nearest limit, others are truncated
// toward zero. For world positions turned into grid columns and rows.
int32_t ClampToInt32(double value);
// ClampToInt64, then the low 32 bits.
int32_t WrapToInt32(double value);
uint32_t WrapToUInt32(double value);
// Beyond the float range gives +-infinity; NaN stays NaN.
float NarrowToFloat(double value);
// For event-argument readers: NaN and values outside 32 bits read as -2^31, except that
// values from 2^31 to 2^32 - 1 keep their 32-bit pattern (hashes arrive that way).
int32_t TruncateToInt32OrMin(double value);
// Truncation toward zero as the x86 conversion does it: NaN and values whose truncation does
// not fit in 32 bits give -2^31 (no exception for hash patterns).
int32_t TruncateToInt32(double value);
// Pixel conversions, inline for the per-channel loops: to nearest with ties to even (the
// default rounding mode) and toward zero, in 32 or 64 bits; NaN, infinities and results
// outside the range give the most negative value, as the SSE conversions do on their own.
inline int32_t RoundToInt32(float value)
{
    return _mm_cvtss_si32(_mm_set_ss(value));
}
inline int32_t TruncateFloatToInt32(float value)
{
    return _mm_cvttss_si32(_mm_set_ss(value));
}
inline int64_t TruncateToInt64(float value)
{
    return _mm_cvttss_si64(_mm_set_ss(value));
}
// floor(value) limited to [low, high] (low <= high); NaN gives low. Inline: grid lookups run
// it per sample. The limits are applied in float before the cast, so the cast is always in
// range; values inside take no branch but the rare one at the top.
inline int32_t FloorToInt32Clamped(float value, int32_t low, int32_t high)
{
    const float lowF = static_cast<float>(low);
    const float highF = static_cast<float>(high);
    const float v = value > lowF ? value : lowF;
    if (v >= highF)
        return high;
    const int32_t truncated = static_cast<int32_t>(v);
    const int32_t floored = truncated - (static_cast<float>(truncated) > v ? 1 : 0);
    return floored < low ? low : floored;
}
// floor(value) for the non-negative range: NaN and negative values give 0, values from 2^31
// on give the largest float below 2^31. No branch: for lookups whose coordinates are clamped
// already.
inline int32_t FloorNonNegativeToInt32(float value)
{
    const float low = value > 0.0f ? value : 0.0f;
    const float v = low < 2147483520.0f ? low : 2147483520.0f;
    return static_cast<int32_t>(v);
}
// Decimal text in the C locale: optional sign, then digits; clamped like ClampToInt64.
// *end (when given) points after the last digit used, or at text when there is none
// (the result is then 0).
int64_t ParseInt64(const char* text, const char** end);
} // namespace Platform
