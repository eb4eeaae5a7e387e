#pragma once
// The numbers of a scrolling container: how much of the content is visible, how far a wheel
// notch moves, where the content sits for a value from 0 (start) to 1 (end), and the pixel
// rules shared by the layout containers.
#include <cstdint>

namespace KilnUI
{
// How a container turns a computed length or position into pixels.
enum class PixelRule : uint8_t
{
    Truncate, // offsets set by callers: toward zero
    Floor,    // scroll offsets and thumb positions: down
    HalfAway, // lengths from a percent: nearest, halves away from zero
};
// The rule applied in float; NaN and infinities pass through unchanged.
float ToPixels(float value, PixelRule rule);

struct ScrollMeasure
{
    float ratio = 1.0f; // visible / content; `visible` itself when the content is empty
    float step = 0.0f;  // value change per wheel notch or button click
};
// `visible` and `content` are lengths along the scroll axis.
ScrollMeasure MeasureScroll(float visible, float content);
// trunc(1 / step) as an unsigned count, computed in float (1 / 0.025f gives exactly 40);
// 0 for NaN, negative or zero steps, the largest count for tiny ones.
float ScrollWheelSteps(float step);
// Content that fits: nothing to scroll.
inline bool ScrollFits(float ratio)
{
    return ratio >= 1.0f || ratio == 0.0f;
}
// [0, 1]; NaN counts as 0.
float ClampScrollValue(float value);
// The content offset for a clamped value: floor((1 - v) * start + v * end).
float ScrollOffsetFor(float value, float start, float end);
} // namespace KilnUI
