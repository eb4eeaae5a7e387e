// A window's size in points and its drawable's in pixels as the swap chain's size and the UI's
// scale: on X11 SDL gives no high-DPI drawable, so the mapping is tried here by itself.
#include "Window/DrawableFit.h"

#include <gtest/gtest.h>

namespace DrawableFitTests
{
using Window::Sdl::DrawableFit;
using Window::Sdl::FitDrawable;

TEST(DrawableFit, SwapChainTakesTheDrawableAndTheUIGrowsByItsPixelsAPoint)
{
    const struct
    {
        const char* name;
        int32_t pointsWide, pointsHigh, pixelsWide, pixelsHigh;
        int32_t width, height;
        float uiScale;
    } cases[] = {
        {"plain display", 1280, 720, 1280, 720, 1280, 720, 1.0f},
        {"doubled", 1280, 720, 2560, 1440, 2560, 1440, 2.0f},
        {"one and a half", 1280, 720, 1920, 1080, 1920, 1080, 1.5f},
        {"sides scaled unlike: the smaller", 1000, 500, 2000, 750, 2000, 750, 1.5f},
        {"drawable smaller than the window", 1280, 720, 640, 360, 640, 360, 1.0f},
        {"no drawable yet: the window's size", 1024, 576, 0, 0, 1024, 576, 1.0f},
        {"a drawable of one side only", 1024, 576, 2048, 0, 1024, 576, 1.0f},
        {"window size unknown", 0, 0, 1920, 1080, 1920, 1080, 1.0f},
        {"nothing known", 0, -4, 0, 0, 1, 1, 1.0f},
        {"an absurd ratio stops at the cap", 10, 10, 1000, 1000, 1000, 1000, Window::Sdl::kMaxUIScale},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DrawableFit fit = FitDrawable(c.pointsWide, c.pointsHigh, c.pixelsWide, c.pixelsHigh);
        EXPECT_EQ(fit.width, c.width);
        EXPECT_EQ(fit.height, c.height);
        EXPECT_FLOAT_EQ(fit.uiScale, c.uiScale);
    }
}
} // namespace DrawableFitTests
