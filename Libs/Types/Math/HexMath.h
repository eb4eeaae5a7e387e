#pragma once
// Snapping fractional cube hex coordinates to whole hexes; used wherever a world position
// has to name the hex it lies in.

#include "Types/Math/ZhqVector.h"

#include <cstddef>

namespace HexMath
{
// Rounds count points of fractional cube coordinates (q, r, s, w) to hexes. Each component is
// rounded half away from zero; when the rounded components do not sum to 0, the one rounded the
// wrong way the most is recomputed from the other two (ties go to q, then r). w is written as
// 1.0. destination may be source. Returns destination.
ZhqVector4* RoundCubeCoords(ZhqVector4* destination, const ZhqVector4* source, size_t count);
} // namespace HexMath
