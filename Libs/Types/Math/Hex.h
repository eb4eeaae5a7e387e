#pragma once
// Matrices and weights of the hexagonal map. Hex-local cube coordinates are a point
// relative to a hex centre as (x, y, z) with x + y + z = 0, one unit between neighbours.

#include "Types/Math/ZhqMatrixRow.h"

namespace Math
{
namespace Hex
{
// World to axial hex coordinates for hexes one unit apart: world (1, 0) goes to about
// (1, 0), world (0, 1) to about (-0.5774, 1.1547).
ZhqMatrixRow WorldToAxialMatrix();

// (q, r, 0) to cube coordinates (q, r, -q - r).
ZhqMatrixRow AxialToCubeMatrix();

// The three direction indices of the neighbours around the point's triangle of the hex,
// chosen by the order of the cube coordinates x, y and -x - y (ties take the first row
// whose order holds with >=).
void NeighbourTriangle(const ZhqVector2& point, int32_t indices[3]);

// 1 at the hex centre, falling to 0 at the neighbouring centres.
float CornerWeight(float x, float y, float z);
} // namespace Hex

// Rotation by angle about (1, 1, 1); correct only for vectors with x + y + z = 0.
ZhqMatrixRow CubeCoordinateRotation(float angle);
} // namespace Math
