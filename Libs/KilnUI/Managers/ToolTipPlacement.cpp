#include "KilnUI/Managers/ToolTipPlacement.h"

namespace KilnUI
{
namespace
{
constexpr uint32_t kAnchorCenter = 1;
constexpr uint32_t kAnchorRight = 2;
constexpr uint32_t kAnchorBottom = 16;
} // namespace

ToolTipPlacement ToolTipPlacement::Compute(const ZhqVector2& pointer, const ZhqVector2& size, const ZhqVector2& screen,
                                           bool mouseMode)
{
    const float mx = pointer.x;
    const float my = pointer.y;
    const float w = size.x;
    const float h = size.y;
    ToolTipPlacement placement;
    if (mouseMode)
    {
        placement.x = 30.0f;
        if (w + mx + 30.0f > screen.x)
        {
            if (mx - w >= 0.0f)
            {
                placement.anchor = kAnchorRight; // left of the pointer
                placement.x = 10.0f;
            }
            else
                placement.x = -mx; // flush with the left edge
        }
        placement.y = 5.0f;
        if (h + my + 5.0f > screen.y)
        {
            if (my - h >= 0.0f)
            {
                placement.anchor += kAnchorBottom; // above the pointer
                placement.y = -5.0f;
            }
            else
                placement.y = -my; // flush with the top edge
        }
        return placement;
    }
    placement.anchor = kAnchorCenter + kAnchorBottom; // above the finger
    if (my - h - 30.0f >= 0.0f)
    {
        placement.y = 30.0f;
        const float half = w / 2.0f;
        if (mx - half < 0.0f)
            placement.x = half - mx;
        if (mx + half > screen.x)
            placement.x = screen.x - mx - half;
        return placement;
    }
    // No room above: the top edge at the top of the screen, beside the finger.
    placement.y = my - h;
    placement.x = 50.0f;
    placement.anchor = (mx - w - 50.0f > 0.0f) ? kAnchorRight + kAnchorBottom : kAnchorBottom;
    return placement;
}
} // namespace KilnUI
