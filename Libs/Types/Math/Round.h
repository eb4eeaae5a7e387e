#pragma once
// Rounding to the nearest integer value, halves away from zero: 2.5 gives 3, -2.5 gives -3.

namespace Math
{
// Exact for every float: 0.49999997 gives 0 (adding 0.5 and truncating would give 1), and
// values too large to have a fraction come back unchanged. NaN stays NaN.
inline float Round(float x)
{
    return __builtin_roundf(x);
}
} // namespace Math
