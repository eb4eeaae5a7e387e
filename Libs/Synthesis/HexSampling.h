#pragma once
// Sampling the hex lattice from synthesis cells: rounding a cube point to its hex, and the
// plane simplex noise the passes perturb with (hashed lattice corners, not a table).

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
HexCoord RoundHex(float x, float y, float z);
void RoundHexF(float x, float y, float z, float& q, float& r);

float SimplexNoise2(float x, float y);
} // namespace Synthesis
