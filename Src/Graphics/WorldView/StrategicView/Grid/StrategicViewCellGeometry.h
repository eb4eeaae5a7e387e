#pragma once
// Where plots and cells of the strategic view lie in the world: a plot's centre from the map
// layout, and the window of cells a view covers, which the render builders walk.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace StrategicView
{
// The translation to plot (x, y)'s centre: its cube coordinates (q = x - (y >> 1), r = y,
// s = -q - r) through the layout's cube-to-world rows (world = q row 0 + r row 1 + s row 2 +
// row 3), x and y only.
ZhqMatrixRow StrategicView_PlotCentre(int32_t x, int32_t y, const ZhqMatrixRow& layout);

// The builders visit x0 <= x < x1 and y0 <= y < y1 through GetCell, so an unclamped window
// repeats wrapped cells.
struct StrategicViewCellRect
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const StrategicViewCellRect&) const = default;
};
// The view's two corners snapped to hexes through the world-to-cube matrix, widened by a
// cell on the low side and two on the high side. The clamp flag clamps the rows to
// 0..height, and the columns to 0..width unless the map wraps. Corners that are not finite
// or lie absurdly far out count as 0 or as far out as an int allows.
StrategicViewCellRect StrategicView_VisibleCellRect(int32_t gridWidth, int32_t gridHeight,
                                                    const ZhqMatrixRow& worldToCube, const ZhqVector2& corner0,
                                                    const ZhqVector2& corner1, bool wrap, bool clamp);
} // namespace StrategicView
