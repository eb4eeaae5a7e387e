#pragma once
// The per-plot fade of the fog: each frame every plot's primary fade record moves its fog and
// full-fog weights from the start to the end values its change of visibility asks for. Fades
// run only inside the view; a plot outside it, or a fade with unusable times, ends at once.
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

// Plots in offset coordinates, bounds included where the caller says so.
struct FOWPlotRect
{
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

// The plots around the world rectangle (min, max): one more on the low sides, two more on the
// high sides. Clamped: rows to [0, height], and columns to [0, width] unless wrapsX.
FOWPlotRect FOWContext_GetViewPlotRect(const ZhqMatrixRow& worldToHex, const float worldMin[2], const float worldMax[2],
                                       bool wrapsX, bool clamp, int32_t width, int32_t height);

struct FOWFadeEnds
{
    float fogStart, fogEnd;
    float fullFogStart, fullFogEnd;
};
// The weights' start and end for a change from previous to visibility (both 0 to 2).
FOWFadeEnds FOWFade_Ends(uint8_t previous, uint8_t visibility);
// One record for one frame.
void FOWFade_Step(PlotFadeRecord& record, uint8_t visibility, bool inView, float seconds);
// Every plot of the map, rows outer; a state of 3 is no visibility and is left alone.
void FOWFade_Update(PlotVisibilityMap& map, const FOWPlotRect& view, float seconds);
