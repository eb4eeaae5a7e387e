#pragma once
// Thomas Wang's 32-bit integer hash, modulo 2^32: the seed mixer of routes, spline clutter and
// other per-item randomness that must come out the same on every machine.
#include <cstdint>

namespace Math
{
constexpr uint32_t Wang32(uint32_t x)
{
    x = (x ^ 61u) ^ (x >> 16);
    x *= 9u;
    x ^= x >> 4;
    x *= 0x27d4eb2du;
    x ^= x >> 15;
    return x;
}
} // namespace Math
