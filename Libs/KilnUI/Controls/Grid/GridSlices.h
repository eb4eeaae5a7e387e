#pragma once
// The nine pieces of a grid as one table: each piece sits in a column and a row of a 3 x 3
// arrangement (0 the left/top band, 1 the middle, 2 the right/bottom band). Slicing a texture
// region and laying the pieces out over a control size both follow from that placement.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace KilnUI
{
constexpr uint32_t kGridPieceCount = 9;

// Pieces in their fixed order; the prefixes name their XML attributes ("ULSize", ...).
enum GridPiece : uint32_t
{
    kGridCentre = 0,
    kGridUpper = 1,
    kGridLower = 2,
    kGridLeft = 3,
    kGridRight = 4,
    kGridUpperLeft = 5,
    kGridUpperRight = 6,
    kGridLowerLeft = 7,
    kGridLowerRight = 8,
};

struct GridPieceRow
{
    const char* prefix;
    uint8_t column;
    uint8_t row;
};

const GridPieceRow& GetGridPieceRow(uint32_t piece);

// Sizes and texture starts of all nine pieces from a slice start, a corner size, a centre size
// and a region size (an axis of 0 is 2 x corner + size on that axis).
void ComputeGridSlices(const ZhqVector2& start, const ZhqVector2& corner, const ZhqVector2& size,
                       const ZhqVector2& textureSize, ZhqVector2 (&sizes)[kGridPieceCount],
                       ZhqVector2 (&starts)[kGridPieceCount]);

// Stretches the middle pieces over a control of `control` size and places all nine relative to
// its top-left corner. Kerning is (left, right) and (top, bottom). Nothing is clamped: a control
// smaller than its corners gives negative middle sizes.
void ComputeGridLayout(const ZhqVector2& control, const ZhqVector2& horizontalKerning,
                       const ZhqVector2& verticalKerning, ZhqVector2 (&sizes)[kGridPieceCount],
                       ZhqVector2 (&positions)[kGridPieceCount]);
} // namespace KilnUI
