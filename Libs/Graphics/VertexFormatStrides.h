#pragma once
// The stride of each of the 64 vertex-format slots (0 when unregistered): registering a
// format's element list stores its stride here, and buffer storage and draws read it without
// a lock. UI code that draws before a shader package is loaded registers its own formats.
#include <cstdint>

namespace Graphics
{
constexpr uint32_t kVertexFormatSlots = 64;

// Out-of-range slots are ignored.
void RegisterVertexFormatStride(uint32_t index, uint32_t stride);
uint32_t GetVertexFormatStride(uint32_t index);
} // namespace Graphics
