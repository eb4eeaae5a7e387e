#pragma once
// The one place where script numbers and number text become integers. Every conversion has
// a defined result for NaN, infinities and values out of range (a plain cast of such a
// double is undefined behaviour).
#include <cstdint>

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
// Decimal text in the C locale: optional sign, then digits; clamped like ClampToInt64.
// *end (when given) points after the last digit used, or at text when there is none
// (the result is then 0).
int64_t ParseInt64(const char* text, const char** end);
} // namespace Platform
