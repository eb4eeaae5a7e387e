// Images the renderer and the screenshot writer build at run time: the null texture's
// checkerboard, the ambient-occlusion direction texture and volume fills such as the identity
// colour cube.
#include "Texture/Texture.h"

#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/NumberConversion.h"
#include "Types/Math/TinyMT.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Texture
{
namespace
{
// Builds small images at run time: a checkerboard and a direction texture inside a caller's memory
// buffer, and a volume filled through a colour callback such as IdentityColor. The two buffer
// images reserve space, take a pointer at the old used size, run Init over it and then write
// texels. FillVolume instead needs a description that Init has already prepared with memory. The
// memory stays with the buffer, so a description is usable only as long as that storage stays in
// place.
constexpr uint32_t kFormatRGBA32F = 2;
constexpr uint32_t kFormatRGB10A2 = 24;
constexpr uint32_t kFormatRGBA8 = 28;
constexpr uint32_t kFormatBGRA8 = 1001;

// The published TinyMT32 warm-up: the direction texture must match the published generator.
constexpr uint32_t kPublishedPreLoops = 8;

// One sample in cylindrical form: an angle around the z axis in radians and the z component
// itself.
struct Direction
{
    float angle;
    float height;
};

// A unit component in [-1, 1] as a 10-bit unsigned field.
uint32_t Encode10(float value)
{
    // Maps -1 to 0, 0 to 511 and 1 to 1023. The mask keeps a value outside the range from spilling
    // into the neighbouring fields of the packed texel.
    return uint32_t(Platform::TruncateFloatToInt32((value + 1.0f) * 511.5f)) & 0x3FFu;
}

uint8_t ToByte(float value)
{
    // 1.0 gives 255, but 2.0 gives 510, whose low byte is 254, so callbacks should stay within 0
    // to 1.
    return uint8_t(Platform::RoundToInt32(value * 255.0f)); // low byte: no clamping
}
} // namespace

void IdentityColor(float* color, const float* coord, const float*, void*)
{
    color[0] = coord[0];
    color[1] = coord[1];
    color[2] = coord[2];
    color[3] = 1.0f;
}

bool ImageDesc::CreateCheckerboard(Platform::MemoryBuffer& buffer, uint32_t boardFormat)
{
    if (boardFormat != kFormatRGBA8 && boardFormat != kFormatBGRA8)
        return false;
    constexpr uint32_t kSide = 8;
    const uint64_t start = buffer.Size();
    const uint64_t bytes = GetSurfaceSize(boardFormat, kSide, kSide, 1, 1);
    if (!buffer.Reserve(start + bytes))
        return false;
    // Valid only after Reserve, which may have moved the storage.
    uint8_t* texels = buffer.Data() + start;
    Init(texels, kImage2D, boardFormat, kSide, kSide, 1, 1);
    const uint32_t red = boardFormat == kFormatRGBA8 ? 0xFF0000FFu : 0xFFFF0000u;
    for (uint32_t i = 0; i < kSide; ++i)
    {
        for (uint32_t j = 0; j < kSide; ++j)
        {
            const uint32_t texel = (i & 1u) == (j & 1u) ? red : 0xFFFFFFFFu;
            std::memcpy(texels + (i * kSide + j) * 4, &texel, 4);
        }
    }
    // Raised last, so a failed Reserve leaves the used size as it was.
    buffer.SetSize(start + bytes);
    return true;
}

bool ImageDesc::CreateRandomNormals(Platform::MemoryBuffer& buffer, uint32_t normalsFormat)
{
    if (normalsFormat != kFormatRGB10A2)
        return false;
    constexpr uint32_t kSide = 5, kCount = kSide * kSide;
    const uint64_t start = buffer.Size();
    if (!buffer.Reserve(start + GetSurfaceSize(normalsFormat, kSide, kSide, 1, 1)))
        return false;
    auto* samples = static_cast<Direction*>(
        Platform::AllocateDebug(kCount * sizeof(Direction), "RandomNormals", 0, 0, __FILE__, __LINE__));
    // Leaves before Init, so a failed allocation does not disturb the description.
    if (!samples)
        return false;
    uint8_t* texels = buffer.Data() + start;
    Init(texels, kImage2D, normalsFormat, kSide, kSide, 1, 1);

    Math::TinyMT random;
    // A fixed seed makes the sequence repeatable. The result also depends on the order of the
    // draws: angle then height for each sample, and the shuffle after all samples. Reordering them
    // changes the texture.
    random.Seed(0, kPublishedPreLoops);
    // One sample in the middle half of every (angle, height) stratum.
    constexpr float kPi = 3.1415927f, kTwoPi = 6.2831855f;
    const float n = float(kSide), m = float(kSide);
    uint32_t count = 0;
    for (uint32_t i = 0; i < kSide; ++i)
    {
        for (uint32_t j = 0; j < kSide; ++j)
        {
            Direction& sample = samples[count++];
            float u = random.NextFloat();
            // The centre of stratum i plus at most a quarter of its width either way. For i = 0
            // the stratum runs from 0 to 2 pi / 5 and the sample falls between pi / 10 and 3 pi /
            // 10.
            sample.angle = float(i) / n * kTwoPi + kPi / n + (2.0f * u - 1.0f) * (kPi / n) * 0.5f;
            u = random.NextFloat();
            // For j = 0 this lies between 0.05 and 0.15, for j = 4 between 0.85 and 0.95. It stays
            // below 1, which keeps the square root further down real.
            sample.height = float(j) / m + 0.5f / m + (2.0f * u - 1.0f) * (0.5f / m) * 0.5f;
        }
    }
    // A Fisher-Yates shuffle from the end; the modulus k + 1 lets an element stay where it is.
    // Without it, neighbouring texels would hold directions in order of angle and height.
    for (uint32_t k = kCount - 1; k > 0; --k)
        std::swap(samples[k], samples[random.NextUInt() % (k + 1)]);

    for (uint32_t t = 0; t < kCount; ++t)
    {
        // The radius of the unit sphere at this height, so that x, y and z together have length 1.
        const float s = std::sqrt(1.0f - samples[t].height * samples[t].height);
        // x takes bits 0-9, y bits 10-19, z bits 20-29, and the top two bits are set as full
        // alpha. A height of 0.5 is stored as 767.
        const uint32_t texel = Encode10(std::cos(samples[t].angle) * s) |
                               Encode10(std::sin(samples[t].angle) * s) << 10 | Encode10(samples[t].height) << 20 |
                               3u << 30;
        std::memcpy(texels + t * 4, &texel, 4);
    }
    Platform::Free(samples);
    return true;
}

bool ImageDesc::FillVolume(ColorFunction function, void* user)
{
    if (type != kImage3D || mipCount == 0 || !function || !mips[0].data[0])
        return false;
    const uint32_t width = mips[0].width, height = mips[0].height, depth = mips[0].depth;
    const float size[3] = {float(width), float(height), float(depth)};
    const float inverse[3] = {1.0f / size[0], 1.0f / size[1], 1.0f / size[2]};
    uint8_t* out = mips[0].data[0];
    for (uint32_t z = 0; z < depth; ++z)
    {
        for (uint32_t y = 0; y < height; ++y)
        {
            for (uint32_t x = 0; x < width; ++x)
            {
                // Sampled at texel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875,
                // never exactly 0 or 1.
                const float coord[3] = {(float(x) + 0.5f) * inverse[0], (float(y) + 0.5f) * inverse[1],
                                        (float(z) + 0.5f) * inverse[2]};
                // Reset for every texel, so a channel the callback skips becomes 0 and does not
                // keep the previous texel's value.
                float color[4] = {0, 0, 0, 0};
                function(color, coord, size, user);
                if (format == kFormatRGBA32F)
                {
                    std::memcpy(out, color, 16);
                    out += 16;
                }
                else if (format == kFormatRGBA8 || format == kFormatBGRA8)
                {
                    const bool bgra = format == kFormatBGRA8;
                    // For 1001 blue is stored first, so channels 0 and 2 trade places while green
                    // and alpha keep theirs.
                    out[0] = ToByte(color[bgra ? 2 : 0]);
                    out[1] = ToByte(color[1]);
                    out[2] = ToByte(color[bgra ? 0 : 2]);
                    out[3] = ToByte(color[3]);
                    out += 4;
                }
            }
        }
    }
    return true;
}
} // namespace Texture
