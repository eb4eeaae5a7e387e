#pragma once
// The four colours of a colour block (inside the block decoders; inline, as the image walk
// builds one per BC1 block). SSE lanes R, G, B, A: each product and sum rounded on its own,
// as the scalar steps would be.
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace Texture
{
namespace ColourBlock
{
constexpr float kInv31 = 1.0f / 31.0f;
constexpr float kInv63 = 1.0f / 63.0f;

inline __m128 Expand565(uint16_t colour)
{
    const __m128i fields = _mm_setr_epi32(colour >> 11, (colour >> 5) & 0x3F, colour & 0x1F, 1);
    return _mm_mul_ps(_mm_cvtepi32_ps(fields), _mm_setr_ps(kInv31, kInv63, kInv31, 1.0f));
}

inline __m128 Mix(__m128 a, float wa, __m128 b, float wb)
{
    const __m128 mixed = _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(wa)), _mm_mul_ps(b, _mm_set1_ps(wb)));
    // Alpha stays exactly 1.
    return _mm_or_ps(_mm_and_ps(mixed, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))),
                     _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
}
} // namespace ColourBlock

// threeColour: BC1's mode for c0 <= c1 (midpoint and transparent black); BC2 and BC3 always
// take four colours.
inline void ColourPalette(float palette[4][4], const uint8_t* block, bool threeColour)
{
    uint16_t c0, c1;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    const __m128 p0 = ColourBlock::Expand565(c0), p1 = ColourBlock::Expand565(c1);
    _mm_storeu_ps(palette[0], p0);
    _mm_storeu_ps(palette[1], p1);
    if (c0 > c1 || !threeColour)
    {
        _mm_storeu_ps(palette[2], ColourBlock::Mix(p0, 2.0f / 3.0f, p1, 1.0f / 3.0f));
        _mm_storeu_ps(palette[3], ColourBlock::Mix(p0, 1.0f / 3.0f, p1, 2.0f / 3.0f));
    }
    else
    {
        _mm_storeu_ps(palette[2], ColourBlock::Mix(p0, 0.5f, p1, 0.5f));
        _mm_storeu_ps(palette[3], _mm_setzero_ps());
    }
}
} // namespace Texture
