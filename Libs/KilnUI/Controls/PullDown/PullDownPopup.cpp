/*
 * Pure arithmetic for a pull-down's popup: it reads no control and keeps no state. The scroll
 * bar's room feeds both the entry width and the frame width, the viewport caps the list's height,
 * and the placement picks a side of the button from the frame's final height.
 */
#include "KilnUI/Controls/PullDown/PullDownPopup.h"

#include <algorithm>
#include <cmath>

namespace KilnUI
{
float PullDownScrollSpace(bool hasScrollBar, float barOffsetX, float barWidth)
{
    // An offset of -4 with a bar 16 wide keeps 20 units.
    return hasScrollBar ? std::fabs(barOffsetX) + barWidth : 0.0f;
}

float PullDownPopupWidth(float pullDownWidth, float gridPaddingX, float scrollSpace)
{
    return pullDownWidth - 2.0f * gridPaddingX - scrollSpace;
}

PullDownViewport MeasurePullDownViewport(float stackWidth, float stackHeight, uint32_t threshold, bool autoSizePopup,
                                         float popupWidth)
{
    const float limit = static_cast<float>(threshold);
    PullDownViewport viewport;
    viewport.height = std::min(limit, stackHeight);
    viewport.width = autoSizePopup ? popupWidth : stackWidth;
    // A stack exactly as high as the threshold does not scroll. With a threshold of 300, a stack
    // of 420 gives height 300 and scrolls; one of 300 gives 300 and does not.
    viewport.scrolls = stackHeight > limit;
    return viewport;
}

float PullDownGridWidth(bool autoSizePopup, float pullDownWidth, float autoSizedGridWidth, float scrollSpace,
                        float gridPaddingX)
{
    if (autoSizePopup)
        return pullDownWidth;
    return autoSizedGridWidth + scrollSpace - 2.0f * gridPaddingX;
}

PullDownPlacement PlacePullDownGrid(const PullDownOpening& opening)
{
    PullDownPlacement placement;
    // Measure from where the popup sits when it opens below the button.
    const float measuredY = opening.offBottom ? opening.gridRestY : opening.gridCurrentY;
    placement.restY = measuredY;
    const float bottom = opening.savedParentY + opening.gridHeight + measuredY;
    placement.gridX = opening.gridHomeX;
    if (bottom > static_cast<float>(opening.uiHeight))
    {
        // With a button 30 high and a frame 200 high, a home offset of 30 gives 30 - (30 + 200) =
        // -200, and a home offset of 0 gives -(30 + 200) = -230.
        placement.gridY = opening.gridHomeY != 0.0f ? opening.buttonHeight - (opening.gridHomeY + opening.gridHeight)
                                                    : -(opening.buttonHeight + opening.gridHeight);
        placement.offBottom = true;
    }
    else
    {
        placement.gridY = opening.gridHomeY;
        placement.offBottom = false;
    }
    return placement;
}
} // namespace KilnUI
