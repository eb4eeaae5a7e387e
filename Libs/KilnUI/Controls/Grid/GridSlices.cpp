/*
 * Both functions walk the same placement table, so a piece's size and position follow from its
 * column and row alone. Slicing fills an array of natural piece sizes. Layout takes such an array,
 * rewrites the stretched axes in place and derives positions from the result, so the sizes must be
 * filled before layout runs.
 */
#include "KilnUI/Controls/Grid/GridSlices.h"

namespace KilnUI
{
namespace
{
// Indexed by GridPiece, so the order must match the enum, and kPieceAt must stay its inverse:
// piece 6 is column 2, row 0, and kPieceAt[2][0] is piece 6.
constexpr GridPieceRow kPieces[kGridPieceCount] = {
    {"C", 1, 1},  {"UC", 1, 0}, {"LC", 1, 2}, {"L", 0, 1},  {"R", 2, 1},
    {"UL", 0, 0}, {"UR", 2, 0}, {"LL", 0, 2}, {"LR", 2, 2},
};

// The piece at a column and row.
constexpr uint8_t kPieceAt[3][3] = {
    // row 0, 1, 2 of column 0, 1, 2
    {kGridUpperLeft, kGridLeft, kGridLowerLeft},
    {kGridUpper, kGridCentre, kGridLower},
    {kGridUpperRight, kGridRight, kGridLowerRight},
};
} // namespace

const GridPieceRow& GetGridPieceRow(uint32_t piece)
{
    return kPieces[piece < kGridPieceCount ? piece : 0];
}

void ComputeGridSlices(const ZhqVector2& start, const ZhqVector2& corner, const ZhqVector2& size,
                       const ZhqVector2& textureSize, ZhqVector2 (&sizes)[kGridPieceCount],
                       ZhqVector2 (&starts)[kGridPieceCount])
{
    // With corner 8, size 16 and no region size, the region is 32 and the last band 32 - 24 = 8,
    // equal to the first. A region of 40 makes it 16.
    const float regionX = textureSize.x == 0.0f ? 2.0f * corner.x + size.x : textureSize.x;
    const float regionY = textureSize.y == 0.0f ? 2.0f * corner.y + size.y : textureSize.y;
    // Band widths and starts per column (x) and row (y): corner, middle, what is left.
    const float widths[3] = {corner.x, size.x, regionX - (corner.x + size.x)};
    const float heights[3] = {corner.y, size.y, regionY - (corner.y + size.y)};
    const float lefts[3] = {start.x, start.x + corner.x, start.x + corner.x + size.x};
    const float tops[3] = {start.y, start.y + corner.y, start.y + corner.y + size.y};
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        sizes[i] = ZhqVector2(widths[kPieces[i].column], heights[kPieces[i].row]);
        starts[i] = ZhqVector2(lefts[kPieces[i].column], tops[kPieces[i].row]);
    }
}

void ComputeGridLayout(const ZhqVector2& control, const ZhqVector2& horizontalKerning,
                       const ZhqVector2& verticalKerning, ZhqVector2 (&sizes)[kGridPieceCount],
                       ZhqVector2 (&positions)[kGridPieceCount])
{
    const float kl = horizontalKerning.x, kr = horizontalKerning.y;
    const float kt = verticalKerning.x, kb = verticalKerning.y;
    // The middle column stretches within its row, the middle row within its column.
    for (uint32_t row = 0; row < 3; ++row)
    {
        const uint8_t middle = kPieceAt[1][row];
        // Control 100, side pieces 10 and kerning 2 on both sides give 100 - 20 + 4 = 84. Placed
        // at x = 8, the piece ends at 92 and overlaps both neighbours by 2.
        sizes[middle].x = control.x - sizes[kPieceAt[0][row]].x - sizes[kPieceAt[2][row]].x + kl + kr;
    }
    for (uint32_t column = 0; column < 3; ++column)
    {
        const uint8_t middle = kPieceAt[column][1];
        sizes[middle].y = control.y - sizes[kPieceAt[column][0]].y - sizes[kPieceAt[column][2]].y + kt + kb;
    }
    for (uint32_t i = 0; i < kGridPieceCount; ++i)
    {
        const uint8_t column = kPieces[i].column, row = kPieces[i].row;
        float x = 0.0f, y = 0.0f;
        if (column == 1)
            x = sizes[kPieceAt[0][row]].x - kl;
        else if (column == 2)
            x = control.x - sizes[i].x;
        if (row == 1)
            y = sizes[kPieceAt[column][0]].y - kt;
        else if (row == 2)
            y = control.y - sizes[i].y;
        positions[i] = ZhqVector2(x, y);
    }
}
} // namespace KilnUI
