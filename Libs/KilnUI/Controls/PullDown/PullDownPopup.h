#pragma once
// The sizing and placement of a pull-down's popup (the grid framing a scroll panel of entries),
// apart from the controls: how wide the list may be, how high the viewport gets before the list
// scrolls, how wide the frame is, and whether the popup opens below or above its button.
#include <cstdint>

namespace KilnUI
{
// Room kept beside the list for the scroll bar: |bar's original offset x| + bar width when the
// panel has a bar, else 0.
float PullDownScrollSpace(bool hasScrollBar, float barOffsetX, float barWidth);

// Width the entries get when the popup takes the pull-down's width.
float PullDownPopupWidth(float pullDownWidth, float gridPaddingX, float scrollSpace);

struct PullDownViewport
{
    float width = 0.0f;
    float height = 0.0f;
    bool scrolls = false; // the entries are higher than the viewport
};

// The scroll panel's size for a stack of entries: at most `threshold` high; as wide as the popup
// when it sizes itself to the pull-down, else as wide as the stack.
PullDownViewport MeasurePullDownViewport(float stackWidth, float stackHeight, uint32_t threshold, bool autoSizePopup,
                                         float popupWidth);

// The frame's width once it has auto-sized around the panel.
float PullDownGridWidth(bool autoSizePopup, float pullDownWidth, float autoSizedGridWidth, float scrollSpace,
                        float gridPaddingX);

// What an opening needs to decide where the frame goes.
struct PullDownOpening
{
    float savedParentY = 0.0f; // parent offset of the last pass that placed the pull-down
    float gridHeight = 0.0f;
    float gridCurrentY = 0.0f; // the frame's offset as it stands
    float gridRestY = 0.0f;    // offset remembered at the last opening below the button
    float gridHomeX = 0.0f;    // offset read from the layout
    float gridHomeY = 0.0f;
    float buttonHeight = 0.0f;
    int32_t uiHeight = 0;   // height of the UI area in UI units
    bool offBottom = false; // the last opening flipped
};

struct PullDownPlacement
{
    float gridX = 0.0f;
    float gridY = 0.0f;
    float restY = 0.0f; // the rest offset to keep
    bool offBottom = false;
};

// Opens below the button unless the frame's bottom would pass the UI height; then it opens
// above. The test uses the offset of the last opening below, so a flipped popup is measured
// as if unflipped when it opens again.
PullDownPlacement PlacePullDownGrid(const PullDownOpening& opening);
} // namespace KilnUI
