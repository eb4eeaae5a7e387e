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
//
// The water and coasts (kStrategicWater): a draw of the flat hexagon's 12 indices (vertex v is
// corner v of the same unit hexagon), one cell an instance (at most 8). What it reads:
// - b8, the view block, as above; b7, the colours' block: four float4 colours from byte 64
//   (bank visible, bank revealed, water visible, water revealed);
// - b0, the draw's record (3,712 bytes): instance k's world matrix at 64 k, its three slots'
//   revealed weights at 3072 + 16 k, its colour indices at 3200 + 16 k (bank) and 3328 + 16 k
//   (water), and at 3212 + 16 k its water slots (bit s for slot s) and river edges (bit 3 + e:
//   e 0 the edge between slots 0 and 1, 1 between 0 and 2, 2 between 1 and 2).
// Each pixel takes its nearest slot as the terrain rows do; near the edge to the next nearest
// slot, when that edge carries a river it shows the nearest slot's water colour, else, when one
// of the two is water and the other land, the bank colour on the land side and the water colour
// on the water side (a slot not revealed draws nothing). The piece
// textures are not read. A draw whose view block, record or colours are missing or short draws
// nothing.
//
// The sprites (kStrategicSprites): a draw of one quad's indices (its vertices' POSITION, x and
// y in -0.5..0.5, and TEXCOORD0, u and v in 0..1), one sprite an instance (at most 32). What it
// reads: b8, the view block, as above; b0, the draw's record (4,096 bytes): instance k's world
// matrix at 64 k, its texture region (left, top, right, bottom) at 2048 + 16 k, its colour at
// 2560 + 16 k and at 3072 + 16 k the slice of texture 0 (table entry 0) it shows. Each pixel
// takes texture 0 at the quad's point of the region, times the colour; a texel of alpha 0 leaves
// the pixel as it is. A draw whose view block or record is missing or short draws nothing.
//
// The routes (kStrategicRoutes): a draw of the flat hexagon's 12 indices (vertex v is corner v of
// the unit hexagon), one route piece of one cell a draw. What it reads: b8, the view block, as
// above; b0, the draw's record (208 bytes): the cell's world matrix at 0, its three slots'
// revealed weights at 128 and from 144 the piece's route record of each slot (four 32-bit words:
// x flip, y flip, kind, 1; all zero where the slot has none); table entries 1-3, the slots' route
// art, each sampled once at its middle. Each pixel takes its nearest slot as the terrain rows do
// and is drawn in that slot's route colour when it lies within 0.1 (cube distance) of the road
// the slot's record stands for. A slot's road lies in the third of the hexagon between its plot's
// centre (corner 0, 4 or 2), its plot's first edge (from the middle to corner 1, 3 or 1) and its
// second (to corner 5, 5 or 3): of kind 2 and 3 the straight road from the plot's centre to the
// first or the second edge's middle (which kind goes over which edge follows the slot and its
// flips, as the cell grid writes them); of kinds 0 and 1 the diagonal bends from one edge's
// middle round the first edge's far corner, the cell's middle or the second edge's far corner.
// A record the cell grid does not write, or a slot not revealed, draws nothing; the blend
// texture (entry 0) is not read. A draw whose view block or record is missing or short draws
// nothing.
//
// The clutter (kStrategicClutter): a draw of the flat hexagon's 12 indices, one cliff piece or
// bridge of one cell a draw. What it reads: b8, the view block, as above; b0, the draw's record
// (192 bytes): the cell's world matrix at 0, its slots' revealed weights at 128, whether each
// slot is out of sight (1.0) at 144, the piece's side value of each slot at 160 and its use flag
// of each slot at 176 (32-bit integers); table entries 1 and 2, the piece's art in sight and
// out of sight, each sampled once at its middle. A side value names one side of one of the
// cell's plot edges: 0 slot 1's and 3 slot 2's of the edge between slots 1 and 2, 1 slot 1's and
// 4 slot 0's of the edge between slots 0 and 1, 2 slot 2's and 5 slot 0's of the edge between
// slots 0 and 2. Each pixel takes its nearest slot as the terrain rows do; a slot whose use flag
// is clear, which is not revealed or whose side lies on an edge of other slots draws nothing.
// A piece whose used slots each name their own side is a bridge: the band 0.32 wide (cube
// distance) round the way from one plot's centre to the other's, 0.35 of the way out from the
// edge's middle each side. Any other piece is a cliff: the band within 0.2 (the distance
// between the two slots' weights) of the edge, on the side of the slot its side value names.
// Either is drawn in the slot's art, in sight or out of sight; a texel of alpha 0 draws nothing.
// A draw whose view block or record is missing or short draws nothing.
//
// The reference map (kStrategicReferenceMap): a draw of one quad's indices (its vertices'
// POSITION, x and y in 0..1, and TEXCOORD0). What it reads: b8, the view block, as above; b0, the
// draw's record (32 bytes): the world rectangle (left, bottom, right, top) at 0 and the alpha at
// 16; table entry 0, the picture. Each corner lies at the rectangle's point of its position;
// each pixel takes the picture at its texture coordinates, its alpha times the record's (held
// to 0..1), for the pipeline to blend over the map. A draw whose view block or record is missing
// or short draws nothing.
//
// The overlay (kStrategicOverlayGrid, kStrategicOverlayOwnerBorder, kStrategicOverlayFill and
// kStrategicOverlayLines, one a variant of its program): a draw of the flat hexagon's 12 indices,
// one kind of one cell a draw. What it reads: b8, the view block, as above; b0, the draw's record
// (720 bytes): the cell's world matrix at 0, from 128 seven weight matrices (64 bytes each), the
// slots' colours at 576 and second colours at 624 and their revealed weights at 672. The weights
// hold the cell's border code: bit s (slot s differs from both others) and bit 3 + t (the two
// slots but t agree and differ from t), each at its element: of the layer blocks' matrices (the
// fog's and lenses' lines) bit 0 at matrix 0 (0, 0), 1 at 1 (0, 1), 2 at 2 (0, 2), 3 at 0 (1, 1),
// 4 at 1 (1, 2), 5 at 2 (1, 0); of the owner borders' at the same elements of matrix 0 or 1
// (bits 0 and 3), 2 or 3 (bits 1 and 4) and 4 (bits 2 and 5). A border runs on slot s's side of
// its edge to slot t where bit s or bit 3 + t is set; the far corners' bits are not read (the
// cells beyond draw those borders). Each pixel takes its nearest slot as the terrain rows do; a
// slot not revealed draws nothing, nor does a colour of alpha 0. The grid draws within 0.05 (the
// distance between the two nearest slots' weights) of every edge in the slot's colour; the lines
// within 0.1 of a bordered side, in the slot's colour; the owner borders within 0.16 of a
// bordered side, the outer half in the slot's colour and the inner half in its second; the fills
// the slot's whole third in its colour, its alpha as given for the pipeline to blend. The
// textures are not read. A draw whose view block or record is missing or short draws nothing.
#include "RasterCore.h"

namespace D3D12Internal
{
bool DrawStrategicTerrain(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                          const Raster::Targets& targets);
// Whether the behaviour is one of the strategic view's.
bool IsStrategicBehaviour(uint8_t behaviour);
// Any of them, by the program's.
bool DrawStrategic(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Raster::Targets& targets);
} // namespace D3D12Internal
