/*
 * Computes the two specular lookup rows from an ascending table of powers. FillRow turns a texel's
 * position into a squared reciprocal, and PowerPosition finds where that lies in the table. The
 * Beckman texture stores such a row directly, while the GGX one builds a 512-entry row in memory
 * and samples it through the roughness table.
 */
#include "Graphics/Scene/Lighting/SpecularLUT.h"

#include "Graphics/Scene/Lighting/RoughnessTable.h"
#include "Texture/ImageDesc.h"

#include <algorithm>
#include <cmath>

namespace Lighting
{
// Must rise strictly, since PowerPosition divides by the gap between neighbours.
const double kSpecularPowers[16] = {1.0,         15.897711,   31.182868,   80.95698,   146.761584,  251.818219,
                                    480.18597,   812.948521,  1116.620242, 1371.19708, 1940.728134, 2464.500054,
                                    3087.982853, 4741.604134, 5694.855429, 8191.323028};

namespace
{
// The position of b in the table, 0 to count - 1 and linear between neighbours.
double PowerPosition(double b, const double* powers, uint32_t count)
{
    // Halfway between the first two powers, b = 8.4488555 gives position 0.5.
    if (b <= powers[0])
        return 0.0;
    for (uint32_t j = 1; j < count; ++j)
        if (b <= powers[j])
            return double(j - 1) + (b - powers[j - 1]) / (powers[j] - powers[j - 1]);
    return double(count - 1);
}

// With u the texel's centre, the byte is the position of 1 / u squared, scaled to 0..255 and
// truncated. For width 256, texel 0 has 1 / u = 512, past the last power, and gives 255; texel 127
// has about 2.008, squared 4.03, position 0.203, and gives 3.
void FillRow(uint8_t* row, uint32_t width, const double* powers, uint32_t count)
{
    for (uint32_t i = 0; i < width; ++i)
    {
        double a = 1.0 / ((i + 0.5) / width);
        a = std::max(std::min(a, powers[count - 1]), 1.0);
        const double c = PowerPosition(a * a, powers, count);
        row[i] = static_cast<uint8_t>(c / double(count - 1) * 255.0);
    }
}

// e = value squared, clamped; the byte between the two table entries around 511 sqrt(2e).
// Above e = 0.5 the lower entry stays the last but one, and only the weight moves.
uint8_t GGXChannel(double value, const double* table)
{
    const double e = std::clamp(value * value, 0.0, 1.0);
    const double f = e == 0.0 ? 0.0 : 511.0 / std::sqrt(0.5 / e);
    // The limit of 510 keeps table[k + 1] inside the 512 entries. A value of 0.5 gives e = 0.25
    // and f = 361.3, so entries 361 and 362 are mixed.
    const uint32_t k = std::min(static_cast<uint32_t>(f), 510u);
    const double w = f - std::floor(f);
    return static_cast<uint8_t>(std::nearbyint((1.0 - w) * table[k] + w * table[k + 1]));
}
} // namespace

void FillBeckmanPowerLUT(const Texture::ImageDesc& image, const double* powers, uint32_t count)
{
    uint8_t* row = image.mips[0].data[0];
    // A single power would make FillRow divide by count - 1 = 0.
    if (row == nullptr || powers == nullptr || count < 2)
        return;
    FillRow(row, image.mips[0].width, powers, count);
}

void FillGGXPowerLUT(const Texture::ImageDesc& image, const double* powers, uint32_t count)
{
    uint8_t* texels = image.mips[0].data[0];
    if (texels == nullptr || powers == nullptr || count < 2)
        return;
    uint8_t beckmann[512];
    FillRow(beckmann, 512, powers, count);
    double table[512];
    for (uint32_t i = 0; i < 512; ++i)
        table[i] = beckmann[i];
    const uint32_t width = std::min<uint32_t>(image.mips[0].width, 256);
    for (uint32_t j = 0; j < width; ++j)
    {
        const float* row = kRoughnessTable[j];
        uint8_t* texel = texels + 4 * j;
        texel[0] = GGXChannel(row[1], table);
        texel[1] = GGXChannel(row[2], table);
        texel[2] = static_cast<uint8_t>(std::nearbyint(std::clamp(double(row[3]), 0.0, 1.0) * 255.0));
        texel[3] = 255;
    }
}
} // namespace Lighting
