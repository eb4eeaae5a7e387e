#pragma once
// Reference behaviours of the terrain cache bake's material passes and material resolve (named by
// their pixel shaders), so a cell's materials reach its baked page on the software device.
//
// Material draws (kTerrainCacheMaterialBase, kTerrainCacheMaterialHeight): one draw per material
// and cell of the bake (the baked cell or one of its three earlier neighbours), its triangles
// those with a corner of the material. What they read:
// - the cell's bake vertices: POSITION two 16-bit signed integers, the hex offsets (dq, dr) from
//   the drawn cell's hex origin; TEXCOORD0 two bytes, whether the primary and secondary material
//   are present; TEXCOORD1 two bytes, the primary and secondary material index. A corner weighs 1
//   for the draw's material when one of its present materials is it, else 0;
// - the draw's record (b0, 32 bytes): the drawn cell's hex origin (q, r) as two 32-bit integers,
//   its offset from the baked cell (-sx, sy) in cells, the material's texel scale (two floats),
//   the material index (32-bit integer);
// - the bake level's block (b7, 112 bytes): at 0 the rectangle's offset (-2u - 1, 2v + 1), at 8
//   (2 / e, -2 / f) of the cell edge (e, f) in grid units, at 20 the border b of the height
//   targets (32-bit integer), at 40 the inner share S / (2b + S), at 48 the hex-to-world matrix
//   rows A, B, C and O (a hex (q, r) lies at q A + r B - (q + r) C + O, x and y of each row).
// A corner at grid offset (dq, dr) lies at the fraction (fx, fy) of the cell that the matrix's
// linear part gives against the cell's own extent (e, f - e / 2 in hex units), then at clip x =
// 2 fx - 2 sx - 2u - 1, clip y = -2 fy + 2 sy + 2v + 1: the baked cell's rectangle covers the
// target, the neighbours lie beside it whatever their place in a wrapped map. The height pass
// draws into the bordered height targets, the cell over their inner S x S texels. Material
// textures are sampled bilinearly and wrapped at the corner's world place (x, y) times the
// texel scale. With a weight w interpolated from the corners:
// - base pass: render target 0 takes (the base colour (entry 0) times w, w); further targets are
//   left alone;
// - height pass: render target 0 takes the height (entry 1's red) times w', render target 1
//   (the weights) w' = w, or 0 for a material without a base colour (a null view at entry 0).
// The bake's pipelines add the draws up, so the material targets hold weighted sums; a draw
// without a base colour under such a blend is skipped.
//
// Material resolve (kTerrainCacheMaterialResolve): the whole viewport; pixel (x, y) loads texel
// (x, y) of entry 0 (the summed base colour) and texel (x + b, y + b) of entry 3 (the summed
// weight W of the bordered height target, b from b7 at 20, 0 without the block). Render target 0
// takes (the base colour times a / W, a) with a = W held to 0..1: a premultiplied colour that
// the bake's pipeline lays under the decal pass's results, so the decals stay over the ground. A
// texel outside a texture, or a null view, loads as 0; a draw whose weights are all 0 under a
// blend that keeps the target for a zero source changes nothing and is skipped. As with the decal
// pass, the fog and specular targets are left alone.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsTerrainCacheBehaviour(uint8_t behaviour);
// Draws one draw of a material pass or of the resolve; false when it draws nothing because it
// cannot run it.
bool DrawTerrainCache(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                      const Raster::Targets& targets);
} // namespace D3D12Internal
