#pragma once
// Snapping fractional cube hex coordinates to whole hexes; used wherever a world position
// has to name the hex it lies in.

#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>

namespace HexMath
{
// Rounds count points of fractional cube coordinates (q, r, s, w) to hexes. Each component is
// rounded half away from zero; when the rounded components do not sum to 0, the one rounded the
// wrong way the most is recomputed from the other two (ties go to q, then r). w is written as
// 1.0. destination may be source. Returns destination.
ZhqVector4* RoundCubeCoords(ZhqVector4* destination, const ZhqVector4* source, size_t count);

// Offset-coordinate layouts: plots shift odd rows half a hex east, the strategic view's
// corner cells shift even rows.
enum OffsetForm : int32_t
{
    kOddRowsShifted = 0,
    kEvenRowsShifted = 1,
};
enum OffsetDirection : int32_t
{
    kEast = 0,
    kWest = 1,
    kSouthEast = 2,
    kNorthWest = 3,
    kNorthEast = 4,
    kSouthWest = 5,
};

struct OffsetPoint
{
    int64_t x = 0;
    int64_t y = 0;
    constexpr bool operator==(const OffsetPoint&) const = default;
};

// The neighbour of (x, y) in a direction; no wrapping (callers wrap). Odd rows include
// negative ones (y & 1 on two's complement). 64-bit so that no input overflows. A direction
// outside 0..5 gives (x, y).
constexpr OffsetPoint OffsetNeighbour(int32_t form, int32_t direction, int64_t x, int64_t y)
{
    const int64_t odd = y & 1;
    // Half-hex step east and west of the row above and below.
    const int64_t east = form == kEvenRowsShifted ? 1 - odd : odd;
    const int64_t west = 1 - east;
    switch (direction)
    {
    case kEast:
        return {x + 1, y};
    case kWest:
        return {x - 1, y};
    case kSouthEast:
        return {x + east, y - 1};
    case kNorthWest:
        return {x - west, y + 1};
    case kNorthEast:
        return {x + east, y + 1};
    case kSouthWest:
        return {x - west, y - 1};
    default:
        return {x, y};
    }
}
} // namespace HexMath
