#pragma once
// Where the tooltip goes relative to the pointer: beside the mouse, or above a finger, without
// leaving the screen. A pure function so the rules can be checked without any layout.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace KilnUI
{
struct ToolTipPlacement
{
    uint32_t anchor = 0; // horizontal Left 0, Center 1, Right 2 plus vertical Top 0, Center 8, Bottom 16
    float x = 0.0f;      // offsets of the tooltip from the root, which sits at the pointer
    float y = 0.0f;

    // `pointer` and `screen` in UI pixels, `size` the tooltip's; single precision throughout.
    static ToolTipPlacement Compute(const ZhqVector2& pointer, const ZhqVector2& size, const ZhqVector2& screen,
                                    bool mouseMode);
};
} // namespace KilnUI
