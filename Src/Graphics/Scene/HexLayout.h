#pragma once
// How the world map's hexes are laid out in the world: the map-wide layout matrix and the
// outline of one hex. Rows are 0.866 hex sizes apart, odd rows shifted half a hex towards
// larger columns, and the map's centre sits at the world origin.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace HexMath
{
// World position (origin at the map's centre) to axial hex coordinates (q, r), for a map of
// columns x rows hexes of hexSize world units.
ZhqMatrixRow BuildLayoutMatrix(int32_t columns, int32_t rows, float hexSize);

// The six corners of a hex as offsets from its centre, through the cube form of a hex-to-world
// matrix (the translation row cancels). Corner 0 is at about -30 degrees, then
// counter-clockwise.
void GetCornerOffsets(const ZhqMatrixRow& hexToWorld, ZhqVector2 offsets[6]);
} // namespace HexMath
