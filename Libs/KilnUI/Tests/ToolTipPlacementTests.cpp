// Tooltip placement on a 1280 x 720 UI: beside the mouse, above a finger, kept on the screen.
#include "KilnUI/Managers/ToolTipPlacement.h"

#include <gtest/gtest.h>

namespace
{
// Compute returns offsets from the pointer position, not screen coordinates: for a mouse at (100,
// 100) the plain result is (30, 5). The anchor value changes with the side the tip is placed on,
// and the bottom right row's 18 is the right edge row's 2 plus the bottom row's 16.
TEST(ToolTipPlacement, MouseAndTouchRules)
{
    struct Case
    {
        const char* what;
        bool mouse;
        float mx, my, w, h;
        uint32_t anchor;
        float x, y;
    };
    // Several rows sit on a limit. A mouse at 1050 gives 1050 + 30 + 200 = 1280, which still
    // counts as fitting, and a finger at 80 leaves 80 - 30 - 50 = 0 above it. When neither side
    // has room, the offset pins the tip to the screen edge, as in 100 - 100 = 0.
    const Case cases[] = {
        {"mouse in the open", true, 100, 100, 200, 50, 0, 30, 5},
        {"mouse near the right edge, room on the left", true, 1200, 100, 200, 50, 2, 10, 5},
        {"mouse with no room on either side", true, 100, 100, 1250, 50, 0, -100, 5},
        {"mouse right edge exactly fits", true, 1050, 100, 200, 50, 0, 30, 5},
        {"mouse near the bottom", true, 100, 700, 200, 50, 16, 30, -5},
        {"mouse near the bottom right", true, 1200, 700, 200, 50, 18, 10, -5},
        {"mouse with no room above", true, 100, 40, 200, 700, 0, 30, -40},
        {"touch with room above", false, 640, 400, 200, 50, 17, 0, 30},
        {"touch near the left edge", false, 40, 400, 200, 50, 17, 60, 30},
        {"touch near the right edge", false, 1240, 400, 200, 50, 17, -60, 30},
        {"touch room above exactly", false, 640, 80, 200, 50, 17, 0, 30},
        {"touch without room above, room on the left", false, 640, 60, 200, 50, 18, 50, 10},
        {"touch without room above near the left", false, 100, 60, 200, 50, 16, 50, 10},
    };
    for (const Case& c : cases)
    {
        const KilnUI::ToolTipPlacement p = KilnUI::ToolTipPlacement::Compute(
            ZhqVector2(c.mx, c.my), ZhqVector2(c.w, c.h), ZhqVector2(1280, 720), c.mouse);
        EXPECT_EQ(p.anchor, c.anchor) << c.what;
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
}
} // namespace
