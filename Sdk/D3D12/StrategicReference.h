#pragma once
// Reference behaviour of the strategic view's terrain rows (kStrategicTerrain, named by the pixel
// shader): a draw of n hexagons takes no vertices; vertex v of its indices is corner v % 6 of
// hexagon v / 6. What it reads:
// - b8, the view block: the view-projection at byte 0 (64 bytes);
// - b0, the draw's record (at least 2176 + 16 n bytes, n from the index count: 12 indices a
//   hexagon): the cube-to-world matrix at 64 (rows q, r, s and the origin), the hexagons' cube
//   centres (q, r, s) from 128, 16 bytes each, from 1152 their three slots' weights and from
//   2176 the texture slices (blend, slots 0-2), 16 bytes each;
// - table entries 1-3: the slots' textures, each sampled once a hexagon at its middle, in the
//   hexagon's slice.
// The corners are the unit hexagon's in cube space round the centre; the three plots of a cell
// lie at its corners 0, 4 and 2 (slots 0, 1 and 2), and each pixel takes the slot whose corner
// is nearest, times that slot's weight (a weight of 0 leaves the pixel as it is). The blend
// texture (entry 0) is not read. A draw whose view block or record is missing or short draws
// nothing.
#include "RasterCore.h"

namespace D3D12Internal
{
bool DrawStrategicTerrain(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                          const Raster::Targets& targets);
} // namespace D3D12Internal
