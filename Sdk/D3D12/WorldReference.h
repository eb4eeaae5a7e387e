#pragma once
// Reference behaviour of the world's mesh shaders (kWorldMesh and its model and particle forms,
// named by the pixel shader): each
// corner's world position goes through the view-projection of the view constant block, and
// the pixel takes the corner's colour times texture 0. It is the device's reference program
// for those shaders, as the UI's are for the UI's sets, so the world's frames become pixels.
//
// What it reads (constant buffers by register, found through the root signature; row-major
// float matrices applied to row vectors, the translation in the last row):
// - b8, the view constant block: the view-projection at byte 0 (64 bytes);
// - the draw's vertices through the input layout's slot-0 elements, in one of two forms:
//   - world form: POSITION of two to four floats (x, y, z; w ignored), COLOR0 (white when
//     absent) and TEXCOORD0 (two floats); texture 0 is sampled at TEXCOORD0;
//   - terrain cell form: POSITION of two 16-bit signed integers, hex offsets (dq, dr) from the
//     cell's hex origin, and TEXCOORD0 of one 32-bit word whose low half is the height as a
//     half float. The cell's hex origin (q, r) is two 32-bit integers at bytes 8 and 12 of the
//     draw's record (b0), the map copy's offset two floats (x, y) at bytes 32 and 36. b7 is the
//     terrain's block: its first 64 bytes the hex-to-world matrix, rows A, B, C and O (a hex
//     (q, r) lies at q A + r B - (q + r) C + O, x and y of each row), then at 80 and 96 the rows
//     of the ground-colour texture's coordinates (u = x a + y b + c of the world position, and
//     v alike), taken before the copy's offset moves the corner. The corner's colour is white;
//     the texture is table entry 16, the map's ground colours (entries 0-15 are cache pages).
//     A record of 64 bytes whose bytes 48-63 give the cell page's world rectangle (min x, min y,
//     max x, max y; min y the page's top row) lays texture 0, the cell's baked page, over the
//     ground by the page's alpha, where the bake's decals cover it.
// - cache decal form (kTerrainCacheDecal): the world form's POSITION (x, y) placed onto the whole
//   target by the bake rectangle at bytes 16-31 of b7 (the bake slot's block; min x, min y, max
//   x, max y, min y at the top row), in texture 0 at TEXCOORD0, unlit, blended as the pipeline
//   says into render target 0 (the base colour; the fog and specular targets are left alone).
// - model form (kWorldModel): the world form's vertices in the model's own space, placed by the
//   object-to-world matrix in the first 64 bytes of the draw's record (b0);
// - spline model form (kWorldModelSpline): a wall piece, the model form's vertices bent along its
//   wall run's curve before the matrix places them. The record (b0) is 112 bytes: the matrix,
//   16 bytes of draw reference, then at 80 the piece's spline parameters (start offset, 1 / run
//   length, segment count, first float of the chain); the chain is texture 22, a buffer of
//   32-bit floats holding 2n + 1 points (x, y, z) of n quadratic Bezier segments. A vertex
//   (x across, y along, z up) lies at the chain's point C at t = start + y / run length (held
//   to 0.001..0.999), moved by x along the chain's right (T.y, -T.x) of its horizontal tangent
//   T and by z upwards. A chain past the buffer's end draws nothing.
// - particle form (kWorldParticle): POSITION four floats, the particle's centre; TEXCOORD1's
//   first two floats the corner's offsets (cx, cy) along BINORMAL (right) and TANGENT (up),
//   three floats each: the corner lies at centre + cx right + cy up. TEXCOORD0 as in the
//   world form; the colour COLOR0 (the emitter's) times COLOR1 (the particle's) when present.
// - fog form of the terrain cells (kWorldMeshFogged): the terrain cell form, its colour the lit
//   ground, then the fog over it. b8 holds the fog's rows from 160 (a block of 224 bytes): the
//   mask's world minimum and 1 / its extent (u = (x - min x) / extent, v = 1 - (y - min y) /
//   extent of the corner's place after the copy's offset), the hatch colour, the hatches' and
//   the parchment's UV transforms (u = x a + y b, v = x c + y d). Table entries 17-19 are the
//   fog mask (its red the full fog, its green the fog; bilinear, clamped), the parchment and the
//   hatches (slice 0, its red the stroke; bilinear, wrapped): the lit colour goes towards the
//   hatch colour by the stroke where the fog is, and the parchment replaces it where the full
//   fog is. A block without the rows, or no mask, leaves the lit ground.
// - fog decorations (kFogSpriteFullFog, kFogSpriteMidFog): the world form in texture 0, its alpha
//   times the mask's (table entry 2) full fog, or its fog less its full fog, at the corner's place
//   (b8's row at 160, as above); without the rows nothing shows.
// - fog coastlines (kFogCoastlines): the world form's POSITION (x, y) at a height of 0.1, in the
//   stripe colour of b8's row at 224 (a block of 240 bytes; its w the stripes' count, at least 1):
//   where the mask's (table entry 0) blue, the coast's band, times the count has a fraction below
//   one half, the alpha is the mask's fog less its full fog, elsewhere 0.
// - overlay form of the terrain cells (kTerrainOverlay): the terrain cell form, unlit, in texture
//   0 (the map's overlay) at u = x a + y b + c, v alike of the corner's place before the copy's
//   offset, the rows (a, b, c, 0) at bytes 64 and 80 of the view block (b8, at least 96 bytes).
// The terrain cells and models are lit: their colour times the view's light, bytes 144-159 of
// the view block (the sun's colour, three floats, then the exposure); a block of fewer bytes or
// an exposure of zero leaves them unlit.
// Textures are sampled when the pixel shader reads texture 0 (a null view samples as zero);
// otherwise the colour is the corner's alone. Triangle lists and strips, indexed or not,
// every instance alike; depth, culling and blending as the pipeline says (Rasterizer.h). The
// mesh, model and particle forms also draw with no colour target: the depth alone is written.
// A draw whose view block, record or terrain block is missing or short, or whose vertex
// elements are of other formats, draws nothing.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsWorldBehaviour(uint8_t behaviour);
// The world behaviours that draw into a depth target alone.
bool IsDepthOnlyBehaviour(uint8_t behaviour);
// `size` bytes of the constant buffer bound at register b<reg>; null when none is bound there
// or it holds fewer.
const uint8_t* ConstantBytes(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, uint32_t reg,
                             uint32_t size);
// The 32-bit floats of the buffer view (format 41) at entry `slot` of the pixel shader's texture
// table, `count` of them; null for anything else.
const float* BufferFloats(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot,
                          uint64_t& count);
// Draws one draw of the world mesh behaviour; false when it draws nothing because it cannot run it.
bool DrawWorld(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Raster::Targets& targets);
} // namespace D3D12Internal
