#pragma once
// The fog's two vertex formats: position and texture coordinate (x, y, z, u, v) for the sprites
// and compass lines (the strategic view's sprite format), and a 2-D position (x, y) for the
// coastline hexes. Their strides are registered when no shader package has; a slot that a
// package gave another stride is not used.
#include "Graphics/VertexFormatStrides.h"

#include <cstdint>

constexpr uint32_t kFOWPositionUVFormat = 30;
constexpr uint32_t kFOWPositionUVStride = 20;
constexpr uint32_t kFOWFloat2Format = 31;
constexpr uint32_t kFOWFloat2Stride = 8;

// True when the slot's stride is the one the fog writes.
inline bool FOWEnsureVertexFormat(uint32_t format, uint32_t stride)
{
    if (Graphics::GetVertexFormatStride(format) == 0)
        Graphics::RegisterVertexFormatStride(format, stride);
    return Graphics::GetVertexFormatStride(format) == stride;
}
