#pragma once
// What a window's drawable gives the program: the swap chain takes the drawable's pixels, and
// the UI grows by the pixels a window point holds, so a high-DPI display shows it at the size
// a plain one does. No display is needed.
#include <cstdint>

namespace Window::Sdl
{
struct DrawableFit
{
    int32_t width = 0; // the swap chain's size, in pixels
    int32_t height = 0;
    float uiScale = 1.0f; // pixels a window point holds, 1 to kMaxUIScale
};
constexpr float kMaxUIScale = 4.0f;

// A drawable not known yet (0 or less) is taken as the window's own size.
DrawableFit FitDrawable(int32_t pointsWide, int32_t pointsHigh, int32_t pixelsWide, int32_t pixelsHigh);
} // namespace Window::Sdl
