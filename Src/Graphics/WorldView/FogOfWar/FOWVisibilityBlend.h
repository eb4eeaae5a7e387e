#pragma once
// The blend of four hexes for a point whose hex, sector and four states are already known,
// inline for FOWVisibilityGrid::ClassifyPosition: the same weights, sums, noisy edge and
// dominant state as the grid's out-of-line blend, to the bit, with no branch on the states,
// the weights or the noise (which way a point near an edge goes follows no pattern).
#include "Synthesis/HexKernel.h"

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FOWVisibilityDetail
{
// The hexes a point of the unit rhombus of (a, b) can blend, as axial offsets from (a, b),
// and for each corner and sector of the rhombus (slot corner * 6 + sector) which of them its
// four blended hexes are, in the blend's order. A rhombus reads exactly eight hexes.
struct RhombusHexes
{
    int32_t offsets[8][2];
    uint8_t slotHex[24][4];
    int count;
};

// Whether a point of the rhombus can lie in a slot: some set of line tests that holds
// together gives it (2u + v < 1 only below 2, and so for u + 2v).
constexpr bool SlotReached(uint32_t corner, uint32_t sector, const uint8_t (&cells)[32])
{
    for (uint32_t code = 0; code < 32; ++code)
        if (!((code & 1u) && !(code & 2u)) && !((code & 4u) && !(code & 8u)) && (cells[code] & 3u) == corner &&
            (cells[code] >> 2) == sector)
            return true;
    return false;
}

template <typename Cells> constexpr RhombusHexes MakeRhombusHexes(const Cells& rhombusCells)
{
    RhombusHexes table{};
    for (uint32_t corner = 0; corner < 4; ++corner)
        for (uint32_t sector = 0; sector < 6; ++sector)
        {
            const bool reached = SlotReached(corner, sector, rhombusCells.cell);
            for (int i = 0; i < 4; ++i)
            {
                const int32_t* offset = Synthesis::Detail::kHexSectors.row[sector].offsets[i];
                const int32_t dq = static_cast<int32_t>(corner & 1u) - offset[0];
                const int32_t dr = static_cast<int32_t>(corner >> 1) - offset[1];
                int found = -1;
                for (int k = 0; k < table.count; ++k)
                    if (table.offsets[k][0] == dq && table.offsets[k][1] == dr)
                        found = k;
                if (found < 0 && reached && table.count < 8)
                {
                    table.offsets[table.count][0] = dq;
                    table.offsets[table.count][1] = dr;
                    found = table.count;
                }
                if (reached)
                    table.count += found == table.count ? 1 : 0;
                table.slotHex[corner * 6 + sector][i] = static_cast<uint8_t>(found < 0 ? 0 : found);
            }
        }
    return table;
}

// The visible weight's noisy edge per noise texel n: lo = 1 - n / 255 - 0.01 and the span
// hi - lo, as the grid's shaping computes them.
struct ShapeEdges
{
    float lo[256];
    float span[256];
};
constexpr ShapeEdges MakeShapeEdges()
{
    ShapeEdges table{};
    for (uint32_t n = 0; n < 256; ++n)
    {
        const float threshold = 1.0f - float(n) * 0.003921569f;
        const float lo = threshold - 0.01f, hi = threshold + 0.01f;
        table.lo[n] = lo;
        table.span[n] = hi - lo;
    }
    return table;
}
inline constexpr ShapeEdges kShapeEdges = MakeShapeEdges();

#if defined(__SSE2__)
// Per state code (0, 1, 2, or 3 for a state past 2), the lane its weight adds to in the
// sums (hidden, revealed, visible, unused).
alignas(16) inline constexpr uint32_t kStateLanes[4][4] = {
    {~0u, 0, 0, 0}, {0, ~0u, 0, 0}, {0, 0, ~0u, 0}, {0, 0, 0, ~0u}};

// The dominant state of a point (hex coordinates' offset fracQ, fracR from its hex, in that
// hex's sector) whose four blended hexes hold the state codes in `states` (two bits each, the
// blend's order from bit 0), the visible weight shaped by noise texel n.
inline uint8_t BlendKnownHexes(float fracQ, float fracR, uint32_t sector, uint32_t states, uint8_t n)
{
    const __m128 weights = Synthesis::Detail::SectorWeights4(fracQ, fracR, Synthesis::Detail::kHexSectors.row[sector]);
    const auto lane = [](uint32_t code) { return _mm_load_ps(reinterpret_cast<const float*>(kStateLanes[code])); };
    // Each state's sum in its lane, the weights added in the blend's order; the first add of
    // the blend's 0 + w changes nothing (its -0 and +0 compare alike).
    __m128 sums = _mm_and_ps(_mm_shuffle_ps(weights, weights, 0x00), lane(states & 3u));
    sums = _mm_add_ps(sums, _mm_and_ps(_mm_shuffle_ps(weights, weights, 0x55), lane(states >> 2 & 3u)));
    sums = _mm_add_ps(sums, _mm_and_ps(_mm_shuffle_ps(weights, weights, 0xAA), lane(states >> 4 & 3u)));
    sums = _mm_add_ps(sums, _mm_and_ps(_mm_shuffle_ps(weights, weights, 0xFF), lane(states >> 6 & 3u)));
    const float hidden = _mm_cvtss_f32(sums);
    const float revealed = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 0x55));
    const float visible = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 0xAA));
    // The smooth step of the noisy edge; t is 0 at or below lo and 1 at or above lo + span, as
    // the shaping's clamp makes it, and the shaped weight there 0 or the weight itself.
    float t = (visible - kShapeEdges.lo[n]) / kShapeEdges.span[n];
    t = t >= 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const float shaped = visible * (3.0f - 2.0f * t) * t * t;
    // Revealed over hidden: 2 when it is no more than the shaped visible weight, else 1;
    // otherwise 0 when hidden is more than it, else 2.
    const auto overHidden = static_cast<uint32_t>(revealed > hidden);
    const auto visibleOverRevealed = static_cast<uint32_t>(revealed <= shaped);
    const auto hiddenOverVisible = static_cast<uint32_t>(hidden > shaped);
    return static_cast<uint8_t>(overHidden * (1u + visibleOverRevealed) +
                                (overHidden ^ 1u) * (2u - 2u * hiddenOverVisible));
}
#endif
} // namespace FOWVisibilityDetail
