/*
 * Stateless float arithmetic for scrolling: lengths become a ratio and a step, the step becomes a
 * wheel count, and a clamped value becomes a pixel offset.
 */
#include "KilnUI/Controls/Containers/ScrollMath.h"

#include <cmath>

namespace KilnUI
{
float ToPixels(float value, PixelRule rule)
{
    switch (rule)
    {
    case PixelRule::Truncate:
        return std::trunc(value);
    case PixelRule::Floor:
        return std::floor(value);
    case PixelRule::HalfAway:
        return std::round(value);
    }
    return value;
}

ScrollMeasure MeasureScroll(float visible, float content)
{
    ScrollMeasure out;
    out.ratio = content == 0.0f ? visible : visible / content;
    // 300 visible of 1200 gives ratio 0.25 and step 0.025; two empty lengths give 0 / 0, a NaN
    // step that ScrollWheelSteps turns into 0.
    out.step = out.ratio >= 0.7f ? 0.5f : 0.1f * visible / content;
    return out;
}

float ScrollWheelSteps(float step)
{
    const float steps = std::trunc(1.0f / step);
    if (!(steps > 0.0f))
        return 0.0f; // NaN, zero and negative steps
    constexpr float kMaxSteps = 4294967295.0f;
    return steps < kMaxSteps ? steps : kMaxSteps;
}

float ClampScrollValue(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

float ScrollOffsetFor(float value, float start, float end)
{
    // With start 0 and end -900, a value of 0.25 gives -225.
    return ToPixels((1.0f - value) * start + value * end, PixelRule::Floor);
}
} // namespace KilnUI
