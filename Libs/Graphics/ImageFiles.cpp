#include "Graphics/ImageFiles.h"

#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include <cstring>

namespace Graphics
{
namespace
{
// TGA stores sides in 16 bits.
constexpr uint64_t kMaxTgaSide = 0xFFFF;
// Far beyond any table that fits under the side limit; keeps n^3 well inside 64 bits.
constexpr uint32_t kMaxLutSize = 4096;

constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeGrey = 3;

void PutHeader(uint8_t header[kTgaHeaderSize], uint32_t width, uint32_t height, bool grey)
{
    std::memset(header, 0, kTgaHeaderSize);
    header[2] = grey ? kTypeGrey : kTypeTrueColour;
    header[7] = 32; // colour map entry size (no colour map follows)
    header[12] = uint8_t(width);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height);
    header[15] = uint8_t(height >> 8);
    header[16] = grey ? 8 : 32;
    header[17] = 0x20; // rows from the top
}

bool IsColourFormat(uint32_t format)
{
    return format == 28 || format == 1001 || format == 1002;
}

// A 2-D image with pixels and sides TGA can hold.
const uint8_t* WritablePixels(const Texture::ImageDesc& image)
{
    if (image.type != 0 || image.mipCount == 0 || image.mips[0].width == 0 || image.mips[0].height == 0 ||
        image.mips[0].width > kMaxTgaSide || image.mips[0].height > kMaxTgaSide)
        return nullptr;
    return image.GetData(0, 0);
}

// R, G, B, A texels to B, G, R, A, sixteen texels a step in vector registers.
template <typename Words>
inline __attribute__((always_inline)) void SwapRedBlue(uint8_t* out, const uint8_t* pixels, uint64_t texels)
{
    constexpr uint64_t kStep = sizeof(Words) / 4;
    uint64_t i = 0;
    for (; i + kStep <= texels; i += kStep)
    {
        Words texel;
        std::memcpy(&texel, pixels + i * 4, sizeof texel);
        texel = (texel & 0xFF00FF00u) | ((texel >> 16) & 0xFFu) | ((texel & 0xFFu) << 16);
        std::memcpy(out + i * 4, &texel, sizeof texel);
    }
    for (; i < texels; ++i)
    {
        uint32_t texel;
        std::memcpy(&texel, pixels + i * 4, 4);
        texel = (texel & 0xFF00FF00u) | ((texel >> 16) & 0xFFu) | ((texel & 0xFFu) << 16);
        std::memcpy(out + i * 4, &texel, 4);
    }
}

using Words16 = uint32_t __attribute__((vector_size(64)));

void CopySwappingRedBlueDefault(uint8_t* out, const uint8_t* pixels, uint64_t texels)
{
    SwapRedBlue<Words16>(out, pixels, texels);
}

using CopySwapping = void (*)(uint8_t*, const uint8_t*, uint64_t);

// Also built for AVX2, chosen by a CPU check at first use rather than by target_clones: a
// clone resolver runs while the loader relocates the program, before any sanitizer runtime
// has started, and an instrumented one crashes there.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void CopySwappingRedBlueAvx2(uint8_t* out, const uint8_t* pixels, uint64_t texels)
{
    SwapRedBlue<Words16>(out, pixels, texels);
}

CopySwapping ChooseCopySwapping()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? CopySwappingRedBlueAvx2 : CopySwappingRedBlueDefault;
}
#else
CopySwapping ChooseCopySwapping()
{
    return CopySwappingRedBlueDefault;
}
#endif

void CopySwappingRedBlue(uint8_t* out, const uint8_t* pixels, uint64_t texels)
{
    static const CopySwapping copy = ChooseCopySwapping();
    copy(out, pixels, texels);
}

} // namespace

bool WriteTGA(const Texture::ImageDesc& image, Platform::MemoryBuffer& buffer)
{
    const uint32_t format = image.format;
    if (!IsColourFormat(format) && format != 61 && format != 65)
        return false;
    const uint8_t* pixels = WritablePixels(image);
    if (!pixels)
        return false;
    const bool grey = Texture::GetChannelCount(format) == 1;
    const uint64_t texels = uint64_t(image.mips[0].width) * image.mips[0].height;
    const uint64_t pixelBytes = texels * (grey ? 1 : 4);
    const uint64_t start = buffer.Size();
    if (!buffer.Reserve(start + kTgaHeaderSize + pixelBytes))
        return false;
    uint8_t header[kTgaHeaderSize];
    PutHeader(header, image.mips[0].width, image.mips[0].height, grey);
    buffer.Append(header, kTgaHeaderSize);
    uint8_t* out = buffer.Data() + buffer.Size();
    if (format == 28)
        CopySwappingRedBlue(out, pixels, texels);
    else
        std::memcpy(out, pixels, pixelBytes);
    buffer.SetSize(start + kTgaHeaderSize + pixelBytes);
    return true;
}

bool WriteTGAWithGradingLUT(const Texture::ImageDesc& image, uint32_t lutSize, Platform::MemoryBuffer& buffer)
{
    const uint32_t format = image.format;
    if (!IsColourFormat(format) || lutSize == 0 || lutSize > kMaxLutSize)
        return false;
    const uint8_t* pixels = WritablePixels(image);
    if (!pixels)
        return false;
    const uint64_t width = image.mips[0].width;
    const uint64_t lutTexels = uint64_t(lutSize) * lutSize * lutSize;
    const uint64_t lutRows = (lutTexels + width - 1) / width;
    const uint64_t height = lutRows + image.mips[0].height;
    if (height > kMaxTgaSide)
        return false;
    const uint64_t start = buffer.Size();
    const uint64_t pixelBytes = width * height * 4;
    if (!buffer.Reserve(start + kTgaHeaderSize + pixelBytes))
        return false;
    uint8_t header[kTgaHeaderSize];
    PutHeader(header, uint32_t(width), uint32_t(height), false);
    buffer.Append(header, kTgaHeaderSize);
    uint8_t* area = buffer.Data() + buffer.Size();

    // The table in the image's byte order; 1002 shares the layout of 1001 (B, G, R, A).
    Texture::ImageDesc table;
    table.Init(area, Texture::kImage3D, format == 1002 ? 1001 : format, lutSize, lutSize, lutSize, 1);
    if (!table.FillVolume(&Texture::IdentityColor, nullptr))
    {
        buffer.SetSize(start);
        return false;
    }
    const uint64_t tableBytes = lutTexels * 4;
    const uint64_t imageOffset = lutRows * width * 4;
    std::memset(area + tableBytes, 0, imageOffset - tableBytes);
    std::memcpy(area + imageOffset, pixels, width * image.mips[0].height * 4);

    if (format == 28)
    {
        Texture::ImageDesc whole;
        whole.Init(area, 0, 28, uint32_t(width), uint32_t(height), 1, 1);
        whole.SwapRedBlue();
    }
    buffer.SetSize(start + kTgaHeaderSize + pixelBytes);
    return true;
}
} // namespace Graphics
