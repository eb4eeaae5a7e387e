#pragma once
// Reference behaviours of the world view's screen passes and its sky, named by the pixel
// shader, so the final image and the sky become pixels on the software device. Each tests and
// writes depth as its pipeline says: the passes lie at the near plane (their pipelines draw
// without depth), the sky at the far plane, so whatever stands nearer hides it.
//
// What each reads (root constant buffer 0, little-endian floats; texture table entry 0):
// - kScreenCopy: the 96-byte blit record (only its presence); every viewport pixel takes
//   texture 0 sampled at its centre, the viewport spanning the texture.
// - kScreenExposure: the same, the colour channels times the record's exposure at 56.
// - kScreenSubrect: the record's source rectangle at 16 (x0, y0, x1, y1 as fractions of the
//   source texture) and destination rectangle at 32 (fractions of the viewport): pixels whose
//   centres lie inside the destination take the matching source texel; the rest are left.
// - kSkyFrame: the 336-byte sky record, the sixteen frame corners at 80 (clip x, y, then two
//   unused floats, 16 bytes a corner), drawn as the triangles of the bound index buffer; the
//   sky texture covers the viewport once, its u scaled by the aspect factor at 72.
// - kSkyFullScreen: the same record and texture over the whole viewport.
// - kMovieBlit: no record; texture 0 over the viewport (the movie's fitted rectangle).
// - kMovieConvert: four rows at the record's start (luma, Cr, Cb, constant; R, G, B, A each)
//   and textures 0-3 (Y, Cr, Cb, A planes): RGB = Y x luma + Cr x Cr-row + Cb x Cb-row +
//   constant from each plane's first channel, clamped to 0..1; alpha from plane 3.
// A draw whose record is short or not finite draws nothing.
#include "RasterCore.h"

namespace D3D12Internal
{
bool IsScreenPassBehaviour(uint8_t behaviour);
// Draws one draw of a screen-pass behaviour; false when it draws nothing because it cannot run it.
bool DrawScreenPass(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Raster::Targets& targets);
} // namespace D3D12Internal
