#pragma once
// Reference behaviours of the bloom chain and the colour-key grading, named by the pixel
// shader, so the world's final image is bloomed and graded on the software device as the
// shaders of the screen-pass package say.
//
// What each reads: root constant buffer 0, the 96-byte blit record (little-endian floats):
// weights at 0 (w0, w1, w2), exposure at 56, bloom strength at 60, bloom width at 64, bloom
// threshold at 68. Textures by table entry: 0 the source, 1 the bloom level, 7 and 8 the
// colour keys (32 x 32 x 32 volumes); a missing texture samples as 0. A pixel's source area
// is the part of texture 0 its viewport footprint covers.
// - kBloomBright: the source area's mean times the exposure; of it, only what its least
//   channel m has above the threshold (near-white light): colour x (m - t) / m, else 0.
// - kBloomDownsample: the source area's mean (no record).
// - kBloomUpsample: texture 0 plus the width times texture 1, both bilinear at the pixel.
// - kBloomComposite*: c = the exposure times texture 0 at the pixel (point) plus the strength
//   times texture 1 (bilinear); no key: c itself; one key: w0 key0(g) + w1 g; two keys:
//   w0 key0(g) + w1 key1(g) + w2 g, where g is c clamped to 0..1.
// - kColorKeyGrade: g = the exposure times texture 0 (point), clamped; w0 key0(g) + w1 key1(g)
//   + w2 g.
// A key is looked up trilinearly (clamped) at g: each texel holds the graded colour of its centre,
// as the built-in identity key (texel i of 32 holds (i + 1/2) / 32). Alpha is texture
// 0's (1 for the chain's levels). A draw whose record is short or not finite draws nothing.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsGradingBehaviour(uint8_t behaviour);
// Draws one draw of a grading behaviour; false when it draws nothing because it cannot run it.
bool DrawGradingPass(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry,
                     const Raster::Targets& targets);
} // namespace D3D12Internal
