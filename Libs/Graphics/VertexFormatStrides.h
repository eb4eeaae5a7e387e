#pragma once
// Stand-in for the vertex formats of the generated shader-set registry, replaced by it: the
// least buffer storage needs, the stride of each of the 64 format slots (0 when unregistered).
#include <cstdint>

namespace Graphics
{
constexpr uint32_t kVertexFormatSlots = 64;

// Out-of-range slots are ignored.
void RegisterVertexFormatStride(uint32_t index, uint32_t stride);
uint32_t GetVertexFormatStride(uint32_t index);
} // namespace Graphics
