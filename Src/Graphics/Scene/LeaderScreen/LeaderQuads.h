#pragma once
// Small geometry helpers of the leader scene's own passes.
#include <cstdint>

namespace LeaderQuads
{
// A vertex buffer of `count` vertices of the format whose first floats are `floatsPerVertex`
// values of `values`: the rest of each vertex, as long as the format's stride, is zero.
uint32_t CreateVertices(uint32_t format, const float* values, uint32_t count, uint32_t floatsPerVertex);
// Mips of a full chain down to 1 x 1.
uint32_t FullMipCount(uint32_t size);
} // namespace LeaderQuads
