#pragma once
// A read-back screenshot image as the TGA file the player gets: first mip only, converted to
// 8-bit RGBA, fully opaque, optionally with the colour-grading lookup table above the image.
#include <string>

namespace Texture
{
struct ImageDesc;
}

namespace App
{
// The colour-key screenshot carries a grading table of this size above the image.
constexpr unsigned kScreenshotGradingLutSize = 64;

// Converts image in place (its first mip becomes 8-bit RGBA); false, with tga untouched, for a
// format the conversion does not take or an image the TGA writer refuses.
bool EncodeScreenshotImage(Texture::ImageDesc& image, bool gradingTable, std::string& tga);
} // namespace App
