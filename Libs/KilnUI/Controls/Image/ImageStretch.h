#pragma once
// How an image's quad follows its control: the stretch modes as one function over sizes.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace KilnUI
{
enum class ImageStretchMode : int32_t
{
    NotSet = 0,
    None = 1,
    Uniform = 2,
    Fill = 3,
    UniformToFill = 4,
    Tile = 5,
    Auto = 6,
};

struct ImageStretchResult
{
    ZhqVector2 quadSize;
    // When set, the quad samples a region of `textureSize` pixels from the texture offset.
    bool setTextureSize = false;
    ZhqVector2 textureSize;
    bool tile = false;
    // Auto: the control takes the texture's size.
    bool resizeControl = false;
};

// control: the control's size; texture: the pixel size of the region the image shows. Modes
// that divide by the region's size leave the quad at the control's size while either side of
// the region is 0 or less (no texture yet).
ImageStretchResult ImageStretch(ImageStretchMode mode, const ZhqVector2& control, const ZhqVector2& texture);

// "None", "Uniform", "Fill", "UniformToFill", "Tile", "Auto" in any case; false otherwise.
bool ParseImageStretchMode(const char* text, ImageStretchMode& out);
} // namespace KilnUI
