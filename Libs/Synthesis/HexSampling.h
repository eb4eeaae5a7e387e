#pragma once
// Sampling the hex lattice from synthesis cells: rounding a cube point to its hex, and the
// plane simplex noise the passes perturb with (hashed lattice corners, not a table).

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Synthesis
{
struct HexCoord
{
    int32_t q;
    int32_t r;
    bool operator==(const HexCoord&) const = default;
};

// The hex holding a cube point: each component rounded half away from zero, then the one
// rounded furthest toward the excess corrected (ties to x, then y). Components that are not
// numbers or beyond 2^30 round to 0 rather than reaching an integer conversion.
// Inline: terrain passes round a point for every cell.
inline HexCoord RoundHex(float x, float y, float z);
inline void RoundHexF(float x, float y, float z, float& q, float& r);

float SimplexNoise2(float x, float y);

namespace Detail
{
// Half away from zero; values with no sensible hex clamp to the origin's row. Exactly
// std::round for the rest, without its library call: truncation and the remainder v - t are
// both exact below 2^30. Written without branches: the passes round every cell, and which
// way a cell rounds follows no pattern a predictor could learn.
inline float RoundAway(float v)
{
    const float value = std::fabs(v) < 1073741824.0f ? v : 0.0f;
    const float t = static_cast<float>(static_cast<int32_t>(value));
    const float rest = value - t;
    // At most one of the two holds: t, t + 1 or t - 1 exactly.
    const float step = static_cast<float>(static_cast<int32_t>(rest >= 0.5f) - static_cast<int32_t>(rest <= -0.5f));
    return std::copysign(t + step, value);
}

// std::fmin (a NaN loses to a number) without its library call.
inline float MinNumber(float a, float b)
{
    return (a < b || b != b) ? a : b;
}

// `yes` where the condition holds, `no` elsewhere, by bits.
inline float Choose(bool condition, float yes, float no)
{
    uint32_t a, b;
    std::memcpy(&a, &yes, sizeof a);
    std::memcpy(&b, &no, sizeof b);
    const uint32_t mask = 0u - static_cast<uint32_t>(condition);
    const uint32_t bits = (a & mask) | (b & ~mask);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

inline void RoundCube(float x, float y, float z, float& rx, float& ry)
{
    const float qx = RoundAway(x), qy = RoundAway(y), qz = RoundAway(z);
    const float sum = qx + qy + qz;
    // The errors toward the excess: negating a difference is exact, so (x - qx) * -1 is
    // qx - x to the bit.
    const float toward = Choose(sum > 0.0f, 1.0f, -1.0f);
    const float ex = (x - qx) * toward, ey = (y - qy) * toward, ez = (z - qz) * toward;
    const float m = MinNumber(ex, MinNumber(ey, ez));
    // A sum of 0 keeps all three; otherwise the component rounded furthest is corrected
    // (ties to x, then y).
    const bool fix = sum != 0.0f;
    const bool fixX = fix && ex == m;
    const bool fixY = fix && !fixX && ey == m;
    rx = Choose(fixX, -(qy + qz), qx);
    ry = Choose(fixY, -(qx + qz), qy);
}
} // namespace Detail

inline HexCoord RoundHex(float x, float y, float z)
{
    float rx, ry;
    Detail::RoundCube(x, y, z, rx, ry);
    return HexCoord{static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
}

inline void RoundHexF(float x, float y, float z, float& q, float& r)
{
    Detail::RoundCube(x, y, z, q, r);
}
} // namespace Synthesis
