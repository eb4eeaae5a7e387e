// Box-filtered mip chains on the CPU for small images built at run time. Each format group
// has one two-dimensional and one volume downsampler, instantiated from one template and
// picked from a table; every channel is averaged as a float.
#include "Texture/Texture.h"

#include "Platform/NumberConversion.h"
#include "Types/Math/Half.h"

#include <cstring>
#include <emmintrin.h>
#include <type_traits>

namespace Texture
{
namespace
{
// Channel codecs: read one channel as a float, write one back.
struct Unorm8
{
    using Channel = uint8_t;
    // Builds each mip level by averaging blocks of texels from the level above it. GenerateMips
    // checks the description, finds the format's entry in kMipFormats and runs its flat or volume
    // downsampler for each face and level. The downsamplers gather source addresses, and Average
    // decodes, sums and encodes them through a codec that supplies Load and Store. Flat 8-bit
    // images more than one texel wide take a faster row path with a shared decode table. Levels
    // must be made in order, since each one is the source of the next.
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

// Goes through a local array and memcpy because texels are addressed as bytes and need not be
// aligned for 16-bit access. The array limits a codec to four channels.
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

// Averages the decoded floats, not the bit patterns, whose exponent fields would make an integer
// average meaningless.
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

// Values pass through unclamped, so negative numbers and those above 1 are averaged as they are.
struct Float32
{
    using Channel = float;
    static void Load(const uint8_t* texel, float* out, int channels) { std::memcpy(out, texel, size_t(channels) * 4); }
    static void Store(uint8_t* texel, const float* in, int channels) { std::memcpy(texel, in, size_t(channels) * 4); }
};

// A borrowed view of one face of one level. The sizes belong to the source, and the downsamplers
// derive the output size from them.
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
        // The first source is assigned and not added to zero, which preserves a sign: texels that
        // are all -0.0 average to -0.0, while 0 + -0.0 would give +0.0.
        for (int c = 0; c < Channels; ++c)
            sum[c] = s == 0 ? value[c] : sum[c] + value[c];
    }
    // The weight is 1/2, 1/4 or 1/8 to match n, so the scaling is by a power of two.
    for (int c = 0; c < Channels; ++c)
        sum[c] *= weight;
    Codec::Store(out, sum, Channels);
}

// 8-bit channels are decoded through a table of value x 1/255 and rounded by adding 2^23 (ties
// to even, exact for 0 to 2^22), which gives the same bytes as the general path at a fraction of
// its cost: the common RGBA8 chain runs this.
struct ByteDecodeTable
{
    float value[256];
};

const ByteDecodeTable& ByteDecode()
{
    // Built on the first call and read-only from then on; the language makes the initialisation of
    // a local static thread-safe.
    static const ByteDecodeTable table = [] {
        ByteDecodeTable t{};
        for (int i = 0; i < 256; ++i)
            t.value[i] = float(i) * 0.003921569f;
        return t;
    }();
    return table;
}

// Floats from 2^23 up to 2^24 are spaced 1 apart, so the addition drops the fraction and the
// subtraction brings the whole number back: 126.5 gives 126 and 127.5 gives 128. This needs strict
// single-precision arithmetic; a build that lets the compiler simplify the sum would turn it into
// truncation.
inline uint8_t RoundByte(float average)
{
    constexpr float kMagic = 8388608.0f;
    return uint8_t(int32_t((average * 255.0f + kMagic) - kMagic));
}

// Four channels, two output texels per step: the same single-precision operations in the same
// order as the scalar loop, four lanes at a time.
inline __m128 DecodeBytes(__m128i words)
{
    // Uses the same constant as the decode table, so a lane holds exactly what the scalar path
    // looks up.
    return _mm_mul_ps(_mm_cvtepi32_ps(words), _mm_set1_ps(0.003921569f));
}

inline __m128i AverageTexel(__m128i upperLeft, __m128i upperRight, __m128i lowerLeft, __m128i lowerRight)
{
    // Each lane is one channel. Float addition is not associative, so the order upper left, upper
    // right, lower left, lower right must match the scalar sum, or some bytes could differ.
    const __m128 sum =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(DecodeBytes(upperLeft), DecodeBytes(upperRight)), DecodeBytes(lowerLeft)),
                   DecodeBytes(lowerRight));
    const __m128 magic = _mm_set1_ps(8388608.0f);
    const __m128 scaled = _mm_mul_ps(_mm_mul_ps(sum, _mm_set1_ps(0.25f)), _mm_set1_ps(255.0f));
    // Truncation is enough here, because the magic number has already rounded to a whole value.
    return _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(scaled, magic), magic));
}

// Returns how many output texels it wrote, always an even number; the caller finishes the rest. A
// step reads four source texels from each row, and i + 2 <= width keeps those 16 bytes inside the
// row.
uint32_t ByteRows2DFour(uint8_t* out, const uint8_t* upper, const uint8_t* lower, uint32_t width)
{
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 2 <= width; i += 2, out += 8, upper += 16, lower += 16)
    {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
        const __m128i uLow = _mm_unpacklo_epi8(u, zero), uHigh = _mm_unpackhi_epi8(u, zero);
        const __m128i lLow = _mm_unpacklo_epi8(l, zero), lHigh = _mm_unpackhi_epi8(l, zero);
        // The low half of each row holds source texels 0 and 1, the high half 2 and 3.
        // Interleaving with zero widens bytes to 16 and then 32 bits without changing them.
        const __m128i first = AverageTexel(_mm_unpacklo_epi16(uLow, zero), _mm_unpackhi_epi16(uLow, zero),
                                           _mm_unpacklo_epi16(lLow, zero), _mm_unpackhi_epi16(lLow, zero));
        const __m128i second = AverageTexel(_mm_unpacklo_epi16(uHigh, zero), _mm_unpackhi_epi16(uHigh, zero),
                                            _mm_unpacklo_epi16(lHigh, zero), _mm_unpackhi_epi16(lHigh, zero));
        const __m128i words = _mm_packs_epi32(first, second);
        // Both packs saturate, but values of 0 to 255 pass unchanged. Only the low 8 bytes, two
        // texels, are stored, so nothing beyond the output is touched.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    }
    return i;
}

template <int Channels> void ByteRows2D(uint8_t* out, const uint8_t* upper, const uint8_t* lower, uint32_t width)
{
    const float* decode = ByteDecode().value;
    uint32_t i = 0;
    if constexpr (Channels == 4)
    {
        // The callee advances its own copies of the pointers, so they are moved here: 4 bytes of
        // output and 8 bytes of each source row for every texel done. With power-of-two sizes,
        // only an output width of 1 leaves work for the loop below.
        i = ByteRows2DFour(out, upper, lower, width);
        out += i * 4;
        upper += i * 8;
        lower += i * 8;
    }
    for (; i < width; ++i, out += Channels, upper += 2 * Channels, lower += 2 * Channels)
        for (int c = 0; c < Channels; ++c)
        {
            // Reads one texel to the right in both rows, so the source must be at least two texels
            // wide.
            const float sum =
                ((decode[upper[c]] + decode[upper[c + Channels]]) + decode[lower[c]]) + decode[lower[c + Channels]];
            out[c] = RoundByte(sum * 0.25f);
        }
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
        // A source of height 1 has no second row, so the first is counted twice, which leaves a
        // plain horizontal average.
        const uint8_t* lower = 2 * j + 1 < previous.height ? upper + rowBytes : upper;
        if constexpr (std::is_same_v<Codec, Unorm8>)
        {
            // A one-texel column has no right neighbour and goes to the general path below.
            if (previous.width > 1)
            {
                ByteRows2D<Channels>(out, upper, lower, width);
                out += width * kTexel;
                continue;
            }
        }
        for (uint32_t i = 0; i < width; ++i, out += kTexel)
        {
            if (previous.width == 1)
            {
                // Only the vertical pair exists, so two sources at weight 0.5 replace four at
                // 0.25.
                const uint8_t* sources[2] = {upper, lower};
                Average<Codec, Channels>(out, sources, 2, 0.5f);
                continue;
            }
            const size_t left = size_t(2 * i) * kTexel;
            // For a 4 x 4 source of format 28, output texel (1, 1) reads bytes 40, 44, 56 and 60.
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
        // The slice is reused when it has no partner, as with rows, so the source count and weight
        // need no special case for depth.
        const uint8_t* back = 2 * s + 1 < previous.depth ? front + sliceBytes : front;
        for (uint32_t j = 0; j < height; ++j)
        {
            const size_t upper = size_t(2 * j) * rowBytes;
            const size_t lower = 2 * j + 1 < previous.height ? upper + rowBytes : upper;
            for (uint32_t i = 0; i < width; ++i, out += kTexel)
            {
                if (previous.width == 1)
                {
                    // With no horizontal neighbour, the four texels across height and depth are
                    // averaged.
                    const uint8_t* sources[4] = {front + upper, front + lower, back + upper, back + lower};
                    Average<Codec, Channels>(out, sources, 4, 0.25f);
                    continue;
                }
                const size_t left = size_t(2 * i) * kTexel, right = left + kTexel;
                // The 2 x 2 x 2 block, front slice before back and upper row before lower.
                const uint8_t* sources[8] = {front + upper + left,  front + upper + right, front + lower + left,
                                             front + lower + right, back + upper + left,   back + upper + right,
                                             back + lower + left,   back + lower + right};
                Average<Codec, Channels>(out, sources, 8, 0.125f);
            }
        }
    }
}

using Downsampler = void (*)(uint8_t* out, const Level& previous);

// Both functions come from the same codec and channel count, so a level can switch between them
// without changing how its texels are read.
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
    Entry<Float32, 4>(2),   Entry<Float32, 3>(6),    Entry<Half, 4>(10),     Entry<Unorm16, 4>(11),
    Entry<Float32, 2>(16),  Entry<Unorm8, 4>(28),    Entry<Unorm16, 2>(35),  Entry<Float32, 1>(41),
    Entry<Unorm16, 1>(56),  Entry<Unorm16, 1>(1010), Entry<Unorm8, 1>(61),   Entry<Unorm8, 1>(65),
    Entry<Unorm8, 1>(1009), Entry<Unorm8, 4>(1001),  Entry<Unorm8, 2>(1007),
};

// Null means that the format cannot be averaged here; sRGB formats are absent because averaging
// their encoded values would darken or shift the result.
const MipFormat* FindMipFormat(uint32_t format)
{
    for (const MipFormat& entry : kMipFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

bool IsPowerOfTwo(uint32_t value)
{
    // Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 6 & 5 is 4. Zero
    // itself has to be excluded separately.
    return value != 0 && (value & (value - 1)) == 0;
}

// Must follow the same rule as the downsamplers' output sizes, since the chain check relies on it
// to prove that their writes fit.
uint32_t HalfSize(uint32_t size)
{
    return size > 1 ? size / 2 : 1;
}
} // namespace

bool ImageDesc::GenerateMips()
{
    const MipFormat* entry = FindMipFormat(format);
    // A single level is valid: it passes the checks and returns true with nothing to write.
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
        // Level 0 has no predecessor. An 8 x 2 image must continue as 4 x 1, 2 x 1 and 1 x 1.
        if (k > 0 && (mips[k].width != HalfSize(mips[k - 1].width) || mips[k].height != HalfSize(mips[k - 1].height) ||
                      mips[k].depth != HalfSize(mips[k - 1].depth)))
            return false;
        for (uint32_t face = 0; face < faces; ++face)
            if (!mips[k].data[face])
                return false;
    }
    for (uint32_t face = 0; face < faces; ++face)
    {
        // Each level is read back after being rounded to its format, so small rounding errors can
        // carry down the chain.
        for (uint32_t k = 1; k < mipCount; ++k)
        {
            const MipRecord& previous = mips[k - 1];
            // Chosen per level by the source's depth: an 8 x 8 x 2 volume uses the volume function
            // once, for 4 x 4 x 1, and the flat one after that.
            const Level source{previous.data[face], previous.width, previous.height, previous.depth};
            (previous.depth > 1 ? entry->volume : entry->flat)(mips[k].data[face], source);
        }
    }
    return true;
}
} // namespace Texture
