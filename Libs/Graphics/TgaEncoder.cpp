#include "Graphics/TgaEncoder.h"

#include "Graphics/Image.h"

#include <cstddef>

namespace Graphics
{
bool EncodeTGA(const Image& image, uint32_t variant, std::vector<uint8_t>& out)
{
    (void)variant;
    out.clear();
    if ((image.format != 28 && image.format != 29) || image.width == 0 || image.height == 0 || image.width > 0xFFFF
        || image.height > 0xFFFF || image.pixels.size() != size_t(image.width) * image.height * 4)
        return false;
    out.reserve(kTgaHeaderSize + image.pixels.size());
    const uint8_t header[kTgaHeaderSize] = {
        0,                                // no image id
        0,                                // no colour map
        2,                                // uncompressed true colour
        0, 0, 0, 0, 0,                    // colour map fields (no map)
        0, 0, 0, 0,                       // x and y origin
        uint8_t(image.width), uint8_t(image.width >> 8), uint8_t(image.height), uint8_t(image.height >> 8),
        32,                               // bits per texel
        0x28,                             // 8 alpha bits, top-left origin
    };
    out.insert(out.end(), header, header + kTgaHeaderSize);
    const uint8_t* texel = image.pixels.data();
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i, texel += 4)
    {
        out.push_back(texel[2]);
        out.push_back(texel[1]);
        out.push_back(texel[0]);
        out.push_back(texel[3]);
    }
    return true;
}
} // namespace Graphics
