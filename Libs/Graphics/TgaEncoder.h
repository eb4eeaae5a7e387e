#pragma once
// Part of the renderer stand-in, replaced by the renderer's image encoders: the plain 32-bit
// TGA encoder (uncompressed true colour, 8 alpha bits, top-left origin, texels written as
// B, G, R, A).
#include <cstdint>
#include <vector>

namespace Graphics
{
struct Image;

constexpr uint32_t kTgaHeaderSize = 18;

// The image must be 8-bit RGBA (format 28 or 29) and at most 65,535 texels wide and high.
// variant selects an encoder variant (0 plain); the stand-in writes every variant plainly.
bool EncodeTGA(const Image& image, uint32_t variant, std::vector<uint8_t>& out);
} // namespace Graphics
