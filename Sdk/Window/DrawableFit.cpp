#include "Window/DrawableFit.h"

#include <algorithm>

namespace Window::Sdl
{
DrawableFit FitDrawable(int32_t pointsWide, int32_t pointsHigh, int32_t pixelsWide, int32_t pixelsHigh)
{
    DrawableFit fit;
    const bool known = pixelsWide > 0 && pixelsHigh > 0;
    fit.width = known ? pixelsWide : std::max(pointsWide, 1);
    fit.height = known ? pixelsHigh : std::max(pointsHigh, 1);
    if (!known || pointsWide <= 0 || pointsHigh <= 0)
        return fit;
    // The smaller ratio, so the UI never outgrows either side; a drawable smaller than the
    // window (a display that shrinks) keeps the UI at its own size.
    const float across = float(pixelsWide) / float(pointsWide);
    const float down = float(pixelsHigh) / float(pointsHigh);
    fit.uiScale = std::clamp(std::min(across, down), 1.0f, kMaxUIScale);
    return fit;
}
} // namespace Window::Sdl
