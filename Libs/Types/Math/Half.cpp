#include "Types/Math/Half.h"

#include <bit>

namespace Math
{
float HalfToFloat(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    const uint32_t mantissa = h & 0x3FFu;
    // Infinity, or a NaN keeping the half's mantissa in its lowest bits.
    if (exponent == 0x1F)
        return std::bit_cast<float>(sign | 0x7F800000u | mantissa);
    if (exponent != 0)
        return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
    // Zero or subnormal: mantissa * 2^-24 is exact in float.
    const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;
    return sign ? -magnitude : magnitude;
}

uint16_t FloatToHalf(float f)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;

    if (exponent == 0xFF)
        return static_cast<uint16_t>(sign | (mantissa ? 0x7C01u : 0x7C00u));
    if (exponent >= 143)
        return static_cast<uint16_t>(sign | 0x7BFFu);
    if (exponent < 113)
        return sign;

    // Exponent and top 10 mantissa bits, plus the next bit: nearest, ties away from zero.
    uint32_t h = ((exponent - 112u) << 10) | (mantissa >> 13);
    h += (mantissa >> 12) & 1u;
    if (h >= 0x7C00u)
        h = 0x7BFFu;
    return static_cast<uint16_t>(sign | h);
}

void HalfToFloatArray(float* out, const uint16_t* in, size_t count)
{
    // The same values as HalfToFloat, bit for bit, without branches so the loop vectorises:
    // the half's exponent and mantissa moved into float position and scaled by 2^112 give
    // every normal and subnormal half exactly; infinities and NaNs are put together apart.
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t h = in[i];
        const uint32_t magnitude = h & 0x7FFFu;
        const uint32_t finite = std::bit_cast<uint32_t>(std::bit_cast<float>(magnitude << 13) * 0x1p112f);
        const uint32_t special = magnitude >= 0x7C00u ? 0xFFFFFFFFu : 0u;
        const uint32_t bits = (finite & ~special) | ((0x7F800000u | (h & 0x3FFu)) & special);
        out[i] = std::bit_cast<float>(bits | (h & 0x8000u) << 16);
    }
}

void FloatToHalfArray(uint16_t* out, const float* in, size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        out[i] = FloatToHalf(in[i]);
        out[i + 1] = FloatToHalf(in[i + 1]);
        out[i + 2] = FloatToHalf(in[i + 2]);
        out[i + 3] = FloatToHalf(in[i + 3]);
    }
    for (; i < count; ++i)
        out[i] = FloatToHalf(in[i]);
}
} // namespace Math
