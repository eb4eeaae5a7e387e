#pragma once
// The four-hex weights of many points at once: for each point, the hex it rounds to and the
// four hexes with their kernel weights, exactly what RoundHex and HexWeights4 give it one at
// a time. Passes weigh four hexes for every cell; a row of cells at once runs eight cells a
// step on processors that have AVX2 (chosen when the program runs) and one by one elsewhere.
#include <cstddef>
#include <cstdint>

namespace Synthesis
{
// Point i's four hexes are (q[k][i], r[k][i]) for k = 0..3, hex 0 the one it rounds to, with
// weights weight[k][i] (HexWeights4's order: each hex's offset already applied).
struct HexWeightsBatch
{
    static constexpr size_t kCapacity = 64;
    int32_t q[4][kCapacity];
    int32_t r[4][kCapacity];
    float weight[4][kCapacity];
};

// Points i < count (at most kCapacity) with cube coordinates (u[i], v[i], -u[i] - v[i]).
void HexWeights4Batch(const float* u, const float* v, size_t count, HexWeightsBatch& out);

// The same one point at a time, on every processor: the definition the batch keeps to.
void HexWeights4BatchScalar(const float* u, const float* v, size_t count, HexWeightsBatch& out);
} // namespace Synthesis
