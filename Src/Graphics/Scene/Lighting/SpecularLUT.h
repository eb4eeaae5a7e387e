#pragma once
// The rows of the lighting's two specular lookup textures, "BeckmanPowerLUT" (one byte a
// texel) and "GGXPowerLUT" (four bytes): each maps a shading parameter to its normalised
// position in an ascending table of specular powers.
#include <cstdint>

namespace Texture
{
struct ImageDesc;
}

namespace Lighting
{
// The sixteen powers the lighting set-up fills both textures with.
extern const double kSpecularPowers[16];

// Writes the first row of the image (its width, one byte a texel). Nothing for fewer than two
// powers.
void FillBeckmanPowerLUT(const Texture::ImageDesc& image, const double* powers, uint32_t count);
// Writes four bytes a texel for as many texels as the image is wide, at most 256 (the rows of
// the roughness table).
void FillGGXPowerLUT(const Texture::ImageDesc& image, const double* powers, uint32_t count);
} // namespace Lighting
