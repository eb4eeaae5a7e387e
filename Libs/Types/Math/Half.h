#pragma once
// IEEE 754 binary16 conversions for vertex and texture data. Halves are plain uint16_t.
// Float to half rounds to nearest with ties away from zero, saturates to +-65504 instead of
// making infinity, flushes everything below 2^-14 to signed zero and turns NaN into 0x7C01
// (sign kept).

#include <cstddef>
#include <cstdint>

namespace Math
{
float HalfToFloat(uint16_t h);
uint16_t FloatToHalf(float f);

inline void StoreHalf(uint16_t* out, float f)
{
    *out = FloatToHalf(f);
}

// Two values side by side, as in a half2 vertex element.
inline void FloatToHalf2(uint16_t* out, float a, float b)
{
    out[0] = FloatToHalf(a);
    out[1] = FloatToHalf(b);
}

// Same results as the single forms.
void HalfToFloatArray(float* out, const uint16_t* in, size_t count);
void FloatToHalfArray(uint16_t* out, const float* in, size_t count);
} // namespace Math
