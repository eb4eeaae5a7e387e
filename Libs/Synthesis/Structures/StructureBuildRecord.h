#pragma once
// What the terrain context hands every structure builder besides its description: the hex
// map and the six matrices of the synthesis parameters (the fifth is hex to world).

#include "Synthesis/HexMap.h"

#include "Types/Math/ZhqMatrixRow.h"

namespace Synthesis
{
struct StructureBuildRecord
{
    HexMap hexMap;
    ZhqMatrixRow matrices[6] = {};
};

// Hex directions 0-5 as cube steps (dq, dr); ds = -dq - dr.
inline constexpr int32_t kHexSteps[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

// A hex map lookup every builder uses: columns wrap on wrapping maps, anything else off the
// map answers null (rows never wrap).
inline const HexMapCell* CellAtCube(const HexMap& map, int32_t q, int32_t r)
{
    return map.At(CubeToHexX(q, r), r);
}

// The bit of a class index in a 32-bit class mask; indices outside 0-31 have none.
inline uint32_t ClassBit(int32_t index)
{
    return index >= 0 && index < 32 ? 1u << index : 0u;
}
} // namespace Synthesis
