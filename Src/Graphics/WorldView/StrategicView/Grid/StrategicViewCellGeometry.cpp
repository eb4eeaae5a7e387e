/*
 * Turns plots into world positions and views into windows of cells. A plot goes from offset to
 * cube coordinates and through the layout rows to a translation; a view goes the other way, its
 * two corners rounded to hexes and converted back to columns and rows. No state is kept between
 * calls.
 */
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"

#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>

namespace StrategicView
{
namespace
{
// Far beyond any map (sides are at most 16,384) and far from overflowing the window sums.
constexpr float kFarOut = 1 << 28;

int32_t Truncate(float value)
{
    // NaN differs from itself. std::clamp would pass it through, and converting it to an integer
    // is undefined.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -kFarOut, kFarOut));
}

struct Hex
{
    int32_t q, r;
};

Hex SnapToHex(const ZhqMatrixRow& worldToCube, const ZhqVector2& corner)
{
    const ZhqVector2 ab = ZhqMatrixRow::TransformCoord2(corner, worldToCube);
    ZhqVector4 cube{ab.x, ab.y, -ab.x - ab.y, 1.0f};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    return {Truncate(cube.x), Truncate(cube.y)};
}

// ceil(r / 2), toward positive infinity for negative r too.
int32_t HalfUp(int32_t r)
{
    return (r + 1) >> 1;
}
} // namespace

ZhqMatrixRow StrategicView_PlotCentre(int32_t x, int32_t y, const ZhqMatrixRow& layout)
{
    const float q = float(int64_t{x} - (int64_t{y} >> 1));
    const float r = float(y);
    const float s = -q - r;
    const ZhqVector4 world = layout.mRow0 * q + layout.mRow1 * r + layout.mRow2 * s + layout.mRow3;
    ZhqMatrixRow out;
    return ZhqMatrixRow::Translation(out, world.x, world.y, 0.0f);
}

StrategicViewCellRect StrategicView_VisibleCellRect(int32_t gridWidth, int32_t gridHeight,
                                                    const ZhqMatrixRow& worldToCube, const ZhqVector2& corner0,
                                                    const ZhqVector2& corner1, bool wrap, bool clamp)
{
    const Hex low = SnapToHex(worldToCube, corner0);
    const Hex high = SnapToHex(worldToCube, corner1);
    // Cells shift their even rows, so the column is q plus r / 2 rounded up. Low (3, 5) gives x0 =
    // 3 + 3 - 1 = 5 and y0 = 4; high (6, 8) gives x1 = 6 + 4 + 2 = 12 and y1 = 10.
    StrategicViewCellRect rect{low.q + HalfUp(low.r) - 1, low.r - 1, high.q + HalfUp(high.r) + 2, high.r + 2};
    if (clamp)
    {
        rect.y0 = std::clamp(rect.y0, 0, gridHeight);
        rect.y1 = std::clamp(rect.y1, 0, gridHeight);
        if (!wrap)
        {
            rect.x0 = std::clamp(rect.x0, 0, gridWidth);
            rect.x1 = std::clamp(rect.x1, 0, gridWidth);
        }
    }
    return rect;
}
} // namespace StrategicView
