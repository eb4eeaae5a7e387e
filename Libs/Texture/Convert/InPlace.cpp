// Conversion inside an image's own memory, and the red/blue exchange of 32-bit images.
#include "Texture/Texture.h"

#include <cstring>

namespace Texture
{
namespace
{
// Whole words, eight at a time where the run allows (the compiler turns the block into
// vector shuffles), then the rest one by one.
uint32_t Swapped(uint32_t word)
{
    // Bytes 1 and 3 stay put while 0 and 2 change places: 0x11223344 becomes 0x11443322. Applying
    // it twice restores the word.
    return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
}

void SwapBytes0And2(uint8_t* texels, uint64_t count)
{
    uint64_t i = 0;
    // With 19 pixels this loop takes 16 and the one below the last 3; a count under 8 goes
    // straight to the second.
    for (; i + 8 <= count; i += 8)
    {
        uint32_t words[8];
        std::memcpy(words, texels + i * 4, sizeof(words));
        for (uint32_t& word : words)
            word = Swapped(word);
        std::memcpy(texels + i * 4, words, sizeof(words));
    }
    for (; i < count; ++i)
    {
        uint32_t word;
        std::memcpy(&word, texels + i * 4, 4);
        word = Swapped(word);
        std::memcpy(texels + i * 4, &word, 4);
    }
}
} // namespace

bool ImageDesc::SwapRedBlue()
{
    if (format != 28 && format != 1001 && format != 1002)
        return false;
    for (uint32_t face = 0; face < GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < mipCount && mip < kMaxMips; ++mip)
        {
            uint8_t* texels = GetData(face, mip);
            if (!texels)
                continue;
            SwapBytes0And2(texels, uint64_t(mips[mip].width) * mips[mip].height * mips[mip].depth);
        }
    }
    // Changed only after every level is swapped, so the format and the byte order agree again on
    // return.
    format = format == 28 ? Primitives::ZhqFMT_A8R8G8B8_DX9 : Primitives::ZhqFMT_R8G8B8A8_UNORM;
    return true;
}

bool ImageDesc::ConvertInPlace(uint32_t destinationFormat)
{
    if (IsBlockCompressed(format) || IsBlockCompressed(destinationFormat))
        return false;
    // Source and result share memory, and ConvertPixels keeps unread pixels intact only while the
    // destination's are no larger.
    if (GetBitsPerPixel(destinationFormat) > GetBitsPerPixel(format))
        return false;
    const bool argb = destinationFormat == 1001 || destinationFormat == 1002;
    if ((format == 28 && argb) || (destinationFormat == 28 && (format == 1001 || format == 1002)))
        return SwapRedBlue();
    // Keeps the old format and levels for reading, while converted describes the new ones over
    // memory that starts at the same first texel.
    const ImageDesc source = *this;
    ImageDesc converted;
    converted.Init(GetData(0, 0), type, destinationFormat, mips[0].width, mips[0].height, mips[0].depth, mipCount);
    // On failure this description keeps its old format; an unsupported format is refused before
    // any pixel is written.
    if (!ConvertImage(converted, source))
        return false;
    *this = converted;
    return true;
}
} // namespace Texture
