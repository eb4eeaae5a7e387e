#pragma once
// What the map passes read of the synthesis input besides the hex map: the three matrices the
// terrain context puts first in the parameter block, and its feature-line graphs by id.

#include "Synthesis/Grid.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cstdint>

namespace Synthesis
{
struct FeatureLineGraph;
struct FloatGridPayload;
struct HexMap;

// Cell cube vectors to hex cube coordinates, and back; the fourth matrix maps cells to the world.
inline const ZhqMatrixRow& CellToHex(const Input& input)
{
    return input.parameters.matrices[0];
}
inline const ZhqMatrixRow& HexToCell(const Input& input)
{
    return input.parameters.matrices[1];
}
inline const ZhqMatrixRow& CellToWorld(const Input& input)
{
    return input.parameters.matrices[3];
}

// The cube vector of synthesis cell (x, y): (x, y - floor(x / 2), -x - y', 1) mapped by `m`,
// keeping the first two components.
inline void MapCell(const ZhqMatrixRow& m, int32_t x, int32_t y, float& u, float& v)
{
    const float a = static_cast<float>(x);
    const float b = static_cast<float>(y - (x >> 1));
    const float c = -a - b;
    u = a * m.mRow0.x + b * m.mRow1.x + c * m.mRow2.x + m.mRow3.x;
    v = a * m.mRow0.y + b * m.mRow1.y + c * m.mRow2.y + m.mRow3.y;
}
// A cube point (a, b, -a - b, 1) mapped by `m`, first two components.
inline void MapCube(const ZhqMatrixRow& m, float a, float b, float& u, float& v)
{
    const float c = -a - b;
    u = a * m.mRow0.x + b * m.mRow1.x + c * m.mRow2.x + m.mRow3.x;
    v = a * m.mRow0.y + b * m.mRow1.y + c * m.mRow2.y + m.mRow3.y;
}

// The structure's feature-line graph or detail grid, or null when the id names none (or
// another kind).
const FeatureLineGraph* FindGraph(const Input& input, uint32_t id);
const FloatGridPayload* FindDetailGrid(const Input& input, uint32_t id);

// Takes a use of the shared hex class bit grid; true when a use was taken (then Release must
// follow), which can be so with no words for an empty map.
bool AcquireClassBits(const HexMap& map, const AllocatorRef& reference, const uint32_t*& words);

// The cells of a block that lie in both of the tile's grids, relative to the padded corner;
// false when there are none (or a grid has no cells).
inline bool LocalSpan(const Rect& block, const Rect& padded, const Grid& a, const Grid& b, Rect& span)
{
    span = Rect{std::max(block.x0, padded.x0) - padded.x0, std::max(block.y0, padded.y0) - padded.y0,
                std::min({block.x1 - padded.x0, padded.x1 - padded.x0, a.size.x, b.size.x}),
                std::min({block.y1 - padded.y0, padded.y1 - padded.y0, a.size.y, b.size.y})};
    return a.Cells() && b.Cells() && span.x0 < span.x1 && span.y0 < span.y1;
}

// A column brought onto a map of `width` columns (non-negative remainder); width must be > 0.
inline int32_t WrapColumn(int64_t column, int32_t width)
{
    const int64_t rest = column % width;
    return static_cast<int32_t>(rest < 0 ? rest + width : rest);
}
} // namespace Synthesis
