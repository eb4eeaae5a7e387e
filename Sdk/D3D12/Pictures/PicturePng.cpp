/*
 * Turns a tightly packed RGBA buffer into a PNG through libpng's simplified API. The size check
 * comes first, since libpng is told no buffer length and would read past a short one.
 */
#include "D3D12/Pictures/PicturePng.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace D3D12Test
{
bool WritePicturePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                     PictureAlpha alpha)
{
    // Widened before multiplying, so large dimensions don't wrap at 32 bits.
    const size_t pixels = size_t{width} * height;
    if (rgba.size() < pixels * 4)
    {
        std::fprintf(stderr, "%s: the picture holds %zu bytes, not %zu\n", path.c_str(), rgba.size(), pixels * 4);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha == PictureAlpha::Keep ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    const uint8_t* bytes = rgba.data();
    if (alpha == PictureAlpha::Drop)
    {
        rgb.resize(pixels * 3);
        // Pixel 2, for instance, moves bytes 8 to 10 down to 6 to 8.
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
        bytes = rgb.data();
    }
    // Row stride 0 means packed rows.
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes, 0, nullptr) == 0)
    {
        std::fprintf(stderr, "%s could not be written: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}
} // namespace D3D12Test
