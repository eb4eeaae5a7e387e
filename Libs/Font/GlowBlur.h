#pragma once
// The glow of a glyph: a separable blur of radius r over an n x n single-channel cell, with
// 8-bit kernel taps and clipped edges.
#include <cstdint>

namespace Font
{
constexpr int32_t kMaxGlowRadius = 64;
constexpr int32_t kMaxGlowSide = 256;

// Taps k[0..radius] (at most kMaxGlowRadius); returns how many were written.
int32_t MakeGlowKernel(int32_t radius, int32_t* taps);
// Blurs pixels (side x side, row pitch side, side at most 256) in place; scratch holds
// side x side bytes.
void GlowBlur(uint8_t* pixels, uint8_t* scratch, int32_t side, int32_t radius);
} // namespace Font
