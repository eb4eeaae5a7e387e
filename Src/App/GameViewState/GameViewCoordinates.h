#pragma once
// Conversions between world positions and hexes of the game view's world grid, and the
// world rectangle of the part of the map the local player has revealed (which bounds the
// camera). Free functions over a grid so the UI queries and the tests share them.
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>

struct WorldGrid;

namespace App
{
namespace GameViewCoordinates
{
// Hex column and row as packed in one 64-bit value: column | row << 32.
uint64_t PackHex(TZhqInt2 hex);

// The hex holding a ground position. A wrapping map brings the column into 0..W-1 (the row
// is kept); off a map that does not wrap, and for a non-finite position, (-1, -1).
TZhqInt2 WorldToHex(const WorldGrid& grid, bool wraps, const ZhqVector3& world);

// On a wrapping map, moves the position by whole map widths until its hex column lies in the
// map; otherwise (and for a non-finite position) returns it unchanged.
ZhqVector3 WrapWorldPosition(const WorldGrid& grid, bool wraps, const ZhqVector3& world);

// Direction code 0..5 of the neighbour towards which the position lies inside its hex.
int32_t GetHexDirectionAt(const WorldGrid& grid, const ZhqVector3& world);
// The same for the offset (fq, fr) of a position from its hex centre in cube coordinates.
// Ties go to the first of the codes 0, 4, 2, 3, 1, 5.
int32_t PickHexDirection(float fq, float fr);

// The widest run of unmarked columns around the ring: (first unmarked column, the marked
// column after it), the first raised by W when the revealed span wraps past the last column.
// (0 + W, 0) when every column is marked. marks holds W bytes, at least one non-zero.
TZhqInt2 WidestUnmarkedGap(const uint8_t* marks, int32_t columns);

// (x0, y0, x1, y1) of the revealed part of the map: plot states are W x H bytes (bits 0-1
// non-zero = revealed), pins the hexes of the map pins the local player sees. Falls back to
// the grid's bounds when nothing is revealed or the revealed span, framed for the minimap,
// leaves less than ten hexes of the map's width outside.
ZhqVector4 ComputeRevealedBounds(const WorldGrid& grid, const uint8_t* plotStates, const TZhqInt2* pins,
                                 size_t pinCount);
} // namespace GameViewCoordinates
} // namespace App
