#pragma once
// Sampling the hex lattice from synthesis cells: rounding a cube point to its hex, and the
// plane simplex noise the passes perturb with (hashed lattice corners, not a table).

#include <cmath>
#include <cstdint>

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
// both exact below 2^30.
inline float RoundAway(float v)
{
    if (!(std::fabs(v) < 1073741824.0f))
        return 0.0f;
    float t = static_cast<float>(static_cast<int32_t>(v));
    const float rest = v - t;
    if (rest >= 0.5f)
        t += 1.0f;
    else if (rest <= -0.5f)
        t -= 1.0f;
    return std::copysign(t, v);
}

// std::fmin (a NaN loses to a number) without its library call.
inline float MinNumber(float a, float b)
{
    return (a < b || b != b) ? a : b;
}

inline void RoundCube(float x, float y, float z, float& rx, float& ry)
{
    rx = RoundAway(x);
    ry = RoundAway(y);
    const float rz = RoundAway(z);
    const float sum = rx + ry + rz;
    if (sum == 0.0f)
        return;
    float ex, ey, ez;
    if (sum > 0.0f)
        ex = x - rx, ey = y - ry, ez = z - rz;
    else
        ex = rx - x, ey = ry - y, ez = rz - z;
    const float m = MinNumber(ex, MinNumber(ey, ez));
    if (ex == m)
        rx = -(ry + rz);
    else if (ey == m)
        ry = -(rx + rz);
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
