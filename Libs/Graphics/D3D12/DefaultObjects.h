#pragma once
// The renderer's default objects made when the shader package is initialised: the full-screen
// quad at vertex buffer 1 and index buffer 1 (handles reserved for it from start-up on).
#include <cstdint>

namespace Graphics::Internal::DefaultObjects
{
struct QuadVertex
{
    float position[3];
    float texCoord[2];
};
static_assert(sizeof(QuadVertex) == 20, "vertex format 0 is 20 bytes");

constexpr uint32_t kQuadVertexBuffer = 1;
constexpr uint32_t kQuadIndexBuffer = 1;
constexpr uint16_t kQuadIndices[6] = {2, 1, 0, 3, 1, 2};

// The quad covering the screen, in vertex format 0 (position, texture coordinate).
const QuadVertex* GetFullScreenQuad();

// Vertex buffer 1 (usage 0, four vertices of the format from vertices) and index buffer 1
// (usage 0, the six 16-bit indices). False when either cannot be made (format without stride).
bool CreateDefaultVBandIBs(const void* vertices, uint32_t vertexFormat);
// Registers vertex format 0 as the quad needs it: POSITION float3 at 0, TEXCOORD0 float2 at 12.
bool RegisterQuadVertexFormat();
} // namespace Graphics::Internal::DefaultObjects
