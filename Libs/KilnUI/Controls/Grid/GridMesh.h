#pragma once
// The mesh all grids share: nine unit quads (36 vertices of 28 bytes, 54 16-bit indices), made
// once when the UI renderer starts and released at shutdown. Each vertex carries its piece
// index so the shader can place it from the grid's constant block.
#include <cstdint>

namespace KilnUI::GridMesh
{
constexpr uint32_t kVertexFormat = 11;
constexpr uint32_t kVertexBytes = 28;
constexpr uint32_t kVertexCount = 36;
constexpr uint32_t kIndexCount = 54;

// The vertex and index data, for the buffers and for tests.
void BuildVertices(uint8_t (&bytes)[kVertexCount * kVertexBytes]);
void BuildIndices(uint16_t (&indices)[kIndexCount]);

// Creates both buffers once (nothing when they exist); false when the renderer refused one.
bool InitializeRenderResources();
void ReleaseRenderResources();
uint32_t GetVertexBuffer();
uint32_t GetIndexBuffer();
} // namespace KilnUI::GridMesh
