// The fractal fill of noise images (the fog of war's noise texture).
#include "Texture/Texture.h"

#include "Platform/Memory.h"
#include "Platform/NumberConversion.h"
#include "Types/Math/Half.h"
#include "Types/Math/Noise.h"

#include <algorithm>
#include <cstring>

namespace Texture
{
namespace
{
// Fills face 0 of level 0 with several octaves of noise, stored as floats, halves or bytes. The
// level is zeroed first, within its bounds, and any other format stops there. Every texel centre
// is scaled into noise space, the octaves are summed with falling weight, and the sum is shifted
// and clamped to [0, 1] before it is stored. Init has to have set sizes and memory beforehand.
constexpr uint32_t kFormatR32F = 41;
constexpr uint32_t kFormatR16F = 54;
constexpr uint32_t kFormatR8 = 61;
} // namespace

void ImageDesc::FillNoise(uint32_t octaves, float scale)
{
    if (mipCount == 0 || !mips[0].data[0])
        return;
    const uint32_t width = mips[0].width, height = mips[0].height, depth = mips[0].depth;
    const uint32_t pixelBytes = format == kFormatR32F ? 4 : format == kFormatR16F ? 2 : 1;
    // In 64 bits, and never past the level: block formats hold fewer bytes than texels.
    uint64_t rowSize = 0, sliceSize = 0;
    GetRowPitch(format, width, height, rowSize, sliceSize);
    const uint64_t texelBytes = uint64_t(pixelBytes) * width * height * depth;
    // The smaller size wins. An 8 x 8 level of format 71 has 64 texels but only 32 bytes, so 32
    // are cleared.
    Platform::MemZero(mips[0].data[0], size_t(std::min(texelBytes, sliceSize * depth)));
    if (format != kFormatR32F && format != kFormatR16F && format != kFormatR8)
        return;

    // The image spans scale units of noise space on each axis, whatever its size: with scale 4 and
    // width 8, px runs from 0.25 to 3.75.
    const float sx = scale / float(width), sy = scale / float(height), sz = scale / float(depth);
    uint8_t* out = mips[0].data[0];
    for (uint32_t z = 0; z < depth; ++z)
    {
        const float pz = (float(z) + 0.5f) * sz;
        for (uint32_t y = 0; y < height; ++y)
        {
            const float py = (float(y) + 0.5f) * sy;
            for (uint32_t x = 0; x < width; ++x, out += pixelBytes)
            {
                const float px = (float(x) + 0.5f) * sx;
                float sum = 0.0f, frequency = 1.0f;
                for (uint32_t octave = 0; octave < octaves; ++octave)
                {
                    const float n = Math::ImprovedNoise3(px * frequency, py * frequency, pz * frequency);
                    // Weights fall as frequency rises: 0.5 for the first octave, about 0.249 for
                    // the second.
                    sum = sum + (n * 0.5f) / frequency;
                    // Slightly off 2, so the lattice points of successive octaves do not all
                    // coincide.
                    frequency = frequency * 2.01f;
                }
                // Noise is signed, so this moves its zero to mid-grey. With no octaves every texel
                // becomes 0.5, which the byte format truncates to 127.
                float v = sum + 0.5f;
                v = v >= 0.0f ? std::min(v, 1.0f) : 0.0f; // NaN fails the comparison
                if (format == kFormatR32F)
                    std::memcpy(out, &v, 4);
                else if (format == kFormatR16F)
                {
                    const uint16_t half = Math::FloatToHalf(v);
                    std::memcpy(out, &half, 2);
                }
                else
                    *out = uint8_t(Platform::TruncateFloatToInt32(v * 255.0f));
            }
        }
    }
}
} // namespace Texture
