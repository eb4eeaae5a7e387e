#pragma once
// Reference behaviour of the fog mask (kFogMaskMixed, kFogMaskUniform, named by the pixel
// shader): a draw of n hexes takes no vertices; vertex v is corner v % 3 of triangle (v % 18) / 3
// of hex v / 18, corner 0 the hex's centre, corners 1 and 2 the hexagon's corners t and t + 1.
// What it reads:
// - b0, the batch record (at least 16 + 16 n bytes): the offset of its entries in the weight
//   buffer (u32) at 0, from 16 the hexes' world centres (x, y), 16 bytes each;
// - b7, the mask block (112 bytes): the mask projection at 0 (a row-major matrix of row
//   vectors), then the hex-to-world rows A, B and C (x, y of each at 64, 80 and 96): a hex's
//   corner of cube coordinates (q, r, s) lies at its centre plus q A + r B + s C;
// - table entry 0, the hex spline table (256 x 256 RGBA8), and entry 1, the weight buffer (a
//   buffer view of 32-bit floats).
// A hex's entries are five floats each: seven from offset + 36 h for the mixed hexes (its own,
// then its neighbours in the direction order (0, 1), (-1, 0), (1, -1), (0, -1), (1, 0), (-1, 1)),
// one from offset + 6 h standing for all seven for the uniform ones. Each pixel's point in its
// hex is turned by sixths of a turn onto the sixth x >= y >= z (cube coordinates) the table
// covers, whose texel at that point holds the weights of the hex and of its neighbours (1, 0),
// (0, 1) and (1, -1), turned back with it; the pixel is the weighted sum of those four entries'
// first four values (full fog, fog, shallow water, seen), into render target 0; the same sum of
// their fifth (seen and not hidden by the world view's flags) is the red of render target 1, the
// height mask (R8G8, green 0), when the draw binds one. A draw whose record, block or weight
// buffer is missing or short, or whose entries lie past the buffer's end, draws nothing.
//
// The coast mask (kFogCoastSegments, kFogCoastJoins): an indexed draw without vertices, each
// index a corner. What it reads: b0, the draw's record (16 bytes): the map copy's offset (x, y);
// b7, the coast block (16 bytes): the extrude distance at 12; b8, the mask block: the mask
// projection at 0; table entry 0, the coast's kept points (a buffer view of 32-bit floats, x and
// y each). A segment's corner v is point v / 4 (v % 4 below 2) or the next (2 and 3), moved out
// by the extrude distance along the segment's left normal (the odd ones); a join's corner v is at
// point v / 8 + 1: itself (v % 8 = 0), moved out along the left normal of the segment before it
// (1), of the one after it (6), or of their mean (the others). Each pixel is (0, 0, band, 0), the
// band 1 on the line and 0 at the moved corners, for the pipeline to blend into render target 0.
// A draw whose blocks or points are missing or short draws nothing; a corner past the points
// leaves its triangle out.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsFogMaskBehaviour(uint8_t behaviour);
bool DrawFogMask(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Raster::Targets& targets);
bool IsFogCoastBehaviour(uint8_t behaviour);
bool DrawFogCoast(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Raster::Targets& targets);
} // namespace D3D12Internal
