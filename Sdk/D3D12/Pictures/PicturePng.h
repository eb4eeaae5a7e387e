#pragma once
// A picture read back from the software device, written as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace D3D12Test
{
enum class PictureAlpha
{
    Drop, // opaque RGB: the alpha the draws leave says nothing the picture needs
    Keep, // RGBA
};

// `rgba` holds width x height pixels of four bytes, row 0 first. False, with a line on stderr
// naming the file and libpng's reason, when it cannot be written.
bool WritePicturePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                     PictureAlpha alpha = PictureAlpha::Drop);
} // namespace D3D12Test
