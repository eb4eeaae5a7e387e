// Box-filtered mip chains on the CPU for small images built at run time. Each format group
// has one two-dimensional and one volume downsampler, instantiated from one template and
// picked from a table; every channel is averaged as a float.
#include "Texture/Texture.h"

#include "Platform/NumberConversion.h"
#include "Types/Math/Half.h"

#include <cstring>

namespace Texture
{
namespace
{
// Channel codecs: read one channel as a float, write one back.
struct Unorm8
{
    using Channel = uint8_t;
    static void Load(const uint8_t* texel, float* out, int channels)
    {
        for (int c = 0; c < channels; ++c)
            out[c] = float(texel[c]) * 0.003921569f;
    }
    static void Store(uint8_t* texel, const float* in, int channels)
    {
        for (int c = 0; c < channels; ++c)
            texel[c] = uint8_t(Platform::RoundToInt32(in[c] * 255.0f));
    }
};

struct Unorm16
{
    using Channel = uint16_t;
    static void Load(const uint8_t* texel, float* out, int channels)
    {
        uint16_t values[4];
        std::memcpy(values, texel, size_t(channels) * 2);
        for (int c = 0; c < channels; ++c)
            out[c] = float(values[c]) * 0.000015259022f;
    }
    static void Store(uint8_t* texel, const float* in, int channels)
    {
        uint16_t values[4];
        for (int c = 0; c < channels; ++c)
            values[c] = uint16_t(Platform::RoundToInt32(in[c] * 65535.0f));
        std::memcpy(texel, values, size_t(channels) * 2);
    }
};

struct Half
{
    using Channel = uint16_t;
    static void Load(const uint8_t* texel, float* out, int channels)
    {
        uint16_t values[4];
        std::memcpy(values, texel, size_t(channels) * 2);
        Math::HalfToFloatArray(out, values, size_t(channels));
    }
    static void Store(uint8_t* texel, const float* in, int channels)
    {
        uint16_t values[4];
        Math::FloatToHalfArray(values, in, size_t(channels));
        std::memcpy(texel, values, size_t(channels) * 2);
    }
};

struct Float32
{
    using Channel = float;
    static void Load(const uint8_t* texel, float* out, int channels)
    {
        std::memcpy(out, texel, size_t(channels) * 4);
    }
    static void Store(uint8_t* texel, const float* in, int channels)
    {
        std::memcpy(texel, in, size_t(channels) * 4);
    }
};

struct Level
{
    const uint8_t* data;
    uint32_t width, height, depth;
};

// Output texel from n source texels (2, 4 or 8), summed in the order given.
template <class Codec, int Channels> void Average(uint8_t* out, const uint8_t* const* sources, int n, float weight)
{
    float sum[4] = {0, 0, 0, 0};
    for (int s = 0; s < n; ++s)
    {
        float value[4];
        Codec::Load(sources[s], value, Channels);
        for (int c = 0; c < Channels; ++c)
            sum[c] = s == 0 ? value[c] : sum[c] + value[c];
    }
    for (int c = 0; c < Channels; ++c)
        sum[c] *= weight;
    Codec::Store(out, sum, Channels);
}

template <class Codec, int Channels> void BoxDownsample2D(uint8_t* out, const Level& previous)
{
    constexpr size_t kTexel = sizeof(typename Codec::Channel) * Channels;
    const uint32_t width = previous.width > 1 ? previous.width / 2 : 1;
    const uint32_t height = previous.height > 1 ? previous.height / 2 : 1;
    const size_t rowBytes = size_t(previous.width) * kTexel;
    for (uint32_t j = 0; j < height; ++j)
    {
        const uint8_t* upper = previous.data + size_t(2 * j) * rowBytes;
        const uint8_t* lower = 2 * j + 1 < previous.height ? upper + rowBytes : upper;
        for (uint32_t i = 0; i < width; ++i, out += kTexel)
        {
            if (previous.width == 1)
            {
                const uint8_t* sources[2] = {upper, lower};
                Average<Codec, Channels>(out, sources, 2, 0.5f);
                continue;
            }
            const size_t left = size_t(2 * i) * kTexel;
            const uint8_t* sources[4] = {upper + left, upper + left + kTexel, lower + left, lower + left + kTexel};
            Average<Codec, Channels>(out, sources, 4, 0.25f);
        }
    }
}

template <class Codec, int Channels> void BoxDownsample3D(uint8_t* out, const Level& previous)
{
    constexpr size_t kTexel = sizeof(typename Codec::Channel) * Channels;
    const uint32_t width = previous.width > 1 ? previous.width / 2 : 1;
    const uint32_t height = previous.height > 1 ? previous.height / 2 : 1;
    const uint32_t depth = previous.depth > 1 ? previous.depth / 2 : 1;
    const size_t rowBytes = size_t(previous.width) * kTexel;
    const size_t sliceBytes = rowBytes * previous.height;
    for (uint32_t s = 0; s < depth; ++s)
    {
        const uint8_t* front = previous.data + size_t(2 * s) * sliceBytes;
        const uint8_t* back = 2 * s + 1 < previous.depth ? front + sliceBytes : front;
        for (uint32_t j = 0; j < height; ++j)
        {
            const size_t upper = size_t(2 * j) * rowBytes;
            const size_t lower = 2 * j + 1 < previous.height ? upper + rowBytes : upper;
            for (uint32_t i = 0; i < width; ++i, out += kTexel)
            {
                if (previous.width == 1)
                {
                    const uint8_t* sources[4] = {front + upper, front + lower, back + upper, back + lower};
                    Average<Codec, Channels>(out, sources, 4, 0.25f);
                    continue;
                }
                const size_t left = size_t(2 * i) * kTexel, right = left + kTexel;
                const uint8_t* sources[8] = {front + upper + left, front + upper + right, front + lower + left,
                                             front + lower + right, back + upper + left,  back + upper + right,
                                             back + lower + left,  back + lower + right};
                Average<Codec, Channels>(out, sources, 8, 0.125f);
            }
        }
    }
}

using Downsampler = void (*)(uint8_t* out, const Level& previous);

struct MipFormat
{
    uint32_t format;
    Downsampler flat;
    Downsampler volume;
};

template <class Codec, int Channels> constexpr MipFormat Entry(uint32_t format)
{
    return {format, &BoxDownsample2D<Codec, Channels>, &BoxDownsample3D<Codec, Channels>};
}

// Byte positions average on their own, so 1001 goes with 28 and 1007 is two 8-bit channels.
constexpr MipFormat kMipFormats[] = {
    Entry<Float32, 4>(2),  Entry<Float32, 3>(6),  Entry<Half, 4>(10),    Entry<Unorm16, 4>(11),
    Entry<Float32, 2>(16), Entry<Unorm8, 4>(28),  Entry<Unorm16, 2>(35), Entry<Float32, 1>(41),
    Entry<Unorm16, 1>(56), Entry<Unorm16, 1>(1010), Entry<Unorm8, 1>(61), Entry<Unorm8, 1>(65),
    Entry<Unorm8, 1>(1009), Entry<Unorm8, 4>(1001), Entry<Unorm8, 2>(1007),
};

const MipFormat* FindMipFormat(uint32_t format)
{
    for (const MipFormat& entry : kMipFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

uint32_t HalfSize(uint32_t size)
{
    return size > 1 ? size / 2 : 1;
}
} // namespace

bool ImageDesc::GenerateMips()
{
    const MipFormat* entry = FindMipFormat(format);
    if (!entry || type > kImageCube || mipCount == 0 || mipCount > kMaxMips)
        return false;
    if (!IsPowerOfTwo(mips[0].width) || !IsPowerOfTwo(mips[0].height) || !IsPowerOfTwo(mips[0].depth))
        return false;
    const bool volume = mips[0].depth > 1;
    const uint32_t faces = volume ? 1 : GetFaceCount();
    // Check the whole chain before writing: a description whose levels do not halve or lack
    // texels would be read or written out of bounds.
    for (uint32_t k = 0; k < mipCount; ++k)
    {
        if (k > 0 && (mips[k].width != HalfSize(mips[k - 1].width) || mips[k].height != HalfSize(mips[k - 1].height) ||
                      mips[k].depth != HalfSize(mips[k - 1].depth)))
            return false;
        for (uint32_t face = 0; face < faces; ++face)
            if (!mips[k].data[face])
                return false;
    }
    for (uint32_t face = 0; face < faces; ++face)
    {
        for (uint32_t k = 1; k < mipCount; ++k)
        {
            const MipRecord& previous = mips[k - 1];
            const Level source{previous.data[face], previous.width, previous.height, previous.depth};
            (previous.depth > 1 ? entry->volume : entry->flat)(mips[k].data[face], source);
        }
    }
    return true;
}
} // namespace Texture
