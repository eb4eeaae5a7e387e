#pragma once
// How the world map's hexes are laid out in the world: the map-wide layout matrix, the
// outline of one hex and its triangulation, and the neighbour rule of the offset grid. Rows
// are 0.866 hex sizes apart, odd rows shifted half a hex towards larger columns, and the map's
// centre sits at the world origin.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace HexMath
{
// The unit hex's corners in cube coordinates (q, r, s, w = 1); corner 0 at about -30 degrees,
// then counter-clockwise.
extern const ZhqVector4 HexCorners[6];
// Four triangles over those corners.
extern const uint16_t HexFanIndices[12];
// Reference points spanning the rectangle around the unit hex, in cube coordinates.
extern const ZhqVector4 HexBounds[4];

void CopyHexCorners(ZhqVector4 destination[6]);
void CopyHexFanIndices(uint16_t destination[12]);

// World position (origin at the map's centre) to axial hex coordinates (q, r), for a map of
// columns x rows hexes of hexSize world units.
ZhqMatrixRow BuildLayoutMatrix(int32_t columns, int32_t rows, float hexSize);

// Narrows u about 0.5 by the hex's width-to-height ratio; v unchanged.
ZhqMatrixRow BuildUVSkewMatrix();

// The six corners of a hex as offsets from its centre, through the cube form of a hex-to-world
// matrix (the translation row cancels).
void GetCornerOffsets(const ZhqMatrixRow& hexToWorld, ZhqVector2 offsets[6]);

// Texture coordinates of six cube-coordinate points over the rectangle around the unit hex.
void GetCornerUVs(const ZhqVector4 points[6], ZhqVector2 uvs[6]);

// Directions of the offset grid: 0 and 1 along the row, 2 and 5 the row above, 4 and 3 the
// row below; 6 is no direction.
constexpr int32_t kNoDirection = 6;

// The neighbour of (x, y) in a direction; no wrap or bounds check. evenRowsShifted swaps
// which rows sit half a hex towards +x.
void GetOffsetNeighbour(bool evenRowsShifted, int32_t direction, int32_t x, int32_t y, int32_t& outX, int32_t& outY);

int32_t OppositeDirection(int32_t direction);
} // namespace HexMath
