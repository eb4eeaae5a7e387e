/*
 * Works out the quad size and the sampled texture region for a stretch mode from two sizes alone,
 * and turns a mode's name into its value. The result starts as a quad of the control's size with
 * no region set, and a mode changes just what it needs. No state is kept between calls.
 */
#include "KilnUI/Controls/Image/ImageStretch.h"

#include <strings.h>

namespace KilnUI
{
ImageStretchResult ImageStretch(ImageStretchMode mode, const ZhqVector2& control, const ZhqVector2& texture)
{
    const float w = control.x;
    const float h = control.y;
    const float tw = texture.x;
    const float th = texture.y;
    const bool hasRegion = tw > 0.0f && th > 0.0f;
    ImageStretchResult result;
    result.quadSize = {w, h};
    switch (mode)
    {
    case ImageStretchMode::None:
    {
        const ZhqVector2 shown{tw < w ? tw : w, th < h ? th : h};
        result.quadSize = shown;
        result.setTextureSize = true;
        result.textureSize = shown;
        break;
    }
    case ImageStretchMode::Uniform:
    {
        if (!hasRegion)
            break;
        // f is the height the image needs at the control's full width. Control 200x100 with a
        // 100x100 region gives f 200, over 100, so the height limits and the quad is 100x100.
        const float f = w * th / tw;
        result.quadSize = f > h ? ZhqVector2{h * tw / th, h} : ZhqVector2{w, f};
        result.setTextureSize = true;
        result.textureSize = texture;
        break;
    }
    case ImageStretchMode::Fill:
        result.setTextureSize = true;
        result.textureSize = texture;
        break;
    case ImageStretchMode::UniformToFill:
    {
        const float f = hasRegion ? w * th / tw : 0.0f;
        // A control of no width (f 0) has no aspect to cut the region to.
        if (!(f > 0.0f))
            break;
        result.setTextureSize = true;
        // For the same sizes f 200 covers the height, so the quad stays 200x100 and samples
        // 100x50. The other branch divides by h, which is then above f and so above 0.
        result.textureSize = f >= h ? ZhqVector2{tw, (h / f) * th} : ZhqVector2{(w / (h * tw / th)) * tw, th};
        break;
    }
    case ImageStretchMode::Tile:
        result.tile = true;
        break;
    case ImageStretchMode::Auto:
        result.resizeControl = true;
        result.quadSize = texture;
        result.setTextureSize = true;
        result.textureSize = texture;
        break;
    case ImageStretchMode::NotSet:
    default:
        break;
    }
    return result;
}

bool ParseImageStretchMode(const char* text, ImageStretchMode& out)
{
    static constexpr const char* kNames[] = {"None", "Uniform", "Fill", "UniformToFill", "Tile", "Auto"};
    if (!text)
        return false;
    for (int32_t i = 0; i < 6; ++i)
    {
        if (strcasecmp(text, kNames[i]) == 0)
        {
            // kNames follows the enum from None at 1, so "fill" at index 2 gives 3.
            out = static_cast<ImageStretchMode>(i + 1);
            return true;
        }
    }
    return false;
}
} // namespace KilnUI
