/*
 * Turns ground positions into hexes and finds the world rectangle round the revealed plots. A
 * position goes through the grid's matrix to fractional cube coordinates, is rounded to a hex
 * there, and then becomes an offset column and row. The column stays unwrapped in 64 bits until a
 * caller either folds it into the map or rejects it. For the revealed area, columns are treated as
 * a ring: marking them and removing the widest unmarked gap gives the shortest span, which may run
 * past the last column. Nothing here keeps state between calls.
 */
#include "App/GameViewState/GameViewCoordinates.h"

#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Platform/NumberConversion.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace App
{
namespace GameViewCoordinates
{
namespace
{
// Returned in place of a hex; both coordinates are negative, so callers' range tests refuse it.
constexpr TZhqInt2 kOffMap = {-1, -1};

// Cube offsets of the six neighbours, in the order that decides ties.
struct DirectionCandidate
{
    // The third cube coordinate is not stored: it is -q - r, as PickHexDirection works it out for
    // the difference.
    int32_t code;
    float q;
    float r;
};
constexpr DirectionCandidate kDirectionOrder[] = {
    {0, 0.0f, 1.0f}, {4, -1.0f, 0.0f}, {2, 1.0f, -1.0f}, {3, 0.0f, -1.0f}, {1, 1.0f, 0.0f}, {5, -1.0f, 1.0f},
};

ZhqVector4 ToFractionalCube(const WorldGrid& grid, const ZhqVector3& world)
{
    // x and y of the result are the cube coordinates q and r, not yet rounded.
    return ZhqMatrixRow::TransformVector4(world, grid.worldToHex);
}

// Offset column (unwrapped, 64-bit so a saturated row cannot overflow it) and row.
void ToOffset(const WorldGrid& grid, const ZhqVector3& world, int64_t& column, int32_t& row)
{
    const ZhqVector4 fractional = ToFractionalCube(grid, world);
    ZhqVector4 rounded;
    HexMath::RoundCubeCoords(&rounded, &fractional, 1);
    // After rounding, y is the row. The clamp keeps a far-off position from overflowing the
    // conversion.
    row = Platform::ClampToInt32(rounded.y);
    // Rows lean by half a column in cube coordinates, which row >> 1 takes back: q 3 in row 5 is
    // column 5. The shift rounds down, so row -1 gives -1 and not 0.
    column = static_cast<int64_t>(Platform::ClampToInt32(rounded.x)) + (row >> 1);
}

bool IsFinite(const ZhqVector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Floor division: how many whole map widths column lies right of the map.
int64_t WidthsRightOfMap(int64_t column, int64_t width)
{
    // C++ division truncates towards zero, so a negative remainder needs one more step down. For
    // width 10, column 25 gives 2 and column -1 gives 0, then -1. The width must not be 0.
    int64_t k = column / width;
    if (column % width < 0)
        --k;
    return k;
}

ZhqVector2 HexCentre(const WorldGrid& grid, int32_t column, int32_t row)
{
    return WorldGrid::GetPlotCentre(grid, column, row);
}
} // namespace

uint64_t PackHex(TZhqInt2 hex)
{
    // Going through uint32_t stops a negative column from sign-extending over the row: (-1, 2)
    // packs to 0x00000002FFFFFFFF.
    return static_cast<uint64_t>(static_cast<uint32_t>(hex.i)) | static_cast<uint64_t>(static_cast<uint32_t>(hex.j))
                                                                     << 32;
}

TZhqInt2 WorldToHex(const WorldGrid& grid, bool wraps, const ZhqVector3& world)
{
    if (!IsFinite(world))
        return kOffMap;
    int64_t column;
    int32_t row;
    ToOffset(grid, world, column, row);
    const int64_t width = grid.columns;
    if (wraps)
    {
        if (width <= 0)
            return kOffMap;
        // Column -3 on a map 10 wide lies -1 widths over, so it becomes 7.
        column -= WidthsRightOfMap(column, width) * width;
        return {static_cast<int32_t>(column), row};
    }
    // The row is compared in 64 bits, so that a negative one is not turned into a large unsigned
    // number.
    if (column < 0 || column >= width || row < 0 || static_cast<int64_t>(row) >= static_cast<int64_t>(grid.rows))
        return kOffMap;
    return {static_cast<int32_t>(column), row};
}

ZhqVector3 WrapWorldPosition(const WorldGrid& grid, bool wraps, const ZhqVector3& world)
{
    if (!wraps || !IsFinite(world) || grid.columns == 0)
        return world;
    int64_t column;
    int32_t row;
    ToOffset(grid, world, column, row);
    const int64_t width = grid.columns;
    const int64_t widths = WidthsRightOfMap(column, width);
    // A position already over the map comes back bit for bit, without a rounding step.
    if (widths == 0)
        return world;
    ZhqVector3 moved = world;
    // Worked in double and narrowed once at the end. With hexes 64 wide on a map of 10 columns, a
    // position in column 12 is one width over and moves left by 640.
    const double shift = static_cast<double>(widths) * static_cast<double>(width) * grid.hexSize;
    moved.x = Platform::NarrowToFloat(static_cast<double>(world.x) - shift);
    return moved;
}

// Picks the nearest neighbour centre by squared cube distance. (0.4, 0) is 0.72 from (1, 0) and
// farther from the others, so the code is 1. At the exact centre the six distances are equal and
// the first entry's code, 0, stays.
int32_t PickHexDirection(float fq, float fr)
{
    int32_t best = kDirectionOrder[0].code;
    float bestDistance = 0.0f;
    bool first = true;
    for (const DirectionCandidate& d : kDirectionOrder)
    {
        const float a = fq - d.q;
        const float b = fr - d.r;
        const float c = -a - b;
        const float distance = a * a + b * b + c * c;
        // The strict comparison keeps the earlier entry on a tie; a NaN distance never replaces
        // the first one.
        if (first || distance < bestDistance)
        {
            best = d.code;
            bestDistance = distance;
            first = false;
        }
    }
    return best;
}

int32_t GetHexDirectionAt(const WorldGrid& grid, const ZhqVector3& world)
{
    const ZhqVector4 fractional = ToFractionalCube(grid, world);
    ZhqVector4 rounded;
    HexMath::RoundCubeCoords(&rounded, &fractional, 1);
    return PickHexDirection(fractional.x - rounded.x, fractional.y - rounded.y);
}

TZhqInt2 WidestUnmarkedGap(const uint8_t* marks, int32_t columns)
{
    // Starting just after the highest marked column means that a gap across the map's edge is
    // counted in one run. Without a mark, last ends at -1 and the walk is skipped.
    int32_t last = columns - 1;
    while (last >= 0 && !marks[last])
        --last;
    TZhqInt2 best = {0, 0};
    if (last >= 0)
    {
        int32_t bestLength = 0;
        int32_t running = 0;
        int32_t gapStart = (last + 1) % columns;
        // Once round the ring, ending back at the highest marked column.
        for (int32_t step = 1; step <= columns; ++step)
        {
            const int32_t c = (last + step) % columns;
            if (!marks[c])
            {
                ++running;
                continue;
            }
            // With columns 2, 3 and 7 of 10 marked, the run 8, 9, 0, 1 has length 4 and beats 4,
            // 5, 6, giving (8, 2). Among equal gaps the first one met stays.
            if (running > bestLength)
            {
                bestLength = running;
                best = {gapStart, c};
            }
            running = 0;
            gapStart = (c + 1) % columns;
        }
    }
    // Puts the end of the span to the right of its start. With 8, 9, 0 and 1 of 10 marked the gap
    // is (2, 8), returned as (12, 8).
    if (best.i <= best.j)
        best.i += columns;
    return best;
}

ZhqVector4 ComputeRevealedBounds(const WorldGrid& grid, const uint8_t* plotStates, const TZhqInt2* pins,
                                 size_t pinCount)
{
    const ZhqVector4 whole = {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
    const int32_t width = static_cast<int32_t>(std::min<uint32_t>(grid.columns, INT32_MAX));
    const int32_t height = static_cast<int32_t>(std::min<uint32_t>(grid.rows, INT32_MAX));
    // An empty grid has no column to mark, and the ring walk would divide by 0.
    if (width <= 0 || height <= 0)
        return whole;

    // Pins off the map name no revealed ground; they would also push the rows past the map.
    auto onMap = [&](const TZhqInt2& p) { return p.i >= 0 && p.i < width && p.j >= 0 && p.j < height; };

    std::vector<uint8_t> marks(static_cast<size_t>(width), 0);
    int32_t top = height;
    int32_t bottom = 0;
    bool any = false;
    if (plotStates)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            const uint8_t* row = plotStates + static_cast<size_t>(y) * static_cast<size_t>(width);
            // Branch-free so the pass vectorises: one visit of each state byte.
            uint8_t rowRevealed = 0;
            uint8_t* mark = marks.data();
            for (int32_t x = 0; x < width; ++x)
            {
                // Just the two state bits count; whatever else the byte holds must not reveal a
                // plot.
                const uint8_t v = row[x] & 3;
                mark[x] |= v;
                rowRevealed |= v;
            }
            if (rowRevealed)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                any = true;
            }
        }
    }
    for (size_t i = 0; i < pinCount; ++i)
    {
        if (!onMap(pins[i]))
            continue;
        marks[static_cast<size_t>(pins[i].i)] = 1;
        top = std::min(top, pins[i].j);
        bottom = std::max(bottom, pins[i].j);
        any = true;
    }
    // WidestUnmarkedGap needs at least one mark, which this guarantees.
    if (!any)
        return whole;

    const TZhqInt2 gap = WidestUnmarkedGap(marks.data(), width);
    // gap.j is the first revealed column and gap.i the column after the last. For a revealed span
    // of 2 to 7 on 10 columns the corner hexes are columns 1 and 9. The right one is not clamped,
    // as a wrapped span lies past the last column.
    const int32_t leftColumn = std::max(gap.j - 1, 0);
    const int32_t topRow = std::max(top - 1, 0);
    const int32_t rightColumn = gap.i + 1;
    const int32_t bottomRow = std::min(bottom + 1, height - 1);

    const ZhqVector2 a = HexCentre(grid, leftColumn, topRow);
    const ZhqVector2 b = HexCentre(grid, rightColumn, bottomRow);
    ZhqVector4 rect = {a.x, a.y, b.x, b.y};
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    // Extends the rectangle from the two hex centres to the outer corners of those hexes.
    for (const ZhqVector2& centre : {a, b})
    {
        for (const ZhqVector2& corner : corners)
        {
            rect.x = std::min(rect.x, centre.x + corner.x);
            rect.y = std::min(rect.y, centre.y + corner.y);
            rect.z = std::max(rect.z, centre.x + corner.x);
            rect.w = std::max(rect.w, centre.y + corner.y);
        }
    }

    // The revealed ground as the minimap frames it: at the minimap's aspect it may be wider.
    MinimapFrame framed;
    // The unframed width serves when the minimap cannot build a frame.
    float framedWidth = rect.z - rect.x;
    if (Minimap_BuildFrameData(framed, rect, {grid.boundsMin.x, grid.boundsMin.y},
                               {grid.boundsMax.x, grid.boundsMax.y}))
        framedWidth = framed.width;
    const float mapWidth = static_cast<float>(grid.columns) * static_cast<float>(grid.hexSize);
    // With 64-unit hexes a map of 106 columns is 6784 wide, so a framed width up to 6144 still
    // leaves ten columns and keeps the small rectangle.
    if ((mapWidth - framedWidth) / 64.0f >= 10.0f)
        return rect;
    return whole;
}
} // namespace GameViewCoordinates
} // namespace App
